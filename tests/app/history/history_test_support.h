#pragma once
// Trainings for the history tests: 1-s samples with their sums.

#include "training_test_support.h"

#include <memory>

// Adds 1-s samples in [from, to) seconds to the current lap, with the sums
// the display and the exports read.
inline void addSeconds(TTraining& training, int from, int to, int watt, int bpm, int rpm = -1,
                       bool pause = false) {
  for (int s = from; s < to; ++s) {
    TTrainingValue* value = addSample(*training.currentLap, s * 1000, s * 1000 + 999,
                                      pause ? -1 : watt, bpm, pause ? -1 : rpm, -1.0, pause);
    if (!pause) {
      training.watt += watt;
      training.wattCount += 1;
      if (rpm > 0) training.rpm += rpm, training.rpmCount += 1;
    }
    if (bpm > 0) training.bpm += bpm, training.bpmCount += 1;
    value->toDisplay = true;
  }
}

// A finished ride of that length with power (its first 130 s as samples),
// so its exports are written.
inline std::shared_ptr<TTraining> finishedRide(qint64 ms, const QString& workout = "Sweet Spot") {
  std::shared_ptr<TTraining> training = startedTraining();
  training->exercise = workout;
  addSeconds(*training, 0, 2 + int(ms / 1000 > 130 ? 130 : ms / 1000), 200, 120, 90);
  training->durationNetto = training->durationBrutto = ms;
  training->currentLap->durationNetto = training->currentLap->durationBrutto = ms;
  training->isStopped = true;
  training->ended = at(ms);
  return training;
}
