// Workouts below format version 6 are written again in version 6, only in
// the folders the program writes, each object once.

#include "../../foundation/test_files.h"
#include "app/shell/exercise_migration.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "model/workout/exercise.h"
#include "online/cloud/display_exercise.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes a workout file to disk and returns the object that belongs to it, so a test can compare
// the version in memory with the one in the file.
TExercise* workout(const QString& file, const QString& code, int version) {
  auto* exercise = new TExercise();
  exercise->filename = file;
  exercise->code = code;
  exercise->name = code;
  exercise->versionNr = version;
  exercise->ratioExercise = true;
  // The folder has to exist before the workout is saved into it.
  QDir().mkpath(QFileInfo(file).path());
  exercise->saveAs("", "", "", "");
  return exercise;
}

TEST(ExerciseMigrationTest, OnlyOwnAndDownloadedWorkoutsBelowSixAreRewritten) {
  QTemporaryDir dir;
  mlog::init(TAppFormats::myFormatSettings(), dir.filePath("test.log"), "1010", false);
  const QString data = dir.path() + "/data/";
  // Only the install folder, the data folder and the rider's own workout folder are set; the two
  // empty entries are not needed for the workouts below.
  const TExerciseMigrationFolders folders{dir.path() + "/install/", data, "", "",
                                          data + "myExercises"};
  TDisplayExerciseList list;
  TExercise* own = workout(data + "myExercises/own.sptx", "1", 5);
  TExercise* downloaded = workout(data + "downloads/exercises/noMedia/d.sptx", "2", 4);
  TExercise* installed = workout(dir.path() + "/install/exercises/noMedia/i.sptx", "3", 5);
  // Already at version 6, so it must be left alone although it lies in a folder the program
  // writes.
  TExercise* current = workout(data + "myExercises/current.sptx", "4", 6);
  for (TExercise* exercise : {own, downloaded, installed, current}) list.addEntry(exercise);
  const QByteArray installedBefore = readBytes(installed->filename);
  const QByteArray currentBefore = readBytes(current->filename);
  // Proves that saving keeps the old version number. If it wrote 6 straight away, the
  // unchanged-file check below would say nothing.
  ASSERT_TRUE(installedBefore.contains("<version>5</version>"));
  std::vector<std::pair<int, int>> progress;
  const int migrated = TExerciseMigration::migrateExercisesToVersion6(
      list, folders, [&](int done, int count) { progress.push_back({done, count}); });
  EXPECT_EQ(migrated, 2) << readBytes(dir.filePath("test.log")).toStdString();
  EXPECT_EQ(own->versionNr, 6);
  EXPECT_EQ(downloaded->versionNr, 6);
  EXPECT_EQ(installed->versionNr, 5);
  EXPECT_TRUE(readBytes(own->filename).contains("<version>6</version>"));
  EXPECT_TRUE(readBytes(downloaded->filename).contains("<version>6</version>"));
  EXPECT_EQ(readBytes(installed->filename), installedBefore);
  EXPECT_EQ(readBytes(current->filename), currentBefore);
  ASSERT_EQ(progress.size(), 4u);
  // Three of the four workouts are below version 6, so the count is 3; the installed one is not
  // rewritten, so the number done ends at 2.
  EXPECT_EQ(progress.back(), std::make_pair(2, 3));
  // The installed workout is the one still below version 6.
  EXPECT_EQ(list.getVersionLower6Count(false), 1);
  mlog::prepareFree();
}

}  // namespace
