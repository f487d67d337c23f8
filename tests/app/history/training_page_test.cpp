// The training tab's controls: a stored training's grid, chart and zone
// pictures side by side, and the empty-state picture without a training.

#include "app/history/training_page.h"
#include "history_test_support.h"

#include <QLabel>
#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(TrainingPage, AStoredTrainingFillsGridAndChart) {
  QWidget tab;
  tab.resize(1200, 600);
  TTrainingPage page(&tab);
  tab.show();
  auto training = startedTraining();
  training->durationBrutto = training->durationNetto = 300000;
  addSeconds(*training, 1, 300, 200, 130, 90);
  page.setShownTraining([&training] { return training.get(); });
  page.tiTrainingsClick();
  const auto* grid = tab.findChild<QTableView*>("sgTrainingLaps");
  ASSERT_NE(grid, nullptr);
  // One lap, the summary rows, an empty row and the best powers a 5-minute ride has.
  EXPECT_EQ(grid->model()->rowCount(), 1 + 5 + 3);
  EXPECT_EQ(grid->model()->index(7, 1).data().toString(), "5s max");
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "Total");
  const auto* chart = tab.findChild<QLabel*>("iTraining");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->pixmap().height(), 600);
  EXPECT_GT(chart->geometry().left(), grid->geometry().right());
}

TEST(TrainingPage, WithoutATrainingTheEmptyStateIsShown) {
  QWidget tab;
  tab.resize(1000, 500);
  TTrainingPage page(&tab);
  tab.show();
  page.tiTrainingsClick();
  const auto* chart = tab.findChild<QLabel*>("iTraining");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->pixmap().size(), QSize(1000 - 344 - 10, 500));
}

}  // namespace
