// Building the workout library at start: every workout file of the library
// folders read, joined by code and sorted, then the twelve grid columns
// filled with NP and TSS for a bike rider. The goal is 3,000 files in under
// 3 s.

#include "app/library/exercise_grid.h"
#include "app/library/exercise_library.h"
#include "model/workout/exercise.h"
#include "ui/grid_model.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void writeWorkout(const QString& filename, int i) {
  TExercise exercise;
  exercise.filename = filename;
  exercise.name = QString("Sweet Spot %1").arg(i);
  exercise.code = QString("b%1").arg(i % 2500);  // some codes hold two variants
  exercise.containsAudio = i >= 2500;
  exercise.sportType = "Road";
  exercise.ratioExercise = true;
  exercise.addSequence()->addLeg()->duration = 600;
  TSequence* main = exercise.addSequence();
  main->loops = 3;
  for (int ratio : {88, 55}) {
    TLeg* leg = main->addLeg();
    leg->levelRatio = ratio;
    leg->duration = ratio == 88 ? 720 : 300;
  }
  exercise.saveAs(QString(), QString(), {}, {});
}

void BM_BuildLibraryAndGrid(benchmark::State& state) {
  QTemporaryDir dir;
  const QString app = dir.path() + "/app/";
  QDir().mkpath(app + "exercises/noMedia");
  const int files = static_cast<int>(state.range(0));
  for (int i = 0; i < files; ++i)
    writeWorkout(app + QString("exercises/noMedia/w%1.sptx").arg(i), i);
  TLibrarySettings settings;
  settings.appPath = app;
  settings.appPathRef = dir.path() + "/data/";
  TExerciseLibrary library(settings);
  TExerciseGridOptions options;
  options.activeRiderType = "Road";
  options.activeRiderFTP = 250;
  for (auto _ : state) {
    library.readAllExercises();
    TGridModel grid;
    TExerciseGrid::showSgExercises(grid, library, options);
    benchmark::DoNotOptimize(grid.rowCount());
  }
}
BENCHMARK(BM_BuildLibraryAndGrid)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
