// Run control: start, laps, pause and resume with their trainer commands,
// stop and the pause marks it drops.

#include "training_run_support.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for every test, so the ride, its trainer's command log and its
// clock start fresh each time.
class RunControlTest : public ::testing::Test {
protected:
  void SetUp() override {
    // This is a static member that outlives the fixture, so it is set before each test in case
    // another one left a different value.
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    ride.lap().targetWatt = 200;
    ride.lap().wattMode = true;
  }
  TRideFixture ride;
};

// The clock moves only when the test sets ride.ms. The pause lasts from 4000 to 9000, so the net
// time stays at 4000 while the gross time reaches 9000.
TEST_F(RunControlTest, StartSendsTheLegTargetAndPauseResumeRestoresIt) {
  ride.training->start(0, false);
  EXPECT_EQ(ride.training->started, rideStart());
  EXPECT_EQ(ride.trainer.commands, QStringList({"start", "setWatt 200"}));

  ride.ms = 4000;
  ride.training->pause(nullptr);
  EXPECT_TRUE(ride.training->isPause);
  EXPECT_EQ(ride.training->wattBeforePause, 200);
  EXPECT_EQ(ride.training->resistanceBeforePause, -990);
  // mid(2) skips the two commands sent by start. The power goes to 0 before the trainer is paused,
  // and on resume the target follows the resume command.
  EXPECT_EQ(ride.trainer.commands.mid(2), QStringList({"setWatt 0", "pause"}));
  ASSERT_FALSE(ride.entries().empty());
  EXPECT_EQ(ride.entries().back()->reason, "PauseStart");
  EXPECT_EQ(ride.entries().back()->milliseconds, 4001);

  ride.training->changeWatt(10, true, false);  // while paused: kept for the resume
  ride.ms = 9000;
  ride.training->resume(nullptr, false);
  EXPECT_EQ(ride.trainer.commands.mid(4), QStringList({"resume", "setWatt 210"}));
  EXPECT_FALSE(ride.training->isPause);
  EXPECT_EQ(ride.training->durationNetto, 4000);
  EXPECT_EQ(ride.training->durationBrutto, 9000);
}

// The journal start lies an hour before the ride start, but lastTick comes from the clock at
// 60000, so the two are 61 minutes apart.
TEST_F(RunControlTest, StartFromTheJournalKeepsItsTimeAndSendsNothing) {
  ride.ms = 60000;
  const TDateTime journalStart = at(-3600000);
  ride.training->start(journalStart, true);
  EXPECT_EQ(ride.training->started, journalStart);
  EXPECT_EQ(ride.training->lastTick, at(60000));
  EXPECT_TRUE(ride.trainer.commands.isEmpty());

  ride.training->isPause = true;
  ride.training->resume(nullptr, true);
  EXPECT_EQ(ride.trainer.commands, QStringList({"start"}));  // started, no target yet
  // The next power check is due one second after the resume at 60000.
  EXPECT_NEAR(ride.training->nextWattCheck, at(61000), 1e-9);
}

TEST_F(RunControlTest, ShortLapIsAdjustedAndForcedLapOpensANewOne) {
  ride.training->start(0, false);
  ride.ms = 800;
  // A lap under 1000 ms is refused unless forced, yet the call still brings its durations up to
  // date: 800 minus the 1 ms left over is 799.
  EXPECT_FALSE(ride.training->lap(false, nullptr));
  EXPECT_EQ(ride.training->lapList.size(), 1u);
  EXPECT_EQ(ride.lap().durationBrutto, 799);

  ride.ms = 900;
  EXPECT_TRUE(ride.training->lap(true, nullptr));
  ASSERT_EQ(ride.training->lapList.size(), 2u);
  const TLap& closed = *ride.training->lapList[0];
  EXPECT_EQ(closed.durationNetto, 898);  // each lap call leaves 1 ms to the next lap
  EXPECT_EQ(ride.training->durationNetto, 900);
  EXPECT_EQ(ride.lap().started, 900);

  ride.ms = 2500;
  EXPECT_TRUE(ride.training->lap(false, nullptr));  // the new lap is past 1000 ms
}

TEST_F(RunControlTest, StopDropsTrailingPauseMarksFromTheGrossDurations) {
  ride.training->start(0, false);
  ride.training->addWatt(180, -1, at(1000));
  ride.training->addWatt(190, -1, at(2000));
  ride.ms = 5000;
  ride.training->pause(nullptr);
  ASSERT_EQ(ride.entries().back()->reason, "PauseStart");
  // Read before stop, because stop removes the pause mark and this index would then name another
  // entry.
  const qint32 sampleEnd = ride.entries()[ride.entries().size() - 2]->millisecondsEnd;
  ride.ms = 8000;
  ride.training->stop(nullptr);
  EXPECT_TRUE(ride.training->isStopped);
  EXPECT_NE(ride.entries().back()->reason, "PauseStart");
  EXPECT_EQ(ride.training->durationNetto, 5000);  // the pause counted only as gross time
  // The stretch between the last sample's end and the mark at 5001 is cut from the gross time. If
  // the sample ended at 2000, 3001 would go and 4999 remain.
  EXPECT_EQ(ride.training->durationBrutto, 8000 - (5001 - sampleEnd));
  EXPECT_EQ(ride.trainer.commands.mid(ride.trainer.commands.size() - 3),
            QStringList({"setWatt 0", "stop", "reset"}));
}

// Lap and trainer both leave watt mode, so the slope is sent, at ten times its value: 4 becomes
// 40. The unused power is remembered as -1.
TEST_F(RunControlTest, SlopeLegPauseKeepsTheSlopeForTheResume) {
  ride.lap().wattMode = false;
  ride.lap().targetResistance = 4;
  ride.trainer.wattMode = false;
  ride.training->start(0, false);
  EXPECT_EQ(ride.trainer.commands, QStringList({"start", "setResistance 40"}));
  ride.ms = 2000;
  ride.training->pause(nullptr);
  EXPECT_EQ(ride.training->resistanceBeforePause, 40);
  EXPECT_EQ(ride.training->wattBeforePause, -1);
  ride.ms = 3000;
  ride.training->resume(nullptr, false);
  EXPECT_EQ(ride.trainer.commands.mid(2),
            QStringList({"setResistance 0", "pause", "resume", "setResistance 40"}));
}

}  // namespace
