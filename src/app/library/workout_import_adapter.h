#pragma once
// The window's side of importing a workout file: the importer reads the file
// and builds the workout; the adapter shows what the outcome holds and makes
// its workout the window's current one (the ride engine's skip state, the
// editor's scale and name, the ride screens, the library redirect, the media
// offer, the quick panel).

#include "app/library/workout_window.h"
#include "model/workout/import/import_outcome.h"
#include "model/workout/import/workout_import_context.h"

#include <QString>

#include <memory>

class TExercise;
class TWorkoutImporter;

// What the adapter needs of the main window beyond the shared part.
class IWorkoutImportWindow : public IWorkoutWindow {
public:
  // The short pause before media are offered (a test fake records it
  // instead of sleeping).
  virtual void pause(int milliseconds) = 0;
  // The start position within a route.
  virtual void setStartPos(double startPos) = 0;

  // ---- editor, display and media ---------------------------------------------
  // Selects the chart scale in the editor's box.
  virtual void selectEditorMaxRatio(int maxLevelRatioDisplay) = 0;
  // Prepares the ride screens for the newly loaded current workout.
  virtual void displayInitExercise(bool full, int a, int b) = 0;
  // Offers the media selector (does nothing unless videos are enabled).
  virtual void showMediaSelector() = 0;

  // ---- the workout library -------------------------------------------------
  // Shows only the library rows whose code is exactly code (all rows are
  // unhidden first), updates the row count, enables the clear-filter button
  // and refreshes the grid. Returns the rows shown, header not counted.
  virtual int filterExercisesByCode(const QString& code) = 0;
  // Lays the workouts page out again when it needs it, then opens the last
  // shown row as a double click does; the opened workout becomes current
  // (none when it could not be opened).
  virtual void openLastShownExercise() = 0;
  // Whether the downloads page or the start wizard is visible.
  virtual bool downloadsOrWizardVisible() const = 0;
  virtual void showWorkoutsPage() = 0;
};

class TWorkoutImportAdapter {
public:
  TWorkoutImportAdapter(TWorkoutImporter& importer, IWorkoutImportWindow& window)
      : importer_(importer), window_(window) {}

  // Imports one file and shows the outcome; the outcome's workout has gone
  // to the window then.
  TImportOutcome importWorkoutFile(const QString& path);
  // The outcome on the window: messages, requests, the workout made
  // current (or the library's workout of its code), then media and the
  // quick panel. Media are offered for a workout read from a text format,
  // and for a JSON file whose workout named a library code (the JSON readers
  // ask for media themselves for a workout they imported); the quick panel
  // is laid out again whenever the file could be read.
  void present(TImportOutcome& outcome);

private:
  void applyRequests(const TImportRequests& requests);
  // The library's workout of the outcome's code opened in the imported
  // one's place; the result says whether it could be.
  void openByCode(TImportOutcome& outcome);
  void showWorkout(const TImportRequests& requests);

  TWorkoutImporter& importer_;
  IWorkoutImportWindow& window_;
};
