/*
 * Decides what a training page shows: which of two areas are folded, the matching fold pictures,
 * the header panels and the button widths. Events go through arrange and clicks through the two
 * toggle methods; both raise a counter when a flag changes. The panel and width functions hold no
 * state and work from their arguments alone.
 */
#include "app/history/training_folds.h"

#include "app/history/training_selection.h"
#include "foundation/mlog.h"

#include <algorithm>

namespace {

const QString kLeftFold = QStringLiteral("TrainingLeftFold");
const QString kRightFold = QStringLiteral("TrainingRightFold");

}  // namespace

bool TTrainingFolds::arrange(int trigger, int previousTrigger, bool riderRuns) {
  if (trigger == TTrainingSelection::kSideMenu) return false;
  bool changed = false;
  if (trigger == TTrainingSelection::kRideStarts) {
    // Without a read hook both folds count as wanted. A stored false leaves the area as it is and
    // doesn't unfold it.
    const auto flag = [this](const QString& key) { return !config.read || config.read(key, true); };
    if (flag(kLeftFold) && !lapsFolded) lapsFolded = changed = true;
    if (flag(kRightFold) && !hideBPMWattRect) hideBPMWattRect = changed = true;
  } else if (trigger != previousTrigger && !riderRuns) {
    // Has to be worked out before the next line clears both flags.
    changed = lapsFolded || hideBPMWattRect;
    lapsFolded = hideBPMWattRect = false;
  }
  // Counts once even when both folds changed together.
  if (changed) ++changes;
  if (changed)
    mlog::info(QString("Training folds (%1): %2 %3")
                   .arg(trigger)
                   .arg(lapsFolded ? "true" : "false", hideBPMWattRect ? "true" : "false"));
  return changed;
}

void TTrainingFolds::iTrainingLapFoldClick(bool user, bool rideUnstored) {
  lapsFolded = !lapsFolded;
  ++changes;
  // Stores the state after the toggle, which arrange reads at the next ride start.
  if (user && rideUnstored && config.store) config.store(kLeftFold, lapsFolded);
}

void TTrainingFolds::iTrainingWattBPMFoldClick(bool user, bool rideUnstored) {
  hideBPMWattRect = !hideBPMWattRect;
  ++changes;
  if (user && rideUnstored && config.store) config.store(kRightFold, hideBPMWattRect);
}

QString TTrainingFolds::lapFoldPicture(bool hover) const {
  if (hover) return lapsFolded ? "BrowserForwardH" : "BrowserBackwardH";
  return lapsFolded ? "BrowserForwardA" : "BrowserBackwardA";
}

// Mirrors the left fold's arrows: folded shows "Backward" here, "Forward" there.
QString TTrainingFolds::wattBPMFoldPicture(bool hover) const {
  if (hover) return hideBPMWattRect ? "BrowserBackwardH" : "BrowserForwardH";
  return hideBPMWattRect ? "BrowserBackwardA" : "BrowserForwardA";
}

TTrainingHeaderPanels TTrainingHeaderPanels::of(int trigger, bool riderRuns,
                                                bool stoppedOrStored) {
  // A running ride wins over a stored training. lapShown keeps its default false in all three
  // results.
  if (riderRuns) return {false, false, 0};
  if (stoppedOrStored) return {true, true, 60};
  const bool afterStore =
      trigger == TTrainingSelection::kRider1Stored || trigger == TTrainingSelection::kRider2Stored;
  return {afterStore, true, 40};
}

TTrainingButtonWidths TTrainingButtonWidths::of(int tabWidth, bool actionPanelShown,
                                                int shareRight, int optionsWidth) {
  // With tab 1000, share edge 300 and options 200, w is 465: one button gets 300 (capped), two get
  // 218 each, three 144.
  const double w = actionPanelShown ? tabWidth - (shareRight + 20) - optionsWidth - 15
                                    : tabWidth - optionsWidth - 20;
  TTrainingButtonWidths widths;
  widths.one = std::min(300.0, w - 25);
  widths.two = std::min(300.0, (w - 4 - 25) / 2);
  widths.three = std::min(300.0, (w - 8 - 25) / 3);
  return widths;
}
