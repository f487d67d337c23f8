#include "app/display/exercise_panel.h"

#include "foundation/mlog.h"

namespace {

TRideDutyPorts portsOf(TRecordingDutyPorts& standIns, IRideScreenPort& screen) {
  TRideDutyPorts ports = standIns.ports();
  ports.screen = &screen;
  return ports;
}

}  // namespace

TExercisePanel::TExercisePanel(TGeometryStore& store, TGeometryAdapter& widgets, QWidget* root,
                               TRiderDisplayWorker& worker, TTrainingUploadList& uploads,
                               std::function<qint64()> clock,
                               std::function<const TExercise*()> exercise,
                               TExerciseDisplayHooks hooks)
    : rideState(std::move(exercise)),
      display_(store, widgets, root, rideState, clock, std::move(hooks)),
      duties_(worker, portsOf(standIns, display_), uploads) {
  // The stand-ins keep nothing: what would reach a subsystem is logged.
  standIns.sink = [](const QString& call) { mlog::info("Ride duty (no subsystem yet): " + call); };
  display_.doHideGearRect = &duties_.state.doHideGearRect;
  display_.blinkDescription = [this](qint64 until) {
    duties_.state.blinkExerciseDescription = true;
    duties_.state.blinkExerciseDescriptionUntil = until;
  };
  duties_.registerRows();
}

TRideDutyPorts TExercisePanel::standInPorts() { return portsOf(standIns, display_); }

void TExercisePanel::attachRide(IRideStatePort& state, IRideControlPort& control,
                                IRouteRidePort& route, ITrainerPort& trainers) {
  display_.setRideState(state);
  TRideDutyPorts ports = standInPorts();
  ports.ride = &control;
  ports.route = &route;
  ports.trainers = &trainers;
  duties_.setPorts(ports);
}

void TExercisePanel::detachRide() {
  display_.setRideState(rideState);
  duties_.setPorts(standInPorts());
}
