// The laps grid: rows, summary rows, bests and upload marks, and the view
// that fills it without losing a display asked for during another.

#include "app/history/training_view.h"
#include "training_test_support.h"

#include <gtest/gtest.h>

namespace {

// A finished training of one lap with the given sport, distance and net time.
std::unique_ptr<TTraining> finished(const QString& sport, double metres, qint64 netMs) {
  auto training = startedTraining();
  training->sportType = sport;
  training->distance = metres;
  training->durationNetto = training->durationBrutto = netMs;
  training->currentLap->distance = metres;
  training->currentLap->durationNetto = training->currentLap->durationBrutto = netMs;
  return training;
}

// The cache lives as long as the fixture and carries over from one show to the next; force redraws
// in full, while a call without it may leave finished rows as they are.
struct LapsTable : testing::Test {
  TTrainingLapsTable table;
  TTrainingDisplayCache cache;
  TLapsTableContext context;

  void show(TTraining& training, bool force = true) { table.display(training, cache, context, force); }
  // The summary rows of a training of n laps.
  int maxRow(int n = 1) const { return n + 2; }
  // With one lap the rows are 0 heading, 1 total, 2 lap, 3 maxima, 4 speed and 5 NP; each further
  // lap moves the three summary rows down by one.
  int speedRow(int n = 1) const { return n + 3; }
  int npRow(int n = 1) const { return n + 4; }
};

TEST_F(LapsTable, RowingAndSwimmingShowTheirPaceSpeedSportsTheirSpeed) {
  struct TCase {
    QString sport;
    double metres;
    qint64 ms;
    QString unit, value;
  };
  // 480 s over four times 500 m and 1200 s over ten times 100 m both make 120 s, shown as 2:00; 10
  // km in 20 minutes is 30.0 km/h.
  const TCase cases[] = {
      {"ROWER", 2000, 480000, "500m", "2:00"},
      {"SWIM", 1000, 1200000, "100m", "2:00"},
      {"BIKE", 10000, 1200000, "km/h", "30.0"},
  };
  for (const TCase& c : cases) {
    auto training = finished(c.sport, c.metres, c.ms);
    show(*training);
    EXPECT_EQ(table.cell(speedRow(), 3), c.unit) << c.sport.toStdString();
    EXPECT_EQ(table.cell(speedRow(), 4), c.value) << c.sport.toStdString();
    EXPECT_EQ(table.cell(1, 0), "Total");
    EXPECT_EQ(table.rowCount() >= 6, true);
  }
}

TEST_F(LapsTable, DistanceUnitsSwitchToKilometresAt3000m) {
  auto shortRide = finished("BIKE", 2999, 600000);
  show(*shortRide);
  EXPECT_EQ(table.cell(maxRow(), 3), "m");
  EXPECT_EQ(table.cell(maxRow(), 4), "2999");
  auto longRide = finished("BIKE", 3000, 600000);
  show(*longRide);
  EXPECT_EQ(table.cell(maxRow(), 3), "km");
  EXPECT_EQ(table.cell(maxRow(), 4), "3.0");
  auto none = finished("BIKE", 0, 600000);
  show(*none);
  EXPECT_EQ(table.cell(maxRow(), 3), "");
  EXPECT_EQ(table.cell(speedRow(), 4), "");
}

TEST_F(LapsTable, NormalisedPowerAndStressScoreShowQuestionMarksWithoutValues) {
  auto training = finished("BIKE", 0, 600000);
  training->ftp = 0;
  show(*training);
  EXPECT_EQ(table.cell(npRow(), 1), "NP");
  EXPECT_EQ(table.cell(npRow(), 2), "?");
  EXPECT_EQ(table.cell(npRow(), 3), "TSS");
  EXPECT_EQ(table.cell(npRow(), 4), "?");

  auto ridden = startedTraining(190, 250);
  // Steady 250 W at an FTP of 250 gives an NP of 250 and an IF of 1.00, and with an IF to show the
  // label changes from NP to NP/IF.
  for (int s = 1; s <= 1200; ++s) addSample(*ridden->currentLap, s * 1000, s * 1000 + 999, 250);
  ridden->durationNetto = ridden->durationBrutto = 1200000;
  ridden->currentLap->durationNetto = ridden->currentLap->durationBrutto = 1200000;
  show(*ridden);
  EXPECT_EQ(table.cell(npRow(), 1), "NP/IF");
  EXPECT_EQ(table.cell(npRow(), 2), "250/1.00");
  EXPECT_NE(table.cell(npRow(), 4), "?");
}

TEST_F(LapsTable, BestRowsFollowTheWorkoutCodeAndStopAtAMissingValue) {
  auto training = finished("BIKE", 0, 600000);
  training->exerciseOriginalCode = "pdtl5";
  training->max3MinWatt = 300;
  training->max5MinWatt = 270;
  training->max8MinWatt = 240;
  // The weight is in tenths of a kilogram: 300 W / 75.0 kg = 4.0. The percentages compare each row
  // with the one above: 270 to 300 is -10%, 240 to 270 is -11.1%, shown as -11%.
  context.weight = 750;
  show(*training);
  const int first = npRow() + 2;  // after one empty row
  ASSERT_EQ(table.rowCount(), first + 3);
  EXPECT_EQ(table.cell(first - 1, 1), "");
  EXPECT_EQ(table.cell(first, 1), "3m max");
  EXPECT_EQ(table.cell(first, 2), "300");
  EXPECT_EQ(table.cell(first, 3), "");
  EXPECT_EQ(table.cell(first, 5), "4.0");
  EXPECT_EQ(table.cell(first + 1, 3), "-10%");
  EXPECT_EQ(table.cell(first + 2, 3), "-11%");

  // A first window of 0 W: no best rows at all.
  auto empty = finished("BIKE", 0, 600000);
  empty->max5SecondsWatt = 0;
  show(*empty);
  EXPECT_EQ(table.rowCount(), npRow() + 1);
}

TEST_F(LapsTable, ARunShowsPacesAndDropsTheLastSummaryRow) {
  auto training = finished("Run", 5000, 1500000);
  // The watt and climb fields are sums with a count beside them, so a climb of 25 over 10 is the
  // 2.5% below. 1500 s for 5 km is a pace of 5:00. Even with power present, a run gets no NP row.
  training->watt = 300 * 10;
  training->wattCount = 10;
  training->climb = 25;
  training->climbCount = 10;
  show(*training);
  EXPECT_EQ(table.cell(0, 2), "Pace");
  EXPECT_EQ(table.cell(0, 5), QString::fromUtf8("\u0245"));
  EXPECT_EQ(table.cell(1, 2), "5:00");
  EXPECT_EQ(table.cell(1, 5), "2.5%");
  EXPECT_EQ(table.cell(maxRow(), 1), "Max Pace");
  EXPECT_EQ(table.rowCount(), 1 + 4);
}

TEST_F(LapsTable, ALapPastItsDistanceTargetShowsTenths) {
  auto training = finished("BIKE", 1020, 120000);
  TLap& lap = *training->currentLap;
  lap.distanceTarget = 1000;
  // The gross time is 10 s longer than the net time. With the target, 20 / 8.5 = 2.353 s off 120 s
  // leaves 117.647 s; without it, those 10 s bring the star.
  lap.durationBrutto = 130000;
  for (int s = 1; s <= 120; ++s) addSample(lap, s * 1000, s * 1000 + 999, 200, -1, -1, 8.5);
  show(*training);
  const QString cell = table.cell(2, 1);
  // 20 m too far at 8.5 m a second: 2.35 s less, in tenths.
  EXPECT_EQ(cell, "01:57,6");
  lap.distanceTarget = -1;
  show(*training);
  EXPECT_EQ(table.cell(2, 1), "02:00*");  // pauses: the net time is shorter
}

TEST_F(LapsTable, OnlyRowsFromTheLastLapOnAreRewritten) {
  auto training = startedTraining();
  training->lapList.push_back(std::make_unique<TLap>(0, 0));
  training->currentLap = training->lapList.back().get();
  show(*training, true);
  // lastRow holds the index of the running lap, counted from 0; its grid row is two further down,
  // below heading and total, so 1 means row 3.
  EXPECT_EQ(cache.lastRow, 1);
  // The marker text shows which rows the next call writes: the finished lap keeps it and the
  // running lap loses it.
  table.setCell(2, 0, "old");  // the first lap's row
  table.setCell(3, 0, "old");  // the running lap's row
  show(*training, false);
  EXPECT_EQ(table.cell(2, 0), "old");
  EXPECT_EQ(table.cell(3, 0), "2");
  training->ftp = 260;  // a changed FTP redraws everything
  show(*training, false);
  EXPECT_EQ(table.cell(2, 0), "1");
}

TEST(UploadMark, ThePlatformOrderDecides) {
  // Each platform is one bit, and the second mask is compared with the first. 0x5 against 0x1
  // leaves a platform open, so the upload is offered; with both bits set in both masks,
  // TrainingPeaks goes before Strava.
  const qint64 strava = 0x1, trainingPeaks = 0x4;
  EXPECT_EQ(TUploadMark::of(true, strava, strava, true, true).tag, "STRAVA");
  const TUploadMark both = TUploadMark::of(true, strava | trainingPeaks, strava | trainingPeaks, true, true);
  EXPECT_EQ(both.tag, "TP");
  EXPECT_EQ(both.picture, "TrainingPeaks");
  const TUploadMark due = TUploadMark::of(true, strava | trainingPeaks, strava, true, true);
  EXPECT_EQ(due.picture, "Upload");
  EXPECT_TRUE(due.enabled);
  EXPECT_EQ(TUploadMark::of(false, strava, strava, true, true).picture, "UploadD");
  EXPECT_TRUE(TUploadMark::of(true, 0, 0x2, true, true).keep);  // the result list has no mark
}

// A window whose chart drawing asks for another display, as the FTP
// hand-over and the ride's refresh may.
struct RecordingPort : ITrainingViewPort {
  bool isShown() const override { return true; }
  bool inCompressedView() const override { return false; }
  TLapsTableContext contextFor(const TTraining&) override { return {}; }
  void showTable(const TTrainingLapsTable&, bool) override {}
  void showCharts(TTraining& training, bool offer) override {
    shown.push_back(&training);
    offers.push_back(offer);
    // The other display is asked for while the first is still drawing. The size check limits this
    // to the first drawing; otherwise the nested one would ask again without end.
    if (nested && shown.size() == 1) view->displayTraining(nested, false, "nested", false, false);
  }
  TTrainingView* view = nullptr;
  TTraining* nested = nullptr;
  std::vector<TTraining*> shown;
  std::vector<bool> offers;
};

TEST(TrainingView, ADisplayAskedForDuringAnotherRunsAfterIt) {
  RecordingPort port;
  TTrainingView view(port);
  // The view takes the port at construction, so the pointer back can be set only afterwards.
  port.view = &view;
  auto first = startedTraining();
  auto second = startedTraining();
  port.nested = second.get();
  view.displayTraining(first.get(), true, "R", true, true);
  ASSERT_EQ(port.shown.size(), 2u);
  EXPECT_EQ(port.shown[0], first.get());
  EXPECT_EQ(port.shown[1], second.get());
  // Each display keeps its own arguments: the postponed one has false as its last value, although
  // the outer one was called with true.
  EXPECT_TRUE(port.offers[0]);
  EXPECT_FALSE(port.offers[1]);
  EXPECT_FALSE(view.inDisplayTraining());

  view.skipDisplayTraining = true;  // while a save panel is open
  view.displayTraining(first.get(), true, "R", false, false);
  EXPECT_EQ(port.shown.size(), 2u);
}

}  // namespace
