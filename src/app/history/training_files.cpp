/*
 * Handles a training page's file actions in two steps: a click method gathers paths or CSV lines
 * and opens the save/open panel, then a callback registered by the constructor finishes the job
 * with the folder and name the panel hands back. Between the two steps the data waits in pending
 * or pendingCsv, so a later click replaces an earlier offer. Training fields are copied out under
 * the training's mutex, and the lock is released before questions, panels or file work begin.
 * Export by mail skips the panel and sends at once.
 */
#include "app/history/training_files.h"

#include "app/history/training_csv.h"
#include "app/history/training_store.h"
#include "app/library/save_open_panel.h"
#include "foundation/email_utils.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/training.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The training's file of the same name with another ending for ".sptt".
QString trainingSibling(const QString& file, const QString& ending) {
  // A name without the ending comes back unchanged, an empty one stays empty. "Ride.SPTT" with
  // "_garmin.fit" becomes "Ride_garmin.fit".
  QString name = file;
  return name.replace(QRegularExpression("\\.sptt$", QRegularExpression::CaseInsensitiveOption),
                      ending);
}

// An empty folder stays empty; adding the slash would turn it into the root directory.
QString withSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

// Copies over an existing file; a failure names the file.
void copyOver(const QString& from, const QString& to) {
  mlog::info("copy " + from + " to " + to);
  // Copying a file onto itself must stop here, because the next step would remove the source
  // before it is copied.
  if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) return;
  // QFile::copy refuses to overwrite, so an existing target has to go first.
  if (QFile::exists(to) && !QFile::remove(to))
    throw std::runtime_error(("Can´t replace " + to).toStdString());
  if (!QFile::copy(from, to))
    throw std::runtime_error(("Can´t copy " + from + " to " + to).toStdString());
}

}  // namespace

TTrainingFiles::TTrainingFiles(TTrainingStore& store, TTrainingSelection& selection,
                               TSaveOpenPanel& panel, TTrainingFilesHooks pHooks)
    : store(store), selection(selection), panel(panel), hooks(std::move(pHooks)) {
  // Captures nothing of this object and drops the result of the reading; no training of the store
  // is touched.
  panel.setOk(kReadTcxStatistics, [](const QString& folder, const QString& name) {
    const QString file = TFileUtils::adjustDir(folder) + name;
    TTraining::readTCXFile(file, TAppFormats::myFormatSettings());
  });
  // This callback and the CSV one capture this, which is why the destructor has to take them out
  // of the panel again.
  panel.setOk(kExportTrainingFiles, [this](const QString& folder, const QString& name) {
    exportFilesTo(folder, name);
  });
  panel.setOk(kExportTrainingCsv, [this](const QString& folder, const QString& name) {
    writeCsv(folder, name);
  });
}

// Replaces the three callbacks with empty ones, so that the panel can't call into a destroyed
// object. The panel is held by reference and must outlive this one.
TTrainingFiles::~TTrainingFiles() {
  for (int code : {kReadTcxStatistics, kExportTrainingFiles, kExportTrainingCsv})
    panel.setOk(code, {});
}

void TTrainingFiles::btTrainingsOpenClick(bool ctrlHeld) {
  // The optional hook refreshes the store's folders at each click, so a changed trainings path
  // counts at once.
  if (store.currentFolders) store.folders = store.currentFolders();
  const QString folder = store.folders.trainings;
  // Handled ahead of the folder check, so statistics can be chosen even when the trainings folder
  // is missing.
  if (ctrlHeld) {
    // Statistics of a TCX file only; nothing is loaded.
    panel.ShowSaveOpen(TSaveOpenMode::SELECTFILE, "Choose a tcx-file", withSlash(folder),
                       QString(), QStringLiteral("*.tcx"), kReadTcxStatistics, 0);
    return;
  }
  // The test for empty is needed because QDir takes an empty path as the working directory, which
  // would pass as existing.
  if (!folder.isEmpty() && QDir(folder).exists()) {
    // The panel notes where the ride panel stood (and whether it showed)
    // before the page's check hides it, so that Cancel brings it back.
    panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, translation::get(4001, "Open Training"),
                       withSlash(folder), QString(), QStringLiteral("*.sptt"), kOpenTraining, 0);
    if (hooks.tabClickCheck) hooks.tabClickCheck();
    return;
  }
  if (hooks.showQuestion)
    hooks.showQuestion(translation::get(1009, "MyTrainings-Directory") + " " + folder + " " +
                           translation::get(3004, "does not exists, should I´ve create it?"),
                       kCreateTrainingsFolder, kCreateTrainingsFolder);
}

void TTrainingFiles::btTrainingsDeleteClick() {
  if (!store.loadedTraining) return;
  QString file;
  {
    TTrainingGuard guard(store.loadedTraining->mutex());
    file = store.loadedTraining->filename;
  }
  // A training without a file has nothing to delete, so no question appears.
  if (file.isEmpty()) return;
  // Only asks. Nothing is removed here; Yes is reported with code 5 and No with 0.
  if (hooks.showQuestion)
    hooks.showQuestion(translation::get(3001, "Should I delete the training") + " " + file + " " +
                           translation::get(3002, "?"),
                       kDeleteTrainingYes, 0);
}

// Relies on the values 0 and 1 of TShown being the rider indexes. A chosen rider who takes no part
// falls through to the loaded training with index -1, and that result is null when nothing is
// loaded.
TTraining* TTrainingFiles::exportedTraining(int& riderIndex) const {
  for (int i : {0, 1}) {
    if (selection.checked != TTrainingSelection::TShown(i) || !hooks.rider) continue;
    const TSelectionRider rider = hooks.rider(i);
    if (rider.takesPart()) {
      riderIndex = i;
      return rider.training;
    }
  }
  riderIndex = -1;
  return store.loadedTraining.get();
}

// Copies the id under the lock and searches after releasing it. Returns null without a findRider
// hook, so callers have to check. It locks the training itself; callers here hold no guard when
// they call it.
TRider* TTrainingFiles::riderOf(const TTraining& training) const {
  QString id;
  {
    TTrainingGuard guard(training.mutex());
    id = training.riderID;
  }
  return store.findRider ? store.findRider(id) : nullptr;
}

void TTrainingFiles::btTrainingsToDownloadClick() {
  // An unsaved loaded training is saved first, even if a rider's training is the one exported
  // below.
  if (selection.btSave.enabled && store.loadedTraining) {
    bool stored = false;
    {
      TTrainingGuard guard(store.loadedTraining->mutex());
      stored = store.loadedTraining->isStored;
    }
    // Kept in a local because the save gets a pointer to it. Without the hook it gets null, not
    // blank edits, since blank texts are valid values to takeEdits.
    const TTrainingEdits edits = hooks.edits ? hooks.edits() : TTrainingEdits{};
    if (!stored && !store.btTrainingsSaveClick(TSaveSender::exportFile,
                                               hooks.edits ? &edits : nullptr, true)
                        .isEmpty())
      return;  // an edit holds no number: nothing is exported
  }
  // Chosen after the save, so the file name read below is the one that holds once saving is done.
  int riderIndex = -1;
  TTraining* training = exportedTraining(riderIndex);
  if (training == nullptr) return;
  QString file;
  TFormatSettings settings;
  {
    TTrainingGuard guard(training->mutex());
    file = training->filename;
    settings = training->myFormatSettings;
  }
  const QString tcx = trainingSibling(file, ".tcx");
  // The TCX file is required, while the two FIT files are optional and tested only when they are
  // mailed or copied.
  if (file.isEmpty() || !QFile::exists(tcx)) {
    const QString text = translation::get(2265, "Can´t writ file:") + " " + tcx;
    mlog::error("btTrainingsToDownloadClick: no TCX file " + tcx);
    if (hooks.showError) hooks.showError(text);
    return;
  }
  const QString fit = trainingSibling(file, ".fit");
  const QString garminFit = trainingSibling(file, "_garmin.fit");
  QString reworked = TTraining::reworkTcxFile(tcx, QString(), settings, 0);
  // An empty result means there is no reworked copy. Setting both names equal records that, and
  // exportFilesTo relies on it to decide whether a copy has to be removed.
  if (reworked.isEmpty()) reworked = tcx;
  if (hooks.exportByMail && hooks.exportByMail()) {
    mailFiles(*training, reworked, fit, garminFit);
    return;
  }
  // Must be set before the panel opens, since its OK runs exportFilesTo, which reads these paths.
  pending = {tcx, reworked, fit, garminFit};
  const QString downloads = hooks.downloadsFolder ? hooks.downloadsFolder() : QString();
  // The proposed name is that of the FIT file, and the name chosen applies to that file alone.
  panel.ShowSaveOpen(TSaveOpenMode::SAVEFILE, translation::get(2310, "Store the tcx-File"),
                     withSlash(downloads), QFileInfo(fit).fileName(), QStringLiteral("*.fit"),
                     kExportTrainingFiles, 0);
}

void TTrainingFiles::mailFiles(TTraining& training, const QString& tcx, const QString& fit,
                               const QString& garminFit) {
  QString riderID, workout;
  {
    TTrainingGuard guard(training.mutex());
    riderID = training.riderID;
    workout = training.exercise;
  }
  // riderOf takes the training's lock again, so the guard above ends first.
  const TRider* rider = riderOf(training);
  if (rider == nullptr) {
    if (hooks.showError)
      hooks.showError(translation::get(2387, "I can´t find the following user:") + " " + riderID);
    return;
  }
  if (rider->email.trimmed().isEmpty()) {
    if (hooks.showError)
      hooks.showError(translation::get(2388, "You have to input an email address for the following user first:") +
                      " " + rider->name);
    return;
  }
  // The TCX file goes in unconditionally, as the caller found it or a reworked copy; each FIT file
  // is added only if it exists. The list is passed on as one text with "|" between the paths.
  QStringList attachments{tcx};
  for (const QString& name : {fit, garminFit})
    if (QFile::exists(name)) attachments += name;
  const QString address = rider->email.trimmed();
  TEMailUtils::sendEmail(
      address, "FIT/TCX-File " + workout + " (" + rider->name + ")",
      translation::get(2389, "Attached you find the tcx-file for your training to import it to your platform manually."),
      attachments.join('|'), false, false,
      translation::get(2390, "mail send successfully:") + " " + address,
      translation::get(2391, "mail can´t be sent to:") + " " + address, 0, 0,
      hooks.replyTo ? hooks.replyTo() : QString());
}

void TTrainingFiles::exportFilesTo(const QString& folder, const QString& name) {
  // Taken and cleared at once, so a second OK without a new Export finds an empty tcx and copies
  // nothing.
  const TPendingExport files = pending;
  pending = {};
  if (files.tcx.isEmpty() || name.isEmpty()) return;
  const QString target = withSlash(TFileUtils::adjustDir(folder));
  try {
    // The reworked content gets the original TCX name. For "Ride.sptt" and the chosen name
    // "My.fit" the folder receives Ride.tcx, My.fit and Ride_garmin.fit, the last two only if
    // their sources exist.
    copyOver(files.reworked, target + QFileInfo(files.tcx).fileName());
    if (QFile::exists(files.fit)) copyOver(files.fit, target + name);
    if (QFile::exists(files.garminFit))
      copyOver(files.garminFit, target + QFileInfo(files.garminFit).fileName());
  } catch (const std::exception& e) {
    // The remaining copies are not made; the rider learns which one failed.
    mlog::error(QString("Export of the training: ") + e.what());
    if (hooks.showError) hooks.showError(QString::fromUtf8(e.what()));
  }
  // Runs after a failed copy too. The comparison protects the training's own TCX file, which
  // stands in both fields when there was no reworked copy.
  if (files.reworked != files.tcx) QFile::remove(files.reworked);
}

void TTrainingFiles::exportTrainingCSV() {
  int index = -1;
  TTraining* training = nullptr;
  if (selection.checked == TTrainingSelection::loaded) {
    training = store.loadedTraining.get();
  } else if (hooks.rider) {
    // The cast makes the selection usable as a rider index. Unlike exportedTraining, this path
    // doesn't ask whether the rider takes part; a null training ends the export.
    index = int(selection.checked);
    training = hooks.rider(index).training;
  }
  if (training == nullptr) return;
  QString file, workoutFile;
  bool stored = false;
  {
    TTrainingGuard guard(training->mutex());
    file = training->filename;
    workoutFile = training->exerciseFilename;
    stored = training->isStored;
  }
  QStringList first = TTrainingCsv::trainingCSVLines(*training, riderOf(*training), hooks.devices,
                                                     TCsvBlock::first());
  // 1 - index turns 0 into 1 and 1 into 0. The loaded training keeps index -1 and so gets no
  // second block.
  TTraining* other = index >= 0 && hooks.rider ? hooks.rider(1 - index).training : nullptr;
  // If both riders point to the same training, one block is written instead of a comparison with
  // itself.
  if (other != nullptr && other != training) {
    const QStringList second = TTrainingCsv::trainingCSVLines(*other, riderOf(*other),
                                                              hooks.devices, TCsvBlock::second());
    // The lines are complete before the panel opens, so the file shows the training as it was at
    // the click, not at the OK.
    pendingCsv = TTrainingCsv::fileLines(first, &second);
  } else {
    pendingCsv = TTrainingCsv::fileLines(first, nullptr);
  }
  const QString downloads = hooks.downloadsFolder ? hooks.downloadsFolder() : QString();
  panel.ShowSaveOpen(
      TSaveOpenMode::SAVEFILE,
      translation::get(2256, "Choose a filename to export this training result grid to CSV"),
      withSlash(downloads),
      TTrainingCsv::proposedName(file, stored, workoutFile, index, hooks.today()),
      QStringLiteral("*.csv"), kExportTrainingCsv, 0);
}

void TTrainingFiles::writeCsv(const QString& folder, const QString& name) {
  const QStringList lines = std::move(pendingCsv);
  // A moved-from list has no promised content; clearing it makes sure that a repeated OK writes
  // nothing.
  pendingCsv.clear();
  if (name.isEmpty() || lines.isEmpty()) return;
  QString target = withSlash(TFileUtils::adjustDir(folder)) + name;
  // "ride" becomes "ride.csv", while "ride.CSV" stays as it is.
  if (!target.endsWith(".csv", Qt::CaseInsensitive)) target += ".csv";
  try {
    TFileUtils::writeFile2(target, lines);
    mlog::info("Training exported to " + target);
  } catch (const std::exception& e) {
    // The lines are already used up at this point, so another try needs a new export.
    const QString text = translation::get(2265, "Can´t writ file:") + " " + QString::fromUtf8(e.what());
    mlog::error(text);
    if (hooks.showError) hooks.showError(text);
  }
}
