// The data-folder change: the normalisation of a chosen folder, the order
// of moving the configuration and pointing the start file at the new
// folder, the workout and training folders, the questions that follow, and
// the copy or move of the old data.

#include "app/settings/storage/data_folder_change.h"
#include "app/settings/storage/volume_provider.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Holds the path strings that the folder change works on and records every port call in order.
// Tests compare the recorded steps, since the sequence matters as much as the final paths.
class DataFolderChange : public ::testing::Test {
protected:
  DataFolderChange() {
    base = dir.path() + "/";
    old = base + "old/Spindora/";
    QDir().mkpath(old);
    QDir().mkpath(base + "mnt/d");
    appPathRef = shown = old;
    appPathRefInit = old;
    // Lists mnt/d as a volume of its own beside the root, so that one chosen folder can be the
    // root of a drive.
    volumes.volumes = {{"/", "ext4", true, false, 1}, {base + "mnt/d", "vfat", true, false, 1}};
    make();
  }
  // Kept apart from the constructor so that a test can set firstStart and then build the object
  // anew.
  void make() {
    TDataFolderChangePorts p;
    // The dialog returns whatever the test put in answer; an empty string stands for a cancelled
    // dialog.
    p.selectFolder = [this](const QString&, const QString&) { return answer; };
    p.showError = [this](const QString& text) { errors << text; };
    // A question is only recorded, never answered. The code of its yes button identifies it
    // without relying on the wording.
    p.showQuestion = [this](const QString& text, int yes, int) {
      questions << text;
      codes << yes;
    };
    p.moveConfiguration = [this](const QString& from, const QString& to) {
      steps << "move " + from + " -> " + to;
      return moveWorks;
    };
    p.exerciseDirectory = [this] { return exercises; };
    p.setExerciseDirectory = [this](const QString& f) { exercises = f; };
    p.trainingsDirectory = [this] { return trainings; };
    p.setTrainingsDirectory = [this](const QString& f) { trainings = f; };
    // Writes down the folder shown at the moment of saving, which proves that the field was
    // already updated by then.
    p.saveConfiguration = [this] { steps << "save " + shown; };
    p.writeIniPath = [this](const QString& f) { steps << "ini " + f; };
    change = std::make_unique<TDataFolderChange>(
        TDataFolderFields{appPathRef, programData, appPathRefInit, shown, firstStart}, volumes, ops, p);
  }
  void put(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QTemporaryDir dir;
  QString base, old, appPathRef, programData, appPathRefInit, shown, answer;
  QString exercises, trainings;
  bool firstStart = false;
  bool moveWorks = true;
  TFakeVolumeProvider volumes;
  TSafeFileOps ops;
  std::unique_ptr<TDataFolderChange> change;
  QStringList errors, questions, steps;
  QList<int> codes;
};

TEST_F(DataFolderChange, NormalisesByCallerAndDriveRoot) {
  struct Case {
    const char* chosen;
    bool firstStart;
    const char* result;
  };
  // At first start Spindora/ is appended unless the name already ends in it, so Data becomes
  // Data/Spindora/ and MySpindora only gains a slash. Later on only the root of a drive gets the
  // subfolder and Data stays as chosen.
  const Case cases[] = {{"Data", true, "Data/Spindora/"},
                        {"MySpindora", true, "MySpindora/"},
                        {"mnt/d", false, "mnt/d/Spindora/"},
                        {"Data", false, "Data/"},
                        {"mnt/d/", true, "mnt/d/Spindora/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(change->normalise(base + c.chosen, c.firstStart), base + c.result);
  }
  // Normalising also creates the subfolder on the drive; nothing else in the test made it.
  EXPECT_TRUE(QDir(base + "mnt/d/Spindora").exists());
  EXPECT_TRUE(change->normalise("", true).isEmpty());
}

TEST_F(DataFolderChange, MovesTheConfigurationBeforeTheStartFileNamesTheFolder) {
  exercises = old + "myExercises/";
  // The folder must exist, because only an existing folder outside the old data keeps its setting.
  QDir().mkpath(base + "own");
  trainings = base + "own/";
  answer = base + "new";
  change->btConfigProgramDataDirectoryClick(true);
  const QString target = base + "new/";
  EXPECT_EQ(appPathRef, target);
  EXPECT_EQ(shown, target);
  // The configuration is moved first and saved afterwards, so the new folder is not named before
  // the files are there.
  EXPECT_EQ(steps, QStringList({"move " + old + " -> " + target, "save " + target}));
  // Inside the old folder: follows; elsewhere and existing: stays.
  EXPECT_EQ(exercises, target + "myExercises/");
  EXPECT_EQ(trainings, base + "own/");
  EXPECT_EQ(codes, QList<int>({39}));

  // The same folder again: nothing.
  steps.clear();
  EXPECT_FALSE(change->changeProgramDataDirectory(target));
  EXPECT_TRUE(steps.isEmpty());

  // A cancelled dialog on the page leaves everything.
  answer.clear();
  change->btConfigProgramDataDirectoryClick(true);
  EXPECT_TRUE(steps.isEmpty());
}

TEST_F(DataFolderChange, RefusalsKeepTheOldFolder) {
  // Nesting is refused in both directions: inner/ lies within the old folder, while base + old/
  // contains it.
  for (const QString& nested : {old + "inner/", base + "old/"}) {
    SCOPED_TRACE(nested.toStdString());
    errors.clear();
    EXPECT_FALSE(change->changeProgramDataDirectory(nested));
    EXPECT_EQ(appPathRef, old);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(steps.isEmpty());
  }
  moveWorks = false;
  errors.clear();
  EXPECT_FALSE(change->changeProgramDataDirectory(base + "other/"));
  EXPECT_EQ(appPathRef, old);
  EXPECT_EQ(shown, old);
  EXPECT_EQ(steps.size(), 1);  // the move only: no save naming the new folder
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(DataFolderChange, FirstStartAsksForARestartOnlyWithFourFiles) {
  firstStart = true;
  make();
  for (int files : {3, 4}) {
    SCOPED_TRACE(files);
    // Each count gets its own folder, so the files of the first pass do not add to the second.
    const QString target = base + QString("first%1/Spindora/").arg(files);
    for (int i = 0; i < files; ++i) put(target + QString("f%1").arg(i));
    codes.clear();
    // The previous pass has already moved the fields to its target, so they are set back to have a
    // real change each time.
    appPathRef = shown = old;
    change->changeProgramDataDirectory(target);
    // The limit lies between the two passes: three files ask nothing, four raise the restart
    // question.
    EXPECT_EQ(codes, files > 3 ? QList<int>({118}) : QList<int>());
  }
  EXPECT_EQ(change->modalFollowUpYes, 118);

  // A cancelled first-start dialog takes the proposed folder.
  appPathRef = shown = old;
  programData = base + "proposed/Spindora/";
  appPathRefInit = base + "gone/";
  answer.clear();
  steps.clear();
  change->btConfigProgramDataDirectoryClick(false);
  EXPECT_EQ(appPathRef, base + "proposed/Spindora/");
  // In this case the start file is written first and no configuration move precedes it. Reading
  // with value(0) gives an empty string for an empty list, so a missing step fails the comparison
  // instead of the access.
  EXPECT_EQ(steps.value(0), "ini " + base + "proposed/Spindora/");
}

TEST_F(DataFolderChange, CopyOrMoveCarriesTheDataButNeverTheStartFile) {
  put(old + "Spindora.cfg", "start");
  put(old + "Spindora.sptc", "main");
  put(old + "downloads/media/a.mp3", "a");
  put(old + "downloads/media/b.mp3", "b");
  put(old + "myTrainings/t.sptt", "t");
  put(old + "other/x.bin", "x");
  const QString target = base + "new/";
  put(target + "downloads/media/a.mp3", "kept");
  // The folder has to be changed first, since the copy or move then works between the old folder
  // and this new one.
  ASSERT_TRUE(change->changeProgramDataDirectory(target));

  int calls = 0;
  ops.setFault([&calls](TFileOpStep step, const QString& path) {
    // The counter is reached only when both the step and the name match, so exactly the first
    // rename of b.mp3 fails with EACCES. A return of 0 lets every other step through.
    return step == TFileOpStep::rename && path.endsWith("b.mp3") && calls++ == 0 ? EACCES : 0;
  });
  const TFileOpResult r = change->copyOrMoveProgramData(false);
  // One failed file makes the whole result a failure, yet the main configuration and the training
  // file still arrive.
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can´t move file " + old + "downloads/media/b.mp3"));
  EXPECT_FALSE(QFile::exists(target + "Spindora.cfg"));
  EXPECT_TRUE(QFile::exists(old + "Spindora.cfg"));
  EXPECT_TRUE(QFile::exists(target + "Spindora.sptc"));
  EXPECT_TRUE(QFile::exists(target + "myTrainings/t.sptt"));
  // A folder such as other/ is not part of the data that is carried over.
  EXPECT_FALSE(QFile::exists(target + "other/x.bin"));
  // Not overwritten, and the old copy stays; the failed file stays whole.
  QFile a(target + "downloads/media/a.mp3");
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), "kept");
  EXPECT_TRUE(QFile::exists(old + "downloads/media/a.mp3"));
  EXPECT_TRUE(QFile::exists(old + "downloads/media/b.mp3"));
  EXPECT_FALSE(QFile::exists(target + "downloads/media/b.mp3"));
}

}  // namespace
