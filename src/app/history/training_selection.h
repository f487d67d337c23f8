#pragma once
// Which training the training tab shows: rider 1's, rider 2's or the loaded
// one. The loaded training is a stored training opened from disk, the
// training of a rider just stored after a ride, or, when neither is there,
// a preview of the current workout whose laps carry its planned targets.
// The selection lives in one field (the hidden radio group of the page);
// the three header buttons, the action buttons and the edits are state the
// page paints.
//
// Main thread only.

#include <QString>

#include <array>
#include <functional>
#include <memory>

class TExercise;
class TRider;
class TTraining;
class TTrainingStore;

// One rider as the selection sees him.
struct TSelectionRider {
  TTraining* training = nullptr;  // his training of the current ride; not owned
  bool set = false;               // he takes part and his training exists
  const TRider* rider = nullptr;
  bool active = false;            // his connection box is ticked
  int ftp = -1, ftp5s = -1, ftp1m = -1, maxBPM = -1;
  bool takesPart() const { return set && training != nullptr; }
};

struct TSelectionHooks {
  std::function<TSelectionRider(int index)> rider;
  // The current workout; null when none is loaded.
  std::function<TExercise*()> exercise;
  // Shows a training on the tab (forced); tag names the caller in the log.
  std::function<void(TTraining* training, const QString& tag)> display;
  // Sets the display options from a rider's choice (null: the configuration's).
  std::function<void(const TRider* rider, int riderNumber)> setDisplayOptions;
  std::function<void(const QString& text)> showError;
  // Redraws the workout chart with a stored training's done parts.
  std::function<void(TTraining* training)> refreshExerciseDisplay;
  // Whether the training tab is the active page (log only).
  std::function<bool()> tabActive;
  // The state changed: the page paints it.
  std::function<void()> changed;
  // The folds of the page for an event after the previous one (the page
  // lays itself out again when one changed).
  std::function<void(int trigger, int previousTrigger, bool riderRuns)> arrangeFolds;
  // The header's panels for an event (a rider's training runs; one was
  // stopped or the loaded training is stored).
  std::function<void(int trigger, bool riderRuns, bool stoppedOrStored)> arrangePanels;
};

// A header button.
struct TSelectButton {
  bool enabled = false;
  bool shown = true;
  bool checked = false;  // its picture: "CheckedL", else "UncheckedL"
  int share = 1;         // it shares the header's width with 1, 2 or 3 buttons
  QString caption;
  QString picture() const { return checked ? QStringLiteral("CheckedL") : QStringLiteral("UncheckedL"); }
};

// An action button with its picture.
struct TActionButton {
  bool enabled = false;
  QString picture;
  QString tag;  // the Upload button's platform mark
};

class TTrainingSelection {
public:
  enum TShown { rider1 = 0, rider2 = 1, loaded = 2 };
  // The events that arrange the header (displayRBTraining).
  enum TTrigger {
    kStoredOpened = 1, kTrainingsCreated = 2, kLoadedReset = 3, kRideStarts = 4,
    kWorkoutPrepared = 5, kSideMenu = 6, kRider1Stored = 7, kRider2Stored = 8
  };

  TTrainingSelection(TTrainingStore& store, TSelectionHooks hooks);

  // ---- state the page paints ---------------------------------------------------------
  TShown checked = loaded;  // the hidden radio group
  std::array<TSelectButton, 3> buttons;  // rider 1, rider 2, loaded
  TActionButton btDelete, btSave, btShare, btExport, btUpload;
  bool editsEnabled = false;
  int lastFromPlayValue = -1;
  // The header's " Auto Switch": during a ride with two riders the tab alternates.
  bool autoSwitch = false;

  // ---- the radio buttons' change handlers and the header buttons ---------------------
  void showTrainingOfRider(int index, bool redisplay);
  void rbTrainingLoadedXChange();
  void rbTrainingRiderClick(int index);
  void rbTrainingLoadedClick();
  // Redisplays the selected training without forcing.
  void refreshTrainingDisplay();
  // Whether the rider takes part in the ride with his training.
  bool takesPart(int index) const { return riderOf(index).takesPart(); }
  // A rider's training runs and is not stored yet.
  bool rideUnstored() const;
  // The training the selection shows now; null when none.
  TTraining* selectedTraining() const;

  // ---- the loaded training ----------------------------------------------------------
  void ResetLoadedTraining();
  void freeLoadedTraining();
  // After a stored training was opened: selects it, or shows the message.
  void displayTrainingPage(const QString& message);
  // A workout was loaded: unless the loaded training is kept, the preview
  // of the new workout replaces it.
  void workoutPrepared(bool keepLoadedTraining);
  // Arranges the selection buttons for an event; true when it changed the selection.
  bool displayRBTraining(int trigger);

  // Checks a radio button without running its change handler.
  void check(TShown shown);
  // The Save button after an edit: enabled while a loaded training exists.
  void editChanged();
  // The selected training was written: its actions follow its files, Save is done.
  void trainingWritten();
  // The page paints the buttons' state again.
  void refreshButtons() { notify(); }
  // The Upload button's mark from the display.
  void setUploadMark(const QString& tag, const QString& picture, bool enabled);

private:
  TSelectionRider riderOf(int index) const;
  bool ridesNow() const;
  void setActions(const TTraining* training);
  void disableActions();
  void replaceLoaded(std::shared_ptr<TTraining> training);
  std::shared_ptr<TTraining> previewFor(const TSelectionRider* rider, TExercise& exercise) const;
  void notify();

  TTrainingStore& store;
  TSelectionHooks hooks;
  bool inResetLoadedTraining = false;
};
