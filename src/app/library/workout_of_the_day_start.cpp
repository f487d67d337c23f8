#include "app/library/workout_of_the_day_start.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/workout/display_exercise_base.h"
#include "model/workout/exercise.h"

#include <QFileInfo>

namespace {

bool metronomeFits(const TWorkoutOfTheDayStartHooks& hooks, const TExercise& workout) {
  return hooks.hasMetronomeFiles && hooks.hasMetronomeFiles() && workout.isBike() && workout.hasRPMInfos();
}

}  // namespace

void TWorkoutOfTheDayStart::iWizardWorkoutChoose2Click(int nr) {
  const TDisplayExerciseBase* workout = hooks.workoutOf ? hooks.workoutOf(nr) : nullptr;
  // Only a workout file on disk can be ridden at once; an entry that still
  // has to be downloaded, or none, sends the rider to his planned workouts.
  if (workout == nullptr || workout->filename.isEmpty() || !QFileInfo(workout->filename).isFile()) {
    mlog::info(QString("iWizardWorkoutChoose2Click(%1): no local workout of the day").arg(nr));
    if (hooks.listPlanned) hooks.listPlanned(nr);
    return;
  }
  mlog::info(QString("iWizardWorkoutChoose2Click(%1): ").arg(nr) + workout->filename);
  // Nothing of a running ride is touched.
  if (hooks.refusedDuringRide && hooks.refusedDuringRide()) return;
  if (hooks.busy) hooks.busy(true);
  if (hooks.resetRideStart) hooks.resetRideStart();
  const QString file = workout->filename;  // the loading may replace the entry
  TExercise* loaded = hooks.load ? hooks.load(file, workout->sportType) : nullptr;
  if (hooks.busy) hooks.busy(false);
  if (loaded == nullptr || !loaded->importedExercise) return;
  // With an empty playlist 1 the loading has offered the help already.
  const bool offered = metronomeFits(hooks, *loaded) && !(hooks.playlist1HasEntries && hooks.playlist1HasEntries());
  if (offered || !hooks.afterASecond) return;
  const bool fits = metronomeFits(hooks, *loaded);
  hooks.afterASecond([this, fits] {
    if (!fits) {
      if (hooks.showMediaSelector) hooks.showMediaSelector();
      return;
    }
    if (hooks.showQuestion)
      hooks.showQuestion(translation::get(3112, QStringLiteral("Should we add the cadence help with the metronome files?")),
                         kMetronomeQuestion, 0);
  });
}
