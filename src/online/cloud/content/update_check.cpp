/*
 * Reads a version file, compares the versions it announces with the current ones, and downloads
 * the workout list and the start-page archive when they are newer or absent.
 * btDownloadCheckForUpdatesClick runs on the main thread: it checks the device folders, copies
 * paths and language into a TUpdateCheckPlace and hands run to the engine's worker. run reports
 * progress through info.update and calls its callbacks on the main thread through onMain. The
 * atomic flags live as long as the object and keep later checks from repeating a part, even when
 * its download failed.
 */
#include "online/cloud/content/update_check.h"

#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "online/cloud/content/download_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

bool missingOrEmptyArchive(const QString& file) {
  const QFileInfo info(file);
  // A zero-byte file counts as missing, so an empty remnant is fetched again.
  return !info.isFile() || info.size() == 0;
}

QString boolText(bool value) { return value ? "true" : "false"; }

void onMain(const std::function<void()>& fn) {
  // The lambdas passed in hold references to locals of run, which reads the results right
  // afterwards, so this relies on synchronize returning only when fn has finished.
  if (fn) TMainThread::synchronize(fn);
}

}  // namespace

TUpdateCheck::TUpdateCheck(TUpdateCheckPorts p) : ports(std::move(p)) {}

// checkedUpdatesYet_ stays set, so the next run does not read the version file again; only the two
// archives may be fetched once more.
void TUpdateCheck::markOutdated() {
  checkedDownloadsYet_ = false;
  checkedStartPageYet_ = false;
}

bool TUpdateCheck::btDownloadCheckForUpdatesClick(TUpdateCheckSender sender) {
  mlog::info("btDownloadCheckforUpdatesClick");
  if (sender != TUpdateCheckSender::wizardCode && ports.resetCodeFilter) ports.resetCodeFilter();
  for (int device = 1; device <= 2; ++device) {
    // Device 0, the data folder, is left out by starting at 1. If one port returns 1 and the other
    // 2, both folders must exist; the first missing one ends the check before the engine is asked.
    const bool used = (ports.downloadDeviceE && ports.downloadDeviceE() == device) ||
                      (ports.downloadDeviceM && ports.downloadDeviceM() == device);
    const QString folder = ports.deviceFolder ? ports.deviceFolder(device) : QString();
    if (used && !QDir(folder).exists()) {
      const QString text = translation::get(2043, "Connect the following device first:") + " " + folder;
      mlog::error(text);
      if (ports.showError) ports.showError(text);
      return false;
    }
  }
  if (!ports.engine) return false;
  const int allMax = sender == TUpdateCheckSender::button ? 3 : 1;
  if (ports.showStart) ports.showStart(allMax);
  if (ports.engine->running()) {
    mlog::info("Check for updates: a download runs already");
    return false;
  }
  if (ports.downloadButtonsEnabled) ports.downloadButtonsEnabled(false);
  // These values are read here on the main thread and captured by value, because run may go on
  // after this method has returned. The captured this means that the object has to outlive the
  // run. The folder and language ports are called untested and must be set.
  TUpdateCheckPlace place;
  place.programDataDirectory = TFileUtils::adjustDir(ports.programDataDirectory());
  place.dataFolder = TFileUtils::adjustDir(ports.dataFolder());
  place.appPath = TFileUtils::adjustDir(ports.appPath());
  place.language = ports.language();
  place.baseAddress = ports.baseAddress ? ports.baseAddress() : QString();
  place.windowsStore = ports.windowsStore && ports.windowsStore();
  return ports.engine->startBackground([this, sender, allMax, place](TDownloadInfo& info) {
    run(sender, allMax, place, info);
  });
}

void TUpdateCheck::run(TUpdateCheckSender sender, int allMax, const TUpdateCheckPlace& place,
                       TDownloadInfo& info) {
  const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
  const QString proxy = ports.engine->runSettings().options.proxy.trimmed();
  // n and s only shape the texts shown and logged; the address fetched is put together from base.
  const QString n = proxy.isEmpty() ? QString() : "Update Application via Proxy " + proxy;
  const QString s = "https:";
  const QString& base = place.baseAddress;
  const QString& root = place.programDataDirectory;
  const QString& dataFolder = place.dataFolder;
  // Raised after the text is shown, so the button's check begins with "run step 1 of 3"; a part
  // that is skipped uses up no number.
  int step = 1;
  bool downloadVersion = false, downloadDlst = false, downloadStartPage = false;
  bool newerDownloadVersion = false, newerStartPageVersion = false;
  TProgramVersion version;
  onMain([&] {
    if (ports.currentVersions) version = ports.currentVersions();
  });
  const auto showStep = [&](const QString& text) {
    info.update([&](auto& v) {
      v.downloadAllText = "run step " + QString::number(step) + " of " + QString::number(allMax);
      v.downloadStepText = text;
      v.downloadStepValue = 0;
    });
  };
  const auto finishStep = [&](const QString& text) {
    info.update([&](auto& v) {
      v.downloadStepValue = 100;
      v.downloadStepText = text + " (100%)";
    });
  };

  // The senders wizardCode and grid skip the fetch below but still read the Spindora.version.next
  // in the data folder.
  if (!checkedUpdatesYet_) {
    const QString r = place.windowsStore ? "Spindora.version.winStore" : "Spindora.version.win";
    if (sender != TUpdateCheckSender::wizardCode && sender != TUpdateCheckSender::grid) {
      const QString text = n + " " + s + "//.../installer/" + r;
      showStep(text);
      mlog::info("get Version from" + n + " " + s + "//.../installer/" + r);
      ++step;
      const QString url = base + "installer/" + r;
      mlog::info("getRemoteVersion from " + url);
      // An empty return means success, any other text is the error. A failure does not end the
      // run: the files on disk are read next in either case.
      const QString error =
          ports.engine->fetchWithRetry(url, dataFolder + "Spindora.version.next", info);
      if (error.isEmpty()) {
        mlog::info("got RemoteVersion from " + url);
        finishStep(text);
      } else {
        mlog::error("Can´t download file " + url + " (a): " + error);
        if (sender != TUpdateCheckSender::window)
          info.update([&](auto& v) {
            v.errorText = translation::get(2013, "Can´t download file ") + url + ": " + error;
          });
      }
    }
    downloadVersion = true;
    version.read(dataFolder + "Spindora.version.next", place.appPath + "docs/Spindora.version",
                 place.language);
    // Strictly smaller: current 41 against announced 42 is newer, 42 against 42 is not.
    newerDownloadVersion = version.currentDownloadVersion < version.downloadVersion;
    mlog::info("Newer DownloadVersion: " + boolText(newerDownloadVersion) + " " +
               QString::number(version.downloadVersion) + " " +
               QString::number(version.currentDownloadVersion));
    newerStartPageVersion = version.currentStartPageVersion < version.startPageVersion;
    mlog::info("Newer StartPageVersion: " + boolText(newerStartPageVersion) + " " +
               QString::number(version.startPageVersion) + " " +
               QString::number(version.currentStartPageVersion));
    checkedUpdatesYet_ = true;
    onMain([&] {
      if (ports.versionRead) ports.versionRead(version);
    });
  } else if (sender == TUpdateCheckSender::grid) {
    // version still holds what currentVersions delivered at the start of run. For the other
    // senders both flags stay false on a repeated check, so only a missing or empty archive leads
    // to a download.
    newerDownloadVersion = version.currentDownloadVersion < version.downloadVersion;
    newerStartPageVersion = version.currentStartPageVersion < version.startPageVersion;
  }

  // One archive of the "downloads" folder; shown names the file in the
  // error texts, tag tells the log lines apart.
  const auto fetchArchive = [&](const QString& target, const QString& shown, const QString& tag) {
    // The server's file name is taken from the local target, so renaming the target also changes
    // the address requested.
    const QString name = QFileInfo(target).fileName();
    const QString text = n + " " + s + "//.../downloads/" + name;
    showStep(text);
    ++step;
    const QString url = base + "downloads/" + name;
    mlog::info("get dlst.zip from " + url);
    const QString error = ports.engine->fetchWithRetry(url, target, info);
    if (error.isEmpty()) {
      mlog::info("got dlst.zip from " + url);
      finishStep(text);
      return true;
    }
    const QString named = shown.isEmpty() ? url : shown;
    mlog::error("Can´t download file " + named + " (" + tag + "): " + error);
    // The routine check at the start stays as silent as for the version
    // file: without a connection every part fails, and the rider did not ask.
    if (sender != TUpdateCheckSender::window)
      info.update([&](auto& v) {
        v.errorText = translation::get(2013, "Can´t download file ") + named + ": " + error;
      });
    return false;
  };

  const QString downloads = root + "downloads/";
  const QString list = downloads + "Spindora.dlst.zip";
  bool foldersOk = true;
  // If the list is present and current, this block is skipped and foldersOk stays true, as the
  // list file itself shows that the folder exists. A folder that cannot be created rules out the
  // start page below too.
  if (newerDownloadVersion || missingOrEmptyArchive(list)) {
    QDir().mkpath(downloads);
    foldersOk = QDir(downloads).exists();
    if (!foldersOk) mlog::error("Can´t create the folder " + downloads);
    if (foldersOk && !checkedDownloadsYet_) {
      info.update([](auto& v) { v.downloadAllValue = 1; });
      if (fetchArchive(list, {}, "b")) {
        version.currentDownloadVersion = version.downloadVersion;
        onMain([&] {
          if (ports.downloadListFetched) ports.downloadListFetched(version.downloadVersion);
          if (ports.requestLibraryRebuild) ports.requestLibraryRebuild();
        });
      }
      // Set after a failed fetch as well, so there is one attempt until markOutdated clears the
      // flag.
      checkedDownloadsYet_ = true;
      downloadDlst = true;
    }
  }

  const QString startPage = downloads + "startPage_" + place.language.toLower() + ".zip";
  if (foldersOk && (newerStartPageVersion || missingOrEmptyArchive(startPage)) &&
      !checkedStartPageYet_) {
    if (fetchArchive(startPage, QFileInfo(startPage).fileName(), "c")) {
      version.currentStartPageVersion = version.startPageVersion;
      onMain([&] {
        if (ports.startPageFetched) ports.startPageFetched(version.startPageVersion);
      });
    }
    checkedStartPageYet_ = true;
    downloadStartPage = true;
  }

  const qint64 endMs = QDateTime::currentMSecsSinceEpoch();
  QString allText;
  if (downloadDlst || downloadStartPage)
    allText = translation::get(1114, "Check for updates in") + " " +
              TStringUtils::getDiffInSecs(
                  TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(startMs)),
                  TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(endMs)));
  else
    allText = translation::get(1292, "Check for updates.");
  QString stepText;
  // The version text wins over the list text when both parts ran.
  if (downloadVersion && sender != TUpdateCheckSender::wizardCode)
    stepText = translation::get(1115, "Newest program version:") + " " + version.programVersion +
               " " + translation::get(1116, "from") + " " + version.programDate;
  else if (downloadDlst)
    stepText = translation::get(1281, "Downloaded workout-list from Server");
  else
    stepText = translation::get(1291, "Read workout-list");
  mlog::info(allText + " / " + stepText);
  const bool offerUpdate = !version.programVersion.isEmpty() &&
                           version.programVersion != "Unknown" && version.hasNewerVersion(false);
  onMain([&] {
    if (sender == TUpdateCheckSender::wizardCode) ports.engine->requestShowDownloadList();
    if (offerUpdate && ports.requestUpdateInfo) ports.requestUpdateInfo();
  });
  ports.engine->requestEnableDownloadButtons();
  // The closing values go out in one update together with freeDownloadInfo, after which run does
  // not touch info again. The button's check has an allMax of 3 and ends on 2; the others have 1
  // and end on 1.
  info.update([&](auto& v) {
    v.downloadStepValue = 100;
    v.downloadAllValue = sender == TUpdateCheckSender::button ? allMax - 1 : allMax;
    v.downloadAllText = allText;
    v.downloadStepText = stepText;
    v.freeDownloadInfo = true;  // last
  });
}
