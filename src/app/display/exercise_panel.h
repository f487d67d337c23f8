#pragma once
// The exercise panel of the program: the display (chart, header, times,
// next-information box, gear overlay) and the worker's ride-time duties,
// wired together. Until the ride engine, the library, media, map, uploads,
// downloads, group riding and the workout editor report through their
// ports, the workout at its start and logging stand-ins answer for them.

#include "app/display/editor_port.h"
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
  // The riders' workouts of the day (not owned) replace the stand-in;
  // nullptr goes back to it before they go.
  void attachLibrary(ILibraryPort* library);
  // The media center's route video (not owned) replaces the stand-in;
  // nullptr goes back to it before the media go.
  void attachMedia(IMediaPort* media);
  // The training platforms' upload question (not owned) replaces the
  // stand-in; nullptr goes back to it before they go.
  void attachUploads(IUploadPort* uploads);
  // The GPX tab's map (not owned) replaces the stand-in; nullptr goes back
  // to it before the map goes.
  void attachMap(IMapPort* map);
  // The downloads page (not owned) replaces the stand-in; nullptr goes back
  // to it before the page goes.
  void attachDownloads(IDownloadPort* downloads);
  // The group session (not owned) replaces the stand-in; nullptr goes back
  // to it before the session goes.
  void attachGroup(IGroupPort* group);
  // The workout editor (not owned) replaces the logging stand-in; nullptr
  // goes back to it before the editor goes.
  void attachEditor(IEditorPort* editor) { display_.setEditor(editor ? editor : &editorStandIn); }

private:
  TRideDutyPorts standInPorts();

  TWorkoutStartState rideState;
  TRecordingDutyPorts standIns;
  TRecordingEditorPort editorStandIn;
  ILibraryPort* library = nullptr;
  // The ports the duties work through now (the ride's or the stand-ins).
  TRideDutyPorts current;
  TExerciseDisplay display_;
  TRideDuties duties_;
};
