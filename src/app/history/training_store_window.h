#pragma once
// The store chain's side of the window as the program wires it today: the
// question panel, the training page, a save dialog until the save panel of
// the library arrives, the connections file and the main configuration.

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

struct TTrainingStoreServices {
  // The chosen file, empty when cancelled.
  std::function<QString(const QString& title, const QString& folder, const QString& filter,
                        const QString& proposedName)>
      saveFileDialog;
  std::function<void()> saveConnections;
  std::function<void(const std::map<QString, QString>&)> saveConfigKeys;
  std::function<void()> showTrainingsTab;
};

class TTrainingStoreWindow : public ITrainingStoreWindow {
public:
  TTrainingStoreWindow(TQuestionPanel& questions, TTrainingPage& page,
                       TTrainingStoreServices services);
  void bind(TTrainingStore& store) { this->store = &store; }

  void showSaveOpen(const TSaveOpenRequest& request) override;
  void showQuestion(const QString& text, int yesCode, int noCode, std::any object) override;
  void displayTraining(TTraining* training, bool forceFull, const QString& callerTag,
                       bool afterSave, bool evenIfHidden) override;
  void saveConnections() override;
  void applyFtp(int riderIndex, int value, bool isRun) override;
  void saveConfigKeys(const std::map<QString, QString>& keys) override;
  void saveExercise(TExercise& exercise) override;
  void showTrainingsTab() override;

private:
  TQuestionPanel& questions;
  TTrainingPage& page;
  TTrainingStoreServices services;
  TTrainingStore* store = nullptr;
};
