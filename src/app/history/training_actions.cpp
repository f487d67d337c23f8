/*
 * Carries out the page's save, upload and mark removal on trainings the store owns. Fields of a
 * training are copied under its lock, and the lock is released before any save, rider lookup or
 * queueing. Both the upload and the mark removal go through the store's save, told apart by the
 * sender they pass.
 */
#include "app/history/training_actions.h"

#include "app/history/training_selection.h"
#include "app/history/training_store.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"

TTrainingActions::TTrainingActions(TTrainingStore& store, TTrainingSelection& selection,
                                   TTrainingUploadList& uploads, ITrainingPlatforms* platforms)
    : store(store), selection(selection), uploads(uploads), platforms(platforms) {}

QString TTrainingActions::btTrainingsSaveClick(const TTrainingEdits& edits, bool withTcx) {
  return store.btTrainingsSaveClick(TSaveSender::save, &edits, withTcx);
}

void TTrainingActions::btTrainingsUploadClick(const TTrainingEdits& edits) {
  TTraining* shown = selection.selectedTraining();
  if (shown == nullptr) return;
  // The selection gives a raw pointer but the queue takes a shared one, so the owner is looked up
  // among the loaded training and the riders' trainings.
  std::shared_ptr<TTraining> training;
  if (store.loadedTraining.get() == shown) training = store.loadedTraining;
  for (const TStoreRider& rider : store.riders)
    if (rider.training.get() == shown) training = rider.training;
  if (!training) {
    mlog::info("btTrainingsUploadClick: the shown training is not stored");
    return;
  }
  bool stored = false;
  QString riderID;
  {
    TTrainingGuard guard(training->mutex());
    stored = training->isStored;
    riderID = training->riderID;
  }
  // A non-empty answer names an edit that holds no number; the upload then stops with nothing
  // queued.
  if (!stored && training == store.loadedTraining) {
    if (!store.btTrainingsSaveClick(TSaveSender::upload, &edits).isEmpty()) return;
  }
  // A tag on the button means the training already carries a platform's mark, so the click opens
  // that page and queues nothing.
  const QString tag = selection.btUpload.tag;
  if (!tag.isEmpty()) {
    mlog::info("btTrainingsUploadClick: open " + tag);
    if (platforms != nullptr) platforms->openPlatformPage(tag);
    else mlog::info("Training platforms (none yet): open " + tag);
    return;
  }
  TRider* rider = store.findRider ? store.findRider(riderID) : nullptr;
  if (rider == nullptr) {
    mlog::info("btTrainingsUploadClick: rider not found " + riderID);
    return;
  }
  // addTraining's effect is measured by the queue's growth.
  const size_t before = uploads.size();
  uploads.addTraining(training, *rider);
  mlog::info("btTrainingsUploadClick: " + QString::number(uploads.size() - before) + " queued");
}

std::optional<QString> TTrainingActions::eTrainingsRiderNameExit(const QString& text,
                                                                 const TTrainingEdits& edits) {
  const qint64 bit = TTrainingHeader::platformBitOf(text);
  const std::shared_ptr<TTraining> training = store.loadedTraining;
  // Ordinary names have no platform bit and leave the edit as typed.
  if (bit == 0 || !training) return std::nullopt;
  QString riderID;
  bool marked = false;
  {
    TTrainingGuard guard(training->mutex());
    riderID = training->riderID;
    marked = (training->uploadedToPlatform & bit) != 0;
  }
  const TRider* rider = store.findRider ? store.findRider(riderID) : nullptr;
  // An unknown rider shows his id, so the typed platform name does not stay in the edit.
  const QString name = rider ? rider->name : riderID;
  if (!marked) {
    mlog::info("Nothing to remove uploaded info for id: " + QString::number(bit));
    return name;
  }
  mlog::info("Remove uploaded info for id: " + QString::number(bit));
  {
    TTrainingGuard guard(training->mutex());
    // Clears this platform's bit and leaves the others: marks 6 with bit 2 become 4.
    training->uploadedToPlatform &= ~bit;
  }
  // The edits still hold the platform's name as rider name; without this replacement the save
  // would receive it as the rider's.
  TTrainingEdits kept = edits;
  kept.riderName = name;
  store.btTrainingsSaveClick(TSaveSender::save, &kept);
  // The emptied tag makes the next click queue the training again instead of opening the
  // platform's page.
  selection.btUpload = {true, "Upload", {}};
  selection.refreshButtons();
  return name;
}
