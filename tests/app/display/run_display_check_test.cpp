// The running display's treadmill check: the header's info of the
// runner's pace against the target pace, how often it looks, and what it
// keeps on the treadmill.

#include "app/display/run_display_check.h"

#include <gtest/gtest.h>

namespace {

// A pace 15 s/km slower than 300 and one 15 s/km faster both give 105%, so the percent text does
// not tell the direction; the seconds form does, with a plus for the slower pace. A pace of 0 or
// -1, or a target of 0, gives no text.
TEST(RunDisplayInfo, ShareOrSecondsOfThePaceAgainstTheTarget) {
  const struct {
    int pace, target;
    bool inSeconds;
    const char* info;
  } rows[] = {
      {300, 300, false, ""},     {315, 300, false, "105%"}, {285, 300, false, "105%"},
      {360, 300, false, "120%"}, {301, 300, false, ""},     // 100 % after rounding
      {312, 300, true, "+0:12"}, {288, 300, true, "-0:12"}, {300, 300, true, ""},
      {0, 300, false, ""},       {300, 0, false, ""},       {-1, 300, true, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(QString("%1 for %2").arg(row.pace).arg(row.target).toStdString());
    EXPECT_EQ(TRunDisplayCheck::paceInfo(row.pace, row.target, row.inSeconds), row.info);
  }
}

class RunDisplay : public ::testing::Test {
protected:
  void SetUp() override {
    TRunDisplayCheck::TPorts ports;
    ports.nowMs = [this] { return now; };
    // Answers false without calling use when there is no treadmill; otherwise use works on the
    // fixture's own object, so a test can read afterwards what the check stored there.
    ports.treadmill = [this](int rider, const std::function<void(TRunTreadmill&)>& use) {
      if (!hasTreadmill) return false;
      lastRider = rider;
      use(treadmill);
      return true;
    };
    ports.redisplaySimpleExercise = [this](int rider) { redisplayed << rider; };
    check = std::make_unique<TRunDisplayCheck>(std::move(ports));
    TRunDisplayCheck::TFacts facts;
    facts.runDisplay = true;
    check->setFacts(facts);
    // The target pace is taken from value2, while run() puts the runner's pace into value of the
    // current cell.
    TRiderGridCell target("1.2", TRiderGridCell::kNoColor);
    target.value2 = 300;  // 5:00 min/km
    grid.set(TRiderGrid::power, TRiderGrid::target, target);
  }
  void run(int pace, double kmh = 12.0) {
    TRiderGridCell current(QString::number(pace), TRiderGridCell::kNoColor);
    current.value = pace;
    grid.set(TRiderGrid::power, TRiderGrid::current, current);
    // Cleared before the call, so that a test sees only the header change this call made.
    grid.hasHeaderChanges = false;
    check->checkRunDisplay(grid, 2, kmh);
  }

  qint64 now = 1000000;
  bool hasTreadmill = true;
  int lastRider = 0;
  TRunTreadmill treadmill;
  QList<int> redisplayed;
  TRiderGrid grid;
  // Declared last and so destroyed first: its ports capture this and reach the members above.
  std::unique_ptr<TRunDisplayCheck> check;
};

TEST_F(RunDisplay, TheTreadmillKeepsSpeedAndPaceAndTheHeaderTellsTheShare) {
  run(360, 10.04);
  EXPECT_EQ(lastRider, 2);
  EXPECT_EQ(treadmill.currentResistance, 100);  // 0.1 km/h
  EXPECT_EQ(treadmill.currentWatt, 360);
  EXPECT_EQ(grid.wattInfo(), "120%");
  EXPECT_TRUE(grid.hasHeaderChanges);
  EXPECT_TRUE(redisplayed.isEmpty());
  // Within the next 10 s nothing is looked at.
  now += 9999;
  run(300);
  EXPECT_EQ(grid.wattInfo(), "120%");
  // Less than 5 s/km from the pace the info was made for: kept.
  now += 1;
  // Exactly 10000 ms after the first look, so this pace is looked at. It is 3 s/km from 360, so
  // the stored 360 and its 120% both stay, where 357 against 300 would make 119%.
  run(357);
  EXPECT_EQ(treadmill.currentWatt, 360);
  EXPECT_EQ(grid.wattInfo(), "120%");
  EXPECT_FALSE(grid.hasHeaderChanges);
  // Back on the target pace: the info goes.
  now += 10000;
  run(300);
  EXPECT_EQ(treadmill.currentWatt, 300);
  EXPECT_EQ(grid.wattInfo(), "");
  EXPECT_TRUE(grid.hasHeaderChanges);
}

TEST_F(RunDisplay, ARampIsLookedAtEveryHalfSecondAndSecondsForARiderWhoAdjustsInThem) {
  TRunDisplayCheck::TFacts facts;
  facts.runDisplay = true;
  facts.rampLeg = true;
  facts.simpleExercise = true;
  // The second entry belongs to rider 2, the one run() passes.
  facts.inSeconds = {false, true};
  check->setFacts(facts);
  run(312);
  EXPECT_EQ(grid.wattInfo(), "+0:12");
  EXPECT_EQ(redisplayed, QList<int>({2}));  // a free training redraws its scale
  now += 500;
  run(288);
  EXPECT_EQ(grid.wattInfo(), "-0:12");
}

TEST_F(RunDisplay, WithoutATreadmillOnlyAnOldInfoGoesAndOutsideARunNothingHappens) {
  hasTreadmill = false;
  grid.setWattInfo("110%");
  run(330);
  EXPECT_EQ(grid.wattInfo(), "110%");
  now += 10000;
  // At 3 s/km from the target the old info goes; at 330, 30 s/km off, it stayed.
  run(303);
  EXPECT_EQ(grid.wattInfo(), "");

  TRunDisplayCheck::TFacts ride;
  check->setFacts(ride);
  hasTreadmill = true;
  now += 10000;
  run(360);
  // Still the value a new TRunTreadmill starts with: the 10 s have passed, but without runDisplay
  // the check leaves it alone.
  EXPECT_EQ(treadmill.currentWatt, -1);
  EXPECT_EQ(grid.wattInfo(), "");
}

}  // namespace
