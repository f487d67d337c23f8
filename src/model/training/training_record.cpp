// Recording sensor values into a running training: sums, lap averages, raw
// entries and the figures the ride display shows.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/training.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Both operands become doubles before the division, so the fraction survives until the rounding: a
// sum of 452 over 3 readings is 150.67 and gives 151. The count must not be zero; addToSums raises
// it before calling.
int roundedAverage(qint64 sum, qint64 count) { return roundEven(double(sum) / double(count)); }

// Where one measured quantity keeps its sum and count in the training and
// in the lap, and the lap average kept up to date (none for the incline).
struct TQuantity {
  // These are pointers to members, not to values, so one constant per quantity works for whichever
  // training and lap are passed in.
  qint64 TTraining::*sum;
  qint64 TTraining::*count;
  qint64 TLap::*lapSum;
  qint64 TLap::*lapCount;
  // Null means that no lap average is kept. addToSums checks for that, but resultFor reads through
  // this pointer unchecked, so a quantity without an average must not be passed there.
  qint32 TLap::*lapAverage;
};

const TQuantity kHeartRate{&TTraining::bpm, &TTraining::bpmCount, &TLap::bpm, &TLap::bpmCount,
                           &TLap::lapBPM};
const TQuantity kCadence{&TTraining::rpm, &TTraining::rpmCount, &TLap::rpm, &TLap::rpmCount,
                         &TLap::lapRPM};
// addRun puts its speed values into these same sums, so in a run the watt fields hold speeds.
const TQuantity kPower{&TTraining::watt, &TTraining::wattCount, &TLap::watt, &TLap::wattCount,
                       &TLap::lapWatt};
const TQuantity kBalance{&TTraining::balance, &TTraining::balanceCount, &TLap::balance,
                         &TLap::balanceCount, &TLap::lapBalance};
const TQuantity kCore{&TTraining::core, &TTraining::coreCount, &TLap::core, &TLap::coreCount,
                      &TLap::lapCore};
const TQuantity kCoreHSI{&TTraining::coreHsi, &TTraining::coreHsiCount, &TLap::coreHSI,
                         &TLap::coreHSICount, &TLap::lapCoreHSI};
const TQuantity kSmo2{&TTraining::smo2, &TTraining::smo2Count, &TLap::smo2, &TLap::smo2Count,
                      &TLap::lapSmo2};
const TQuantity kClimb{&TTraining::climb, &TTraining::climbCount, &TLap::climb,
                       &TLap::climbCount, nullptr};

// The caller holds the lock and has already ruled out a pause and a missing lap. Sum and count
// change together before the average is taken: a lap at 300 over 2 readings that receives 152
// becomes 452 over 3, and its average 151.
void addToSums(TTraining& training, TLap& lap, const TQuantity& q, int value) {
  training.*q.sum += value;
  ++(training.*q.count);
  lap.*q.lapSum += value;
  ++(lap.*q.lapCount);
  if (q.lapAverage != nullptr) lap.*q.lapAverage = roundedAverage(lap.*q.lapSum, lap.*q.lapCount);
}

// The figures of a value: the value, the lap average and the training's
// sum and count, with the reference (maximum heart rate or FTP) when there
// is one.
TTrainingFigures resultFor(const TTraining& training, const TLap& lap, const TQuantity& q,
                           int current, int reference) {
  TTrainingFigures result(current, lap.*q.lapAverage);
  result.recorded = true;
  // A reference of 0 selects the plain kind. Cadence, core and smo2 pass 0 for this, and heart
  // rate and power end up here too while maxBPM or ftp is not positive.
  result.kind = reference > 0 ? TTrainingFigures::TKind::share : TTrainingFigures::TKind::plain;
  result.reference = reference;
  result.hasLap = lap.*q.lapCount > 0;
  result.totalSum = training.*q.sum;
  result.totalCount = training.*q.count;
  return result;
}

// The rate is a floating-point division, so an interval of 0 ms prints as infinite or not a number
// instead of stopping the program.
QString speedLine(const char* reason, const TMySpeed& speed) {
  return QStringLiteral("[XDIST] addSpeed: wrong speed.lastDistance(") + reason +
         "): " + QString::number(speed.lastDistance) + "/" + QString::number(speed.curKmH) + "/" +
         QString::number(speed.millis) + "ms " +
         QString::number(speed.lastDistance / (speed.millis / 1000.0)) + "m/s";
}

}  // namespace

// A reading of 0 or less leaves both sums and entries alone. During a pause a positive reading
// still becomes an entry, marked as paused, but stays out of the averages. The result is built
// after the update, so its lap average includes this reading.
TTrainingFigures TTraining::addBPM(int bpmValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr) return {bpmValue};
  if (!isPause && bpmValue > 0) addToSums(*this, *currentLap, kHeartRate, bpmValue);
  if (bpmValue > 0)
    currentLap->trainingValueList->addBPMValue(entryTime(date), bpmValue, isPause);
  return resultFor(*this, *currentLap, kHeartRate, bpmValue, maxBPM);
}

TTrainingFigures TTraining::addRPM(int rpmValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr) return {rpmValue};
  // Zero counts here, unlike for heart rate, so coasting lowers the average: 90 followed by 0
  // gives 45. Negative values are left out.
  if (!isPause && rpmValue >= 0) addToSums(*this, *currentLap, kCadence, rpmValue);
  if (rpmValue >= 0)
    currentLap->trainingValueList->addRPMValue(entryTime(date), rpmValue, isPause);
  return resultFor(*this, *currentLap, kCadence, rpmValue, 0);
}

TTrainingFigures TTraining::addCore(int coreValue, int coreHSIValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr) return {coreValue};
  if (!isPause && coreValue > 0) addToSums(*this, *currentLap, kCore, coreValue);
  // Zero is a valid reading for this second value, so it has its own test and its own count,
  // separate from the core value's.
  if (!isPause && coreHSIValue >= 0) addToSums(*this, *currentLap, kCoreHSI, coreHSIValue);
  if (coreValue > 0)
    currentLap->trainingValueList->addCoreValue(entryTime(date), coreValue, coreHSIValue,
                                                isPause);
  return resultFor(*this, *currentLap, kCore, coreValue, 0);
}

TTrainingFigures TTraining::addSmo2(int smo2Value, TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr) return {smo2Value};
  if (!isPause && smo2Value > 0) addToSums(*this, *currentLap, kSmo2, smo2Value);
  if (smo2Value > 0)
    currentLap->trainingValueList->addSmo2Value(entryTime(date), smo2Value, isPause);
  return resultFor(*this, *currentLap, kSmo2, smo2Value, 0);
}

TTrainingFigures TTraining::addRun(int speedValue, int climbValue, double pDistance,
                                  TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr) return {speedValue};
  TLap& lap = *currentLap;
  if (!isPause && speedValue >= 0) {
    // Speed and climb are counted together under the speed's test. The climb is not checked
    // itself, so a negative one lowers its sum.
    addToSums(*this, lap, kPower, speedValue);
    addToSums(*this, lap, kClimb, climbValue);
  }
  if (speedValue >= 0)
    lap.trainingValueList->addRunValue(entryTime(date), speedValue, climbValue, pDistance,
                                       isPause);
  // The result is filled in by hand because it needs the pace kind and the climb, which resultFor
  // does not set.
  TTrainingFigures result(speedValue, lap.lapWatt);
  result.recorded = true;
  result.kind = TTrainingFigures::TKind::pace;
  result.climb = climbValue;
  result.hasLap = lap.wattCount > 0;
  result.totalSum = watt;
  result.totalCount = wattCount;
  return result;
}

TTrainingFigures TTraining::addWatt(int wattValue, int balanceValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  // The current-power window takes every value, paused or not.
  const int current =
      powerValueList != nullptr ? powerValueList->addValue(wattValue, date) : wattValue;
  if (currentLap == nullptr) return {current};
  if (!isPause && wattValue >= 0) {
    // The sums take the raw reading, while the returned figure shows the value from the
    // current-power window. The two can therefore differ for the same call.
    addToSums(*this, *currentLap, kPower, wattValue);
    // A negative balance means there is none with this reading, so the balance count can stay
    // below the power count.
    if (balanceValue >= 0) addToSums(*this, *currentLap, kBalance, balanceValue);
    if (powerAllValueList != nullptr) powerAllValueList->addAllValues(wattValue, date);
  }
  if (wattValue >= 0)
    currentLap->trainingValueList->addWattValue(entryTime(date), wattValue, balanceValue,
                                                isPause);
  return resultFor(*this, *currentLap, kPower, current, ftp);
}

// Takes ownership, leaving the caller's pointer null. The flag has to be cleared before the move,
// while the pointer still refers to the reading.
void TTraining::keepSpeed(std::unique_ptr<TMySpeed>& speed) {
  speed->freeInstance = false;
  lastSpeed = std::move(speed);
}

// withMillis adds the reading's interval to the speed durations, and addedYet suppresses the
// distance entry when one exists already. The reading is consumed, except on the early return for
// a pause, where the caller keeps it.
void TTraining::addSpeed(std::unique_ptr<TMySpeed>& speed, bool withMillis, bool addedYet,
                         TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (speed == nullptr || isPause) return;
  if (speed->lastDistance < 0 || speed->lastDistance > 1000) {
    mlog::info(speedLine(speed->lastDistance < 0 ? "<0" : ">1000", *speed));
    // The rejected reading is still kept as the last speed, with distance and interval at zero.
    // addDistanceFromLastSpeed then works from its curKmH instead of scaling a bad distance.
    speed->lastDistance = 0;
    speed->millis = 0;
    return keepSpeed(speed);
  }
  // Without an interval the rate has no value and is not checked.
  if (isBike && speed->millis != 0 && speed->lastDistance / (speed->millis / 1000.0) > 35)
    mlog::info(speedLine(">35m/s", *speed));
  if (currentLap != nullptr) {
    if (!addedYet)
      currentLap->trainingValueList->addDistanceValue(entryTime(date), speed->lastDistance,
                                                      isPause);
    if (withMillis) currentLap->speedDuration += speed->millis;
  }
  if (withMillis) speedDuration += speed->millis;
  if (distanceToAdd != nullptr) distanceToAdd->addValue(speed->lastDistance);
  distanceInSeq += speed->lastDistance;
  keepSpeed(speed);
}

// Fills a gap between speed samples by assuming that the last known speed held. addSpeed locks
// mutex_ again while it is held here, so the lock has to be re-entrant.
void TTraining::addDistanceFromLastSpeed(TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (isPause || lastSpeed == nullptr || powerDevice == nullptr) return;
  auto reading = std::make_unique<TMySpeed>();
  reading->curKmH = lastSpeed->curKmH;
  // The gap is measured in UTC, so a change of local time does not distort it, and it is capped to
  // fit the 32-bit field.
  reading->millis = qint32(std::min<qint64>(
      std::llabs(utcOf(date) - utcOf(powerDevice->lastSpeedTimeExt())), INT32_MAX));
  if (reading->millis == 0) return;
  // Without a usable interval the distance comes from the speed: 36 km/h over 500 ms is 5 m.
  // Otherwise the last distance is scaled by time: 8 m in 1000 ms becomes 12 m in 1500 ms. Both
  // are rounded to the millimetre.
  if (lastSpeed->millis <= 0)
    reading->lastDistance =
        reading->curKmH > 0
            ? std::nearbyint(reading->curKmH * 1000.0 * (reading->millis / 3600000.0) * 1000.0) /
                  1000.0
            : 0;
  else
    reading->lastDistance =
        std::nearbyint(double(reading->millis) / lastSpeed->millis * lastSpeed->lastDistance *
                       1000.0) /
        1000.0;
  // The distance gets an entry, but the estimated interval stays out of the speed durations.
  addSpeed(reading, false, false, date);
  // Moves the reference time forward, so that the next call does not cover the same gap again.
  powerDevice->setLastSpeedTimeExt(date);
}
