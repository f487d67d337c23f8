#pragma once
// The trainings page's Save and Upload buttons and the rider-name edit:
// Save writes the loaded training with the header's edits; Upload queues
// the shown training for the rider's training platforms (saving a loaded
// training that was never stored first) or, when the training carries a
// platform's mark, opens that platform's page; typing a platform's name into
// the rider name takes that platform's mark off the loaded training.
//
// Main thread only.

#include "app/history/training_header.h"

#include <QString>

#include <optional>

class TTrainingSelection;
class TTrainingStore;
class TTrainingUploadList;

// What the buttons need of the training platforms.
class ITrainingPlatforms {
public:
  virtual ~ITrainingPlatforms() = default;
  // Opens the web page of the platform an upload mark names ("STRAVA", "TP", ...).
  virtual void openPlatformPage(const QString& tag) = 0;
};

class TTrainingActions {
public:
  TTrainingActions(TTrainingStore& store, TTrainingSelection& selection,
                   TTrainingUploadList& uploads, ITrainingPlatforms* platforms = nullptr);

  // Save (withTcx: Ctrl was held). Empty, or the edit that holds no number.
  QString btTrainingsSaveClick(const TTrainingEdits& edits, bool withTcx = false);
  // Upload: the upload queue gets the shown training's entries; the
  // deferred-action worker asks the rider about them.
  void btTrainingsUploadClick(const TTrainingEdits& edits);
  // The rider-name edit was left: the text the edit shows now, or nothing
  // when it stays as typed.
  std::optional<QString> eTrainingsRiderNameExit(const QString& text, const TTrainingEdits& edits);

private:
  TTrainingStore& store;
  TTrainingSelection& selection;
  TTrainingUploadList& uploads;
  ITrainingPlatforms* platforms;
};
