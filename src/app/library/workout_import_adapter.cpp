#include "app/library/workout_import_adapter.h"

#include "model/workout/import/workout_importer.h"

TImportOutcome TWorkoutImportAdapter::importWorkoutFile(const QString& path) {
  TImportOutcome outcome = importer_.importWorkoutFile(path);
  present(outcome);
  return outcome;
}

void TWorkoutImportAdapter::present(const TImportOutcome& outcome) {
  if (!outcome.fileRead) return;
  const bool offerMedia = outcome.json ? outcome.result > kImported : outcome.result >= kImported;
  if (offerMedia) window_.showMediaSelector();
  window_.rearrangeQuickPanel();
}
