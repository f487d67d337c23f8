/*
 * Turns a workout leg into the power or pace, cadence, heart rate and slope a rider should hold,
 * and gives them to his session and grid. setTargetValues() is the full pass: raw targets, the
 * rider's offset, the grid cells, then the slope, with large jumps led in steps. Between such
 * passes changeWattForRamp() moves the power along a ramp, and rampBeforeResume() brings a paused
 * rider up to it. The slope memory in the ride state counts tenths of a percent and is changed
 * under routeMutex. Levels below 0 and slopes below -98 mean "none", so 0 is a real value.
 */
#include "app/ride/ride_targets.h"
#include "app/ride/ride_timing.h"

#include "app/display/leg_texts.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/workout/workout_math.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using ride_timing::kBpmErgCheckMs;
using ride_timing::kRunDisplayCheckMs;


// The power target and the ramp's end by the first matching row.
void powerTargets(const TLeg& leg, const TTargetBasis& b, TLegTargets& t) {
  // An end level of 0 is a real ramp down to nothing; only a negative one means that there is no
  // ramp.
  const bool ramp = leg.levelRatioEnd >= 0;
  if (leg.levelRatio < 0) return;
  // Without an FTP, or in a workout not written in ratios, the level is the target itself: 180
  // gives 180.
  if (b.ftp < 1 || !b.ratioExercise) {
    t.watt = leg.levelRatio;
    t.wattEnd = ramp ? leg.levelRatioEnd : -1;
    return;
  }
  // The target is then what the rider holds now, not the leg's level. Only a ratio workout with a
  // known FTP gets this far.
  if (!b.fromLeg) {
    t.watt = b.currentWatt;
    return;
  }
  // The FTP is a pace here, so a higher level means fewer seconds: 300 s/km at 120 % gives 250
  // s/km.
  if (b.run) {
    // A pace in s/km: a level of 0 % has none (it would divide by zero).
    if (leg.levelRatio > 0) t.watt = roundEven(double(b.ftp) / leg.levelRatio * 100.0);
    if (leg.levelRatioEnd > 0) t.wattEnd = roundEven(double(b.ftp) / leg.levelRatioEnd * 100.0);
    return;
  }
  // A level for 5 s, or else for 1 min, counts from the rider's best value for that time: 800 W at
  // 90 % gives 720 W. Start and end are equal, so the target is level. Without a best value the
  // leg falls back to its FTP level below.
  if (leg.levelRatio5s >= 1 && b.best5s >= 1) {
    t.watt = t.wattEnd = roundEven(b.best5s * leg.levelRatio5s / 100.0);
    return;
  }
  if (leg.levelRatio1m >= 1 && b.best1m >= 1) {
    t.watt = t.wattEnd = roundEven(b.best1m * leg.levelRatio1m / 100.0);
    return;
  }
  // With an FTP of 250 W a ramp from 60 to 80 % becomes 150 and 200 W.
  t.watt = roundEven(b.ftp * leg.levelRatio / 100.0);
  t.wattEnd = ramp ? roundEven(b.ftp * leg.levelRatioEnd / 100.0) : -1;
}

}  // namespace

TLegTargets legTargets(const TLeg& leg, const TTargetBasis& basis) {
  TLegTargets t;
  t.rpm = leg.rpm < 1 ? -1 : leg.rpm;
  // Dividing by 200 takes the mean and the percentage in one step: 70 to 80 % of a maximum of 180
  // gives 0.75 * 180 = 135.
  if (leg.bpmMin >= 1 && basis.maxBPM >= 1)
    t.bpm = roundEven((leg.bpmMin + leg.bpmMax) / 200.0 * basis.maxBPM);
  powerTargets(leg, basis, t);
  return t;
}

int legSlope(const TLeg& leg, int useLevelResistanceAlt) {
  if ((useLevelResistanceAlt == 1 || useLevelResistanceAlt == 2) && leg.levelResistanceAlt1 >= -98)
    return leg.levelResistanceAlt1;
  if (useLevelResistanceAlt == 2 && leg.levelResistanceAlt2 >= -98) return leg.levelResistanceAlt2;
  return leg.levelResistance;
}

void TRideTargets::setTargetValues(int rider, bool hasRoute, bool fromLeg, bool onlyWhenRunning,
                                   const TLeg& leg) {
  mlog::info("start setTargetValues");
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  TTraining* training = r.training.get();
  const qint64 now = p.nowMs();
  // A workout led by heart rate starts each pass with a neutral offset, 100 in percent or 0 in
  // watts. This stands ahead of applyOffset(), which reads wattRatio again, and the next check is
  // put off for both riders.
  if (s.exercise && s.exercise->bpmErg) {
    s.nextBPMERGCheck = {rideDateTime(now + kBpmErgCheckMs), rideDateTime(now + kBpmErgCheckMs)};
    if (training) {
      TTrainingGuard guard(training->mutex());
      training->wattRatio = training->isWattRatioInPercent ? 100 : 0;
    }
  }
  if (s.runDisplay) s.nextCheckRunDisplay = rideDateTime(now + kRunDisplayCheckMs);
  // The exit comes after the check times and the offset reset, so those also happen for a training
  // that is paused or not started; its grid and targets stay as they are.
  if (onlyWhenRunning && (!training || !training->isStarted || training->isPause)) {
    mlog::info("exit setTargetValues");
    return;
  }
  mlog::info("setTargetValues " + TStringUtils::BoolToStr(true) + " " +
             TStringUtils::BoolToStr(true) + " " +
             (training ? training->sportType : QStringLiteral(" no training")));

  TTargetBasis basis;
  basis.ftp = r.ftp;
  basis.best5s = r.ftpS;
  basis.best1m = r.ftpM;
  basis.maxBPM = r.maxBPM;
  basis.ratioExercise = s.exercise && s.exercise->ratioExercise;
  basis.run = s.runDisplay;
  basis.fromLeg = fromLeg;
  // Only the branch of powerTargets() that holds the present power needs this. The trainer is
  // asked directly unless there is none or the training is paused.
  if (!fromLeg && training && r.session) {
    ITrainingTrainer* trainer = r.session->trainer;
    basis.currentWatt = trainer && !training->isPause ? trainer->currentWatt()
                                                      : r.session->getCurrentWattExt();
  }
  const TLegTargets t = legTargets(leg, basis);

  TRiderGridHead& grid = r.grid;
  // Besides the corrected target this call writes the offset or slope text into the grid's header.
  const int watt = applyOffset(rider, leg, r.forceSIMMode, t.watt);
  const int slope = legSlope(leg, s.useLevelResistanceAlt);
  // The target row of the grid: power (or pace), cadence, heart rate.
  grid.targetValue = {watt, t.rpm, t.bpm};
  grid.targetText[1] = t.rpm < 1 ? QStringLiteral("-") : QString::number(t.rpm);
  heartRateCell(leg, r.maxBPM, grid);
  // The first match wins. Where a ratio leg gives the level, the text pairs the corrected watts
  // with the planned level: 80 % of 250 W with an offset of 105 % reads "210-80٪". The last branch
  // has no such level and works the percentage out from the watts and the FTP.
  if (leg.levelRatio < 0 || hasRoute)
    routeCell(grid);
  else if (s.runDisplay)
    paceCell(leg, r.ftp, basis.ratioExercise, slope, grid);
  else if (r.ftp < 1)
    grid.targetText[0] = QString::number(watt);
  else if (basis.ratioExercise && fromLeg && leg.levelRatio5s >= 1 && r.ftpS >= 1)
    grid.targetText[0] = QString::number(watt) + "-" + QString::number(leg.levelRatio5s) + "s";
  else if (basis.ratioExercise && fromLeg && leg.levelRatio1m >= 1 && r.ftpM >= 1)
    grid.targetText[0] = QString::number(watt) + "-" + QString::number(leg.levelRatio1m) + "m";
  else if (basis.ratioExercise && fromLeg)
    grid.targetText[0] = QString::number(watt) + "-" + QString::number(leg.levelRatio) + "٪";
  else
    grid.targetText[0] =
        QString::number(watt) + "-" + QString::number(roundEven(watt * 100.0 / r.ftp)) + "٪";
  // A new leg measures its lap against the target it begins with.
  grid.legStartValue = grid.lapTargetValue = grid.targetValue[0];

  // The route follower leads the trainers to the route's first slope at once.
  if (hasRoute && s.buttons.pauseEnabled && p.addGpxCheck) p.addGpxCheck();
  int slopeSent = slope;
  {
    // The route follower leads the trainers too, on the Bluetooth thread.
    std::lock_guard lock(s.routeMutex);
    // A leg without a slope puts the memory back to 0, so the next slope is led up from the flat.
    if (!hasRoute && slope == -99 && (s.curResistance[0] != 0 || s.curResistance[1] != 0))
      s.curResistance = {0, 0};
    slopeSent = flatStep(leg, hasRoute, r.forceSIMMode, slope);
  }
  const int slope10 = slope < -98 ? -990 : slope * 10;
  if (training && r.session) {
    // A route keeps the session out of power mode even when the leg itself has no slope.
    const bool powerMode = slope10 == -990 && !hasRoute;
    // slopeSent may be only the first step towards the leg's slope. The route lock is released
    // before this call.
    r.session->setTargets(t.bpm, watt, t.wattEnd, slopeSent, t.rpm, leg.duration, leg.targetMeter,
                          powerMode, false, s.getWorkoutInfo());
  }
  grid.hasRow1Changes = true;
  if (p.displayRiderGrid) p.displayRiderGrid(rider);
  mlog::info("setTargetValues done");
}

// The heart-rate target and the leg's middle of its range in percent of
// the maximum heart rate; the percentage alone without a maximum.
void TRideTargets::heartRateCell(const TLeg& leg, int maxBPM, TRiderGridHead& grid) {
  if (leg.bpmMin < 1) {
    grid.targetText[2] = QStringLiteral("-");
    grid.targetValue[2] = 0;
    return;
  }
  // 70 to 80 % gives 75. With a maximum of 180 the cell reads "135-75٪", where 135 is the value
  // setTargetValues() has just put into the grid; without a maximum it reads "75٪".
  const int middle = roundEven((leg.bpmMin + leg.bpmMax) / 2.0);
  if (maxBPM < 1) {
    grid.targetText[2] = QString::number(middle) + "٪";
    grid.targetValue[2] = middle;
    return;
  }
  grid.targetText[2] = QString::number(grid.targetValue[2]) + "-" + QString::number(middle) + "٪";
}

// A leg ridden by slope or along a route shows the route's first gradient.
void TRideTargets::routeCell(TRiderGridHead& grid) {
  const TSequence* seq = p.state.curSeq;
  // The 0 also becomes legStartValue, which rampRider() takes as "no starting power to average
  // with".
  grid.targetValue[0] = 0;
  if (!seq || !seq->gpxList || seq->gpxList->empty()) {
    grid.targetText[0] = QStringLiteral("-");
    return;
  }
  grid.targetText[0] = QString::number((*seq->gpxList)[0]->gradient, 'f', 1) + "٪";
}

// A run's pace as minutes and seconds, with the incline when it climbs.
void TRideTargets::paceCell(const TLeg& leg, int ftp, bool ratioExercise, int slope,
                            TRiderGridHead& grid) {
  int pace = leg.levelRatio;
  // A level of 0 gives a pace of 0 instead of a division by zero. With 300 s/km, 120 % gives 250,
  // shown as a time.
  if (ratioExercise && ftp >= 1) pace = leg.levelRatio > 0 ? roundEven(ftp * (100.0 / leg.levelRatio)) : 0;
  grid.targetText[0] = TLegTexts::getTimeAndSlopeText(pace, float(slope));
  grid.targetValue[0] = pace;
}

int TRideTargets::applyOffset(int rider, const TLeg& leg, bool forceSIM, int target) {
  TRideRider& r = p.state.riders[size_t(rider)];
  TRiderGridHead& grid = r.grid;
  const TTraining* t = r.training.get();
  int ratio = 100;
  bool inPercent = true;
  if (t) {
    TTrainingGuard guard(t->mutex());
    ratio = t->wattRatio;
    inPercent = t->isWattRatioInPercent;
  }
  // The same number means different things in the two modes: 100 is neutral in percent, 0 in
  // watts.
  const bool neutral = !t || (inPercent ? ratio == 100 : ratio == 0);
  if (leg.levelResistance < -98) {
    // On a 200 W target +15 gives 215 W and "+15w", and -250 stops at 0 instead of going negative;
    // 110 % gives 220 W. With forceSIM the target still changes, but the header text is left
    // alone.
    if (!neutral && !inPercent) {
      target = std::max(0, target + ratio);
      if (!forceSIM) grid.wattInfo = (ratio > 0 ? "+" : "") + QString::number(ratio) + "w";
    } else if (!neutral) {
      target = roundEven(ratio / 100.0 * target);
      if (!forceSIM) grid.wattInfo = QString::number(ratio) + "%";
    } else if (!forceSIM) {
      grid.wattInfo.clear();
    }
    if (!forceSIM || !neutral) grid.hasHeaderChanges = true;
    return target;
  }
  grid.hasHeaderChanges = true;
  // Off the treadmill a leg with a slope shows that slope in the header, and the target goes back
  // without the offset.
  if (!p.state.runDisplay) {
    grid.wattInfo = "Ʌ" + QString::number(leg.levelResistance, 'f', 1) + "%";
    return target;
  }
  // A treadmill's incline: the offset works on the pace.
  if (neutral) {
    grid.wattInfo.clear();
    return target;
  }
  // In this mode the offset is added to the seconds per km: 300 with +10 becomes 310, a slower
  // run.
  if (!inPercent) return std::max(0, target + ratio);
  // More percent means faster, so the pace is divided: 330 s/km at 110 % becomes 300. A ratio
  // below 1 gives 0, which keeps the division away from zero.
  return ratio < 1 ? 0 : roundEven(100.0 / ratio * target);
}

// Compares the new slope with each rider's last one and returns what to send now: the slope
// itself, or a first step towards it. Seats without a training, session or trainer are passed
// over. The caller holds routeMutex, because the step fields are written here.
int TRideTargets::flatStep(const TLeg& leg, bool hasRoute, bool forceSIM, int slope) {
  TRideState& s = p.state;
  const int slope10 = slope < -98 ? -990 : slope * 10;
  int sent = slope;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.trainingSet || !rider.session || !rider.session->trainer) continue;
    QString& header = rider.grid.riderHeader;
    const QString before = header;
    int& cur = s.curResistance[size_t(r)];
    if (slope10 <= -990) {
      if (hasRoute || forceSIM) {
        if (hasRoute) header = "SIM";
      } else {
        // A leg led by power or heart rate ends a step sequence that is still open.
        s.startWithResistance = false;
        header = s.exercise && s.exercise->bpmErg ? "BPM" : "ERG";
      }
    } else if (slope10 - cur >= -40 && slope10 - cur <= 20) {
      // Changes from -4 % to +2 % are taken at once: from 0 to 2 % the difference is 20 tenths,
      // which is still within the limit.
      cur = slope10;
      header = "SIM";
    } else {
      // A jump in slope is led in steps: +2 % climbing, -4 % descending.
      s.startWithResistanceDiff = slope10 > cur ? 20 : -40;
      // From 0 to 5 % the difference is 50, so the first step is 20 and 2 % is sent. From 5 % down
      // to -3 % it is -80, so the step is 50 - 40 = 10 and 1 % is sent.
      s.nextResistance[size_t(r)] = cur + s.startWithResistanceDiff;
      sent = roundEven(s.nextResistance[size_t(r)] / 10.0);
      mlog::connectionsInfo("Flat step of target " + QString::number(cur / 10.0) + "/" +
                            QString::number(slope10 / 10.0));
      // The memory already takes the final slope, while nextResistance holds the step just sent;
      // the two differ until the steps have caught up.
      cur = slope10;
      s.startWithResistanceFirstSeg = 2;
      s.nextResistanceCheck = rideDateTime(p.nowMs() + 2000);
      s.startWithResistance = true;
      header = "SIM";
    }
    if (header != before) rider.grid.hasHeaderChanges = true;
  }
  (void)leg;
  return sent;
}

std::optional<double> TRideTargets::rampLevel() const {
  const TRideState& s = p.state;
  const TLeg* leg = s.curLeg;
  // A leg of no length has no ramp to follow.
  if (s.curGpxData != -1 || !leg || leg->levelRatioEnd < 0 || leg->duration <= 0) return std::nullopt;
  // A straight line over the leg's time: from 60 to 80 %, after 150 of 300 s, the level is 20 *
  // 0.5 + 60 = 70.
  return (leg->levelRatioEnd - leg->levelRatio) * (s.legDurationGone / leg->duration) + leg->levelRatio;
}

void TRideTargets::changeWattForRamp() {
  TRideState& s = p.state;
  // Set before the early returns, so it also takes effect on a leg without a ramp.
  s.riderGridDisplayEnabled = true;
  const TLeg* leg = s.curLeg;
  if (s.curGpxData != -1 || !leg || leg->levelRatioEnd < 0) return;
  const qint64 now = p.nowMs();
  const qint64 last = qint64(std::llround(
      TDateTimeUtils::toQDateTime(s.lastChangeWattForRamp).toMSecsSinceEpoch()));
  const qint64 period = s.runDisplay ? 20000 : 3000;
  // The absolute difference matters when the clock is set back: an hour's jump counts as a long
  // gap and the ramp goes on, instead of standing still for that hour.
  if (std::llabs(now - last) < period) return;
  s.lastChangeWattForRamp = rideDateTime(now);
  const std::optional<double> level = rampLevel();
  if (!level) return;
  for (int r = 0; r < 2; ++r)
    if (s.riders[size_t(r)].trainingSet) rampRider(r, *level);
}

void TRideTargets::rampBeforeResume(int rider) {
  TRideRider& r = p.state.riders[size_t(rider)];
  const std::optional<double> level = rampLevel();
  if (!level || !r.trainingSet || !r.training || !r.session) return;
  // The session gets the whole target here, not a difference as in rampRider(), and takes it as
  // the power for the resume.
  if (const std::optional<double> target = rampTarget(rider, *level))
    r.session->setResumeWatt(roundEven(*target));
}

// Turns the ramp level into this rider's target with his offset on it, and notes it in the current
// lap on the way. Training and session must be set; both callers check that.
std::optional<double> TRideTargets::rampTarget(int rider, double level) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  TTraining& t = *r.training;
  if (r.ftp > 0 && s.exercise && s.exercise->isRatioExercise()) {
    if (s.runDisplay && level <= 0) return std::nullopt;  // no pace for a level of 0
    level = s.runDisplay ? 100.0 / level * r.ftp : level / 100.0 * r.ftp;
  }
  const bool scope = r.rider && r.rider->wattAdjustScope;
  const bool inWatts = r.rider && r.rider->wattAdjustMode;
  int wattOffset = 0, percentOffset = 100;
  {
    TTrainingGuard guard(t.mutex());
    // wattAdjustScope decides whether the offset comes from the session or from the training. Both
    // variables are filled, but only the one that fits wattAdjustMode is used below.
    wattOffset = scope ? r.session->getCurrentWattDiff() : t.wattRatio;
    percentOffset = scope ? r.session->getCurrentWattDiffRatio() : t.wattRatio;
    if (t.currentLap) {
      // The lap keeps the target without the rider's offset. A lap begun at 150 W with the ramp
      // now at 170 W gets an average of 160 W.
      t.currentLap->targetWattRamp = roundEven(level);
      t.currentLap->targetWattAverage = roundEven((t.currentLap->targetWatt + t.currentLap->targetWattRamp) / 2.0);
    }
  }
  if (rider == 1) mlog::info("ChangeWattForRamp " + QString::number(level));
  if (inWatts) return level + wattOffset;
  // At 110 % a 200 W target becomes 220 W. A pace is mirrored around 100 instead: 250 s/km becomes
  // 250 * 0.9 = 225, which is faster.
  if (percentOffset != 100)
    return s.runDisplay ? level / 100.0 * (200 - percentOffset) : level / 100.0 * percentOffset;
  return level;
}

void TRideTargets::rampRider(int rider, double level) {
  TRideRider& r = p.state.riders[size_t(rider)];
  if (!r.training || !r.session) return;
  TTraining& t = *r.training;
  // Copied under the lock, which ends with the block, because rampTarget() takes the same mutex
  // itself.
  int currentWatt = 0;
  {
    TTrainingGuard guard(t.mutex());
    // A paused training is not led along: its resume takes the ramp's
    // level of that moment (rampBeforeResume).
    if (!t.isStarted || t.isPause) return;
    currentWatt = t.currentWatt;
  }
  const std::optional<double> target = rampTarget(rider, level);
  if (!target) return;
  // changeWatt() is given the difference: a target of 190 W with 175 W now set gives +15.
  const int change = roundEven(*target - currentWatt);
  r.session->changeWatt(change, false, false);
  TRiderGridHead& grid = r.grid;
  // Read back after the change, so the grid shows what the session has now and not the calculated
  // target.
  const int watt = r.session->getCurrentWattExt();
  grid.targetText[0] = r.ftp < 1 ? QString::number(watt)
                                 : QString::number(watt) + "-" +
                                       QString::number(roundEven(watt * 100.0 / r.ftp)) + "٪";
  grid.targetValue[0] = watt;
  // The lap is measured against the middle of the ramp so far: begun at 150 W and now at 190 W, it
  // gives 170 W. Without a starting value the present watts stand alone.
  grid.lapTargetValue = grid.legStartValue > 0 ? roundEven((grid.legStartValue + watt) / 2.0) : watt;
  grid.hasRow1Changes = true;
  if (p.displayRiderGrid) p.displayRiderGrid(rider);
}
