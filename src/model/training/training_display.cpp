// What a training answers to the charts and the ride display: the chart
// axes (numbers) and the folding of the distance ridden.

#include "foundation/string_utils.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// A low and high pair that serves first as the span of the readings and then as the bounds of a
// chart. -1 stands for "no reading found"; it needs no special case later, because tensBounds and
// gridBounds turn it into 0.
struct TRange {
  int low = -1;
  int high = -1;
};

// Lowest and highest field value of 0 or more over every entry of every lap
// (pause and target entries too); -1 and -1 when there is none. Values of
// maxLimit or more do not raise the highest.
TRange rangeOf(const TLapList& laps, qint32 TTrainingValue::*field, int maxLimit = INT32_MAX) {
  TRange range;
  bool taken = false;
  for (const auto& lap : laps)
    for (const auto& value : *lap->trainingValueList) {
      // Negative fields mean no reading, while 0 is a real one and can become the low.
      if (!value || value.get()->*field < 0) continue;
      const int v = value.get()->*field;
      range.low = taken ? std::min(range.low, v) : v;
      // Only the high is capped: a value at the limit still counts for the low, and if no value
      // lies under the limit, high stays -1.
      if (v < maxLimit) range.high = std::max(range.high, v);
      taken = true;
    }
  return range;
}

int ceilDiv(double value) { return int(std::ceil(value)); }

std::unique_ptr<TIntegerList> axis(int low, int high, int step) {
  // Keeps the division below from meeting a zero step.
  if (step <= 0) step = 1;
  auto list = std::make_unique<TIntegerList>();
  list->addValue(low);
  list->addValue(high);
  list->addValue(step);
  // Only whole steps count: 30 to 200 in steps of 20 gives 8, and the last 10 are left over.
  list->addValue(int(std::floor(double(high - low) / step)));
  return list;
}

// Picks the first step that covers the span in at most ten parts, so the ladder must be in
// ascending order. A span of 170 wants 17 and gets 20 from the heart rate ladder; a span too wide
// for the ladder gets its last step, and more than ten parts.
int ladderStep(int low, int high, std::initializer_list<int> ladder) {
  const int wanted = ceilDiv((high - low) / 10.0);
  for (int step : ladder)
    if (step >= wanted) return step;
  return *(ladder.end() - 1);
}

// Bounds ten below and above the values, on whole tens.
TRange tensBounds(int min, int max) {
  TRange bounds{0, 0};
  // A low of 47 gives 30. At 20 or below, or without readings, the axis starts at 0.
  if (min > 20) bounds.low = int(std::floor((min - 10) / 10.0)) * 10;
  if (max >= 1) bounds.high = ceilDiv((max + 10) / 10.0) * 10;
  return bounds;
}

// Bounds on a grid of 3, 5 or 10, pulled in by 5 when that still holds the values.
TRange gridBounds(int min, int max) {
  // Readings from 62 to 95 use a grid of 10: the low becomes 50, then 55, and the high 110, then
  // 105. On the grid of 3 the gap is at most 5, so nothing is pulled in.
  const int g = max <= 30 ? 3 : (max > 50 ? 10 : 5);
  TRange bounds{0, 0};
  if ((max > 50 && min > 20) || (max > 30 && min > 10) || (max > 20 && min > 6)) {
    bounds.low = int(std::floor(double(min - g) / g)) * g;
    if (min - bounds.low > 5) bounds.low += 5;
  }
  if (max >= 1) {
    bounds.high = ceilDiv(double(max + g) / g) * g;
    if (bounds.high - max > 5) bounds.high -= 5;
  }
  return bounds;
}

std::unique_ptr<TIntegerList> gridAxis(const TRange& range) {
  const TRange bounds = gridBounds(range.low, range.high);
  return axis(bounds.low, bounds.high,
              ladderStep(bounds.low, bounds.high, {3, 5, 10, 15, 20, 25, 50, 100, 200, 250}));
}

}  // namespace

// ---- Axes ------------------------------------------------------------------------------

std::unique_ptr<TIntegerList> TTraining::getMinMaxBPM() const {
  TTrainingGuard guard(mutex_);
  // Readings from 92 to 171 give an axis from 80 to 190 with step 15 and 7 whole steps.
  const TRange range = rangeOf(lapList, &TTrainingValue::bpm);
  const TRange bounds = tensBounds(range.low, range.high);
  return axis(bounds.low, bounds.high,
              ladderStep(bounds.low, bounds.high, {5, 10, 15, 20, 25, 50, 100, 200, 250}));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxWatt() const {
  TTrainingGuard guard(mutex_);
  std::vector<int> values;
  TRange targets;
  for (const auto& lap : lapList)
    for (const auto& value : *lap->trainingValueList) {
      if (!value) continue;
      if (value->isTarget) {
        // A negative low counts as not set yet, so the first target replaces it.
        targets.low = targets.low < 0 ? value->watt : std::min(targets.low, value->watt);
        targets.high = std::max(targets.high, value->watt);
      }
      if (value->watt < 0) continue;
      values.push_back(value->watt);
      if (value->wattEnd >= 0) values.push_back(value->wattEnd);
    }
  // Without any power value no bounds can be taken.
  if (values.empty()) return axis(0, 0, 5);
  std::sort(values.begin(), values.end());
  const bool run = sportType.toLower() == QLatin1String("run");
  // Drops outliers from the sorted values: three at each end, or the ten lowest for a run, whose
  // watt field holds a pace. A run needs 16 values, so the 13 removed are there to remove.
  if (values.size() > 50 || (run && values.size() >= 16)) {
    values.erase(values.begin(), values.begin() + (run ? 10 : 3));
    values.erase(values.end() - 3, values.end());
  }
  // Targets join after the trimming, so a target whose own value was cut still lies within the
  // bounds.
  const int low = values.empty() ? targets.low : std::min(values.front(), targets.low);
  const int high = values.empty() ? targets.high : std::max(values.back(), targets.high);
  const TRange bounds = tensBounds(low, high);
  return axis(bounds.low, bounds.high,
              ladderStep(bounds.low, bounds.high,
                         {5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 200, 250}));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxRPM() const {
  TTrainingGuard guard(mutex_);
  return gridAxis(rangeOf(lapList, &TTrainingValue::rpm, 300));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxCore() const {
  TTrainingGuard guard(mutex_);
  return gridAxis(rangeOf(lapList, &TTrainingValue::core));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxSmo2() const {
  TTrainingGuard guard(mutex_);
  return gridAxis(rangeOf(lapList, &TTrainingValue::smo2));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxBalance() const {
  TTrainingGuard guard(mutex_);
  const TRange range = rangeOf(lapList, &TTrainingValue::balance);
  // The axis spans at least 90 to 110, and the side farther from 100 is mirrored. Readings from 94
  // to 113 give 87 to 113 with step 3.
  int low = std::min(range.low, 90);
  int high = std::max(range.high, 110);
  // Symmetric about 100 (50 % to each pedal).
  if (high - 100 < 100 - low)
    high = 200 - low;
  else if (high - 100 > 100 - low)
    low = 200 - high;
  return axis(low, high, ceilDiv((high - low) / 10.0));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxClimb() const {
  TTrainingGuard guard(mutex_);
  const TRange range = rangeOf(lapList, &TTrainingValue::climb);
  const int low = std::min(range.low, 0);
  // Keeps the axis at least one unit high when all inclines are 0 or there are none.
  const int high = range.high == low ? low + 1 : range.high;
  return axis(low, high, ceilDiv((high - low) / 10.0));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxCoreHSI() const {
  TTrainingGuard guard(mutex_);
  // The readings decide only whether there is an axis; its bounds are fixed.
  if (rangeOf(lapList, &TTrainingValue::coreHsi).high < 0) return nullptr;
  return axis(-10, 90, 10);
}

// ---- Distance and speed cells --------------------------------------------------------

void TTraining::cumulateDistance(bool withLastSpeed, TDateTime time) {
  TTrainingGuard guard(mutex_);
  // Stays set until the last line, so an early return added between would leave it on.
  inCumulate = true;
  // Runs before the fold, so that any distance it leaves in distanceToAdd is counted in this call.
  // It takes the lock again, which the recursive mutex allows.
  if (withLastSpeed) addDistanceFromLastSpeed(time);
  if (distanceToAdd != nullptr) {
    for (int i = distanceToAdd->count() - 1; i >= 0; --i) {
      const double pending = distanceToAdd->getValue(i);
      if (pending <= 0) continue;
      if (currentLap != nullptr) currentLap->distance += pending;
      distance += pending;
    }
    // A fresh list keeps the same metres from being added twice by the next call; skipped entries
    // of 0 or less go with the old one.
    distanceToAdd = std::make_unique<TDoubleList>();
  }
  if (riderGrid != nullptr) {
    TTrainingSpeedUpdate update;
    if (currentLap != nullptr)
      update.lap = TTrainingSpeedFigures{currentLap->distance, currentLap->speedDuration,
                                         currentLap->durationNetto};
    update.total = {distance, speedDuration, durationNetto};
    update.rower = powerDevice != nullptr && powerDevice->isRower();
    update.swim = update.rower && powerDevice->isSwim();
    update.decimalSeparator = myFormatSettings.decimalSeparator;
    // Called with the lock held, so the grid must not wait for a thread that needs this training.
    riderGrid->showSpeed(update);
  }
  inCumulate = false;
}
