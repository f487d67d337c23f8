// The free training: legs grow from the rider's changes and from legs that
// run out, their levels and zones come from the power ridden, the chart's
// scale grows with it, and the stop keeps a ride of more than 10 s as a
// workout file or drops a shorter one.

#include "ride_test_support.h"

#include "app/ride/free_training.h"
#include "model/workout/exercise_list.h"

namespace {

class FreeTraining : public RidingRig {
protected:
  void SetUp() override {
    RidingRig::SetUp();
    onExtendFreeTraining = [this] { free.extend(); };
    onStopFreeTraining = [this] { free.stopFreeTraining(); };
    state.askForStop = 2;
    // The rider's zones follow his FTP of 250 W.
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 250;
    rider.riderDetailsList.push_back(std::move(details));
  }
  void rideFree() {
    // The library marks its free training before the ride prepares it.
    state.simpleExercise = true;
    load(TExerciseList::createEmptyExerciseX(false, "Road"));
    start.btPlayClick("btPlay");
    ASSERT_TRUE(timer.exerciseTimerEnabled);
  }
  void tick(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      advance(1000);
      clock.timerTimer();
    }
  }
  // The rider asks for watt on the trainer (an ERG change).
  void change(int watt) {
    trainer.watt = watt;
    {
      TTrainingGuard guard(training().mutex());
      training().currentWatt = watt;
    }
    state.doRedisplaySimpleExercise = true;
    free.redisplayStep();
  }
  TTraining& training() { return *state.rider1().training; }
  const TLegList& legs() { return state.exercise->sequenceList[0]->legList; }
  void dropZoneTable() {
    TTrainingGuard guard(training().mutex());
    training().targetWattLevelCounterList->clear();
  }

  QStringList opened;
  int reloads = 0;
  TFreeTraining free{{state, devices, settings, [this] { return nowMs; }, {}, {}, {}, {},
                      [this] { return dir.path() + "/data/myExercises"; },
                      [this](const QString& file) { opened << file; }, [this] { ++reloads; }}};
};

TEST_F(FreeTraining, AChangeAfterMoreThanTenSecondsCutsTheLegAndStartsANewOne) {
  rideFree();
  dropZoneTable();
  tick(8);
  change(245);  // 245 W at FTP 250
  ASSERT_EQ(legs().size(), 1u) << "8 s: the same leg";
  EXPECT_EQ(legs()[0]->levelRatio, 98);
  EXPECT_EQ(legs()[0]->legLevel, TLegLevel::L);

  tick(4);
  change(275);
  ASSERT_EQ(legs().size(), 2u);
  EXPECT_EQ(legs()[0]->duration, 12) << "cut at the time ridden";
  EXPECT_EQ(legs()[1]->duration, 900);
  EXPECT_EQ(legs()[1]->levelRatio, 110);
  EXPECT_EQ(legs()[1]->legLevel, TLegLevel::XL);
  EXPECT_EQ(state.curLeg, legs()[1].get());
  EXPECT_EQ(state.curLegNr, 1);
  EXPECT_DOUBLE_EQ(state.legDurationGone, 0);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 900);
  EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, 912);

  // A leg that runs out is followed by another of 900 s.
  tick(901);
  ASSERT_EQ(legs().size(), 3u);
  EXPECT_EQ(legs()[1]->duration, 900);
  EXPECT_EQ(state.curLegNr, 2);
  EXPECT_EQ(finished, 0) << "a free training has no planned end";
}

TEST_F(FreeTraining, LevelAndZoneFromThePowerWithAndWithoutFtp) {
  rideFree();
  tick(5);
  change(245);  // the rider's zone table of FTP 250 puts 245 W in zone 3
  EXPECT_EQ(legs()[0]->legLevel, TLegLevel::L);

  setFtp(0, 0);
  dropZoneTable();
  change(245);
  EXPECT_EQ(legs()[0]->levelRatio, 245) << "watts without FTP";
  EXPECT_EQ(legs()[0]->legLevel, TLegLevel::L) << "from 100 %";
  EXPECT_EQ(state.exercise->maxLevelRatioDisplay, 245);
  state.exercise->maxLevelRatioDisplay = 100;
  free.adjustFreeTrainingScale(0);
  EXPECT_EQ(state.exercise->maxLevelRatioDisplay, 250);
}

TEST_F(FreeTraining, InSimModeANewLegKeepsThePreviousLevel) {
  rideFree();
  const int first = legs()[0]->levelRatio;
  state.rider1().forceSIMMode = true;
  tick(12);
  change(300);
  ASSERT_EQ(legs().size(), 2u);
  EXPECT_EQ(legs()[1]->levelRatio, first);
}

TEST_F(FreeTraining, AShortRideIsDroppedALongerOneKept) {
  rideFree();
  tick(8);
  change(245);
  stop.btStopClickX("btStop");
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(legs().size(), 1u) << "the free training is fresh again";
  EXPECT_EQ(legs()[0]->levelRatio, 55);
  EXPECT_TRUE(state.simpleExercise);
  EXPECT_TRUE(QDir(dir.path() + "/data/myExercises").entryList({"*.sptx"}).isEmpty());

  start.btPlayClick("btPlay");
  tick(12);
  change(245);
  tick(60);
  stop.btStopClickX("btStop");
  const QStringList kept = QDir(dir.path() + "/data/myExercises").entryList({"FreeTraining_*.sptx"});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(QRegularExpression("^FreeTraining_\\d{12}\\.sptx$").match(kept[0]).hasMatch());
  const QString file = dir.path() + "/data/myExercises/" + kept[0];
  EXPECT_EQ(opened, QStringList{file});
  EXPECT_FALSE(state.simpleExercise);
  EXPECT_EQ(training().exerciseFilename, file);
  TExerciseList read;
  ASSERT_TRUE(read.read(file, "", settings.appPath, settings.appPathRef, "", "", ""));
  ASSERT_EQ(read.count(), 1);
  const TLegList& stored = read[0]->sequenceList[0]->legList;
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]->duration, 12);
  EXPECT_EQ(stored[1]->duration, 60) << "the last leg as far as it was ridden";
  EXPECT_EQ(stored[1]->levelRatio, 98);
}

}  // namespace
