#pragma once
// Trainings for the history tests: 1-s samples with their sums.

#include "training_test_support.h"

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
