// The configuration save: which files a save writes by the change bits,
// before and after the first activation, a save asked for during a save,
// and a folder that cannot be written.

#include "app/settings/config_save.h"

#include "app/shell/shell_state.h"
#include "foundation/config_list.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the save against two folders: the main file lies in the data folder, the start file in the
// base folder. configSaveEnabled collects bits in the shell flags, 1 for the main file and 2 for
// the start file. btConfigSaveClick writes the marked files and clears the bits if that succeeds.
// The tests then read the files back and look at the bits, the save button, the error texts and
// the log.
class ConfigSave : public ::testing::Test {
protected:
  void SetUp() override {
    folders.appPathRef = dir.path() + "/data/";
    folders.appPathRefInit = dir.path() + "/base/";
    QDir().mkpath(folders.appPathRef);
    QDir().mkpath(folders.appPathRefInit);
    ports.showSaveEnabled = [this](bool enabled) { buttonShown = enabled; };
    ports.showError = [this](const QString& text) { errors << text; };
    // The keys are fetched by a call, so a test can change startKeys after SetUp and the next save
    // uses the new values.
    ports.startFileKeys = [this] { return startKeys; };
    startKeys.programDataDirectory = folders.appPathRef;
    save = std::make_unique<TConfigSave>(shell, folders, config, versions, ports);
  }
  QString mainFile() const { return folders.appPathRef + "Spindora.sptc"; }
  QString startFile() const { return folders.appPathRefInit + "Spindora.cfg"; }
  // Reads into a new list, so the tests compare what is on disk and not what is still in memory.
  static TConfigList read(const QString& file) {
    TConfigList list;
    list.read(file);
    return list;
  }

  QTemporaryDir dir;
  LogCapture log;
  TShellFlags shell;
  TShellFolders folders;
  TConfigList config;
  TProgramVersionState versions;
  TConfigSavePorts ports;
  TStartFileKeys startKeys;
  std::unique_ptr<TConfigSave> save;
  bool buttonShown = false;
  QStringList errors;
};

TEST_F(ConfigSave, WritesTheMarkedFilesOnlyAfterTheFirstActivation) {
  struct TCase {
    int bits;
    bool activated;
    bool mainWritten, startWritten;
  };
  // Bits 1, 2 and 3 write the main file, the start file and both. Bit value 0 writes nothing even
  // after activation, and without activation no bit does.
  for (const TCase& c : {TCase{0, true, false, false}, TCase{1, true, true, false},
                         TCase{2, true, false, true}, TCase{3, true, true, true},
                         TCase{1, false, false, false}, TCase{2, false, false, false},
                         TCase{3, false, false, false}}) {
    SCOPED_TRACE(QString("bits %1 activated %2").arg(c.bits).arg(c.activated).toStdString());
    // Files left by the previous case would make the exists checks below pass wrongly.
    QFile::remove(mainFile());
    QFile::remove(startFile());
    // Assigned in place, because the save keeps working on this same object.
    shell = TShellFlags{};
    shell.finishedFormActivated = c.activated;
    config.clear();
    config.storeStringValue("TabPosition", "2");  // a key no page carries survives
    if (c.bits & 1) save->configSaveEnabled(1);
    if (c.bits & 2) save->configSaveEnabled(2);
    const QStringList before = log.messages();
    save->btConfigSaveClick();
    EXPECT_EQ(QFile::exists(mainFile()), c.mainWritten);
    EXPECT_EQ(QFile::exists(startFile()), c.startWritten);
    // Keeps only the lines logged by this click, since earlier cases have logged "Save Config"
    // too.
    const QStringList lines = log.messages().mid(before.size());
    if (!c.activated) {
      // The bits survive a click that comes too early, and the button stays enabled, so the change
      // isn't lost.
      EXPECT_EQ(shell.configSaveBits, c.bits);
      EXPECT_FALSE(lines.contains("Save Config"));
      EXPECT_EQ(buttonShown, c.bits != 0);
      continue;
    }
    EXPECT_EQ(shell.configSaveBits, 0);
    EXPECT_FALSE(buttonShown);
    EXPECT_TRUE(lines.contains("Save Config"));
    EXPECT_TRUE(lines.contains("Saved Config"));
    if (c.mainWritten) {
      EXPECT_EQ(read(mainFile()).getStringValue("TabPosition", "", false), "2");
      // The mask picks the read rights of group and others. Zero means neither may read the file.
      EXPECT_EQ(QFileInfo(mainFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
    if (c.startWritten) {
      EXPECT_EQ(read(startFile()).getStringValue("ProgramDataDirectory", "", false),
                folders.appPathRef);
      EXPECT_EQ(QFileInfo(startFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
  }
}

TEST_F(ConfigSave, StartFileKeepsItsOtherKeysAndTakesOnlyTheLoggingItWasGiven) {
  shell.finishedFormActivated = true;
  TConfigList start;
  // Written before the save and not among the keys it supplies, so it survives only if the save
  // reads the existing start file first.
  start.storeStringValue("CloudURL", "https://cloud.example");
  start.storeStringValue("LoggingConfig", "2121");
  start.saveAs(startFile(), nullptr, nullptr, TAppFormats::myFormatSettings());
  config.storeStringValue("LastCloudKey", "SECRET");  // the main list never reaches it
  startKeys.loggingConfig.clear();  // the default item writes no key
  save->configSaveEnabled(2);
  save->btConfigSaveClick();
  const TConfigList written = read(startFile());
  EXPECT_EQ(written.getStringValue("CloudURL", "", false), "https://cloud.example");
  // The empty value must remove the old "2121" and not leave it in place.
  EXPECT_EQ(written.getStringValue("LoggingConfig", "", false), "");
  EXPECT_EQ(written.getStringValue("LastCloudKey", "", false), "");
  // "0000" is not empty, so it is written as a value of its own.
  startKeys.loggingConfig = "0000";
  startKeys.deactivateLogging = true;
  save->configSaveEnabled(2);
  save->btConfigSaveClick();
  EXPECT_EQ(read(startFile()).getStringValue("LoggingConfig", "", false), "0000");
  EXPECT_TRUE(read(startFile()).getBooleanValue("DeactivateLogging", false));
}

TEST_F(ConfigSave, ASaveAskedForDuringASaveRunsOnceMoreAtItsEnd) {
  shell.finishedFormActivated = true;
  int writes = 0;
  // The writer runs each time the list is prepared for the file, so writes counts the rounds of
  // the save.
  save->addKeyWriter([&](TConfigList& list) {
    ++writes;
    list.storeIntValue("Round", writes);
    // A "save at once" handler reached while the save runs.
    if (writes == 1) {
      // This click comes while the outer save is running. It must not write itself but leave its
      // bit for another round. Doing this only in round 1 keeps the save from asking for a new
      // round each time.
      save->configSaveEnabled(1);
      save->btConfigSaveClick();
    }
  });
  save->configSaveEnabled(1);
  save->btConfigSaveClick();
  EXPECT_EQ(writes, 2);
  // The file holds the value of the second round, so the change made during the first one reached
  // the disk.
  EXPECT_EQ(read(mainFile()).getIntValue("Round", 0), 2);
  EXPECT_EQ(shell.configSaveBits, 0);
  EXPECT_FALSE(shell.inSaveConfig);
  EXPECT_TRUE(log.messages().contains("Wait for other save config"));
}

TEST_F(ConfigSave, AFileThatCannotBeWrittenKeepsTheBitsAndTheButton) {
  shell.finishedFormActivated = true;
  TConfigList start;
  // An old value in the start file shows later whether that file was touched.
  start.storeStringValue("ProgramDataDirectory", "/old/");
  start.saveAs(startFile(), nullptr, nullptr, TAppFormats::myFormatSettings());
  // A folder in the file's place: no one can write it, root included.
  ASSERT_TRUE(QDir().mkpath(mainFile()));
  save->configSaveEnabled(1);
  save->configSaveEnabled(2);
  save->btConfigSaveClick();
  // 1 and 2 together give 3: the failure of the main file keeps the start file's bit as well, and
  // "/old/" below shows that it was not written.
  EXPECT_EQ(shell.configSaveBits, 3);
  EXPECT_TRUE(buttonShown);
  EXPECT_TRUE(save->saveButtonEnabled());
  EXPECT_EQ(read(startFile()).getStringValue("ProgramDataDirectory", "", false), "/old/");
  // One message for the whole save, although two files were waiting.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("|" + mainFile() + "|")) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].startsWith("Spindora can´t write configuration file."));
  EXPECT_FALSE(log.messages().contains("Saved Config"));
  // The running mark must be taken back after a failure too. Otherwise the next click would count
  // as one during a save and never write.
  EXPECT_FALSE(shell.inSaveConfig);
  // The next trigger retries and succeeds.
  ASSERT_TRUE(QDir(mainFile()).removeRecursively());
  // No new mark is needed, as the kept bits say what is still to be written.
  save->btConfigSaveClick();
  EXPECT_EQ(shell.configSaveBits, 0);
  EXPECT_TRUE(QFileInfo(mainFile()).isFile());
  EXPECT_EQ(read(startFile()).getStringValue("ProgramDataDirectory", "", false), folders.appPathRef);
}

TEST_F(ConfigSave, VersionsNeverGoBackAndTheBackupCanBeRefreshed) {
  shell.finishedFormActivated = true;
  // The list already has 7 while the program reports 3, so 7 stays. For the download version the
  // list has nothing, so the reported 9 is stored.
  config.storeIntValue("HelpVersion", 7);
  versions.currentHelpVersion = 3;
  versions.currentDownloadVersion = 9;
  config.storeStringValue("InternetURLHistory1", "https://a.example");
  save->saveMainNow();
  config.deleteValue("InternetURLHistory1");
  // Without this request the second save would keep the first file, which contains the address, as
  // its backup.
  save->refreshBackupAtNextSave();
  save->saveMainNow();
  const TConfigList main = read(mainFile());
  EXPECT_EQ(main.getIntValue("HelpVersion", 0), 7);
  EXPECT_EQ(main.getIntValue("DownloadVersion", 0), 9);
  // The fallback is true, so false proves that the save really wrote the key.
  EXPECT_FALSE(main.getBooleanValue("firstStartAfterInstallation", true));
  EXPECT_EQ(read(mainFile() + ".bak").getStringValue("InternetURLHistory1", "", false), "");
}

}  // namespace
