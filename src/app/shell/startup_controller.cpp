/*
 * Runs the program start from the first folder lookup to the finished library. FormCreate()
 * settles the folders, checks the data root and opens the log; FormActivate() then reads the
 * settings with initTool() and builds up the window with setUp(); runFinishInit() does the slow
 * library part afterwards. The steps share the services in app, above all one configuration store,
 * which holds the start configuration first and the main configuration later. Bits in
 * configSaveBits collect what must be written: 1 for the main configuration, 2 for the start
 * configuration. Optional work is reached through ports, which are tested before they are called.
 */
#include "app/shell/startup_controller.h"

#include "app/shell/log_sender.h"

#include "devices/device_list.h"
#include "devices/my_bluetooth_le.h"
#include "app/shell/shell_context.h"
#include "app/shell/crash_report_offer.h"
#include "foundation/email_utils.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "online/group/remote/remote_link_start.h"
#include "online/group/tether/tethering_manager.h"
#include "ui/my_device_info.h"
#include "ui/status_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QWidget>

#include <cstdio>
#include <thread>

namespace {

// The start configuration lies in appPathRefInit and may name another data root; the main
// configuration and the connections file lie in that data root, appPathRef.
const QString kStartConfiguration = "Spindora.cfg";
const QString kMainConfiguration = "Spindora.sptc";
const QString kConnections = "Spindora.spcc";
const QString kIniPathKey = "Software/Spindora/iniPath";
// Logs kept at start: in the data root's log folder (the log's rotation, the
// remote link's logs are capped at 10 by it) and in the old log folder
// beside the program.
constexpr int kLogFolderKeeps = 200;
constexpr int kOldLogFolderKeeps = 100;
// The first activation's status text at each of its steps.
constexpr const char* kInitialize = "Initialize Spindora";

bool fileExists(const QString& name) { return QFileInfo(name).isFile(); }

// The root of the file system: the data would be spread over the whole drive.
bool isDriveRoot(const QString& folder) { return QDir(folder).isRoot(); }

// Whether a file can be made in folder: really tried, since permission bits
// say nothing for root or on a read-only file system. The probe is removed.
bool canWriteIn(const QString& folder) {
  // QTemporaryFile replaces the X letters by a unique name, so the probe cannot hit an existing
  // file.
  QTemporaryFile probe(QDir(folder).filePath(".spindora-write-XXXXXX"));
  return probe.open();
}

// Why the data root cannot be used; empty when it can. A relative folder (a
// configuration written on another system, "D:\\Data") would be made
// wherever the program happens to be started. A folder that cannot be
// written would start without a log and later save nothing.
QString dataRootProblem(const QString& folder) {
  // This test has to come first, because the next one already creates the folder.
  if (QDir::isRelativePath(folder)) return "The folder is no absolute path.";
  if (!TFileUtils::createPrivateDir(folder)) return "The folder cannot be created.";
  if (!canWriteIn(folder)) return "The folder cannot be written.";
  // Plain joining: the folder must arrive with its trailing delimiter, which adjustDir() or
  // moveDataRootOffDriveRoot() has given it.
  const QString logs = folder + "logs";
  if (!QDir().mkpath(logs) || !QFileInfo(logs).isDir())
    return "The folder \"logs\" cannot be made in it.";
  if (!canWriteIn(logs)) return "The folder \"logs\" in it cannot be written.";
  return {};
}

// A computer name that cannot be found becomes "?", so FormCreate() does not end over a line of
// information.
QString hardwareInfo() {
  QString name;
  try {
    name = TStringUtils::getComputerName();
  } catch (const std::exception&) {
    name = "?";
  }
  return QSysInfo::kernelType() + " [" + name + "]";
}

}  // namespace

// ---- Environment and display ------------------------------------------------------

TStartEnvironment TStartEnvironment::forProgram(bool skia) {
  TStartEnvironment e;
  e.programFile = QCoreApplication::applicationFilePath();
  e.installationFolder = TFileUtils::getDefaultAppPath();
  e.defaultDataRoot = TFileUtils::getDefaultAppPathRef();
  e.skia = skia;
  return e;
}

TDisplayFacts TDisplayFacts::of(QWidget* widget) {
  TDisplayFacts facts;
  facts.phone = TMyDeviceInfo::isPhoneMode(widget, TAppFormats::myFormatSettings());
  const QList<QScreen*> screens = QGuiApplication::screens();
  facts.displayCount = static_cast<int>(screens.size());
  // Without a widget, or with one that has no screen yet, the primary screen stands in.
  QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // The phone flag and the display count are already set here; applySettings() logs the error text
  // and goes on with the remaining defaults.
  if (!screen) {
    facts.error = "no display";
    return facts;
  }
  // indexOf() gives -1 for a screen that is not in the list; that becomes the first display.
  facts.displayIndex = std::max(0, static_cast<int>(screens.indexOf(screen)));
  facts.scale = screen->devicePixelRatio();
  // Qt reports the work area in device-independent pixels. Multiplied by the ratio it is kept in
  // physical ones: 1280 x 720 at 1.5 becomes 1920 x 1080.
  facts.workArea = screen->availableGeometry().size() * facts.scale;
  return facts;
}

// Undoes the scaling of of(): 1920 at a ratio of 1.5 is 1280 again, for which
// defaultDisplayScale() gives 90. A ratio of 0 or less leaves the side undivided.
int TDisplayFacts::logicalLongerSide() const {
  const int longer = std::max(workArea.width(), workArea.height());
  return scale > 0 ? static_cast<int>(longer / scale) : longer;
}

// ---- Window creation ---------------------------------------------------------------

TStartupServices TStartupServices::of(TShellContext& c) {
  // The values are matched to the struct's members by position, so a new service must be inserted
  // at the same place in both. The manager is passed as the pointer it has now, whereas
  // prepareAppProfile is passed by address and may still be assigned later.
  return {c.start,          c.folders,     c.shell,   c.configList,  c.connectionList,
          c.riderList,      c.performanceInfo, c.deviceList, c.ride, c.connections,
          c.storage,        c.cloud,       c.view,    c.tls,         c.toolTimer,
          c.questions,      c.mailSettings, c.ports,   c.fmxManager.get(), &c.fmxAppProfile,
          &c.prepareAppProfile};
}

TStartupController::TStartupController(TStartupServices services, TStartEnvironment environment)
    : app(services), environment(std::move(environment)) {}

TStartupController::~TStartupController() {
  // The mail code holds a pointer to infoPoster, which ends with this object. The flag keeps a
  // controller that never reached registerMail() from clearing a registration it did not make.
  if (mailRegistered) TEMailUtils::setMainWindow(nullptr);
}

QDateTime TStartupController::now() const {
  // A clock set in the environment replaces the system time for the log file's name, the version
  // check and the mark on crash reports.
  return environment.clock ? environment.clock() : QDateTime::currentDateTime();
}

QString TStartupController::dataRootMessage(const QString& folder, const QString& error) {
  return "The app can't find the program-directory:\r\n" + folder + "\r\n\r\n" + error +
         "\r\n\r\nIs this drive mounted? The app needs to be restarted after this is done.";
}

// Order matters here: the folders must be known before the start configuration is looked for, that
// file may move the data root, and only a usable data root can hold the log. Returns false when
// the data root cannot be used; the log is then never opened and the activation must not follow.
bool TStartupController::FormCreate() {
  app.start = TShellStart{};
  app.start.skia = environment.skia;
  app.start.hwInfo = hardwareInfo();
  QStringList notes;  // lines for the log, which does not exist yet
  resolveFolders(notes);
  readStartConfiguration(notes);
  // Read before the initialisation routine empties the store.
  app.mailSettings = TMailSettings::fromConfig(app.configList);
  TShellFolders& f = app.folders;
  const QString problem = dataRootProblem(f.appPathRef);
  if (!problem.isEmpty()) {
    // There is no log at this point, so the message goes to the user or, without a port for it, to
    // the error output.
    const QString text = dataRootMessage(f.appPathRef, problem);
    if (app.ports.showFatalMessage)
      app.ports.showFatalMessage(text);
    else
      std::fprintf(stderr, "%s\n", qPrintable(text));
    return false;
  }
  // A filled start configuration is not enough: when the data root it names has no main
  // configuration, this still counts as a first start, and decideFirstStart() asks for the data
  // folder.
  if (!TConfigList::fileOrBackupExists(f.appPathRef + kMainConfiguration))
    app.start.emptyCfgListAtStart = true;
  startLog(notes);
  if (app.ports.createProgressHandlers) app.ports.createProgressHandlers();
  if (app.ports.createCloudHelper) app.ports.createCloudHelper(f.appPath);
  app.start.firstActivation = true;
  app.start.formActivated = false;
  mlog::info("Started Spindora " + app.start.versionStr + app.start.versionBuild);
  mlog::info(f.windowsStore ? "Windows-Store version" : "Windows-Installer version");
  return true;
}

void TStartupController::resolveFolders(QStringList& notes) {
  TShellFolders& f = app.folders;
  f = TShellFolders{};
  app.start.appName = QFileInfo(environment.programFile).fileName();
  f.appPath = TFileUtils::adjustDir(environment.installationFolder);
  f.appPathRefInit = readIniPathFromRegistry();
  // A remembered folder that is gone is forgotten; the end of this method then puts the default
  // data root in its place.
  if (!f.appPathRefInit.isEmpty() && !QFileInfo(f.appPathRefInit).isDir()) f.appPathRefInit.clear();
  f.appPathOrg = f.appPath;
  f.appPathRef = TFileUtils::adjustDir(environment.defaultDataRoot);
  if (!QFileInfo(f.appPathRef).isDir()) {
    const bool made = TFileUtils::createPrivateDir(f.appPathRef);
    // Kept as a note, because the log opens only after the data root is settled; startLog() writes
    // the notes out.
    notes << "Create AppPathRef: " + f.appPathRef + " " + TStringUtils::BoolToStr(made);
  }
  // The marker lies in the installation folder, so it must be looked for before appPath is changed
  // below.
  f.windowsStore = fileExists(f.appPath + "windows.store");
  if (f.windowsStore && app.ports.copyNewerDataFiles) {
    // Seed data is a convenience: a failing copy must not stop the start.
    try {
      app.ports.copyNewerDataFiles();
    } catch (const std::exception& e) {
      notes << QString("copyNewerDataFiles failed, start goes on: ") + e.what();
    }
  }
  // From here on the store version uses the data root as its program folder, and appPathOrg alone
  // remembers the installation. The default data root is copied here, before
  // readStartConfiguration() may choose another one, so appPath does not follow such a change.
  if (f.windowsStore) f.appPath = f.appPathRef;
  if (f.appPathRefInit.isEmpty()) f.appPathRefInit = f.appPathRef;
}

void TStartupController::readStartConfiguration(QStringList& notes) {
  TShellFolders& f = app.folders;
  app.configList.clear();
  const QString file = f.appPathRefInit + kStartConfiguration;
  // A file deleted while its backup is there comes back from the backup.
  if (TConfigList::fileOrBackupExists(file)) {
    try {
      app.configList.read(file);
    } catch (const std::exception& e) {
      notes << "Invalid " + file + ": " + e.what();
    }
  }
  // Must be taken before a move off the drive root, which stores a key and would make an empty
  // configuration look filled.
  app.start.emptyCfgListAtStart = app.configList.empty();
  // Without the key the folder found by resolveFolders() stays in use.
  f.appPathRef = TFileUtils::adjustDir(
      app.configList.getStringValue("ProgramDataDirectory", f.appPathRef, false));
  if (isDriveRoot(f.appPathRef)) moveDataRootOffDriveRoot();
}

void TStartupController::moveDataRootOffDriveRoot() {
  TShellFolders& f = app.folders;
  // A root "D:\" becomes "D:\Spindora\"; the delimiter at the end is needed, since file names are
  // simply appended.
  f.appPathRef += "Spindora" + QString(QDir::separator());
  app.configList.storeStringValue("ProgramDataDirectory", f.appPathRef);
  app.shell.configSaveBits |= 2;
  try {
    // Saved on the spot, because initTool() later replaces app.shell with its save bits and
    // empties the store, so the new folder would not reach the file.
    app.configList.saveAs(f.appPathRefInit + kStartConfiguration, nullptr, nullptr,
                              TAppFormats::myFormatSettings());
  } catch (const std::exception& e) {
    mlog::error(QString("Can´t save ") + kStartConfiguration + ": " + e.what());
  }
}

// Needs the "logs" folder that dataRootProblem() has made, and the start configuration still in
// the store. Old logs are cleared first, then the log is opened, and only after that can the
// collected notes and a complaint about the level text be written.
void TStartupController::startLog(const QStringList& notes) {
  const TShellFolders& f = app.folders;
  TFileUtils::removeFilesButX(f.appPath + "logs", "20*_Spindora.log", kOldLogFolderKeeps);
  const QString logFolder = f.appPathRef + "logs" + QDir::separator();
  mlog::deleteOld(logFolder, kLogFolderKeeps);
  // Kept for the settings page: the store forgets them in initTool.
  const QString loggingConfig = app.configList.getStringValue("LoggingConfig", "1010", false);
  const bool deactivated = app.configList.getBooleanValue("DeactivateLogging", false);
  app.start.loggingConfig = loggingConfig;
  app.start.deactivateLogging = deactivated;
  const QString logFile = mlog::logFileNameFor(logFolder, now());
  QString badConfig;
  try {
    mlog::init(TAppFormats::myFormatSettings(), logFile, loggingConfig, deactivated);
  } catch (const std::exception& e) {
    // A broken level text must not leave the log half configured.
    badConfig = "Invalid LoggingConfig " + loggingConfig + ": " + e.what();
    mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", deactivated);
  }
  QString start = "Start " + app.start.appName + " (" + f.appPath + ") [" + f.appPathRef +
                  "] {" + f.appPathRefInit + "}";
  // The two differ in the store version, where the installation folder would otherwise not appear
  // in the log.
  if (f.appPath != f.appPathOrg) start += " \"" + f.appPathOrg + "\"";
  mlog::info(start);
  if (!badConfig.isEmpty()) mlog::error(badConfig);
  mlog::info("Skia: " + TStringUtils::BoolToStr(app.start.skia));
  const bool fontLoaded = app.ports.loadFont && app.ports.loadFont("SpindoraFont");
  mlog::info(fontLoaded ? "Font.ttf loaded" : "Can´t load Font.ttf");
  for (const QString& note : notes) mlog::info(note);
}

// ---- Registry stand-in ---------------------------------------------------------------

QString TStartupController::readIniPathFromRegistry() const {
  // Without a registry file the platform's own settings store for the user is used. A value that
  // was never written reads as an empty string, which resolveFolders() takes as no remembered
  // folder.
  if (environment.registryFile.isEmpty())
    return QSettings("Spindora", "Spindora").value(kIniPathKey).toString();
  return QSettings(environment.registryFile, QSettings::IniFormat).value(kIniPathKey).toString();
}

// Makes the same choice of store as readIniPathFromRegistry(), so that the path is found again. It
// takes effect when the folders are next resolved, not in the running program.
void TStartupController::writeIniPathToRegistry(const QString& path) const {
  if (environment.registryFile.isEmpty()) {
    QSettings("Spindora", "Spindora").setValue(kIniPathKey, path);
    return;
  }
  QSettings(environment.registryFile, QSettings::IniFormat).setValue(kIniPathKey, path);
}

// ---- Initialisation routine ------------------------------------------------------------

void TStartupController::initTool(const TDisplayFacts& display) {
  mlog::info("Init-Tool");
  // Must stay ahead of the other steps, since several of them set flags or save bits that a later
  // reset would lose.
  app.shell = TShellFlags{};
  mlog::info(QSysInfo::kernelType() + " (" + QString::number(QSysInfo::WordSize) + "-bit)");
  mlog::info("OS-Name/Version    " + QSysInfo::prettyProductName() + " " +
             QSysInfo::kernelVersion() + " (" + QSysInfo::kernelType() + "-" +
             QSysInfo::currentCpuArchitecture() + ")");
  // The calling thread is recorded as the main thread, so this routine has to run on it.
  app.shell.mainThreadId = std::this_thread::get_id();
  app.performanceInfo = std::make_unique<TPerformanceInfo>();
  // The next steps build on each other: applySettings() needs both files read, and the migrations
  // need the storage group it fills.
  readMainConfiguration();
  readConnectionsSettings();
  initZuluTimeDiff();
  applySettings(display);
  runFileMigrations();
  if (app.ports.createBluetoothManager) app.ports.createBluetoothManager();
  constexpr int kToolTimerInterval = 100;
  // Five timer periods of 100 give 500.
  app.toolTimer.maxRiderDisplayTime = 5 * kToolTimerInterval;
  if (app.ports.startToolTimer) app.ports.startToolTimer(kToolTimerInterval);
  if (app.ports.readKnownMediaFiles) app.ports.readKnownMediaFiles();
  // Comes before the page settings are applied, because it may still switch the view to the
  // reduced control set.
  applyPhoneMode();
  if (app.ports.applyPageSettings) app.ports.applyPageSettings();
  // The rider list is read with plusMinusWattMode, so this has to follow applySettings().
  readDevicesAndRiders();
  app.start.toolInitialised = true;
  mlog::info("Tool initialised");
}

void TStartupController::FormActivate(const TDisplayFacts& display, QWidget* statusHost) {
  initTool(display);
  setUp(statusHost);
}

void TStartupController::setUp(QWidget* statusHost) {
  // Remembered for finishInit(), which covers the same widget again; the host must therefore still
  // exist when the second part runs.
  finishInitHost = statusHost;
  // Over the main window, which stays unusable until the set-up is done.
  std::unique_ptr<TStatusF> statusWindow;
  // A cover shown ahead is reused only when it lies over the same host. Otherwise it is dropped
  // below and a new one is made; with no host at all the steps go to the log.
  if (statusAhead && statusAhead->parentWidget() == statusHost) {
    statusWindow = std::move(statusAhead);
    statusWindow->takeOver();
  } else if (statusHost) {
    statusWindow = TStatusF::showOver(statusHost);
  }
  statusAhead.reset();
  const QString initialize = QString::fromLatin1(kInitialize);
  setStatusProgress(statusWindow.get(), 0, initialize);
  setStatusProgress(statusWindow.get(), 10, initialize);
  if (app.ports.sizeWindow)
    app.ports.sizeWindow(app.configList.getIntValue("DisplayWidth", 0));
  if (app.ports.initStyle)
    app.ports.initStyle(app.folders.appPath, app.folders.appPathRef, app.configList);
  // The language and its texts come first, because the mail texts, the crash message and the
  // version check below all use them.
  loadTranslation();
  registerMail();
  offerCrashReports();
  // Settings files found damaged while they were read: told once.
  QStringList restored;
  // The connections list may be missing, in which case an empty vector takes its place. Messages
  // from both files are joined into one, so the user sees a single window.
  for (TConfigList* list : {&app.configList, app.connectionList.get()})
    for (const TConfigRestore& restore : list ? list->takeRestores() : std::vector<TConfigRestore>{})
      restored << restore.message();
  if (!restored.isEmpty()) app.questions.showInfo(restored.join("||"), TInfoType::error);
  if (app.ports.createMenu) app.ports.createMenu();
  checkVersions();
  // Only after checkVersions(), which fills in the version the caption shows.
  setFormCaption({});
  mlog::info("ProgramVersion " + app.start.versions.currentVersion);
  setStatusProgress(statusWindow.get(), 20, initialize);
  // Folders, player, settings, media and browser report their steps as
  // they arrive; the progress keeps its stations.
  for (int percent : {30, 40, 50, 70, 80}) setStatusProgress(statusWindow.get(), percent, initialize);
  if (app.ports.showStartPage) app.ports.showStartPage();
  mlog::info("Activate side");
  setStatusProgress(statusWindow.get(), 90, initialize);
  checkPreBLESearch();
  app.toolTimer.riderDisplayEnabled = true;
  // Opens the way for saving: btConfigSaveClick() and FormClose() write nothing themselves while
  // this is false, so it must be set before the closing block.
  app.shell.finishedFormActivated = true;
  setStatusProgress(statusWindow.get(), 100, QStringLiteral("Initialized Spindora"));
  // The cover is taken away before decideFirstStart() may ask something.
  statusWindow.reset();
  if (app.ports.activationFinished) app.ports.activationFinished();
  if (app.fmxManager) {
    bool changed = false;
    TRemoteLinkStart::applyStoredState(
        app.configList, *app.fmxManager,
        {app.start.currentVersion(), app.folders.windowsStore, app.view.phoneMode}, changed,
        [this](const QString& text) { app.questions.showInfo(text, TInfoType::information); },
        app.fmxAppProfile,
        app.prepareAppProfile ? *app.prepareAppProfile : std::function<void(TTetheringAppProfile&)>{});
    // The remote link may alter the stored configuration; the bit brings that into the save at the
    // end of this method.
    if (changed) app.shell.configSaveBits |= 1;
  }
  // Both calls can set save bits and so have to stay ahead of the closing block.
  countRatingEvent();
  decideFirstStart();
  // The closing block: whatever the start-up marked changed is written now.
  if (app.shell.configSaveBits != 0) {
    mlog::info("Need to save config");
    btConfigSaveClick();
  }
  mlog::info("set doFinishInit");
  // Set last: the next runFinishInit() may now build the library, with the configuration already
  // dealt with.
  app.shell.doFinishInit = true;
}

// The window stays owned here. The returned pointer is for short use only, since setUp() either
// takes the window over and closes it at the end or drops it.
QWidget* TStartupController::showStatusAhead(QWidget* host) {
  statusAhead = TStatusF::coverOnly(host);
  // What the activation shows first; it logs the step when it gets there.
  statusAhead->showStep(0, QStringLiteral("0% ") + QString::fromLatin1(kInitialize));
  return statusAhead.get();
}

// An empty step leaves the bare program name and version; otherwise the step follows after a
// colon.
void TStartupController::setFormCaption(const QString& step) {
  QString caption = " Spindora v" + app.start.versions.currentVersion;
  if (!step.isEmpty()) caption += ": " + step;
  if (app.ports.setFormCaption) app.ports.setFormCaption(caption);
}

void TStartupController::checkVersions() {
  TProgramVersionState& v = app.start.versions;
  v.currentVersion = app.start.currentVersion();
  // A version that was never stored reads as 0.
  v.currentDownloadVersion = app.configList.getIntValue("DownloadVersion", 0);
  v.currentStartPageVersion = app.configList.getIntValue("StartPageVersion", 0);
  v.currentHelpVersion = app.configList.getIntValue("HelpVersion", 0);
  const QString downloads = app.folders.programDataDirectory + "downloads/";
  TVersionCheckFiles files;
  // The downloaded version file is looked for in the data root, the installed one in the program
  // folder, which are different places except in the store version with its default data root.
  files.next = app.folders.appPathRef + "Spindora.version.next";
  files.installed = app.folders.appPath + "docs/Spindora.version";
  files.downloadList = downloads + "Spindora.dlst.zip";
  // The content host names the start-page archives in lower case.
  files.startPage = downloads + "startPage_" + app.shell.language.toLower() + ".zip";
  files.language = app.shell.language;
  TVersionCheck::run(v, files, now(), app.ports.readVersionFiles, app.ports.checkForUpdates);
}

void TStartupController::checkPreBLESearch() {
  // Without a port that reports the slots there is nothing to judge, and no search is asked for.
  if (!app.ports.knownDeviceSlots || !wantsPreBLESearch(app.ports.knownDeviceSlots())) return;
  if (app.ports.hideReconnectInfo) app.ports.hideReconnectInfo();
  app.shell.preBLESearch = true;
}

void TStartupController::checkAbortedRouteVideo() {
  // The route video is about 2 GB; a smaller file is what a cut-off
  // download left behind.
  const QString relative = "downloads/media/freeMedia/gpx/Climb/Teneriffa - El Teide.mp4";
  const QString file = app.folders.appPathRef + relative;
  const QFileInfo info(file);
  // Leaves without a word when the file is missing or has at least 2,000,000,000 bytes; one of
  // 1,400,000,000 bytes is removed.
  if (!info.isFile() || info.size() >= 2'000'000'000LL) return;
  // The user is told to download again only once the file is really gone. If it cannot be deleted,
  // it is found again at a later check.
  if (!QFile::remove(file)) {
    mlog::error("Can´t delete " + file);
    return;
  }
  app.questions.showInfo(translation::get(2178, "File-Download for") + " " + relative + " " +
                             translation::get(2179, "was aborted in the past. Please download "
                                                    "the workout again."),
                         TInfoType::information);
}

void TStartupController::countRatingEvent() {
  // Every start counts towards the rating question unless it was answered
  // for good (1 or 3).
  const int answer = app.configList.getIntValue("LastRatingQuestionAnswer", 0);
  if (answer == 1 || answer == 3) return;
  const int events = app.configList.getIntValue("LastRatingQuestionEvents", 0);
  // The count is raised in the store in any case, but marked for saving only when the data root
  // exists.
  app.configList.storeIntValue("LastRatingQuestionEvents", events + 1);
  if (QDir(app.folders.appPathRef).exists()) app.shell.configSaveBits |= 1;
}

// The number names the exit that decideFirstStart() took: 0 for the data folder, 1 for the first
// rider, 4 for the rating question. The normal end writes its line without a number.
void TStartupController::finishActivation(const QString& number) {
  mlog::info("Finished FormActivate (" + number + ")");
}

// Asks at most one thing, in order of need: where the data belongs, then who rides, then the
// rating. Each of these exits ends the method, so the video check and the decision about the
// search at start happen only when a configuration exists and the rider question is not due.
void TStartupController::decideFirstStart() {
  if (app.start.emptyCfgListAtStart) {
    finishActivation("0");
    // The question offers the default folder; when the start folder itself is missing, the user
    // has to choose one instead.
    if (QDir(app.folders.appPathRefInit).exists()) {
      setFormCaption(translation::get(1698, "Choose program-directory"));
      askDataFolder();
    } else if (app.ports.chooseDataFolder) {
      app.ports.chooseDataFolder();
    }
    return;
  }
  const bool noRider = !app.riderList || app.riderList->empty();
  // Stored values of 0, 1 and 2 still bring the question up; from 3 on the start goes on without a
  // rider.
  if (noRider && app.cloud.skipConfigureRiderQuestion < 3) {
    finishActivation("1");
    askFirstRider();
    return;
  }
  checkAbortedRouteVideo();
  if (app.shell.firstTimeFileMigration) app.shell.configSaveBits |= 1;
  // A search at start is offered only while the choice is unambiguous.
  app.shell.doCheckStartPreBLESearch = app.deviceList.getDeviceCount(TDeviceType::TRAINER) <= 1 &&
                                       app.deviceList.getDeviceCount(TDeviceType::POWER) <= 1;
  if (app.ports.checkRatingQuestion && app.ports.checkRatingQuestion()) {
    finishActivation("4");
    return;
  }
  mlog::info("Finished FormActivate");
}

void TStartupController::askDataFolder() {
  app.questions.showQuestion(
      translation::get(3013, "Should I store all program-data (configurations,downloads,"
                             "trainings) per default in") +
          "|" + app.folders.programDataDirectory + "|" +
          translation::get(3014, "(Windows-Profile-Path)?"),
      15, 15);
}

void TStartupController::askFirstRider() {
  app.questions.showQuestion(translation::get(3015, "Would configure the first rider?"), 16,
                                 16);
}

// Returns true when a question was put and its answer must be awaited, false when a rider exists
// and nothing is left to ask. In phone mode the first question returns before the riders are
// looked at, so a caller that already has the answer must pass skipPhoneCheck to get further.
bool TStartupController::checkFirstStart(bool skipPhoneCheck) {
  if (!skipPhoneCheck && app.view.phoneMode) {
    setFormCaption(translation::get(1692, "Check Smartphone-Mode"));
    app.questions.showQuestion(
        translation::get(3115, "You use Spindora on your smartphone, so we hide some elements "
                               "because of the display size, e.g. the bike videos.|You can change "
                               "this afterwards in the setup-dialog. Should we use this "
                               "smartphone-mode?"),
        99, 99);
    return true;
  }
  if (app.riderList && !app.riderList->empty()) {
    // Removes the step that an earlier question left in the caption.
    setFormCaption({});
    return false;
  }
  setFormCaption(translation::get(1693, "Check first user profile"));
  askFirstRider();
  return true;
}

// May be called as often as wanted: the work runs once for each time setUp() has raised the flag.
// The flag falls before the work starts, so a call that arrives during the build returns at once.
void TStartupController::runFinishInit() {
  if (!app.shell.doFinishInit) return;
  app.shell.doFinishInit = false;
  finishInit();
}

void TStartupController::finishInit() {
  mlog::info("Start 2n Part of Init");
  // A second status window keeps the window unusable while the library is
  // built.
  std::unique_ptr<TStatusF> statusWindow =
      finishInitHost ? TStatusF::showOver(finishInitHost) : nullptr;
  const QString text = translation::get(2526, "Build Workout-List");
  setStatusProgress(statusWindow.get(), 0, text);
  if (app.ports.buildLibrary) app.ports.buildLibrary();
  // Follows the library build, and the flag after it is raised only when both steps have returned.
  if (app.ports.migrateExercisesToVersion6) app.ports.migrateExercisesToVersion6();
  app.shell.firstReadExercisesDone = true;
  setStatusProgress(statusWindow.get(), 100, text);
  statusWindow.reset();
  mlog::info("Finished 2n Part of Init");
}

// Clears the given bit only after saveAs() has returned. With bits 3 and bit 1 a success leaves 2;
// a failure leaves 3, so a later save tries again.
void TStartupController::saveConfiguration(const QString& file, int bit) {
  try {
    app.configList.saveAs(file, nullptr, nullptr, TAppFormats::myFormatSettings());
    app.shell.configSaveBits &= ~bit;
  } catch (const std::exception& e) {
    mlog::error("Can´t save " + file + ": " + e.what());
  }
}

void TStartupController::btConfigSaveClick() {
  // A port for saving replaces everything below, including the test for a finished activation.
  if (app.ports.saveConfiguration) return app.ports.saveConfiguration();
  // Nothing is saved before the first activation has read the configuration.
  if (!app.shell.finishedFormActivated) return;
  if (app.shell.configSaveBits & 1) {
    // The layout values are put into the store just before it is written, so the file holds their
    // present state.
    if (app.ports.storeLayoutSettings) app.ports.storeLayoutSettings(app.configList);
    saveConfiguration(app.folders.appPathRef + kMainConfiguration, 1);
  }
  if (app.shell.configSaveBits & 2)
    saveConfiguration(app.folders.appPathRefInit + kStartConfiguration, 2);
}

// Differs from btConfigSaveClick() in what counts: with a saving port any set bit is enough,
// without one only bit 1 leads to a write, and that write is the main configuration.
void TStartupController::FormClose() {
  app.shell.startClose = true;
  if (app.ports.saveConfiguration) {
    if (app.shell.configSaveBits != 0) app.ports.saveConfiguration();
    return;
  }
  // Nothing is saved before the first activation has read the configuration.
  if (!app.shell.finishedFormActivated || (app.shell.configSaveBits & 1) == 0) return;
  if (app.ports.storeLayoutSettings) app.ports.storeLayoutSettings(app.configList);
  saveConfiguration(app.folders.appPathRef + kMainConfiguration, 1);
}

void TStartupController::setStatusProgress(TStatusF* statusWindow, int percent,
                                           const QString& stepName) {
  if (statusWindow) {
    statusWindow->reportStep(percent, stepName);
    return;
  }
  // Without a window the step is logged, for example "30 - 30% Initialize Spindora".
  mlog::info(QString::number(percent) + QStringLiteral(" - ") + QString::number(percent) +
             QStringLiteral("% ") + stepName);
}

void TStartupController::loadTranslation() {
  const QString system = QLocale::system().name();
  mlog::info("OS Default Language: " + system);
  // Looks for "de" anywhere in the locale name: "de_AT" gives DE and "en_US" gives EN, but "en_DE"
  // gives DE as well, because of its country part.
  const QString systemDefault = system.toLower().contains("de") ? "DE" : "EN";
  QString language = app.configList.getStringValue("Language", systemDefault, false);
  // The settings offer these two; a table for any other code does not exist.
  if (language != "DE" && language != "EN") language = systemDefault;
  // Set before the table is read, so the version check has a language even when reading fails.
  app.shell.language = language;
  try {
    translation::init(translation::fileNameFor(app.folders.appPath, language));
  } catch (const std::exception& e) {
    mlog::error(QString("Can´t read translations: ") + e.what());
  }
  if (app.ports.setDisplayTranslations) app.ports.setDisplayTranslations();
  // Raised after a failed read too: it says that the step is over, not that a table was found.
  app.shell.translationInitialised = true;
}

// Has to run after loadTranslation(), whose texts it hands on, and before offerCrashReports(),
// which may send a mail. The settings are the copy FormCreate() took from the start configuration.
void TStartupController::registerMail() {
  TEMailUtils::setSettings(app.mailSettings);
  // The mail code keeps this address; mailRegistered makes the destructor take it back.
  TEMailUtils::setMainWindow(&infoPoster);
  mailRegistered = true;
  // The send-logs controls join as their pages arrive.
  TEMailUtils::setMainSendLogsControls({});
  TEMailUtils::setHelpSendLogsControls({});
  TEMailUtils::setTexts(
      translation::get(1531, "Logfiles: Send us your logfile to allow us to analyse a problem. "
                             "There aren´t any secret information in this logfile."),
      translation::get(2711, "Send logfiles"), translation::get(1812, "Send E-Mail"));
  TEMailUtils::setManualSendPath(TFileUtils::getAppSharedDownloadsPath(app.folders.appPathRef));
}

void TStartupController::offerCrashReports() {
  const QString reportFile = app.folders.appPathRef + "logs/bugreportLog.txt";
  const TCrashReports reports = TCrashReportOffer::pending(reportFile);
  if (!reports.any) return;
  mlog::info("Crash report found: " + reportFile);
  // Marked first: a report is offered once, even if this start ends early.
  if (!TCrashReportOffer::markOffered(reportFile, now().toString(Qt::ISODate)))
    mlog::error("Can´t mark crash report as offered: " + reportFile);
  // Shown whether or not anything will be sent; the consent below decides about the mail only.
  app.questions.showInfo(translation::get(2059, "There was an internal error, we fix this "
                                                    "to avoid that this will happen again."),
                             TInfoType::error);
  // The report and its logs leave the computer only with the rider's consent.
  if (!automatedSendLogsAllowed(app.configList)) {
    mlog::info("Crash report not sent: AutomatedSendLogs is off");
    return;
  }
  // Without a working TLS set-up no mail is tried. The report is already marked by then, so the
  // next start does not bring it up again.
  try {
    app.tls.initSSL();
  } catch (const std::exception& e) {
    mlog::error(QString("Crash report not sent: ") + e.what());
    return;
  }
  TEMailUtils::sendEmail(app.mailSettings.supportAddress,
                         TCrashReportOffer::subject(app.start.currentVersion()),
                         "see in attached log-file", reports.attachments.join('|'), false, false,
                         {}, {}, 0, 0, {});
}

void TStartupController::readMainConfiguration() {
  TShellFolders& f = app.folders;
  // The start configuration's keys leave the store here.
  app.configList.clear();
  // Set before the file is looked for, so the folder is also known at a first start without a main
  // configuration.
  f.programDataDirectory = f.appPathRef;
  const QString file = f.appPathRef + kMainConfiguration;
  if (!TConfigList::fileOrBackupExists(file)) return;
  try {
    app.configList.read(file);
  } catch (const std::exception& e) {
    // A damaged file is logged and the start goes on; keys that are missing from the store then
    // give their defaults.
    mlog::error("Invalid " + file + ": " + e.what());
  }
}

void TStartupController::readConnectionsSettings() {
  // Created even when there is no file, because applySettings() dereferences it without a test.
  app.connectionList = std::make_unique<TConfigList>();
  const QString file = app.folders.appPathRef + kConnections;
  if (!TConfigList::fileOrBackupExists(file)) return;
  try {
    app.connectionList->read(file);
  } catch (const std::exception& e) {
    mlog::error("Invalid " + file + ": " + e.what());
  }
}

void TStartupController::applySettings(const TDisplayFacts& display) {
  const TConfigList& config = app.configList;
  app.cloud = readCloudStartSettings(config);
  app.connections = readConnectionStartSettings(config, *app.connectionList);
  app.ride = readRideStartSettings(config);
  if (!app.cloud.activeEventInfo.isEmpty())
    mlog::info("Found activeEventInfo: " + app.cloud.activeEventInfo);
  // The present group is passed in as the source of the folder defaults and then replaced by the
  // result.
  app.storage = readStorageStartSettings(config, app.storage);
  mlog::info("External Device: " + app.storage.externalDevice1 + " " +
             app.storage.externalDevice2);
  if (!display.error.isEmpty())
    mlog::info("DisplayIndex-Error, set currentDisplay to 0: " + display.error);
  mlog::info("check OS-Scale");
  mlog::info("checked OS-Scale");
  // The size only supplies the default zoom; a stored "DisplayScale" wins over it.
  const int longerSide = display.logicalLongerSide();
  const int defaultScale = defaultDisplayScale(longerSide);
  mlog::info("Default-Scale: " + QString::number(longerSide) + " " + QString::number(defaultScale));
  app.view = readViewStartSettings(config, display.phone, display.displayIndex,
                                       display.displayCount, defaultScale);
  if (app.ports.initScale)
    app.ports.initScale(app.view.currentDisplay, app.view.displayScale);
  if (app.view.slowHardware)
    mlog::info("slow hardware found: " + QString::number(app.ride.trainingRefresh));
  // Every tool-timer period is longer on slow hardware; the Bluetooth layer
  // may count a refused subscription as done.
  app.toolTimer.slowHardware = app.view.slowHardware;
  // A static member of the Bluetooth class, so the setting holds for all of its objects; it is set
  // before initTool() creates the manager.
  TMyBluetoothLE::ignoreSubscribeResult = app.connections.ignoreSubscribeResult;
  if (app.ports.placeTabRow) app.ports.placeTabRow(app.view.tabPosition);
}

void TStartupController::applyPhoneMode() {
  if (app.view.phoneMode && !app.view.phoneModeNew) {
    // The first start in phone mode shows the reduced control set once.
    app.configList.storeBooleanValue("PhoneModeNew", true);
    app.configList.storeBooleanValue("ShowAllControls", false);
    app.shell.configSaveBits |= 1;
    // The view group was read before this change, so it is brought in line with the store by hand.
    app.view.phoneModeNew = true;
    app.view.showAllControls = false;
  }
  mlog::info("check current display (PhoneMode: " +
             TStringUtils::BoolToStr(app.view.phoneMode) + ")");
}

// A migration runs only while its flag is unset, and the flag is raised only when the port reports
// success; a failing or absent port leaves it unset. firstTimeFileMigration tells
// decideFirstStart() that at least one of the two ran through at this start.
void TStartupController::runFileMigrations() {
  TStorageStartSettings& s = app.storage;
  app.shell.firstTimeFileMigration = false;
  if (!s.doneFileMigration && app.ports.migrateFilenames && app.ports.migrateFilenames()) {
    s.doneFileMigration = true;
    app.shell.firstTimeFileMigration = true;
  }
  if (!s.doneFileMigration2 && app.ports.migrateFilenames2 &&
      app.ports.migrateFilenames2()) {
    s.doneFileMigration2 = true;
    app.shell.firstTimeFileMigration = true;
  }
}

void TStartupController::readDevicesAndRiders() {
  // A fresh list is made even without a file, so later steps find an empty list rather than none.
  app.riderList = std::make_unique<TRiderList>();
  const QString file = app.folders.appPathRef + kConnections;
  if (fileExists(file)) {
    try {
      QString error;
      if (app.ports.readDeviceSection)
        error = app.ports.readDeviceSection(file, TAppFormats::myFormatSettings());
      // The riders are read only when the device section gave no error text, so the first problem
      // is the one that is shown. Returned errors go to the user, whereas exceptions are only
      // logged.
      if (error.isEmpty())
        error = app.riderList->read(file, app.folders.appPathRef,
                                        TAppFormats::myFormatSettings(),
                                        app.connections.plusMinusWattMode);
      if (!error.isEmpty()) showStartError(error);
    } catch (const std::exception& e) {
      mlog::error("Invalid " + file + ": " + e.what());
    }
  }
  app.riderList->logRiderWorkouts();
}

// Falls back to the log when no port can show the message, so the text is not lost.
void TStartupController::showStartError(const QString& text) {
  if (app.ports.showInfo) {
    app.ports.showInfo(text, TInfoType::error);
    return;
  }
  mlog::error(text);
}
