/*
 * Switches a rider between power target and slope, and changes the unit and scope of his manual
 * steps. Each switch updates the rider's setting first; if a training is running, it then carries
 * the change into the training and, for the mode switch, on to the trainer. Training fields are
 * read and written under the training's mutex, in short blocks that end before the trainer or the
 * display is called. The button captions and the choice of images live in the shared ride state
 * and controls, and are adjusted whether or not someone is riding.
 */
#include "app/ride/erg_sim_switch.h"
#include "app/ride/ride_timing.h"

#include "app/ride/ride_captions.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/workout/workout_math.h"

namespace {

using ride_timing::riderTag;


}  // namespace

// The callers use r.training and r.session without further checks once this is true.
bool TErgSimSwitch::riding(int rider) const {
  const TRideRider& r = p.state.riders[size_t(rider)];
  return r.trainingSet && r.training && r.session;
}

// With a sender the mode flips before it is applied; without one the present mode is applied
// again, without busy cursor or redisplay.
void TErgSimSwitch::btRiderERGSIMClick(int rider, bool withSender) {
  TRideRider& r = p.state.riders[size_t(rider)];
  const QString tag = riderTag(rider);
  if (withSender) {
    if (p.busy) p.busy(true);
    r.forceSIMMode = !r.forceSIMMode;
    mlog::info("btTrainingERGSIMClick(" + tag + ") " + TStringUtils::BoolToStr(r.forceSIMMode));
  }
  if (r.forceSIMMode) toSim(rider);
  else toErg(rider);
  // Has to follow the flip, because the virtual gears depend on forceSIMMode.
  resetWattButtons();
  if (withSender) {
    if (p.state.simpleExercise && p.redisplaySimpleExercise) p.redisplaySimpleExercise();
    if (p.busy) p.busy(false);
    mlog::info("btTrainingERGSIMClick (" + tag + "-End)");
  }
}

// The captions change even when nobody rides; the flag in the training and the trainer command
// need a running ride. A trainer that has not finished initialising gets no command, and the grid
// stays as it is.
void TErgSimSwitch::toSim(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  TWattButtonCaptions& b = s.wattButtons[size_t(rider)];
  b.minus = "-1% Ʌ";
  b.plus = "+1% Ʌ";
  b.imageHints = {"+3% Ʌ", "+1% Ʌ", "-1% Ʌ", "-3% Ʌ"};
  if (riding(rider)) {
    {
      TTrainingGuard guard(r.training->mutex());
      r.training->forceSimMode = true;
    }
    ITrainingTrainer* trainer = r.session->trainer;
    if (trainer && trainer->finishedInitialisation()) {
      // A flat road at once: the rider leads from here.
      trainer->setResistance(0, true, true);
      r.grid.wattInfo = "Ʌ 0%";
      r.grid.riderHeader = "SIM";
      r.grid.hasHeaderChanges = true;
      if (p.displayRiderGrid) p.displayRiderGrid(rider);
    }
  }
  updateQuickButtons(s);
}

void TErgSimSwitch::toErg(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  updateWattButtons(s);
  if (!riding(rider)) return;
  int ratio = 100;
  bool inPercent = true;
  {
    // Ratio and unit are copied under one lock so that the text below is built from a matching
    // pair.
    TTrainingGuard guard(r.training->mutex());
    r.training->forceSimMode = false;
    ratio = r.training->wattRatio;
    inPercent = r.training->isWattRatioInPercent;
  }
  ITrainingTrainer* trainer = r.session->trainer;
  if (!trainer || !trainer->finishedInitialisation()) return;
  // The leg's power target at once (the trainer kept it while on the slope).
  trainer->setWatt(trainer->currentWatt(), true, false, false, false, false);
  // A neutral change, 100 in percent or 0 in watts, shows as an empty text; a ratio of 110 shows
  // as "110%".
  if (inPercent) r.grid.wattInfo = ratio == 100 ? QString() : QString::number(ratio) + "%";
  else r.grid.wattInfo = ratio == 0 ? QString() : TStringUtils::IntToStrPlusMinus(ratio) + "w";
  r.grid.riderHeader = s.exercise && s.exercise->bpmErg ? "BPM" : "ERG";
  r.grid.hasHeaderChanges = true;
  if (p.displayRiderGrid) p.displayRiderGrid(rider);
}

// Watts count as a difference from the target, percent as a share of it. At a target of 200 W, +30
// W becomes 30 / 200 * 100 + 100 = 115 %, and 115 % becomes 230 - 200 = 30 W again. Neutral is
// handled before the target is looked at, so it converts even at 0 W. Small changes can be lost in
// rounding: 1 W at 250 W is 0.4 % and gives 100.
std::optional<int> TErgSimSwitch::convertedRatio(int ratio, bool toPercent, int lapTarget) {
  const int oldNeutral = toPercent ? 0 : 100;
  if (ratio == oldNeutral) return toPercent ? 100 : 0;
  if (lapTarget <= 0) return std::nullopt;
  if (toPercent) return roundEven(double(ratio) / lapTarget * 100) + 100;
  return roundEven(ratio * double(lapTarget) / 100) - lapTarget;
}

void TErgSimSwitch::btRiderSetupChangeModeClick(int rider, bool withSender) {
  TRideRider& r = p.state.riders[size_t(rider)];
  if (!r.rider || !withSender) return;
  // wattAdjustMode true means watts, so after the flip the new unit is percent exactly when
  // wasWatts is true. That is why wasWatts serves as the toPercent argument below.
  const bool wasWatts = r.rider->wattAdjustMode;
  r.rider->wattAdjustMode = !wasWatts;
  if (riding(rider)) {
    TTraining& t = *r.training;
    bool converted = false;
    {
      TTrainingGuard guard(t.mutex());
      const int target = t.currentLap ? t.currentLap->targetWatt : 0;
      // Percent steps keep the running change in percent; a change that
      // cannot be converted (no lap target) stays in its unit.
      const std::optional<int> ratio = convertedRatio(t.wattRatio, wasWatts, target);
      if (ratio) {
        converted = *ratio != t.wattRatio || t.isWattRatioInPercent != wasWatts;
        t.wattRatio = *ratio;
        t.isWattRatioInPercent = wasWatts;
      } else {
        mlog::info("Unit switch: no percentage of a lap target of " + QString::number(target) + " W");
      }
    }
    // wattAdjustScope true limits a change to the current target; the workout's change is
    // displayed when the scope is the whole workout.
    if (converted && !r.rider->wattAdjustScope && p.displayWattChange) p.displayWattChange(rider);
  }
  updateWattButtons(p.state);
  if (p.enableConnectionsSave) p.enableConnectionsSave();
}

// Narrowing the scope to the current target sets the workout's change to neutral. Widening it
// derives the change from the power in force now.
void TErgSimSwitch::btRiderSetupScopeModeClick(int rider, bool withSender) {
  TRideRider& r = p.state.riders[size_t(rider)];
  if (!r.rider || !withSender) return;
  r.rider->wattAdjustScope = !r.rider->wattAdjustScope;
  const bool inWatts = r.rider->wattAdjustMode;
  if (riding(rider)) {
    TTraining& t = *r.training;
    bool shown = false;
    ITrainingTrainer* trainer = r.session->trainer;
    bool paused = false;
    {
      TTrainingGuard guard(t.mutex());
      paused = t.isPause;
    }
    // Read between the two locks, so neither the trainer nor the session is called with the mutex
    // held. In a pause the session's figure replaces the trainer's.
    const int watt = trainer && !paused ? trainer->currentWatt() : r.session->getCurrentWattExt();
    {
      TTrainingGuard guard(t.mutex());
      const int neutral = inWatts ? 0 : 100;
      if (r.rider->wattAdjustScope) {
        // Back to the plan.
        t.wattRatio = neutral;
      } else if (t.currentLap) {
        // A change made on the current target carries over to the workout.
        const int target = t.currentLap->targetWatt;
        // With a target of 200 W and 230 W in force the change is 30 in watts or 115 in percent.
        // For a target of 0 W no percentage exists and the ratio keeps its value.
        if (watt == target) t.wattRatio = neutral;
        else if (inWatts) t.wattRatio = watt - target;
        else if (target > 0) t.wattRatio = roundEven(double(watt) / target * 100);
        shown = true;
      }
      // Written under the same lock as the ratio, so that a reader holding the mutex does not meet
      // a new ratio with the old unit.
      t.isWattRatioInPercent = !inWatts;
    }
    if (shown && p.displayWattChange) p.displayWattChange(rider);
  }
  if (p.enableConnectionsSave) p.enableConnectionsSave();
}

void TErgSimSwitch::btRiderSetupBtClick(int rider) {
  p.controls.riders[size_t(rider)].setupOpen = true;
}

void TErgSimSwitch::btRiderSetupExitClick(int rider) {
  p.controls.riders[size_t(rider)].setupOpen = false;
}

// Virtual gears need a bike exercise, a device that supports them, and either SIM mode or a route.
// With them the two middle images show; otherwise the outer two do, joined by the middle ones when
// all controls are wanted.
void TErgSimSwitch::resetWattButtons() {
  TRideState& s = p.state;
  const bool bike = s.exercise && s.exercise->isBike();
  const bool route = s.curSeq && s.curSeq->gpxList;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    rider.virtShift = bike && p.devices.virtualShifting(r) && (rider.forceSIMMode || route);
    TRiderChangeControls& c = p.controls.riders[size_t(r)];
    const bool all = p.settings.showAllControls;
    if (rider.virtShift) c.imageShown = {false, true, true, false};
    else c.imageShown = {true, all, all, true};
    c.setupButtonShown = s.curGpxData == -1 && !rider.virtShift;
  }
}

// Two bikes match even if their type texts differ; other riders need equal texts. A missing rider
// counts as compatible.
bool TErgSimSwitch::haveCompatibleRiderTypes(const TRider* rider1, const TRider* rider2) {
  if (!rider1 || !rider2) return true;
  if (rider1->isBike() && rider2->isBike()) return true;
  return rider1->typeStr == rider2->typeStr;
}
