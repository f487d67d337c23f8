// Recording sensor values into a running training, and the texts the ride
// display makes of the figures each value returns.

#include "app/display/training_result.h"
#include "training_test_support.h"

namespace {

const QString kSharePercent = QString(QChar(0x066A));

TEST(TrainingRecording, HeartRateSumsLapAverageEntryAndTexts) {
  auto training = startedTraining(190);
  TTrainingResult first = training->addBPM(152, at(1500));
  EXPECT_EQ(first.curValue, "152-80" + kSharePercent);
  EXPECT_EQ(first.curValueInt, 152);
  const TTrainingResult second = training->addBPM(151, at(2600));
  EXPECT_EQ(training->bpm, 303);
  EXPECT_EQ(training->bpmCount, 2);
  EXPECT_EQ(training->currentLap->bpmCount, 2);
  EXPECT_EQ(training->currentLap->lapBPM, 152);  // 151.5 goes to the even 152
  EXPECT_EQ(second.lapValueInt, 152);
  EXPECT_EQ(second.lapValue, "152-80" + kSharePercent);
  // The total's percentage is taken from the unrounded mean: 151.5 / 190.
  EXPECT_EQ(second.totalValue, "152-80" + kSharePercent);
  const auto& entries = *training->currentLap->trainingValueList;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]->reason, "BPM");
  EXPECT_EQ(entries[1]->bpm, 151);
  EXPECT_EQ(entries[1]->milliseconds, 2600);
  EXPECT_TRUE(entries[1]->rawValue);
  EXPECT_FALSE(entries[1]->toDisplay);
  EXPECT_EQ(entries[1]->watt, -1);

  // Without a maximum heart rate the texts are plain numbers; 0 is no value.
  auto plain = startedTraining(0);
  const TTrainingResult result = plain->addBPM(150, at(100));
  EXPECT_EQ(result.curValue, "150");
  EXPECT_EQ(result.lapValue, "150");
  EXPECT_EQ(result.totalValue, "150");
  plain->addBPM(0, at(200));
  EXPECT_EQ(plain->bpmCount, 1);
  EXPECT_EQ(plain->currentLap->trainingValueList->size(), 1u);
}

TEST(TrainingRecording, PowerFeedsTheWindowTheHistoryAndTheSums) {
  auto training = startedTraining(190, 200);
  const TTrainingResult first = training->addWatt(200, 102, at(1000));
  EXPECT_EQ(first.curValue, "200-100" + kSharePercent);
  const TTrainingResult second = training->addWatt(100, -1, at(2000));
  EXPECT_EQ(second.curValueInt, 150);  // the 3.5-s mean, not the value
  EXPECT_EQ(second.curValue, "150-75" + kSharePercent);
  EXPECT_EQ(second.lapValueInt, 150);
  EXPECT_EQ(training->watt, 300);
  EXPECT_EQ(training->balance, 102);
  EXPECT_EQ(training->balanceCount, 1);
  EXPECT_EQ(training->currentLap->lapBalance, 102);
  EXPECT_EQ(training->powerAllValueList->count(), 2);
  const auto& entries = *training->currentLap->trainingValueList;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->reason, "Watt");
  EXPECT_EQ(entries[0]->balance, 102);
  EXPECT_EQ(entries[1]->balance, -1);

  // A negative value changes no sum and appends nothing; the window answers.
  const TTrainingResult negative = training->addWatt(-1, 100, at(2500));
  EXPECT_EQ(negative.curValueInt, 150);
  EXPECT_EQ(training->wattCount, 2);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(training->powerAllValueList->count(), 2);
}

TEST(TrainingRecording, PausedValuesAreEntriesButNotSums) {
  auto training = startedTraining();
  training->addWatt(200, 100, at(1000));
  training->isPause = true;
  const TTrainingResult paused = training->addWatt(300, 100, at(2000));
  EXPECT_EQ(paused.curValueInt, 250);  // the window still takes it
  training->addBPM(140, at(2100));
  training->addRPM(80, at(2200));
  EXPECT_EQ(training->wattCount, 1);
  EXPECT_EQ(training->bpmCount, 0);
  EXPECT_EQ(training->rpmCount, 0);
  EXPECT_EQ(training->powerAllValueList->count(), 1);
  const auto& entries = *training->currentLap->trainingValueList;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1]->reason, "Watt");
  EXPECT_TRUE(entries[1]->isPause);
  EXPECT_TRUE(entries[3]->isPause);
}

TEST(TrainingRecording, CadenceCoreAndOxygenTakeTheirOwnTests) {
  auto training = startedTraining();
  training->addRPM(0, at(100));  // a standing crank is a cadence
  const TTrainingResult rpm = training->addRPM(91, at(200));
  EXPECT_EQ(rpm.lapValueInt, 46);  // 45.5 to the even 46
  EXPECT_EQ(rpm.totalValue, "46");
  EXPECT_EQ(training->rpmCount, 2);

  // A core value of 0 is none, but its heat-strain index still counts.
  const TTrainingResult none = training->addCore(0, 5, at(300));
  EXPECT_EQ(training->coreCount, 0);
  EXPECT_EQ(training->coreHsiCount, 1);
  EXPECT_EQ(training->currentLap->lapCoreHSI, 5);
  EXPECT_TRUE(none.lapValue.isEmpty());
  const TTrainingResult core = training->addCore(3745, 12, at(400));
  EXPECT_EQ(core.curValue, "3745");
  EXPECT_EQ(core.lapValueInt, 3745);
  EXPECT_EQ(training->currentLap->lapCoreHSI, roundEven(17 / 2.0));

  training->addSmo2(-1, at(500));
  const TTrainingResult smo2 = training->addSmo2(6420, at(600));
  EXPECT_EQ(smo2.totalValue, "6420");
  EXPECT_EQ(training->smo2Count, 1);

  const auto& entries = *training->currentLap->trainingValueList;
  ASSERT_EQ(entries.size(), 4u);  // two cadences, one core, one oxygen
  EXPECT_EQ(entries[2]->core, 3745);
  EXPECT_EQ(entries[2]->coreHsi, 12);
  EXPECT_FALSE(entries[2]->toDisplay);
  EXPECT_EQ(entries[3]->smo2, 6420);
}

TEST(TrainingRecording, TreadmillPaceAndInclineTexts) {
  auto runner = riderWith("Run", 190, 300);
  auto training = startedTraining(190, 300, runner.get());
  const TTrainingResult climbing = training->addRun(300, 2, 2.5, at(1000));
  EXPECT_EQ(climbing.curValue, "5:00 " + QString(QChar(0x0245)) + "2%");
  EXPECT_EQ(climbing.lapValue, "5:00");
  const TTrainingResult flat = training->addRun(330, 0, 2.2, at(2000));
  EXPECT_EQ(flat.curValue, "5:30");
  EXPECT_EQ(flat.totalValue, "5:15");
  EXPECT_EQ(training->climb, 2);
  EXPECT_EQ(training->climbCount, 2);
  EXPECT_EQ(training->currentLap->lapClimb, 0);  // the plan's incline, untouched
  const TTrainingValue& entry = *training->currentLap->trainingValueList->back();
  EXPECT_EQ(entry.reason, "Run");
  EXPECT_EQ(entry.watt, 330);
  EXPECT_DOUBLE_EQ(entry.distance, 2.2);
}

// Without a lap being ridden a value is recorded nowhere: the display shows
// nothing for it but keeps the number.
TEST(TrainingRecording, NothingToShowWithoutALap) {
  auto training = startedTraining();
  training->currentLap = nullptr;
  const TTrainingResult result = training->addBPM(150, at(100));
  EXPECT_EQ(result.curValueInt, 150);
  EXPECT_TRUE(result.curValue.isEmpty());
  EXPECT_TRUE(result.lapValue.isEmpty());
  EXPECT_TRUE(result.totalValue.isEmpty());
}

}  // namespace
