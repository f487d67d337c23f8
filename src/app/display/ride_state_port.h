#pragma once
// What the ride display reads of the ride engine: one snapshot of the ride's
// position and times per clock step. The ride engine implements the port;
// until it is there, the program's stand-in reports the loaded workout at
// its start and tests use TRecordingRideState.

#include <QtGlobal>

struct TRideProgress {
  // Workout (seconds).
  double exerciseDurationPlanned = 0;
  double exerciseDurationGonePlanned = 0;  // planned seconds of finished legs
  double exerciseDurationGoneReal = 0;
  double exerciseDurationRest = 0;
  double exerciseDoneStart = 0;  // planned seconds where the growing done line starts
  // Current leg.
  double legDuration = 0;
  double legDurationGone = 0;
  double legDurationGoneReal = 0;
  double legDurationRest = 0;
  double diffLegGone = 0;
  bool isTargetDistance = false;
  double legDistanceTarget = 0;
  double legDistanceGone = 0;
  double legDistanceRest = 0;
  // Ride position.
  int curSeqNr = 0, curLoopNr = 0, curLegNr = 0;
  int nextSeqNr = -1, nextLoopNr = -1, nextLegNr = -1;
  bool running = false;  // a ride runs (pause enabled)
};

class IRideStatePort {
public:
  virtual ~IRideStatePort() = default;
  virtual TRideProgress progress() const = 0;
};

// The test double: reports what the test set.
class TRecordingRideState : public IRideStatePort {
public:
  TRideProgress state;
  mutable int reads = 0;
  TRideProgress progress() const override {
    ++reads;
    return state;
  }
};
