// Best powers of a long ride: the fourteen windows over the whole power
// history of a 3-hour ride at four values a second, computed from scratch
// (the training view) and as the ride display updates them every 180 s.

#include "model/training/power_value_list.h"
#include "model/training/training_time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kWindows[] = {5000,   10000,  20000,  30000,   60000,   120000,  180000,
                            240000, 300000, 480000, 600000, 1200000, 3600000, 5400000};
constexpr int kValuesPerSecond = 4;
constexpr int kRideSeconds = 3 * 3600;

TDateTime start() { return TDateTimeUtils::encodeDateTime(2024, 5, 1, 8, 0, 0); }

// Power around 220 W with a pause marker every 40 minutes.
void addRide(TPowerValueList& list, int fromValue, int toValue) {
  std::mt19937 random(42 + fromValue);
  std::normal_distribution<double> power(220, 40);
  for (int i = fromValue; i < toValue; ++i) {
    const qint64 ms = qint64(i) * 1000 / kValuesPerSecond;
    if (i > 0 && i % (2400 * kValuesPerSecond) == 0)
      list.addAllValues(-1, TTrainingTime::addMs(start(), ms));
    list.addAllValues(std::max(0, int(power(random))), TTrainingTime::addMs(start(), ms));
  }
}

int allWindows(TPowerValueList& list) {
  int sum = 0;
  for (int window : kWindows) sum += list.getValueForTime(window);
  return sum;
}

// The training view: a finished ride's history searched for the first time.
void BM_BestPowersFromScratch(benchmark::State& state) {
  TPowerValueList ride;
  addRide(ride, 0, kRideSeconds * kValuesPerSecond);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = ride.deepCopy();  // a copy starts without search caches
    state.ResumeTiming();
    benchmark::DoNotOptimize(allWindows(*copy));
  }
  state.counters["entries"] = double(ride.count());
}
BENCHMARK(BM_BestPowersFromScratch)->Unit(benchmark::kMillisecond);

// The ride display: every 180 s of riding the fourteen windows are read; the
// time measured is the whole ride's worth of such updates.
void BM_BestPowerUpdatesDuringTheRide(benchmark::State& state) {
  constexpr int kStep = 180 * kValuesPerSecond;
  for (auto _ : state) {
    state.PauseTiming();
    TPowerValueList ride;
    state.ResumeTiming();
    for (int from = 0; from < kRideSeconds * kValuesPerSecond; from += kStep) {
      state.PauseTiming();
      addRide(ride, from, from + kStep);
      state.ResumeTiming();
      benchmark::DoNotOptimize(allWindows(ride));
    }
  }
  state.counters["updates"] = double(kRideSeconds / 180);
}
BENCHMARK(BM_BestPowerUpdatesDuringTheRide)->Unit(benchmark::kMillisecond);

// Appending one value to the current-power window.
void BM_CurrentPowerWindow(benchmark::State& state) {
  TPowerValueList window;
  qint64 ms = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(window.addValue(220, TTrainingTime::addMs(start(), ms)));
    ms += 1000 / kValuesPerSecond;
  }
}
BENCHMARK(BM_CurrentPowerWindow);

}  // namespace
