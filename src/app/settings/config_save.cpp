#include "app/settings/config_save.h"

#include "foundation/format_settings.h"
#include "app/shell/shell_state.h"
#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QFileInfo>

#include <algorithm>

TConfigSave::TConfigSave(TShellFlags& shell, TShellFolders& folders, TConfigList& configList,
                         TProgramVersionState& versions, TConfigSavePorts ports)
    : shell(shell), folders(folders), configList(configList), versions(versions),
      ports(std::move(ports)) {}

void TConfigSave::configSaveEnabled(int bit) {
  shell.configSaveBits |= bit;
  setButton(true);
}

void TConfigSave::saveMainNow() {
  configSaveEnabled(1);
  btConfigSaveClick();
}

void TConfigSave::btConfigSaveClick() {
  // Before the first activation the files have not been read completely.
  if (!shell.finishedFormActivated) return;
  if (shell.inSaveConfig) {
    // The main thread cannot wait for itself: the running save repeats.
    mlog::info("Wait for other save config");
    saveAgain = true;
    return;
  }
  saveAgain = false;
  saveOnce();
  // A save asked for meanwhile runs once more with the bits still set; one
  // asked for during that repeat leaves its bits and the button enabled.
  if (saveAgain) {
    saveAgain = false;
    saveOnce();
  }
}

void TConfigSave::saveOnce() {
  mlog::info("Save Config");
  shell.inSaveConfig = true;
  setButton(false);
  // Taken off before writing: a change during the save marks its bit again.
  const int bits = shell.configSaveBits;
  shell.configSaveBits &= ~bits;
  bool ok = true;
  if (bits & 1) ok = writeMain();
  if (!ok) shell.configSaveBits |= bits;  // the start file was not written either
  if (ok && (bits & 2)) {
    ok = writeStart();
    if (!ok) shell.configSaveBits |= 2;
  }
  shell.inSaveConfig = false;
  // Every later trigger (tab change, ride start, close) tries again.
  if (shell.configSaveBits != 0) setButton(true);
  if (ok) mlog::info("Saved Config");
}

void TConfigSave::storeVersions() {
  const auto larger = [this](const char* key, int current) {
    configList.storeIntValue(key, std::max(configList.getIntValue(key, 0), current));
  };
  larger("HelpVersion", versions.currentHelpVersion);
  larger("DownloadVersion", versions.currentDownloadVersion);
  larger("StartPageVersion", versions.currentStartPageVersion);
  configList.storeBooleanValue("firstStartAfterInstallation", false);
}

bool TConfigSave::writeMain() {
  for (const TKeyWriter& writer : writers) writer(configList);
  storeVersions();
  const QString file = folders.appPathRef + mainFileName();
  try {
    configList.saveAs(file, nullptr, nullptr, TAppFormats::myFormatSettings());
    if (refreshBackup) {
      // The copy of the previous file still holds what was cleared.
      TFileUtils::writePrivateFile2(
          file + ".bak", configList.toLines(nullptr, nullptr, TAppFormats::myFormatSettings()));
      refreshBackup = false;
    }
  } catch (const std::exception& e) {
    failed(file, QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

bool TConfigSave::writeStart() {
  const QString file = folders.appPathRefInit + startFileName();
  const TStartFileKeys keys = ports.startFileKeys ? ports.startFileKeys() : TStartFileKeys{};
  try {
    // Other keys of the start file (the cloud service) stay as they are.
    TConfigList start;
    if (QFileInfo::exists(file)) {
      try {
        start.read(file);
      } catch (const std::exception& e) {
        mlog::error("Invalid " + file + ": " + e.what());
      }
    }
    start.storeStringValue("ProgramDataDirectory", keys.programDataDirectory);
    if (keys.loggingConfig.isEmpty()) start.deleteValue("LoggingConfig");
    else start.storeStringValue("LoggingConfig", keys.loggingConfig);
    if (keys.deactivateLogging) start.storeBooleanValue("DeactivateLogging", true);
    else start.deleteValue("DeactivateLogging");
    start.saveAs(file, nullptr, nullptr, TAppFormats::myFormatSettings());
  } catch (const std::exception& e) {
    failed(file, QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TConfigSave::failed(const QString& file, const QString& message) {
  mlog::error("can´t write config: " + message);
  if (ports.showError)
    ports.showError(translation::get(2240, "Spindora can´t write configuration file. Please check "
                                           "permissions for:") +
                    "|" + file + "|" + message);
}

void TConfigSave::setButton(bool enabled) {
  buttonEnabled = enabled;
  if (ports.showSaveEnabled) ports.showSaveEnabled(enabled);
}
