// The training tab open during a ride: the sensor thread records values
// while the main thread shows the running training again and again.

#include "app/history/training_charts.h"
#include "app/history/training_laps_table.h"
#include "history_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TrainingDisplayThreads, ARunningTrainingIsShownWhileValuesArrive) {
  auto training = startedTraining();
  std::atomic<bool> done{false};
  std::thread sensor([&] {
    for (int ms = 1000; ms <= 400000; ms += 1000) {
      training->addWatt(200 + ms % 50, -1, at(ms));
      training->addBPM(130, at(ms));
      TTrainingGuard guard(training->mutex());
      training->durationNetto = training->durationBrutto = ms;
    }
    done = true;
  });
  TTrainingLapsTable table;
  TTrainingDisplayCache cache;
  TTrainingPicturesSize size;
  int shown = 0;
  while (!done || shown < 3) {
    table.display(*training, cache, {}, false);
    const TTrainingPictures pictures = TTrainingCharts::prepare(*training, TChartOptions{}, size);
    EXPECT_FALSE(pictures.chart.isNull());
    ++shown;
  }
  sensor.join();
  table.display(*training, cache, {}, true);
  EXPECT_EQ(table.cell(1, 0), "Total");
}

}  // namespace
