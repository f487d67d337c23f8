// FIT export of a 3-hour ride at one sample a second: building the records
// from samples, from route points, and encoding the file in memory; for one
// rider and for the two riders of a ride (two files).

#include "model/training/fit_export.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kSeconds = 3 * 3600;

TDateTime start() { return TDateTimeUtils::encodeDateTime(2024, 5, 1, 8, 0, 0); }

// Six 30-minute laps of 1-s samples around 220 W; with route, one GPS point
// a second along a line. Rider 2 rides other powers beside rider 1.
std::unique_ptr<TTraining> longRide(bool withRoute, int rider = 1) {
  auto t = std::make_unique<TTraining>("r1", "Rider", "", "", "", "", "Ride", 190, 250, 750, 1800,
                                       nullptr, true, nullptr);
  t->started = start();
  std::mt19937 random(rider == 1 ? 7 : 11);
  std::normal_distribution<double> power(220, 30);
  for (int lapIndex = 0; lapIndex < 6; ++lapIndex) {
    t->lapList.push_back(std::make_unique<TLap>(0, lapIndex * 1800000));
    TLap& lap = *t->lapList.back();
    lap.durationBrutto = lap.durationNetto = 1800000;
    for (int s = lapIndex * 1800; s < (lapIndex + 1) * 1800; ++s) {
      const int watt = std::max(1, int(power(random)));
      lap.trainingValueList->addValues(s * 1000, (s + 1) * 1000, watt, 140, 90, -1, -1, -1, -1,
                                       -1, 8.5, false, "Time");
      lap.watt += watt;
      ++lap.wattCount;
      t->watt += watt;
      ++t->wattCount;
    }
  }
  t->durationBrutto = t->durationNetto = qint64(kSeconds) * 1000;
  t->ended = TTrainingTime::addMs(start(), t->durationBrutto);
  if (withRoute) {
    t->gpxValueListList = std::make_shared<TTrainingGPXValueListList>("route");
    t->gpxValueListList->push_back(std::make_unique<TTrainingGPXValueList>());
    auto& part = *t->gpxValueListList->back();
    for (int s = 0; s <= kSeconds; ++s) {
      auto p = std::make_unique<TTrainingGPXValue>();
      p->lat = QString::number(47.0 + s * 0.00005 + (rider - 1) * 0.0001, 'f', 6);
      p->lon = QString::number(8.0 + s * 0.00005, 'f', 6);
      p->ele = 400 + (s % 600) * 0.1;
      p->eleStr = QString::number(int(p->ele));
      p->distance = 8.5;
      p->power = 220;
      p->time = TTrainingTime::addMs(start(), qint64(s) * 1000);
      part.push_back(std::move(p));
    }
  }
  return t;
}

void buildAndEncode(benchmark::State& state, bool withRoute) {
  auto t = longRide(withRoute);
  for (auto _ : state) {
    auto file = TFitExport::build(*t, "/tmp/bench.sptt", false, false, 1, 5, -1, 0);
    benchmark::DoNotOptimize(file->encode());
  }
  state.SetItemsProcessed(state.iterations() * kSeconds);
}

// The two riders' files of one ride, one after the other.
void buildAndEncodeTwoRiders(benchmark::State& state, bool withRoute) {
  const std::unique_ptr<TTraining> riders[] = {longRide(withRoute, 1), longRide(withRoute, 2)};
  for (auto _ : state) {
    for (const auto& t : riders) {
      auto file = TFitExport::build(*t, "/tmp/bench.sptt", false, false, 1, 5, -1, 0);
      benchmark::DoNotOptimize(file->encode());
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * kSeconds);
}

void BM_FitExportFromSamples(benchmark::State& state) { buildAndEncode(state, false); }
void BM_FitExportFromRoute(benchmark::State& state) { buildAndEncode(state, true); }
void BM_FitExportTwoRidersFromSamples(benchmark::State& state) {
  buildAndEncodeTwoRiders(state, false);
}
void BM_FitExportTwoRidersFromRoute(benchmark::State& state) {
  buildAndEncodeTwoRiders(state, true);
}

}  // namespace

BENCHMARK(BM_FitExportFromSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitExportFromRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitExportTwoRidersFromSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitExportTwoRidersFromRoute)->Unit(benchmark::kMillisecond);
