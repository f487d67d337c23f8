// The ERG/MRC reader (watts and percent) and the ZWO reader: each
// imported workout is walked, saved and read again.
#include "foundation/file_utils.h"
#include "import_rig.h"
#include "model/workout/import/workout_importer.h"
#include "workout_round_trip.h"

namespace {

void finish(TExercise* exercise, int result, const TFuzzRun& run) {
  if (result < 0 || !exercise || exercise->isEmpty()) return;
  walkWorkout(*exercise);
  saveAndReadBack(*exercise, run);
}

void importErgMrc(const QByteArray& input, bool isPercent, const TFuzzRun& run) {
  TImportRig rig(run);
  TWorkoutImporter importer(rig.ctx);
  const QString path = run.write(isPercent ? "imports/workout.mrc" : "imports/workout.erg", input);
  TExercise exercise;
  const int result =
      importer.importERGMRC(exercise, path, TFileUtils::readFileUTF8(path), isPercent);
  finish(&exercise, result, run);
}

void importZwo(const QByteArray& input, const TFuzzRun& run) {
  TImportRig rig(run);
  TWorkoutImporter importer(rig.ctx);
  const QString path = run.write("imports/workout.zwo", input);
  TExercise exercise;
  const int result =
      importer.importZWO(exercise, path, 250, 0, true, TFileUtils::readFileUTF8(path));
  finish(&exercise, result, run);
}

}  // namespace

// The three imports read files of their own and save workouts named after
// them ("workout.erg.sptx", ...): one run holds all three.
SPINDORA_FUZZ_HARNESS(erg_mrc_zwo) {
  TFuzzRun run;
  importErgMrc(input, false, run);
  importErgMrc(input, true, run);
  importZwo(input, run);
}
