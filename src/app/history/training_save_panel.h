#pragma once
// The store chain on the window's save/open panel: a rider's training is
// offered for saving in the panel's save-file mode (follow-ups 7 and 8), the
// loaded training from the trainings page (21), and a stored training is
// opened as the loaded one (11). OK and Cancel of these codes run the
// chain's own steps; the panel is modeless, so each step opens the next
// panel or question from inside the one just answered.
//
// Main thread only.

#include "app/history/training_store.h"

#include <QStringList>

#include <map>

class TSaveOpenPanel;

class TTrainingSavePanel {
public:
  // Registers the follow-ups 7, 8, 11 and 21 with the panel.
  TTrainingSavePanel(TSaveOpenPanel& panel, TTrainingStore& store);

  // Opens the panel for a training to save.
  void show(const TSaveOpenRequest& request);
  // Opens the panel on the trainings folder to choose a stored training.
  void openTraining();

  // The columns Duration, Rider, Date and Workout the open panel lists for a
  // training file (its header only is read); empty when it cannot be read.
  static QStringList trainingColumns(const TTrainingStore& store, const QString& file);

private:
  TSaveOpenPanel& panel;
  TTrainingStore& store;
  // The name each code proposed: Cancel leaves it on the unsaved training.
  std::map<int, QString> proposed;
};
