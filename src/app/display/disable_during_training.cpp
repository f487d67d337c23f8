#include "app/display/disable_during_training.h"

#include <QWidget>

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
      "btExerciseNew", "btLegClear", "iEditorW1", "iEditorW2", "iEditorW3", "btSEFTP2Watt"};
  return controls;
}

void TDisableDuringTraining::disableAll() {
  for (int i = controls_.size() - 1; i >= 0; --i) {
    QWidget* widget = control(controls_[i]);
    if (widget && widget->isEnabled()) widget->setEnabled(false);
    else controls_.removeAt(i);
  }
}

void TDisableDuringTraining::enableAllAndClear() {
  for (int i = controls_.size() - 1; i >= 0; --i)
    if (QWidget* widget = control(controls_[i])) widget->setEnabled(true);
  controls_.clear();
}
