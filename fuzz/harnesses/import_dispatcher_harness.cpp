// The import dispatcher: the file as a text import (ERG/MRC by their header,
// ZWO by its element) and as a JSON import (platform readers by word, then
// in turn); an imported workout is walked, saved and read again.
#include "import_rig.h"
#include "model/workout/import/workout_importer.h"
#include "workout_round_trip.h"

namespace {

void importAs(const QString& name, const QByteArray& input, const TFuzzRun& run) {
  TImportRig rig(run);
  // A workout folder each: a workout the JSON import names "workout.erg"
  // must not land in the file the text import saved.
  rig.ctx.exerciseDirectory = run.dataRoot() + "myWorkouts/" + name + "/";
  TWorkoutImporter importer(rig.ctx);
  const TImportOutcome outcome = importer.importWorkoutFile(run.write("imports/" + name, input));
  TExercise* exercise = outcome.workout.get();
  if (!exercise || exercise->isEmpty()) return;
  walkWorkout(*exercise);
  saveAndReadBack(*exercise, run);
}

}  // namespace

// The two imports read files of their own and save into workout folders of
// their own: one run holds both.
SPINDORA_FUZZ_HARNESS(import_dispatcher) {
  TFuzzRun run;
  importAs("workout.erg", input, run);
  importAs("workout.json", input, run);
}
