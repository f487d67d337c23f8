// What a recorded training is worth in numbers: best powers, normalized
// power, training stress, energy, highest and lowest values.

#include "foundation/mlog.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The samples of all laps in order, as one stream.
std::vector<const TTrainingValue*> allSamples(const TLapList& laps) {
  // The pointers are borrowed from the laps' lists, so the caller must hold the training's mutex
  // for as long as it uses them.
  std::vector<const TTrainingValue*> samples;
  for (const auto& lap : laps)
    for (const auto& value : *lap->trainingValueList)
      if (value) samples.push_back(value.get());
  return samples;
}

// Best average power over the samples, each window opened by the first
// non-target sample after its start position and full with the first sample
// more than millis after it. For trainings without a power history.
int bestPowerFromSamples(const std::vector<const TTrainingValue*>& samples, int millis) {
  int result = 0;
  // The count must exceed this: a window of up to 5 s needs at least 2 samples, a longer one at
  // least 11, so that a few scattered samples cannot set a best power.
  const size_t minCount = millis <= 5000 ? 1 : 10;
  size_t start = 0;
  while (start < samples.size()) {
    qint64 sum = 0;
    size_t count = 0;
    // Whether a sample opened the window: a ride's first sample lies at 0 ms,
    // so the start time itself cannot tell.
    bool opened = false;
    qint64 windowStart = 0;
    size_t nextStart = start + 1;
    bool filled = false;
    for (size_t i = start; i < samples.size(); ++i) {
      const TTrainingValue& value = *samples[i];
      // Tested before the sample is added, so the sample that closes the window is not part of the
      // average. With millis 5000 and samples each second from 0, those at 0 to 5000 ms are summed
      // and the one at 6000 ms closes the window: six values. A pause or target sample can close
      // it too.
      if (opened && value.milliseconds - windowStart > millis) {
        const int average = roundEven(double(sum) / double(count));
        if (count > minCount && average >= result) result = average;
        filled = true;
        break;
      }
      // A pause sample adds no watts but does not stop the window, whose time runs on. The next
      // window then starts behind the last pause seen here instead of one sample further on.
      if (value.isPause) {
        nextStart = i + 1;
        continue;
      }
      if (value.isTarget) continue;
      // While the sum is still 0, the next sample opens the window again, so leading zeros are not
      // averaged in: for 0, 0, 200 W the window starts at the 200 W sample with count 1.
      if (sum == 0) {
        sum = value.watt;
        windowStart = value.milliseconds;
        count = 1;
        opened = true;
      } else {
        sum += value.watt;
        ++count;
      }
    }
    // The samples ran out before the window was full. A later start has no more time left, so the
    // search ends; a ride shorter than the window gives 0.
    if (!filled) break;
    start = nextStart;
  }
  mlog::info("Result " + QString::number(result));
  return result;
}

// Pairs a window length with the field that holds its best power, so that getMaxWattMin can look
// up a stored value by length.
struct TBestPowerField {
  int millis;
  qint32 TTraining::*field;
};

// Starts from 0, so negative lap values never win and a training without laps gives 0.
template <typename Fn>
int largestLapValue(const TLapList& laps, Fn value) {
  int result = 0;
  for (const auto& lap : laps) result = std::max(result, value(*lap));
  return result;
}

// Targets below 1 W count as no target. The flag keeps the start value of the search from being
// returned when no lap has a target; the result is 0 then.
int smallestLapTargetWatt(const TLapList& laps) {
  int result = TValueScan::kMinStart;
  bool taken = false;
  for (const auto& lap : laps) {
    if (lap->targetWatt < 1) continue;
    taken = true;
    result = std::min(result, lap->targetWatt);
  }
  return taken ? result : 0;
}

// Highest value of a field over the samples of all laps with the given
// target flag (pause samples left out), from 0.
int maxOverSamples(const TLapList& laps, qint32 TTrainingValue::*field, bool isTarget) {
  int result = 0;
  for (const auto& lap : laps)
    for (const auto& value : *lap->trainingValueList)
      if (value && !value->isPause && value->isTarget == isTarget && value.get()->*field > result)
        result = value.get()->*field;
  return result;
}

// The running maximum is handed from lap to lap, so the result covers the whole training and not
// just its last lap.
int maxMeasured(const TLapList& laps, qint32 TTrainingValue::*field) {
  int result = 0;
  for (const auto& lap : laps)
    result = TValueScan::maxOf(*lap->trainingValueList, field, result);
  return result;
}

int minMeasured(const TLapList& laps, qint32 TTrainingValue::*field, int from) {
  int result = TValueScan::kMinStart;
  bool taken = false;
  // The call must stand left of the ||: the other way round, laps after the first hit would be
  // skipped by short-circuit evaluation and their lower values missed.
  for (const auto& lap : laps)
    taken = TValueScan::minOf(*lap->trainingValueList, field, from, result) || taken;
  return taken ? result : -1;
}

}  // namespace

// ---- Best powers ------------------------------------------------------------------------

int TTraining::getMaxWattMin(int millis) {
  // Tries the cheapest source first: the stored field, then the power history, then the samples of
  // all laps. Gives -1 when the training was not started or has nothing to compute from. bestPower
  // calls this with the mutex already held, so the mutex must let the same thread lock it again.
  TTrainingGuard guard(mutex_);
  if (started <= 0) return -1;
  // Just these four lengths are looked up, and a stored value below 1 does not count: a
  // max1MinWatt of 250 answers 60000 at once, while 0 or -1 goes on to the computation.
  if (isStored) {
    for (const TBestPowerField& stored :
         {TBestPowerField{5000, &TTraining::max5SecondsWatt}, {60000, &TTraining::max1MinWatt},
          {300000, &TTraining::max5MinWatt}, {1200000, &TTraining::max20MinWatt}})
      if (stored.millis == millis && this->*stored.field >= 1) return this->*stored.field;
  }
  if (powerAllValueList != nullptr && powerAllValueList->count() > 0)
    return powerAllValueList->getValueForTime(millis);
  if (lapList.empty()) return -1;
  return bestPowerFromSamples(allSamples(lapList), millis);
}

// A negative field means not computed yet, while 0 is a valid result. For a stopped ride with
// max5SecondsWatt at -1, the first call computes, say, 640 and keeps it, and the next returns 640
// directly. A result of -1 leaves the field open, so a later call tries again.
int TTraining::bestPower(int millis, qint32 TTraining::*field) {
  TTrainingGuard guard(mutex_);
  if (this->*field >= 0) return this->*field;
  const int value = getMaxWattMin(millis);
  // While the ride goes on every call computes afresh from the growing history.
  if (isStopped || isStored) this->*field = value;
  return value;
}

int TTraining::get5SecondMax() { return bestPower(5000, &TTraining::max5SecondsWatt); }
int TTraining::get10SecondMax() { return bestPower(10000, &TTraining::max10SecondsWatt); }
int TTraining::get20SecondMax() { return bestPower(20000, &TTraining::max20SecondsWatt); }
int TTraining::get30SecondMax() { return bestPower(30000, &TTraining::max30SecondsWatt); }
int TTraining::get1MinMax() { return bestPower(60000, &TTraining::max1MinWatt); }
int TTraining::get2MinMax() { return bestPower(120000, &TTraining::max2MinWatt); }
int TTraining::get3MinMax() { return bestPower(180000, &TTraining::max3MinWatt); }
int TTraining::get4MinMax() { return bestPower(240000, &TTraining::max4MinWatt); }
int TTraining::get5MinMax() { return bestPower(300000, &TTraining::max5MinWatt); }
int TTraining::get8MinMax() { return bestPower(480000, &TTraining::max8MinWatt); }
int TTraining::get10MinMax() { return bestPower(600000, &TTraining::max10MinWatt); }
int TTraining::get20MinMax() { return bestPower(1200000, &TTraining::max20MinWatt); }
int TTraining::get60MinMax() { return bestPower(3600000, &TTraining::max60MinWatt); }
int TTraining::get90MinMax() { return bestPower(5400000, &TTraining::max90MinWatt); }

// With checkPowerList set, a training without a power history is left untouched, so its best
// powers are not worked out from the samples here.
void TTraining::setMaxValues(bool checkPowerList) {
  TTrainingGuard guard(mutex_);
  if (checkPowerList && (powerAllValueList == nullptr || powerAllValueList->count() == 0))
    return;
  using TGetter = int (TTraining::*)();
  // Ties each field to the getter that computes it, so that the exercise code below only has to
  // pick a list. For "pdtl5" these are the 3, 5 and 8 minute powers; a code not named gets 5
  // seconds and 1, 5 and 20 minutes.
  struct TFill {
    qint32 TTraining::*field;
    TGetter getter;
  };
  const TFill s5{&TTraining::max5SecondsWatt, &TTraining::get5SecondMax};
  const TFill s10{&TTraining::max10SecondsWatt, &TTraining::get10SecondMax};
  const TFill s20{&TTraining::max20SecondsWatt, &TTraining::get20SecondMax};
  const TFill s30{&TTraining::max30SecondsWatt, &TTraining::get30SecondMax};
  const TFill m1{&TTraining::max1MinWatt, &TTraining::get1MinMax};
  const TFill m2{&TTraining::max2MinWatt, &TTraining::get2MinMax};
  const TFill m3{&TTraining::max3MinWatt, &TTraining::get3MinMax};
  const TFill m4{&TTraining::max4MinWatt, &TTraining::get4MinMax};
  const TFill m5{&TTraining::max5MinWatt, &TTraining::get5MinMax};
  const TFill m8{&TTraining::max8MinWatt, &TTraining::get8MinMax};
  const TFill m10{&TTraining::max10MinWatt, &TTraining::get10MinMax};
  const TFill m20{&TTraining::max20MinWatt, &TTraining::get20MinMax};
  std::vector<TFill> fills;
  const QString& code = exerciseOriginalCode;
  if (code == QLatin1String("pdt67"))
    fills = {s5, s10, s20, s30, m1, m2};
  else if (code == QLatin1String("pdtl5"))
    fills = {m3, m5, m8};
  else if (code == QLatin1String("diysd"))
    fills = {s20, m4, m20};
  else if (code == QLatin1String("ftpvo"))
    fills = {s20, m1};
  else if (code == QLatin1String("ftpfs") || code == QLatin1String("inscy"))
    fills = {s5, m1, m5, m10};
  else
    fills = {s5, m1, m5, m20};
  // Values already known are kept. Unlike bestPower, this writes the field even while the ride
  // goes on, and from then on the getters return that value without computing again.
  for (const TFill& fill : fills)
    if (this->*fill.field < 0) this->*fill.field = (this->*fill.getter)();
}

// ---- Normalized power, stress and energy --------------------------------------------------

double TTraining::calcNP() const {
  TTrainingGuard guard(mutex_);
  if (lapList.empty()) return 0;
  // One lap with more than one entry is enough to treat the whole training as recorded. A single
  // entry does not count, since it may be just the lap's target.
  const bool fromSamples = std::any_of(lapList.begin(), lapList.end(), [](const auto& lap) {
    return lap->trainingValueList->size() > 1;
  });
  TNormalizedPower np(0);
  if (fromSamples) {
    for (const auto& lap : lapList)
      for (const auto& value : *lap->trainingValueList)
        if (value) np.addSample(*value);
    return np.result();
  }
  // A ride that has begun but has hardly any samples gives 0 and not the value of its plan.
  if (isStarted) return 0;
  // A plan: every lap is a constant power or a ramp over its duration.
  for (const auto& lap : lapList) {
    // A negative wattEnd marks a lap of constant power: 150 with -1 is held at 150 W, 100 with 200
    // is a ramp between the two.
    if (lap->wattEnd < 0)
      np.addConstant(double(lap->watt), lap->durationNetto);
    else
      np.addRamp(lap->watt, lap->wattEnd, lap->durationNetto);
  }
  return np.result();
}

// One hour at exactly ftp gives 100. With ftp 250, NP 200 and durationNetto 3600000 ms: 200 * 3600
// * 0.8 / (250 * 3600) * 100 = 64. The check on ftp also keeps the divisions from a zero divisor.
int TTraining::calcTSS(double NP) const {
  TTrainingGuard guard(mutex_);
  if (lapList.empty() || NP <= 0 || ftp <= 0) return 0;
  return roundEven(NP * (double(durationNetto) / 1000.0) * (NP / ftp) / (double(ftp) * 3600.0) *
                   100.0);
}

int TTraining::getKCAL() const {
  TTrainingGuard guard(mutex_);
  // With a count, watt is the sum of the samples: 36000 over 180 samples averages 200 W. Without
  // one, watt is taken as the average itself.
  const int average = wattCount > 0 ? roundEven(double(watt) / double(wattCount)) : int(watt);
  const int result = TLap::energyKcal(durationNetto, average, isRun, weight);
  if (isStopped)
    mlog::info("KCAL-calc based on " + QString::number(average) + " " +
               QString::number(wattCount) + " " + QString::number(watt) + " " +
               QString::number(durationNetto) + " " + QString::number(result) + " " +
               (isRun ? "true" : "false"));
  return result;
}

// ---- Highest and lowest values ---------------------------------------------------------

int TTraining::getMaxWatt(bool isTarget) const {
  // Without any power counted, the highest lap target is returned whatever isTarget says. With
  // samples, only a request for targets falls back to the laps; a measured maximum of 0 stays 0.
  TTrainingGuard guard(mutex_);
  const auto lapTarget = [](const TLap& lap) { return lap.targetWatt; };
  if (wattCount <= 0) return largestLapValue(lapList, lapTarget);
  const int result = maxOverSamples(lapList, &TTrainingValue::watt, isTarget);
  return isTarget && result == 0 ? largestLapValue(lapList, lapTarget) : result;
}

// Chooses between samples and lap targets as getMaxWatt does, but decides by bpmCount, so heart
// rate can come from samples while power still comes from the laps.
int TTraining::getMaxBPM(bool isTarget) const {
  TTrainingGuard guard(mutex_);
  const auto lapTarget = [](const TLap& lap) { return lap.targetBPM; };
  if (bpmCount <= 0) return largestLapValue(lapList, lapTarget);
  const int result = maxOverSamples(lapList, &TTrainingValue::bpm, isTarget);
  return isTarget && result == 0 ? largestLapValue(lapList, lapTarget) : result;
}

// Same choice again, decided by rpmCount.
int TTraining::getMaxRPM(bool isTarget) const {
  TTrainingGuard guard(mutex_);
  const auto lapTarget = [](const TLap& lap) { return lap.targetRPM; };
  if (rpmCount <= 0) return largestLapValue(lapList, lapTarget);
  const int result = maxOverSamples(lapList, &TTrainingValue::rpm, isTarget);
  return isTarget && result == 0 ? largestLapValue(lapList, lapTarget) : result;
}

// Samples below 1 W are left out, so coasting does not pull the minimum down to 0. When no sample
// fits, targets fall back to the laps and measured power gives 0.
int TTraining::getMinWatt(bool isTarget) const {
  TTrainingGuard guard(mutex_);
  if (wattCount <= 0) return smallestLapTargetWatt(lapList);
  int result = TValueScan::kMinStart;
  bool taken = false;
  for (const auto& lap : lapList)
    for (const auto& value : *lap->trainingValueList) {
      if (!value || value->isPause || value->isTarget != isTarget || value->watt < 1) continue;
      taken = true;
      result = std::min(result, value->watt);
    }
  if (taken) return result;
  return isTarget ? smallestLapTargetWatt(lapList) : 0;
}

// In this and the similar getters below, -1 stands for a value that was not measured, told by its
// counter and without a walk through the samples.
int TTraining::getMaxCore() const {
  TTrainingGuard guard(mutex_);
  return coreCount > 0 ? maxMeasured(lapList, &TTrainingValue::core) : -1;
}
int TTraining::getMinCore() const {
  TTrainingGuard guard(mutex_);
  return coreCount > 0 ? minMeasured(lapList, &TTrainingValue::core, 1) : -1;
}
int TTraining::getMaxCoreHSI() const {
  TTrainingGuard guard(mutex_);
  return coreHsiCount > 0 ? maxMeasured(lapList, &TTrainingValue::coreHsi) : -1;
}
// The lower limit is 0 here but 1 for core and smo2.
int TTraining::getMinCoreHSI() const {
  TTrainingGuard guard(mutex_);
  return coreHsiCount > 0 ? minMeasured(lapList, &TTrainingValue::coreHsi, 0) : -1;
}
int TTraining::getMaxSmo2() const {
  TTrainingGuard guard(mutex_);
  return smo2Count > 0 ? maxMeasured(lapList, &TTrainingValue::smo2) : -1;
}
int TTraining::getMinSmo2() const {
  TTrainingGuard guard(mutex_);
  return smo2Count > 0 ? minMeasured(lapList, &TTrainingValue::smo2, 1) : -1;
}
int TTraining::getMaxClimb() const {
  TTrainingGuard guard(mutex_);
  return climbCount > 0 ? maxMeasured(lapList, &TTrainingValue::climb) : -1;
}
// INT_MIN sets no lower limit, because a climb can be negative on the way down.
int TTraining::getMinClimb() const {
  TTrainingGuard guard(mutex_);
  return climbCount > 0 ? minMeasured(lapList, &TTrainingValue::climb, INT_MIN) : -1;
}

// There is no counter for speed, so a training without samples gives 0.0 and not -1.
double TTraining::getMaxSpeed() const {
  TTrainingGuard guard(mutex_);
  double result = 0.0;
  for (const auto& lap : lapList) result = TValueScan::maxSpeed(*lap->trainingValueList, result);
  return result;
}
