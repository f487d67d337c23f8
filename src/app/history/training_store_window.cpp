/*
 * Carries out what the training store asks of the user interface: calls go on to the question
 * panel, the training page, the save/open panel, the tab's selection or a callback in services.
 * The store, savePanel and selection pointers start null and are set after construction through
 * bind, attachPanel and attachSelection, so the methods test the one they need and do less, or
 * nothing, without it. storeFoldersOf stands apart from the class and turns the configuration and
 * the shell's roots into the store's paths.
 */
#include "app/history/training_store_window.h"

#include "app/history/training_page.h"
#include "app/history/training_save_panel.h"
#include "app/history/training_selection.h"
#include "app/shell/question_panel.h"
#include "app/shell/shell_state.h"
#include "app/shell/start_settings.h"
#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/training/training.h"
#include "model/workout/exercise.h"


namespace {

// A configured folder: stored with placeholders for the program's roots.
QString folderOf(const TConfigList& config, const QString& key, const QString& defaultFolder,
                 const TShellFolders& folders) {
  QString folder = config.getStringValue(key, defaultFolder, false);
  // An empty value falls back to the default as well, so a blank entry still yields a folder.
  if (folder.isEmpty()) folder = defaultFolder;
  // The backslash is part of the match, so each root must bring its own closing separator:
  // "{appPath}\rides" with the root "C:\app\" becomes "C:\app\rides".
  folder.replace("{programData}\\", folders.appPathRef).replace("{appPath}\\", folders.appPath);
  // Comes last because the placeholders are matched together with their backslash, which an
  // earlier adjustment could have changed.
  return TFileUtils::adjustFilenameToOS(folder);
}

}  // namespace

TStoreFolders storeFoldersOf(const TConfigList& config, const TShellFolders& folders,
                             const TStorageStartSettings& storage) {
  TStoreFolders result;
  result.trainings =
      folderOf(config, "MyTrainingsDirectory", folders.appPathRef + "myTrainings", folders);
  result.ownWorkouts =
      folderOf(config, "MyExerciseDirectory", folders.appPathRef + "myExercises", folders);
  result.appPath = folders.appPath;
  result.programData = folders.appPathRef;
  result.externalDevice1 = storage.externalDevice1;
  result.externalDevice2 = storage.externalDevice2;
  return result;
}

TTrainingStoreWindow::TTrainingStoreWindow(TQuestionPanel& questions, TTrainingPage& page,
                                           TTrainingStoreServices services)
    : questions(questions), page(page), services(std::move(services)) {}

void TTrainingStoreWindow::showSaveOpen(const TSaveOpenRequest& request) {
  if (savePanel != nullptr) savePanel->show(request);
}

void TTrainingStoreWindow::showQuestion(const QString& text, int yesCode, int noCode,
                                        std::any object) {
  questions.showQuestion(text, yesCode, noCode, std::move(object));
}

void TTrainingStoreWindow::displayTraining(TTraining* training, bool forceFull,
                                           const QString& callerTag, bool afterSave,
                                           bool evenIfHidden) {
  // Refreshed on each call, and false without a bound store. The view reads the flag when a
  // display runs, not when it is asked for.
  page.view().skipDisplayTraining = store != nullptr && store->skipDisplayTraining;
  page.view().displayTraining(training, forceFull, callerTag, afterSave, evenIfHidden);
}

void TTrainingStoreWindow::saveConnections() {
  if (services.saveConnections) services.saveConnections();
}

void TTrainingStoreWindow::applyFtp(int riderIndex, int value, bool /*isRun*/) {
  // A run's value is its threshold pace in seconds, kept in the same field.
  if (store == nullptr || riderIndex < 0 || riderIndex > 1) return;
  TRider* rider = store->riders[riderIndex].rider;
  if (rider == nullptr || value < 1) return;
  // The other details are handed back as they read now, so the threshold is the only new one.
  rider->checkForNewRiderDetails(rider->getMaxBPM(0), value, rider->getWeight(0),
                                 rider->getHeight(0));
}

void TTrainingStoreWindow::saveConfigKeys(const std::map<QString, QString>& keys) {
  if (services.saveConfigKeys) services.saveConfigKeys(keys);
}

void TTrainingStoreWindow::saveExercise(TExercise& exercise) {
  if (services.saveExercise && services.saveExercise(exercise)) return;
  // The direct write takes its folders from the store, so it needs a bound one.
  if (store == nullptr) return;
  const TStoreFolders& folders = store->folders;
  exercise.saveAs(folders.appPath, folders.programData, folders.externalDevice1,
                  folders.externalDevice2);
}

void TTrainingStoreWindow::showTrainingsTab() {
  if (services.showTrainingsTab) services.showTrainingsTab();
}

void TTrainingStoreWindow::showError(const QString& text) {
  questions.showInfo(text, TInfoType::error);
}

void TTrainingStoreWindow::displayTrainingPage(const QString& message) {
  if (selection != nullptr) {
    selection->displayTrainingPage(message);
    selection->displayRBTraining(TTrainingSelection::kStoredOpened);
    return;
  }
  mlog::info("displayTrainingPage: " + message);
  if (!message.isEmpty()) showError(message);
  // Forced and allowed while hidden, so the view takes the training even when its tab is not in
  // front.
  if (store != nullptr && store->loadedTraining)
    page.view().displayTraining(store->loadedTraining.get(), true, "O", false, true);
}

void TTrainingStoreWindow::showStoredRider(int riderIndex) {
  if (selection == nullptr) return;
  if (!selection->takesPart(riderIndex)) {
    // Not a training of this ride (any more): it is shown as the loaded one.
    selection->rbTrainingLoadedClick();
    return;
  }
  // Index 0 is rider 1; another index that takes part is handled as rider 2.
  const auto shown = riderIndex == 0 ? TTrainingSelection::rider1 : TTrainingSelection::rider2;
  selection->check(shown);
  selection->displayRBTraining(riderIndex == 0 ? TTrainingSelection::kRider1Stored
                                               : TTrainingSelection::kRider2Stored);
  selection->showTrainingOfRider(riderIndex, false);
}

void TTrainingStoreWindow::loadedTrainingSaved() {
  if (selection == nullptr) return;
  // The written training has its files now: its upload mark, Upload and
  // Export follow them.
  if (store != nullptr && store->loadedTraining)
    page.view().displayTraining(store->loadedTraining.get(), false, "W", false, false);
  // Called even when the view skipped the display above because the tab is hidden.
  selection->trainingWritten();
}

void TTrainingStoreWindow::afterCancelledSave(const TTraining& training) {
  if (selection == nullptr) return;
  selection->btSave = {true, "SaveA", {}};
  bool values = false;
  {
    // The three values are read together under the training's mutex, and the block releases it
    // before the buttons are refreshed.
    TTrainingGuard guard(training.mutex());
    // One positive value is enough: 0 watt, 0 rpm and 120 bpm still bring back Upload and Export.
    values = training.watt > 0 || training.rpm > 0 || training.bpm > 0;
  }
  if (values) {
    selection->btUpload = {true, "Upload", {}};
    selection->btExport = {true, "tcxA", {}};
  }
  // Comes after all the button states are set, so one refresh covers them.
  selection->refreshButtons();
}
