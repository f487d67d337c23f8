/*
 * Turns a pressed control or a remote number into a step and applies it to one rider's running
 * session. Both ways in look up the rider, leave when he has no started training, put the route
 * question where it applies, and then either shift a virtual gear or go to applyStep, which picks
 * run pace, route difficulty, slope or power. After a power change displayWattChange reads the new
 * target back and rewrites the rider's grid head. Training fields are read under the training's
 * mutex in short blocks that end before the session, trainer or devices are called.
 */
#include "app/ride/manual_changes.h"
#include "app/ride/ride_timing.h"

#include "app/ride/ride_captions.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <map>

namespace {

using ride_timing::kRunDisplayCheckMs;

constexpr qint64 kPressedMs = 500;
constexpr int kRemoteLimit = 500;
constexpr double kSecondsPerHour = 3600.0;

// The order is that of TWattImage's numbers: ids are built by indexing with the enum, and the
// table's index is cast back to it.
const char* const kImageNames[] = {"DoubleUp", "Up", "Down", "DoubleDown"};
// The quick buttons in the order of the caption table.
const char* const kQuickIds[] = {"btQuickMinus1",  "btQuickPlus1",  "btQuickMinus10",
                                 "btQuickPlus10",  "btQuickMinus25", "btQuickPlus25",
                                 "btQuickMinus50", "btQuickPlus50"};

// Built once, at the first lookup. Ids count riders from 1, the entries from 0, so "btWattPlus2"
// gives rider 1, index 1.
const std::map<TControlId, TWattControl>& controlTable() {
  static const std::map<TControlId, TWattControl> table = [] {
    std::map<TControlId, TWattControl> t;
    using K = TWattControl::TKind;
    for (int r = 0; r < 2; ++r) {
      const QString n = QString::number(r + 1);
      t["btWattMinus" + n] = {K::text, r, 0};
      t["btWattPlus" + n] = {K::text, r, 1};
      t["btBPMERG" + n] = {K::heartRate, r, 0};
      for (int i = 0; i < 4; ++i) t["btRider" + n + kImageNames[i]] = {K::image, r, i};
    }
    for (int i = 0; i < 8; ++i) t[kQuickIds[i]] = {K::quick, -1, i};
    return t;
  }();
  return table;
}

// A pace (s/km) for a speed (km/h); nullopt when the speed is none.
std::optional<int> paceOf(double kmh) {
  // Zero or a negative speed has no pace and would break the division. 12 km/h gives 3600 / 12 =
  // 300 s/km.
  if (kmh <= 0) return std::nullopt;
  return roundEven(kSecondsPerHour / kmh);
}

}  // namespace

std::optional<TWattControl> wattControlOf(const TControlId& id) {
  const auto& table = controlTable();
  const auto found = table.find(id);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

TControlId wattImageId(int rider, TWattImage image) {
  return "btRider" + QString::number(rider + 1) + kImageNames[int(image)];
}

bool changesResistance(const TControlId& id) {
  const std::optional<TWattControl> c = wattControlOf(id);
  return c && (c->kind == TWattControl::TKind::text || c->kind == TWattControl::TKind::image);
}

std::optional<int> TManualChanges::remoteStep(const QString& value) {
  QString text = value.trimmed();
  if (text.startsWith('+')) text.remove(0, 1);
  bool ok = false;
  const int step = text.toInt(&ok);
  // toInt accepts a sign of its own, so the first character is looked at too: "+10" gives 10, but
  // "++10" still starts with a plus after the removal and is refused.
  if (!ok || text.isEmpty() || !(text[0].isDigit() || text[0] == '-')) return std::nullopt;
  if (step < -kRemoteLimit || step > kRemoteLimit) return std::nullopt;
  return step;
}

int TManualChanges::imageStep(int rider, TWattImage image) const {
  const TRideState& s = p.state;
  const TRideRider& r = s.riders[size_t(rider)];
  const bool inWatts = r.rider && r.rider->wattAdjustMode;
  switch (image) {
    case TWattImage::up: return 1;
    case TWattImage::down: return -1;
    case TWattImage::doubleUp:
      if (s.runDisplay) return inWatts || (s.exercise && s.exercise->containsGPXParts()) ? 5 : 3;
      // Off a route in SIM mode a step is a slope step that simStep multiplies by 10, hence the
      // smaller 3; otherwise the 10 counts as watts, percent or route difficulty.
      return r.forceSIMMode && s.curGpxData == -1 ? 3 : 10;
    case TWattImage::doubleDown:
      if (s.runDisplay) return inWatts || s.curGpxData >= 0 ? -5 : -3;
      return r.forceSIMMode && s.curGpxData == -1 ? -3 : -10;
  }
  return 0;
}

// Serves the text, quick and heart-rate controls; images get their step from imageStep. A caption
// without a number makes stepFromCaption throw, which ends here as a log line and no step, so the
// press changes nothing.
std::optional<int> TManualChanges::captionStep(const TWattControl& c, int rider) const {
  QString caption;
  using K = TWattControl::TKind;
  if (c.kind == K::text) {
    const TWattButtonCaptions& b = p.state.wattButtons[size_t(rider)];
    caption = c.index == 0 ? b.minus : b.plus;
  } else if (c.kind == K::quick) {
    caption = p.state.quickButtons[size_t(c.index)];
  } else {
    caption = p.controls.riders[size_t(rider)].bpmErgCaption;
  }
  try {
    return stepFromCaption(caption);
  } catch (const std::exception&) {
    mlog::info("Manual change without a step: \"" + caption + "\"");
    return std::nullopt;
  }
}

void TManualChanges::btWattMinus1Click(const TControlId& sender) {
  // -1 stands for "no answer yet" and lets the route question be asked. The confirmed question
  // comes in at changeWattManually instead, because this reset would wipe out its answer.
  p.setModalResultGiven(-1);
  changeWattManually(sender);
}

void TManualChanges::changeWattManually(const TControlId& sender) {
  const std::optional<TWattControl> control = wattControlOf(sender);
  if (!control) return;
  const qint64 started = p.nowMs();
  TRideState& s = p.state;
  const int rider = control->rider >= 0 ? control->rider : s.quickRider;
  const TRideRider& r = s.riders[size_t(rider)];
  // Puts the next run display check off from the moment of the press, even when the rider turns
  // out to have no training.
  if (s.runDisplay) s.nextCheckRunDisplay = rideDateTime(started + kRunDisplayCheckMs);
  if (!r.training || !r.session) {
    if (p.timing) p.timing("Manual-Change-Watt", p.nowMs() - started);
    return;
  }
  {
    // The block ends the lock right after the flag is read: shiftGears, percentOfCurrent and
    // displayWattChange take the same mutex again further down.
    TTrainingGuard guard(r.training->mutex());
    if (!r.training->isStarted) return;
  }
  using K = TWattControl::TKind;
  if (control->kind == K::text || control->kind == K::quick) pressedLook(sender);
  if (p.modalResultGiven() == -1 && changesResistance(sender) && p.confirmGPXJump &&
      !p.confirmGPXJump(sender, QString()))
    return;
  // With virtual gears the quick buttons still change the target, while the rider's text and
  // heart-rate controls do nothing.
  const bool own = control->kind != K::quick;
  if (r.virtShift && own) {
    // The rider's own controls shift gears; only the images do so.
    if (control->kind == K::image) {
      static constexpr int kShift[] = {-2, -1, 1, 2};
      shiftGears(rider, kShift[control->index]);
    }
  } else {
    const std::optional<int> step = control->kind == K::image
                                        ? imageStep(rider, TWattImage(control->index))
                                        : captionStep(*control, rider);
    // Without a step nothing is applied, yet the time is still reported below.
    if (step) applyStep(rider, *step, false);
  }
  if (p.timing) p.timing("Manual-Change-Watt", p.nowMs() - started);
}

// Needs a rider with a training, which both callers have checked. The SIM flag is copied under the
// lock and the device is called after it is released; when the device returns no gear, the one
// shown stays.
bool TManualChanges::shiftGears(int rider, int change) {
  const TTraining& t = *p.state.riders[size_t(rider)].training;
  bool forceSim = false;
  {
    TTrainingGuard guard(t.mutex());
    forceSim = t.forceSimMode;
  }
  const std::optional<int> gear = p.devices.shift(rider, change, forceSim);
  if (!gear) return false;
  if (p.showGear) p.showGear(rider, *gear);
  return true;
}

void TManualChanges::pressedLook(const TControlId& control) {
  p.controls.pressed = control;
  p.controls.pressedUntil = p.nowMs() + kPressedMs;
}

// The order of the cases matters. A run comes first, since runPace may finish the change itself or
// rewrite the step for the cases below. A route comes before SIM mode, so a SIM rider on a route
// changes its difficulty and not the slope.
void TManualChanges::applyStep(int rider, int step, bool remote) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  // False means that the pace is already set or that none could be worked out; either way the step
  // must not be applied again, but the chart scale is still adjusted.
  if (s.runDisplay && !runPace(rider, step)) {
    if (p.adjustFreeTrainingScale) p.adjustFreeTrainingScale(rider);
    return;
  }
  if (s.curGpxData != -1) {
    // The route's difficulty; the next slope is sent whatever it is.
    r.session->changeGpxRatio(step);
    s.curGpxGradient = -1000.0;
  } else if (r.forceSIMMode) {
    simStep(rider, step);
  } else {
    ergStep(rider, step, remote);
  }
  if (s.simpleExercise && p.redisplaySimpleExercise) p.redisplaySimpleExercise();
  if (p.adjustFreeTrainingScale) p.adjustFreeTrainingScale(rider);
}

// In a run the step is a speed step in tenths of km/h: with route parts the
// new pace is set at once; with watt steps it becomes a pace difference.
bool TManualChanges::runPace(int rider, int& step) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  const bool routes = s.exercise && s.exercise->containsGPXParts();
  const bool inWatts = r.rider && r.rider->wattAdjustMode;
  // A percent step on a run without route parts needs no speed and passes through unchanged.
  if (!routes && !inWatts) return true;
  const QString text = p.currentSpeedText ? p.currentSpeedText(rider).trimmed() : QString();
  bool ok = false;
  double v = text.toDouble(&ok);
  // Here an unreadable speed text ends the change, as the pace set would otherwise rest on a
  // made-up speed. At 12.0 km/h a step of 5 means 12.5 km/h, so 288 s/km is set.
  if (routes) {
    const std::optional<int> pace = ok ? paceOf(v + step / 10.0) : std::nullopt;
    if (!pace) {
      mlog::info("Manual change: no pace for speed \"" + text + "\" and step " + QString::number(step));
      return false;
    }
    r.session->setWatt(*pace);
    return false;
  }
  // An unreadable speed or one below 1 km/h counts as 1, so the old pace read without a check
  // below exists. The new speed can still reach zero: a step of -10 from 1 km/h is refused.
  if (!ok || v < 1) v = 1;
  const std::optional<int> pace = paceOf(v + step / 10.0);
  if (!pace) {
    mlog::info("Manual change: no pace for speed " + QString::number(v) + " and step " +
               QString::number(step));
    return false;
  }
  // From 12.0 km/h a step of 5 becomes 288 - 300 = -12 s/km: faster is negative.
  step = *pace - *paceOf(v);
  return true;
}

void TManualChanges::simStep(int rider, int step) {
  TRideRider& r = p.state.riders[size_t(rider)];
  // The session counts slope in tenths of a percent: a step of 3 is passed on as 30, and a
  // resistance of 25 is shown below as 2.5%.
  r.session->changeResistance(step * 10);
  ITrainingTrainer* trainer = r.session->trainer;
  // The session has taken the change by now; without a trainer that has finished its set-up there
  // is no value to show, so the old text stays.
  if (!trainer || !trainer->finishedInitialisation()) return;
  r.grid.wattInfo = "Ʌ" + QString::number(trainer->currentResistance() / 10.0, 'f', 1) + "%";
  r.grid.hasHeaderChanges = true;
  if (p.displayRiderGrid) p.displayRiderGrid(rider);
}

int TManualChanges::percentOfCurrent(int rider, int step) const {
  const TTraining& t = *p.state.riders[size_t(rider)].training;
  int current = 0;
  {
    TTrainingGuard guard(t.mutex());
    current = t.currentWatt;
  }
  // A step of 10 at 250 W gives 25 W; in a run at 300 s/km it gives -30 s/km. A current target of
  // 0 gives no change at all.
  const int change = roundEven(step / 100.0 * current);
  // A faster pace is a smaller number.
  return p.state.runDisplay ? -change : change;
}

// The step goes to the current target when the rider's scope says so or the exercise is a simple
// one, otherwise to the whole workout's ratio. In a simple exercise a remote step counts as
// percent even for a rider who adjusts in watts, unless his scope is the current target: at 200 W
// a button's 10 adds 10 W, a remote 10 adds 20 W.
void TManualChanges::ergStep(int rider, int step, bool remote) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  const bool inWatts = r.rider && r.rider->wattAdjustMode;
  const bool currentOnly = r.rider && r.rider->wattAdjustScope;
  if (currentOnly || (s.simpleExercise && !remote))
    r.session->changeWatt(inWatts ? step : percentOfCurrent(rider, step), true, true);
  else if (s.simpleExercise)
    r.session->changeWatt(percentOfCurrent(rider, step), true, true);
  else
    r.session->changeWattRatio(step, !inWatts);
  displayWattChange(rider);
}

// Expects the session to be changed already, as it reads the resulting target back. A simple
// exercise has its grid redrawn without a new offset text.
void TManualChanges::displayWattChange(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  if (!r.training || !r.session) return;
  if (s.simpleExercise) {
    if (p.displayRiderGrid) p.displayRiderGrid(rider);
    return;
  }
  const TTraining& t = *r.training;
  bool paused = false;
  int ratio = 100, target = 0;
  {
    TTrainingGuard guard(t.mutex());
    paused = t.isPause;
    ratio = t.wattRatio;
    target = t.currentLap ? t.currentLap->targetWatt : 0;
  }
  ITrainingTrainer* trainer = r.session->trainer;
  // While paused, or without a trainer, the target comes from the session instead of the trainer.
  const int watt = trainer && !paused ? trainer->currentWatt() : r.session->getCurrentWattExt();
  const bool inWatts = r.rider && r.rider->wattAdjustMode;
  const bool currentOnly = r.rider && r.rider->wattAdjustScope;
  TRiderGridHead& grid = r.grid;
  if (s.runDisplay) {
    // A pace of 0 clears the text before it could become a divisor. The percentage is target over
    // current because a smaller pace is faster: a leg at 300 s/km now run at 250 shows 120%.
    if (currentOnly) {
      if (watt == 0) grid.wattInfo.clear();
      else if (inWatts) grid.wattInfo = TStringUtils::getInMinSecsPlusMinusRevert(watt - target);
      else if (target > 0) grid.wattInfo = QString::number(roundEven(double(target) / watt * 100)) + "%";
    } else if (inWatts) {
      // The ratio's neutral value depends on the mode: 0 for an offset, 100 for a percentage. At
      // the neutral value the text is cleared.
      grid.wattInfo = ratio == 0 ? QString() : TStringUtils::getInMinSecsPlusMinusRevert(ratio);
    } else {
      grid.wattInfo = ratio == 100 ? QString() : QString::number(ratio) + "%";
    }
    grid.hasHeaderChanges = true;
  } else {
    // Here the current power is divided by the lap's target: 250 W in a lap of 200 W shows 125%.
    if (currentOnly) {
      if (watt == 0) grid.wattInfo.clear();
      else if (inWatts) grid.wattInfo = TStringUtils::IntToStrPlusMinus(watt - target) + "w";
      // A lap target of 0 W gives no percentage: the text stays.
      else if (target > 0) grid.wattInfo = QString::number(roundEven(double(watt) / target * 100)) + "%";
    } else if (inWatts) {
      grid.wattInfo = ratio == 0 ? QString() : TStringUtils::IntToStrPlusMinus(ratio) + "w";
    } else {
      grid.wattInfo = ratio == 100 ? QString() : QString::number(ratio) + "%";
    }
    // With an FTP of 250 a target of 200 W reads as 200 and 80 percent; without an FTP the watts
    // stand alone.
    grid.targetText[0] = r.ftp > 0 ? QString::number(watt) + "-" +
                                         QString::number(roundEven(watt * 100.0 / r.ftp)) + "٪"
                                   : QString::number(watt);
    // The change moves the whole leg: a ramp's start with it, so the lap's
    // target follows the new one.
    if (grid.targetValue[0] >= 0 && grid.legStartValue >= 0) {
      // Both lines need the old target, so it is overwritten after them. If it goes from 180 to
      // 190 W, a ramp from 150 to 200 becomes 160 to 210. Negative values mean that nothing is set
      // yet, and then both ends take the new target.
      grid.legStartValue += watt - grid.targetValue[0];
      grid.lapTargetValue += watt - grid.targetValue[0];
    } else {
      grid.legStartValue = grid.lapTargetValue = watt;
    }
    grid.targetValue[0] = watt;
    grid.hasHeaderChanges = true;
    grid.hasRow1Changes = true;
  }
  if (p.displayRiderGrid) p.displayRiderGrid(rider);
}

void TManualChanges::processRemoteWatt(const QString& value, bool forRider1) {
  p.setModalResultGiven(-1);
  changeWattRemote(value, forRider1);
}

void TManualChanges::changeWattRemote(const QString& value, bool forRider1) {
  const qint64 started = p.nowMs();
  // The value is checked before the rider is looked at, so a bad one is logged even when no ride
  // is on.
  const std::optional<int> step = remoteStep(value);
  if (!step) {
    mlog::info("Remote WATT refused: \"" + value + "\"");
    return;
  }
  TRideState& s = p.state;
  const int rider = forRider1 ? 0 : 1;
  const TRideRider& r = s.riders[size_t(rider)];
  if (!r.training || !r.session) return;
  {
    TTrainingGuard guard(r.training->mutex());
    if (!r.training->isStarted) return;
  }
  // The value is passed on as received, so the answered question can hand the same text to this
  // method again.
  const QString remote = value + "|" + TStringUtils::BoolToStr(forRider1);
  if (p.modalResultGiven() == -1 && p.confirmGPXJump && !p.confirmGPXJump("btWizardRemote", remote))
    return;
  // With virtual gears the remote number counts gears, not watts or percent: a 2 asks for a shift
  // by two.
  if (r.virtShift) shiftGears(rider, *step);
  else applyStep(rider, *step, true);
  if (p.timing) p.timing("Manual-Change-Watt-Remote", p.nowMs() - started);
}

void TManualChanges::rbQuickClick(int rider) {
  TRideState& s = p.state;
  // Any number but 0 selects the second rider.
  s.quickRider = rider == 0 ? 0 : 1;
  const TRideRider& one = s.riders[0];
  const TRideRider& two = s.riders[1];
  // The buttons are set up again when the riders differ in SIM mode or in watt or percent steps.
  // With a rider missing, the step modes count as equal.
  const bool modesDiffer = one.rider && two.rider && one.rider->wattAdjustMode != two.rider->wattAdjustMode;
  if (one.forceSIMMode != two.forceSIMMode || modesDiffer) updateQuickButtons(s);
}
