// The workout file reader (.sptx): read, walk, open the playlist as loading
// a workout does, save each workout, read again. "@OUTSIDE@" in the input
// names the folder beside the data root (files the program never wrote).
#include "media/play_list.h"
#include "workout_round_trip.h"

namespace {

void openPlaylist(const TExercise& exercise, const TFuzzRun& run) {
  if (exercise.playlist.isEmpty()) return;
  TPlayList list;
  try {
    list.open(exercise.playlist, run.appPath(), run.dataRoot(), QString(), QString(), "EN");
  } catch (const std::exception& e) {
    fuzzFinding("the playlist reader let an error escape: " + QString::fromUtf8(e.what()));
  }
}

}  // namespace

SPINDORA_FUZZ_HARNESS(sptx) {
  TFuzzRun run;
  const QString file = run.write("myWorkouts/fuzz.sptx", run.withSandboxPaths(input));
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
    openPlaylist(*list[i], run);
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
