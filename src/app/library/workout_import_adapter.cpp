/*
 * Carries the result of a workout import into the window. The importer returns an outcome with
 * messages, perhaps a workout, and requests; present then plays these out in a fixed order, from
 * the messages to the quick panel. The outcome is passed by reference because opening by code can
 * still change the result the caller receives.
 */
#include "app/library/workout_import_adapter.h"

#include "model/workout/import/workout_importer.h"

TImportOutcome TWorkoutImportAdapter::importWorkoutFile(const QString& path) {
  TImportOutcome outcome = importer_.importWorkoutFile(path);
  present(outcome);
  return outcome;
}

// Messages appear even if the file could not be read; everything else needs a read file. The old
// exercise is freed before the new one is adopted, and the requests follow so that they act on the
// new one. The workout is moved out, so callers should go by the result.
void TWorkoutImportAdapter::present(TImportOutcome& outcome) {
  for (const TImportMessage& message : outcome.messages)
    window_.showInfo(message.text, message.type);
  if (!outcome.fileRead) return;
  if (outcome.replacesCurrent) window_.freeExercise();
  if (outcome.workout) window_.adoptExercise(std::move(outcome.workout));
  applyRequests(outcome.requests);
  if (!outcome.libraryCode.isEmpty()) {
    // The grid shows the code's rows even when the import goes on.
    const int rows = window_.filterExercisesByCode(outcome.libraryCode);
    if (outcome.result == kOpenedByCode && rows > 0) openByCode(outcome);
  }
  if (outcome.result == kImported) showWorkout(outcome.requests);
  if (outcome.requests.hideHourglass) window_.hideHourglass();
  // Compares results by order, so the numbering of the constants matters, and uses the result
  // after openByCode may have changed it. A JSON import ending at exactly kImported is left out;
  // other kinds are included.
  const bool offerMedia = outcome.json ? outcome.result > kImported : outcome.result >= kImported;
  if (offerMedia) window_.showMediaSelector();
  window_.rearrangeQuickPanel();
}

// The dereferenced requests are tested for being present, not for their value.
void TWorkoutImportAdapter::applyRequests(const TImportRequests& requests) {
  if (requests.resetSkipState) window_.resetSkipAndGroupState();
  if (requests.simpleExercise) window_.setSimpleExercise(*requests.simpleExercise);
  if (requests.startPos) window_.setStartPos(*requests.startPos);
  if (requests.editorMaxRatio) window_.selectEditorMaxRatio(*requests.editorMaxRatio);
}

// Expects at least one row in the filtered grid. The result becomes kCodeNotOpened if the window
// has no exercise afterwards; the display is touched only while the downloads or wizard page is
// visible.
void TWorkoutImportAdapter::openByCode(TImportOutcome& outcome) {
  window_.openLastShownExercise();
  const bool opened = window_.exercise() != nullptr;
  if (window_.downloadsOrWizardVisible()) {
    if (opened) {
      window_.resetMediaPlayer();
      window_.displayInitExercise(true, 1, 0);
    } else {
      window_.showWorkoutsPage();
    }
  }
  outcome.result = opened ? kOpenedByCode : kCodeNotOpened;
}

// The media player is reset before the new workout is displayed, as in openByCode.
void TWorkoutImportAdapter::showWorkout(const TImportRequests& requests) {
  if (requests.prepareDisplay) {
    window_.resetMediaPlayer();
    window_.displayInitExercise(true, 1, 0);
  }
  if (requests.editorName) window_.setEditorName(*requests.editorName);
  if (requests.offerMedia) {
    window_.pause(1000);
    window_.showMediaSelector();
  }
}
