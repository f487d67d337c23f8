#pragma once
// The shell's own state of the main window, grouped by concern. The default
// member values are the start values: the window's creation and the
// initialisation routine give a group its start values by assigning a fresh
// one, so one place says what a field starts with.

#include <QString>

#include <thread>

// The versions of the program and of its downloads as the start knows them.
struct TProgramVersionState {
  QString currentVersion;
  int currentDownloadVersion = 0;   // "DownloadVersion"
  int currentStartPageVersion = 0;  // "StartPageVersion"
  int currentHelpVersion = 0;       // "HelpVersion"
  // Announced by the version files.
  int downloadVersion = 0;
  int startPageVersion = 0;
};

// Identity and life-cycle flags set when the window is created.
struct TShellStart {
  QString versionStr = "2.3.48";
  // Build letter; the current version is versionStr followed by it unless it
  // is "a".
  QString versionBuild = "b";
  int majorVersion = 23;
  int minorVersion = 48;
  QString hwInfo;   // system + " [" + computer name + "]"
  QString appName;  // the program file's name without folder

  bool skia = true;  // the canvas switch of the command line
  // "LoggingConfig" and "DeactivateLogging" of the start configuration.
  QString loggingConfig;
  bool deactivateLogging = false;
  // Spindora.cfg gave no entry, or the main configuration does not exist
  // yet (first start).
  bool emptyCfgListAtStart = false;

  bool firstActivation = false;  // true: the next activation is the first
  bool formActivated = false;    // the first activation has begun
  bool formDestroyReached = false;
  bool toolInitialised = false;  // the initialisation routine has run
  bool skipAppException = false;
  int skipAppExceptionType = 0;
  // Read by the first activation's version check.
  TProgramVersionState versions;

  QString currentVersion() const {
    return versionBuild == "a" ? versionStr : versionStr + versionBuild;
  }
};

// The program's folders. All end in a delimiter.
struct TShellFolders {
  QString appPath;         // installation folder (shipped content)
  QString appPathOrg;      // appPath before the store edition moved it
  QString appPathRef;      // data root: configuration, logs, downloads
  QString appPathRefInit;  // folder of Spindora.cfg
  QString programDataDirectory;
  bool windowsStore = false;  // the installation folder holds "windows.store"
};

// Start-up and shell flags of the window (everything not listed keeps its
// zero value until the code that owns it sets it).
struct TShellFlags {
  std::thread::id mainThreadId{};
  bool doFinishInit = false;  // lets the deferred-action worker finish the set-up
  bool firstReadExercisesDone = false;  // the second part of the set-up built the library
  bool finishedFormActivated = false;
  bool firstResizeAfterActivation = true;
  bool metricSystem = true;
  bool doDisplayRiderHello = true;
  int splitHeight = -1;
  int editorMode = -1;
  int lastTab = -1;
  bool willCloseApp = false;
  bool startClose = false;
  bool inSaveConfig = false;
  bool configChanged = false;
  bool translationInitialised = false;
  QString language;  // "DE" or "EN": the translation table in use
  bool isIdleDeactivated = false;  // the computer is kept awake
  bool doShowHourGlass = false;    // the busy cursor is shown
  bool moreLogs = false;
  bool sendLogsAddOn = false;
  // The configuration save marks: bit 1 the main configuration, bit 2 the
  // start configuration (the settings page writes the files).
  int configSaveBits = 0;
  bool firstTimeFileMigration = false;
  // The known devices are searched for as soon as the worker runs.
  bool preBLESearch = false;
  // At most one trainer and one power meter are known: the start may search.
  bool doCheckStartPreBLESearch = false;
};
