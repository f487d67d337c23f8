/*
 * Keeps which of three trainings the tab shows and derives the header and action buttons from it.
 * Clicks and events change the selection through check(), hand the training to the display hook
 * and then call notify(), so the page paints a finished state. displayRBTraining() decides which
 * header buttons are shown and may move the selection; ResetLoadedTraining() puts a preview of the
 * current workout in the loaded place. The two can call each other, which a flag keeps from
 * looping. The loaded training itself lives in the store, so both classes see a replacement at
 * once.
 */
#include "app/history/training_selection.h"

#include "app/history/training_header.h"
#include "app/history/training_store.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/training.h"
#include "foundation/string_utils.h"

#include <QFile>

namespace {


struct TFileFacts {
  bool hasFile = false;
  bool fitExists = false;
  bool started = false, stopped = false, stored = false;
};

// Copies the facts under the training's lock, so callers can decide and call hooks afterwards
// without holding it. fitExists also asks the disk, so it can change between two calls for the
// same training.
TFileFacts factsOf(const TTraining& training) {
  TFileFacts facts;
  TTrainingGuard guard(training.mutex());
  facts.hasFile = !training.filename.isEmpty();
  facts.fitExists = facts.hasFile && QFile::exists(TTrainingHeader::fitFileOf(training.filename));
  facts.started = training.isStarted;
  facts.stopped = training.isStopped;
  facts.stored = training.isStored;
  return facts;
}

// A training runs from its start until it is stopped.
bool runs(const TTraining* training) {
  if (training == nullptr) return false;
  TTrainingGuard guard(training->mutex());
  return training->isStarted && !training->isStopped;
}

}  // namespace

TTrainingSelection::TTrainingSelection(TTrainingStore& store, TSelectionHooks hooks)
    : store(store), hooks(std::move(hooks)) {
  buttons[rider1].caption = translation::get(1090, "Training User 1");
  buttons[rider2].caption = translation::get(1091, "Training User 2");
  buttons[loaded].caption = translation::get(1092, "Loaded Training");
  buttons[loaded].checked = true;
  disableActions();
}

// Asks the hook anew at each call, so callers see the ride as it is now; without a hook the
// default rider takes no part.
TSelectionRider TTrainingSelection::riderOf(int index) const {
  return hooks.rider ? hooks.rider(index) : TSelectionRider{};
}

bool TTrainingSelection::ridesNow() const {
  for (int index : {0, 1}) {
    const TSelectionRider rider = riderOf(index);
    if (rider.takesPart() && runs(rider.training)) return true;
  }
  return false;
}

bool TTrainingSelection::rideUnstored() const {
  for (int index : {0, 1}) {
    const TSelectionRider rider = riderOf(index);
    if (!rider.takesPart() || !runs(rider.training)) continue;
    TTrainingGuard guard(rider.training->mutex());
    if (!rider.training->isStored) return true;
  }
  return false;
}

void TTrainingSelection::notify() {
  if (hooks.changed) hooks.changed();
}

void TTrainingSelection::check(TShown shown) {
  checked = shown;
  for (int i = 0; i < 3; ++i) buttons[size_t(i)].checked = i == shown;
}

void TTrainingSelection::disableActions() {
  btDelete = {false, "DeleteD", {}};
  btUpload = {false, "UploadD", {}};
  btShare = {false, "shareFacebookD", {}};
  btExport = {false, "tcxD", {}};
  btSave = {false, "SaveD", {}};
  editsEnabled = false;
}

// Delete and Share need the training's file, Upload and Export its FIT
// file; Save waits for an edit; the edits need a file.
void TTrainingSelection::setActions(const TTraining* training) {
  if (training == nullptr) {
    disableActions();
    return;
  }
  const TFileFacts facts = factsOf(*training);
  btDelete = {facts.hasFile, facts.hasFile ? "DeleteA" : "DeleteD", {}};
  btShare = {facts.hasFile, facts.hasFile ? "shareFacebookA" : "shareFacebookD", {}};
  btExport = {facts.fitExists, facts.fitExists ? "tcxA" : "tcxD", {}};
  btUpload.enabled = facts.fitExists;
  // A mark set by setUploadMark() survives this call while the FIT file exists; only an empty or
  // disabled picture becomes the plain "Upload".
  if (!facts.fitExists) btUpload = {false, "UploadD", {}};
  else if (btUpload.picture.isEmpty() || btUpload.picture == "UploadD") btUpload.picture = "Upload";
  btSave = {false, "SaveD", {}};
  editsEnabled = facts.hasFile;
}

void TTrainingSelection::showTrainingOfRider(int index, bool redisplay) {
  // Callers select the rider with check() first; a call for a rider who is not selected changes
  // nothing.
  if (checked != index) return;
  const TSelectionRider rider = riderOf(index);
  check(TShown(index));
  if (hooks.setDisplayOptions) hooks.setDisplayOptions(rider.rider, index + 1);
  if (!rider.takesPart()) {
    // The rider has no training to show, so the loaded place is refilled first and then displayed
    // in his stead.
    ResetLoadedTraining();
    if (store.loadedTraining && hooks.display) hooks.display(store.loadedTraining.get(), "X");
    disableActions();
    notify();
    return;
  }
  const TFileFacts facts = factsOf(*rider.training);
  if (redisplay && (facts.started || facts.stopped || facts.stored) && hooks.display)
    hooks.display(rider.training, index == 0 ? "1" : "2");
  setActions(rider.training);
  notify();
}

void TTrainingSelection::rbTrainingLoadedXChange() {
  if (checked != loaded) {
    mlog::info("rbTrainingLoadedXChange: rbTrainingLoadedX.notIsChecked");
    return;
  }
  TTraining* training = store.loadedTraining.get();
  mlog::info("rbTrainingLoadedXChange: rbTrainingLoadedX.isChecked " + TStringUtils::BoolToStr(training != nullptr));
  check(loaded);
  bool neverStarted = false;
  if (training != nullptr) {
    TTrainingGuard guard(training->mutex());
    neverStarted = training->started <= 0;
  }
  buttons[loaded].caption = neverStarted ? translation::get(1334, "Loaded Workout")
                                         : translation::get(1092, "Loaded Training");
  if (training != nullptr) {
    if (hooks.setDisplayOptions) {
      QString riderID;
      {
        // Locked only for the copy: findRider and the display hook run without this lock.
        TTrainingGuard guard(training->mutex());
        riderID = training->riderID;
      }
      hooks.setDisplayOptions(store.findRider ? store.findRider(riderID) : nullptr, 0);
    }
    mlog::info("rbTrainingLoadedXChange: displayTraining false true " +
               TStringUtils::BoolToStr(hooks.tabActive && hooks.tabActive()));
    if (hooks.display) hooks.display(training, "L");
  }
  setActions(training);
  mlog::info("rbTrainingLoadedXChange: finished");
  notify();
}

void TTrainingSelection::rbTrainingRiderClick(int index) {
  mlog::info(index == 0 ? "rbTrainingRider1Click" : "rbTrainingRider2Click");
  check(TShown(index));
  showTrainingOfRider(index, true);
  const TSelectionRider rider = riderOf(index);
  if (rider.takesPart() && factsOf(*rider.training).stored && hooks.refreshExerciseDisplay)
    hooks.refreshExerciseDisplay(rider.training);
}

void TTrainingSelection::rbTrainingLoadedClick() {
  check(loaded);
  rbTrainingLoadedXChange();
}

// A selected rider without a training falls back to the loaded one, so the result is null only
// when that is missing too.
TTraining* TTrainingSelection::selectedTraining() const {
  if (checked != loaded) {
    const TSelectionRider rider = riderOf(int(checked));
    if (rider.takesPart()) return rider.training;
  }
  return store.loadedTraining.get();
}

void TTrainingSelection::refreshTrainingDisplay() {
  if (!hooks.display) return;
  for (int index : {0, 1}) {
    const TSelectionRider rider = riderOf(index);
    if (checked == index && rider.takesPart()) {
      hooks.display(rider.training, index == 0 ? "1" : "2");
      return;
    }
  }
  if (store.loadedTraining) hooks.display(store.loadedTraining.get(), "L");
}

void TTrainingSelection::freeLoadedTraining() {
  // A rider's training is only shared here; it lives on with the ride.
  store.loadedTraining.reset();
}

void TTrainingSelection::replaceLoaded(std::shared_ptr<TTraining> training) {
  freeLoadedTraining();
  store.loadedTraining = std::move(training);
}

// Builds an unridden training on the current workout. Without a rider the id and name are empty
// and the four limits are -1, the same value TSelectionRider uses for unset ones.
std::shared_ptr<TTraining> TTrainingSelection::previewFor(const TSelectionRider* rider,
                                                          TExercise& exercise) const {
  if (rider == nullptr || rider->rider == nullptr)
    return std::make_shared<TTraining>(QString(), QString(), -1, -1, -1, -1, &exercise, nullptr);
  return std::make_shared<TTraining>(rider->rider->riderID, rider->rider->name, rider->ftp, rider->ftp5s,
                                     rider->ftp1m, rider->maxBPM, &exercise, rider->rider);
}

void TTrainingSelection::ResetLoadedTraining() {
  // showTrainingOfRider() calls this method for a rider who takes no part, and displayRBTraining()
  // below can call showTrainingOfRider(); the flag ends that circle at the second entry.
  if (inResetLoadedTraining) return;
  mlog::info("ResetLoadedTraining");
  inResetLoadedTraining = true;
  std::array<TSelectionRider, 2> riders{riderOf(0), riderOf(1)};
  std::array<bool, 2> active{};
  // A ticked rider counts only with a positive ftp or maxBPM: ftp -1 with maxBPM 180 is enough, -1
  // and -1 is not.
  for (int i : {0, 1})
    active[size_t(i)] = riders[size_t(i)].active && (riders[size_t(i)].ftp > 0 || riders[size_t(i)].maxBPM > 0);
  TExercise* exercise = hooks.exercise ? hooks.exercise() : nullptr;
  if (active[0] && active[1]) {
    buttons[rider1].enabled = buttons[rider2].enabled = true;
    if (checked == loaded) check(rider1);
    if (exercise != nullptr) {
      // Both can be previewed, so the selected rider's values are used; if rider 1 is selected but
      // has no rider record, rider 2's are tried before the preview without a rider.
      if (checked == rider1 && riders[0].rider) replaceLoaded(previewFor(&riders[0], *exercise));
      else if (riders[1].rider) replaceLoaded(previewFor(&riders[1], *exercise));
      else replaceLoaded(previewFor(nullptr, *exercise));
    }
  } else {
    // A rider who is in the ride keeps his button even when his box is not ticked or his values
    // are missing.
    for (int i : {0, 1})
      if (!riders[size_t(i)].takesPart()) buttons[size_t(i)].enabled = false;
    if (!active[0] || riders[0].rider == nullptr) {
      if (active[1] && riders[1].rider && exercise != nullptr) {
        replaceLoaded(previewFor(&riders[1], *exercise));
        buttons[rider2].enabled = true;
      } else if (exercise != nullptr) {
        replaceLoaded(previewFor(nullptr, *exercise));
      }
    } else if (exercise != nullptr) {
      replaceLoaded(previewFor(&riders[0], *exercise));
      buttons[rider1].enabled = true;
    }
    if (!buttons[rider1].enabled && !buttons[rider2].enabled && checked != loaded)
      rbTrainingLoadedClick();
  }
  displayRBTraining(kLoadedReset);
  inResetLoadedTraining = false;
  mlog::info("ResetLoadedTraining finished");
  notify();
}

void TTrainingSelection::displayTrainingPage(const QString& message) {
  mlog::info("displayTrainingPage: " + message);
  buttons[loaded].caption = translation::get(1092, "Loaded Training");
  // A failed opening only reports the message; the selection stays as it was.
  if (!message.isEmpty()) {
    if (hooks.showError) hooks.showError(message);
    notify();
    return;
  }
  buttons[loaded].enabled = true;
  check(loaded);
  rbTrainingLoadedXChange();
}

void TTrainingSelection::workoutPrepared(bool keepLoadedTraining) {
  if (keepLoadedTraining) return;
  buttons[loaded].enabled = true;
  // When the arrangement moved the selection to a rider, it has shown him already; otherwise the
  // preview is built here.
  if (!displayRBTraining(kWorkoutPrepared)) ResetLoadedTraining();
}

bool TTrainingSelection::displayRBTraining(int trigger) {
  if (trigger == kSideMenu) return false;
  // The hook gets the previous event, so lastFromPlayValue is updated only after both hooks ran.
  // kSideMenu returned above and so is never remembered as a previous event.
  if (hooks.arrangeFolds) hooks.arrangeFolds(trigger, lastFromPlayValue, ridesNow());
  if (hooks.arrangePanels) {
    bool stoppedOrStored = store.loadedTraining && factsOf(*store.loadedTraining).stored;
    for (int index : {0, 1}) {
      const TSelectionRider rider = riderOf(index);
      if (!rider.takesPart()) continue;
      TTrainingGuard guard(rider.training->mutex());
      stoppedOrStored = stoppedOrStored || rider.training->isStopped;
    }
    hooks.arrangePanels(trigger, ridesNow(), stoppedOrStored);
  }
  lastFromPlayValue = trigger;
  // A rider whose training belongs to the ride can be chosen.
  for (int index : {0, 1})
    if (riderOf(index).takesPart()) buttons[size_t(index)].enabled = true;
  TSelectButton& one = buttons[rider1];
  TSelectButton& two = buttons[rider2];
  TSelectButton& load = buttons[loaded];
  const TTraining* loadedTraining = store.loadedTraining.get();
  // True when the loaded training is a stored one and belongs to none of the given riders; only
  // then does it get a button beside theirs. The comparison is by address, since a ride just
  // stored is shared between the rider and the loaded place.
  const auto loadedApart = [&](std::initializer_list<int> indices) {
    if (loadedTraining == nullptr || !factsOf(*loadedTraining).stored) return false;
    for (int index : indices)
      if (riderOf(index).training == loadedTraining) return false;
    return true;
  };
  int changedTo = -1;
  // Opening a stored training while nobody rides goes to the else branch: the loaded button stands
  // alone and the riders' are hidden, though they may be enabled.
  if ((one.enabled || two.enabled) && (trigger != kStoredOpened || ridesNow())) {
    if (one.enabled && two.enabled) {
      const bool all = loadedApart({0, 1});
      one.shown = two.shown = true;
      one.share = two.share = 3;
      load.shown = all;
      load.share = 3;
      if (!all && checked == loaded) changedTo = rider1;
    } else {
      // Rider 2 alone gives index 1: with a separate stored training both buttons get share 2,
      // otherwise his has share 1 and the loaded one is hidden. The selection moves to him in both
      // cases.
      const int index = one.enabled ? 0 : 1;
      TSelectButton& own = buttons[size_t(index)];
      TSelectButton& other = buttons[size_t(1 - index)];
      const bool withLoaded = loadedApart({index});
      own.shown = true;
      own.share = withLoaded ? 2 : 1;
      load.shown = withLoaded;
      load.share = 2;
      other.shown = false;
      if (checked != index) changedTo = index;
    }
  } else {
    load.shown = true;
    load.share = 1;
    one.shown = two.shown = false;
  }
  // check() has to come first, because showTrainingOfRider() ignores a rider who is not selected.
  if (changedTo >= 0) {
    check(TShown(changedTo));
    showTrainingOfRider(changedTo, true);
  }
  notify();
  return changedTo >= 0;
}

void TTrainingSelection::editChanged() {
  if (!store.loadedTraining) return;
  btSave = {true, "SaveA", {}};
  notify();
}

void TTrainingSelection::setUploadMark(const QString& tag, const QString& picture, bool enabled) {
  btUpload = {enabled, picture, tag};
}

void TTrainingSelection::trainingWritten() {
  // setActions() also switches Save off again, until editChanged() reports the next edit.
  setActions(selectedTraining());
  notify();
}
