#pragma once
// What the workout importers read of the program: riders, FTP entries,
// folders, dates and the planned-workout and library look-ups. The importers
// build a workout and hand it back in an outcome (import_outcome.h) with the
// messages they posted and what they ask of the window; the window's import
// adapter (src/app/library/workout_import_adapter.h) shows and selects from
// it. So the importers run headless and never touch the window's workout.
// The route builder (gpx_workout_builder.h) reads the same inputs.
//
// All calls come from the thread that imports (the main thread).

#include "foundation/date_time.h"
#include "model/speed/my_speed_calculator.h"

#include <QString>
#include <QStringList>

#include <memory>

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

  // ---- the workout library -------------------------------------------------
  // How many library rows carry exactly this code (a look-up: the grid is
  // left as it is).
  virtual int libraryRowsWithCode(const QString& code) const = 0;
};
