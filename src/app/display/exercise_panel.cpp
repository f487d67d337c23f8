#include "app/display/exercise_panel.h"

#include "foundation/mlog.h"

namespace {

TRideDutyPorts portsOf(TRecordingDutyPorts& standIns, IRideScreenPort& screen) {
  TRideDutyPorts ports = standIns.ports();
  ports.screen = &screen;
  return ports;
}

}  // namespace

// The member order in the header matters: rideState and standIns are built before display_ and
// duties_, which take them here.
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
  editorStandIn.sink = [](const QString& call) { mlog::info("Editor (no subsystem yet): " + call); };
  display_.setEditor(&editorStandIn);
  // The starting value the attach functions build on: they change single entries, and the rest
  // reaches the duties as it was set here.
  current = standInPorts();
  display_.doHideGearRect = &duties_.state.doHideGearRect;
  display_.blinkDescription = [this](qint64 until) {
    duties_.state.blinkExerciseDescription = true;
    duties_.state.blinkExerciseDescriptionUntil = until;
  };
  duties_.registerRows();
}

TRideDutyPorts TExercisePanel::standInPorts() {
  TRideDutyPorts ports = portsOf(standIns, display_);
  if (library) ports.library = library;
  return ports;
}

void TExercisePanel::attachRide(IRideStatePort& state, IRideControlPort& control,
                                IRouteRidePort& route, ITrainerPort& trainers) {
  // The display reads the ride's position itself, apart from the ports of the duties, so both have
  // to be switched.
  display_.setRideState(state);
  current.ride = &control;
  current.route = &route;
  current.trainers = &trainers;
  duties_.setPorts(current);
}

void TExercisePanel::detachRide() {
  display_.setRideState(rideState);
  // Only the ride's three entries are taken from this set; media, map or group ports attached
  // meanwhile stay in current.
  TRideDutyPorts ports = standInPorts();
  current.ride = ports.ride;
  current.route = ports.route;
  current.trainers = ports.trainers;
  duties_.setPorts(current);
}

void TExercisePanel::attachLibrary(ILibraryPort* port) {
  library = port;
  current.library = port ? port : standIns.ports().library;
  duties_.setPorts(current);
}

void TExercisePanel::attachMedia(IMediaPort* port) {
  current.media = port ? port : standIns.ports().media;
  duties_.setPorts(current);
}

void TExercisePanel::attachUploads(IUploadPort* port) {
  current.uploads = port ? port : standIns.ports().uploads;
  duties_.setPorts(current);
}

void TExercisePanel::attachMap(IMapPort* port) {
  current.map = port ? port : standIns.ports().map;
  duties_.setPorts(current);
}

void TExercisePanel::attachDownloads(IDownloadPort* port) {
  current.downloads = port ? port : standIns.ports().downloads;
  duties_.setPorts(current);
}

void TExercisePanel::attachGroup(IGroupPort* port) {
  current.group = port ? port : standIns.ports().group;
  duties_.setPorts(current);
}
