#pragma once
// The window's side of importing a workout file: the importer reads the file
// and builds the workout, then the adapter does what the window does with the
// outcome.

#include "model/workout/import/import_outcome.h"

#include <QString>

class TWorkoutImporter;

// What the adapter needs of the main window.
class IWorkoutImportWindow {
public:
  virtual ~IWorkoutImportWindow() = default;
  // Offers the media selector (does nothing unless videos are enabled).
  virtual void showMediaSelector() = 0;
  virtual void rearrangeQuickPanel() = 0;
};

class TWorkoutImportAdapter {
public:
  TWorkoutImportAdapter(TWorkoutImporter& importer, IWorkoutImportWindow& window)
      : importer_(importer), window_(window) {}

  // Imports one file and shows the outcome.
  TImportOutcome importWorkoutFile(const QString& path);
  // Media are offered for a workout read from a text format, and for a JSON
  // file whose workout named a library code (the JSON readers offer media
  // themselves for a workout they imported); the quick panel is laid out
  // again whenever the file could be read.
  void present(const TImportOutcome& outcome);

private:
  TWorkoutImporter& importer_;
  IWorkoutImportWindow& window_;
};
