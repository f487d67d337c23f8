/*
 * Joins the parts that change a running ride and lets them work on one shared controls_ state. The
 * constructor wires them together with callbacks, so that a part can ask another for a jump, a
 * display or a question without knowing it. Requests arrive as confirmed answers to question 40,
 * as deferred actions or as heart-rate presses, and are passed on to the part concerned. refresh
 * then compares the clock and the position with what it saw last and adjusts the controls when
 * they changed.
 */
#include "app/ride/ride_changes.h"

#include "app/shell/answer_router.h"
#include "app/shell/deferred_actions.h"
#include "foundation/mlog.h"

// controls_ is declared before the parts and so exists when they receive it. manual_ is built
// before jumps_, so its jump callback must not run until construction has finished.
TRideChanges::TRideChanges(TPorts ports)
    : p(std::move(ports)),
      manual_({p.state, controls_, p.devices, p.nowMs, p.modalResultGiven, p.setModalResultGiven,
               [this](const TControlId& sender, const QString& remote) {
                 return jumps_.confirmGPXJump(sender, remote);
               },
               p.displayRiderGrid, p.showGear, p.currentSpeedText, {}, {}, p.timing}),
      ergSim_({p.state, controls_, p.devices, p.settings, p.busy, p.displayRiderGrid,
               [this](int rider) { manual_.displayWattChange(rider); }, p.enableConnectionsSave, {}}),
      jumps_({p.state, controls_, p.clock, p.timer, p.group, p.view, p.nowMs, p.modalResultGiven,
              p.setModalResultGiven,
              [this](const QString& text, int yes, int no, const TControlId& object,
                     const QString& string) {
                // registerAnswers unpacks a TControlId from an answer's object, so the control has
                // to be wrapped as exactly that type.
                if (p.question) p.question(text, yes, no, std::any(object), string);
              },
              p.playlistsEnded, {}}),
      heartRate_([this](int rider, const QString& caption) { pressHeartRate(rider, caption); }) {}

void TRideChanges::registerAnswers(TAnswerRouter& router) {
  router.setYes(40, [this](TAnswer& answer) {
    const TControlId* control = std::any_cast<TControlId>(&answer.object);
    answerYes(control ? *control : TControlId(), answer.string);
    mlog::info("ModalResultObject (61)");
    answer.object.reset();
  });
  router.setNo(40, [](TAnswer& answer) {
    // Nothing jumps and nothing changes.
    mlog::info("ModalResultObject (35)");
    answer.object.reset();
  });
}

void TRideChanges::answerYes(const TControlId& control, const QString& string) {
  // The answer is 1: nothing asks again.
  if (control == "btStepBackward") jumps_.stepBackward(control);
  else if (control == "btStepForward") jumps_.stepForward(control);
  else if (control == "btBackward") jumps_.jumpBackward(control);
  else if (control == "btForward") jumps_.jumpForward(control);
  else if (changesResistance(control)) manual_.changeWattManually(control);
  else if (control == "btWizardRemote") {
    // The text before the bar is the change, "true" after it the flag: "x|true" gives "x" and
    // true. Without a bar indexOf returns -1, left(-1) yields the whole string and the flag is
    // false.
    const int bar = string.indexOf('|');
    manual_.changeWattRemote(string.left(bar), bar >= 0 && string.mid(bar + 1) == "true");
  } else if (otherConfirmed_) {
    otherConfirmed_(control);
  }
}

void TRideChanges::registerActions(TDeferredActions& actions) {
  actions.setHandler(4, [this](const TControlId& sender) { jumps_.btStepBackwardClickX(sender); });
  actions.setHandler(5, [this](const TControlId& sender) { jumps_.btBackwardClickX(sender); });
  actions.setHandler(8, [this](const TControlId& sender) { jumps_.btForwardClickX(sender); });
  actions.setHandler(9, [this](const TControlId& sender) { jumps_.btStepForwardClickX(sender); });
}

void TRideChanges::pressHeartRate(int rider, const QString& caption) {
  // The caption is stored even when the trainer is not ready; the press below comes after it
  // because the caption carries the step.
  controls_.riders[size_t(rider)].bpmErgCaption = caption;
  const TRideRider& r = p.state.riders[size_t(rider)];
  ITrainingTrainer* trainer = r.session ? r.session->trainer : nullptr;
  if (!trainer || !trainer->finishedInitialisation()) return;
  manual_.btWattMinus1Click("btBPMERG" + QString::number(rider + 1));
}

void TRideChanges::refresh() {
  TRideState& s = p.state;
  const bool rideOn = s.buttons.stopEnabled;
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = s.trainingOf(r);
    bool started = false;
    // The mutex is held just for reading the two flags.
    if (t) {
      TTrainingGuard guard(t->mutex());
      started = t->isStarted && !t->isStopped;
    }
    controls_.riders[size_t(r)].enabled = rideOn && started;
  }
  const bool clockRuns = p.timer.exerciseTimerEnabled;
  const std::array position{s.curSeqNr, s.curLoopNr, s.curLegNr};
  if (clockRuns && !clockRan_) {
    // The clock (re)started: a rider held in SIM mode gets it on his trainer.
    for (int r = 0; r < 2; ++r) {
      const TTraining* t = s.trainingOf(r);
      bool trainingSim = false;
      if (t) {
        TTrainingGuard guard(t->mutex());
        trainingSim = t->forceSimMode;
      }
      // The training's lock is released by now, so the switch runs without it. Riders whose
      // training is already in SIM mode are left alone.
      if (t && s.riders[size_t(r)].forceSIMMode && !trainingSim) ergSim_.btRiderERGSIMClick(r, false);
    }
    ergSim_.resetWattButtons();
    jumps_.enabledWardButtons(true);
  } else if (!clockRuns && clockRan_) {
    jumps_.enabledWardButtons(false);
  } else if (clockRuns && position != position_) {
    jumps_.enabledWardButtons(true);
  }
  // Stored after the comparisons above, so each start, stop or change of position is acted on
  // once.
  clockRan_ = clockRuns;
  position_ = position;
  if (!controls_.pressed.isEmpty() && p.nowMs() >= controls_.pressedUntil) controls_.pressed.clear();
}
