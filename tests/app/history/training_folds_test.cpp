// The training page's folds by the page's events and the rider's clicks,
// and the widths its training-choice buttons share.

#include "app/history/training_folds.h"
#include "app/history/training_page.h"
#include "app/history/training_selection.h"
#include "app/history/training_store.h"
#include "history_test_support.h"
#include "model/training/training_upload_list.h"
#include "store_window_fake.h"
#include "ui/grid_view.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

// The main configuration's fold keys (unset: the default).
struct FoldKeys {
  std::map<QString, bool> keys;
  TTrainingFoldConfig config() {
    return {[this](const QString& key, bool defaultValue) {
              const auto found = keys.find(key);
              return found == keys.end() ? defaultValue : found->second;
            },
            [this](const QString& key, bool value) { keys[key] = value; }};
  }
};

TEST(TrainingFolds, EventsFoldAtARideStartAndUnfoldOtherwise) {
  struct TStep {
    int trigger;
    bool riderRuns;
    bool laps, wattBPM;  // folded afterwards
    bool changed;
  };
  FoldKeys keys;
  keys.keys["TrainingRightFold"] = false;  // the left key unset: true
  TTrainingFolds folds(keys.config());
  const std::vector<TStep> steps{
      {4, true, true, false, true},    // a ride starts: the configuration's folds
      {4, true, true, false, false},   // the same event again changes nothing
      {7, true, true, false, false},   // a rider's training still runs
      {6, false, true, false, false},  // a side-menu entry does nothing
      {7, false, true, false, false},  // the same event as before, though nothing runs now
      {8, false, false, false, true},  // rider 2 stored: unfolded
      {5, false, false, false, false}, // nothing folded, nothing to change
  };
  int previous = -1;
  for (size_t i = 0; i < steps.size(); ++i) {
    const TStep& step = steps[i];
    EXPECT_EQ(folds.arrange(step.trigger, previous, step.riderRuns), step.changed) << i;
    EXPECT_EQ(folds.lapsFolded, step.laps) << i;
    EXPECT_EQ(folds.hideBPMWattRect, step.wattBPM) << i;
    if (step.trigger != 6) previous = step.trigger;
  }
  // A fold the program made stays when the last event repeats.
  folds.iTrainingLapFoldClick(false, false);
  EXPECT_FALSE(folds.arrange(5, 5, false));
  EXPECT_TRUE(folds.lapsFolded);
  EXPECT_TRUE(keys.keys.count("TrainingLeftFold") == 0) << "a program fold stores nothing";
}

// Rider 2 rides alone and folds the Watt/BPM pictures: the choice is stored
// and the next ride starts with them folded.
TEST(TrainingFolds, ARidersClickDuringARideIsKeptForTheNextRide) {
  TRecordingStoreWindow window;
  TTrainingUploadList uploads;
  TTrainingStore store(window, uploads);
  std::shared_ptr<TTraining> ride = startedTraining();
  std::array<TSelectionRider, 2> riders;
  riders[1] = {ride.get(), true, nullptr, true};
  TSelectionHooks hooks;
  hooks.rider = [&riders](int index) { return riders[size_t(index)]; };
  TTrainingSelection selection(store, hooks);
  ASSERT_TRUE(selection.rideUnstored());

  FoldKeys keys;
  keys.keys["TrainingRightFold"] = false;
  TTrainingFolds folds(keys.config());
  folds.arrange(4, -1, true);
  EXPECT_FALSE(folds.hideBPMWattRect);
  folds.iTrainingWattBPMFoldClick(true, selection.rideUnstored());
  EXPECT_TRUE(folds.hideBPMWattRect);
  EXPECT_TRUE(keys.keys["TrainingRightFold"]);
  EXPECT_EQ(folds.wattBPMFoldPicture(false), "BrowserBackwardA");

  ride->isStored = true;  // after the ride: a click is no choice for the next one
  EXPECT_FALSE(selection.rideUnstored());
  folds.arrange(7, 4, false);
  EXPECT_FALSE(folds.hideBPMWattRect);
  folds.iTrainingWattBPMFoldClick(true, selection.rideUnstored());
  folds.iTrainingWattBPMFoldClick(true, selection.rideUnstored());
  EXPECT_TRUE(keys.keys["TrainingRightFold"]);
  EXPECT_TRUE(folds.arrange(4, 7, true));
  EXPECT_TRUE(folds.hideBPMWattRect);
}

TEST(TrainingFolds, ThePageHidesTheFoldedGridAndPictures) {
  QWidget tab;
  tab.resize(1200, 600);
  tab.show();
  TTrainingPage page(&tab);
  FoldKeys keys;
  TTrainingPageLinks links;
  links.foldConfig = keys.config();
  page.setLinks(std::move(links));
  auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
  auto* chart = tab.findChild<QLabel*>("iTraining");
  ASSERT_TRUE(grid && chart);
  const int chartLeft = chart->geometry().left();
  EXPECT_TRUE(grid->isVisible());
  page.arrangeFolds(4, -1, true);
  EXPECT_FALSE(grid->isVisible());
  EXPECT_LT(chart->geometry().left(), chartLeft) << "the chart takes the grid's room";
  page.iTrainingLapFoldClick(true);
  EXPECT_TRUE(grid->isVisible());
  EXPECT_EQ(chart->geometry().left(), chartLeft);
  EXPECT_TRUE(page.folds().hideBPMWattRect);
}

TEST(TrainingButtonWidths, TheChoiceButtonsShareWhatTheActionPanelAndTheBoxLeave) {
  // 1,000 wide, the action panel up to 250, a 150-wide box: w = 565.
  const TTrainingButtonWidths shown = TTrainingButtonWidths::of(1000, true, 250, 150);
  EXPECT_NEAR(shown.three, 177.33, 0.01);
  EXPECT_DOUBLE_EQ(shown.two, 268);
  EXPECT_DOUBLE_EQ(shown.one, 300);
  // Without the action panel: w = 500 - 150 - 20 = 330.
  const TTrainingButtonWidths hidden = TTrainingButtonWidths::of(500, false, 250, 150);
  EXPECT_DOUBLE_EQ(hidden.one, 300);
  EXPECT_DOUBLE_EQ(hidden.two, 150.5);
  EXPECT_DOUBLE_EQ(hidden.three, 99);
}

}  // namespace

namespace {

TEST(TrainingHeaderPanels, TheHeaderGivesWayToARunningRide) {
  struct TCase {
    int trigger;
    bool riderRuns, stoppedOrStored;
    TTrainingHeaderPanels panels;
  };
  const std::vector<TCase> cases{
      {4, true, false, {false, false, 0}},   // a ride starts
      {4, true, true, {false, false, 0}},    // one rider stopped, the other rides on
      {7, false, true, {true, true, 60}},    // stored after the ride
      {1, false, true, {true, true, 60}},    // a stored training opened
      {5, false, false, {false, true, 40}},  // a workout prepared: its preview
      {8, false, false, {true, true, 40}},   // rider 2's saving cancelled
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    EXPECT_EQ(TTrainingHeaderPanels::of(c.trigger, c.riderRuns, c.stoppedOrStored), c.panels) << i;
  }

  QWidget tab;
  tab.resize(1200, 600);
  TTrainingPage page(&tab);  // made before the tab shows, as in the window
  tab.show();
  auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
  auto* save = tab.findChild<QToolButton*>("btTrainingsSave");
  auto* rider = tab.findChild<QWidget*>("eTrainingsRiderName");
  ASSERT_TRUE(grid && save && rider);
  const int gridTop = grid->geometry().top();
  page.setHeaderPanels({false, false, 0});
  EXPECT_FALSE(save->isVisible());
  EXPECT_FALSE(rider->isVisible());
  EXPECT_TRUE(tab.findChild<QWidget*>("btTrainingsOpen")->isVisible()) << "Open stays";
  EXPECT_EQ(grid->geometry().top(), gridTop - 60) << "the grid takes the information's room";
  page.setHeaderPanels({true, true, 40});
  EXPECT_TRUE(save->isVisible() && rider->isVisible());
  EXPECT_EQ(grid->geometry().top(), gridTop - 20);
}

}  // namespace
