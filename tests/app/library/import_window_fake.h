#pragma once
// The recording window of the import tests with the library adapter's side,
// and a file import as the main window runs it: the importer, then the
// adapter.

#include "app/library/workout_import_adapter.h"
#include "fake_import_context.h"
#include "model/workout/import/workout_importer.h"

using TFakeImportWindow = TFakeImportContextFor<IWorkoutImportContext, IWorkoutImportWindow>;

inline TImportOutcome importFile(TWorkoutImporter& importer, TFakeImportWindow& window,
                                 const QString& path) {
  return TWorkoutImportAdapter(importer, window).importWorkoutFile(path);
}
