#include "app/display/workouts_of_the_day.h"

#include "foundation/mlog.h"
#include "model/workout/exercise.h"

const TExercise* TWorkoutsOfTheDay::exerciseOf(int rider) const {
  return dynamic_cast<const TExercise*>(hooks.workoutOf ? hooks.workoutOf(rider) : nullptr);
}

bool TWorkoutsOfTheDay::workoutOfTheDayIsExercise(int rider) const {
  return exerciseOf(rider) != nullptr;
}

void TWorkoutsOfTheDay::reloadWorkoutOfTheDay(int rider) {
  const TExercise* workout = exerciseOf(rider);
  if (workout == nullptr) return;
  // The window must not keep a workout that is about to be freed.
  if (workout->importedExercise && hooks.current && hooks.current() == workout &&
      hooks.releaseCurrent)
    hooks.releaseCurrent();
  if (hooks.drop) hooks.drop(rider);
  // Without a new one the preview empties; the check draws a new one.
  if (hooks.redraw) hooks.redraw(rider);
  if (hooks.check) hooks.check(rider);
}

void TWorkoutsOfTheDay::openDownloadedExercise(const QString& filename) {
  if (hooks.openDownloadedExercise) hooks.openDownloadedExercise(filename);
  else mlog::info("Ride duty (no subsystem yet): openDownloadedExercise " + filename);
}
