/*
 * Decides whether an update check must run and whether the known device slots give reason for a
 * search. TVersionCheck::run() looks at the age of the fetched version file first, and only if
 * that is recent compares announced with current numbers, updating the caller's versions on the
 * way. It calls checkForUpdates at most once. wantsPreBLESearch() stands apart and only reads its
 * argument.
 */
#include "app/shell/start_checks.h"

#include "foundation/mlog.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

bool missingOrEmpty(const QString& file) {
  const QFileInfo info(file);
  return !info.isFile() || info.size() == 0;
}

// A version file fetched within the last day is recent enough.
bool checkedRecently(const QString& next, const QDateTime& now) {
  const QFileInfo info(next);
  if (!info.isFile() || info.size() == 0) return false;
  // The division drops the fraction: 47 hours give 1 and still pass, 48 hours give 2 and do not.
  const qint64 wholeDays = info.lastModified().secsTo(now) / (24 * 60 * 60);
  if (wholeDays > 1) return false;
  mlog::info("Last Version check: " + info.lastModified().toString("yyyy-MM-dd hh:mm:ss"));
  return true;
}

QString pair(int announced, int current) {
  return " (" + QString::number(announced) + "/" + QString::number(current) + ")";
}

}  // namespace

bool TVersionCheck::run(TProgramVersionState& versions, const TVersionCheckFiles& files,
                        const QDateTime& now, const TReader& read,
                        const std::function<void()>& checkForUpdates) {
  bool started = false;
  // The flag is set before the call, so run() returns true even when checkForUpdates throws a
  // std::exception.
  const auto startCheck = [&] {
    started = true;
    if (checkForUpdates) checkForUpdates();
  };
  try {
    if (!checkedRecently(files.next, now)) {
      mlog::info("time to check version again");
      startCheck();
      return started;
    }
    // Version 0 forces the check below, whatever number was stored for the lost list.
    if (missingOrEmpty(files.downloadList)) versions.currentDownloadVersion = 0;
    if (read) {
      const TAnnouncedVersions announced = read(files.next, files.installed, files.language);
      versions.downloadVersion = announced.downloadVersion;
      versions.startPageVersion = announced.startPageVersion;
    }
    const QString download =
        "Spindora.dlst.zip download" + pair(versions.downloadVersion, versions.currentDownloadVersion);
    // The tests for 0 matter: 0 against 0 would otherwise pass as up to date.
    if (versions.currentDownloadVersion >= versions.downloadVersion &&
        versions.currentDownloadVersion != 0 && versions.downloadVersion != 0) {
      mlog::info("Don´t need new " + download);
    } else {
      mlog::info("need new " + download);
      startCheck();
    }
    // Done before the early return, so the caller sees the 0 even when the download list has
    // already started the check.
    if (missingOrEmpty(files.startPage)) versions.currentStartPageVersion = 0;
    if (started) return started;
    const QString startPage = QFileInfo(files.startPage).fileName() + " download" +
                              pair(versions.startPageVersion, versions.currentStartPageVersion);
    // Unlike the download list, 0 against 0 starts nothing here.
    if (versions.currentStartPageVersion < versions.startPageVersion) {
      mlog::info("need new " + startPage);
      startCheck();
    } else {
      mlog::info("Don´t need new " + startPage);
    }
  } catch (const std::exception& e) {
    mlog::error(QString("Can´t check version number during FormActivation: ") + e.what());
  }
  return started;
}

bool wantsPreBLESearch(const TKnownDeviceSlots& known) {
  for (size_t rider = 0; rider < known.riderTicked.size(); ++rider) {
    // A ticked slot counts only while its rider is ticked too.
    const auto& ticked = known.slotTicked[rider];
    if (known.riderTicked[rider] && std::find(ticked.begin(), ticked.end(), true) != ticked.end())
      return true;
  }
  // A label that is more than blanks is enough by itself, whatever the ticks say.
  for (const auto& labels : known.slotLabels)
    for (const QString& label : labels)
      if (!label.trimmed().isEmpty()) return true;
  return false;
}
