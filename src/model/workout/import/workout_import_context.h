#pragma once
// What the workout importers need of the main window. The importers build a
// workout and hand it to the window; what they show or select while reading
// goes through this port, so they run headless under a recording fake in the
// tests and the main window implements it once. What the window does after a
// file import (media offer, quick panel) follows from the importer's outcome
// (import_outcome.h) in the library's import adapter.
//
// All calls come from the main thread. Posting a message or a question never
// blocks: the window shows it later from its display timer.

#include "foundation/date_time.h"
#include "model/speed/my_speed_calculator.h"

#include <QString>
#include <QStringList>

#include <memory>

class TExercise;
class TRider;

// Kind of a posted information ("|" in its text is a line break).
enum class TImportInfoType : int { Error = 1, Information = 2, Confirmation = 3 };

// The rider and bike a speed model is set up with.
struct TSpeedRider {
  int weight = 750;   // 0.1 kg
  int height = 1800;  // mm
  bool road = true;
  bool tri = false;
  bool mtb = false;
  int ftp = 150;
  bool operator==(const TSpeedRider&) const = default;
};

// The speed model of rider, on the flat at sea level (distances of routes
// and of distance steps become times through it).
inline TMySpeedCalculator speedCalculatorFor(const TSpeedRider& rider) {
  TMySpeedCalculator calculator;
  calculator.setRider(rider.weight, rider.height, rider.road, rider.tri, rider.mtb, rider.ftp);
  calculator.setGradeHeight(0, 0);
  return calculator;
}

class IWorkoutImportContext {
public:
  virtual ~IWorkoutImportContext() = default;

  // ---- messages and busy state ----------------------------------------------
  virtual void showInfo(const QString& info, TImportInfoType infoType) = 0;
  // A question whose answers run the follow-up codes yes and no.
  virtual void showQuestion(const QString& question, int followUpYes, int followUpNo) = 0;
  // The object the answer of the next question receives (the route
  // playlist of a GPX workout); the window owns it from now on.
  virtual void setModalResultObject(const QStringList& playlist) = 0;
  virtual void showHourglass() = 0;
  virtual void hideHourglass() = 0;
  // Lets the window repaint once during long work.
  virtual void processMessages() = 0;
  // The short pause the importers make before offering media (a test fake
  // records it instead of sleeping).
  virtual void pause(int milliseconds) = 0;

  // ---- the current workout ------------------------------------------------
  // The window's current workout; nullptr when there is none.
  virtual TExercise* exercise() const = 0;
  // Releases the current workout (the window keeps the ones still needed
  // elsewhere) and clears it with the current sequence and leg.
  virtual void freeExercise() = 0;
  // A new empty workout (no sequences) becomes the current one.
  virtual TExercise& newExercise() = 0;
  // Clears the current workout, sequence and leg and frees the workout: an
  // imported workout that is replaced or failed.
  virtual void dropExercise() = 0;
  // Resets the ride engine's skip state (sequence number, map zoom and
  // smoothing -1, skip time 0) and clears the four group-session flags.
  virtual void resetSkipAndGroupState() = 0;
  // The start position within a route.
  virtual void setStartPos(double startPos) = 0;
  // Marks the current workout as a simple (quick) workout or not.
  virtual void setSimpleExercise(bool simple) = 0;

  // ---- riders --------------------------------------------------------------
  // The riders of the two connection slots; either may be nullptr.
  virtual const TRider* rider1() const = 0;
  virtual const TRider* rider2() const = 0;
  // Whether rider 1 or 2 takes part (the connections page's ticks, pending
  // states included).
  virtual bool riderTicked(int riderNr) const = 0;
  // The FTP values entered on the connections page; -1 when empty.
  virtual int ftp1() const = 0;
  virtual int ftp2() const = 0;

  // ---- settings --------------------------------------------------------------
  // The folder of the user's own workouts, as configured (may lack the
  // trailing delimiter).
  virtual QString myExerciseDirectory() const = 0;
  // The support mailbox named in import error messages (configured for the
  // deployment).
  virtual QString supportAddress() const = 0;

  // ---- planned-workout downloads -------------------------------------------
  // Set while a download imports many workouts at once: no renaming, no
  // media question.
  virtual bool inTrainingPeaksBulk() const = 0;
  // The date that goes into the names of imported workouts.
  virtual TDateTime importExerciseDate() const = 0;
  // The id of the planned workout being imported; empty when none.
  virtual QString lastWorkoutImportID() const = 0;
  // The description of the fetched planned workout with this id; empty when
  // there is no such entry.
  virtual QString plannedWorkoutDescription(const QString& id) const = 0;

  // ---- editor, display and media ---------------------------------------------
  // Selects the chart scale in the editor's box (the scale is already set on
  // the current workout).
  virtual void selectEditorMaxRatio(int maxLevelRatioDisplay) = 0;
  virtual void setEditorName(const QString& name) = 0;
  virtual void resetMediaPlayer() = 0;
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
