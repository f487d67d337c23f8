// Pausing: the whole ride, a rider's own pause alone and beside a second
// rider, the group rows, auto-pause from the sensor path and laps.

#include "app/ride/view/ride_play_row.h"
#include "ride_test_support.h"
#include "ui/geometry_adapter.h"

#include <QPushButton>
#include <QWidget>

namespace {

class RidePause : public RidingRig {
protected:
  void tick(qint64 ms) {
    advance(ms);
    clock.timerTimer();
  }
  TTraining& training(int r = 0) { return *state.riders[size_t(r)].training; }
  // Rider 2 rides beside rider 1, his panel shown.
  void addRider2() {
    devices.rideWith(1, nullptr);
    state.riders[1].rider = &rider;
    setFtp(1, 200);
    state.lastWatt[1] = 140;
    settings.riderPanelShown = {true, true};
  }
};

TEST_F(RidePause, AloneTheRidersButtonPausesAndResumesTheWholeRide) {
  ride(workoutOf({{{600, 60}}}));
  tick(10000);
  pause.btRiderPlayClick(0);
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  EXPECT_TRUE(training().isPause);
  EXPECT_TRUE(state.buttons.riderSelfPaused[0]) << "the button shows \">>\"";
  EXPECT_TRUE(state.buttons.playEnabled);
  const double gone = state.exerciseDurationGoneReal;
  tick(5000);
  EXPECT_EQ(state.exerciseDurationGoneReal, gone) << "the clock stands";
  pause.btRiderPlayClick(0);
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_FALSE(training().isPause);
  EXPECT_FALSE(state.buttons.riderSelfPaused[0]);
}

TEST_F(RidePause, BesideASecondRiderOnlyHePausesAndTheClockRunsOn) {
  addRider2();
  ride(workoutOf({{{600, 60}}}));
  tick(10000);
  pause.btRiderPlayClick(1);
  EXPECT_TRUE(training(1).isPause);
  EXPECT_FALSE(training(0).isPause);
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_EQ(state.riders[1].exerciseDoneStart, -1);
  tick(5000);
  EXPECT_DOUBLE_EQ(state.exerciseDurationGoneReal, 15);
  // The Pause button pauses only the riders still riding; Play leaves the
  // one who paused himself as he is.
  pause.btPauseClick("btPause");
  EXPECT_TRUE(training(0).isPause);
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  start.btPlayClick("btPlay");
  EXPECT_FALSE(training(0).isPause);
  EXPECT_TRUE(training(1).isPause);
  // His own button brings him back; his done interval starts again.
  pause.btRiderPlayClick(1);
  EXPECT_FALSE(training(1).isPause);
  EXPECT_DOUBLE_EQ(state.riders[1].exerciseDoneStart, state.exerciseDurationGonePlanned);
}

// A rider who paused himself on a ramp is not led along meanwhile: his
// resume takes the ramp where it is then, and the ramp goes on from there.
TEST_F(RidePause, ARidersOwnPauseOnARampResumesAtTheRampsLevelOfThen) {
  addRider2();
  auto e = workoutOf({{{300, 150}}}, false);  // 150 to 250 W over 300 s
  e->sequenceList[0]->legList[0]->levelRatioEnd = 250;
  ride(std::move(e));
  // Seconds as the program rides them: a tick, then the display worker's ramp step.
  auto rideOn = [this](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      tick(1000);
      targets.changeWattForRamp();
    }
  };
  auto rampLevel = [this] { return 150 + 100 * state.legDurationGone / 300; };
  rideOn(10);
  pause.btRiderPlayClick(0);
  ASSERT_TRUE(training(0).isPause);
  trainer.commands.clear();
  rideOn(90);
  ASSERT_TRUE(timer.exerciseTimerEnabled) << "rider 2 rides on";
  EXPECT_EQ(trainer.commands, QStringList{}) << "nothing while he pauses";
  pause.btRiderPlayClick(0);
  EXPECT_EQ(trainer.commands.join(","), "resume,setWatt 183");  // 183.3 W at 100 s
  rideOn(20);
  EXPECT_NEAR(trainer.watt, rampLevel(), 1.0);
  EXPECT_EQ(training(0).currentWatt, trainer.watt);
}

TEST_F(RidePause, GroupPausesWriteTheirRowsAndUnmarkTheGridInEveryCase) {
  addRider2();
  settings.riderPanelShown = {true, false};  // the session makes it two riders
  ride(workoutOf({{{600, 60}}}));
  timer.gs.isGroupSession = true;
  state.doneLine = true;
  tick(10000);
  // A member pauses his own riders only, status 4 each; the session's clock goes on.
  pause.btPauseClick("btPause");
  EXPECT_EQ(group.rows, (std::vector<FakeRideGroup::TRow>{{0, -1, 4, true}, {1, -1, 4, true}}));
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_TRUE(training(0).isPause && training(1).isPause);
  EXPECT_FALSE(state.doneLine) << "all riders paused: the done line ends";
  // The host's Pause writes status 4 to the host row, also when the table fails.
  group.rows.clear();
  timer.gs.isGroupSessionHost = true;
  group.failWrites = true;
  start.btPlayClick("btPlay");
  pause.btPauseClick("btPause");
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  EXPECT_FALSE(group.inUpdate);
  EXPECT_TRUE(log().contains("GroupSession update failed: session table unreachable"));
  ASSERT_FALSE(group.rows.empty());
  EXPECT_EQ(group.rows.back(), (FakeRideGroup::TRow{-1, 4, 4, true}));
}

TEST_F(RidePause, WithSyncTheRidesPauseButtonPausesThePlayerButNotWhenThePlayerAsked) {
  media.sync = true;
  ride(workoutOf({{{600, 60}}}));
  tick(5000);
  pause.btPauseClick("btPause");
  start.btPlayClick("btPlay");
  pause.btPauseClick("btPlayerPause");
  EXPECT_EQ(media.pauses, QStringList{"btPause"});
}

// ---- auto-pause ----------------------------------------------------------------------------

class AutoPause : public RidePause {
protected:
  void SetUp() override {
    RidePause::SetUp();
    ride(workoutOf({{{600, 60}}}));  // 150 W at FTP 250
    tick(10000);
    ASSERT_TRUE(state.riders[0].autoPauseCheck);
  }
  TDateTime at(qint64 ms) const { return rideDateTime(nowMs + ms); }
  void setLapTarget(int watt) {
    TTrainingGuard guard(training().mutex());
    training().currentLap->targetWatt = watt;
  }
};

TEST_F(AutoPause, ZeroPowerBelowALapTargetAboveTenWattPausesTheRiderAndPowerResumesHim) {
  struct Case {
    int target;
    bool enters;
  };
  for (const Case c : {Case{10, false}, Case{11, true}}) {
    SCOPED_TRACE(c.target);
    setLapTarget(c.target);
    state.lastWatt[0] = 0;
    state.nextAutoPauseCheck = 0;
    EXPECT_EQ(pause.checkAutoPauseEnter(true, at(0)), c.enters);
    EXPECT_EQ(state.autoPauseEnterRider[0].load(), c.enters);
  }
  // The worker's auto-pause duty serves the request (its own tests): the
  // rider is paused then.
  state.autoPauseEnterRider[0] = false;
  state.autoPauseRider[0] = true;
  pause.btRiderPlayClick(0);
  EXPECT_TRUE(training().isPause);
  // Zero again asks nothing; power above 0 asks for him to go on.
  state.nextAutoPauseCheck = 0;
  EXPECT_FALSE(pause.checkAutoPauseEnter(true, at(5000)));
  EXPECT_FALSE(pause.checkAutoPauseLeave(true));
  state.lastWatt[0] = 120;
  EXPECT_TRUE(pause.checkAutoPauseLeave(true));
  EXPECT_TRUE(state.autoPauseContinuedRider[0]);
  EXPECT_FALSE(pause.checkAutoPauseLeave(true));  // asked once
}

TEST_F(AutoPause, OneEntryCheckEveryFourSecondsForBothRiders) {
  setLapTarget(150);
  state.lastWatt[0] = 0;
  state.nextAutoPauseCheck = 0;
  state.riders[0].autoPauseCheck = false;  // the first zero takes the slot all the same
  EXPECT_FALSE(pause.checkAutoPauseEnter(true, at(0)));
  state.riders[0].autoPauseCheck = true;
  EXPECT_FALSE(pause.checkAutoPauseEnter(true, at(3999)));
  EXPECT_FALSE(pause.checkAutoPauseEnter(false, at(3999)));
  EXPECT_TRUE(pause.checkAutoPauseEnter(true, at(4000)));
}

TEST_F(AutoPause, IsOffForRunsGroupsTheOptionAndRoutesByDistance) {
  setLapTarget(150);
  state.lastWatt[0] = 0;
  const auto enters = [&] {
    state.nextAutoPauseCheck = 0;
    state.autoPauseEnterRider[0] = false;
    return pause.checkAutoPauseEnter(true, at(0));
  };
  ASSERT_TRUE(enters());
  state.useOfGPXData = 1;
  EXPECT_FALSE(enters()) << "a route followed by distance";
  state.useOfGPXData = 0;
  EXPECT_TRUE(enters()) << "a route played by time";
  // Who is watched is decided when the training is made.
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  const std::vector<Case> cases{
      {"run", [&] { state.exercise->sportType = rider.typeStr = "Run"; }},
      {"group", [&] {
         timer.gs.isGroupSession = timer.gs.isGroupSessionHost = true;
         timer.gs.isGroupSessionStarted = true;
       }},
      {"option", [&] { settings.deactivateNewAutoPause = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop.storeRunningTrainings(false, true, false);
    auto e = workoutOf({{{600, 60}}});
    load(std::move(e));
    c.set();
    state.lastWatt[0] = 150;
    start.btPlayClick("btPlay");
    ASSERT_TRUE(timer.exerciseTimerEnabled);
    state.lastWatt[0] = 0;
    EXPECT_FALSE(state.riders[0].autoPauseCheck);
    EXPECT_FALSE(enters());
    rider.typeStr = "Road";
    timer.gs = {};
    settings.deactivateNewAutoPause = false;
  }
}

// ---- laps ----------------------------------------------------------------------------------

TEST_F(RidePause, ALapClosesOnlyAStartedTraining) {
  load(workoutOf({{{600, 60}}}));
  pause.btLapClick(0);  // nothing rides yet
  EXPECT_EQ(state.riders[0].training, nullptr);
  start.btPlayClick("btPlay");
  tick(20000);
  const size_t laps = training().lapList.size();
  pause.btLapClick(1);  // rider 2 does not ride
  pause.btLapClick(0);
  EXPECT_EQ(training().lapList.size(), laps + 1);
  EXPECT_EQ(history.refreshed, std::vector<int>{0});
  stop.storeRunningTrainings(false, true, false);
  pause.btLapClick(0);
  EXPECT_EQ(training().lapList.size(), laps + 1) << "a stopped training takes no lap";
}

}  // namespace

TEST_F(RidePause, TheLapButtonStaysOffThroughoutATestWorkout) {
  QWidget page;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TRidePlayRow row(&page, state, store, adapter);
  struct Case {
    const char* name;
    bool lap;
  };
  for (const Case c : {Case{"FTP-Test 20", false}, Case{"My FTP-Test", true}}) {
    SCOPED_TRACE(c.name);
    auto workout = workoutOf({{{600, 60}}});
    workout->name = c.name;
    state.exercise = workout.get();
    TRideButtons riding;
    riding.stopEnabled = true;
    row.renderButtons(riding);
    EXPECT_EQ(row.btLap1()->isEnabled(), c.lap);
    state.exercise = nullptr;
  }
}
