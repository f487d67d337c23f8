// The workout file reader (.sptx): read, walk, save each workout, read again.
#include "workout_round_trip.h"

SPINDORA_FUZZ_HARNESS(sptx) {
  TFuzzRun run;
  const QString file = run.write("myWorkouts/fuzz.sptx", input);
  TExerciseList list;
  try {
    if (!list.read(file, "EN", run.appPath(), run.dataRoot(), QString(), QString(), "All")) return;
  } catch (const std::exception&) {
    return;  // a file that is not well-formed is refused as a whole
  }
  // The file's workouts by their place in it (a workout of another sport or
  // without its route is not in the list).
  QList<QStringList> before;
  for (int i = 0; i < list.count(); ++i) {
    walkWorkout(*list[i]);
    const int nr = list[i]->nrInFile;
    if (before.size() <= nr) before.resize(nr + 1);
    before[nr] = linesOf(*list[i], run);
  }
  // Saving rewrites the file; the first few workouts are enough to show
  // what a save does to the others.
  for (int i = 0; i < list.count() && i < 3; ++i) {
    saveAndReadBack(*list[i], run, before);
    before[list[i]->nrInFile] = linesOf(*list[i], run);
  }
}
