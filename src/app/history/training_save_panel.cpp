/*
 * Connects the save/open panel with the training store. The constructor registers what OK and
 * Cancel do for the follow-up codes; later show() or openTraining() opens the panel with one of
 * those codes, so the answer comes back through the handler registered for it. The handlers hold
 * this object's address, so it has to stay alive as long as the panel can call them.
 * trainingColumns() stands apart: it reads one training file and turns it into a list row.
 */
#include "app/history/training_save_panel.h"

#include "app/library/save_open_panel.h"
#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/training.h"

TTrainingSavePanel::TTrainingSavePanel(TSaveOpenPanel& panel, TTrainingStore& store)
    : panel(panel), store(store) {
  for (int code : {kStoreRider1, kStoreRider2, kStoreLoaded})
    panel.setOk(code, [this, code](const QString& folder, const QString& name) {
      this->store.saveOk(code, folder, name);
    });
  for (int code : {kStoreRider1, kStoreRider2})
    panel.setCancel(code, [this, code] {
      // The unsaved training keeps the proposed name in the folder shown last.
      this->store.saveCancel(code, TFileUtils::adjustDir(this->panel.folderLabel), proposed[code]);
    });
  panel.setOk(kOpenTraining, [this](const QString& folder, const QString& name) {
    this->store.openStoredTraining(TFileUtils::adjustDir(folder) + name);
  });
}

void TTrainingSavePanel::show(const TSaveOpenRequest& request) {
  // Keyed by the cancel code, so a panel for the other rider leaves the first rider's name alone.
  proposed[request.cancelCode] = request.proposedName;
  panel.ShowSaveOpen(TSaveOpenMode::SAVEFILE, request.title, request.folder,
                     request.proposedName, request.filter, request.okCode, request.cancelCode);
}

void TTrainingSavePanel::openTraining() {
  if (store.currentFolders) store.folders = store.currentFolders();
  panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, translation::get(4001, "Open Training"),
                     TFileUtils::adjustDir(store.folders.trainings), QString(),
                     QStringLiteral("*.sptt"), kOpenTraining, 0);
}

QStringList TTrainingSavePanel::trainingColumns(const TTrainingStore& store, const QString& file) {
  TTraining training(file);
  const TStoreFolders& folders = store.folders;
  // read() returns a message, empty on success; any text gives an empty list rather than a
  // half-filled row.
  if (!training
           .read(training.myFormatSettings, true, folders.appPath, folders.programData,
                 folders.externalDevice1, folders.externalDevice2)
           .isEmpty())
    return {};
  TTrainingGuard guard(training.mutex());
  const TRider* rider = store.findRider ? store.findRider(training.riderID) : nullptr;
  const QString date =
      training.started > 0
          ? TDateTimeUtils::toQDateTime(training.started).toString("yyyy-MM-dd hh:mm")
          : QString();
  // "h:mm:ss": the ":" tells a training row from a folder row.
  const qint64 seconds = training.durationNetto / 1000;
  // 3,725,000 ms are 3725 s and give "1:02:05"; the hours are not padded, so 59 s give "0:00:59".
  const QString duration = QString("%1:%2:%3")
                               .arg(seconds / 3600)
                               .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return {duration, rider ? rider->name : training.riderID, date, training.exercise};
}
