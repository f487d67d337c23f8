// The ride as the program wires it with the device connections and the
// library: rider 1's trainer and power meter sit in the connections' slots
// (one Bluetooth manager for the program), the workout is the loader's
// current one, the ramp is row 35 of the display worker.

#include "app/connections/slot_connector.h"
#include "model/training/training.h"
#include "ride_slots_rig.h"

namespace {

TEST_F(RideOnSlots, TheLoadersWorkoutStartsOnTheSlotsDevicesWithTheFirstPedalStroke) {
  ASSERT_EQ(ride->standIn(), nullptr) << "no second Bluetooth manager beside the connections";
  const QString workout = (sourceDir() + "/share/" + "exercises/noMedia/Intervals-5x3.sptx");
  context.configList.storeStringValue("ExerciseFile", workout);
  ride->activate();
  TRideState& state = ride->state();
  ASSERT_NE(loader->exercise(), nullptr) << "the ride's stored workout opens in the loader";
  EXPECT_EQ(state.exercise, loader->exercise());
  EXPECT_EQ(state.curSeqNr, 0);

  connectRider1();
  ASSERT_TRUE(runUntil([&] { return ride->devices().power(0).initialised; }));
  EXPECT_TRUE(ride->devices().trainer(0).initialised);
  EXPECT_TRUE(ride->devices().boxes(0).trainer);

  // The pedals stand still: Play waits for them.
  ride->row().btPlay()->click();
  EXPECT_TRUE(state.autoPauseForStart);
  EXPECT_FALSE(context.toolTimer.exerciseTimerEnabled);

  // The first power through the notification path presses Play (action 6).
  meter->setPower(180);
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
  EXPECT_FALSE(state.autoPauseForStart);
  ASSERT_TRUE(state.rider1().training && state.rider1().training->isStarted);
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("Start Play -1 false"));
  EXPECT_TRUE(lines.contains("PlayInner: TrainingRider1.Started"));

  // The trainer in rider 1's slot gets the first leg's target power, and
  // the notification path records into the ride's training.
  ASSERT_TRUE(runUntil([&] {
    for (const QByteArray& b : bike->controlPointLog())
      if (b.size() == 3 && quint8(b[0]) == 0x05) return true;
    return false;
  }));
  run(3000);
  EXPECT_GT(state.rider1().training->wattCount, 0);

  // A running ride keeps its workout: the loader refuses another one.
  TExercise* ridden = state.exercise;
  loader->loadFile((sourceDir() + "/share/" + "exercises/noMedia/Ramp-Test.sptx"));
  run(200);
  EXPECT_EQ(state.exercise, ridden);
}

// The gear rider 1's trainer is in reaches the ride (the companion's rider
// label shows it); a shift moves it, rider 2 without a trainer has none.
TEST_F(RideOnSlots, TheTrainersVirtualGearIsReadFromItsSlot) {
  EXPECT_EQ(ride->devices().virtualGear(0), std::nullopt);
  connectRider1();
  ASSERT_TRUE(runUntil([&] { return ride->devices().trainer(0).initialised; }));
  EXPECT_EQ(ride->devices().virtualGear(0), 11);
  EXPECT_EQ(ride->devices().shift(0, 3, true), 14);
  EXPECT_EQ(ride->devices().virtualGear(0), 14);
  EXPECT_EQ(ride->devices().virtualGear(1), std::nullopt);
}

// The host confirmed the group start: the tool timer counts the last seconds
// down in the countdown box, starts the ride with "GO!" and the display
// worker takes the box away three seconds later.
TEST_F(RideOnSlots, TheGroupStartCountsDownStartsWithGoAndTheBoxGoesThreeSecondsLater) {
  context.configList.storeStringValue("ExerciseFile", sourceDir() + "/share/exercises/noMedia/Intervals-5x3.sptx");
  ride->activate();
  connectRider1();
  ASSERT_TRUE(runUntil([&] { return ride->devices().power(0).initialised; }));
  meter->setPower(180);
  // The display worker runs in the tool timer's tick, as the program's start sets it.
  context.toolTimer.riderDisplayEnabled = true;
  TGroupStartState& gs = context.toolTimer.gs;
  gs.isGroupSession = true;
  gs.isGroupSessionHost = true;
  gs.isGroupSessionHostReady = true;
  gs.groupSessionStartAt = clock.nowMs() + 4000;
  const QStringList shown = countdownsUntilTheRideRuns(10000);
  ASSERT_TRUE(context.toolTimer.exerciseTimerEnabled);
  EXPECT_TRUE(gs.isGroupSessionStarted);
  EXPECT_EQ(shown, (QStringList{"3", "2", "1", "GO!"}));
  EXPECT_EQ(ride->view().countdownText(), "GO!");
  EXPECT_TRUE(log().contains("Start for GroupSession via ToolTimer"));
  runTimer(2500);
  EXPECT_EQ(ride->view().countdownText(), "GO!") << "shown three seconds";
  ASSERT_TRUE(runTimerUntil([&] { return ride->view().countdownText().isEmpty(); }, 2000));
  EXPECT_FALSE(context.toolTimer.hideCountDown);
}

}  // namespace

namespace {

// A control point command after the first `from` sets power w.
bool powerSent(const QList<QByteArray>& commands, qsizetype from, int w) {
  const QByteArray expected{"\x05", 1};
  for (qsizetype i = from; i < commands.size(); ++i)
    if (commands[i] == expected + char(w & 0xFF) + char((w >> 8) & 0xFF)) return true;
  return false;
}

TEST_F(RideOnSlots, AReconnectedTrainerGetsTheRunningLapsTargetAgain) {
  context.configList.storeStringValue("ExerciseFile",
                                      sourceDir() + "/share/exercises/noMedia/Intervals-5x3.sptx");
  ride->activate();
  connectRider1();
  ASSERT_TRUE(runUntil([&] { return ride->devices().power(0).initialised; }));
  ride->row().btPlay()->click();
  meter->setPower(180);
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
  const std::shared_ptr<TTraining> training = ride->state().rider1().training;
  int target = 0;
  {
    TTrainingGuard guard(training->mutex());
    ASSERT_NE(training->currentLap, nullptr);
    target = training->currentLap->targetWatt;
  }
  ASSERT_GT(target, 0);
  ASSERT_TRUE(runUntil([&] { return powerSent(bike->controlPointLog(), 0, target); }));
  // The target's one early repeat is over; the next keep-alive is a minute away.
  run(3000);
  const qsizetype before = bike->controlPointLog().size();

  // The trainer's slot waits for it (the power meter keeps its own slot) and
  // the connection thread connects it anew.
  context.updateLabelList.addNewElement(TDeviceSlots::controls(1, TSlotKind::trainer).nameLabel,
                                        bike->identifier());
  context.updateLabelList.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel,
                                        meter->identifier());
  context.enableCheckBoxList.addNewElement("cbConnectionsRider1");
  context.enableCheckBoxList.addNewElement(TDeviceSlots::controls(1, TSlotKind::trainer).checkBox);
  TSlotConnector& connector = connections->connector();
  connector.handOver(bike->identifier(), "SIM Smart Trainer [" + bike->identifier() + "]", false);
  ASSERT_TRUE(connector.processBLEInitialisation());
  ASSERT_TRUE(runUntil([&] { return !connector.inProcessBLEInitialisation; }));
  ASSERT_TRUE(ride->devices().trainer(0).initialised);
  run(300);
  EXPECT_TRUE(powerSent(bike->controlPointLog(), before, target));
}

}  // namespace

#include "ride_store_rig.h"

namespace {

// The Rider tab's two profiles: rider 2 rides with his own, so that his
// training, journal and stored file are his.
class TwoProfiles : public RideWithStore {
protected:
  void addLinks(TRideProgram::TLinks& links) override {
    RideWithStore::addLinks(links);
    auto ben = std::make_unique<TRider>();
    ben->riderID = "{BEN}";
    ben->name = "Ben";
    ben->typeStr = "Road";
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 200;
    ben->riderDetailsList.push_back(std::move(details));
    context.riderList->add(std::move(ben));
    panels = {(*context.riderList)[0].get(), (*context.riderList)[1].get()};
    links.riderOfPanel = [this](int panel) { return panels[size_t(panel)]; };
  }
  std::array<TRider*, 2> panels{};
};

TEST_F(TwoProfiles, RiderTwoRidesWithTheSecondPanelsProfile) {
  ride->activate();
  TRideState& state = ride->state();
  ASSERT_EQ(state.rider2().rider, panels[1]);
  EXPECT_EQ(state.rider2().ftp, 200);
  EXPECT_EQ(ride->profileOf(1)->riderID, "{BEN}");
  EXPECT_EQ(state.rider1().rider, panels[0]);
  EXPECT_EQ(state.rider1().ftp, 250);
  // Profiles swapped on the Rider tab ride so at the next choice.
  std::swap(panels[0], panels[1]);
  ride->workoutChanged();
  EXPECT_EQ(state.rider1().rider->riderID, "{BEN}");
  EXPECT_EQ(state.rider2().rider->riderID, "{ANNA}");
  // One profile on both panels rides once; an empty second panel: no rider 2.
  panels[1] = panels[0];
  ride->workoutChanged();
  EXPECT_EQ(state.rider2().rider, nullptr);
  EXPECT_EQ(state.rider2().ftp, -1);
  panels[1] = nullptr;
  EXPECT_EQ(ride->profileOf(1), nullptr);
}

}  // namespace
