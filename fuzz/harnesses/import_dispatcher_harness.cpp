// The import dispatcher: the file as a text import (ERG/MRC by their header,
// ZWO by its element) and as a JSON import (platform readers by word, then
// in turn); an imported workout is walked, saved and read again.
#include "import_rig.h"
#include "model/workout/import/workout_importer.h"
#include "workout_round_trip.h"

namespace {

void importAs(const QString& name, const QByteArray& input) {
  TFuzzRun run;
  TImportRig rig(run);
  TWorkoutImporter importer(rig.ctx);
  const TImportOutcome outcome = importer.importWorkoutFile(run.write("imports/" + name, input));
  TExercise* exercise = outcome.workout.get();
  if (!exercise || exercise->isEmpty()) return;
  walkWorkout(*exercise);
  saveAndReadBack(*exercise, run);
}

}  // namespace

SPINDORA_FUZZ_HARNESS(import_dispatcher) {
  importAs("workout.erg", input);
  importAs("workout.json", input);
}
