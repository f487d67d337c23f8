// The trainer targets of a leg, the rider's power and slope adjustments,
// power matching against a separate power meter and the wrong-gear check.
// A ratio of 0 % or a ramp target of 0 W never divides: the plan value is
// then 0 and the difference ratio 100.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/ride/ride_session.h"
#include "model/training/crash_journal.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The plan's value of a power the rider rides at ratio percent: 0 at a ratio of 0.
int planOf(int value, int ratio) { return ratio == 0 ? 0 : roundEven(value / (ratio / 100.0)); }

// Round(|a - b| × 100 / a); 0 when a is 0.
int diffInPercent(int a, int b) { return a == 0 ? 0 : roundEven(std::abs(a - b) * 100.0 / a); }

}  // namespace

// Settles the leg's targets in the lap and its value list under the training's lock, then sends at
// most one kind of trainer command after the lock is gone. Without a current lap or its value list
// it returns early, which also skips the crash journal at the end.
void TRideSession::setTargets(int targetBPM, int targetWatt, int targetWattEnd,
                              int targetResistance, int targetRPM, int durationPlanned,
                              int distanceTarget, bool wattMode, bool wontSentWatt,
                              std::unique_ptr<TWorkoutInfo> workoutInfo) {
  const QString figures = TStringUtils::BoolToStr(wattMode) + " " + QString::number(targetWatt) +
                          " " + QString::number(targetResistance);
  bool sendPower = false, sendSlope = false, sendSlopeWithPower = false;
  {
    TTrainingGuard guard(training_.mutex());
    if (training_.currentLap == nullptr) {
      mlog::info("setTargets without currentLap " + figures);
      return;
    }
    if (training_.currentLap->trainingValueList == nullptr) {
      mlog::info("setTargets without trainingValueList " + figures);
      return;
    }
    TLap& lapNow = *training_.currentLap;
    mlog::info("setTargets " + QString::number(lapNow.trainingValueList->size()) + " " + figures);
    lapNow.targetBPM = targetBPM;
    const bool running = training_.isRun;
    // The plan's value of a power as the rider rides it. The target entry
    // takes the lap's plan value for runs too, so the chart shows the plan.
    auto plan = [&](int value) {
      // Riding divides by the ratio and running multiplies by it: 180 W ridden at 90 % gives a
      // plan value of 200, while the same figures on a run give 162.
      if (training_.isWattRatioInPercent && training_.wattRatio != 100)
        return running ? roundEven(training_.wattRatio / 100.0 * value)
                       : planOf(value, training_.wattRatio);
      // With an offset of +20, 220 W ridden goes back to a plan value of 200; a run adds the
      // offset instead.
      if (!training_.isWattRatioInPercent && training_.wattRatio != 0)
        return running ? value + training_.wattRatio : value - training_.wattRatio;
      return value;
    };
    const bool offset = !training_.isWattRatioInPercent && training_.wattRatio != 0;
    lapNow.targetWatt = plan(targetWatt);
    // An offset can push the plan value below zero: riding 10 W at +20 gives -10. The entry then
    // gets 0, while the lap's targetWatt keeps the -10.
    const int w = offset ? std::max(0, lapNow.targetWatt) : lapNow.targetWatt;
    // A negative end power means the leg has no end target and is entered as -1. Flooring a
    // computed value at 0 keeps it from colliding with that mark.
    const int e =
        targetWattEnd < 0 ? -1 : (offset ? std::max(0, plan(targetWattEnd)) : plan(targetWattEnd));
    lapNow.targetResistance = targetResistance;
    lapNow.wattMode = wattMode;
    // At -1 no ramp value is known: getCurrentWattDiff then returns 0, getCurrentWattDiffRatio
    // returns 100 and changeWattRatio falls back to the lap's targetWatt.
    lapNow.targetWattRamp = -1;
    lapNow.targetWattAverage = -1;
    lapNow.targetRPM = targetRPM;
    lapNow.distanceTarget = distanceTarget;
    // The training keeps the power as ridden, the lap above the plan value; the two differ as soon
    // as a ratio or offset is in force.
    training_.currentWatt = targetWatt;
    TTrainingValueList& list = *lapNow.trainingValueList;
    if (!training_.isStarted) {
      mlog::info("addTargets to currentLap for not started training");
      list.addTargets(0, targetBPM, w, e, targetRPM, running ? targetResistance : -1,
                      durationPlanned, distanceTarget);
    } else {
      mlog::info("addTargets to currentLap for started training");
      // With four entries or fewer in the list, the targets are dated to the lap's start instead
      // of the present moment.
      const qint32 ms = list.size() > 4 ? training_.entryTime(now()) : qint32(lapNow.started);
      list.addTargets(ms, targetBPM, w, e, targetRPM, running ? targetResistance : -1,
                      durationPlanned, distanceTarget);
      mlog::info(trainer != nullptr ? "addTargets: check for trainerDevice->set"
                                    : "addTargets: check for trainerDevice->null");
      // Without wattMode the step counts as different even at equal power, so a slope step still
      // gets through. A null trainer gives false, which protects the dereferences below.
      const bool differs =
          trainer != nullptr && (trainer->currentWatt() != lapNow.targetWatt || !wattMode);
      // A negative targetWatt sends nothing, not even the slope.
      if (targetWatt >= 0 && differs) {
        if (trainer->isRunning()) {
          if (training_.isPause) {
            training_.wattBeforePause = targetWatt;
            // The slope arrives in percent and is kept in tenths, so 3 becomes 30.
            training_.resistanceBeforePause = targetResistance * 10;
          } else {
            sendSlopeWithPower = true;
          }
        } else if (targetResistance >= -98) {
          if (training_.isPause)
            training_.resistanceBeforePause = targetResistance * 10;
          else
            sendSlope = true;
        } else if (wattMode && !wontSentWatt) {
          // Reached for a slope below -98, which counts as no slope given; any other slope takes
          // precedence over the power. In a pause the power is stored for the resume instead of
          // being sent.
          if (training_.isPause) {
            training_.wattBeforePause = targetWatt;
          } else {
            mlog::info("setTarget-setWatt " + QString::number(lapNow.targetWatt) + "/" +
                       QString::number(targetWatt));
            sendPower = true;
          }
        }
      }
    }
  }
  // Commands outside the lock; the lap's values were settled above.
  if (sendSlopeWithPower) {
    // A treadmill gets its slope before its power, and the slope only in watt mode. With GPX parts
    // in the training the power is left out.
    if (wattMode) trainer->setResistance(targetResistance * 10, true, false);
    if (!training_.containsGPXParts) sendWatt(*trainer, targetWatt, training_.forceSimMode);
    // renewWatt returns false until this time has passed, so the new target stands for ten seconds
    // before it is compared with the power meter.
    training_.nextWattCheck = now() + kTenSeconds;
  } else if (sendSlope) {
    trainer->setResistance(targetResistance * 10, true, false);
    training_.nextWattCheck = now() + kTenSeconds;
  } else if (sendPower) {
    // Trainers driven by level have the level worked out for the new power before that power is
    // sent.
    if (trainer->useLevelResistanceERG()) trainer->calcLevelResistanceForWatt(targetWatt);
    sendWatt(*trainer, targetWatt, training_.forceSimMode);
    training_.nextWattCheck = now() + kTenSeconds;
  }
  if (!training_.crashFilename.isEmpty()) training_.appendToCrashFile(workoutInfo.get());
  mlog::info("addTargets: finished");
}

// Before the start and during a pause the change is added to wattBeforePause, without a floor, and
// the trainer is left alone.
void TRideSession::changeWatt(int addWatt, bool setNextWattCheck, bool recalcLevelResistance) {
  if (!training_.isStarted || training_.isPause) {
    training_.wattBeforePause += addWatt;
    return;
  }
  // Limits a reduction so the power ends at 0: at 50 W a change of -80 becomes -50. Trainer and
  // training get the same step, which keeps them in line.
  const int step = std::max(addWatt, -training_.currentWatt);
  if (trainer != nullptr) trainer->addWatt(step, training_.forceSimMode, recalcLevelResistance);
  training_.currentWatt += step;
  if (setNextWattCheck) training_.nextWattCheck = now() + kTenSeconds;
}

// Has no effect outside a pause. getCurrentWattExt returns the new value straight away.
void TRideSession::setResumeWatt(int watt) {
  TTrainingGuard guard(training_.mutex());
  // A trainer that resumes by its slope alone keeps it.
  if (training_.isPause && training_.wattBeforePause >= 0) training_.wattBeforePause = watt;
}

// Sends an absolute power and, unlike changeWatt, leaves training_.currentWatt untouched. In a
// pause the request is dropped, not stored.
void TRideSession::setWatt(int newWatt) {
  if (!training_.isStarted || training_.isPause) return;
  if (trainer != nullptr) sendWatt(*trainer, newWatt, training_.forceSimMode);
  training_.nextWattCheck = now() + kTenSeconds;
}

// A slope change in a pause or before the start is dropped, where changeWatt would keep its change
// for later.
void TRideSession::changeResistance(int addResistance) {
  if (!training_.isStarted || training_.isPause) return;
  if (trainer != nullptr) trainer->addResistance(addResistance, training_.forceSimMode);
  training_.nextWattCheck = now() + kTenSeconds;
}

int TRideSession::getCurrentWattExt() const {
  return training_.isPause ? training_.wattBeforePause : training_.currentWatt;
}

int TRideSession::getCurrentWattDiff() const {
  if (training_.currentLap == nullptr || training_.currentLap->targetWattRamp < 0) return 0;
  return training_.currentWatt - training_.currentLap->targetWattRamp;
}

// A ramp value of 0 also returns 100 here, since it would be the divisor; 180 W against a ramp
// value of 200 gives 90.
int TRideSession::getCurrentWattDiffRatio() const {
  if (training_.currentLap == nullptr || training_.currentLap->targetWattRamp <= 0) return 100;
  return roundEven(double(training_.currentWatt) / training_.currentLap->targetWattRamp * 100);
}

void TRideSession::changeGpxRatio(int addGpxRatio) {
  mlog::info("ChangeGpxRatio " + QString::number(training_.gpxRatio) + " " +
             QString::number(addGpxRatio));
  training_.gpxRatio = std::max(0, training_.gpxRatio + addGpxRatio);
  // -1 means no value has been noted yet. A ratio of exactly 100 sets neither the minimum nor the
  // maximum.
  if (training_.gpxRatio < 100 && training_.minGPXRatio == -1)
    training_.minGPXRatio = training_.gpxRatio;
  if (training_.gpxRatio > 100 && training_.maxGPXRatio == -1)
    training_.maxGPXRatio = training_.gpxRatio;
}

void TRideSession::changeWattRatio(int addWattRatio, bool myWattRatioInPercent) {
  // Switching between percent and watts first resets to the neutral value, so +5 in percent after
  // an offset of 20 W gives 105 %.
  if (myWattRatioInPercent != training_.isWattRatioInPercent) {
    training_.wattRatio = myWattRatioInPercent ? 100 : 0;
    training_.isWattRatioInPercent = myWattRatioInPercent;
  }
  int target = 0, r = 0;
  if (training_.isWattRatioInPercent) {
    r = std::max(0, training_.wattRatio + addWattRatio);
    const int base = training_.currentLap == nullptr ? 0
                     : training_.currentLap->targetWattRamp > 0
                         ? training_.currentLap->targetWattRamp
                         : training_.currentLap->targetWatt;
    // Riding multiplies and running divides, the inverse of the plan calculation in setTargets. At
    // 80 % a base of 200 becomes 160 riding and 250 running.
    if (r == 100)
      target = base;
    else if (training_.isRun)
      target = r == 0 ? 0 : roundEven(double(base) / r * 100);
    else
      target = roundEven(r * double(base) / 100);
  } else {
    // The offset moves the present power, not the lap's target. Only the resulting power is
    // floored at 0; the offset itself may be negative.
    target = std::max(0, training_.currentWatt + addWattRatio);
    r = training_.wattRatio + addWattRatio;
  }
  training_.wattRatio = r;
  // changeWatt expects a difference: from 200 W to a target of 160 it gets -40.
  changeWatt(target - training_.currentWatt, true, true);
}

int TRideSession::getDiffInPercent() {
  if (trainer == nullptr || !training_.isStarted || training_.isPause || !trainer->inWattMode())
    return 0;
  const int m = training_.powerValueList != nullptr ? training_.powerValueList->getValue() : 0;
  const int c = trainer->currentWatt();
  if (m <= 0 || c <= 0) return 0;
  // The trainer's target is the base and the sign is lost: a target of 200 with 188 or 212
  // measured gives 6 either way.
  const int p = diffInPercent(c, m);
  if (p > 5)
    mlog::connectionsInfo("getDiffInPercent: " + QString::number(m) + " vs " + QString::number(c) +
                          "=" + QString::number(p) + "%");
  return p;
}

bool TRideSession::checkTargetCurrentDiffInWattForWrongGear() {
  // -1 means the warning has been given. Testing it first keeps the resets below from arming the
  // check again.
  if (training_.xtimesLower15 == -1) return false;
  const bool riding = trainer != nullptr && trainer->finishedInitialisation() &&
                      training_.isStarted && !training_.isPause && trainer->inWattMode() &&
                      trainer->currentWatt() >= 1 && trainer->currentWatt() <= 150;
  if (!riding) {
    training_.xtimesLower15 = 0;
    return false;
  }
  const int m = training_.powerValueList != nullptr ? training_.powerValueList->getValue() : 0;
  // Only a measured power at least 16 W above the target counts; one smaller excess restarts the
  // count.
  if (m - trainer->currentWatt() < 16) {
    training_.xtimesLower15 = 0;
    return false;
  }
  // The seventh hit in a row returns true, once: with a target of 100 W, seven calls in succession
  // measuring 116 W or more.
  if (++training_.xtimesLower15 > 6) {
    training_.xtimesLower15 = -1;
    return true;
  }
  return false;
}

// False means no check was due. True means one was, even if nothing was sent; except in the level
// branch, nextWattCheck is then left for the caller to move on.
bool TRideSession::renewWatt() {
  const TDateTime time = now();
  if (trainer == nullptr || !training_.isStarted || training_.isPause || !trainer->inWattMode() ||
      training_.nextWattCheck <= 0 || time <= training_.nextWattCheck)
    return false;
  const int m = training_.powerValueList != nullptr ? training_.powerValueList->getValue() : 0;
  const int c = trainer->currentWatt();
  if (m <= 0 || c <= 0) return true;
  const int p = diffInPercent(c, m);
  if (trainer->useLevelResistanceERG()) {
    training_.nextWattCheck = time + kTenSeconds;
    if (std::abs(c - m) < 5) return true;
    // The level step grows with the deviation. A target of 200 with 184 measured is 8 % off and
    // raises the level by 5. At very high targets 5 W can round to 0 %, which gives no step.
    const int k = p >= 10 ? 10 : p >= 5 ? 5 : p >= 3 ? 3 : p > 0 ? 1 : 0;
    const int step = c < m ? -k : k;
    if (step == 0) return true;
    const int level = std::clamp(trainer->levelResistance() + step, 0, 255);
    trainer->setLevelResistance(level);
    mlog::connectionsInfo("Adjust LevelResistance for Watt: " + QString::number(c) + " vs " +
                          QString::number(m) + "->" + QString::number(level));
    trainer->renewWatt(c, false);
    return true;
  }
  const int pml = trainer->pmlWatt();
  const QString ids = " Watt for " + training_.wattDeviceID + "/" + training_.trainerDeviceID;
  if (training_.canUseERGMode && p >= 5) {
    const int d = std::abs(m - c);
    // The corrected value must stay within a tenth of the last matching value and a fifth of the
    // target, whichever bound is tighter. With both at 200 the range is 180 to 220.
    const int lower = std::max(roundEven(0.9 * pml), roundEven(0.8 * c));
    const int upper = std::min(roundEven(1.1 * pml), roundEven(1.2 * c));
    const QString bounds = QString::number(d) + "/" + QString::number(roundEven(0.9 * pml)) + "/" +
                           QString::number(roundEven(1.1 * pml)) + "/" +
                           QString::number(roundEven(0.8 * c)) + "/" +
                           QString::number(roundEven(1.2 * c)) + ids;
    const QString figures =
        QString::number(pml) + "/" + QString::number(c) + " vs " + QString::number(m);
    int value = 0;
    if (c < m) {
      // The rider is above target, so the value sent drops by the difference: from 200, a measured
      // 212 gives 188, and 230 gives 180 because 170 lies below the bound.
      const bool inside = pml - d > lower;
      value = inside ? pml - d : lower;
      mlog::connectionsInfo((inside ? "Diff between (-) " : "Diff between (-min) ") + figures +
                            "=" + QString::number(p) + "% -> -" + bounds);
    } else {
      const bool inside = pml + d < upper;
      value = inside ? pml + d : upper;
      mlog::connectionsInfo((inside ? "Diff between (+) " : "Diff between (+max) ") + figures +
                            "=-" + QString::number(p) + "% -> +" + bounds);
    }
    trainer->renewWatt(value, true);
    return true;
  }
  mlog::connectionsInfo("Diff between " + QString::number(pml) + " vs " + QString::number(m) + "=" +
                        QString::number(p) + "% for " + training_.wattDeviceID + "/" +
                        training_.trainerDeviceID);
  if (p > 2) {
    // For deviations too small to correct, or without ERG mode: a matching value more than 2 % off
    // the target is sent again unchanged, otherwise the plain target is. With a target of 200 and
    // a matching value of 188, 188 is repeated.
    const int q = training_.canUseERGMode && pml > 0 ? diffInPercent(c, pml) : 0;
    if (q > 2)
      trainer->renewWatt(pml, true);
    else
      trainer->renewWatt(c, false);
  }
  return true;
}
