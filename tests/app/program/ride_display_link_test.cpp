// The exercise panel and the worker's ride-time duties on the ride engine's
// state: the engine rides on fakes, the panel and the duties read it
// through the link.

#include "app/display/exercise_chart_view.h"
#include "app/shell/rider_display_worker.h"
#include "app/program/ride_display_link.h"
#include "app/program/ride_screen_wiring.h"
#include "app/layout/screen_views.h"
#include "app/display/ride_duties.h"
#include "app/display/widget_progress.h"
#include "model/speed/my_speed_calculator.h"
#include "model/training/training_upload_list.h"
#include "ride_test_support.h"
#include "ui/geometry_adapter.h"

#include <QWidget>

#include <limits>

namespace {

class RideDisplayLink : public RidingRig {
protected:
  void SetUp() override {
    RidingRig::SetUp();
    store.setRect("pWorkouts", {0, 0, 1220, 768});
    root.resize(1220, 768);
    display.setRideState(link);
    TRideDutyPorts ports;
    ports.ride = &link;
    ports.route = &link;
    ports.trainers = &link;
    ports.screen = &display;
    duties.setPorts(ports);
    duties.linkAutoPause(link.autoPauseFlags());
    duties.registerRows();
  }
  // What the duties' requests do on the ride (as the program wires them).
  TRideDisplayHooks rideHooks() {
    TRideDisplayHooks hooks;
    hooks.pauseRide = [this] { pause.btPauseClickX("btPause"); };
    hooks.pauseRideForGroup = [this] { pause.btPauseClickX("sgGroupSession"); };
    hooks.resumeRide = [this] { start.btPlayClickInner("btPlay"); };
    hooks.riderPlayClick = [this](int rider) { pause.btRiderPlayClick(rider - 1); };
    hooks.routeSpeed = [this](TRouteRide& r) {
      r.compareSpeed = routeCompared;
      r.curGpxKmh = 30;
    };
    return hooks;
  }
  bool routePaused() {
    TTrainingGuard guard(state.trainingOf(0)->mutex());
    return state.trainingOf(0)->isPause;
  }
  void tick(qint64 ms) {
    advance(ms);
    clock.timerTimer();
  }
  void runWorkerAt(qint64 ms) {
    nowMs = ms;
    worker.riderDisplayTimer();
  }

  QWidget root;
  TGeometryStore store;
  TGeometryAdapter widgets{store};
  TRecordingRideState standIn;
  TExerciseDisplay display{store, widgets, &root, standIn, [this] { return nowMs; },
                           TExerciseDisplayHooks{}};
  bool routeCompared = false;
  TRideDisplayLink link{state, devices, display, rideHooks()};
  TRiderDisplayWorker worker{[this] { return nowMs; }};
  TTrainingUploadList uploads;
  TRideDuties duties{worker, {}, uploads};
};

}  // namespace

TEST_F(RideDisplayLink, TheSlopeStartsRampIsSteppedByTheWorkerOnTheRidersTrainer) {
  auto e = workoutOf({{{120, 80}}});
  e->sequenceList[0]->legList[0]->levelResistance = 4;
  ride(std::move(e));
  // The start sends the first 2 % step; the worker leads on to 4 % 2 s later.
  EXPECT_EQ(trainer.commands.filter("setResistance"), QStringList{"setResistance 20"});
  ASSERT_TRUE(state.startWithResistance);
  const qint64 start = nowMs;
  runWorkerAt(start + 1000);
  EXPECT_EQ(trainer.commands.filter("setResistance").size(), 1);
  runWorkerAt(start + 2000);
  EXPECT_EQ(trainer.commands.filter("setResistance"),
            (QStringList{"setResistance 20", "setResistance 40"}));
  EXPECT_FALSE(state.startWithResistance);
  EXPECT_EQ(state.nextResistance[0], 40);
  runWorkerAt(start + 4000);
  EXPECT_EQ(trainer.commands.filter("setResistance").size(), 2);
}

TEST_F(RideDisplayLink, ThePanelShowsTheRidesPositionTimesAndLegs) {
  ride(workoutOf({{{60, 50}, {120, 80}}}));
  display.displayInitExercise(state.exercise);
  EXPECT_EQ(display.headerText("lWattLeg"), "50%-125W");
  EXPECT_EQ(display.headerText("lNextWattLeg"), "80%-200W");
  EXPECT_EQ(display.headerText("lNextTimeLeg"), "02:00");
  tick(30000);
  link.displayExerciseProgress();
  EXPECT_EQ(display.headerText("lGoneTimeExercise"), "00:30");
  EXPECT_EQ(display.headerText("lResTimeExercise"), "-02:30");
  EXPECT_EQ(display.headerText("lResTimeLeg"), "-00:30");
  EXPECT_DOUBLE_EQ(display.legGauge()->value(), 50);
  EXPECT_DOUBLE_EQ(display.progress().durationLineX(), display.chart()->width() * 30 / 180.0);
  // Into the last leg: its target on the gauge, nothing left for the header.
  tick(31000);
  ASSERT_EQ(state.curLegNr, 1);
  link.displayLegInfo();
  EXPECT_EQ(display.headerText("lWattLeg"), "80%-200W");
  EXPECT_EQ(display.headerText("lTimeLeg"), "02:00");
  EXPECT_EQ(display.headerText("lNextWattLeg"), "");
  EXPECT_EQ(display.stepForwardEnabled, false);
  // The ride's own next-information text shows in the panel's box.
  link.showNextInfo("The workouts starts as soon you begin.", 0xFF00FF00);
  EXPECT_TRUE(display.nextInfoVisible());
  EXPECT_EQ(display.nextInfoLines(), QStringList{"The workouts starts as soon you begin."});
}

// A member follows the host's pause: the whole ride stops, its clock too, so
// the next pass (which asks to pause while the clock runs) asks nothing more.
TEST_F(RideDisplayLink, TheHostsPauseStopsAMembersRideClock) {
  struct TNoGroup : IGroupPort {
    void syncExercise() override {}
    void restartGroupSessionThread() override {}
    void displayRaceLanes() override {}
  } group;
  TRideDutyPorts ports;
  ports.ride = &link;
  ports.route = &link;
  ports.trainers = &link;
  ports.screen = &display;
  ports.group = &group;
  duties.setPorts(ports);
  ride(workoutOf({{{600, 60}}}));
  tick(10000);
  timer.gs.isGroupSession = true;  // a member: not the host
  auto& gs = duties.state.gs;
  gs.isGroupSession = true;
  duties.state.nextGroupSessionInfo = std::numeric_limits<qint64>::max();
  gs.nextGroupSessionTodo = 4;
  duties.groupSession();
  EXPECT_FALSE(timer.exerciseTimerEnabled) << "the session's pause stops the ride's clock";
  EXPECT_TRUE(routePaused());
  EXPECT_TRUE(gs.isGroupSessionUserReady);
  EXPECT_FALSE(log().contains("enabledPlay (btPauseClickX)")) << "not a member's own pause";
}

TEST_F(RideDisplayLink, TheRidersAutoPauseIsServedOnceByTheWorkerOnTheRidesFlags) {
  ride(workoutOf({{{600, 60}}}));
  tick(10000);
  // The sensor path's request: the worker pauses rider 1 and shows the box.
  state.autoPauseEnterRider[0] = true;
  runWorkerAt(nowMs);
  EXPECT_TRUE(routePaused());
  EXPECT_TRUE(state.autoPauseRider[0]);
  EXPECT_FALSE(state.autoPauseEnterRider[0]);
  ASSERT_TRUE(display.nextInfoVisible());
  EXPECT_TRUE(display.nextInfoLines().front().startsWith("AutoPause activated"));
  EXPECT_EQ(display.showNextInfoTTL, nowMs + 6000);
  // The next runs change nothing: the request was served once.
  runWorkerAt(nowMs + 300);
  EXPECT_TRUE(routePaused());
  // Pedalling again: the continue request resumes him.
  state.autoPauseContinuedRider[0] = true;
  runWorkerAt(nowMs + 600);
  EXPECT_FALSE(routePaused());
  EXPECT_FALSE(state.autoPauseRider[0]);
  // The ride's tick applies no auto-pause of its own.
  state.autoPauseEnterRider[0] = true;
  tick(1000);
  EXPECT_FALSE(routePaused());
  EXPECT_TRUE(state.autoPauseEnterRider[0]);
}

TEST_F(RideDisplayLink, SpeedSamplesEndTheRouteAutoPauseAndFeedTheRideCheck) {
  ride(workoutOf({{{600, 60}}}));
  TTraining& training = *state.trainingOf(0);
  {
    TTrainingGuard guard(training.mutex());
    training.lastSpeed = std::make_unique<TMySpeed>();
    training.lastSpeed->curKmH = 20;
  }
  TMySpeed moving;
  moving.curKmH = 20;
  moving.millis = 1000;
  TMySpeed noLength = moving;
  noLength.millis = 0;
  EXPECT_FALSE(TRideDisplayLink::speedSample(nullptr, &training, 100));
  EXPECT_FALSE(TRideDisplayLink::speedSample(&noLength, &training, 100));
  // A paused route ride: the first move asks it to go on.
  state.autoPause = true;
  duties.addGPXSpeedRatio(*TRideDisplayLink::speedSample(&moving, &training, 120));
  EXPECT_TRUE(state.autoPauseContinued);
  runWorkerAt(nowMs);
  EXPECT_FALSE(state.autoPause);
  // The ratios join the check's lists only once the route is compared.
  duties.addGPXSpeedRatio(*TRideDisplayLink::speedSample(&moving, &training, 120));
  EXPECT_EQ(duties.state.ratios.speedCount(), 0);
  routeCompared = true;
  state.useOfGPXData = 1;
  runWorkerAt(nowMs + 300);  // the worker hands the route's comparison over
  duties.addGPXSpeedRatio(*TRideDisplayLink::speedSample(&moving, &training, 120));
  const TRouteRatioLists::TSnapshot lists = duties.state.ratios.take();
  EXPECT_EQ(lists.speed, std::vector<double>{1.5});  // 30 km/h recorded, 20 ridden
  EXPECT_EQ(lists.watt, std::vector<int>{120});
}

// The compressed view lasts from its click to its unclick. A ride page
// shown by a tab change may lay itself out, and take the ride panel, before
// the tab change is handled: the view is still on then, so the change
// leaves it (its controls go back into the panel).
TEST(RidePagePorts, TheCompressedViewIsOnUntilItsUnclickWhereverThePanelStands) {
  TGeometryStore store;
  TLayoutFlags flags;
  TScreenViews views(store, flags);
  TRidePagePorts ports;
  ports.views = &views;
  EXPECT_FALSE(ports.inCompressedView());
  views.tiCompressedViewClick();
  EXPECT_TRUE(ports.inCompressedView());
  // The player page's layout took the panel.
  *views.pExerciseParent = "PLAYER";
  EXPECT_TRUE(ports.inCompressedView());
  views.tiCompressedViewUnclick();
  EXPECT_FALSE(ports.inCompressedView());
}
