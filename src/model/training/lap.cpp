/*
 * Derives a lap's results from its stored entries: extremes, normalized power, energy and the net
 * duration at a distance target. Apart from the speed getter, the getters for extremes check the
 * lap's count for their value first and then let TValueScan walk the entries. calcNP feeds the
 * same entries in list order to a TNormalizedPower. That accumulator keeps an open block between
 * calls, so samples must arrive in time order and result() comes last. Planned constants and ramps
 * bypass the open block and go straight into its weighted total.
 */
#include "model/training/lap.h"

#include "model/workout/workout_math.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kBlockMs = 30000.0;
constexpr qint64 kRampStepMs = 3000;

double fourthPower(double value) { return value * value * value * value; }

}  // namespace

// ---- Scans ---------------------------------------------------------------------------

bool TValueScan::isMeasured(const TTrainingValue* value) {
  // The null test must stay first, because the scans pass the raw pointer of each entry unchecked.
  return value != nullptr && !value->isPause && !value->isTarget;
}

int TValueScan::maxOf(const TTrainingValueList& list, qint32 TTrainingValue::*field, int start) {
  int result = start;
  for (const auto& value : list)
    if (isMeasured(value.get()) && value.get()->*field > result) result = value.get()->*field;
  return result;
}

bool TValueScan::minOf(const TTrainingValueList& list, qint32 TTrainingValue::*field, int from,
                       int& result) {
  // Tells "nothing qualified" apart from "nothing was lower": an entry that qualifies sets it even
  // when result stays as it was. A caller can therefore carry one result through several lists.
  bool taken = false;
  for (const auto& value : list) {
    if (!isMeasured(value.get()) || value.get()->*field < from) continue;
    taken = true;
    result = std::min(result, value.get()->*field);
  }
  return taken;
}

int TValueScan::minOf(const TTrainingValueList& list, qint32 TTrainingValue::*field, int from) {
  // The start value also caps the answer: if every qualifying value were above 9999, the result
  // would be 9999.
  int result = kMinStart;
  return minOf(list, field, from, result) ? result : -1;
}

double TValueScan::maxSpeed(const TTrainingValueList& list, double start) {
  double result = start;
  for (const auto& value : list) {
    // Less than 1 ms is skipped because it would divide by zero. A distance of 10 over 2000 ms
    // gives 5.
    if (!value || value->distance <= 0 || value->milliseconds < 1) continue;
    result = std::max(result, value->distance / (value->milliseconds / 1000.0));
  }
  return result;
}

// ---- Normalized power ------------------------------------------------------------

void TNormalizedPower::close(double weight) {
  // The count guard prevents 0 / 0, which would turn the whole total into NaN.
  if (blockCount_ > 0) fourth_ += fourthPower(blockSum_ / blockCount_) * weight;
  weight_ += weight;
  blockSum_ = 0;
  blockCount_ = 0;
}

void TNormalizedPower::addSample(const TTrainingValue& value) {
  if (value.isPause || value.isTarget || value.watt < 1) return;
  counted_ = true;
  blockSum_ += value.watt;
  blockCount_ += 1;
  lastEnd_ = value.millisecondsEnd;
  // The block closes on the first sample more than 30 s after the previous block's end, so it is
  // usually a little longer than 30 s and is weighted by its real length. With an end at 0 and one
  // sample per second, it closes at 31000 ms with a weight of about 1.033.
  if (value.millisecondsEnd - blockEnd_ > kBlockMs) {
    close(double(value.millisecondsEnd - blockEnd_) / kBlockMs);
    blockEnd_ = value.millisecondsEnd;
  }
}

void TNormalizedPower::addConstant(double watt, qint64 durationMs) {
  const double weight = double(durationMs) / kBlockMs;
  fourth_ += fourthPower(watt) * weight;
  weight_ += weight;
}

// Rebuilds the ramp as a series of 3-s power values and averages them in groups of ten. From 100 W
// to 200 W in 60 s there are 20 steps of 5 W, and the first group runs from 100 to 145 W with a
// mean of 122.5 W.
void TNormalizedPower::addRamp(qint64 watt, qint64 wattEnd, qint64 durationMs) {
  const qint64 steps = durationMs / kRampStepMs;
  // Shorter than one step: no slope can be formed, the start power counts.
  if (steps == 0) return addConstant(double(watt), durationMs);
  const double step = double(wattEnd - watt) / double(steps);
  double sum = 0;
  double count = 0;
  for (qint64 i = 0; i <= steps; ++i) {
    // The value at i belongs to the next group, so the full group is closed before it is added.
    // Skipping i = 0 avoids dividing by an empty count.
    if (i > 0 && i % 10 == 0) {
      fourth_ += fourthPower(sum / count);
      weight_ += 1;
      sum = count = 0;
    }
    sum += double(watt + roundEven(double(i) * step));
    count += 1;
  }
  const qint64 rest = durationMs - steps * kRampStepMs;
  // Time beyond the last whole step counts as a fraction of a sample at the end power: 4500 ms is
  // one step plus 1500 ms, which adds half a sample.
  if (rest > 0) {
    sum += double(wattEnd) * (double(rest) / kRampStepMs);
    count += double(rest) / kRampStepMs;
  }
  if (count > 0) {
    // The last group may be incomplete, so its weight is its share of ten samples.
    fourth_ += fourthPower(sum / count) * (count / 10.0);
    weight_ += count / 10.0;
  }
}

double TNormalizedPower::result() {
  // Closes the block still open at the last sample and moves the block end along. A second call
  // finds no open block and returns the same value.
  if (blockCount_ > 0 && lastEnd_ > blockEnd_) {
    close(double(lastEnd_ - blockEnd_) / kBlockMs);
    blockEnd_ = lastEnd_;
  }
  if (weight_ <= 0) return 0;
  // The fourth power favours hard blocks: equal blocks at 200 W and 300 W give 264 W, not 250 W.
  return roundEven(std::pow(fourth_ / weight_, 0.25));
}

// ---- Lap ------------------------------------------------------------------------------

TLap::TLap(qint32 lastDistanceCheck, qint64 trainingDuration)
    : started(trainingDuration),
      trainingValueList(std::make_unique<TTrainingValueList>(lastDistanceCheck)) {
  // The list keeps its own start time as qint32, which can hold about 24.8 days of milliseconds.
  trainingValueList->lapStarted = qint32(trainingDuration);
}

std::unique_ptr<TLap> TLap::deepCopy() const {
  // Passing -1 as the training duration leaves both started and the list's lapStarted at -1. The
  // fields below are copied one by one, so a new field reaches the copy only when it is added
  // here.
  auto copy = std::make_unique<TLap>(trainingValueList->millisecondsDistanceStart, -1);
  copy->durationNetto = durationNetto;
  copy->durationBrutto = durationBrutto;
  copy->speedDuration = speedDuration;
  copy->bpm = bpm;
  copy->watt = watt;
  // The ramp end goes along so that a copied plan keeps its ramps.
  copy->wattEnd = wattEnd;
  copy->rpm = rpm;
  copy->bpmCount = bpmCount;
  copy->wattCount = wattCount;
  copy->rpmCount = rpmCount;
  copy->balance = balance;
  copy->balanceCount = balanceCount;
  copy->core = core;
  copy->coreCount = coreCount;
  copy->coreHSI = coreHSI;
  copy->coreHSICount = coreHSICount;
  copy->smo2 = smo2;
  copy->smo2Count = smo2Count;
  copy->climb = climb;
  copy->climbCount = climbCount;
  copy->distance = distance;
  copy->distanceTarget = distanceTarget;
  copy->targetBPM = targetBPM;
  copy->targetWatt = targetWatt;
  copy->targetResistance = targetResistance;
  copy->targetWattRamp = targetWattRamp;
  copy->targetWattAverage = targetWattAverage;
  copy->targetRPM = targetRPM;
  copy->lapBPM = lapBPM;
  copy->lapWatt = lapWatt;
  copy->lapRPM = lapRPM;
  copy->lapBalance = lapBalance;
  copy->lapCore = lapCore;
  copy->lapCoreHSI = lapCoreHSI;
  copy->lapSmo2 = lapSmo2;
  copy->lapClimb = lapClimb;
  TTrainingValueList& list = *copy->trainingValueList;
  list.nextToCombineIndex = trainingValueList->nextToCombineIndex;
  list.lastStoredMilliseconds = trainingValueList->lastStoredMilliseconds;
  for (const auto& source : *trainingValueList) {
    if (!source) continue;
    auto value = std::make_unique<TTrainingValue>();
    value->bpm = source->bpm;
    value->rpm = source->rpm;
    value->watt = source->watt;
    value->balance = source->balance;
    value->core = source->core;
    value->coreHsi = source->coreHsi;
    value->smo2 = source->smo2;
    value->climb = source->climb;
    value->wattEnd = source->wattEnd;
    value->isPause = source->isPause;
    value->isTarget = source->isTarget;
    value->toDisplay = source->toDisplay;
    value->milliseconds = source->milliseconds;
    value->durationPlanned = source->durationPlanned;
    value->rawValue = source->rawValue;
    list.push_back(std::move(value));
  }
  return copy;
}

double TLap::calcNP() const {
  // The lap's start and the entries' millisecondsEnd must be on the same clock, because the first
  // block's length is their difference.
  TNormalizedPower np(started);
  for (const auto& value : *trainingValueList)
    if (value) np.addSample(*value);
  return np.hasSamples() ? np.result() : 0;
}

int TLap::getKCAL(bool isRun, int weight) const {
  // Only a count above 0 makes watt a sum to divide. With a count of 0 or -1, watt itself is taken
  // as the average.
  const double average = wattCount > 0 ? roundEven(double(watt) / double(wattCount)) : double(watt);
  return energyKcal(durationNetto, average, isRun, weight);
}

int TLap::energyKcal(qint64 netMs, double average, bool isRun, int weight) {
  // One hour at 200 W gives 688 kcal.
  if (!isRun) return roundEven(double(netMs) / 1000.0 * average / 4.186 / 250.0);
  if (average <= 0) return 0;  // a run without pace has no energy figure
  // A pace of 300 s/km gives factor 1; 240 would give 1.25 and is held at 1.23, and 400 would give
  // 0.75 and is raised to 0.76. At factor 1, 75 kg use 885 kcal in an hour.
  const double factor = std::clamp(300.0 / average, 0.76, 1.23);
  const double kg = (weight > 0 ? weight : 750) / 10.0;
  return roundEven(double(netMs) / 3600000.0 * kg * (11.8 * factor));
}

qint64 TLap::recalcDurationForDistanceTarget() const {
  if (distance <= distanceTarget) return durationNetto;
  double surplus = distance - distanceTarget;
  qint64 removed = 0;
  const TTrainingValueList& list = *trainingValueList;
  // Stops at index 1 because a sample's time span is measured from the end of the entry before it.
  // With 15 m of surplus and samples of 10 m in 1000 ms, the last sample is removed whole and half
  // of the one before, 1500 ms in all.
  for (qint64 i = qint64(list.size()) - 1; i >= 1; --i) {
    const TTrainingValue* value = list[size_t(i)].get();
    const TTrainingValue* previous = list[size_t(i - 1)].get();
    if (value == nullptr || previous == nullptr) continue;
    const qint64 span = qint64(value->millisecondsEnd) - previous->millisecondsEnd;
    if (surplus > value->distance) {
      removed += span;
      surplus -= value->distance;
      continue;
    }
    if (surplus == value->distance) return durationNetto - removed - span;
    // surplus is still above 0 and below the sample's distance here, so the divisor cannot be 0.
    return durationNetto - removed - roundEven(double(span) * surplus / value->distance);
  }
  return durationNetto - removed;
}

int TLap::getMaxWatt() const {
  // The count separates "no readings", which gives -1, from a highest reading of 0. The getters
  // below work the same way.
  return wattCount > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::watt) : -1;
}
int TLap::getMaxBPM() const {
  return bpmCount > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::bpm) : -1;
}
int TLap::getMaxRPM() const {
  return rpmCount > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::rpm) : -1;
}
int TLap::getMaxCore() const {
  return coreCount > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::core) : -1;
}
int TLap::getMinCore() const {
  // Starting from 1 leaves out entries whose core is 0, which would otherwise win as the minimum.
  return coreCount > 0 ? TValueScan::minOf(*trainingValueList, &TTrainingValue::core, 1) : -1;
}
int TLap::getMaxCoreHSI() const {
  return coreHSICount > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::coreHsi) : -1;
}
int TLap::getMinCoreHSI() const {
  // Here 0 is accepted as a reading, unlike in getMinCore.
  return coreHSICount > 0 ? TValueScan::minOf(*trainingValueList, &TTrainingValue::coreHsi, 0) : -1;
}
int TLap::getMaxSmo2() const {
  return smo2Count > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::smo2) : -1;
}
int TLap::getMinSmo2() const {
  return smo2Count > 0 ? TValueScan::minOf(*trainingValueList, &TTrainingValue::smo2, 1) : -1;
}
int TLap::getMaxClimb() const {
  return climbCount > 0 ? TValueScan::maxOf(*trainingValueList, &TTrainingValue::climb) : -1;
}
int TLap::getMinClimb() const {
  // Climb can be negative, so no lower limit is set.
  return climbCount > 0 ? TValueScan::minOf(*trainingValueList, &TTrainingValue::climb, INT_MIN) : -1;
}

// Has no count to check and starts from 0, so a lap without a usable entry gives 0 rather than -1.
double TLap::getMaxSpeed() const { return TValueScan::maxSpeed(*trainingValueList, 0.0); }
