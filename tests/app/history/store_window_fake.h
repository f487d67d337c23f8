#pragma once
// The store chain's window for tests that only look at the panels it
// opens, the errors it shows and the loaded training's saves.

#include "app/history/training_store.h"

#include <QStringList>

#include <vector>

struct TRecordingStoreWindow : ITrainingStoreWindow {
  void showSaveOpen(const TSaveOpenRequest& request) override { panels.push_back(request); }
  void showQuestion(const QString&, int, int, std::any) override {}
  void displayTraining(TTraining*, bool, const QString&, bool, bool) override {}
  void saveConnections() override {}
  void applyFtp(int, int, bool) override {}
  void saveConfigKeys(const std::map<QString, QString>&) override {}
  void saveExercise(TExercise&) override {}
  void showError(const QString& text) override { errors << text; }
  void displayTrainingPage(const QString&) override {}
  void loadedTrainingSaved() override { ++saved; }
  std::vector<TSaveOpenRequest> panels;
  QStringList errors;
  int saved = 0;
};
