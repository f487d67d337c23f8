#pragma once
// What the ride display reads of the ride engine: one snapshot of the ride's
// position and times per clock step, and the riders' numbers the leg texts
// use. The ride engine implements the port; until it is attached, the
// program's stand-in reports the loaded workout at its start and tests use
// TRecordingRideState.

#include "app/display/leg_texts.h"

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
  // Routes: -1 no route, 0 followed by time, 1 or 2 by that rider's
  // distance; a route driven by distance shows metres instead of times.
  int useOfGPXData = -1;
  bool dynamicDurationDisplay = false;
  double finishedDistanceInSeq = 0;
  double skipDistance = 0;
  double distanceInSeq = 0;  // the route rider's metres in the sequence
  bool simpleExercise = false;  // free training
  bool noTextForExerciseTimer = false;
  bool groupGuest = false;  // a group session this station does not host
  bool trainingSet = false;  // a rider's training belongs to the ride
};

class IRideStatePort {
public:
  virtual ~IRideStatePort() = default;
  virtual TRideProgress progress() const = 0;
  // The riders' reference numbers, boxes and modes for the leg texts.
  virtual TLegTextRiders riders() const { return {}; }
};

// The test double: reports what the test set.
class TRecordingRideState : public IRideStatePort {
public:
  TRideProgress state;
  TLegTextRiders riderTexts;
  mutable int reads = 0;
  TRideProgress progress() const override {
    ++reads;
    return state;
  }
  TLegTextRiders riders() const override { return riderTexts; }
};
