#pragma once
// The store chain's side of the window as the program wires it today: the
// question panel, the training page, the save/open panel, the connections
// file and the main configuration.

#include "app/history/training_store.h"

#include <functional>

class TConfigList;
class TQuestionPanel;
class TTrainingPage;
struct TShellFolders;
struct TStorageStartSettings;

// The folders the chain stores into, from the configuration ("MyTrainingsDirectory",
// "MyExerciseDirectory", placeholders resolved) and the program's roots.
TStoreFolders storeFoldersOf(const TConfigList& config, const TShellFolders& folders,
                             const TStorageStartSettings& storage);

class TTrainingSavePanel;
class TTrainingSelection;

struct TTrainingStoreServices {
  std::function<void()> saveConnections;
  std::function<void(const std::map<QString, QString>&)> saveConfigKeys;
  std::function<void()> showTrainingsTab;
  // Saves a workout under its file name with the library's bookkeeping;
  // false (or empty): it is written here directly.
  std::function<bool(TExercise& exercise)> saveExercise;
};

class TTrainingStoreWindow : public ITrainingStoreWindow {
public:
  TTrainingStoreWindow(TQuestionPanel& questions, TTrainingPage& page,
                       TTrainingStoreServices services);
  void bind(TTrainingStore& store) { this->store = &store; }
  // The save/open panel the chain's trainings are offered in.
  void attachPanel(TTrainingSavePanel& panel) { savePanel = &panel; }
  // The tab's choice of the shown training.
  void attachSelection(TTrainingSelection* selection) { this->selection = selection; }

  void showSaveOpen(const TSaveOpenRequest& request) override;
  void showQuestion(const QString& text, int yesCode, int noCode, std::any object) override;
  void displayTraining(TTraining* training, bool forceFull, const QString& callerTag,
                       bool afterSave, bool evenIfHidden) override;
  void saveConnections() override;
  void applyFtp(int riderIndex, int value, bool isRun) override;
  void saveConfigKeys(const std::map<QString, QString>& keys) override;
  void saveExercise(TExercise& exercise) override;
  void showTrainingsTab() override;
  void showError(const QString& text) override;
  void displayTrainingPage(const QString& message) override;
  void showStoredRider(int riderIndex) override;
  void loadedTrainingSaved() override;
  void afterCancelledSave(const TTraining& training) override;

private:
  TQuestionPanel& questions;
  TTrainingPage& page;
  TTrainingStoreServices services;
  TTrainingStore* store = nullptr;
  TTrainingSavePanel* savePanel = nullptr;
  TTrainingSelection* selection = nullptr;
};
