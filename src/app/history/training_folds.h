#pragma once
// The training page's two folds (the laps grid on the left, the Watt and
// BPM pictures on the right) and the widths of its training-choice buttons.
// When a ride starts, the folds follow the configuration ("TrainingLeftFold",
// "TrainingRightFold", both true by default); any other event of the page
// unfolds, unless it repeats the last one or a rider's training runs. A
// fold the rider clicks during a ride becomes the configuration's choice
// for the next ride.
//
// Main thread only.

#include <QString>

#include <functional>

struct TTrainingFoldConfig {
  // A Boolean key of the main configuration (its default when unset).
  std::function<bool(const QString& key, bool defaultValue)> read;
  // Stores the key and marks the configuration changed.
  std::function<void(const QString& key, bool value)> store;
};

class TTrainingFolds {
public:
  explicit TTrainingFolds(TTrainingFoldConfig config = {}) : config(std::move(config)) {}

  bool lapsFolded = false;       // the laps grid is hidden
  bool hideBPMWattRect = false;  // the Watt/BPM pictures are hidden
  // Counts the changes of the two folds, whoever made them (the page's
  // layout tells its own folds from others' by it).
  int changes = 0;

  // The fold step of an event (trigger) after the previous one; true when
  // a fold changed, so the page is laid out again.
  bool arrange(int trigger, int previousTrigger, bool riderRuns);
  // A click on a fold (user: the rider clicked; rideUnstored: a rider's
  // training runs and is not stored, so the choice is kept for next time).
  void iTrainingLapFoldClick(bool user, bool rideUnstored);
  void iTrainingWattBPMFoldClick(bool user, bool rideUnstored);
  // The fold pictures, shown and hovered.
  QString lapFoldPicture(bool hover) const;
  QString wattBPMFoldPicture(bool hover) const;

  void setConfig(TTrainingFoldConfig value) { config = std::move(value); }

private:
  TTrainingFoldConfig config;
};

// The header's two panels for the state of the ride: the action buttons
// and the information panel (edits, date and device lines) give way to the
// running ride; they show at full height for a stopped ride or a stored
// training; otherwise the information shows low, the actions only after a
// rider's training was stored.
struct TTrainingHeaderPanels {
  bool actionShown = true;
  bool infoShown = true;
  int infoHeight = 60;
  // The header's Lap: only while a rider's training runs along a route
  // sequence of one leg (other rides have their laps in the legs).
  bool lapShown = false;
  bool operator==(const TTrainingHeaderPanels&) const = default;
  // riderRuns: a rider's training runs; stoppedOrStored: a rider's training
  // was stopped or the loaded training is stored.
  static TTrainingHeaderPanels of(int trigger, bool riderRuns, bool stoppedOrStored);
};

// The widths the training-choice buttons share: the page's width less the
// action panel (up to the Share button's right edge, when shown) and the
// display-options box.
struct TTrainingButtonWidths {
  double one = 0, two = 0, three = 0;
  static TTrainingButtonWidths of(int tabWidth, bool actionPanelShown, int shareRight,
                                  int optionsWidth);
};
