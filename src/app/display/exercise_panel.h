#pragma once
// The exercise panel of the program: the display (chart, header, times,
// next-information box, gear overlay) and the worker's ride-time duties,
// wired together. Until the ride engine, media, map, uploads, downloads and
// group riding report through their ports, the workout at its start and a
// logging stand-in answer for them.

#include "app/display/exercise_display.h"
#include "app/display/recording_duty_ports.h"
#include "app/display/ride_duties.h"

#include <functional>

class TRiderDisplayWorker;
class TTrainingUploadList;

class TExercisePanel {
public:
  TExercisePanel(TGeometryStore& store, TGeometryAdapter& widgets, QWidget* root,
                 TRiderDisplayWorker& worker, TTrainingUploadList& uploads,
                 std::function<qint64()> clock, std::function<const TExercise*()> exercise,
                 TExerciseDisplayHooks hooks);

  TExerciseDisplay& display() { return display_; }
  TRideDuties& duties() { return duties_; }

  // The ride engine's state and controls replace the stand-ins (not owned;
  // detachRide goes back to them before the ride goes).
  void attachRide(IRideStatePort& state, IRideControlPort& control, IRouteRidePort& route,
                  ITrainerPort& trainers);
  void detachRide();

private:
  TRideDutyPorts standInPorts();

  TWorkoutStartState rideState;
  TRecordingDutyPorts standIns;
  TExerciseDisplay display_;
  TRideDuties duties_;
};
