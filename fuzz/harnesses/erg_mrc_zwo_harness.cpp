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

// The import reads the file into text lines first and hands them on with
// the file's name; the three files hold the same bytes, so the lines are
// decoded once.
void importErgMrc(const QString& path, const QStringList& lines, bool isPercent,
                  const TFuzzRun& run) {
  TImportRig rig(run);
  TWorkoutImporter importer(rig.ctx);
  TExercise exercise;
  const int result = importer.importERGMRC(exercise, path, lines, isPercent);
  finish(&exercise, result, run);
}

void importZwo(const QByteArray& input, const QStringList& lines, const TFuzzRun& run) {
  TImportRig rig(run);
  TWorkoutImporter importer(rig.ctx);
  const QString path = run.write("imports/workout.zwo", input);
  TExercise exercise;
  const int result = importer.importZWO(exercise, path, 250, 0, true, lines);
  finish(&exercise, result, run);
}

}  // namespace

// The three imports read files of their own and save workouts named after
// them ("workout.erg.sptx", ...): one run holds all three. The lines are
// read as the import reads them (encoding, byte-order mark, line ends).
SPINDORA_FUZZ_HARNESS(erg_mrc_zwo) {
  TFuzzRun run;
  const QString erg = run.write("imports/workout.erg", input);
  const QStringList lines = TFileUtils::readFileUTF8(erg);
  importErgMrc(erg, lines, false, run);
  importErgMrc(run.write("imports/workout.mrc", input), lines, true, run);
  importZwo(input, lines, run);
}
