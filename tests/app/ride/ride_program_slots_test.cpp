// The ride as the program wires it with the device connections and the
// library: rider 1's trainer and power meter sit in the connections' slots
// (one Bluetooth manager for the program), the workout is the loader's
// current one, the ramp is row 35 of the display worker.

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

}  // namespace
