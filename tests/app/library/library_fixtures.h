#pragma once
// Library folders made of real workouts: the validation workouts imported
// and saved as ".sptx" files under an installation folder, a data root with
// own workouts and downloads, and two external devices.

#include "app/library/exercise_library.h"
#include "fake_import_context.h"
#include "model/workout/display_exercise_base.h"
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"
#include "model/workout/import/workout_importer.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// A catalogue offer of half an hour: an entry the library lists without a
// workout file of its own.
class TCatalogueEntry : public TDisplayExerciseBase {
public:
  int getDuration() const override { return 1800; }
};

class LibraryFolders {
public:
  LibraryFolders() {
    for (const char* folder : {"app/exercises/noMedia", "data/downloads/exercises",
                               "data/myExercises/sub", "ext1/downloads/exercises",
                               "ext2/downloads/exercises"})
      QDir().mkpath(path(folder));
  }

  QString path(const QString& relative) const { return root.path() + "/" + relative; }

  TLibrarySettings settings() const {
    TLibrarySettings s;
    s.appPath = path("app/");
    s.appPathRef = path("data/");
    s.myExerciseDirectory = path("data/myExercises");
    s.externalDevice1 = path("ext1/");
    s.externalDevice2 = path("ext2/");
    return s;
  }

  // Imports a validation workout and saves it as folder/name with the code,
  // media flags and version given (adjust may change more before the save);
  // returns the saved workout's name.
  QString add(const QString& folder, const QString& name, const QString& code,
              const QString& source = "vo2-30on-20off-x16x3.zwo", bool audio = false,
              bool video = false, int version = 6,
              const std::function<void(TExercise&)>& adjust = {}) {
    TFakeImportContext ctx;
    const TImportOutcome outcome =
        TWorkoutImporter(ctx).importWorkoutFile(validationFile("workouts/" + source));
    EXPECT_NE(outcome.workout, nullptr) << source.toStdString();
    if (!outcome.workout) return QString();
    TExercise& exercise = *outcome.workout;
    exercise.filename = path(folder + "/" + name);
    exercise.code = code;
    exercise.containsAudio = audio;
    exercise.containsVideo = video;
    exercise.name = QFileInfo(name).completeBaseName();
    if (adjust) adjust(exercise);
    exercise.saveAs(path("app/"), path("data/"), path("ext1/"), path("ext2/"));
    if (version != 6) setVersion(exercise.filename, version);
    return exercise.name;
  }

  // The first workout of a saved file, read again; the caller owns it.
  TExercise* take(const QString& folder, const QString& name) const {
    TExerciseList list;
    list.read(path(folder + "/" + name), "EN", path("app/"), path("data/"), path("ext1/"),
              path("ext2/"), "All");
    return list.count() > 0 ? list.take(0).release() : nullptr;
  }

  // Writes a file that is not a workout file.
  void addBroken(const QString& folder, const QString& name) {
    QFile file(path(folder + "/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>cut");
  }

  static void setVersion(const QString& filename, int version) {
    QFile file(filename);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace("<version>6</version>", "<version>" + QString::number(version) + "</version>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
  }

private:
  QTemporaryDir root;
};
