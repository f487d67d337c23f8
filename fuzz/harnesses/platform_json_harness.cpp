// The seven platform workout JSON readers, each on the same document; an
// imported workout is walked, saved and read again.
#include "import_rig.h"
#include "model/workout/import/platform_json_readers.h"
#include "workout_round_trip.h"

#include <functional>

namespace {

using TRead = std::function<int(TPlatformJsonReaders&, TExercise&, const QString& path,
                                const TRider*, const QString& text)>;

const TRead kReaders[] = {
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider* rider, const QString& t) {
      return r.importTrainingPeaksJSON(e, p, rider, 0, true, false, t.split('\n'), "TP");
    },
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider*, const QString& t) {
      return r.importIntervalsJSON(e, p, t, "IT");
    },
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider* rider, const QString& t) {
      return r.importGarminJSON(e, p, 0, rider, t);
    },
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider* rider, const QString& t) {
      return r.importFinalSurgeJSON(e, p, 0, rider, t);
    },
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider* rider, const QString& t) {
      return r.importHumangoJSON(e, p, 0, rider, t);
    },
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider* rider, const QString& t) {
      return r.importXertJSON(e, p, 0, rider, t);
    },
    [](TPlatformJsonReaders& r, TExercise& e, const QString& p, const TRider* rider, const QString& t) {
      return r.importTrainerDayJSON(e, p, 0, rider, t);
    },
};

}  // namespace

// Each reader saves into a workout file of its own: one run holds all seven.
SPINDORA_FUZZ_HARNESS(platform_json) {
  const QString text = QString::fromUtf8(input);
  TFuzzRun run;
  int n = 0;
  for (const TRead& read : kReaders) {
    TImportRig rig(run);
    TPlatformJsonReaders readers(rig.ctx);
    const QString path = run.dataRoot() + QString("myWorkouts/platform-%1.sptx").arg(++n);
    TExercise exercise;  // as a download hands it over
    const int result = read(readers, exercise, path, rig.ctx.rider1(), text);
    if (result < 0 || exercise.isEmpty()) continue;
    if (exercise.filename.isEmpty()) exercise.filename = path;
    walkWorkout(exercise);
    saveAndReadBack(exercise, run);
  }
}
