#pragma once
// What the window adapters of the importers (workout_import_adapter.h) and
// of the route builder (route_workout_adapter.h) both need of the main
// window: messages, the busy state, the current workout and the editor's and
// ride screens' parts they share. All calls come from the main thread;
// posting a message never blocks (the window shows it later from its display
// timer).

#include "model/workout/import/workout_import_context.h"

#include <QString>

#include <memory>

class TExercise;

class IWorkoutWindow {
public:
  virtual ~IWorkoutWindow() = default;

  virtual void showInfo(const QString& info, TImportInfoType infoType) = 0;
  virtual void hideHourglass() = 0;

  // ---- the current workout ------------------------------------------------
  // The window's current workout; nullptr when there is none.
  virtual TExercise* exercise() const = 0;
  // Releases the current workout (the window keeps the ones still needed
  // elsewhere) and clears it with the current sequence and leg.
  virtual void freeExercise() = 0;
  // A built or imported workout becomes the current one (a window that
  // cannot take it now keeps its current workout).
  virtual void adoptExercise(std::unique_ptr<TExercise> exercise) = 0;
  // Resets the ride engine's skip state (sequence number, map zoom and
  // smoothing -1, skip time 0) and clears the four group-session flags.
  virtual void resetSkipAndGroupState() = 0;
  // Marks the current workout as a simple (quick) workout or not.
  virtual void setSimpleExercise(bool simple) = 0;

  // ---- editor and media -------------------------------------------------------
  virtual void setEditorName(const QString& name) = 0;
  virtual void resetMediaPlayer() = 0;
  virtual void rearrangeQuickPanel() = 0;
};
