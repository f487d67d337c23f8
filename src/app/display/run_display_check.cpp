/*
 * Turns a runner's pace and target pace into the info text of the grid. checkRunDisplay works on a
 * copy of the facts, passes a time gate, reads both paces from the grid and lets the port hand it
 * the rider's treadmill. Only when that treadmill records a new pace does paceInfo make a new
 * text; otherwise the existing one stays or is cleared.
 */
#include "app/display/run_display_check.h"

#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"

#include <cstdlib>

QString TRunDisplayCheck::paceInfo(int pace, int target, bool inSeconds) {
  if (pace <= 0 || target <= 0 || pace == target) return {};
  if (inSeconds) return TStringUtils::getInMinSecsPlusMinusRevert(target - pace);
  // A smaller pace is faster: the share is always the larger over the smaller.
  const int share = target < pace ? TIntegerUtils::roundEven(double(pace) / target * 100)
                                  : TIntegerUtils::roundEven(double(target) / pace * 100);
  // Pace 300 against target 285 gives 105%; 300 against 299 rounds to 100 and shows nothing.
  return share == 100 ? QString() : QString::number(share) + "%";
}

void TRunDisplayCheck::setFacts(const TFacts& facts) {
  std::lock_guard lock(mutex_);
  facts_ = facts;
}

TRunDisplayCheck::TFacts TRunDisplayCheck::facts() const {
  std::lock_guard lock(mutex_);
  return facts_;
}

void TRunDisplayCheck::checkRunDisplay(TRiderGrid& model, int rider, double kmh) {
  // A copy, so the mutex is not held while the ports run.
  const TFacts f = facts();
  if (!f.runDisplay || !p.nowMs || rider < 1 || rider > 2) return;
  const qint64 now = p.nowMs();
  if (now < nextCheckRunDisplay) return;
  nextCheckRunDisplay = now + (f.rampLeg ? kRampCheckMs : kCheckMs);
  const int pace = model.get(TRiderGrid::power, TRiderGrid::current).value;
  const int target = model.get(TRiderGrid::power, TRiderGrid::target).value2;
  bool changed = false;
  const bool withTreadmill = p.treadmill && p.treadmill(rider, [&](TRunTreadmill& treadmill) {
    const int speed = TIntegerUtils::roundEven(kmh * 10);
    if (treadmill.currentResistance != speed) treadmill.currentResistance = speed;
    // Measured from the last recorded pace, so slow drift adds up: from 300, 303 is skipped and
    // 305 counts.
    if (std::abs(pace - treadmill.currentWatt) < kSamePace) return;
    treadmill.currentWatt = pace;
    changed = true;
  });
  if (withTreadmill && changed) {
    model.setWattInfo(paceInfo(pace, target, f.inSeconds[size_t(rider - 1)]));
    if (f.simpleExercise && p.redisplaySimpleExercise) p.redisplaySimpleExercise(rider);
    return;
  }
  // Reached without a treadmill or without a new pace.
  if (std::abs(pace - target) <= kSamePace && !model.wattInfo().isEmpty()) model.setWattInfo({});
}
