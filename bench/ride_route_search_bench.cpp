// The route follower's update at 100,000 route points and 100,000 recorded
// points: one route step as the Bluetooth service thread runs it, the rider
// moving forward, in time and in distance mode; the first step of a
// sequence; and the sequence's start, which lays the route out for
// searching on the ride clock's thread. The budget is 1 ms per update.

#include "app/ride/route_follower.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 100000;

std::unique_ptr<TExercise> longRoute() {
  auto e = std::make_unique<TExercise>();
  TSequence* seq = e->addSequence();
  seq->gpxFilename = "long.gpx";
  seq->gpxList = std::make_unique<TGPXList>();
  seq->gpxRawList = std::make_unique<TGPXRawList>();
  for (int i = 0; i < kPoints; ++i) {
    auto step = std::make_unique<TGPXData>();
    step->dist = 10;
    step->sec = 2;
    step->gradient = (i % 50) / 5.0 - 5;
    seq->gpxList->dist += 10;
    seq->gpxList->push_back(std::move(step));
    auto raw = std::make_unique<TGPXRawData>();
    raw->lat = 46;
    raw->lon = 13 + i * 1e-5;
    raw->dist = i == 0 ? 0 : 10;
    raw->time = 45000 + i * 2 / 86400.0;
    seq->gpxRawList->push_back(std::move(raw));
  }
  seq->addLeg()->duration = 2 * kPoints;
  return e;
}

struct TRig {
  explicit TRig(int mode) {
    state.ownExercise(longRoute());
    state.curSeq = state.exercise->sequenceList[0].get();
    state.useOfGPXData = mode;
    state.curGpxData = 0;
    state.curGpxData2 = 0;
    state.riders[0].training = std::make_shared<TTraining>(QString("bench.sptt"));
    state.riders[0].trainingSet = true;
  }
  // The rider a little further on; the step as the service thread runs it.
  void update(double metres, double seconds) {
    {
      TTrainingGuard guard(state.riders[0].training->mutex());
      state.riders[0].training->distanceInSeq = metres;
    }
    state.exerciseDurationGoneReal = state.exerciseDurationGonePlanned = seconds;
    follower.publish();
    follower.setCurrentGPXStep(0);
  }
  TRideState state;
  IRideDevices devices;
  TRouteFollower follower{{state, devices, [] { return qint64(1767225600000); }}};
};

void BM_RouteStep(benchmark::State& s) {
  TRig rig(int(s.range(0)));
  double metres = 0;
  rig.update(0, 0);  // the route laid out once
  for (auto _ : s) {
    metres += 7;
    if (metres >= 10.0 * kPoints) metres = 0;  // a new lap of the route
    rig.update(metres, metres / 5);
  }
  benchmark::DoNotOptimize(rig.follower.snapshot().curGPXZoomIndex);
}
BENCHMARK(BM_RouteStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first step of a sequence as the service thread runs it: the route
// was laid out when the sequence started.
void BM_RouteStepFirstOfSequence(benchmark::State& s) {
  TRig rig(1);
  for (auto _ : s) {
    s.PauseTiming();
    rig.follower.sequenceStarted(true);
    s.ResumeTiming();
    rig.update(50000, 10000);
  }
}
BENCHMARK(BM_RouteStepFirstOfSequence)->Unit(benchmark::kMicrosecond);

// Laying the route out as a sequence starts, on the ride clock's thread.
void BM_RouteSequenceStart(benchmark::State& s) {
  TRig rig(1);
  for (auto _ : s) rig.follower.sequenceStarted(true);
}
BENCHMARK(BM_RouteSequenceStart)->Unit(benchmark::kMillisecond);

}  // namespace
