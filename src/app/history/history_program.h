#pragma once
// The training history as the program wires it: the tab's choice of the
// shown training, its buttons and edits, the store chain's window side and
// the workout an opened training brings, over what the program lends
// (riders, the current workout, the library's loading, the upload question's
// flag, the support mails).
//
// Main thread only.

#include "app/history/history_look.h"
#include "app/history/training_actions.h"
#include "app/history/training_files.h"
#include "app/history/training_folds.h"
#include "app/history/training_header.h"
#include "app/history/training_selection.h"

#include <functional>
#include <memory>

class TDeviceList;
class TTrainingPage;
class TTrainingStore;
class TTrainingStoreWindow;
class TTrainingUploadList;

struct THistoryHooks {
  // The ride's rider (his training, profile and reference values).
  std::function<TSelectionRider(int index)> rider;
  std::function<TExercise*()> exercise;
  // The ride's current sequence follows a route and has exactly one leg.
  std::function<bool()> singleLegRoute;
  // The opened training's workout (see TTrainingWorkouts).
  std::function<bool()> workoutRidden;
  std::function<void(const QString& filename, const QString& sportType)> loadWorkout;
  std::function<void()> redrawWorkout;
  // A rider by id; null when unknown.
  std::function<TRider*(const QString& riderID)> findRider;
  // The riders (with their display choices) are saved.
  std::function<void()> saveRiders;
  // The main configuration keeps the last display choice.
  std::function<void(const QString& stored)> storeDisplayInfo;
  std::function<bool()> activated;
  std::function<bool()> ctrlHeld;
  std::function<bool()> tabActive;
  // The store chain ended (true) or began (false): the upload question waits for it.
  std::function<void(bool finished)> finishChanged;
  // A failure report to the support mailbox (subject, message); sent only
  // while automatedSendLogs says the rider allows automatic mails.
  std::function<void(const QString& subject, const QString& message)> failureMail;
  std::function<bool()> automatedSendLogs;
  std::function<void(const QString& text)> showError;
  // The look of the style in use.
  std::function<THistoryLook()> look;
  // The window's zoom factor (1 at 100 %).
  std::function<double()> zoom;
  const TDeviceList* devices = nullptr;
  ITrainingPlatforms* platforms = nullptr;
  // The file buttons' panel and questions; without a panel they do nothing.
  TSaveOpenPanel* saveOpen = nullptr;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void()> tabClickCheck;
  std::function<QString()> downloadsFolder;
  std::function<bool()> exportByMail;
  std::function<QString()> replyTo;
  // The training page's fold keys in the main configuration.
  TTrainingFoldConfig foldConfig;
};

class THistoryProgram {
public:
  THistoryProgram(TTrainingStore& store, TTrainingPage& page, TTrainingStoreWindow& window,
                  TTrainingUploadList& uploads, THistoryHooks hooks);
  ~THistoryProgram();

  TTrainingSelection& selection() { return selection_; }
  TTrainingActions& actions() { return actions_; }
  // Null without the save/open panel.
  TTrainingFiles* files() { return files_.get(); }

  // ---- the training tab during a ride ------------------------------------------------
  // The ride's clock has combined new samples: the tab, when it is the active page,
  // shows the chosen rider's running training (or, with " Auto Switch", the other
  // rider's), rewriting only the rows from the running lap on.
  void rideRefresh();
  // A lap was closed by hand: the tab shows it at once when it shows that rider.
  void lapTaken(int rider);

private:
  // The rider's training when it belongs to the ride and has been started.
  TTraining* runningTraining(int rider) const;
  bool tabShown() const { return hooks.tabActive && hooks.tabActive(); }

  TTrainingStore& store;
  TTrainingPage& page;
  TTrainingStoreWindow& window;
  THistoryHooks hooks;
  std::unique_ptr<TKnownDevices> devices;
  TTrainingSelection selection_;
  TTrainingActions actions_;
  std::unique_ptr<TTrainingFiles> files_;
};
