#pragma once
// The update check: the version file that announces the newest program and
// the versions of the download list, the start pages and the manual; the
// download list "downloads/Spindora.dlst.zip"; and the start-page archive of
// the interface language. Each part downloads at most once per program run.
// Runs in the download engine's run slot on a worker thread; what it
// changes in the configuration is handed to the main thread.

#include "online/cloud/content/program_version.h"

#include <QString>

#include <atomic>
#include <functional>

class TDownloadEngine;
class TDownloadInfo;

// Who started the check; the sender chooses the variant.
enum class TUpdateCheckSender {
  window,      // the routine check of the start: a failed version file says nothing
  grid,        // the downloads grid: a newer list is known, the version file is not fetched
  wizardCode,  // a start-page code: no version file; the list is shown afterwards
  button,      // "Check for Updates" and the category button: three steps
  other,
};

// Where a check fetches from and to, taken on the main thread at its start.
struct TUpdateCheckPlace {
  QString programDataDirectory, dataFolder, appPath, language, baseAddress;
  bool windowsStore = false;
};

struct TUpdateCheckPorts {
  TDownloadEngine* engine = nullptr;
  // Folders, each ending in a delimiter: the data root (the "downloads"
  // folder), the data folder ("Spindora.version.next"), the installation.
  std::function<QString()> programDataDirectory;
  std::function<QString()> dataFolder;
  std::function<QString()> appPath;
  std::function<QString()> language;
  std::function<bool()> windowsStore;
  // The content server's base address, ending in "/".
  std::function<QString()> baseAddress;

  // Main thread.
  // The device folders workouts and media go to: 0 data folder, 1 or 2 the
  // external devices, and those devices' folders.
  std::function<int()> downloadDeviceE;
  std::function<int()> downloadDeviceM;
  std::function<QString(int device)> deviceFolder;
  std::function<void(const QString& text)> showError;
  std::function<void()> resetCodeFilter;
  std::function<void(bool enabled)> downloadButtonsEnabled;
  std::function<void(int allMax)> showStart;
  // The installation's versions: current list and start page.
  std::function<TProgramVersion()> currentVersions;
  // The version record just read (announced values and the current ones).
  std::function<void(const TProgramVersion& version)> versionRead;
  // A list or start-page archive arrived: its version is current, saved.
  std::function<void(int downloadVersion)> downloadListFetched;
  std::function<void(int startPageVersion)> startPageFetched;
  // Requests the worker carries out: rebuild the library, offer the program.
  std::function<void()> requestLibraryRebuild;
  std::function<void()> requestUpdateInfo;
};

class TUpdateCheck {
public:
  explicit TUpdateCheck(TUpdateCheckPorts ports);

  // Main thread: starts the check; false when it did not start (a device
  // folder missing, another download running).
  bool btDownloadCheckForUpdatesClick(TUpdateCheckSender sender);

  bool checkedUpdatesYet() const { return checkedUpdatesYet_; }
  bool checkedDownloadsYet() const { return checkedDownloadsYet_; }
  bool checkedStartPageYet() const { return checkedStartPageYet_; }
  // The help page's update: the list and the start pages count as outdated.
  void markOutdated();

  // The work of the worker thread.
  void run(TUpdateCheckSender sender, int allMax, const TUpdateCheckPlace& place,
           TDownloadInfo& info);

private:
  TUpdateCheckPorts ports;
  std::atomic<bool> checkedUpdatesYet_{false};
  std::atomic<bool> checkedDownloadsYet_{false};
  std::atomic<bool> checkedStartPageYet_{false};
};
