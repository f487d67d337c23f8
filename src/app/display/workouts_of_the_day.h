#pragma once
// The riders' workouts of the day as the worker's duties reload them after
// the last upload question (the library port of the ride duties): a rider's
// full workout is let go (an imported one freed, after the window let go of
// it when it is the current workout) and read afresh, and the rider's
// start-page preview follows. Riders and the library are reached through
// hooks, so the display needs no rider model.
//
// Main thread only.

#include "app/display/ride_duty_ports.h"

#include <functional>

class TDisplayExerciseBase;
class TExercise;

struct TWorkoutsOfTheDayHooks {
  // The rider's workout of the day (riderNr 1 or 2; null: none or no rider).
  std::function<const TDisplayExerciseBase*(int riderNr)> workoutOf;
  // The rider lets go of it (and frees it when it is his own).
  std::function<void(int riderNr)> drop;
  // The window's current workout and its release (exercise, curSeq, curLeg).
  std::function<const TExercise*()> current;
  std::function<void()> releaseCurrent;
  // checkWorkoutOfTheDay: the rider's workout of the day is read afresh.
  std::function<void(int riderNr)> check;
  // The rider's preview shows what he has now.
  std::function<void(int riderNr)> redraw;
  // A finished code download's workout (empty: only logged).
  std::function<void(const QString& filename)> openDownloadedExercise;
};

class TWorkoutsOfTheDay : public ILibraryPort {
public:
  explicit TWorkoutsOfTheDay(TWorkoutsOfTheDayHooks hooks) : hooks(std::move(hooks)) {}

  bool workoutOfTheDayIsExercise(int rider) const override;
  void reloadWorkoutOfTheDay(int rider) override;
  void openDownloadedExercise(const QString& filename) override;

private:
  const TExercise* exerciseOf(int rider) const;

  TWorkoutsOfTheDayHooks hooks;
};
