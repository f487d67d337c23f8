// Changes of a running ride on the rider's request: the watt controls by
// mode, remote changes, the set-up switches, heart-rate ERG, the jumps and
// question 40 that guards a route recording.

#include "app/ride/ride_captions.h"
#include "app/ride/ride_changes.h"
#include "app/shell/deferred_actions.h"
#include "foundation/main_thread.h"
#include "model/training/gpx_track_parts.h"
#include "ride_test_support.h"

#include <functional>

namespace {

// One question as the rig's callback received it. yes holds the question number (40 for a route
// recording), object the control that asked, and string whatever a replay needs besides the
// control.
struct TAsked {
  QString text;
  int yes = 0;
  QString object;
  QString string;
};

// Rider 1 steps in watts of the current target and rider 2 in percent of the whole workout, so
// both ways of counting a change are at hand without further setup. The switches are plain fields,
// and a test that changes them directly calls updateWattButtons when it also needs the buttons to
// match.
class RideChanges : public RidingRig {
protected:
  void SetUp() override {
    RidingRig::SetUp();
    rider.wattAdjustMode = true;
    rider.wattAdjustScope = true;
    state.riders[1].rider = &rider2;
    rider2.riderID = "{RIDER-2}";
    rider2.name = "Ben";
    rider2.typeStr = "Road";
    rider2.wattAdjustMode = false;
    rider2.wattAdjustScope = false;
  }
  // One leg of 300 s at 80 % of the FTP (250 W): 200 W.
  void rideSteady(int legs = 1) {
    // The round brackets matter: they make a vector of that many equal legs, where braces would be
    // tried as a list of elements first.
    std::vector<TLegSpec> spec(size_t(legs), TLegSpec{300, 80});
    ride(workoutOf({spec}));
    updateWattButtons(state);
    // The start itself sends commands, so they are dropped here and a test can compare the full
    // list with what its own press caused.
    trainer.commands.clear();
  }
  TTraining& training(int r = 0) { return *state.riders[size_t(r)].training; }
  // The number means nothing without its unit: 110 in percent is 110 % of the target, while 20 in
  // watts is an offset of 20 W. No change is therefore 100 in percent but 0 in watts. Both fields
  // are written under one lock so that no reader sees the new number with the old unit.
  void setRatio(int ratio, bool inPercent, int r = 0) {
    TTrainingGuard guard(training(r).mutex());
    training(r).wattRatio = ratio;
    training(r).isWattRatioInPercent = inPercent;
  }
  int ratio(int r = 0) {
    TTrainingGuard guard(training(r).mutex());
    return training(r).wattRatio;
  }
  // Presses a control as its click does.
  void press(const TControlId& control) { changes.manual().btWattMinus1Click(control); }
  // The list is filled in before the lock is taken and handed over under it, so the training gets
  // it with its running flag already set.
  void recordRoute(bool running = true) {
    auto list = std::make_shared<TTrainingGPXValueListList>("route");
    list->running = running;
    TTrainingGuard guard(training().mutex());
    training().gpxValueListList = list;
  }

  TRider rider2;
  std::vector<TAsked> asked;
  std::vector<int> gridShown, gears;
  int saves = 0;
  QString speed = "10.0";
  // Declared last, so that the lists and values its callbacks reach through this are built before
  // it and destroyed after it. The callbacks only record or return values; no question is answered
  // by itself, and a test that wants an answer calls the rows of a TAnswerRouter.
  TRideChanges changes{{state, settings, timer, devices, group, view, clock,
                        [this] { return nowMs; }, [this] { return modalResultGiven; },
                        [this](int v) { modalResultGiven = v; },
                        [this](const QString& text, int yes, int, std::any object,
                               const QString& string) {
                          // The cast takes a QString and nothing else: a question raised with
                          // another type of object throws std::bad_any_cast here and fails the
                          // test.
                          asked.push_back({text, yes, std::any_cast<QString>(object), string});
                        },
                        [this](int r) { gridShown.push_back(r); },
                        [this](int, int gear) { gears.push_back(gear); },
                        [this](int) { return speed; }, {}, [this] { ++saves; }, {}, {}}};
};

// ---- manual changes ---------------------------------------------------------------------------

TEST_F(RideChanges, ControlsChangeTheTargetByTheRidersMode) {
  rideSteady();
  struct TCase {
    const char* name;
    std::function<void()> mode;
    TControlId control;
    QStringList commands;  // what the trainer got
    int ratio;             // the running change of the workout afterwards
  };
  // The buttons are refreshed along with the two flags, as a press is meant to follow the mode
  // just chosen.
  auto erg = [this](bool watts, bool current) {
    rider.wattAdjustMode = watts;
    rider.wattAdjustScope = current;
    updateWattButtons(state);
  };
  // With a target of 200 W, a 10 % step is 20 W in either scope. In the current scope the ratio
  // stays at 100, since later legs are not to change; for the whole workout it falls to 90, which
  // gives 180 W and hence addWatt -20. A watt step for the whole workout is kept as the offset
  // itself, -1.
  const std::vector<TCase> cases{
      {"ERG watts, current target: +10 W", [&] { erg(true, true); }, "btWattPlus1", {"addWatt 10"}, 0},
      {"ERG watts, image double up", [&] { erg(true, true); }, "btRider1DoubleUp", {"addWatt 10"}, 0},
      {"ERG percent, current target: +10 % of 200 W", [&] { erg(false, true); }, "btWattPlus1",
       {"addWatt 20"}, 100},
      {"ERG percent, whole workout", [&] { erg(false, false); }, "btWattMinus1", {"addWatt -20"}, 90},
      {"ERG watts, whole workout: an offset", [&] { erg(true, false); }, "btRider1Down", {"addWatt -1"}, -1},
      {"quick button of the quick rider", [&] { erg(true, true); }, "btQuickPlus50", {"addWatt 50"}, 0},
      {"SIM without a route: double up is 3 %", [&] {
         // The resistance command counts in tenths of a percent, so 3 % of slope arrives as 30.
         erg(true, true);
         state.rider1().forceSIMMode = true;
       }, "btRider1DoubleUp", {"addResistance 30"}, 0},
      {"virtual gears: +10 W does nothing", [&] {
         erg(true, true);
         state.rider1().virtShift = true;
       }, "btWattPlus1", {}, 0},
      {"an unknown control does nothing", [&] { erg(true, true); }, "btPlay", {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    state.rider1().forceSIMMode = false;
    state.rider1().virtShift = false;
    // The starting ratio is derived from the expected one. Rows ending at 0 or -1 count in watts
    // and start at 0; rows ending at 100 or 90 count in percent and start at 100.
    setRatio(c.ratio == 0 || c.ratio == -1 ? 0 : 100, c.ratio != 0 && c.ratio != -1);
    {
      TTrainingGuard guard(training().mutex());
      // Earlier rows move the target, so both the training's value and the trainer's go back to
      // 200 W; otherwise the percent rows would work from another base.
      training().currentWatt = 200;
    }
    trainer.watt = 200;
    trainer.commands.clear();
    // The mode runs after the two flags were reset, because the SIM and virtual gear rows set them
    // and would otherwise leak into the rows that follow.
    c.mode();
    press(c.control);
    EXPECT_EQ(trainer.commands, c.commands);
    EXPECT_EQ(ratio(), c.ratio);
  }
}

TEST_F(RideChanges, VirtualGearsShiftWithTheImagesOnly) {
  rideSteady();
  state.rider1().virtShift = true;
  // From gear 2, the first Up gives 1, the second would give 0 and is held at 1, and Double Down
  // adds 2 to reach 3. The held shift still appears among the shifts sent.
  devices.gear[0] = 2;
  press("btRider1Up");
  press("btRider1Up");
  press("btRider1DoubleDown");
  // A watt button has no effect while virtual gears are on: it adds neither a shift nor a trainer
  // command to the expected lists.
  press("btWattMinus1");
  EXPECT_EQ(devices.shifts, (std::vector<int>{-1, -1, 2}));
  EXPECT_EQ(gears, (std::vector<int>{1, 1, 3})) << "the gear stays at 1 at least";
  EXPECT_TRUE(trainer.commands.isEmpty());
  // The quick buttons still change the target.
  state.quickRider = 0;
  press("btQuickPlus10");
  EXPECT_EQ(trainer.commands, QStringList{"addWatt 10"});
}

TEST_F(RideChanges, ARouteChangesItsDifficultyAndSendsTheNextSlope) {
  rideSteady();
  // An index of 0 or more means that a route is being ridden, and then a press scales the route's
  // slopes instead of sending a resistance.
  state.curGpxData = 0;
  state.curGpxGradient = 4.0;
  press("btRider1DoubleUp");
  {
    TTrainingGuard guard(training().mutex());
    EXPECT_EQ(training().gpxRatio, 110);
  }
  // No real slope is -1000, so the next one differs from it and is sent with the new difficulty.
  // Without this reset an unchanged slope of 4 % could pass as already sent.
  EXPECT_EQ(state.curGpxGradient, -1000.0);
  EXPECT_TRUE(trainer.commands.isEmpty());
}

TEST_F(RideChanges, ARunWithARouteSetsThePaceOfTheNewSpeed) {
  rideSteady();
  state.runDisplay = true;
  state.exercise->sequenceList[0]->gpxFilename = "route.gpx";
  speed = "10.0";
  press("btRider1Up");
  // For a run the command carries a pace in seconds per kilometre. One step is 0.1 km/h, so 10.0
  // becomes 10.1 and 3600 / 10.1 = 356.4, cut to 356.
  EXPECT_EQ(trainer.commands, QStringList{"setWatt 356"}) << "3600 / 10.1 km/h";
  EXPECT_EQ(state.nextCheckRunDisplay, rideDateTime(nowMs + 10000));
  // No pace follows a standstill or a speed that is no number.
  trainer.commands.clear();
  // 0.1 km/h less one step is 0, which would divide by zero in the pace; the empty and the worded
  // speed cannot be read as numbers at all.
  for (const QString& text : {QString("0.1"), QString(""), QString("fast")}) {
    speed = text;
    press("btRider1Down");
  }
  EXPECT_TRUE(trainer.commands.isEmpty());
  EXPECT_TRUE(log().contains("Manual change: no pace for speed \"fast\" and step -1"));
}

TEST_F(RideChanges, NothingChangesBeforeTheStart) {
  // The workout is loaded but not started, so both the button and the remote way have to stop
  // before they reach the trainer.
  load(workoutOf({{{300, 80}}}));
  updateWattButtons(state);
  press("btWattPlus1");
  changes.manual().processRemoteWatt("+5", true);
  EXPECT_TRUE(trainer.commands.isEmpty());
}

TEST_F(RideChanges, TheGridShowsTheChangeInTheRidersUnit) {
  rideSteady();
  rider.wattAdjustMode = false;
  rider.wattAdjustScope = true;
  updateWattButtons(state);
  press("btWattPlus1");
  const TRiderGridHead& grid = state.rider1().grid;
  EXPECT_EQ(grid.wattInfo, "110%") << "220 W of a 200 W lap";
  // Two percentages with different bases: 220 W is 110 % of the lap's 200 W, but 88 % of the FTP
  // of 250 W. The sign after 88 is the Arabic percent sign, so retyping it as an ordinary one
  // breaks the comparison.
  EXPECT_EQ(grid.targetText[0], "220-88٪");
  EXPECT_EQ(grid.targetValue[0], 220);
  EXPECT_EQ(gridShown.back(), 0);
  // A lap target of 0 W gives no percentage: the text stays.
  {
    TTrainingGuard guard(training().mutex());
    // The percentage divides by this target. The old text remaining in the grid shows that the
    // division is skipped, not that the result is 0.
    training().currentLap->targetWatt = 0;
  }
  press("btWattPlus1");
  EXPECT_EQ(grid.wattInfo, "110%");
}

// ---- remote changes ---------------------------------------------------------------------------

TEST_F(RideChanges, RemoteChangesAreWholeNumbersWithinFiveHundred) {
  FakeTrainer trainer2;
  // The second trainer has to be in place before the ride starts, since the start decides which
  // riders get a training; the assertion below stops the test if rider 2 was left out.
  devices.rideWith(1, &trainer2);
  state.lastWatt[1] = 150;
  // The 80 % leg gives rider 2 a target of 160 W, so 105 % is 168 W and the trainer gets the
  // difference of 8 W.
  setFtp(1, 200);
  rideSteady();
  ASSERT_TRUE(state.riders[1].trainingSet);
  // rideSteady clears the commands of the first trainer alone.
  trainer2.commands.clear();
  // Rider 2 steps in percent of the whole workout.
  changes.manual().processRemoteWatt("+5", false);
  EXPECT_EQ(ratio(1), 105);
  EXPECT_EQ(trainer2.commands, QStringList{"addWatt 8"}) << "105 % of 160 W";
  // The four texts fail for different reasons: no number, out of range, not whole, and empty. A
  // refused text leaves the ratio as it was and is not cut to the nearest limit.
  for (const QString& bad : {QString("abc"), QString("+5000"), QString("5.5"), QString("")})
    changes.manual().processRemoteWatt(bad, false);
  EXPECT_EQ(ratio(1), 105);
  EXPECT_TRUE(log().contains("Remote WATT refused: \"abc\""));
  EXPECT_TRUE(log().contains("Remote WATT refused: \"+5000\""));
  // Both limits are inclusive, and a value just beyond gives no step at all, which callers can
  // tell from a step of 0.
  EXPECT_EQ(TManualChanges::remoteStep("-500"), -500);
  EXPECT_EQ(TManualChanges::remoteStep("+500"), 500);
  EXPECT_EQ(TManualChanges::remoteStep("501"), std::nullopt);
}

TEST_F(RideChanges, ARouteRecordingAsksFirstAndYesReplaysTheChange) {
  rideSteady();
  state.curGpxData = 0;
  recordRoute();
  // The question depends on the time left: 1800 s is above the limit of 1200 s.
  state.legDurationRest = 1800;  // one leg with more than 20 min left
  changes.manual().processRemoteWatt("150", true);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].yes, 40);
  EXPECT_EQ(asked[0].object, "btWizardRemote");
  // The string carries the step and the flag for rider 1, which is all that is needed to repeat
  // the change once the answer comes.
  EXPECT_EQ(asked[0].string, "150|true");
  EXPECT_TRUE(asked[0].text.startsWith("If you change the resistance"));
  {
    TTrainingGuard guard(training().mutex());
    EXPECT_EQ(training().gpxRatio, 100) << "nothing before the answer";
  }
  // Yes replays it without asking again.
  TAnswerRouter router;
  changes.registerAnswers(router);
  std::any object = QString("btWizardRemote");
  QString string = "150|true";
  TAnswer answer{40, 40, object, string, {}, "btQuestionYes"};
  modalResultGiven = 1;
  (*router.yesRow(40))(answer);
  {
    TTrainingGuard guard(training().mutex());
    // With a route the remote step is added to the difficulty: 100 + 150 = 250.
    EXPECT_EQ(training().gpxRatio, 250);
  }
  EXPECT_EQ(asked.size(), 1u);
  // The row empties the object, so this answer no longer names a change that could be applied
  // again.
  EXPECT_FALSE(answer.object.has_value());
  // No drops it; a flag other than "true" is rider 2 (who does not ride).
  std::any other = QString("btWizardRemote");
  QString otherString = "150|TRUE";
  TAnswer no{40, 40, other, otherString, {}, "btQuestionNo"};
  (*router.noRow(40, 40))(no);
  (*router.yesRow(40))(no);
  TTrainingGuard guard(training().mutex());
  // A second change for rider 1 would have raised the difficulty to 400.
  EXPECT_EQ(training().gpxRatio, 250);
}

// ---- ERG/SIM and the set-up switches --------------------------------------------------------

TEST_F(RideChanges, ErgSimSwitchCommandsTheTrainerAtOnceDuringTheRide) {
  rideSteady();
  TErgSimSwitch& sw = changes.ergSim();
  // The click toggles the mode: this one goes to SIM, and the same call further down returns to
  // ERG.
  sw.btRiderERGSIMClick(0, true);
  EXPECT_TRUE(state.rider1().forceSIMMode);
  // The trainer starts SIM on a level slope, without taking over anything from the 200 W it was
  // holding.
  EXPECT_EQ(trainer.commands, QStringList{"setResistance 0 sim"});
  EXPECT_EQ(state.rider1().grid.wattInfo, "Ʌ 0%");
  EXPECT_EQ(state.rider1().grid.riderHeader, "SIM");
  EXPECT_EQ(state.wattButtons[0].plus, "+1% Ʌ");
  {
    TTrainingGuard guard(training().mutex());
    // The mode is held twice, in the rider's state and in the training, and the switch has to keep
    // the two equal.
    EXPECT_TRUE(training().forceSimMode);
  }
  // Back to ERG: the leg's target again at once.
  trainer.commands.clear();
  sw.btRiderERGSIMClick(0, true);
  // Coming back sends the full target, 80 % of 250 W, because a relative step would have no watt
  // value to build on after SIM.
  EXPECT_EQ(trainer.commands, QStringList{"setWatt 200"});
  EXPECT_EQ(state.rider1().grid.riderHeader, "ERG");
  EXPECT_EQ(state.rider1().grid.wattInfo, "");
  EXPECT_EQ(state.wattButtons[0].plus, "+10 W");
  EXPECT_TRUE(log().contains("btTrainingERGSIMClick(1) true"));
  EXPECT_TRUE(log().contains("btTrainingERGSIMClick (1-End)"));
}

TEST_F(RideChanges, ErgSimSwitchBeforeTheRideChangesOnlyFlagsAndCaptions) {
  load(workoutOf({{{300, 80}}}));
  changes.ergSim().btRiderERGSIMClick(0, true);
  EXPECT_TRUE(state.rider1().forceSIMMode);
  EXPECT_EQ(state.wattButtons[0].minus, "-1% Ʌ");
  EXPECT_TRUE(trainer.commands.isEmpty());
}

TEST_F(RideChanges, UnitAndScopeSwitchesCarryTheChangeOver) {
  // The lap's 200 W is the base for the conversions below.
  rideSteady();
  TErgSimSwitch& sw = changes.ergSim();
  rider.wattAdjustScope = false;
  rider.wattAdjustMode = false;
  setRatio(110, true);
  sw.btRiderSetupChangeModeClick(0, true);
  EXPECT_TRUE(rider.wattAdjustMode);
  EXPECT_EQ(ratio(), 20) << "110 % of 200 W is 20 W more";
  EXPECT_EQ(state.rider1().grid.wattInfo, "+20w");
  sw.btRiderSetupChangeModeClick(0, true);
  // The way back reverses the sum: (200 + 20) / 200 = 110 %.
  EXPECT_EQ(ratio(), 110);
  // An offset of 100 W survives the switch to percent.
  sw.btRiderSetupChangeModeClick(0, true);
  setRatio(100, false);
  sw.btRiderSetupChangeModeClick(0, true);
  // (200 + 100) / 200 = 150 %. The 100 was an offset here, so taking the number over unchanged
  // would have read as 100 % and lost the change.
  EXPECT_EQ(ratio(), 150);
  // One save for each of the four unit switches so far.
  EXPECT_EQ(saves, 4);

  // Scope "All" at 230 W against 200 W in percent, then back to "Current".
  rider.wattAdjustScope = true;
  setRatio(100, true);
  trainer.watt = 230;
  sw.btRiderSetupScopeModeClick(0, true);
  EXPECT_FALSE(rider.wattAdjustScope);
  // Widening the scope turns the present deviation into a ratio for the workout: 230 / 200 = 115
  // %. Narrowing it again drops that ratio to 100, so that later legs are ridden as planned.
  EXPECT_EQ(ratio(), 115);
  sw.btRiderSetupScopeModeClick(0, true);
  EXPECT_EQ(ratio(), 100);
}

TEST_F(RideChanges, AUnitSwitchWithoutALapTargetKeepsTheChangeInItsUnit) {
  rideSteady();
  rider.wattAdjustScope = false;
  rider.wattAdjustMode = true;
  setRatio(30, false);
  {
    TTrainingGuard guard(training().mutex());
    // Without a target there is no base to convert 30 W with. The number and its unit flag must
    // then both stay; changing the flag alone would turn the offset into 30 % of later targets.
    training().currentLap->targetWatt = 0;
  }
  changes.ergSim().btRiderSetupChangeModeClick(0, true);
  EXPECT_FALSE(rider.wattAdjustMode) << "the steps are percent now";
  TTrainingGuard guard(training().mutex());
  EXPECT_EQ(training().wattRatio, 30);
  EXPECT_FALSE(training().isWattRatioInPercent) << "30 W stay 30 W, not 30 %";
}

TEST_F(RideChanges, RidersOfCompatibleSports) {
  TRider run, rower;
  run.typeStr = "Run";
  rower.typeStr = "Rower";
  rider2.typeStr = "MTB";
  // A missing second rider counts as compatible, so a single rider is not held back.
  EXPECT_TRUE(TErgSimSwitch::haveCompatibleRiderTypes(&rider, nullptr));
  EXPECT_TRUE(TErgSimSwitch::haveCompatibleRiderTypes(&rider, &rider2));
  EXPECT_TRUE(TErgSimSwitch::haveCompatibleRiderTypes(&run, &run));
  EXPECT_FALSE(TErgSimSwitch::haveCompatibleRiderTypes(&rider, &run));
  EXPECT_FALSE(TErgSimSwitch::haveCompatibleRiderTypes(&run, &rower));
}

// ---- heart-rate ERG ---------------------------------------------------------------------------

TEST_F(RideChanges, HeartRateErgNudgesByThreeOutsideItsDeadBand) {
  rideSteady();
  struct TCase {
    int current;
    QString line;
    QStringList commands;
  };
  // The band reaches 5 beats to either side and includes its edges: 135 and 145 are fine for a
  // target of 140, 134 and 146 are not. The spelling of the log lines is part of the comparison.
  const std::vector<TCase> cases{
      {134, "BPMERG: to low (140 vs 134)", {"addWatt 3"}},
      {135, "BPMERG: fine (140 vs 135)", {}},
      {145, "BPMERG: fine (140 vs 145)", {}},
      {146, "BPMERG: to high (140 vs 146)", {"addWatt -3"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.current);
    trainer.commands.clear();
    changes.heartRate().checkBPMERG(0, 140, c.current);
    EXPECT_TRUE(trainer.commands.isEmpty()) << "the press runs on the main thread's turn";
    // Runs what was queued for the main thread. Without this call the command list would stay
    // empty in the rows that expect a step.
    TMainThread::checkSynchronize();
    EXPECT_EQ(trainer.commands, c.commands);
    // The log keeps growing over the rows, but each line names its own heart rate, so an earlier
    // row cannot satisfy a later check.
    EXPECT_TRUE(log().contains(c.line));
  }
  EXPECT_EQ(changes.controls().riders[0].bpmErgCaption, "-3");
  // A trainer still setting up: the caption, no change.
  trainer.initialised = false;
  trainer.commands.clear();
  changes.heartRate().checkBPMERG(0, 140, 130);
  TMainThread::checkSynchronize();
  EXPECT_EQ(changes.controls().riders[0].bpmErgCaption, "3");
  EXPECT_TRUE(trainer.commands.isEmpty());
}

TEST_F(RideChanges, HeartRateErgStepsInTheRidersUnitAndWaitsAMinuteAfterALegStart) {
  auto e = workoutOf({{{300, 80}, {300, 80}}});
  // Has to be set before the workout is moved into the ride, as the start already uses it to plan
  // the first check.
  e->bpmErg = true;
  ride(std::move(e));
  EXPECT_EQ(state.nextBPMERGCheck[0], rideDateTime(nowMs + 60000));
  rider.wattAdjustMode = false;
  rider.wattAdjustScope = false;
  trainer.commands.clear();
  changes.heartRate().checkBPMERG(0, 150, 140);
  TMainThread::checkSynchronize();
  // 140 is 10 beats below the target of 150. The nudge is the same 3 as before, but it is taken in
  // the rider's unit and scope: 100 + 3 = 103.
  EXPECT_EQ(ratio(), 103) << "3 % more of the whole workout";
  // The next leg puts the next check a minute ahead again.
  advance(300000);
  clock.timerTimer();
  ASSERT_EQ(state.curLegNr, 1);
  EXPECT_EQ(state.nextBPMERGCheck[0], rideDateTime(nowMs + 60000));
}

TEST_F(RideChanges, AHeartRatePressQueuedWhenTheChangesAreGoneIsDropped) {
  rideSteady();
  {
    // A second object on the same state, with its unused callbacks left empty. It is destroyed at
    // the closing brace while its press is still queued, so the queued call must notice that its
    // owner is gone. At 120 against 140 it would otherwise have sent addWatt 3.
    TRideChanges gone{{state, settings, timer, devices, group, view, clock,
                       [this] { return nowMs; }, [this] { return modalResultGiven; },
                       [this](int v) { modalResultGiven = v; }, {}, {}, {}, {}, {}, {}, {}, {}}};
    gone.heartRate().checkBPMERG(0, 140, 120);
  }
  TMainThread::checkSynchronize();
  EXPECT_TRUE(trainer.commands.isEmpty());
}

// ---- jumps ------------------------------------------------------------------------------------

class RideJumps : public RideChanges {
protected:
  // Rides seconds on the clock, in ticks the clock takes as ridden.
  void rideOn(double seconds) {
    // The time is cut into ticks of at most 100 s with the rest in the last one: 243 s runs as
    // 100, 100 and 43.
    for (double left = seconds; left > 0; left -= 100) {
      advance(qint64(std::min(left, 100.0) * 1000));
      clock.timerTimer();
    }
  }
  TRideJumps& jumps() { return changes.jumps(); }
};

TEST_F(RideJumps, StepBackwardGoesToTheLegsStartOrThePreviousOne) {
  ride(workoutOf({{{60, 50}, {60, 50}, {60, 50}, {60, 50}, {60, 50}, {60, 50}}}));
  // Four legs of 60 s take 240 s. So close to a leg's start, the step goes to the previous leg,
  // which begins at 180 s.
  rideOn(243);  // 3 s into leg 5
  ASSERT_EQ(state.curLegNr, 4);
  jumps().btStepBackwardClickX("btStepBackward");
  EXPECT_EQ(state.curLegNr, 3);
  EXPECT_EQ(state.legDurationGone, 0);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 180);
  // 180 + 65 = 245 s. At 5 s into the leg the same button returns to this leg's own start at 240
  // s.
  rideOn(65);  // 5 s into leg 5
  ASSERT_EQ(state.curLegNr, 4);
  jumps().btStepBackwardClickX("btStepBackward");
  EXPECT_EQ(state.curLegNr, 4);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 240);
}

TEST_F(RideJumps, FirstSecondsOfTheWorkoutStayInTheFirstLeg) {
  ride(workoutOf({{{60, 50}, {60, 50}}}));
  rideOn(3);
  // The rule for the first seconds asks for a previous leg; where there is none, the step ends at
  // the start of the workout.
  jumps().btStepBackwardClickX("btStepBackward");
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 0);
}

TEST_F(RideJumps, BackwardAndForwardStayWithinTheWorkout) {
  ride(workoutOf({{{300, 50}, {300, 50}}}));
  rideOn(20);
  // A jump is normally 60 s, but is cut to the 20 s ridden so that the position does not fall
  // below 0.
  EXPECT_EQ(jumps().jumpBackwardSeconds(), -20);
  jumps().btBackwardClickX("btBackward");
  EXPECT_EQ(state.exerciseDurationGonePlanned, 0);
  rideOn(555);  // 45 s left
  // 555 s of 600 are gone, so the forward jump is cut from 60 s to the remaining 45 s.
  EXPECT_EQ(jumps().jumpForwardSeconds(), 45);
  jumps().btStepForwardClickX("btStepForward");
  EXPECT_EQ(finished, 1) << "the end of the last leg is the workout's end";
}

TEST_F(RideJumps, TheRideFollowsTheMediasPositionAndCountsOnFromThere) {
  // Nothing loaded: nothing to follow.
  jumps().followMedia(130);
  EXPECT_EQ(group.syncMedias, 0);

  ride(workoutOf({{{60, 50}, {60, 50}, {60, 50}}}));
  rideOn(20);
  jumps().followMedia(130);
  // 130 s lies 10 s into the third leg, so the leg passed over in between is skipped along with
  // the time.
  EXPECT_EQ(state.exerciseDurationGonePlanned, 130);
  EXPECT_EQ(state.curLegNr, 2);
  EXPECT_EQ(group.syncMedias, 1) << "the host's row takes the new position";
  rideOn(5);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 135);
  // Back again.
  jumps().followMedia(30);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 30);
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_EQ(group.syncMedias, 2);
}

// Every way the position reaches another leg starts that leg: the trainer
// gets its target once and the lap holds it, backwards as forwards.
enum class TMove { stepBackward, stepForward, backward, forward, correction, groupSync };
struct TLegChange {
  // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  double ridden;   // s ridden before the move
  TMove move;
  double seconds;  // of a correction or a group's synchronisation
  int leg;         // the leg ridden after it
  QStringList commands;
  int lapTarget;
};

// Googletest finds this by the argument's type and prints the case name in its messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const TLegChange& c, std::ostream* os) { *os << c.name; }

class LegChanges : public RideJumps, public ::testing::WithParamInterface<TLegChange> {
protected:
  // The first four moves work out their own distance and ignore seconds; the last two pass it to
  // the clock with its sign, negative for backwards.
  void move(const TLegChange& c) {
    switch (c.move) {
      case TMove::stepBackward: jumps().btStepBackwardClickX("btStepBackward"); break;
      case TMove::stepForward: jumps().btStepForwardClickX("btStepForward"); break;
      case TMove::backward: jumps().btBackwardClickX("btBackward"); break;
      case TMove::forward: jumps().btForwardClickX("btForward"); break;
      // A video or route correction: not ridden, no jump.
      case TMove::correction: clock.timerStep(true, false, false, c.seconds); break;
      case TMove::groupSync: clock.timerStep(true, true, true, c.seconds); break;
    }
  }
};

TEST_P(LegChanges, TheTrainerAndTheLapFollowTheLegNowRidden) {
  const TLegChange& c = GetParam();
  // Legs of 60 s at 50, 80, 60 and 90 % of 250 W: 125, 200, 150 and 225 W.
  ride(workoutOf({{{60, 50}, {60, 80}, {60, 60}, {60, 90}}}));
  rideOn(c.ridden);
  trainer.commands.clear();
  move(c);
  EXPECT_EQ(state.curLegNr, c.leg);
  EXPECT_EQ(trainer.commands, c.commands);
  EXPECT_EQ(training().currentLap->targetWatt, c.lapTarget);
  EXPECT_EQ(trainer.watt, c.lapTarget);
}

// 140 s lies 20 s into the third leg (150 W). From there -60 s leads to 80 s in leg 1, +60 to 200
// s in leg 3, -30 to 110 s and +45 to 185 s. The group's -100 s leads to 40 s and sends just the
// target of the first leg, while +100 s from 20 s ends at 120 s and also sends the 200 W of the
// leg it passes. A step within the leg sends nothing, as its target already holds.
INSTANTIATE_TEST_SUITE_P(
    RideJumps, LegChanges,
    ::testing::Values(
        TLegChange{"StepBackwardNearALegStart", 123, TMove::stepBackward, 0, 1, {"setWatt 200"}, 200},
        TLegChange{"StepBackwardWithinALegStaysInIt", 140, TMove::stepBackward, 0, 2, {}, 150},
        TLegChange{"Backward60s", 140, TMove::backward, 0, 1, {"setWatt 200"}, 200},
        TLegChange{"Forward60s", 140, TMove::forward, 0, 3, {"setWatt 225"}, 225},
        TLegChange{"StepForward", 140, TMove::stepForward, 0, 3, {"setWatt 225"}, 225},
        TLegChange{"CorrectionBack", 140, TMove::correction, -30, 1, {"setWatt 200"}, 200},
        TLegChange{"CorrectionForward", 140, TMove::correction, 45, 3, {"setWatt 225"}, 225},
        TLegChange{"GroupSyncBackOverTwoLegs", 140, TMove::groupSync, -100, 0, {"setWatt 125"}, 125},
        TLegChange{"GroupSyncForwardOverTwoLegs", 20, TMove::groupSync, 100, 2,
                   {"setWatt 200", "setWatt 150"}, 150}),
    [](const ::testing::TestParamInfo<TLegChange>& info) { return std::string(info.param.name); });

TEST_F(RideJumps, StepForwardOnAOneLegRouteJumpsTenMinutes) {
  ride(workoutOf({{{3600, 50}}}));
  state.curGpxData = 0;
  state.legDurationRest = 1800;
  EXPECT_EQ(jumps().stepForwardSeconds(), 600);
  // A jump of 600 s would leave a rest of only 90 s, so the step takes all 690 s.
  state.legDurationRest = 690;
  EXPECT_EQ(jumps().stepForwardSeconds(), 690) << "to the end";
  state.curGpxData = -1;
  state.legDurationRest = 1800;
  // Without a route the ten-minute step does not apply and the step covers the whole rest of the
  // leg.
  EXPECT_EQ(jumps().stepForwardSeconds(), 1800);
}

TEST_F(RideJumps, StepForwardMovesToTheNextLegAndShowsItsDescription) {
  auto e = workoutOf({{{300, 50}, {300, 60}}});
  e->sequenceList[0]->legList[1]->comment = "Second";
  ride(std::move(e));
  rideOn(100);
  jumps().btStepForwardClickX("btStepForward");
  EXPECT_EQ(state.curLegNr, 1);
  EXPECT_EQ(state.legDurationGone, 0);
  EXPECT_EQ(timer.showNextInfoTTL, nowMs + 10000);
  // After 100 s the first leg still had 200 s to go; the step skips these and they are taken off
  // the planned 600 s.
  EXPECT_EQ(state.exerciseDurationReal, 600 - 200) << "the manual step shortens the ride";
}

TEST_F(RideJumps, ARouteRecordingAsksBeforeAJumpUnlessInTheLastLeg) {
  // Two sequences, one for each rule: a single long leg, where the time left decides, and a pair
  // of short legs, where being in the last one does.
  ride(workoutOf({{{3600, 50}}, {{60, 50}, {60, 50}}}));
  recordRoute();
  rideOn(10);
  jumps().btForwardClickX("btForward");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].object, "btForward");
  EXPECT_TRUE(asked[0].text.startsWith("If you spring"));
  EXPECT_EQ(state.exerciseDurationGonePlanned, 10);
  // Yes jumps.
  TAnswerRouter router;
  changes.registerAnswers(router);
  std::any object = QString("btForward");
  QString string;
  TAnswer answer{40, 40, object, string, {}, "btQuestionYes"};
  modalResultGiven = 1;
  (*router.yesRow(40))(answer);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 70);
  // With 20 min or less left of a one-leg sequence no question comes.
  rideOn(2400 - 70);
  jumps().btForwardClickX("btForward");
  EXPECT_EQ(asked.size(), 1u);
  // In the last leg of a sequence of several legs never.
  rideOn(1200 - 60 + 60);
  ASSERT_EQ(state.curSeqNr, 1);
  ASSERT_EQ(state.curLegNr, 1);
  jumps().btBackwardClickX("btBackward");
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(RideJumps, TheButtonsActAsThePositionAllows) {
  ride(workoutOf({{{300, 50}, {300, 50}}}));
  changes.refresh();
  // A reference, so the later checks see what refresh and enabledWardButtons wrote in the
  // meantime. The order of the values is Step Backward, Step Forward, Backward, Forward.
  const TWardButtons& w = changes.controls().ward;
  EXPECT_EQ(w, (TWardButtons{true, true, true, true}));
  // Paused: off.
  timer.exerciseTimerEnabled = false;
  changes.refresh();
  EXPECT_EQ(w, TWardButtons{});
  timer.exerciseTimerEnabled = true;
  changes.refresh();
  // The last leg: Step Forward off.
  rideOn(310);
  changes.refresh();
  EXPECT_EQ(w, (TWardButtons{true, false, true, true}));
  // A group member's buttons stay as they are.
  jumps().enabledWardButtons(false);
  timer.gs.isGroupSession = true;
  jumps().enabledWardButtons(true);
  EXPECT_EQ(w, TWardButtons{});
  timer.gs.isGroupSession = false;
  // Distance legs: Forward and Backward off; in a distance leg nothing changes.
  state.exercise->sequenceList[0]->legList[0]->targetMeter = 1000;
  jumps().enabledWardButtons(true);
  EXPECT_EQ(w, (TWardButtons{true, false, false, false}));
  state.curLeg->targetMeter = 500;
  // Switching off still works in a distance leg, but switching on again does not, so Step Backward
  // stays off too.
  jumps().enabledWardButtons(false);
  jumps().enabledWardButtons(true);
  EXPECT_EQ(w, TWardButtons{});
}

TEST_F(RideJumps, DeferredActionsRunTheJumps) {
  ride(workoutOf({{{300, 50}, {300, 50}}}));
  TDeferredActions actions;
  changes.registerActions(actions);
  rideOn(30);
  // Posting only queues the number, and process runs it. Here 9 is Step Forward, 4 Step Backward,
  // 8 Forward and 5 Backward, as the positions after each call show.
  actions.post(9, "pPlay");
  actions.process();
  EXPECT_EQ(state.curLegNr, 1);
  // At the leg's start Step Backward goes to the previous leg's start.
  actions.post(4, "pPlay");
  actions.process();
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_EQ(state.exerciseDurationGonePlanned, 0);
  actions.post(8, "pPlay");
  actions.process();
  EXPECT_EQ(state.legDurationGone, 60);
  actions.post(5, "pPlay");
  actions.process();
  EXPECT_EQ(state.legDurationGone, 0);
}

}  // namespace
