#pragma once
// The ride clock's position steps: the leg that follows the current one,
// whether the current leg ends by distance, and the start of a sequence.
// Main thread only.

#include "app/ride/ride_state.h"

#include <functional>

class TRideClock {
public:
  struct TPorts {
    TRideState& state;
    // The parts of a sequence start that belong to the buttons and the
    // speed models (each may stay empty).
    std::function<void()> updateWattButtons;
    std::function<void()> resetWattButtons;
    std::function<void(int rider)> switchBackFromForcedSIM;
    std::function<void()> setSpeedCalculatorGradeZero;
    std::function<void()> startDoneLine;
    std::function<void()> syncExercise;
  };
  explicit TRideClock(TPorts ports) : p(std::move(ports)) {}

  // nextSeqNr, nextLoopNr, nextLegNr from the current position.
  void initNextNr();
  // riders: 0 every riding rider, 1 rider 1 only, 2 rider 2 only.
  void checkForTargetMeter(int riders);
  // Prepares exercise.sequenceList[curSeqNr]; without force only when the
  // sequence changed (or a route sequence is entered in a later round).
  void initCurSeq(bool force);

  // Resume position of a crash recovery or group session.
  int skipCurGPXZoom = 0;
  double skipCurGPXTime = 0;
  bool inSkipSeq = false;
  bool nextSkipSeq = false;

private:
  void resumeInSequence();

  TPorts p;
};
