#pragma once
// What importing one file came to: the workout or the error, the messages
// posted on the way, the library code found and what the window is asked to
// do. The importer reads the file and builds the workout; the window's import
// adapter (src/app/library/workout_import_adapter.h) shows the messages, makes
// the workout current and does the rest from the outcome.

#include "model/workout/exercise.h"
#include "model/workout/import/import_steps.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TImportOutcome {
  // The file went to the platforms' JSON readers rather than to the text
  // formats (ERG, MRC, ZWO).
  bool json = false;
  // False when the file could not be read: its error is the one message and
  // nothing else is to happen.
  bool fileRead = false;
  // A reader ran: the window's current workout is let go, whatever came of
  // it (a failed import leaves no current workout).
  bool replacesCurrent = false;
  // The reader's result code; kImportFailed also when no reader took the
  // file. kOpenedByCode: the library's workout of libraryCode is to be
  // opened instead (the adapter turns it into kCodeNotOpened when it cannot).
  int result = kImportFailed;
  // The imported workout; nullptr on failure and when the library's workout
  // takes its place.
  std::unique_ptr<TExercise> workout;
  // The texts posted on the way, in order.
  std::vector<TImportMessage> messages;
  // The library code ("[CODE:…]") the imported workout's name gave; empty
  // when it gave none.
  QString libraryCode;
  // What the window is asked to do around the workout.
  TImportRequests requests;
};
