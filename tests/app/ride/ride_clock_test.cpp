// The ride clock: steps from a monotonic clock, legs that end inside a step,
// jumps forwards and backwards, distance legs, the next leg's position and
// the journal's position lines.

#include "ride_test_support.h"

#include <QFile>

namespace {

// Rides small hand-built workouts on a clock that the tests move themselves, then compares the
// position, the leg and workout durations, the log and the journal with worked figures. Whole
// ticks go through timerTimer, which derives the step from the elapsed time; jumps call timerStep
// with a signed number of seconds; resuming and finding neighbouring legs call the clock's own
// methods directly. All of them leave their results in the shared state, so a workout has to be in
// place there first, and fields a test overrides have to be set before the call that reads them.
class RideClock : public RidingRig {
protected:
  // Takes milliseconds, while the durations in state are seconds. The time has to move before
  // timerTimer runs, since the step is measured from the time passed since the last one.
  void tick(qint64 ms) {
    advance(ms);
    clock.timerTimer();
  }
  // The journal's position records ("I|leg|sequence|round|...").
  QStringList journalPositions() const {
    // A journal that can't be opened gives an empty list, the same as one without position
    // records, so a test that expects records must also check that some were found.
    QFile f(TCrashJournal::journalFilename(settings.trainingsDirectory, rider.riderID));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList positions;
    // Fields 1 to 3 are kept, so "I|1|0|0|..." becomes "1|0|0": leg, sequence, round. That order
    // differs from position(), which gives sequence, round, leg.
    for (const QString& line : QString::fromUtf8(f.readAll()).split("\r\n"))
      if (line.startsWith("I|")) positions << line.section('|', 1, 3);
    return positions;
  }
  bool logHasLineStarting(const QString& prefix) const {
    const QStringList lines = log();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
  }
  std::array<int, 3> position() const { return {state.curSeqNr, state.curLoopNr, state.curLegNr}; }
};

TEST_F(RideClock, LegEndingInsideATickCarriesItsOvershootAndSetsTheNextTarget) {
  // One sequence of two legs, each given as seconds and load. The loads 50 and 80 come out as 125
  // W and 200 W in the commands checked at the end, 2.5 W for each unit.
  ride(workoutOf({{{60, 50}, {120, 80}}}));
  tick(30000);
  EXPECT_EQ(position(), (std::array{0, 0, 0}));
  EXPECT_DOUBLE_EQ(state.legDurationGone, 30);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 30);
  // 30 + 30.3 = 60.3 s passes the first leg's 60 s, so 0.3 s belongs to the second leg and 120 -
  // 0.3 = 119.7 s of it are left.
  tick(30300);
  EXPECT_EQ(position(), (std::array{0, 0, 1}));
  EXPECT_NEAR(state.legDurationGone, 0.3, 1e-9);
  EXPECT_NEAR(state.legDurationRest, 119.7, 1e-9);
  EXPECT_NEAR(state.legDurationGoneReal, 0.3, 1e-9);
  // Time gone and time left must still add up to the whole workout, 60 + 120 s, after a leg
  // change; an overshoot lost or counted twice would show here.
  EXPECT_NEAR(state.exerciseDurationGonePlanned + state.exerciseDurationRest, 180, 1e-9);
  EXPECT_TRUE(log().contains("set CurLegNr: 1"));
  EXPECT_EQ(state.rider1().training->currentLap->targetWatt, 200);
  EXPECT_EQ(trainer.commands.filter("setWatt").join(","), "setWatt 125,setWatt 200");
}

TEST_F(RideClock, ForwardJumpPassesThreeLegsWithAJournalLineEach) {
  ride(workoutOf({{{60, 50}, {60, 60}, {60, 70}, {600, 80}}}));
  // No later leg may be in the journal yet, or the lines found after the jump would not prove that
  // the jump wrote them.
  ASSERT_EQ(journalPositions().filter(QRegularExpression("^[123]\\|")), QStringList{});
  // The 300 s use up three legs of 60 s and leave 120 s in the fourth, which has 600 - 120 = 480 s
  // to go.
  clock.timerStep(true, true, true, 300);
  EXPECT_EQ(position(), (std::array{0, 0, 3}));
  EXPECT_DOUBLE_EQ(state.legDurationGone, 120);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 480);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 300);
  EXPECT_DOUBLE_EQ(state.exerciseDurationReal, 480);  // the planned 780 less the jump
  // A jump moves the planned clock only; nobody has ridden those 300 s, so the real clock stays at
  // zero.
  EXPECT_DOUBLE_EQ(state.exerciseDurationGoneReal, 0);
  // Each leg begun on the way is journaled, in order.
  const QStringList legs = journalPositions().filter(QRegularExpression("^[123]\\|"));
  EXPECT_EQ(legs.first(), "1|0|0");
  EXPECT_EQ(QStringList(legs).filter("2|0|0").size() > 0, true);
  EXPECT_EQ(legs.last(), "3|0|0");
  // indexOf gives -1 for a missing line, which would pass as "earlier"; the checks above make sure
  // that both lines exist.
  EXPECT_LT(legs.indexOf("1|0|0"), legs.indexOf("2|0|0"));
  EXPECT_FALSE(state.inTimerStep);
}

TEST_F(RideClock, StepBackOverTheLegStartLandsInThePreviousLeg) {
  ride(workoutOf({{{60, 50}, {120, 80}}}));
  tick(64000);
  ASSERT_EQ(position(), (std::array{0, 0, 1}));
  // The ride is 64 - 60 = 4 s into the second leg. Going back 10 s uses those 4 and takes the
  // other 6 from the end of the first leg: 60 - 6 = 54.
  clock.timerStep(true, true, true, -10);
  EXPECT_EQ(position(), (std::array{0, 0, 0}));
  EXPECT_DOUBLE_EQ(state.legDurationGone, 54);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 6);
  // The next leg has to be worked out again after a step back, or it would still be the one that
  // followed the second leg.
  EXPECT_EQ((std::array{state.nextSeqNr, state.nextLoopNr, state.nextLegNr}), (std::array{0, 0, 1}));
}

TEST_F(RideClock, StepBackNeverPassesTheWorkoutsStart) {
  ride(workoutOf({{{60, 50}, {120, 80}}}));
  // Only 4 s have been ridden, so 10 s back would give -6; the leg is held at 0 with its full 60 s
  // left.
  tick(4000);
  clock.timerStep(true, true, true, -10);  // returns instead of looking for a leg before
  EXPECT_EQ(position(), (std::array{0, 0, 0}));
  EXPECT_DOUBLE_EQ(state.legDurationGone, 0);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 60);
}

TEST_F(RideClock, StepsComeFromTheMonotonicClock) {
  ride(workoutOf({{{300, 50}}}));
  // A step of 900 s counts as 1 s, so a long gap doesn't use up the workout. The log keeps both
  // figures.
  tick(900000);  // the computer slept
  EXPECT_DOUBLE_EQ(state.legDurationGone, 1);
  EXPECT_TRUE(logHasLineStarting("very big timer step: "));
  EXPECT_TRUE(log().filter(" -> 900 reduced to +1").size() == 1);
  nowMs -= 30000;  // the wall clock is set back 30 s
  // Both clocks are set by hand here so that they part: the wall clock falls by 30 s while the
  // monotonic one gains 0.2 s, and the leg goes from 1 to 1.2 s.
  monoMs += 200;
  clock.timerTimer();
  EXPECT_NEAR(state.legDurationGone, 1.2, 1e-9);
  EXPECT_NEAR(state.exerciseDurationGoneReal, 1.2, 1e-9);
}

TEST_F(RideClock, DistanceLegHoldsThePlannedClocksThenAddsItsDuration) {
  auto e = workoutOf({{{60, 50}, {120, 80}}});
  // Has to be set before ride() takes the workout over. The target makes this a distance leg
  // although it also has a duration of 60 s.
  e->sequenceList[0]->legList[0]->targetMeter = 500;
  ride(std::move(e));
  ASSERT_TRUE(state.isTargetDistance);
  // 90 s is more than the leg's 60 s, yet the leg goes on: with no metre ridden the distance left
  // stays 500 and the planned clocks stand still.
  tick(90000);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 0);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, 180);
  EXPECT_DOUBLE_EQ(state.legDistanceRest, 500);
  {
    // The training's fields are written under its mutex, and the block releases it before the
    // clock runs again.
    TTrainingGuard guard(state.rider1().training->mutex());
    state.rider1().training->distance = 520;  // 20 m beyond the target
  }
  tick(1000);
  EXPECT_EQ(position(), (std::array{0, 0, 1}));
  // The leg's planned 60 s are added in one go when its distance is reached, whatever time it
  // really took: 0 becomes 60 and 180 becomes 120.
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 60);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, 120);
  // Unlike a timed leg, a distance leg passes nothing on: neither the 20 m too many nor the second
  // of this tick counts for the next leg.
  EXPECT_DOUBLE_EQ(state.legDurationGone, 0);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 120);
  EXPECT_FALSE(state.isTargetDistance);
  EXPECT_TRUE(log().contains("Start legDistanceRest<=0"));
}

TEST_F(RideClock, SelfPausedRidersStopTheRealClocksOnly) {
  ride(workoutOf({{{300, 50}}}));
  tick(1000);
  // The rider's session is paused, not the ride. The 2 s that follow reach the planned clocks, 1 +
  // 2 = 3, while the real ones stay at 1.
  state.rider1().session->pause(state.getWorkoutInfo());
  tick(2000);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGoneReal, 1);
  EXPECT_DOUBLE_EQ(state.legDurationGoneReal, 1);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 3);
  EXPECT_DOUBLE_EQ(state.legDurationGone, 3);
}

TEST_F(RideClock, WorkoutsEndStopsTheRide) {
  ride(workoutOf({{{60, 50}}}));
  // The step passes the only leg's 60 s and finds no leg after it, so the finish is reported, and
  // just once.
  tick(61000);
  EXPECT_EQ(finished, 1);
}

TEST_F(RideClock, LegsOfNoLengthNeverHangTheStep) {
  // After the first leg 1 s of the step is left over. Legs of 0 s can't use it up and their
  // sequence repeats without end, so the step has to give up by itself, log that and clear its
  // flag.
  auto e = workoutOf({{{60, 50}}, {{0, 60}, {0, 70}}, {{600, 80}}});
  e->sequenceList[1]->loops = 0;  // repeats until the planned time is used
  ride(std::move(e));
  tick(61000);
  EXPECT_EQ(state.curSeqNr, 1);
  EXPECT_TRUE(logHasLineStarting("Timer step ended after "));
  EXPECT_FALSE(state.inTimerStep);
}

TEST_F(RideClock, NextLegInfoAndAlarmNearTheLegsEnd) {
  state.alarmOn = true;
  ride(workoutOf({{{60, 50}, {60, 80}}}));
  // Cleared after the start, so that a value seen later can only come from the ticks below.
  timer.showNextInfoTTL = 0;
  tick(54000);  // 6 s left
  EXPECT_EQ(alarms, 0);
  EXPECT_EQ(timer.showNextInfoTTL, 0);
  tick(2000);  // 4 s left
  EXPECT_EQ(alarms, 1);
  // The value is a point in wall-clock time, 10 s from now, and not a number of seconds left.
  EXPECT_EQ(timer.showNextInfoTTL, nowMs + 10000);
  // 3.5 s are left, still inside the alarm's window, so only the memory of the first alarm keeps a
  // second one away.
  tick(500);
  EXPECT_EQ(alarms, 1);  // once per leg
}

// The alarm wants strictly between 3 and 5 s left of a timed leg of a
// structured workout that is no route.
class RideClockAlarm : public RideClock {
protected:
  // Alarms of a 60-s leg: firstTick into it, then 2 s more.
  int alarmsNearTheEnd(bool freeTraining, bool route, qint64 firstTick) {
    state.alarmOn = true;
    ride(workoutOf({{{60, 50}, {60, 80}}}));
    state.simpleExercise = freeTraining;
    // A value of 0 already counts as being on a route, so it must not be read as "no route".
    if (route) state.curGpxData = 0;
    tick(firstTick);
    tick(2000);
    state.simpleExercise = false;
    return alarms;
  }
};

// The ticks look at exactly 5 s and 3 s left, and both limits are outside the window. The cases
// below use 54 s, which gives 6 s and then 4 s, so there only the flags can keep the alarm away.
TEST_F(RideClockAlarm, NoneAtFiveNorAtThreeSecondsLeft) { EXPECT_EQ(alarmsNearTheEnd(false, false, 55000), 0); }
TEST_F(RideClockAlarm, NoneInAFreeTraining) { EXPECT_EQ(alarmsNearTheEnd(true, false, 54000), 0); }
TEST_F(RideClockAlarm, NoneOnARoute) { EXPECT_EQ(alarmsNearTheEnd(false, true, 54000), 0); }
TEST_F(RideClockAlarm, OnceBetweenThem) { EXPECT_EQ(alarmsNearTheEnd(false, false, 54000), 1); }

// ---- power matching and keep-alive ----------------------------------------------------------

class FakeKeepAlive : public IRideKeepAlive {
public:
  int watt = 220;
  int resistance = -990;
  TDateTime last = 0;
  bool isWahoo = true;
  bool forced = false;
  QStringList calls;
  bool finishedInitialisation() const override { return true; }
  int currentWatt() const override { return watt; }
  int currentResistance() const override { return resistance; }
  TDateTime lastKeepAlive() const override { return last; }
  bool wahoo() const override { return isWahoo; }
  bool lastWasForceValue() const override { return forced; }
  void keepAlive(const TTraining&, int w, int r, bool plusOne, bool forceSIM) override {
    // The fake only writes down what it is handed. "221 -990 plus" therefore means that the caller
    // had already raised 220 to 221; the flag adds nothing but the word.
    calls << QString("%1 %2%3%4").arg(w).arg(r).arg(plusOne ? " plus" : "").arg(forceSIM ? " sim" : "");
  }
};

TEST_F(RideClock, RenewalRunsOnlyAfterACombination) {
  ride(workoutOf({{{600, 88}}}));
  const TDateTime before = state.lastTrainingValueCombination;
  tick(6000);
  EXPECT_EQ(state.lastTrainingValueCombination, before);  // nothing combined since
  state.lastTrainingValueCombinationX = rideDateTime(nowMs);  // a combination now
  tick(1000);
  const TDateTime renewed = rideDateTime(nowMs);
  EXPECT_EQ(state.lastTrainingValueCombination, renewed);
  // A combination newer than the last renewal is set at once, so from here only the waiting time
  // can hold the next one back: 4 s is too short, 5.001 s is enough.
  state.lastTrainingValueCombinationX = rideDateTime(nowMs + 1);
  tick(4000);  // 4 s since the last renewal: not yet
  EXPECT_EQ(state.lastTrainingValueCombination, renewed);
  tick(1001);
  EXPECT_EQ(state.lastTrainingValueCombination, rideDateTime(nowMs));
}

TEST_F(RideClock, KeepAliveRepeatsTheLastCommandAfterAMinute) {
  FakeKeepAlive keep;
  devices.keepAlives[0] = &keep;
  ride(workoutOf({{{900, 88}}}));
  // The rider rides 150 W against the trainer's 220 W: 32 % off.
  for (int i = 0; i < 4; ++i) {
    advance(500);
    state.rider1().training->addWatt(150, -1, rideDateTime(nowMs));
  }
  struct TCase {
    const char* name;
    bool wahoo, forced, forceSIM;
    TDateTime lastKeepAlive;
    QString call;  // empty: none
  };
  const TDateTime longAgo = rideDateTime(nowMs - 120000);
  // The forced value and forced SIM cases are WAHOO trainers just as far off as in the first case,
  // yet they get the plain 220: both flags take precedence over the extra watt.
  const std::vector<TCase> cases{
      {"WAHOO more than 5 % off", true, false, false, longAgo, "221 -990 plus"},
      {"other makers", false, false, false, longAgo, "220 -990"},
      {"after a forced value", true, true, false, longAgo, "220 -990"},
      {"forced SIM", true, false, true, longAgo, "220 -990 sim"},
      {"within the minute", true, false, false, rideDateTime(nowMs - 30000), ""},
  };
  for (const TCase& c : cases) {
    keep.calls.clear();
    keep.isWahoo = c.wahoo;
    keep.forced = c.forced;
    keep.last = c.lastKeepAlive;
    state.rider1().forceSIMMode = c.forceSIM;
    // Makes a renewal due again for each case: the last one 10 s ago, with a combination after it.
    // The clock isn't moved between cases, so a renewal from the case before would otherwise count
    // as fresh.
    state.lastTrainingValueCombination = rideDateTime(nowMs - 10000);
    state.lastTrainingValueCombinationX = rideDateTime(nowMs - 1);
    clock.timerTimer();
    // Joining the calls also checks their number, since a second one would add a comma and more
    // text.
    EXPECT_EQ(keep.calls.join(","), c.call) << c.name;
  }
}

// ---- sequence start -----------------------------------------------------------------------------

TEST_F(RideClock, ResumeAtALegsEndStartsTheNextLegFromItsBeginning) {
  load(workoutOf({{{60, 50}}, {{60, 50}, {60, 60}, {60, 70}}}));
  state.skipCurSeqNr = 1;
  // 60 s is exactly the length of the sequence's first leg. The position is taken as the start of
  // leg 1 with 0 s gone, not as leg 0 with nothing left.
  clock.skipCurGPXTime = 60;
  state.curSeqNr = 1;
  state.curLegNr = 0;
  clock.initCurSeq(false);
  EXPECT_EQ(state.curLegNr, 1);
  EXPECT_DOUBLE_EQ(state.diffLegGone, 0);
  EXPECT_TRUE(clock.inSkipSeq);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 60);
  EXPECT_TRUE(log().contains("(XXX) initCurSeq.curLegNr 1"));
}

// A route of eight 30 s steps of 200 m over legs of 60, 120 and 60 s.
std::unique_ptr<TExercise> continuedRouteWorkout() {
  // The legs add up to 240 s, the same as eight steps of 30 s, so a route point can be turned into
  // a time and then into a leg.
  auto e = workoutOf({{{60, 50}, {120, 60}, {60, 70}}});
  auto points = std::make_unique<TGPXList>();
  for (int i = 0; i < 8; ++i) {
    auto step = std::make_unique<TGPXData>();
    step->sec = 30;
    step->dist = 200;
    points->push_back(std::move(step));
  }
  e->sequenceList[0]->gpxList = std::move(points);
  return e;
}

TEST_F(RideClock, AContinuedRouteRideStandsAtTheStoredPointANewWorkoutAtItsStart) {
  struct TCase {
    int point;
    int leg;
    double legGone, ridden, metres;
  };
  // Point 3 is 3 * 30 = 90 s and 3 * 200 = 600 m along; less the first leg's 60 s that is 30 s
  // into leg 1. Point 99 is held at the route's end, 240 s and 1600 m, where the last leg has all
  // its 60 s gone.
  const std::vector<TCase> cases{
      {3, 1, 30, 90, 600},
      // A point at a leg's end starts the next leg from its beginning.
      {2, 1, 0, 60, 400},
      // The start of the route.
      {0, 0, 0, 0, 0},
      // Beyond the route: the last leg is over.
      {99, 2, 60, 240, 1600},
  };
  for (const TCase& c : cases) {
    load(continuedRouteWorkout());
    clock.continueRouteAt(0, c.point);
    const TSequence& seq = *state.exercise->sequenceList[0];
    EXPECT_EQ(state.curLegNr, c.leg) << c.point;
    // The leg's number and the pointer to it are separate fields and have to change together.
    EXPECT_EQ(state.curLeg, seq.legList[size_t(c.leg)].get()) << c.point;
    EXPECT_DOUBLE_EQ(state.legDurationGone, c.legGone) << c.point;
    EXPECT_DOUBLE_EQ(state.diffLegGone, c.legGone) << c.point;
    EXPECT_DOUBLE_EQ(state.legDurationRest, state.legDuration - c.legGone) << c.point;
    EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, c.ridden) << c.point;
    EXPECT_DOUBLE_EQ(state.exerciseDurationRest, 240 - c.ridden) << c.point;
    EXPECT_DOUBLE_EQ(state.exerciseDoneStart, c.ridden) << c.point;
    EXPECT_DOUBLE_EQ(state.skipDistance, c.metres) << c.point;
    EXPECT_DOUBLE_EQ(clock.skipCurGPXTime, c.ridden) << c.point;
    EXPECT_EQ(seq.gpxOffset, int(c.ridden)) << c.point;
    EXPECT_TRUE(clock.inSkipSeq) << c.point;
  }
  // The next workout prepared is ridden from its start.
  load(continuedRouteWorkout());
  // The last case left the position at the end of the route. Preparing a workout has to clear all
  // of it, or the new one would begin with 240 s behind it.
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 0);
  EXPECT_DOUBLE_EQ(state.skipDistance, 0);
  EXPECT_DOUBLE_EQ(clock.skipCurGPXTime, 0);
  EXPECT_EQ(clock.skipCurGPXZoom, 0);
  EXPECT_EQ(state.skipCurSeqNr, 0);
}

TEST_F(RideClock, AContinuedRouteRideGoesOnFromThePointAtPlay) {
  load(continuedRouteWorkout());
  clock.continueRouteAt(0, 3);
  ASSERT_EQ(state.nextLegNr, 2);
  start.btPlayClick("btPlay");
  ASSERT_TRUE(timer.exerciseTimerEnabled);
  // Play keeps the position; the done part starts at the ridden time, once.
  EXPECT_EQ(state.curLegNr, 1);
  // Continuing has already set 90, so a start that added the ridden time again would show 180
  // here.
  EXPECT_DOUBLE_EQ(state.exerciseDoneStart, 90);
  EXPECT_DOUBLE_EQ(state.rider1().exerciseDoneStart, 90);
  EXPECT_DOUBLE_EQ(state.curGpxDiff2, 90);
  tick(10000);
  EXPECT_EQ(state.curLegNr, 1);
  // The ride goes on from 30 s into the leg and 90 s into the workout, so 10 s more give 40 and
  // 100.
  EXPECT_DOUBLE_EQ(state.legDurationGone, 40);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 100);
}

TEST_F(RideClock, ContinuingInASequenceTheWorkoutLacksChangesNothing) {
  load(continuedRouteWorkout());
  // The workout has a single sequence, number 0. The request is logged and the state stays as
  // load() left it.
  clock.continueRouteAt(4, 3);
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGonePlanned, 0);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, 240);
  EXPECT_TRUE(logHasLineStarting("Continue GPXWorkout: no sequence 4"));
}

TEST_F(RideClock, ResumeBehindAWarmUpEntersItsSequenceDirectly) {
  load(workoutOf({{{60, 50}}, {{60, 50}}, {{60, 50}}, {{60, 50}, {60, 60}}}));
  state.skipCurSeqNr = 3;
  state.curSeqNr = 1;
  // Goes from sequence 1 straight to 3 without stopping at 2, and curSeq has to follow the number.
  clock.initCurSeq(false);
  EXPECT_EQ(state.curSeqNr, 3);
  EXPECT_EQ(state.curSeq, state.exercise->sequenceList[3].get());
}

TEST_F(RideClock, RouteSequenceInALaterRoundIsPreparedAgainAnIntervalOneNot) {
  auto e = workoutOf({{{60, 50}}, {{60, 50}}});
  // An empty list of points is enough to make this a route sequence.
  e->sequenceList[1]->gpxList = std::make_unique<TGPXList>();
  load(std::move(e));
  for (int seq : {0, 1}) {
    state.curSeqNr = seq;
    state.curLoopNr = 0;
    clock.initCurSeq(false);
    // The log keeps growing, so the lines are counted before and after. The pattern is tied to the
    // line's start and thus leaves out lines such as "(XXX) initCurSeq.curLegNr 1".
    const int before = int(log().filter(QRegularExpression("^initCurSeq ")).size());
    state.curLoopNr = 1;
    clock.initCurSeq(false);
    const int after = int(log().filter(QRegularExpression("^initCurSeq ")).size());
    EXPECT_EQ(after - before, seq == 1 ? 1 : 0) << seq;
  }
  EXPECT_EQ(state.curGpxData, 60 + 60);  // the first sequence, then one round of this one
}

// ---- the next leg ------------------------------------------------------------------------------

TEST_F(RideClock, NextLegAcrossRoundsSkipsAndEmptySequences) {
  struct TCase {
    const char* name;
    std::array<int, 3> at;
    std::array<int, 3> next;
  };
  auto e = workoutOf({{{60, 50}, {60, 50}, {60, 50}},  // 0: two rounds, last leg of the last left out
                      {{60, 50}, {60, 50}, {60, 50}},  // 1: first leg of the first round left out
                      {},                              // 2, 3: empty
                      {},
                      {{60, 50}},                      // 4: one leg, skipFirstLeg has no effect
                      {{60, 50}, {60, 50}}});          // 5: repeats
  e->sequenceList[0]->loops = 2;
  e->sequenceList[0]->skipLastLeg = true;
  e->sequenceList[1]->skipFirstLeg = true;
  e->sequenceList[4]->skipFirstLeg = true;
  e->sequenceList[5]->loops = 0;
  state.ownExercise(std::move(e));
  // From {0, 1, 1} two rules meet: leg 2 is left out in the last round, which ends sequence 0, and
  // sequence 1 leaves out its first leg, so the next is {1, 0, 1}. With loops of 0 no round is the
  // last: round 7 leads to round 8.
  const std::vector<TCase> cases{
      {"inside a round", {0, 0, 1}, {0, 0, 2}},
      {"last of the first round", {0, 0, 2}, {0, 1, 0}},
      {"skipLastLeg ends the last round early", {0, 1, 1}, {1, 0, 1}},
      {"skipFirstLeg starts the next sequence at its second leg", {0, 1, 1}, {1, 0, 1}},
      {"empty sequences are passed over", {1, 0, 2}, {4, 0, 0}},
      {"a single leg is ridden despite skipFirstLeg", {1, 0, 2}, {4, 0, 0}},
      {"loops of 0 repeat", {5, 7, 1}, {5, 8, 0}},
      {"the last leg", {4, 0, 0}, {5, 0, 0}},
  };
  for (const TCase& c : cases) {
    state.curSeqNr = c.at[0];
    state.curLoopNr = c.at[1];
    state.curLegNr = c.at[2];
    // The position is set by hand here, so curSeq must be brought in line with curSeqNr before the
    // next leg is looked up.
    state.curSeq = state.exercise->sequenceList[size_t(c.at[0])].get();
    clock.initNextNr();
    EXPECT_EQ((std::array{state.nextSeqNr, state.nextLoopNr, state.nextLegNr}), c.next) << c.name;
  }
  // Backwards the left-out leg is passed over as well.
  state.curSeqNr = 1;
  state.curLoopNr = 0;
  state.curLegNr = 1;
  state.curSeq = state.exercise->sequenceList[1].get();
  // Leg 0 of sequence 1 is left out in its first round, so the leg before is in sequence 0, and
  // there leg 1 of the last round, as leg 2 is left out too.
  clock.initLastNr(true);
  EXPECT_EQ(position(), (std::array{0, 1, 1}));
  // Going backwards enters a leg at its end, with all 60 s gone, so that the rest of a step back
  // can be taken off from there.
  EXPECT_DOUBLE_EQ(state.legDurationGone, 60);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 0);
}

}  // namespace
