// The rest of a leg's targets: the rider's offset, the slope by riding
// mode, the flat step of a slope jump, and the ramp along a leg.

#include "ride_test_support.h"

namespace {

class RideTargets : public RidingRig {
protected:
  TTraining& training() { return *state.rider1().training; }
  void setOffset(int ratio, bool inPercent) {
    TTrainingGuard guard(training().mutex());
    training().wattRatio = ratio;
    training().isWattRatioInPercent = inPercent;
  }
  // The target step of the current leg as a leg change runs it.
  void targetsAgain() { targets.setTargetValues(0, false, true, true, *state.curLeg); }
  const TRiderGridHead& grid() { return state.rider1().grid; }
};

TEST_F(RideTargets, OffsetsOfTheRiderInWattsAndPercent) {
  ride(workoutOf({{{300, 88}}}));
  setOffset(10, false);
  targetsAgain();
  EXPECT_EQ(grid().wattInfo, "+10w");
  EXPECT_EQ(grid().targetValue[0], 230);
  EXPECT_EQ(grid().targetText[0], "230-88٪");

  setOffset(-15, false);
  targetsAgain();
  EXPECT_EQ(grid().wattInfo, "-15w");
  EXPECT_EQ(grid().targetValue[0], 205);

  setOffset(110, true);
  targetsAgain();
  EXPECT_EQ(grid().wattInfo, "110%");
  EXPECT_EQ(grid().targetValue[0], 242);

  setOffset(100, true);
  targetsAgain();
  EXPECT_EQ(grid().wattInfo, "");
  EXPECT_EQ(grid().targetValue[0], 220);
}

TEST_F(RideTargets, SlopeLegShowsItsSlope) {
  auto e = workoutOf({{{300, 50}}});
  e->sequenceList[0]->legList[0]->levelResistance = 2;
  ride(std::move(e));
  EXPECT_EQ(grid().wattInfo, "Ʌ2.0%");
  EXPECT_EQ(grid().riderHeader, "SIM");
  EXPECT_FALSE(training().currentLap->wattMode);
}

TEST_F(RideTargets, MixedModeRidesTheAlternativeSlope) {
  auto e = workoutOf({{{300, 50}}});
  TLeg& leg = *e->sequenceList[0]->legList[0];
  leg.levelResistance = -99;
  leg.levelResistanceAlt1 = 3;
  load(std::move(e));
  state.useLevelResistanceAlt = 1;
  state.curResistance[0] = 10;  // the trainer stands at 1 %
  modalResultGiven = 1;         // the answer to the riding-mode question
  start.btPlayClickInner("btPlay");
  ASSERT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_FALSE(training().currentLap->wattMode);  // power mode off
  EXPECT_EQ(training().currentLap->targetResistance, 3);
  EXPECT_TRUE(trainer.commands.contains("setResistance 30")) << trainer.commands.join(",").toStdString();
  EXPECT_EQ(grid().wattInfo, "");  // the offset text follows the power leg
}

TEST_F(RideTargets, FlatStepLeadsABigSlopeJump) {
  struct TCase {
    int cur;    // tenths of a percent the trainer stands at
    int slope;  // the leg's slope, whole percent
    int sent;
    bool stepping;
    int diff;
  };
  const std::vector<TCase> cases{
      {0, 6, 2, true, 20},     // 0 -> 6 %: 2 % first, +2 % every 2 s
      {60, 4, 4, false, 0},    // 6 -> 4 %: at once
      {0, 2, 2, false, 0},     // exactly +2.0
      {60, 2, 2, false, 0},    // exactly -4.0
      {60, 1, 2, true, -40},   // -5.0: -4 % first
  };
  for (const TCase& c : cases) {
    auto e = workoutOf({{{300, 50}}});
    e->sequenceList[0]->legList[0]->levelResistance = c.slope;
    state.rider1().trainingSet = false;
    state.rider1().training.reset();
    load(std::move(e));
    state.curResistance = {c.cur, 0};
    state.startWithResistance = false;
    state.startWithResistanceDiff = 0;
    start.initTrainings("btPlay");
    EXPECT_EQ(training().currentLap->targetResistance, c.sent) << c.cur << " " << c.slope;
    EXPECT_EQ(state.startWithResistance, c.stepping) << c.cur << " " << c.slope;
    EXPECT_EQ(state.startWithResistanceDiff, c.diff) << c.cur << " " << c.slope;
    EXPECT_EQ(state.curResistance[0], c.slope * 10) << c.cur << " " << c.slope;
    if (c.stepping) {
      EXPECT_EQ(state.startWithResistanceFirstSeg, 2);
      EXPECT_EQ(state.nextResistance[0], c.cur + c.diff);
    }
  }
}

TEST_F(RideTargets, PowerLegEndsTheFlatStep) {
  ride(workoutOf({{{300, 50}}}));
  state.startWithResistance = true;
  targetsAgain();
  EXPECT_FALSE(state.startWithResistance);
  EXPECT_EQ(grid().riderHeader, "ERG");
}

TEST_F(RideTargets, OnlyWhenRunningLeavesAPausedTrainingAlone) {
  ride(workoutOf({{{300, 88}}}));
  state.rider1().session->pause(state.getWorkoutInfo());
  trainer.commands.clear();
  setOffset(10, false);
  targetsAgain();
  EXPECT_TRUE(log().contains("exit setTargetValues"));
  EXPECT_TRUE(trainer.commands.filter("setWatt").isEmpty());
  EXPECT_EQ(grid().wattInfo, "");
}

// The target row's heart-rate cell: the target and the middle of the leg's
// range in percent; the percentage alone without a maximum heart rate.
TEST_F(RideTargets, HeartRateCellShowsTheTargetAndTheRangesMiddle) {
  auto e = workoutOf({{{300, 50}}});
  TLeg& leg = *e->sequenceList[0]->legList[0];
  leg.bpmMin = 60;
  leg.bpmMax = 71;
  ride(std::move(e));
  struct TCase {
    int maxBPM, bpmMin;
    QString text;
    int value;
  };
  for (const TCase& c : {TCase{180, 60, "118-66٪", 118}, TCase{0, 60, "66٪", 66}, TCase{180, 0, "-", 0}}) {
    SCOPED_TRACE(c.text.toStdString());
    state.rider1().maxBPM = c.maxBPM;
    state.curLeg->bpmMin = c.bpmMin;
    targetsAgain();
    EXPECT_EQ(grid().targetText[2], c.text);
    EXPECT_EQ(grid().targetValue[2], c.value);
  }
}

// A leg without a power target, or along a route, shows the route's first
// gradient, "-" without route points.
TEST_F(RideTargets, SlopeAndRouteLegsShowTheRoutesFirstGradient) {
  auto e = workoutOf({{{300, -1}}});
  e->sequenceList[0]->legList[0]->levelResistance = 4;
  ride(std::move(e));
  EXPECT_EQ(grid().targetText[0], "-");
  EXPECT_EQ(grid().targetValue[0], 0);
  const std::unique_ptr<TSequence> route = routeSequence(fivePoints(), {60});
  TSequence* ridden = std::exchange(state.curSeq, route.get());
  targets.setTargetValues(0, true, true, true, *route->legList[0]);
  state.curSeq = ridden;
  EXPECT_EQ(grid().targetText[0], "2.0٪");
  EXPECT_EQ(grid().targetValue[0], 0);
}

// A run's pace as minutes and seconds, with the incline when it climbs.
TEST_F(RideTargets, RunPaceShowsMinutesSecondsAndTheIncline) {
  auto e = workoutOf({{{300, 80}, {300, 80}}});
  e->sportType = "Run";
  e->sequenceList[0]->legList[1]->levelResistance = 2;
  load(std::move(e));
  setFtp(0, 300);  // s/km
  state.runDisplay = true;
  const TSequence& seq = *state.exercise->sequenceList[0];
  targets.setTargetValues(0, false, true, false, *seq.legList[0]);
  EXPECT_EQ(grid().targetText[0], "6:15");  // 300 s/km at 80 %
  EXPECT_EQ(grid().targetValue[0], 375);
  targets.setTargetValues(0, false, true, false, *seq.legList[1]);
  EXPECT_EQ(grid().targetText[0], "6:15 Ʌ2%");
}

TEST_F(RideTargets, RampLeadsThePowerAlongTheLeg) {
  auto e = workoutOf({{{300, 150}}}, false);  // watts
  e->sequenceList[0]->legList[0]->levelRatioEnd = 250;
  ride(std::move(e));
  EXPECT_EQ(training().currentWatt, 150);
  state.legDurationGone = 150;
  advance(3000);
  targets.changeWattForRamp();
  EXPECT_EQ(training().currentWatt, 200);
  EXPECT_EQ(training().currentLap->targetWattRamp, 200);
  EXPECT_EQ(training().currentLap->targetWattAverage, 175);
  EXPECT_TRUE(trainer.commands.contains("addWatt 50")) << trainer.commands.join(",").toStdString();

  // Throttled: nothing before 3 s have passed.
  state.legDurationGone = 180;
  advance(2999);
  targets.changeWattForRamp();
  EXPECT_EQ(training().currentWatt, 200);
  advance(1);
  targets.changeWattForRamp();
  EXPECT_EQ(training().currentWatt, 210);
}

TEST_F(RideTargets, RampFollowsTheRidersPercentOffset) {
  auto e = workoutOf({{{300, 150}}}, false);
  e->sequenceList[0]->legList[0]->levelRatioEnd = 250;
  ride(std::move(e));
  setOffset(110, true);
  state.legDurationGone = 150;
  advance(3000);
  targets.changeWattForRamp();
  EXPECT_EQ(training().currentWatt, 220);
}

TEST_F(RideTargets, LegWithoutLengthHasNoRampStep) {
  auto e = workoutOf({{{0, 150}, {300, 100}}}, false);
  e->sequenceList[0]->legList[0]->levelRatioEnd = 250;
  ride(std::move(e));
  state.curLeg = state.exercise->sequenceList[0]->legList[0].get();
  trainer.commands.clear();
  advance(3000);
  targets.changeWattForRamp();  // no division by the leg's 0 s
  EXPECT_TRUE(trainer.commands.filter("addWatt").isEmpty());
}

}  // namespace
