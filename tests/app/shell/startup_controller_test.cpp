/*
 * Drives TStartupController through the stages of a program start: FormCreate finds the folders
 * and opens the log, initTool reads the settings files into the context, FormActivate or setUp
 * runs the first activation, runFinishInit builds the library, and btConfigSaveClick and FormClose
 * save. The tests write their files into a temporary data root and replace callbacks in
 * context.ports before the stage that uses them. Afterwards they compare the shared context, the
 * files and the log, whose line order is part of what is checked. The display rules are tested as
 * plain functions without a controller.
 */
#include "shell_test_support.h"

#include "app/shell/shell_tool_timer.h"
#include "app/shell/start_settings.h"
#include "model/rider/rider.h"
#include "devices/my_bluetooth_le.h"
#include "online/group/tether/tethering_manager.h"

#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <optional>
#include <thread>

namespace {

// A missing file and an empty one both give an empty string, so callers compare with text that is
// not empty.
QString readText(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces existing content and needs the folder to exist. A failed open ends this helper alone;
// the calling test goes on with the failure recorded.
void writeText(const QString& file, const QByteArray& text) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// The number in the name simply counts up from 1001, past real dates: 20231031 is followed by
// 20231032. Name order therefore equals creation order, and index 204 gives 20231205.
void touchLogs(const QString& folder, int count) {
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i)
    writeText(folder + QString("/2023%1_0800_Spindora.log").arg(1001 + i), "x");
}

// A connections file with "RenewWatt" on and the rider Bea.
void saveRenewWattAndBea(const QString& file) {
  TConfigList connections;
  connections.storeStringValue("RenewWatt", "true");
  TRiderList riders;
  // The list takes ownership through the move, so the rider's fields are filled in before it is
  // added.
  auto rider = std::make_unique<TRider>();
  rider->riderID = "{R-9}";
  rider->name = "Bea";
  riders.add(std::move(rider));
  saveConnectionsFile(connections, file, nullptr, riders, TAppFormats::myFormatSettings());
}

// The underscore and the ending are part of the pattern, so the "_SpindoraRemoteBase.log" files
// are not counted.
int countLogs(const QString& folder) {
  return QDir(folder).entryList({"20*_Spindora.log"}, QDir::Files).size();
}

}  // namespace

// ---- Window creation ------------------------------------------------------------------

TEST_F(ShellStart, FirstStartMakesTheDataRootAndWritesTheStartOfTheLog) {
  ASSERT_TRUE(startup().FormCreate());

  const TShellFolders& f = context.folders;
  EXPECT_EQ(f.appPath, install());
  EXPECT_EQ(f.appPathOrg, install());
  // With no start configuration, the folder for data and the folder where Spindora.cfg is looked
  // for are the same. The next tests pull the two apart.
  EXPECT_EQ(f.appPathRef, dataRoot());
  EXPECT_EQ(f.appPathRefInit, dataRoot());
  EXPECT_FALSE(f.windowsStore);
  EXPECT_TRUE(QFileInfo(dataRoot()).isDir());
  EXPECT_TRUE(QFileInfo(logFile()).isFile()) << logFile().toStdString();
  EXPECT_TRUE(context.start.emptyCfgListAtStart);
  EXPECT_TRUE(context.start.firstActivation);
  // FormCreate alone leaves this false; it prepares the first activation but does not run it.
  EXPECT_FALSE(context.start.formActivated);
  EXPECT_EQ(context.start.appName, "spindora");
  EXPECT_EQ(context.start.currentVersion(), "2.3.48b");
  // The data root holds platform logins: the user's only.
  EXPECT_EQ(QFile::permissions(dataRoot()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

  // Compared as a whole list, so an added, missing or moved line fails. The first line shows the
  // program folder, then appPathRef and appPathRefInit, in brackets that differ for each.
  const QStringList expected{
      "Start spindora (" + install() + ") [" + dataRoot() + "] {" + dataRoot() + "}",
      "Skia: true",
      "Can´t load Font.ttf",
      "Create AppPathRef: " + dataRoot() + " true",
      "Started Spindora 2.3.48b",
      "Windows-Installer version",
  };
  EXPECT_EQ(log(), expected);
}

TEST_F(ShellStart, StartConfigurationNamesDataRootAndLogging) {
  const QString other = dir.path() + "/elsewhere/data";
  QDir().mkpath(dataRoot());
  // Spindora.cfg stays in the default root and redirects the rest: appPathRef moves to the named
  // folder while appPathRefInit keeps pointing here. The folder is given without a slash at its
  // end and gets one.
  writeConfig(dataRoot() + "Spindora.cfg",
              {{"ProgramDataDirectory", other}, {"LoggingConfig", "0000"}});
  environment.skia = false;
  context.ports.loadFont = [](const QString& name) { return name == "SpindoraFont"; };
  ASSERT_TRUE(startup().FormCreate());

  EXPECT_EQ(context.folders.appPathRef, other + "/");
  EXPECT_EQ(context.folders.appPathRefInit, dataRoot());
  EXPECT_TRUE(QFileInfo(other + "/logs").isDir());
  // No main configuration yet: still a first start.
  EXPECT_TRUE(context.start.emptyCfgListAtStart);
  // Level 0 writes no info line at all.
  EXPECT_EQ(mlog::infoLevel.load(), 0);
  EXPECT_TRUE(log().isEmpty());
}

// The folder stored in the registry replaces the default place of Spindora.cfg, and that file may
// then name yet another folder for the data. The test uses three separate folders so that a mix-up
// of the steps shows.
TEST_F(ShellStart, RegistryFolderHoldsTheStartConfigurationWhenItExists) {
  const QString cfgFolder = dir.path() + "/cfg/";
  QDir().mkpath(cfgFolder);
  const QString other = dir.path() + "/data2/";
  writeConfig(cfgFolder + "Spindora.cfg", {{"ProgramDataDirectory", other}});
  // Has to be stored before FormCreate, which reads it to decide where the start configuration
  // lies.
  startup().writeIniPathToRegistry(cfgFolder);
  EXPECT_EQ(startup().readIniPathFromRegistry(), cfgFolder);
  ASSERT_TRUE(startup().FormCreate());
  EXPECT_EQ(context.folders.appPathRefInit, cfgFolder);
  EXPECT_EQ(context.folders.appPathRef, other);
  // Spindora.cfg has entries, but without a main configuration it is a
  // first start all the same.
  EXPECT_TRUE(context.start.emptyCfgListAtStart);
}

// A stored folder that no longer exists is neither created nor reported as fatal; the start falls
// back to the default data root.
TEST_F(ShellStart, RegistryFolderThatIsGoneIsIgnored) {
  startup().writeIniPathToRegistry(dir.path() + "/gone/");
  ASSERT_TRUE(startup().FormCreate());
  EXPECT_EQ(context.folders.appPathRefInit, dataRoot());
}

TEST_F(ShellStart, DataRootThatCannotBeMadeEndsWithTheMessageAndNoLog) {
  QDir().mkpath(dataRoot());
  // A folder cannot be made below a plain file, whatever rights the user running the tests has.
  writeText(dir.path() + "/plainfile", "x");
  const QString impossible = dir.path() + "/plainfile/data";
  writeConfig(dataRoot() + "Spindora.cfg", {{"ProgramDataDirectory", impossible}});
  QString shown;
  context.ports.showFatalMessage = [&](const QString& text) { shown = text; };

  EXPECT_FALSE(startup().FormCreate());
  // The configured folder has no slash at its end; the message shows it with the slash added.
  EXPECT_EQ(shown, TStartupController::dataRootMessage(impossible + "/",
                                                       "The folder cannot be created."));
  EXPECT_TRUE(shown.startsWith("The app can't find the program-directory:\r\n" + impossible + "/"));
  EXPECT_TRUE(shown.endsWith("Is this drive mounted? The app needs to be restarted after this is done."));
  EXPECT_FALSE(QFileInfo(dataRoot() + "logs").exists()) << "no log is started";
  // FormCreate stops before it marks a first activation as due; after a successful call the flag
  // is true.
  EXPECT_FALSE(context.start.firstActivation);
}

TEST_F(ShellStart, RelativeDataRootIsRefusedInsteadOfMadeBesideTheProgram) {
  QDir().mkpath(dataRoot());
  // Without a leading slash this is a relative path here, which would resolve against the current
  // folder.
  writeConfig(dataRoot() + "Spindora.cfg", {{"ProgramDataDirectory", "D:\\Data"}});
  QString shown;
  context.ports.showFatalMessage = [&](const QString& text) { shown = text; };
  const QString cwd = QDir::currentPath();
  // The current folder is moved into the temporary one, so a folder made by mistake would show up
  // in the listing below. It belongs to the whole process and is put back before the first check
  // can fail.
  QDir::setCurrent(dir.path());
  const bool started = startup().FormCreate();
  QDir::setCurrent(cwd);
  EXPECT_FALSE(started);
  EXPECT_TRUE(shown.contains("D:\\Data/\r\n")) << shown.toStdString();
  // The listing comes back sorted by name, so the expected order is fixed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList{"home", "install"}));
}

TEST_F(ShellStart, OldLogsArePrunedBeforeThisRunsLog) {
  // The data root's log folder keeps its newest 200 logs (and 10 logs of the
  // remote link), the old folder beside the program its newest 100.
  touchLogs(dataRoot() + "logs", 205);
  touchLogs(install() + "logs", 105);
  QDir().mkpath(dataRoot() + "logs");
  for (int i = 0; i < 12; ++i)
    writeText(dataRoot() + QString("logs/2023%1_0800_SpindoraRemoteBase.log").arg(1001 + i), "x");
  writeText(dataRoot() + "logs/notes.txt", "kept");
  ASSERT_TRUE(startup().FormCreate());
  // Pruning comes before the new log is opened: 200 remain and this run's file makes 201. Pruning
  // afterwards would leave 200.
  EXPECT_EQ(countLogs(dataRoot() + "logs"), 201) << "200 kept and this run's";
  EXPECT_EQ(countLogs(install() + "logs"), 100);
  EXPECT_EQ(QDir(dataRoot() + "logs").entryList({"20*_SpindoraRemoteBase.log"}).size(), 10);
  EXPECT_TRUE(QFile::exists(dataRoot() + "logs/notes.txt"));
  EXPECT_FALSE(QFile::exists(dataRoot() + "logs/20231001_0800_Spindora.log")) << "oldest go first";
  EXPECT_TRUE(QFile::exists(dataRoot() + "logs/20231006_0800_Spindora.log"));
}

// Each case points the data root at a place that exists but cannot be used, and expects the
// message that fits its reason.
TEST_F(ShellStart, DataRootThatCannotBeWrittenEndsWithTheMessage) {
  // Root may write where the permission bits say no, so the test uses places
  // nobody can write: a file named "logs" where the log folder belongs, and a
  // folder of the kernel's process file system.
  struct Case {
    const char* name;
    QString root;
    QString error;
  };
  QDir().mkpath(dir.path() + "/blocked");
  writeText(dir.path() + "/blocked/logs", "not a folder");
  const Case cases[] = {
      {"file named logs", dir.path() + "/blocked/", "The folder \"logs\" cannot be made in it."},
      {"read-only file system", "/proc/", "The folder cannot be written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir().mkpath(dataRoot());
    writeConfig(dataRoot() + "Spindora.cfg", {{"ProgramDataDirectory", c.root}});
    QString shown;
    context.ports.showFatalMessage = [&](const QString& text) { shown = text; };
    // A controller of its own for each case, as FormCreate has to run again with the changed
    // configuration.
    TStartupController start(TStartupServices::of(context), environment);
    EXPECT_FALSE(start.FormCreate());
    EXPECT_EQ(shown, TStartupController::dataRootMessage(c.root, c.error));
  }
  // "not a folder" is 12 bytes long, so an unchanged size shows that the check did not write into
  // the file or replace it.
  EXPECT_EQ(QFileInfo(dir.path() + "/blocked/logs").size(), 12) << "the file stays as it was";
  EXPECT_EQ(QDir(dir.path() + "/blocked").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"logs"}) << "no probe is left behind";
}

// Log names carry date, hour and minute, so two starts within one minute share a file. The second
// must append, or the lines of the run before it would be lost.
TEST_F(ShellStart, RestartWithinTheMinuteAppendsToTheLog) {
  ASSERT_TRUE(startup().FormCreate());
  mlog::info("line of the crashed run");
  controller.reset();
  ASSERT_TRUE(startup().FormCreate());
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("line of the crashed run"));
  EXPECT_EQ(lines.count("Started Spindora 2.3.48b"), 2);
}

TEST_F(ShellStart, BrokenLoggingConfigurationFallsBackToTheDefaultLevels) {
  QDir().mkpath(dataRoot());
  writeConfig(dataRoot() + "Spindora.cfg", {{"LoggingConfig", "1x"}});
  ASSERT_TRUE(startup().FormCreate());
  // The "1" in "1x" is not taken over by itself: the whole text is refused and both levels get
  // their default 1. At that level the refusal itself can be logged.
  EXPECT_EQ(mlog::infoLevel.load(), 1);
  EXPECT_EQ(mlog::connectionsInfoLevel.load(), 1);
  EXPECT_TRUE(anyStartsWith(log(), "Invalid LoggingConfig 1x: "));
}

TEST_F(ShellStart, StoreEditionUsesTheDataRootAndSurvivesFailingSeedCopies) {
  // The mere presence of this empty file beside the program makes it the store edition.
  writeText(install() + "windows.store", "");
  int copies = 0;
  // The callback throws on purpose; the exception has to be caught and logged inside FormCreate,
  // and the counter shows that the copy was tried once and not repeated.
  context.ports.copyNewerDataFiles = [&] {
    ++copies;
    throw std::runtime_error("disk full");
  };
  ASSERT_TRUE(startup().FormCreate());
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(context.folders.windowsStore);
  // In this edition the data root takes the place of the program folder, and the real one stays
  // available as appPathOrg. The start line adds it in quotes, which the installer edition does
  // not do.
  EXPECT_EQ(context.folders.appPath, dataRoot());
  EXPECT_EQ(context.folders.appPathOrg, install());
  const QStringList lines = log();
  EXPECT_EQ(lines.value(0), "Start spindora (" + dataRoot() + ") [" + dataRoot() + "] {" +
                                dataRoot() + "} \"" + install() + "\"");
  EXPECT_TRUE(lines.contains("copyNewerDataFiles failed, start goes on: disk full"));
  EXPECT_EQ(lines.last(), "Windows-Store version");
}

// ---- Initialisation routine ----------------------------------------------------------------

TEST_F(ShellStart, CleanFirstStartGivesEveryDefault) {
  int timerInterval = 0;
  // Replaced before startFully(), because the initialisation starts the timer and the interval is
  // seen just in this call.
  context.ports.startToolTimer = [&](int ms) { timerInterval = ms; };
  startFully();

  EXPECT_TRUE(context.start.toolInitialised);
  EXPECT_EQ(context.shell.mainThreadId, std::this_thread::get_id());
  EXPECT_EQ(timerInterval, 100);
  EXPECT_EQ(context.toolTimer.maxRiderDisplayTime, 500);
  EXPECT_FALSE(context.toolTimer.riderDisplayEnabled);  // not before the first activation ends
  EXPECT_EQ(context.folders.programDataDirectory, dataRoot());
  ASSERT_TRUE(context.riderList);
  EXPECT_TRUE(context.riderList->empty());
  ASSERT_TRUE(context.connectionList);
  EXPECT_TRUE(context.connectionList->empty());
  // The list holds the start configuration while the folders are worked out and is emptied before
  // the main configuration is read, so keys of one file do not leak into the other.
  EXPECT_TRUE(context.configList.empty()) << "the start configuration's keys are dropped";
  ASSERT_TRUE(context.performanceInfo);

  EXPECT_EQ(context.ride.askForStop, 0);
  EXPECT_TRUE(context.ride.askForStopTicked);
  EXPECT_EQ(context.ride.trainingRefresh, 5000);
  EXPECT_TRUE(context.connections.overwriteDeviceType);
  EXPECT_FALSE(context.connections.renewWatt);
  EXPECT_TRUE(context.connections.plusMinusWattMode);
  EXPECT_EQ(context.cloud.skipConfigureRiderQuestion, 0);
  EXPECT_TRUE(context.cloud.firstStartAfterInstallation);
  EXPECT_TRUE(context.storage.storageSearchEnabled());
  EXPECT_EQ(context.view.tabPosition, TTabPosition::asDesigned);
  EXPECT_TRUE(context.view.showAllControls);
  EXPECT_TRUE(context.view.useDynamicVideoSpeed);
  EXPECT_EQ(context.view.displayScale, 100);
  // Filling in defaults does not count as a change; nothing is marked for saving.
  EXPECT_EQ(context.shell.configSaveBits, 0);

  const QStringList lines = log();
  // If the version line were missing, indexOf would give -1 and value(0) the very first log line,
  // which is not "Init-Tool", so the check would still fail.
  EXPECT_EQ(lines.value(lines.indexOf("Windows-Installer version") + 1), "Init-Tool");
  EXPECT_TRUE(anyStartsWith(lines, "Diff to Zulu-Time: "));
  EXPECT_TRUE(lines.contains("Default-Scale: 1920 100"));
  EXPECT_TRUE(lines.contains("External Device:  "));
  EXPECT_EQ(lines.last(), "Tool initialised");
  EXPECT_FALSE(anyStartsWith(lines, "Invalid ")) << "missing files are no error";
}

// One start with both files filled. The values are picked to differ from the defaults or to need
// treatment: spaces around the event are cut off, "TRUE" counts as true, a slash is added to the
// folder, and display 3 falls back to 0 as it is not attached.
TEST_F(ShellStart, ExistingFilesGiveTheirKeysDevicesAndRiders) {
  QDir().mkpath(dataRoot());
  writeConfig(dataRoot() + "Spindora.cfg", {{"LoggingConfig", "1010"}});
  writeConfig(dataRoot() + "Spindora.sptc",
              {{"AskForStop", "2"},
               {"TabPosition", "Bottom"},
               {"ActiveEventInfo", "  race-7 "},
               {"AltDownloadPath1", dir.path() + "/usb1"},
               {"AltDownloadPath2", dir.path() + "/usb2"},
               {"DownloadDeviceM", "2"},
               {"AlarmOn", "TRUE"},
               {"ScreenDisplay", "3"},
               {"DisplayScale", "85"},
               {"DynamicVideo", "false"},
               {"FileMigration2210", "true"},
               {"PlusMinusWattMode", "false"}});
  TConfigList connections;
  connections.storeStringValue("RenewWatt", "1");
  // For this key "2" does not count as on, while the "1" of RenewWatt does.
  connections.storeStringValue("2ndPWDeviceX", "2");
  connections.storeStringValue("OverwriteDeviceType", "false");
  TRiderList riders;
  auto rider = std::make_unique<TRider>();
  rider->riderID = "{R-1}";
  rider->name = "Anna";
  riders.add(std::move(rider));
  saveConnectionsFile(connections, dataRoot() + "Spindora.spcc", nullptr, riders,
                      TAppFormats::myFormatSettings());

  QString deviceFile;
  // Receives the connections file's path. An empty result means no error, so the riders are read
  // afterwards; a text would stop that.
  context.ports.readDeviceSection = [&](const QString& file, const TFormatSettings&) {
    deviceFile = file;
    return QString();
  };
  // The stored FileMigration2210 turns off the first migration. The second has its own mark, which
  // is not stored here, so it runs once.
  int migrations = 0, migrations2 = 0;
  context.ports.migrateFilenames = [&] { ++migrations; return true; };
  context.ports.migrateFilenames2 = [&] { ++migrations2; return true; };
  startFully();

  EXPECT_FALSE(context.start.emptyCfgListAtStart);
  // The fallback "gone" coming back shows that the key from Spindora.cfg is no longer in the list.
  EXPECT_EQ(context.configList.getStringValue("LoggingConfig", "gone", false), "gone");
  EXPECT_EQ(context.ride.askForStop, 2);
  EXPECT_FALSE(context.ride.askForStopTicked);
  EXPECT_TRUE(context.ride.alarmOn);
  EXPECT_EQ(context.view.tabPosition, TTabPosition::bottom);
  EXPECT_EQ(context.cloud.activeEventInfo, "race-7");
  EXPECT_EQ(context.storage.externalDevice1, dir.path() + "/usb1/");
  // Both download paths are set in this file; on a clean start, without them, the search is on.
  EXPECT_FALSE(context.storage.storageSearchEnabled());
  EXPECT_EQ(context.storage.downloadDeviceM, 2);
  EXPECT_EQ(context.view.currentDisplay, 0) << "display 3 of one";
  EXPECT_EQ(context.view.displayScale, 85);
  EXPECT_FALSE(context.view.useDynamicVideoSpeed);
  EXPECT_FALSE(context.connections.plusMinusWattMode);
  EXPECT_TRUE(context.connections.renewWatt);
  EXPECT_FALSE(context.connections.secondPowerDevice) << "only 1 ticks it";
  EXPECT_FALSE(context.connections.overwriteDeviceType);
  EXPECT_EQ(deviceFile, dataRoot() + "Spindora.spcc");
  ASSERT_EQ(context.riderList->size(), 1u);
  EXPECT_EQ(context.riderList->front()->name, "Anna");
  EXPECT_EQ(migrations, 0) << "already done";
  EXPECT_EQ(migrations2, 1);
  EXPECT_TRUE(context.storage.doneFileMigration2);
  EXPECT_TRUE(context.shell.firstTimeFileMigration);
  EXPECT_TRUE(log().contains("Found activeEventInfo: race-7"));
}

TEST_F(ShellStart, BrokenMainConfigurationIsRecoveredFromItsBackup) {
  QDir().mkpath(dataRoot());
  writeConfig(dataRoot() + "Spindora.sptc.bak", {{"AskForStop", "2"}});
  // Cut off in the middle of an element, as after an interrupted write. Reading fails, the
  // backup's values are used and the damaged text is kept as ".crash".
  writeText(dataRoot() + "Spindora.sptc", "<Spindora><ConfigEntry key=");
  startFully();
  EXPECT_EQ(context.ride.askForStop, 2);
  EXPECT_TRUE(QFile::exists(dataRoot() + "Spindora.sptc.crash"));
  EXPECT_FALSE(anyStartsWith(log(), "Invalid "));
}

// The same recovery for the connections file, which holds settings and riders together: both must
// come from the backup.
TEST_F(ShellStart, BrokenConnectionsFileGivesTheRidersOfItsBackup) {
  QDir().mkpath(dataRoot());
  const QString file = dataRoot() + "Spindora.spcc";
  saveRenewWattAndBea(file);
  ASSERT_TRUE(QFile::copy(file, file + ".bak"));
  writeText(file, "<Spindora><ConfigEntry");
  startFully();
  EXPECT_TRUE(context.connections.renewWatt);
  ASSERT_EQ(context.riderList->size(), 1u);
  EXPECT_EQ(context.riderList->front()->name, "Bea");
  // The damaged text is kept unchanged, so what was in it can still be looked at.
  EXPECT_EQ(readText(file + ".crash"), "<Spindora><ConfigEntry");
}

// A file deleted while its ".bak" is there comes back from the backup: the
// data-folder setting, the keys, the riders and their logins do not vanish.
TEST_F(ShellStart, DeletedFilesComeBackFromTheirBackups) {
  // The recoveries build on each other: the start configuration has to come back first, because
  // its entry names the folder in which the other two files are looked for.
  const QString other = dir.path() + "/elsewhere/data/";
  QDir().mkpath(dataRoot());
  QDir().mkpath(other);
  writeConfig(dataRoot() + "Spindora.cfg.bak", {{"ProgramDataDirectory", other}});
  writeConfig(other + "Spindora.sptc.bak", {{"AskForStop", "2"}});
  const QString file = other + "Spindora.spcc";
  saveRenewWattAndBea(file);
  // Renamed and not copied, so that only the backup is left.
  ASSERT_TRUE(QFile::rename(file, file + ".bak"));
  startFully();
  EXPECT_EQ(context.folders.appPathRef, other);
  // The restored main file counts as an existing configuration; otherwise the user would be asked
  // the first-start questions again.
  EXPECT_FALSE(context.start.emptyCfgListAtStart) << "not a first start";
  EXPECT_EQ(context.ride.askForStop, 2);
  EXPECT_TRUE(context.connections.renewWatt);
  ASSERT_EQ(context.riderList->size(), 1u);
  EXPECT_EQ(context.riderList->front()->name, "Bea");
  for (const QString& restored :
       {dataRoot() + "Spindora.cfg", other + "Spindora.sptc", other + "Spindora.spcc"})
    EXPECT_TRUE(QFileInfo(restored).isFile()) << restored.toStdString();
}

// No file has a backup here, so there is nothing to recover from. Each failure gives its own log
// line, and the start still reaches its last step.
TEST_F(ShellStart, UnreadableFilesAreLoggedAndTheStartGoesOnWithDefaults) {
  QDir().mkpath(dataRoot());
  writeText(dataRoot() + "Spindora.cfg", "<Spindora");
  writeText(dataRoot() + "Spindora.sptc", "not xml at all <");
  writeText(dataRoot() + "Spindora.spcc", "<Spindora><broken");
  QStringList infos;
  context.ports.showInfo = [&](const QString& text, TInfoType type) {
    // Other kinds of information are passed over, so the count below covers errors alone.
    if (type == TInfoType::error) infos << text;
  };
  startFully();

  const QStringList lines = log();
  EXPECT_TRUE(anyStartsWith(lines, "Invalid " + dataRoot() + "Spindora.sptc: ")) << lines.join('\n').toStdString();
  EXPECT_TRUE(anyStartsWith(lines, "Invalid " + dataRoot() + "Spindora.spcc: "));
  EXPECT_TRUE(anyStartsWith(lines, "Invalid " + dataRoot() + "Spindora.cfg: "));
  EXPECT_EQ(lines.last(), "Tool initialised");
  EXPECT_EQ(context.ride.askForStop, 0);
  EXPECT_TRUE(context.riderList->empty());
  ASSERT_EQ(infos.size(), 1) << "the rider section's error is shown";
  EXPECT_TRUE(infos[0].contains("Can´t read info for"));
  // Nothing stored was lost or overwritten.
  EXPECT_EQ(readText(dataRoot() + "Spindora.sptc"), "not xml at all <");
}

// Damaged settings files are not restored or replaced silently: the start
// tells the user once which file, what was used and where the damaged copy
// is, and its saves overwrite nothing readable.
TEST_F(ShellStart, DamagedSettingsFilesAreToldOnceAndTheirCopiesKept) {
  // Two kinds of damage in one start: the main file has a backup to fall back on, the connections
  // file has none. One message has to cover both.
  QDir().mkpath(dataRoot());
  const QString main = dataRoot() + "Spindora.sptc";
  writeConfig(main + ".bak", {{"AskForStop", "2"}});
  // Taken before the start, to compare with the backup after the program has saved.
  const QByteArray backup = readText(main + ".bak").toUtf8();
  writeText(main, "<Spindora><ConfigEntry key=");
  const QString connections = dataRoot() + "Spindora.spcc";
  writeText(connections, "<Spindora><broken");
  TDisplayFacts display;
  display.workArea = QSize(1920, 1080);
  ASSERT_TRUE(startup().FormCreate());
  startup().FormActivate(display);
  context.questions.processPending();
  // The start saved the main file: its backup is the copy read.
  ASSERT_TRUE(log().contains("Save Config: " + main));
  // The log line checked above matters for this comparison: without a save the backup would be
  // unchanged anyway. The save must not put the damaged file in the place of the good backup.
  EXPECT_EQ(readText(main + ".bak").toUtf8(), backup);
  // Calls the activation routine directly on the same controller, with the report already given.
  startup().setUp(nullptr);  // a second activation tells nothing more
  context.questions.processPending();

  EXPECT_EQ(context.ride.askForStop, 2);
  QStringList shown;
  for (const QString& line : log())
    if (line.startsWith("show: ")) shown << line;
  // The log's "show: " lines stand for the messages shown. Exactly one may appear over both
  // activations, and the loop below looks for all four texts in it.
  ASSERT_EQ(shown.size(), 1) << log().join('\n').toStdString();
  for (const QString& told : {main + ".bak) was used instead", main + ".crash",
                              connections + " could not be read", connections + ".crash"})
    EXPECT_TRUE(shown[0].contains(told)) << told.toStdString() << "\n" << shown[0].toStdString();
  EXPECT_EQ(readText(main + ".crash"), "<Spindora><ConfigEntry key=");
  EXPECT_EQ(readText(connections + ".crash"), "<Spindora><broken");
}

// The file does contain a rider, so the empty list shows that reading stopped after the device
// error and not that there was nothing to read.
TEST_F(ShellStart, DeviceSectionErrorSkipsTheRiders) {
  QDir().mkpath(dataRoot());
  TRiderList riders;
  auto rider = std::make_unique<TRider>();
  rider->riderID = "{R-1}";
  rider->name = "Anna";
  riders.add(std::move(rider));
  saveConnectionsFile(TConfigList(), dataRoot() + "Spindora.spcc", nullptr, riders,
                      TAppFormats::myFormatSettings());
  QStringList infos;
  context.ports.showInfo = [&](const QString& text, TInfoType) { infos << text; };
  context.ports.readDeviceSection = [](const QString&, const TFormatSettings&) {
    return QString("device list broken");
  };
  startFully();
  EXPECT_EQ(infos, QStringList{"device list broken"});
  EXPECT_TRUE(context.riderList->empty());
}

TEST_F(ShellStart, SettingsReachTheToolTimerTheBluetoothLayerAndTheTabRow) {
  struct Case {
    const char* slow;
    const char* ignore;
    const char* tabs;
    TTabPosition placed;
  };
  const Case cases[] = {
      {"true", "true", "Bottom", TTabPosition::bottom},
      {"false", "false", "Top", TTabPosition::top},
      {"false", "false", "top", TTabPosition::asDesigned},  // the key is case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabs);
    QDir().mkpath(dataRoot());
    writeConfig(dataRoot() + "Spindora.sptc",
                {{"SlowHardware", c.slow}, {"IgnoreSubscribeResult", c.ignore}, {"TabPosition", c.tabs}});
    // A new context for each case, so that no value of the round before can pass for the result of
    // this one.
    TShellContext fresh;
    // Stays empty when the callback is not called, which then differs from every expected
    // position, asDesigned included.
    std::optional<TTabPosition> placed;
    fresh.ports.placeTabRow = [&](TTabPosition p) { placed = p; };
    TStartupController start(TStartupServices::of(fresh), environment);
    ASSERT_TRUE(start.FormCreate());
    start.initTool(TDisplayFacts{});
    const bool slow = QString(c.slow) == "true";
    EXPECT_EQ(fresh.toolTimer.slowHardware, slow);
    EXPECT_EQ(toolTimerPeriods(false, 0, fresh.toolTimer.slowHardware).bleQueueSleepTime,
              slow ? 75 : 50);
    EXPECT_EQ(TMyBluetoothLE::ignoreSubscribeResult.load(), QString(c.ignore) == "true");
    EXPECT_EQ(placed, c.placed);
    mlog::prepareFree();
  }
  // This flag is static and would keep its value for the tests that follow.
  TMyBluetoothLE::ignoreSubscribeResult = false;
}

TEST_F(ShellStart, BadValuesAreLoggedAndTakeTheirDefaults) {
  QDir().mkpath(dataRoot());
  // "9x" is refused as a whole and not read as 9, so the scale becomes 100. Both values are named
  // in the log with their keys.
  writeConfig(dataRoot() + "Spindora.sptc", {{"AskForStop", "often"}, {"DisplayScale", "9x"}});
  startFully();
  EXPECT_EQ(context.ride.askForStop, 0);
  EXPECT_EQ(context.view.displayScale, 100);
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("Invalid value for AskForStop: often"));
  EXPECT_TRUE(lines.contains("Invalid value for DisplayScale: 9x"));
}

// The stored settings have PhoneMode but not PhoneModeNew, which marks the controls as already
// hidden once. The start hides them and sets that mark.
TEST_F(ShellStart, FirstPhoneModeStartHidesTheExtraControlsOnce) {
  QDir().mkpath(dataRoot());
  writeConfig(dataRoot() + "Spindora.sptc", {{"PhoneMode", "true"}});
  startFully();
  EXPECT_TRUE(context.view.phoneMode);
  EXPECT_FALSE(context.view.showAllControls);
  // The fallbacks here are the opposite of the expected values, so a key that was not stored fails
  // the check.
  EXPECT_TRUE(context.configList.getBooleanValue("PhoneModeNew", false));
  EXPECT_FALSE(context.configList.getBooleanValue("ShowAllControls", true));
  // Bit 1 marks the main configuration for saving; without it the new keys would be gone at the
  // next start.
  EXPECT_EQ(context.shell.configSaveBits & 1, 1);
  EXPECT_TRUE(log().contains("check current display (PhoneMode: true)"));
}

TEST_F(ShellStart, PhoneReportedByThePlatformIsTheDefaultOnly) {
  ASSERT_TRUE(startup().FormCreate());
  TDisplayFacts phone;
  phone.phone = true;
  phone.workArea = QSize(800, 400);
  // No main configuration exists yet, so the platform's report decides. The longer side of 800
  // gives the scale 70.
  startup().initTool(phone);
  EXPECT_TRUE(context.view.phoneMode);
  EXPECT_EQ(context.view.displayScale, 70);

  QDir().mkpath(dataRoot());
  writeConfig(dataRoot() + "Spindora.sptc", {{"PhoneMode", "false"}});
  // initTool reads the files anew on each call, so the stored "false" now wins although the
  // platform still reports a phone.
  startup().initTool(phone);
  EXPECT_FALSE(context.view.phoneMode);
}

// ---- Display rules -------------------------------------------------------------------------

TEST(DisplayRulesTest, DefaultScaleFollowsTheLongerSideOfTheWorkArea) {
  struct Case {
    QSize workArea;
    double scale;
    int longer;
    int percent;
  };
  const Case cases[] = {
      {{1920, 1080}, 1.0, 1920, 100}, {{1920, 1080}, 1.5, 1280, 90}, {{1366, 768}, 1.0, 1366, 90},
      {{1024, 768}, 1.0, 1024, 70},   {{800, 600}, 1.0, 800, 70},    {{790, 500}, 1.0, 790, 60},
      {{1080, 1920}, 1.0, 1920, 100}, {{1199, 700}, 1.0, 1199, 80},  {{1400, 900}, 1.0, 1400, 100},
  };
  for (const Case& c : cases) {
    TDisplayFacts facts;
    facts.workArea = c.workArea;
    facts.scale = c.scale;
    EXPECT_EQ(facts.logicalLongerSide(), c.longer);
    EXPECT_EQ(defaultDisplayScale(facts.logicalLongerSide()), c.percent)
        << c.workArea.width() << "x" << c.workArea.height() << "@" << c.scale;
  }
}

TEST(DisplayRulesTest, StoredDisplayBeyondTheAttachedOnesIsTheFirst) {
  // An index out of range goes to the first display, not to the nearest: 3 of 2 gives 0 and not 1.
  EXPECT_EQ(clampDisplayIndex(3, 2), 0);
  EXPECT_EQ(clampDisplayIndex(1, 2), 1);
  EXPECT_EQ(clampDisplayIndex(-1, 2), 0);
  EXPECT_EQ(clampDisplayIndex(0, 1), 0);
}

// ---- First activation ---------------------------------------------------------------

TEST_F(ShellStart, FirstActivationShowsTheStatusProgressAfterTheInitialisation) {
  ASSERT_TRUE(startup().FormCreate());
  QStringList captions;
  context.ports.setFormCaption = [&](const QString& caption) { captions << caption; };
  TDisplayFacts display;
  display.workArea = QSize(1920, 1080);
  startup().FormActivate(display);

  const QStringList lines = log();
  const qsizetype initialised = lines.indexOf("Tool initialised");
  // With the line missing the index would be -1, and mid(0) would compare the whole log.
  ASSERT_GE(initialised, 0);
  // The full sequence from the initialisation to the end. Step 60 does not occur, and the save
  // follows the end of the activation, since it writes nothing before that.
  EXPECT_EQ(lines.mid(initialised + 1),
            (QStringList{"0 - 0% Initialize Spindora", "10 - 10% Initialize Spindora",
                         "OS Default Language: " + QLocale::system().name(),
                         "Read translations " + install() + "docs/Spindora.lang.EN 0",
                         "time to check version again", "ProgramVersion 2.3.48b",
                         "20 - 20% Initialize Spindora", "30 - 30% Initialize Spindora",
                         "40 - 40% Initialize Spindora", "50 - 50% Initialize Spindora",
                         "70 - 70% Initialize Spindora", "80 - 80% Initialize Spindora",
                         "Activate side", "90 - 90% Initialize Spindora",
                         "100 - 100% Initialized Spindora",
                         // The remote link: a first start makes the password.
                         "Remote link: new installation password stored",
                         "Remote link: tethering manager FMXManager (Spindora_TetheringManager) "
                         "created, identifier " + context.fmxManager->Identifier(),
                         "Finished FormActivate (0)",
                         "Need to save config", "Save Config: " + dataRoot() + "Spindora.sptc",
                         "set doFinishInit"}));
  EXPECT_FALSE(context.fmxManager->Enabled());  // "RemoteOn" is off by default
  // A clean data root: the data-folder question, and the start counted
  // towards the rating question is saved.
  context.questions.processPending();
  // The follow-up number tells which question is on the panel: 15 is the one for the data folder.
  EXPECT_EQ(context.questions.modalFollowUpYes(), 15);
  EXPECT_EQ(captions, (QStringList{" Spindora v2.3.48b",
                                   " Spindora v2.3.48b: Choose program-directory"}));
  // Read back from disk into a separate list, so the check covers what was written and not what
  // the context holds.
  TConfigList saved;
  saved.read(dataRoot() + "Spindora.sptc");
  EXPECT_EQ(saved.getIntValue("LastRatingQuestionEvents", 0), 1);
  EXPECT_TRUE(context.shell.doFinishInit);
  EXPECT_TRUE(context.start.toolInitialised);
  // The deferred-action worker runs from here on: posted questions show.
  EXPECT_TRUE(context.toolTimer.riderDisplayEnabled);
}

// A second start: the configuration exists. Without a rider the first-rider
// question follows unless it was skipped three times; the rating question's
// answer 1 or 3 ends the counting, so nothing needs saving.
TEST_F(ShellStart, FirstStartDecisionsOnALaterStart) {
  struct TCase {
    // The first three fields are the situation, the others the outcome. A question of 0 means that
    // none may show.
    int skipped;
    bool rider;
    int ratingAnswer;
    bool ratingPosted;
    const char* finished;
    int question;
    bool saved;
  };
  const TCase cases[] = {
      {0, false, 0, false, "Finished FormActivate (1)", 16, true},
      {2, false, 3, false, "Finished FormActivate (1)", 16, false},
      {3, false, 1, false, "Finished FormActivate", 0, false},
      {0, true, 0, true, "Finished FormActivate (4)", 0, true},
  };
  // Initialised once; the loop then repeats just the activation step, with every input of a case
  // set anew.
  startFully();
  context.start.emptyCfgListAtStart = false;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.finished);
    context.cloud.skipConfigureRiderQuestion = c.skipped;
    context.riderList->clear();
    if (c.rider) context.riderList->push_back(std::make_unique<TRider>());
    context.configList.storeIntValue("LastRatingQuestionAnswer", c.ratingAnswer);
    context.shell.configSaveBits = 0;
    context.ports.checkRatingQuestion = [&c] { return c.ratingPosted; };
    // The log grows over all rounds, so each looks only at the lines behind this position.
    const qsizetype before = log().size();
    startup().setUp(nullptr);
    const QStringList lines = log().mid(before);
    EXPECT_TRUE(lines.contains(c.finished)) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.contains("Need to save config"), c.saved);
    context.questions.processPending();
    EXPECT_EQ(context.questions.display() == TQuestionPanel::TDisplay::question, c.question != 0);
    if (c.question != 0) {
      EXPECT_EQ(context.questions.modalFollowUpYes(), c.question);
      // Answers the question so that the panel is free for the next case.
      context.questions.btQuestionOKClick();
      context.questions.btQuestionNoClick();
    }
  }
}

TEST_F(ShellStart, FinishInitRunsOnceAsTheWorkersFirstRow) {
  startFully();
  int built = 0;
  context.ports.buildLibrary = [&] {
    // The flag may be set only after the library has been built, so it must still be false in
    // here.
    EXPECT_FALSE(context.shell.firstReadExercisesDone);
    ++built;
  };
  TShellToolTimer timer(context.toolTimer, context.questions, context.deferredActions);
  QStringList order;
  timer.setFirstRow([&] {
    order << "finishInit";
    startup().runFinishInit();
  });
  context.questions.showQuestion("Ride on?", 7, 0);
  // A tick without the request builds nothing. The next two come with it, and the second finds it
  // already cleared, so the count stays at 1.
  timer.riderDisplayTimer();  // before the first activation asked for it
  EXPECT_EQ(built, 0);
  context.shell.doFinishInit = true;
  timer.riderDisplayTimer();
  timer.riderDisplayTimer();
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(context.shell.firstReadExercisesDone);
  EXPECT_FALSE(context.shell.doFinishInit);
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("Start 2n Part of Init"));
  EXPECT_TRUE(lines.contains("0 - 0% Build Workout-List"));
  EXPECT_TRUE(lines.contains("100 - 100% Build Workout-List"));
  EXPECT_EQ(lines.filter("Finished 2n Part of Init").size(), 1);
}

// The library is built behind a second status window over the main window,
// whose controls stay unusable meanwhile.
TEST_F(ShellStart, FinishInitCoversTheWindowWithItsStatusWindow) {
  startFully();
  QWidget window;
  // The window is not shown in this test; the enabled state works without that.
  auto* button = new QWidget(&window);
  window.resize(800, 600);
  bool coveredWhileBuilding = false;
  context.ports.buildLibrary = [&] {
    coveredWhileBuilding = !button->isEnabled() && window.findChild<QWidget*>("StatusF") != nullptr;
  };
  // Hands over the window; runFinishInit takes no argument and has to use the one known from here.
  startup().setUp(&window);
  // The first status window is gone at this point, so a disabled control during the build is due
  // to the second one.
  ASSERT_TRUE(button->isEnabled());
  // Dismisses what the activation may have left on the panel before the second part runs.
  context.questions.btQuestionNoClick();
  startup().runFinishInit();
  EXPECT_TRUE(coveredWhileBuilding);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(window.findChild<QWidget*>("StatusF"), nullptr);
}

// A later start: a cut-off route video is deleted and reported; the
// pre-search follows the rider slots; a start search is offered while at most
// one trainer and one power meter are known.
TEST_F(ShellStart, LaterStartChecksTheRouteVideoAndTheKnownDevices) {
  startFully();
  context.start.emptyCfgListAtStart = false;
  // With a rider present the first-rider question stays away, and the panel can show the report
  // about the video.
  context.riderList->push_back(std::make_unique<TRider>());
  const QString video =
      dataRoot() + "downloads/media/freeMedia/gpx/Climb/Teneriffa - El Teide.mp4";
  QDir().mkpath(QFileInfo(video).path());
  // Three bytes stand in for a broken download, far too short for a video.
  writeText(video, "cut");
  bool reconnectInfoHidden = false;
  context.ports.hideReconnectInfo = [&] { reconnectInfoHidden = true; };
  context.ports.knownDeviceSlots = [] {
    TKnownDeviceSlots known;
    // One filled rider slot is enough to switch the search ahead of the ride on.
    known.slotLabels[1][2] = "Power II";
    return known;
  };
  context.deviceList.add(std::make_unique<TDevice>(TDeviceType::TRAINER, "t1", "Trainer 1"));
  context.deviceList.add(std::make_unique<TDevice>(TDeviceType::POWER, "p1", "Power 1"));
  startup().setUp(nullptr);
  EXPECT_FALSE(QFile::exists(video));
  context.questions.processPending();
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::information);
  EXPECT_TRUE(reconnectInfoHidden);
  EXPECT_TRUE(context.shell.preBLESearch);
  EXPECT_TRUE(context.shell.doCheckStartPreBLESearch);
  // The second power meter exceeds the limit of one, so the same activation no longer offers the
  // search.
  context.deviceList.add(std::make_unique<TDevice>(TDeviceType::POWER, "p2", "Power 2"));
  startup().setUp(nullptr);
  EXPECT_FALSE(context.shell.doCheckStartPreBLESearch);
}

TEST_F(ShellStart, ConfigSaveWritesTheMarkedFilesOnlyAfterTheFirstActivation) {
  startFully();
  const QString main = dataRoot() + "Spindora.sptc";
  const QString start = context.folders.appPathRefInit + "Spindora.cfg";
  // Removed so that its existence later proves that a save wrote it.
  QFile::remove(start);
  // The bits select the files: 1 the main configuration, 2 the start configuration, 3 both. Until
  // finishedFormActivated is set, a save request writes neither.
  context.shell.configSaveBits = 3;
  startup().btConfigSaveClick();
  EXPECT_FALSE(QFile::exists(main));
  EXPECT_FALSE(QFile::exists(start));
  context.shell.finishedFormActivated = true;
  // Bit 2 alone must leave the main file unwritten, which the two checks after the call tell
  // apart.
  context.shell.configSaveBits = 2;
  startup().btConfigSaveClick();
  EXPECT_FALSE(QFile::exists(main));
  EXPECT_TRUE(QFile::exists(start));
  context.shell.configSaveBits = 1;
  startup().btConfigSaveClick();
  EXPECT_TRUE(QFile::exists(main));
  // A finished save clears its bits, so a repeated call has nothing left to write.
  EXPECT_EQ(context.shell.configSaveBits, 0);
}

TEST_F(ShellStart, StatusProgressWithoutAWindowOnlyLogs) {
  // Needed for the log alone; setStatusProgress is static and uses no controller.
  ASSERT_TRUE(startup().FormCreate());
  TStartupController::setStatusProgress(nullptr, 40, "Initialize Spindora");
  EXPECT_EQ(log().last(), "40 - 40% Initialize Spindora");
}

TEST_F(ShellStart, ClosingSavesTheLayoutKeysWhenTheConfigurationChanged) {
  startFully();
  const QString file = dataRoot() + "Spindora.sptc";
  // Called on closing to put the current layout into the configuration before it is written.
  context.ports.storeLayoutSettings = [](TConfigList& config) {
    config.storeIntValue("DisplayScale", 120);
    config.storeIntValue("DisplayWidth", 3);
    config.storeStringValue("UIStyle", "Light");
  };
  // Not changed: nothing is written.
  context.shell.finishedFormActivated = true;
  startup().FormClose();
  // The callback above offers keys, yet layout values alone do not cause a save: the configuration
  // has to be marked as changed.
  EXPECT_FALSE(QFile::exists(file));
  context.shell.configSaveBits |= 1;
  startup().FormClose();
  TConfigList saved;
  saved.read(file);
  EXPECT_EQ(saved.getIntValue("DisplayScale", 0), 120);
  EXPECT_EQ(saved.getIntValue("DisplayWidth", 0), 3);
  EXPECT_EQ(saved.getStringValue("UIStyle", {}, false), "Light");
  EXPECT_TRUE(context.shell.startClose);
}

// The counterpart to the test above: the change is marked and layout keys are offered, but
// finishedFormActivated is still false, and that alone keeps the file from being written.
TEST_F(ShellStart, ClosingBeforeTheFirstActivationSavesNothing) {
  startFully();
  context.shell.configSaveBits |= 1;
  context.ports.storeLayoutSettings = [](TConfigList& config) {
    config.storeIntValue("DisplayScale", 120);
  };
  startup().FormClose();
  EXPECT_FALSE(QFile::exists(dataRoot() + "Spindora.sptc"));
}
