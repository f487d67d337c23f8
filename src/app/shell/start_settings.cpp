/*
 * Turns configuration text into typed start settings, one struct per concern. The readers go
 * through small helpers that supply a default for a missing key and, for folders, a common form.
 * Nothing here writes back or keeps state, so the caller decides when a group replaces the old
 * one. The last two functions are plain arithmetic on display data that feed the view group.
 */
#include "app/shell/start_settings.h"

#include "foundation/config_list.h"
#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"

namespace {

// The typed getters raise for a value that does not convert; a start must
// not end over one bad entry.
template <typename T, typename Get>
T readOr(const TConfigList& config, const QString& key, T defaultValue, Get get) {
  try {
    return get(config, key, defaultValue);
  } catch (const std::exception&) {
    // The entry is read again as text, so the log shows what the user actually stored.
    mlog::error("Invalid value for " + key + ": " + config.getStringValue(key, {}, true));
    return defaultValue;
  }
}

int intOf(const TConfigList& config, const QString& key, int defaultValue) {
  return readOr(config, key, defaultValue,
                [](const TConfigList& c, const QString& k, int d) { return c.getIntValue(k, d); });
}

bool boolOf(const TConfigList& config, const QString& key, bool defaultValue) {
  return config.getBooleanValue(key, defaultValue);
}

QString textOf(const TConfigList& config, const QString& key, const QString& defaultValue) {
  return config.getStringValue(key, defaultValue, false);
}

// An empty result is handed back as it is, because storageSearchEnabled() recognises a free
// storage folder by its emptiness.
QString folderOf(const TConfigList& config, const QString& key, const QString& current) {
  const QString folder = textOf(config, key, current);
  return folder.isEmpty() ? folder : TFileUtils::adjustDir(folder);
}

}  // namespace

TRideStartSettings readRideStartSettings(const TConfigList& config) {
  TRideStartSettings s;
  s.askForStop = intOf(config, "AskForStop", 0);
  // Every value but 2 ticks the box, so a missing key (0) does as well.
  s.askForStopTicked = s.askForStop != 2;
  s.alarmOn = boolOf(config, "AlarmOn", false);
  return s;
}

TConnectionStartSettings readConnectionStartSettings(const TConfigList& config,
                                                     const TConfigList& connections) {
  TConnectionStartSettings s;
  s.ignoreSubscribeResult = boolOf(config, "IgnoreSubscribeResult", false);
  s.renewWatt = boolOf(connections, "RenewWatt", false);
  // Exactly 1 switches the second power device on; a missing key reads as 0 and leaves it off.
  s.secondPowerDevice = intOf(connections, "2ndPWDeviceX", 0) == 1;
  s.overwriteDeviceType = boolOf(connections, "OverwriteDeviceType", true);
  s.plusMinusWattMode = boolOf(config, "PlusMinusWattMode", true);
  return s;
}

TStorageStartSettings readStorageStartSettings(const TConfigList& config,
                                               const TStorageStartSettings& current) {
  TStorageStartSettings s;
  // The folder known so far is the default, so a missing key keeps it. The result is built in its
  // own struct, which lets a caller pass the same object as current and as target.
  s.externalDevice1 = folderOf(config, "AltDownloadPath1", current.externalDevice1);
  s.externalDevice2 = folderOf(config, "AltDownloadPath2", current.externalDevice2);
  s.downloadDeviceE = intOf(config, "DownloadDeviceE", 0);
  s.downloadDeviceM = intOf(config, "DownloadDeviceM", 0);
  s.doneFileMigration = boolOf(config, "FileMigration2210", false);
  s.doneFileMigration2 = boolOf(config, "FileMigration2301", false);
  return s;
}

TCloudStartSettings readCloudStartSettings(const TConfigList& config) {
  TCloudStartSettings s;
  s.displayedNewDownloadInfo = boolOf(config, "DisplayedNewDownloadInfo", false);
  // Trimming makes an entry of blanks count as empty, which is what applySettings() tests before
  // logging it.
  s.activeEventInfo = textOf(config, "ActiveEventInfo", {}).trimmed();
  s.tcxByMail = boolOf(config, "TCXByMail", false);
  s.syncRiderInfo = boolOf(config, "SyncRiderInfo", false);
  s.skipConfigureRiderQuestion = intOf(config, "skipConfigureRiderQuestion", 0);
  s.firstStartAfterInstallation = boolOf(config, "firstStartAfterInstallation", true);
  return s;
}

TViewStartSettings readViewStartSettings(const TConfigList& config, bool phoneDefault,
                                         int displayIndex, int displayCount, int defaultScale) {
  TViewStartSettings s;
  const QString tabPosition = textOf(config, "TabPosition", {});
  // The comparison is case-sensitive; any other text leaves the position asDesigned.
  if (tabPosition == "Top") s.tabPosition = TTabPosition::top;
  if (tabPosition == "Bottom") s.tabPosition = TTabPosition::bottom;
  s.slowHardware = boolOf(config, "SlowHardware", false);
  s.phoneMode = boolOf(config, "PhoneMode", phoneDefault);
  s.phoneModeNew = boolOf(config, "PhoneModeNew", false);
  s.showAllControls = boolOf(config, "ShowAllControls", true);
  s.showVideos = boolOf(config, "ShowVideos2", true);
  s.showEditor = boolOf(config, "ShowEditor2", true);
  s.lessButtonsOnStartPage = boolOf(config, "StartPageLessButtons", true);
  // The stored index may come from a time with more displays attached, so it is checked against
  // the present count.
  s.currentDisplay = clampDisplayIndex(intOf(config, "ScreenDisplay", displayIndex), displayCount);
  s.displayScale = intOf(config, "DisplayScale", defaultScale);
  s.useDynamicVideoSpeed = boolOf(config, "DynamicVideo", true);
  return s;
}

// With two displays 0 and 1 stay, while 2 and -1 become 0. With a count of 0 every index becomes
// 0.
int clampDisplayIndex(int stored, int displayCount) {
  return stored > displayCount - 1 || stored < 0 ? 0 : stored;
}

// The limits are exclusive: 799 gives 60, 800 gives 70, and everything from 1400 up gives 100.
int defaultDisplayScale(int longerSide) {
  if (longerSide < 800) return 60;
  if (longerSide < 1050) return 70;
  if (longerSide < 1200) return 80;
  if (longerSide < 1400) return 90;
  return 100;
}
