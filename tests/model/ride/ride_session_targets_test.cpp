// Trainer targets of a leg, the rider's adjustments, power matching and the
// wrong-gear check.

#include "ride_session_support.h"

#include <gtest/gtest.h>

namespace {

class TargetsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ride.session->start(0, false);
    // The start sends commands of its own; without this they would stand in front of those a test
    // expects.
    ride.trainer.commands.clear();
  }
  // The measured power of the last seconds.
  void measure(int watt) {
    // Stamps three equal samples from the current ms on, so ms has to be set first: at 20000 they
    // lie at 20000, 20500 and 21000.
    for (int i = 0; i < 3; ++i) ride.training->powerValueList->addValue(watt, at(ride.ms + i * 500));
  }
  // A slope of -99 stands for no slope and a power of -1 for no power, as the cases of
  // TargetSending show.
  void setTargets(int watt, int slope, bool wattMode = true) {
    ride.session->setTargets(130, watt, -1, slope, 90, 300, -1, wattMode, false, nullptr);
  }
  TRideFixture ride;
};

// The 180 W passed in are what is ridden at 90 %, so the plan is worked back as 180 * 100 / 90 =
// 200 W. Lap and target entry keep the 200, the trainer gets the 180.
TEST_F(TargetsTest, PercentRatioKeepsThePlanInTheLapAndSendsTheRiddenPower) {
  ride.training->wattRatio = 90;
  setTargets(180, -99);
  EXPECT_EQ(ride.lap().targetWatt, 200);
  const TTrainingValue* target = ride.entries().getTargetEntry();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->watt, 200);
  EXPECT_EQ(ride.trainer.commands, QStringList({"setWatt 180"}));
  EXPECT_EQ(ride.training->currentWatt, 180);
}

struct TSendCase {
  // Also becomes the test's name suffix in gtest, so it must be unique and made of letters, digits
  // and underscores.
  const char* name;
  int watt;
  int slope;
  bool wattMode;
  QStringList commands;
};

class TargetSending : public TargetsTest, public ::testing::WithParamInterface<TSendCase> {};

TEST_P(TargetSending, SendsSlopeOrPowerOrNothing) {
  const TSendCase& c = GetParam();
  setTargets(c.watt, c.slope, c.wattMode);
  EXPECT_EQ(ride.trainer.commands, c.commands) << c.name;
}

// The slope goes out in tenths of a percent, so -2 becomes -20, and it wins over a power given
// with it. With a power of -1 not even the slope is sent, and a power without a slope is sent only
// on a leg in watt mode.
INSTANTIATE_TEST_SUITE_P(
    Legs, TargetSending,
    ::testing::Values(TSendCase{"slope", 150, -2, true, {"setResistance -20"}},
                      TSendCase{"power", 150, -99, true, {"setWatt 150"}},
                      TSendCase{"no_power", -1, -2, true, {}},
                      TSendCase{"no_slope_no_power_leg", 150, -99, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetsTest, PausedTargetsWaitForTheResume) {
  ride.ms = 2000;
  ride.session->pause(nullptr);
  // Pausing sends commands itself, which would hide whether the new target was held back.
  ride.trainer.commands.clear();
  setTargets(240, -99);
  EXPECT_TRUE(ride.trainer.commands.isEmpty());
  EXPECT_EQ(ride.training->wattBeforePause, 240);
}

TEST_F(TargetsTest, RatioZeroAndRampZeroDoNotDivide) {
  // Working the plan back from 180 W would divide by this ratio; the lap gets 0 W instead.
  ride.training->wattRatio = 0;
  setTargets(180, -99);
  EXPECT_EQ(ride.lap().targetWatt, 0);
  // The comparison with the target would divide by this ramp value, and 100, on target, is the
  // answer instead.
  ride.lap().targetWattRamp = 0;
  EXPECT_EQ(ride.session->getCurrentWattDiffRatio(), 100);
}

// The second call writes power, end power, pulse and planned duration into the one entry at 0 ms.
// The distance stays at the 500 of the first call although 800 is passed, and the climb survives
// too.
TEST_F(TargetsTest, TargetEntryOfAShortListIsReplaced) {
  TRideFixture fresh;  // not started: the target entry stands at 0 ms
  fresh.session->setTargets(120, 200, -1, -99, 90, 300, 500, true, false, nullptr);
  fresh.entries().front()->climb = 3;
  fresh.session->setTargets(140, 250, 260, -99, 95, 120, 800, true, false, nullptr);
  ASSERT_EQ(fresh.entries().size(), 1u);
  const TTrainingValue& target = *fresh.entries().front();
  EXPECT_EQ(target.watt, 250);
  EXPECT_EQ(target.wattEnd, 260);
  EXPECT_EQ(target.bpm, 140);
  EXPECT_EQ(target.durationPlanned, 120);
  EXPECT_EQ(target.climb, 3);          // kept
  EXPECT_DOUBLE_EQ(target.distance, 500);  // kept
  EXPECT_TRUE(fresh.trainer.commands.isEmpty());
}

struct TMatchCase {
  const char* name;
  int measured;
  QString command;
};

class PowerMatching : public TargetsTest, public ::testing::WithParamInterface<TMatchCase> {};

// The request mirrors the deviation around the 200 W target: 210 W measured is 10 too much, so 190
// is asked for. The cases of 220 and 180 W land on 180 and 220, the bounds their names speak of.
TEST_P(PowerMatching, StaysWithinTheBounds) {
  const TMatchCase& c = GetParam();
  ride.training->canUseERGMode = true;
  ride.trainer.watt = ride.trainer.pml = 200;
  // Long past at 20000 ms, so the check is due.
  ride.training->nextWattCheck = at(1000);
  ride.ms = 20000;
  measure(c.measured);
  EXPECT_TRUE(ride.session->renewWatt());
  EXPECT_EQ(ride.trainer.commands, QStringList({c.command})) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Bounds, PowerMatching,
                         ::testing::Values(TMatchCase{"above_to_lower_bound", 220, "renewWatt 180 pml"},
                                           TMatchCase{"below_to_upper_bound", 180, "renewWatt 220 pml"},
                                           TMatchCase{"within_bounds", 210, "renewWatt 190 pml"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetsTest, PowerMatchingWaitsForItsTimeAndNeedsAMeasurement) {
  ride.training->canUseERGMode = true;
  ride.trainer.watt = ride.trainer.pml = 200;
  // Ten seconds ahead of the clock, so even 50 W too much must be left alone.
  ride.training->nextWattCheck = at(30000);
  ride.ms = 20000;
  measure(250);
  EXPECT_FALSE(ride.session->renewWatt());
  TRideFixture silent;  // no power values: checked, nothing sent
  silent.session->start(0, false);
  silent.trainer.commands.clear();
  silent.training->nextWattCheck = at(1);
  silent.ms = 5000;
  // True means that the check ran, not that a command was sent.
  EXPECT_TRUE(silent.session->renewWatt());
  EXPECT_TRUE(silent.trainer.commands.isEmpty());
}

TEST_F(TargetsTest, LevelResistanceStepsStopAt255) {
  ride.trainer.levelERG = true;
  // A full step would lead to 264, so this start value shows the limit at work.
  ride.trainer.level = 254;
  ride.trainer.watt = 200;
  ride.training->nextWattCheck = at(1000);
  ride.ms = 20000;
  measure(180);  // 10 % below the target: one step of 10 up
  EXPECT_TRUE(ride.session->renewWatt());
  EXPECT_EQ(ride.trainer.level, 255);
  // Here the level makes the correction: the power is sent again unchanged and without the pml
  // flag.
  EXPECT_EQ(ride.trainer.commands, QStringList({"renewWatt 200"}));
}

TEST_F(TargetsTest, WrongGearIsReportedOnTheSeventhCheckAndOnlyOnce) {
  ride.trainer.watt = 150;
  ride.ms = 20000;
  // 16 W above the trainer's 150 W, one more than the difference that the second half shows not to
  // count.
  measure(166);
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(ride.session->checkTargetCurrentDiffInWattForWrongGear()) << i;
  EXPECT_TRUE(ride.session->checkTargetCurrentDiffInWattForWrongGear());
  // Ten more checks are enough to reach a seventh again, so a counter that merely restarted would
  // be noticed.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(ride.session->checkTargetCurrentDiffInWattForWrongGear());

  // A new session is needed because the first has already reported and would stay silent at any
  // difference.
  TRideFixture other;
  other.session->start(0, false);
  other.trainer.watt = 150;
  for (int i = 0; i < 3; ++i) other.training->powerValueList->addValue(165, at(i * 500));
  for (int i = 0; i < 10; ++i)  // 15 W above: never counts
    EXPECT_FALSE(other.session->checkTargetCurrentDiffInWattForWrongGear());
}

TEST_F(TargetsTest, PowerRatioAndOffsetStepTheTrainer) {
  setTargets(200, -99);  // trainer and training at 200 W
  ride.trainer.commands.clear();
  ride.session->changeWattRatio(10, true);  // 110 % of the plan's 200 W
  EXPECT_EQ(ride.training->wattRatio, 110);
  EXPECT_EQ(ride.training->currentWatt, 220);
  // The 5 W come off the 220 W reached so far; the power does not fall back to the plan's 200 W
  // and then to 195.
  ride.session->changeWattRatio(-5, false);  // to offset mode: from 0, 5 W less
  EXPECT_FALSE(ride.training->isWattRatioInPercent);
  EXPECT_EQ(ride.training->wattRatio, -5);
  EXPECT_EQ(ride.training->currentWatt, 215);
  ride.session->changeWatt(-500, true, false);  // never below 0 W
  EXPECT_EQ(ride.training->currentWatt, 0);
  // The trainer gets steps, and the last one is cut to what was left: -500 at 215 W goes out as
  // -215.
  EXPECT_EQ(ride.trainer.commands, QStringList({"addWatt 20", "addWatt -5", "addWatt -215"}));
  // With 0 W ridden against 250 W the difference is 0 - 250 = -250, and the ratio is 0 %.
  ride.lap().targetWattRamp = 250;
  EXPECT_EQ(ride.session->getCurrentWattDiff(), -250);
  EXPECT_EQ(ride.session->getCurrentWattDiffRatio(), 0);
}

// The minimum is written by the first step below 100 and then kept: the second step leads to 80,
// yet it stays at 90.
TEST_F(TargetsTest, RouteRatioRemembersItsFirstExcursions) {
  ride.session->changeGpxRatio(-10);
  EXPECT_EQ(ride.training->gpxRatio, 90);
  EXPECT_EQ(ride.training->minGPXRatio, 90);
  ride.session->changeGpxRatio(-10);
  EXPECT_EQ(ride.training->minGPXRatio, 90);
  // 80 - 200 would be -120; the ratio stops at 0.
  ride.session->changeGpxRatio(-200);
  EXPECT_EQ(ride.training->gpxRatio, 0);
}

}  // namespace
