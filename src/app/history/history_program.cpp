/*
 * Connects the training store, the page, the store window, the selection and the button actions by
 * filling their callback structs from the lent hooks. The constructor installs the callbacks and
 * pointers, and the destructor takes them back out, because the store, page and window are held by
 * reference and live on. During a ride, rideRefresh and lapTaken look up the running training of
 * the chosen rider and have the page redraw it.
 */
#include "app/history/history_program.h"

#include "app/history/training_page.h"
#include "app/history/training_store.h"
#include "app/history/training_store_window.h"
#include "foundation/mlog.h"
#include "model/training/training.h"

namespace {

// The lambdas hold the page by reference, so the page must outlive the selection that keeps them.
TSelectionHooks selectionHooks(const THistoryHooks& hooks, TTrainingPage& page) {
  TSelectionHooks result;
  result.rider = hooks.rider;
  result.exercise = hooks.exercise;
  // The true asks for the full display; rideRefresh passes false there to rewrite just the tail of
  // the rows.
  result.display = [&page](TTraining* training, const QString& tag) {
    page.view().displayTraining(training, true, tag, false, false);
  };
  result.setDisplayOptions = [&page](const TRider* rider, int riderNumber) {
    page.setCbTrainingsDisplayInfo(rider, riderNumber);
  };
  result.showError = hooks.showError;
  result.tabActive = hooks.tabActive;
  result.changed = [&page] { page.syncSelection(); };
  result.arrangeFolds = [&page](int trigger, int previous, bool riderRuns) {
    page.arrangeFolds(trigger, previous, riderRuns);
  };
  result.arrangePanels = [&page, singleLegRoute = hooks.singleLegRoute](int trigger, bool riderRuns,
                                                                        bool stoppedOrStored) {
    TTrainingHeaderPanels panels = TTrainingHeaderPanels::of(trigger, riderRuns, stoppedOrStored);
    // TTrainingHeaderPanels::of knows nothing of the route, so the lap panel is decided here; an
    // empty singleLegRoute hook counts as no.
    panels.lapShown = riderRuns && singleLegRoute && singleLegRoute();
    page.setHeaderPanels(panels);
  };
  return result;
}

}  // namespace

// The argument is moved into the member hooks first, and the later initialisers read the member.
// The declaration order in the class must therefore keep hooks ahead of devices, selection_ and
// actions_.
THistoryProgram::THistoryProgram(TTrainingStore& store, TTrainingPage& page,
                                 TTrainingStoreWindow& window, TTrainingUploadList& uploads,
                                 THistoryHooks pHooks)
    : store(store), page(page), window(window), hooks(std::move(pHooks)),
      devices(hooks.devices ? std::make_unique<TKnownDevices>(*hooks.devices) : nullptr),
      selection_(store, selectionHooks(hooks, page)),
      actions_(store, selection_, uploads, hooks.platforms) {
  store.workouts = {hooks.workoutRidden, hooks.loadWorkout, hooks.redrawWorkout};
  store.finishChanged = hooks.finishChanged;
  store.displayRBTraining = [this](int trigger) { selection_.displayRBTraining(trigger); };
  // The permission is asked at the moment of the failure, so a changed setting counts at once. A
  // missing hook is treated like a refusal, and the subject alone is logged.
  store.failureMail = [this](const QString& subject, const QString& message) {
    if (!this->hooks.failureMail || !this->hooks.automatedSendLogs ||
        !this->hooks.automatedSendLogs()) {
      mlog::info("No failure mail (AutomatedSendLogs off): " + subject);
      return;
    }
    this->hooks.failureMail(subject, message);
  };
  // Reports the present state once, since the callback above tells of later changes only.
  if (hooks.finishChanged) hooks.finishChanged(store.finishStoreTrainings);
  window.attachSelection(&selection_);
  TTrainingPageLinks links;
  links.selection = &selection_;
  links.actions = &actions_;
  links.riderOf = [this](const TTraining& training) -> TRider* {
    if (!this->hooks.findRider) return nullptr;
    QString riderID;
    {
      // The id is copied under the lock and the lock released before findRider runs, so the lookup
      // does not hold up the ride's writers.
      TTrainingGuard guard(training.mutex());
      riderID = training.riderID;
    }
    return this->hooks.findRider(riderID);
  };
  links.devices = devices.get();
  links.saveRiders = hooks.saveRiders;
  links.storeDisplayInfo = hooks.storeDisplayInfo;
  links.activated = hooks.activated;
  links.ctrlHeld = hooks.ctrlHeld;
  links.look = hooks.look;
  links.zoom = hooks.zoom;
  links.foldConfig = hooks.foldConfig;
  if (hooks.saveOpen != nullptr) {
    TTrainingFilesHooks fileHooks;
    fileHooks.rider = hooks.rider;
    fileHooks.showQuestion = hooks.showQuestion;
    fileHooks.showError = hooks.showError;
    fileHooks.tabClickCheck = hooks.tabClickCheck;
    fileHooks.downloadsFolder = hooks.downloadsFolder;
    fileHooks.exportByMail = hooks.exportByMail;
    fileHooks.replyTo = hooks.replyTo;
    fileHooks.edits = [&page] { return page.edits(); };
    fileHooks.devices = devices.get();
    files_ = std::make_unique<TTrainingFiles>(store, selection_, *hooks.saveOpen,
                                              std::move(fileHooks));
    links.files = files_.get();
  }
  page.setLinks(std::move(links));
}

THistoryProgram::~THistoryProgram() {
  // The page outlives the wiring: it forgets the selection and actions.
  page.setLinks({});
  // The window points at selection_ and store callbacks capture this. Members are destroyed after
  // this body, so both ties must be cut here.
  window.attachSelection(nullptr);
  store.workouts = {};
  store.finishChanged = nullptr;
  store.displayRBTraining = nullptr;
  store.failureMail = nullptr;
}

TTraining* THistoryProgram::runningTraining(int rider) const {
  const TSelectionRider r = hooks.rider ? hooks.rider(rider) : TSelectionRider{};
  if (!r.takesPart()) return nullptr;
  // The lock covers the isStarted test alone; callers receive the pointer without holding it.
  TTrainingGuard guard(r.training->mutex());
  return r.training->isStarted ? r.training : nullptr;
}

void THistoryProgram::rideRefresh() {
  if (!tabShown()) return;
  // Switching needs both riders under way. The click selects the other rider and replaces the
  // redraw below; from a loaded training it goes to rider 0.
  if (selection_.autoSwitch && runningTraining(0) && runningTraining(1)) {
    selection_.rbTrainingRiderClick(selection_.checked == TTrainingSelection::rider1 ? 1 : 0);
    return;
  }
  // Must come before the cast: the loaded choice is no rider index.
  if (selection_.checked == TTrainingSelection::loaded) return;
  const int rider = int(selection_.checked);
  if (TTraining* training = runningTraining(rider))
    page.view().displayTraining(training, false, rider == 0 ? "I" : "J", false, false);
}

void THistoryProgram::lapTaken(int rider) {
  // The choice is compared as a number with the rider, so a lap of the rider who is not shown
  // changes nothing on the page.
  if (!tabShown() || int(selection_.checked) != rider) return;
  if (TTraining* training = runningTraining(rider))
    page.view().displayTraining(training, false, "X", false, false);
}
