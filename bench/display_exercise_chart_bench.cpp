// The exercise chart's geometry for long workouts at 1920 px: a structured
// workout of 500 legs, a route of 20,000 steps (merged into polygons of at
// least a pixel), and one clock step of the progress lines.

#include "app/display/exercise_chart.h"
#include "app/display/exercise_progress.h"
#include "model/workout/exercise.h"
#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Builds two synthetic workouts in memory and times TExerciseChart::draw on them, then times the
// progress lines on their own with a ride state advanced by hand. The workouts are made before the
// timed loops, so only drawing is measured. Here every seventh leg is a ramp of 20 points and the
// others carry -1 as their end; the highest ratio reached is 133, below the display limit of 150.
std::unique_ptr<TExercise> legWorkout(int legs) {
  auto exercise = std::make_unique<TExercise>();
  exercise->maxLevelRatioDisplay = 150;
  exercise->ratioExercise = true;
  auto seq = std::make_unique<TSequence>();
  for (int i = 0; i < legs; ++i) {
    auto leg = std::make_unique<TLeg>();
    leg->duration = 30 + i % 90;
    leg->levelRatio = 50 + i % 70;
    leg->levelRatioEnd = i % 7 == 0 ? leg->levelRatio + 20 : -1;
    leg->legLevel = static_cast<TLegLevel>(i % 7);
    seq->legList.push_back(std::move(leg));
  }
  exercise->sequenceList.push_back(std::move(seq));
  return exercise;
}

// The sines make a smooth route with gradients between -8 and 8 and heights between 50 and 350,
// the same on every run.
std::unique_ptr<TExercise> routeWorkout(int steps) {
  auto exercise = std::make_unique<TExercise>();
  exercise->maxLevelRatioDisplay = 150;
  auto seq = std::make_unique<TSequence>();
  seq->gpxFilename = "route.gpx";
  seq->gpxList = std::make_unique<TGPXList>();
  for (int i = 0; i < steps; ++i) {
    auto step = std::make_unique<TGPXData>();
    step->gradient = 8 * std::sin(i / 300.0);
    step->height = 200 + 150 * std::sin(i / 900.0);
    step->sec = 1.5;
    seq->gpxList->push_back(std::move(step));
  }
  seq->gpxList->diffHeight = 400;
  auto leg = std::make_unique<TLeg>();
  // The steps last 1.5 s each and n points have n - 1 gaps: 20,000 steps give 29,998 s after the
  // cut to int.
  leg->duration = static_cast<int>(1.5 * (steps - 1));
  seq->legList.push_back(std::move(leg));
  exercise->sequenceList.push_back(std::move(seq));
  return exercise;
}

void BM_ChartOf500Legs(benchmark::State& state) {
  const auto exercise = legWorkout(500);
  for (auto _ : state)
    benchmark::DoNotOptimize(TExerciseChart::draw(exercise.get(), 1920, 260, {}));
}
BENCHMARK(BM_ChartOf500Legs)->Unit(benchmark::kMicrosecond);

void BM_ChartOfARouteOf20000Steps(benchmark::State& state) {
  const auto exercise = routeWorkout(20000);
  // Kept outside the loop so that the last chart's shape count can be reported as a counter.
  size_t shapes = 0;
  for (auto _ : state) {
    const auto chart = TExerciseChart::draw(exercise.get(), 1920, 260, {});
    shapes = chart.shapes.size();
    benchmark::DoNotOptimize(shapes);
  }
  state.counters["polygons"] = static_cast<double>(shapes);
}
BENCHMARK(BM_ChartOfARouteOf20000Steps)->Unit(benchmark::kMicrosecond);

void BM_ProgressClockStep(benchmark::State& state) {
  TExerciseProgress progress;
  TRideProgress ride;
  ride.exerciseDurationPlanned = 3600;
  ride.legDuration = 300;
  progress.startDoneLine(ride, 1920, 260);
  double gone = 0;
  for (auto _ : state) {
    ride.exerciseDurationGonePlanned = gone;
    // The leg's time starts again every 300 s, twelve times in the planned hour.
    ride.legDurationGone = std::fmod(gone, 300);
    progress.displayExerciseProgress(ride, 1920);
    // Goes back to the start once the hour is reached, so the line never runs past the planned
    // duration by more than a step.
    gone = gone >= 3600 ? 0 : gone + 0.1;
  }
}
BENCHMARK(BM_ProgressClockStep);

}  // namespace
