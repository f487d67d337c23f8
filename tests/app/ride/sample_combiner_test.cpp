// Sample combining after each sensor value: the period, the journal once a
// minute per rider, and which best powers a workout's test recomputes.

#include "ride_test_support.h"

#include "app/ride/sample_combiner.h"

#include <QFile>

namespace {

// Feeds power values second by second into a real training from the ride fixture, then asks the
// combiner to fold them at a given time. The combiner's clock reads ride.ms, which power() moves
// on, so values go in before the fold that should see them. sync passes the journal switch, the
// journal's start minute, the period in ms, the workout position and whether the clock runs.
class SampleCombining : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ride.session->start(at(0), false);
    combiner.setRecording(0, ride.training.get());
    combiner.sync(false, 0, 5000, TWorkoutInfo{}, true);
  }
  // Both ends count: power(0, 9000, 200) adds ten values and leaves the clock at 9000.
  void power(qint64 fromMs, qint64 toMs, int watt) {
    for (qint64 t = fromMs; t <= toMs; t += 1000) {
      ride.ms = t;
      ride.training->addWatt(watt, -1, at(t));
    }
  }
  // Gives -1 for a file that can't be opened, which differs from 0 for a journal without position
  // lines.
  int journalPositions() const {
    QFile f(ride.training->crashFilename);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return int(QString::fromUtf8(f.readAll()).split("\r\n").filter(QRegularExpression("^I\\|")).size());
  }

  QTemporaryDir dir;
  TRideFixture ride;
  TSampleCombiner combiner{[this] { return at(ride.ms); }};
};

TEST_F(SampleCombining, FoldsOncePerPeriod) {
  power(0, 9000, 200);
  // The period must be exceeded: 5000 ms after the start is too early, 5001 is enough.
  EXPECT_FALSE(combiner.combineTrainingValues(false, at(5000)));
  EXPECT_TRUE(combiner.combineTrainingValues(false, at(5001)));
  EXPECT_EQ(combiner.lastTrainingValueCombinationX(), at(5001));
  // Reading the refresh flag also clears it, so the second call gives false.
  EXPECT_TRUE(combiner.takeTrainingRefresh());
  EXPECT_FALSE(combiner.takeTrainingRefresh());
  // The next fold waits for the period again; force does not.
  EXPECT_FALSE(combiner.combineTrainingValues(false, at(9000)));
  power(10000, 16000, 210);
  EXPECT_TRUE(combiner.combineTrainingValues(true, at(16000)));
}

TEST_F(SampleCombining, StoppedClockCombinesOnlyPausedTrainings) {
  power(0, 9000, 200);
  combiner.sync(false, 0, 5000, TWorkoutInfo{}, false);
  // Force skips the wait for the period, but not the check for a stopped clock.
  EXPECT_FALSE(combiner.combineTrainingValues(true, at(9000)));
  ride.session->pause(positionAt(9));
  EXPECT_TRUE(combiner.combineTrainingValues(true, at(9000)));
  combiner.setRecording(0, nullptr);
  EXPECT_FALSE(combiner.combineTrainingValues(true, at(9500)));
}

TEST_F(SampleCombining, JournalGetsItsRecordsOnceAMinute) {
  ASSERT_TRUE(ride.training->initCrashFile(true, false, dir.path() + "/", -1, positionAt(0), "",
                                           dir.path() + "/", "", ""));
  const int first = journalPositions();
  TWorkoutInfo position;
  position.curLegNr = 2;
  combiner.sync(true, at(60000), 5000, position, true);
  power(0, 30000, 200);
  combiner.combineTrainingValues(true, at(30000));
  EXPECT_EQ(journalPositions(), first);
  power(31000, 60000, 200);
  combiner.combineTrainingValues(true, at(60000));
  EXPECT_EQ(journalPositions(), first + 1);
  // The record at 60000 puts the next one at 120000. If this sync took over 999, the fold at 70000
  // would already write.
  combiner.sync(true, at(999), 5000, position, true);  // a later sync keeps the minute
  power(61000, 70000, 200);
  combiner.combineTrainingValues(true, at(70000));
  EXPECT_EQ(journalPositions(), first + 1);
  power(71000, 121000, 200);
  combiner.combineTrainingValues(true, at(121000));
  EXPECT_EQ(journalPositions(), first + 2);
}

TEST(SampleCombiningBestPowers, WindowsFollowTheWorkoutsTest) {
  EXPECT_EQ(bestPowerWindows("pdt67"), (std::vector<int>{5000, 10000, 20000, 30000, 60000, 120000}));
  EXPECT_EQ(bestPowerWindows("pdtl5"), (std::vector<int>{180000, 300000, 480000}));
  EXPECT_EQ(bestPowerWindows("ftp20"), (std::vector<int>{5000, 60000, 300000, 1200000}));
}

}  // namespace
