#pragma once
// What importing one file came to. The importer reads the file and builds
// the workout; what the window does afterwards (offering media, laying the
// quick panel out) follows from the outcome in the library's import adapter
// (src/app/library/workout_import_adapter.h).

#include "model/workout/import/import_steps.h"

#include <QString>
#include <QStringList>

class TExercise;

struct TImportOutcome {
  // The file went to the platforms' JSON readers rather than to the text
  // formats (ERG, MRC, ZWO).
  bool json = false;
  // False when the file could not be read: its error was posted and nothing
  // else happened.
  bool fileRead = false;
  // The reader's result code; kImportFailed also when no reader took the
  // file.
  int result = kImportFailed;
  // The window's current workout afterwards; nullptr when there is none.
  TExercise* exercise = nullptr;
  // The texts posted on the way (already shown by the window), in order.
  QStringList messages;
  // The library code ("[CODE:…]") the imported workout's name gave; empty
  // when it gave none.
  QString libraryCode;
};
