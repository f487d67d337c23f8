#pragma once
// The start of the main window: its creation (FormCreate: identity, folders,
// start configuration, log) and the initialisation routine of its first
// activation (initTool: lists, main configuration and connections file,
// settings, UTC offset, display, tool timer). Runs on the main thread; works
// on the state and services it is given only, so it tests without a window.

#include "app/shell/question_panel.h"

#include <memory>
#include "app/shell/shell_state.h"
#include "app/shell/start_settings.h"
#include "app/shell/startup_ports.h"
#include "app/shell/tls_library.h"
#include "app/shell/tool_timer.h"
#include "foundation/config_list.h"
#include "foundation/email_utils.h"
#include "foundation/performance_info.h"
#include "model/rider/rider_list.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <QSize>
#include <QString>

#include <functional>


// Where this start finds its folders and clock; tests point them at
// temporary folders.
struct TStartEnvironment {
  QString programFile;         // the running program
  QString installationFolder;  // shipped content (appPath)
  QString defaultDataRoot;     // the data root unless the start configuration names one
  // The user's settings file that keeps "iniPath"; empty: the user's own
  // Spindora settings.
  QString registryFile;
  std::function<QDateTime()> clock;  // empty: the system clock
  bool skia = true;

  static TStartEnvironment forProgram(bool skia);
};

// The display the window is on, as the initialisation routine needs it.
struct TDisplayFacts {
  int displayIndex = 0;
  int displayCount = 1;
  QSize workArea;      // in device pixels
  double scale = 1.0;  // device pixels per logical pixel
  QString error;       // why the display could not be read (then index 0)
  bool phone = false;  // the platform reports a phone: phone mode by default

  // The display of the widget's screen (the primary one without widget).
  static TDisplayFacts of(QWidget* widget);
  // Longer side of the work area in logical pixels, truncated.
  int logicalLongerSide() const;
};

class TStatusF;
class TShellContext;
class TDeviceList;
class TTetheringAppProfile;
class TTetheringManager;

// What the start reads and fills: the state groups it gives their start
// values, the stores it reads the files into, and the services it calls.
struct TStartupServices {
  TShellStart& start;
  TShellFolders& folders;
  TShellFlags& shell;
  TConfigList& configList;
  std::unique_ptr<TConfigList>& connectionList;
  std::unique_ptr<TRiderList>& riderList;
  std::unique_ptr<TPerformanceInfo>& performanceInfo;
  // The known devices, read through the readDeviceSection port.
  const TDeviceList& deviceList;
  TRideStartSettings& ride;
  TConnectionStartSettings& connections;
  TStorageStartSettings& storage;
  TCloudStartSettings& cloud;
  TViewStartSettings& view;
  TTlsLibrary& tls;
  TToolTimerState& toolTimer;
  TQuestionPanel& questions;
  TMailSettings& mailSettings;
  TStartupPorts& ports;
  // The remote link's tethering manager (none: no remote link).
  TTetheringManager* fmxManager = nullptr;
  // Where its application profile is kept (none: no profile is made).
  std::unique_ptr<TTetheringAppProfile>* fmxAppProfile = nullptr;
  const std::function<void(TTetheringAppProfile&)>* prepareAppProfile = nullptr;

  // The members of the program's context.
  static TStartupServices of(TShellContext& context);
};

class TStartupController {
public:
  TStartupController(TStartupServices services, TStartEnvironment environment);
  // Takes the main window back from the mail sender.
  ~TStartupController();
  TStartupController(const TStartupController&) = delete;
  TStartupController& operator=(const TStartupController&) = delete;

  // The window's creation. False when the data root cannot be made: the
  // fatal message has been shown and the program must end.
  bool FormCreate();
  // The initialisation routine; once per process, after FormCreate.
  void initTool(const TDisplayFacts& display);
  // The first activation of the main window: the initialisation routine,
  // then the rest of the set-up behind the start-up status window, which
  // covers statusHost (the main window; none: progress is only logged).
  void FormActivate(const TDisplayFacts& display, QWidget* statusHost = nullptr);
  // The part of the first activation after the initialisation routine.
  void setUp(QWidget* statusHost);
  // The first activation's status window, shown over host at its first
  // step before the window's pages are built, so the window is on the
  // screen meanwhile; the activation takes it over instead of making one.
  // host's children stay usable until then. Returns the status window.
  QWidget* showStatusAhead(QWidget* host);
  // The window closes: the main configuration is saved when it changed.
  void FormClose();
  // Writes the configuration files marked changed (bit 1 the main, bit 2
  // the start configuration); nothing before the first activation finished.
  void btConfigSaveClick();
  // Row 1 of the deferred-action worker: the second part of the set-up,
  // once, after the first activation asked for it.
  void runFinishInit();
  void finishInit();
  // The first rider's question (code 16).
  void askFirstRider();
  // The first-start checks the answers to the start-up questions go on
  // with: the smartphone mode (99) unless skipped, then the first rider
  // (16) while there is none; true when it posted a question.
  bool checkFirstStart(bool skipPhoneCheck);
  // The first start's question where to keep the program data (code 15).
  void askDataFolder();
  // Progress of a status window (when one is given) as "<percent>% <step>"
  // and its log line "<percent> - <percent>% <step>".
  static void setStatusProgress(TStatusF* statusWindow, int percent, const QString& stepName);

  // "iniPath" of the user's settings; empty when missing.
  QString readIniPathFromRegistry() const;
  void writeIniPathToRegistry(const QString& path) const;

  // The data root unless the start configuration names another.
  QString defaultDataRoot() const { return environment.defaultDataRoot; }

  // The text of the fatal message for a data root that cannot be made.
  static QString dataRootMessage(const QString& folder, const QString& error);

private:
  void resolveFolders(QStringList& notes);
  void readStartConfiguration(QStringList& notes);
  void moveDataRootOffDriveRoot();
  void startLog(const QStringList& notes);
  void readMainConfiguration();
  void readConnectionsSettings();
  void applySettings(const TDisplayFacts& display);
  void applyPhoneMode();
  void runFileMigrations();
  void readDevicesAndRiders();
  void showStartError(const QString& text);
  void loadTranslation();
  void registerMail();
  void offerCrashReports();
  void countRatingEvent();
  void decideFirstStart();
  void finishActivation(const QString& number);
  // " Spindora v<version>", with ": <step>" while a start-up question asks.
  void setFormCaption(const QString& step);
  void checkVersions();
  void checkPreBLESearch();
  void checkAbortedRouteVideo();
  void saveConfiguration(const QString& file, int bit);
  QDateTime now() const;
  QString registryValue() const;

  TStartupServices app;
  TStartEnvironment environment;
  // How the mail sender posts its outcome on the question panel.
  TQuestionInfoPoster infoPoster{app.questions};
  bool mailRegistered = false;
  // The window the second part of the set-up covers with its status window.
  QPointer<QWidget> finishInitHost;
  // The status window shown ahead of the first activation, until it takes it.
  std::unique_ptr<TStatusF> statusAhead;
};
