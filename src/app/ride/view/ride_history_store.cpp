#include "app/ride/view/ride_history_store.h"

#include "app/history/training_store.h"
#include "model/rider/rider.h"

void TRideHistoryStore::handOver() {
  for (int r = 0; r < 2; ++r) {
    const TRideRider& rider = state.riders[size_t(r)];
    TStoreRider& entry = store.riders[size_t(r)];
    entry.training = rider.training;
    entry.set = rider.trainingSet && rider.training != nullptr;
    entry.rider = rider.rider && store.findRider ? store.findRider(rider.rider->riderID) : nullptr;
  }
  store.exercise = state.exercise;
  store.simpleExercise = state.simpleExercise;
  store.storeCurSeqNr = state.storeCurSeqNr;
  store.storeCurGPXZoom = state.storeCurGPXZoom;
  store.majorVersion = settings.majorVersion;
  store.minorVersion = settings.minorVersion;
}

void TRideHistoryStore::freeLoadedTraining() {
  // A rider's training stays theirs; another loaded one goes.
  for (const TRideRider& rider : state.riders)
    if (rider.training && store.loadedTraining == rider.training) return;
  store.loadedTraining.reset();
}

void TRideHistoryStore::displayRBTraining() {
  // A ride starts: the chain's riders are this ride's, no longer the
  // trainings of the ride stopped before (the training tab reads them).
  handOver();
  if (store.displayRBTraining) store.displayRBTraining(4);
}

void TRideHistoryStore::storeTrainings() {
  handOver();
  store.storeTrainings();
}

void TRideHistoryStore::storeImportedExercise() {
  handOver();
  if (store.currentFolders) store.folders = store.currentFolders();
  store.storeExercise();
}

void TRideHistoryStore::showStoredTraining(const std::shared_ptr<TTraining>& training) {
  store.loadedTraining = training;
}
