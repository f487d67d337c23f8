// The configuration and browser configuration pages: folder edits, the
// loaded workout, download details, favourites and the browser history
// (which must leave neither the file nor its backup).

#include "app/settings/config_pages.h"
#include "app/settings/config_save.h"

#include "app/shell/shell_state.h"
#include "foundation/config_list.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Connects the pages to a real TConfigSave on a temporary folder, through the same kind of ports a
// program would supply. An edit calls a port, which first copies the page values into the shared
// config list and then marks a change or saves at once. The tests store the keys into a fresh list
// to see what a page would write, or read the files themselves.
class ConfigPages : public ::testing::Test {
protected:
  ConfigPages() {
    folders.appPathRef = dir.path() + "/data/";
    folders.appPath = dir.path() + "/install/";
    QDir().mkpath(folders.appPathRef);
    // Without this the save would hold back its files, and the history test could not write any.
    shell.finishedFormActivated = true;
    save = std::make_unique<TConfigSave>(shell, folders, config, versions, TConfigSavePorts{});
    TConfigPagePorts p;
    p.configSaveEnabled = [this](int bit) {
      ++marks;
      // The page values must be in the list before the mark, so that whichever save follows finds
      // them.
      pages->storeKeys(config);
      save->configSaveEnabled(bit);
    };
    p.saveWithoutBackup = [this] {
      pages->storeKeys(config);
      // The request applies to the next save, so it has to come before saveMainNow. The other way
      // round, the backup would keep the old content.
      save->refreshBackupAtNextSave();
      save->saveMainNow();
    };
    p.finishedFormActivated = [] { return true; };
    p.roots = [this] { return TSettingsRoots{folders.appPath, folders.appPathRef, "", ""}; };
    p.loadedWorkout = [this] { return workout; };
    p.storeExerciseName = [this](const QString& name) { config.storeStringValue("ExerciseName", name); };
    pages = std::make_unique<TConfigPages>(p);
  }

  QTemporaryDir dir;
  LogCapture log;
  TShellFlags shell;
  TShellFolders folders;
  TConfigList config;
  TProgramVersionState versions;
  std::unique_ptr<TConfigSave> save;
  std::unique_ptr<TConfigPages> pages;
  std::optional<TLoadedWorkout> workout;
  int marks = 0;
};

TEST_F(ConfigPages, FoldersAreStoredWithPlaceholdersAndAnEmptyWorkoutFolderIsReset) {
  pages->load(config, "default", {});
  EXPECT_EQ(pages->myExerciseDirectory, folders.appPathRef + "myExercises/");
  // Blanks alone count as empty.
  pages->myExerciseDirectory = "  ";
  pages->eConfigMyExerciseDirectoryExit();
  EXPECT_EQ(pages->myExerciseDirectory, folders.appPathRef + "myExercises/");
  // Falling back to the default is not treated as a change, so nothing is marked for saving.
  EXPECT_EQ(marks, 0);
  EXPECT_TRUE(log.messages().contains("Empty setting not allow for myExercise-Directory, so reset to default"));
  pages->myTrainingsDirectory = folders.appPathRef + "rides/";
  pages->eConfigMyTrainingsDirectoryExit();
  EXPECT_EQ(marks, 1);
  TConfigList stored;
  pages->storeKeys(stored);
  // The stored form replaces the data folder by its placeholder and uses backslashes. Loading it
  // below must give the original path back.
  EXPECT_EQ(stored.getStringValue("MyTrainingsDirectory", "", false), "{programData}\\rides\\");
  TConfigPagePorts rootsOnly;
  rootsOnly.roots = [this] { return TSettingsRoots{folders.appPath, folders.appPathRef, "", ""}; };
  TConfigPages again(rootsOnly);
  again.load(stored, "default", {});
  EXPECT_EQ(again.myTrainingsDirectory, folders.appPathRef + "rides/");
}

TEST_F(ConfigPages, CurWithoutAWorkoutOnlyMarksAndWithOneStoresItsName) {
  pages->load(config, "default", {});
  pages->btConfigExerciseFileCurClick();
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(pages->exerciseFile, "");
  EXPECT_EQ(config.getStringValue("ExerciseName", "<none>", true), "<none>");
  workout = TLoadedWorkout{folders.appPathRef + "myExercises/Ramp.sptx", "Ramp"};
  pages->btConfigExerciseFileCurClick();
  EXPECT_EQ(config.getStringValue("ExerciseName", "", false), "Ramp");
  TConfigList stored;
  pages->storeKeys(stored);
  EXPECT_EQ(stored.getStringValue("ExerciseFile", "", false), "{programData}\\myExercises\\Ramp.sptx");
}

TEST_F(ConfigPages, DownloadDetailsByItem) {
  pages->load(config, "default", {});
  EXPECT_EQ(pages->downloadDetails[3], "5s*");
  pages->cbConfigShowDownloadDetailsChange(0, true);
  TConfigList stored;
  pages->storeKeys(stored);
  EXPECT_EQ(stored.getIntValue("ShowDownloadDetails", 0), -1);
  pages->cbConfigShowDownloadDetailsChange(3, true);
  // The list still holds -1 from the first item. The default must therefore remove the key and not
  // merely skip writing it, or -1 would remain.
  pages->storeKeys(stored);
  EXPECT_EQ(stored.getIntValue("ShowDownloadDetails", 0), 0);  // the default writes no key
}

TEST_F(ConfigPages, DeletingAFavouriteRenumbersFromOneAndOutOfRangeClicksDoNothing) {
  for (int n = 1; n <= 3; ++n)
    config.storeStringValue("InternetURLFavorit" + QString::number(n), QString("https://%1.example").arg(n));
  config.storeStringValue("InternetURLFavorit4", "https://2.example");  // twice in the grid
  pages->load(config, "default", {});
  // The arguments are column, then row. Column 1 deletes and row 0 is the header, so row 1 is the
  // first favourite.
  pages->sgBrowserFavoritsCellClick(0, 1);  // not the delete column
  pages->sgBrowserFavoritsCellClick(1, 0);  // the header
  pages->sgBrowserFavoritsCellClick(1, 9);  // beyond the grid
  EXPECT_EQ(pages->favourites.size(), 4);
  EXPECT_EQ(marks, 0);
  pages->sgBrowserFavoritsCellClick(1, 1);
  EXPECT_EQ(marks, 1);
  TConfigList stored;
  pages->storeKeys(stored);
  // Deleting the first leaves 2, 3, 2. Storing numbers them from 1 and drops the repeated address,
  // so no third key exists.
  EXPECT_EQ(stored.getStringValue("InternetURLFavorit1", "", false), "https://2.example");
  EXPECT_EQ(stored.getStringValue("InternetURLFavorit2", "", false), "https://3.example");
  EXPECT_EQ(stored.getStringValue("InternetURLFavorit3", "<none>", true), "<none>");
}

TEST_F(ConfigPages, ClearingTheHistorySavesAtOnceAndLeavesItInNoFile) {
  config.storeStringValue("InternetURLHistory1", "https://secret.example");
  pages->load(config, "default", {});
  save->saveMainNow();  // the history in the file
  // The second save turns the first file into the backup, so the address is now in both.
  save->saveMainNow();  // and in its backup
  const QString file = folders.appPathRef + "Spindora.sptc";
  ASSERT_TRUE(TConfigList::fileOrBackupExists(file + ".bak"));
  // An ordinary save would move the old file with the address into the backup. This click has to
  // renew both.
  pages->btConfigBrowserClearHistoryClick();
  for (const QString& name : {file, file + ".bak"}) {
    QFile f(name);
    // A file that is missing must fail here, otherwise it would pass as one without the address.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_FALSE(f.readAll().contains("secret.example")) << name.toStdString();
  }
  // The data is already on disk, so no change may be left waiting.
  EXPECT_EQ(shell.configSaveBits, 0);
}

}  // namespace
