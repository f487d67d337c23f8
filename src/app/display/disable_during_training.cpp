/*
 * Disables a list of controls for the length of a ride and afterwards enables just those it had
 * disabled itself. disableAll prunes the list to that set and enableAllAndClear works from what is
 * left, so the two belong together in that order, after the controls were added.
 */
#include "app/display/disable_during_training.h"

#include <QAction>
#include <QWidget>

namespace {

// Null or any other kind of object reads as disabled, so disableAll drops it. A widget inside a
// disabled parent reads as disabled too.
bool isEnabled(const QObject* control) {
  if (const auto* widget = qobject_cast<const QWidget*>(control)) return widget->isEnabled();
  if (const auto* action = qobject_cast<const QAction*>(control)) return action->isEnabled();
  return false;
}

void setEnabled(QObject* control, bool enabled) {
  if (auto* widget = qobject_cast<QWidget*>(control)) widget->setEnabled(enabled);
  else if (auto* action = qobject_cast<QAction*>(control)) action->setEnabled(enabled);
}

}  // namespace

const QStringList& TDisableDuringTraining::rideControls() {
  static const QStringList controls{
      "btWizardRider", "btWizardNewRider", "btHelpTutorial", "mHelpTutorial",
      "cbConnectionsRider1", "cbConnectionsRider2",
      "cbConnectionsTrainer1", "eConnectionsTrainer1", "btConnectionsTrainer1Remove",
      "cbConnectionsPower1", "eConnectionsPower1", "btConnectionsPower1Remove",
      "cbConnectionsTrainer2", "eConnectionsTrainer2", "btConnectionsTrainer2Remove",
      "cbConnectionsPower2", "eConnectionsPower2", "btConnectionsPower2Remove",
      "btConnectionsNewRider", "btConnectionsDeleteRider",
      "cbRSRider1", "cbRSRider2", "cbRSTrainer1", "cbRSTrainer2", "cbRSPower1", "cbRSPower2",
      "btExerciseNew", "btLegClear", "iEditorW1", "iEditorW2", "iEditorW3", "btSEFTP2Watt",
      "playfilesPopupPlay"};
  return controls;
}

void TDisableDuringTraining::disableAll() {
  // Counting down keeps removeAt from shifting entries still to be visited. A second call before
  // enableAllAndClear would find the controls disabled and drop them from the list.
  for (int i = controls_.size() - 1; i >= 0; --i) {
    QObject* object = control(controls_[i]);
    if (isEnabled(object)) setEnabled(object, false);
    else controls_.removeAt(i);
  }
}

void TDisableDuringTraining::enableAllAndClear() {
  for (int i = controls_.size() - 1; i >= 0; --i)
    setEnabled(control(controls_[i]), true);
  controls_.clear();
}
