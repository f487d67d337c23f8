// Following a route: where the rider stands on the route in the three
// modes, the slope his trainer gets (difficulty, flat start after power legs,
// flat step in slope mode), the route's end that holds the ride, the route
// distance after a jump, and zero-length points.

#include "ride_test_support.h"

#include "model/training/gpx_track_parts.h"
#include "model/training/training_time.h"

#include <cmath>

namespace {

class RouteFollowing : public RidingRig {
protected:
  // Rider 1 rides the route, followed as mode says (0 by time, 1 or 2 by
  // rider 1's or rider 2's distance).
  void rideRoute(std::unique_ptr<TExercise> e, int mode) {
    state.askForStop = 2;  // stops between the cases ask nothing
    load(std::move(e));
    state.useOfGPXData = mode;
    start.btPlayClick("btPlay");
    ASSERT_TRUE(timer.exerciseTimerEnabled);
    ASSERT_NE(state.curSeq->gpxList, nullptr);
  }
  TTraining& training(int r = 0) { return *state.riders[size_t(r)].training; }
  // Rider 2 records without devices.
  void addRider2() {
    state.riders[1].training = std::make_shared<TTraining>(QString("rider2.sptt"));
    state.riders[1].trainingSet = true;
  }
  void setDistance(int r, double metres) {
    TTrainingGuard guard(training(r).mutex());
    training(r).distanceInSeq = metres;
  }
  // One route step on the state as it is now.
  TRouteState step() {
    route.publish();
    route.setCurrentGPXStep(0);
    return route.snapshot();
  }
  // A fresh sequence of one gradient for the slope cases.
  TRouteState firstPointOf(double gradient, bool wattMode) {
    sequences.push_back(routeSequence({{100, 20, gradient, 13.0}, {100, 20, gradient, 13.1}}, {40}));
    state.curSeq = sequences.back().get();
    route.sequenceStarted(true);
    trainer.wattMode = wattMode;
    trainer.commands.clear();
    state.startWithResistance = false;
    state.exerciseDurationGoneReal = 1;
    return step();
  }
  std::vector<std::unique_ptr<TSequence>> sequences;
};

TEST_F(RouteFollowing, PositionMarkersAndGhostInTimeAndDistanceModes) {
  struct TCase {
    int mode;
    double goneReal, distance;
    int index;
    double zoomDistance;
    QString riderDir;
    bool ghost;
  } cases[] = {
      // By time: route second 30 lies in the second step, which starts at 20 s.
      {0, 30, 0, 1, 20, "L.png", false},
      // Rider 1 at 250 m: the third step (from 200 m); the ghost rides the recording.
      {1, 30, 250, 2, 200, "L.png", true},
      // Rider 2 at 50 m: the first step; the recorded point ahead lies east.
      {2, 30, 50, 0, 0, "R.png", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    rideRoute(routeWorkout(fivePoints(), {100}), c.mode);
    addRider2();
    setDistance(c.mode == 2 ? 1 : 0, c.distance);
    state.exerciseDurationGoneReal = c.goneReal;
    const TRouteState r = step();
    EXPECT_EQ(r.curGPXZoomIndex, c.index);
    EXPECT_EQ(state.curGPXZoomIndex, c.index);
    EXPECT_DOUBLE_EQ(r.curGpxZoomIndexDistance, c.zoomDistance);
    EXPECT_TRUE(r.rider.changed);
    EXPECT_EQ(r.rider.dir, c.riderDir);
    EXPECT_EQ(r.ghost.changed, c.ghost);
    stop.btStopClickX("btStop");
  }
}

TEST_F(RouteFollowing, FirstPointAlwaysCountsAndASmallGradientChangeSendsNothing) {
  rideRoute(routeWorkout(fivePoints(), {100}), 1);
  trainer.commands.clear();
  setDistance(0, 10);
  TRouteState r = step();
  EXPECT_EQ(trainer.commands, QStringList{"setResistance 20"}) << "2 % at once, not led";
  EXPECT_DOUBLE_EQ(r.curGpxGradient, 2.0);
  EXPECT_TRUE(labels.contains("lWattLeg=Ʌ 2.0%"));

  trainer.wattMode = false;  // the trainer now rides by slope
  setDistance(0, 110);       // 2.05 %: less than 0.1 from 2 %
  r = step();
  EXPECT_EQ(r.curGPXZoomIndex, 1);
  EXPECT_EQ(trainer.commands, QStringList{"setResistance 20"});

  setDistance(0, 210);  // 6 %: four points above, led from 2 % in steps
  step();
  EXPECT_EQ(trainer.commands.last(), "setResistance 40");
  EXPECT_EQ(state.curResistance[0], 60);
  EXPECT_TRUE(state.startWithResistance);
  EXPECT_TRUE(log().contains("Flat step of Sequence 2/6"));
}

TEST_F(RouteFollowing, SlopeScalesWithTheRoutesDifficulty) {
  struct TCase {
    int ratio;
    int climb, descent;  // tenths at +6 % and -7 %
  } cases[] = {{0, 0, 0}, {50, 30, -140}, {100, 60, -70}, {200, 120, -35}};
  for (const TCase& c : cases) {
    EXPECT_EQ(routeSlope(6.0, c.ratio), c.climb) << c.ratio;
    EXPECT_EQ(routeSlope(-7.0, c.ratio), c.descent) << c.ratio;
  }
}

TEST_F(RouteFollowing, FlatStartAfterPowerLegsAndFlatStepInSlopeMode) {
  rideRoute(routeWorkout(fivePoints(), {100}), 0);
  struct TCase {
    double gradient;
    bool wattMode;
    int cur;           // the slope the trainer was led to before
    QString sent;      // the command
    bool stepping;
    int diff, seconds;  // the worker's steps
    QString logged;
  } cases[] = {
      // After power legs: 6 % starts at 2 %, then +2 % every 3 s.
      {6.0, true, 0, "setResistance 20", true, 20, 3, "Flat start of Sequence 6"},
      // -7 % starts at -4 %, then -7 % 2 s later.
      {-7.0, true, 0, "setResistance -40", true, -40, 2, "Flat start of Sequence -7"},
      {2.0, true, 0, "setResistance 20", false, 0, 0, ""},
      // In slope mode 2.0 points up and 4.0 points down go direct.
      {5.0, false, 30, "setResistance 50", false, 0, 0, ""},
      {5.5, false, 30, "setResistance 50", true, 20, 1, "Flat step of Sequence 3/5.5"},
      {-1.0, false, 30, "setResistance -10", false, 0, 0, ""},
      {-1.5, false, 30, "setResistance -10", true, -40, 1, "Flat step of Sequence 3/-1.5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.gradient);
    state.curResistance[0] = c.cur;
    state.startWithResistanceDiff = 0;
    firstPointOf(c.gradient, c.wattMode);
    EXPECT_EQ(trainer.commands, QStringList{c.sent});
    EXPECT_EQ(state.curResistance[0], int(std::lround(c.gradient * 10)));
    EXPECT_EQ(state.startWithResistance, c.stepping);
    if (!c.stepping) continue;
    EXPECT_EQ(state.startWithResistanceDiff, c.diff);
    EXPECT_EQ(state.startWithResistanceFirstSeg, c.seconds);
    EXPECT_EQ(state.nextResistanceCheck, rideDateTime(nowMs + c.seconds * 1000LL));
    EXPECT_TRUE(log().contains(c.logged));
  }
}

TEST_F(RouteFollowing, TheRidersCellShowsTheSlopeAppliedAndTheDifficulty) {
  rideRoute(routeWorkout(fivePoints(), {100}), 0);
  struct TCase {
    int ratio;
    QString cell, info, sent;
  } cases[] = {{100, "6.0٪", "", "setResistance 20"},
               {50, "3.0%", "50٪", "setResistance 20"},
               {0, "0%", "0٪", "setResistance 0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ratio);
    {
      TTrainingGuard guard(training().mutex());
      training().gpxRatio = c.ratio;
    }
    firstPointOf(6.0, true);
    route.applyToRide();
    EXPECT_EQ(state.rider1().grid.targetText[0], c.cell);
    EXPECT_EQ(state.rider1().grid.targetValue[0], 0);
    EXPECT_EQ(state.rider1().grid.wattInfo, c.info);
    EXPECT_EQ(trainer.commands, QStringList{c.sent});
  }
}

TEST_F(RouteFollowing, RouteEndHoldsTheRideUntilTheRiderHasRiddenIt) {
  for (bool coolDown : {true, false}) {
    SCOPED_TRACE(coolDown ? "sequence end" : "workout end");
    finished = 0;
    rideRoute(routeWorkout(fivePoints(), {60, 40}, coolDown), 1);
    TTrainingGPXValueListList& parts = *training().gpxValueListList;
    ASSERT_EQ(parts.size(), 1u);
    // The legs run out 80 m before the route's 500 m.
    parts.back()->dist = 420;
    for (int i = 0; i < 102; ++i) {
      advance(1000);
      clock.timerTimer();
    }
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(state.curSeq, state.exercise->sequenceList[0].get()) << "still in the route";
    EXPECT_GT(state.legDurationRest, 0.0);
    EXPECT_LE(state.legDurationRest, 1.0);
    EXPECT_TRUE(log().contains("Not at the end of the gpx-route: 0/420/0/500-> 0 -1"));
    EXPECT_FALSE(training().finishedGPX);

    parts.back()->dist = 500 - 0.0004;  // within the margin of the end
    advance(1000);
    clock.timerTimer();
    EXPECT_TRUE(training().finishedGPX);
    if (coolDown) {
      EXPECT_EQ(state.curSeq, state.exercise->sequenceList[1].get());
      EXPECT_FALSE(parts.running) << "the cool-down stops the recording";
    } else {
      EXPECT_EQ(finished, 1);
    }
    stop.btStopClickX("btStop");
  }
}

TEST_F(RouteFollowing, AJumpMovesTheRouteDistanceAlongTheRoute) {
  rideRoute(routeWorkout(fivePoints(), {100}), 1);
  setDistance(0, 150);
  step();
  ASSERT_EQ(state.curGPXZoomIndex, 1);
  state.exerciseDurationGonePlanned = 30;

  clock.timerStep(true, true, true, 0.5);  // under a second: nothing moves
  EXPECT_DOUBLE_EQ(training().distanceInSeq, 150);
  EXPECT_EQ(state.curGPXZoomIndex, 1);

  // The half second moved the clock: 30.5 + 25 is 15.5 s into the third step.
  clock.timerStep(true, true, true, 25);
  EXPECT_DOUBLE_EQ(training().distanceInSeq, 277.5);
  EXPECT_EQ(state.curGPXZoomIndex, 2);
  EXPECT_DOUBLE_EQ(route.snapshot().curGpxZoomIndexDistance, 200);
  EXPECT_TRUE(log().contains(
      "change elapsed distance because of forward: forward for 125m (was 152.5m) -> 277.5m"));
}

TEST_F(RouteFollowing, ZeroLengthPointsGiveFiniteDistances) {
  std::vector<TPointSpec> points = fivePoints();
  points.insert(points.begin() + 2, TPointSpec{0, 0, 2.0, 13.1});  // a standstill
  rideRoute(routeWorkout(points, {100}), 1);
  route.setShowDiff(true);
  setDistance(0, 200);  // at the standstill's place
  state.exerciseDurationGoneReal = 40;
  TRouteState r = step();
  EXPECT_TRUE(std::isfinite(r.curDistance));
  state.exerciseDurationGonePlanned = 40;
  state.curGPXZoomIndex = 2;  // the standstill
  clock.timerStep(true, true, true, 10);
  EXPECT_TRUE(std::isfinite(training().distanceInSeq));
  EXPECT_DOUBLE_EQ(training().distanceInSeq, 250);
  for (const QString& label : labels) {
    EXPECT_FALSE(label.contains("nan", Qt::CaseInsensitive)) << label.toStdString();
    EXPECT_FALSE(label.contains("inf", Qt::CaseInsensitive)) << label.toStdString();
  }
}

TEST_F(RouteFollowing, TimeDifferenceToTheRecording) {
  EXPECT_EQ(routeTimeDiffText(0), "+00:00s");
  EXPECT_EQ(routeTimeDiffText(12), "+00:12s");
  EXPECT_EQ(routeTimeDiffText(-3), "-00:03s");

  rideRoute(routeWorkout(fivePoints(), {100}), 1);
  route.setShowDiff(true);
  // 30 s ridden, 150 m: as fast as the recording (150 m at 20 s per 100 m).
  state.exerciseDurationGoneReal = 30;
  setDistance(0, 150);
  step();
  const auto shown = [this] { return labels.filter("lPlayerDur=").last(); };
  EXPECT_EQ(shown(), "lPlayerDur=+00:00s");
  state.exerciseDurationGoneReal = 20;  // ten seconds faster
  step();
  EXPECT_EQ(shown(), "lPlayerDur=-00:10s");
}

TEST_F(RouteFollowing, PlannedClockFollowsARiderFollowedByDistance) {
  std::vector<TPointSpec> points(10, TPointSpec{100, 20, 0, 13.0});
  rideRoute(routeWorkout(points, {200}), 1);
  state.exerciseDurationGonePlanned = 60;
  // Ahead of the clock: the clock is to move on.
  setDistance(0, 550);  // the sixth step starts at route second 100
  EXPECT_EQ(step().nextTimeDiff, 40);
  EXPECT_EQ(route.takeNextTimeDiff(), std::optional<double>(40));
  EXPECT_EQ(route.takeNextTimeDiff(), std::nullopt) << "taken once";
  // Behind: at most back to the leg's start.
  state.exerciseDurationGonePlanned = 150;
  state.legDurationGone = 20;
  EXPECT_EQ(step().nextTimeDiff, -20);
  // Within a second: nothing.
  state.exerciseDurationGonePlanned = 119.5;
  EXPECT_FALSE(step().nextTimeDiffSet);
}

}  // namespace

namespace {

// The route is laid out for searching when its sequence starts, on the
// clock's thread, so the service thread's first step finds it ready; a
// structured sequence keeps none.
TEST_F(RouteFollowing, ARouteSequenceIsLaidOutWhenItStarts) {
  rideRoute(routeWorkout(fivePoints(), {100}), 0);
  EXPECT_TRUE(route.routeLaidOut());
  sequences.push_back(routeSequence({{100, 20, 2.0, 13.0}, {100, 20, 2.0, 13.1}}, {40}));
  state.curSeq = sequences.back().get();
  EXPECT_FALSE(route.routeLaidOut()) << "still the sequence before";
  route.sequenceStarted(true);
  EXPECT_TRUE(route.routeLaidOut());
  state.curSeq->gpxList.reset();
  route.sequenceStarted(false);
  EXPECT_FALSE(route.routeLaidOut());
}

}  // namespace
