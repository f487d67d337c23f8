/*
 * Hands a finished training to platforms that take only a manual import, by copying its exported
 * file into a downloads folder. The garmin and polar methods keep one order: find an exported file
 * whose platform bit is still unset, require a rider, place the copy, mark the training, then ask
 * whether to open the website. A step that fails before the mark returns stopped and leaves the
 * bit unset, so a later call can try again. The training's fields are read and changed here under
 * its mutex, which is released before files or ports are used.
 */
#include "online/platforms/hand_over.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/training.h"
#include "online/platforms/platform_bits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TPlatformHandOver::TPlatformHandOver(THandOverPorts ports, QStringList folders)
    : ports(std::move(ports)), folders(std::move(folders)) {}

// The order counts once the list reaches the constructor: polar uses only the first entry, garmin
// the first one that exists. Duplicates are left out, and nothing here tests whether a folder
// exists.
QStringList TPlatformHandOver::desktopDownloadFolders() {
  QStringList result;
  const QString user = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!user.isEmpty()) result << user;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::DownloadLocation))
    if (!result.contains(folder)) result << folder;
  const QString home = QDir::homePath() + "/Downloads";
  if (!result.contains(home)) result << home;
  return result;
}

// A null rider stops the hand-over with an error naming the training's rider id. The id is copied
// under the lock so that showError runs without it. Callers use the rider pointer only after this
// returned true.
bool TPlatformHandOver::knownRider(const std::shared_ptr<TTraining>& training,
                                   const TRider* rider) {
  if (rider) return true;
  QString id;
  {
    TTrainingGuard guard(training->mutex());
    id = training->riderID;
  }
  if (ports.run && ports.run->showError)
    ports.run->showError(translation::get(2108, "Rider unknown") + ": " + id);
  return false;
}

QString TPlatformHandOver::pendingFile(const std::shared_ptr<TTraining>& training, qint64 bit,
                                       const QString& suffix, const QString& kind) {
  QString filename;
  qint64 uploaded = 0;
  {
    TTrainingGuard guard(training->mutex());
    filename = training->filename;
    uploaded = training->uploadedToPlatform;
  }
  // A training already marked for this platform, or one without a file name, ends without a
  // message; a missing exported file is at least logged.
  if ((uploaded & bit) || filename.isEmpty()) return {};
  const QString file = platformTrainingFile(filename, suffix);
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    mlog::info(kind + "-File don\u00B4t exists");
    return {};
  }
  return file;
}

bool TPlatformHandOver::placeFile(const QString& source, const QString& folder, const QString& kind,
                                  QString& target) {
  // Set before any check, so that the error text and the caller's question can show the full path.
  // The copy keeps the file name of source.
  target = QDir(folder).filePath(QFileInfo(source).fileName());
  mlog::info("search " + kind + "-file " + target);
  if (QFileInfo::exists(target)) {
    mlog::info("found " + kind + "-file " + target);
    return true;
  }
  // QDir takes an empty name for the current directory, which exists, so the empty folder needs
  // its own test below. QFile::copy fails rather than overwrite a file.
  mlog::info("copy to " + target);
  // Never beside the program: a folder that is not there stops the hand-over.
  if (!folder.isEmpty() && QDir(folder).exists() && QFile::copy(source, target)) return true;
  mlog::error("Hand-over: can't copy to " + target);
  if (ports.run && ports.run->showError) ports.run->showError("Can\u00B4t copy the file to " + target);
  return false;
}

// Sets the bit under the lock and keeps a copy of the new mask for the button test after the lock
// is gone. The bit stays set when saving fails, which is only logged, and also when no run ports
// are given.
void TPlatformHandOver::mark(TTraining& training, qint64 bit, const char* tag, const char* bitmap,
                             qint64 riderPlatforms, bool progress) {
  qint64 uploaded = 0;
  {
    TTrainingGuard guard(training.mutex());
    training.uploadedToPlatform |= bit;
    uploaded = training.uploadedToPlatform;
  }
  TPlatformRunPorts* run = ports.run;
  if (!run) return;
  if (run->saveTraining && !run->saveTraining(training))
    mlog::error("Hand-over: the training could not be saved");
  if (progress && run->progress)
    run->progress(100, translation::get(1614, "Training-result uploaded"));
  if (TPlatformBits::allUploadsDone(riderPlatforms, uploaded) && run->markUploadButton)
    run->markUploadButton(tag, bitmap);
  if (run->enableUploadButton) run->enableUploadButton();
}

TUploadOutcome TPlatformHandOver::garmin(const std::shared_ptr<TTraining>& training,
                                         const TRider* rider) {
  mlog::info("uploadTrainingGarmin");
  if (!training) return TUploadOutcome::stopped;
  const QString fit = pendingFile(training, TPlatformBits::kGarmin, ".fit", "fit");
  // The file is checked before the rider, so an already marked training without a rider shows no
  // error.
  if (fit.isEmpty() || !knownRider(training, rider)) return TUploadOutcome::stopped;
  QString filename;
  {
    TTrainingGuard guard(training->mutex());
    filename = training->filename;
  }
  const QString garminFit = platformTrainingFile(filename, "_garmin.fit");
  // The special export is preferred when it exists, but the plain .fit must exist too, because
  // pendingFile has already asked for it.
  const QString source = QFileInfo::exists(garminFit) ? garminFit : fit;
  dragDropFileName = source;
  static const char* const kMissing[] = {"AppSharedDownloadsPath won\u00B4t exists: ",
                                         "TPath.getDownloadsPath() won\u00B4t exists: ",
                                         "TPath.getSharedDownloadsPath() won\u00B4t exists: "};
  QString folder;
  // Stops at the first existing folder. The table holds three log texts, so a missing folder from
  // index 3 on is passed over without a log line.
  for (int i = 0; i < folders.size() && folder.isEmpty(); ++i) {
    if (QDir(folders[i]).exists()) folder = folders[i];
    else if (i < 3) mlog::info(QString::fromUtf8(kMissing[i]) + folders[i]);
  }
  if (folder.isEmpty()) {
    if (ports.showInfo)
      ports.showInfo(translation::get(2350, "Unfortunately we can't find any System-Download-"
                                            "Directory to store the Garmin-File before the upload."));
    return TUploadOutcome::stopped;
  }
  QString target;
  if (!placeFile(source, folder, "fit", target)) return TUploadOutcome::stopped;
  // The file is in place by now, so the training counts as uploaded whatever the rider answers to
  // the question below.
  mark(*training, TPlatformBits::kGarmin, "GC", "GarminConnect",
       rider->useTrainingDataPlatform, true);
  if (ports.ask)
    ports.ask(translation::get(2164, "The fit-file for the manual import to GarminConnect is stored "
                                     "in Download-Folder:") +
                  "\r\n" + target + "\r\n\r\n" +
                  translation::get(2351, "Unfortunatley there is no possibility for an automatic "
                                         "import into GarminConnect (until now).|Should I open "
                                         "GarminConnect in browser to open the file manually "
                                         "(Search or Drag&Drop from Explorer-Windows)?"),
              38, folder);
  return TUploadOutcome::asked;
}

TUploadOutcome TPlatformHandOver::polar(const std::shared_ptr<TTraining>& training,
                                        const TRider* rider) {
  mlog::info("uploadTrainingPolar");
  if (!training) return TUploadOutcome::stopped;
  const QString tcx = pendingFile(training, TPlatformBits::kPolar, ".tcx", "tcx");
  if (tcx.isEmpty() || !knownRider(training, rider)) return TUploadOutcome::stopped;
  dragDropFileName = tcx;
  // No search as in garmin: a missing first folder ends the hand-over. An empty list gives an
  // empty name, into which placeFile copies nothing.
  const QString folder = folders.value(0);
  QString target;
  if (!placeFile(tcx, folder, "tcx", target)) return TUploadOutcome::stopped;
  mark(*training, TPlatformBits::kPolar, "PL", "PolarFlow", rider->useTrainingDataPlatform, false);
  if (ports.ask)
    ports.ask(translation::get(2218, "The tcx-file for the manual import to Polar-Flow is stored in "
                                     "Download-Folder:") +
                  "\r\n" + target + "\r\n\r\n" +
                  translation::get(2219, "Unfortunatley there is no possibility for an automatic "
                                         "import into Polar-Flow (until now).|Should I open "
                                         "Polar-Flow in browser to open the file manually (Import "
                                         "route+Search)?"),
              60, folder);
  return TUploadOutcome::asked;
}
