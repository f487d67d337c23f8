#pragma once
// A rider whose download source is his own training plan: instead of a
// platform's list the workout library shows the plan's workouts, those he
// has done marked " (✔ day: time)", and the first one still open chosen, so
// that it is loaded as by a click on its Choose picture. Main thread.

#include "foundation/date_time.h"

#include <QDate>
#include <QString>

#include <functional>

class TExerciseLibrary;
class TExercisesPage;
class TGridModel;
class TRider;
class TRiderPlan;
class TRiderPlanDoneEntry;

struct TPlannedOwnPlanPorts {
  TExercisesPage* exercises = nullptr;
  TExerciseLibrary* library = nullptr;
  // The workouts page brought to the front.
  std::function<void()> showWorkouts;
  // The hourglass while the library is read again.
  std::function<void(bool busy)> busy;
  std::function<QDate()> today;
};

class TPlannedOwnPlan {
public:
  explicit TPlannedOwnPlan(TPlannedOwnPlanPorts ports);

  // The library filtered to the rider's plan, marked and its first open
  // workout chosen.
  void show(TRider& rider);

  // What a done workout's name gets: " (✔ 03.05: 0:42:10)", the year left
  // out for this year's days, the time only when it fell short of the plan.
  static QString doneMark(const TRiderPlanDoneEntry& entry, const QDate& today);
  // Marks the shown rows whose workout code the plan has done (a row marked
  // before keeps its mark) and returns the first shown row still open; -1
  // when all are done.
  static int markDone(TGridModel& grid, const TRiderPlan* plan, const QDate& today);

private:
  TPlannedOwnPlanPorts p;
};
