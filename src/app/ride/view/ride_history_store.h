#pragma once
// The ride's side of the training history as the program wires it: the
// riders' trainings of a stopped or finished ride go to the store chain
// (the save panel proposes each name, OK writes the training, TCX and FIT
// files), an imported workout is kept before a direct store, and a training
// stored at a race's end becomes the loaded one. Main thread only.

#include "app/ride/ride_ports.h"

#include <functional>

class TTrainingStore;

// The training tab's side during a ride, filled by the program.
struct TRideTrainingTab {
  std::function<void()> refresh;
  std::function<void(int rider)> lapTaken;
};

class TRideHistoryStore : public IRideHistory {
public:
  TRideHistoryStore(TTrainingStore& store, const TRideState& state, const TRideSettings& settings,
                    const TRideTrainingTab* tab = nullptr)
      : store(store), state(state), settings(settings), tab(tab) {}

  void freeLoadedTraining() override;
  // A ride starts: the training page folds as the configuration says.
  void displayRBTraining() override;
  void storeTrainings() override;
  void storeImportedExercise() override;
  void showStoredTraining(const std::shared_ptr<TTraining>& training) override;
  void refreshTraining(int rider) override {
    if (tab && tab->lapTaken) tab->lapTaken(rider);
  }
  void refreshRunningTraining() override {
    if (tab && tab->refresh) tab->refresh();
  }

private:
  // The ride's riders, workout and route position as the chain reads them.
  void handOver();

  TTrainingStore& store;
  const TRideState& state;
  const TRideSettings& settings;
  const TRideTrainingTab* tab;
};
