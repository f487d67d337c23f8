#pragma once
// The settings the initialisation routine copies out of the main
// configuration and the connections file, one group per concern. Each group
// belongs to the subsystem that uses it; the defaults below are the values a
// missing key gives.

#include <QString>
#include <QStringList>

class TConfigList;

struct TRideStartSettings {
  int askForStop = 0;            // "AskForStop"
  bool askForStopTicked = true;  // the settings box: ticked unless askForStop is 2
  bool alarmOn = false;          // "AlarmOn"
  int trainingRefresh = 5000;    // ms
};

struct TConnectionStartSettings {
  bool ignoreSubscribeResult = false;  // "IgnoreSubscribeResult"
  bool renewWatt = false;              // connections "RenewWatt" (power matching)
  bool secondPowerDevice = false;      // connections "2ndPWDeviceX" = 1
  bool overwriteDeviceType = true;     // connections "OverwriteDeviceType"
  bool plusMinusWattMode = true;       // "PlusMinusWattMode", for the rider list
};

struct TStorageStartSettings {
  QString externalDevice1;  // "AltDownloadPath1", with a trailing delimiter
  QString externalDevice2;  // "AltDownloadPath2"
  int downloadDeviceE = 0;  // "DownloadDeviceE"
  int downloadDeviceM = 0;  // "DownloadDeviceM"
  bool doneFileMigration = false;   // "FileMigration2210"
  bool doneFileMigration2 = false;  // "FileMigration2301"
  // The storage search is offered while a storage folder is still free.
  bool storageSearchEnabled() const {
    return externalDevice1.isEmpty() || externalDevice2.isEmpty();
  }
};

struct TCloudStartSettings {
  bool displayedNewDownloadInfo = false;  // "DisplayedNewDownloadInfo"
  bool syncRiderInfo = false;             // "SyncRiderInfo"
  QString activeEventInfo;                // "ActiveEventInfo", trimmed
  int skipConfigureRiderQuestion = 0;     // "skipConfigureRiderQuestion"
  bool firstStartAfterInstallation = true;
  bool tcxByMail = false;  // "TCXByMail"
};

enum class TTabPosition { asDesigned, top, bottom };

struct TViewStartSettings {
  TTabPosition tabPosition = TTabPosition::asDesigned;  // "TabPosition"
  bool slowHardware = false;                            // "SlowHardware"
  bool phoneMode = false;                               // "PhoneMode"
  bool phoneModeNew = false;                            // "PhoneModeNew"
  bool showAllControls = true;                          // "ShowAllControls"
  bool showVideos = true;                               // "ShowVideos2"
  bool showEditor = true;                               // "ShowEditor2"
  bool lessButtonsOnStartPage = true;                   // "StartPageLessButtons"
  int currentDisplay = 0;                               // "ScreenDisplay"
  int displayScale = 100;                               // "DisplayScale", percent
  bool useDynamicVideoSpeed = true;                     // "DynamicVideo"
};

// Readers of the groups. A value that does not convert is logged ("Invalid
// value for <key>: <value>") and the default is used, so one bad entry never
// stops the start.
TRideStartSettings readRideStartSettings(const TConfigList& config);
TConnectionStartSettings readConnectionStartSettings(const TConfigList& config,
                                                     const TConfigList& connections);
TStorageStartSettings readStorageStartSettings(const TConfigList& config,
                                               const TStorageStartSettings& current);
TCloudStartSettings readCloudStartSettings(const TConfigList& config);
// displayIndex and defaultScale: the defaults of "ScreenDisplay" and
// "DisplayScale"; displayCount: the displays attached now.
TViewStartSettings readViewStartSettings(const TConfigList& config, bool phoneDefault,
                                         int displayIndex, int displayCount, int defaultScale);

// The display a stored index names: 0 when it lies beyond the displays.
int clampDisplayIndex(int stored, int displayCount);
// The default zoom in percent for the longer side of the display's work area
// in device-independent pixels.
int defaultDisplayScale(int longerSide);
