/*
 * Connects the seven platform readers to the dispatcher. One shared TPlatformJsonReaders serves
 * all the slots; each slot holds a lambda that hands on the arguments its reader takes, together
 * with the static test that judges a text before the reader starts. Messages and requests then
 * gather in the dispatcher's record.
 */
#include "model/workout/import/platform_json_readers.h"

#include "model/workout/import/workout_importer.h"

#include <memory>

TPlatformJsonReaders::TPlatformJsonReaders(IWorkoutImportContext& context)
    : ctx_(context), steps_(context) {}

void TPlatformJsonReaders::install(TWorkoutImporter& importer, IWorkoutImportContext& context) {
  // The readers live as long as the dispatcher's slots that hold them.
  const auto readers = std::make_shared<TPlatformJsonReaders>(context);
  // The address of the record is kept, so the importer has to clear its record in place; what a
  // reader posts then lands where the importer collects the outcome.
  readers->steps_.recordInto(importer.steps().record());
  importer.setJsonReader(TJsonFormat::TrainingPeaks, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importTrainingPeaksJSON(e, a.path, a.rider, a.mode, a.showMessages,
                                            a.keepWarmUpCoolDown, a.lines, a.prefix);
  }, &TPlatformJsonReaders::looksLikeTrainingPeaks);
  // This reader takes neither rider nor mode, so it can run with no rider present.
  importer.setJsonReader(TJsonFormat::Intervals, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importIntervalsJSON(e, a.path, a.text, a.prefix);
  }, &TPlatformJsonReaders::looksLikeIntervals);
  importer.setJsonReader(TJsonFormat::Garmin, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importGarminJSON(e, a.path, a.mode, a.rider, a.text);
  }, &TPlatformJsonReaders::looksLikeGarmin);
  importer.setJsonReader(TJsonFormat::Humango, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importHumangoJSON(e, a.path, a.mode, a.rider, a.text);
  }, &TPlatformJsonReaders::looksLikeHumango);
  importer.setJsonReader(TJsonFormat::FinalSurge, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importFinalSurgeJSON(e, a.path, a.mode, a.rider, a.text);
  }, &TPlatformJsonReaders::looksLikeFinalSurge);
  importer.setJsonReader(TJsonFormat::TrainerDay, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importTrainerDayJSON(e, a.path, a.mode, a.rider, a.text);
  }, &TPlatformJsonReaders::looksLikeTrainerDay);
  importer.setJsonReader(TJsonFormat::Xert, [readers](TExercise& e, const TJsonImportArgs& a) {
    return readers->importXertJSON(e, a.path, a.mode, a.rider, a.text);
  }, &TPlatformJsonReaders::looksLikeXert);
}
