// Recording sensor values into a running training.

#include "training_test_support.h"

#include <thread>

namespace {

const QString kPercent = QString(QChar(0x066A));

std::unique_ptr<TMySpeed> speed(double metres, double kmh, int millis) {
  auto sample = std::make_unique<TMySpeed>();
  sample->lastDistance = metres;
  sample->curKmH = kmh;
  sample->millis = millis;
  return sample;
}

TEST(TrainingRecording, HeartRateSumsLapAverageEntryAndTexts) {
  auto training = startedTraining(190);
  TTrainingResult first = training->addBPM(152, at(1500));
  EXPECT_EQ(first.curValue, "152-80" + kPercent);
  EXPECT_EQ(first.curValueInt, 152);
  const TTrainingResult second = training->addBPM(151, at(2600));
  EXPECT_EQ(training->bpm, 303);
  EXPECT_EQ(training->bpmCount, 2);
  EXPECT_EQ(training->currentLap->bpmCount, 2);
  EXPECT_EQ(training->currentLap->lapBPM, 152);  // 151.5 goes to the even 152
  EXPECT_EQ(second.lapValueInt, 152);
  EXPECT_EQ(second.lapValue, "152-80" + kPercent);
  // The total's percentage is taken from the unrounded mean: 151.5 / 190.
  EXPECT_EQ(second.totalValue, "152-80" + kPercent);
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
  EXPECT_EQ(first.curValue, "200-100" + kPercent);
  const TTrainingResult second = training->addWatt(100, -1, at(2000));
  EXPECT_EQ(second.curValueInt, 150);  // the 3.5-s mean, not the value
  EXPECT_EQ(second.curValue, "150-75" + kPercent);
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

struct SpeedCase {
  const char* name;
  double metres;
  int millis;
  bool withMillis, addedYet;
  const char* logged;  // a log text that must appear, or nullptr
  double pending;      // what waits in distanceToAdd; -1 for nothing
  bool entry;          // a "Distance" entry appended
  qint64 speedDuration;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class AddSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(AddSpeed, RecordsOrDropsTheReading) {
  const SpeedCase& c = GetParam();
  LogCapture log;
  auto training = startedTraining();
  auto reading = speed(c.metres, 30, c.millis);
  TMySpeed* raw = reading.get();
  training->addSpeed(reading, c.withMillis, c.addedYet, at(1000));
  // The reading is always kept while not paused.
  EXPECT_EQ(reading, nullptr);
  ASSERT_EQ(training->lastSpeed.get(), raw);
  EXPECT_FALSE(raw->freeInstance);
  if (c.logged != nullptr) {
    EXPECT_TRUE(log.text().contains(c.logged)) << log.text().toStdString();
  }
  if (c.pending < 0) {
    EXPECT_EQ(training->distanceToAdd->count(), 0);
    EXPECT_EQ(raw->lastDistance, 0);
    EXPECT_EQ(raw->millis, 0);
  } else {
    ASSERT_EQ(training->distanceToAdd->count(), 1);
    EXPECT_DOUBLE_EQ(training->distanceToAdd->getValue(0), c.pending);
    EXPECT_DOUBLE_EQ(training->distanceInSeq, c.pending);
  }
  EXPECT_EQ(training->currentLap->trainingValueList->size(), c.entry ? 1u : 0u);
  EXPECT_EQ(training->speedDuration, c.speedDuration);
  EXPECT_EQ(training->currentLap->speedDuration, c.speedDuration);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddSpeed,
    ::testing::Values(
        SpeedCase{"wheel_reading", 8.5, 1000, true, false, nullptr, 8.5, true, 1000},
        SpeedCase{"already_recorded", 2.0, 1000, false, true, nullptr, 2.0, false, 0},
        SpeedCase{"above_1000_m", 1200, 1000, true, false,
                  "[XDIST] addSpeed: wrong speed.lastDistance(>1000): 1200/30/1000ms 1200m/s", -1,
                  false, 0},
        SpeedCase{"negative", -3, 1000, true, false,
                  "[XDIST] addSpeed: wrong speed.lastDistance(<0): -3/30/1000ms -3m/s", -1, false,
                  0},
        // Implausibly fast on a bike: logged, still recorded.
        SpeedCase{"faster_than_35_m_s", 40, 1000, true, false,
                  "[XDIST] addSpeed: wrong speed.lastDistance(>35m/s): 40/30/1000ms 40m/s", 40,
                  true, 1000},
        SpeedCase{"no_interval", 5, 0, false, false, nullptr, 5, true, 0}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST(TrainingRecording, SpeedWhilePausedStaysWithTheCaller) {
  auto training = startedTraining();
  training->isPause = true;
  auto reading = speed(5, 20, 1000);
  training->addSpeed(reading, true, false, at(1000));
  ASSERT_NE(reading, nullptr);
  EXPECT_TRUE(reading->freeInstance);
  EXPECT_EQ(training->lastSpeed, nullptr);
  EXPECT_EQ(training->distanceToAdd->count(), 0);
}

TEST(TrainingRecording, DistanceIsExtrapolatedFromTheLastSpeed) {
  auto training = startedTraining();
  FakePowerDevice device;
  training->powerDevice = &device;
  device.lastSpeedTime = at(10000);
  // Without an interval the speed decides: 36 km/h for 500 ms are 5 m.
  auto noInterval = speed(0, 36, 0);
  training->addSpeed(noInterval, false, true, at(9000));
  training->addDistanceFromLastSpeed(at(10500));
  ASSERT_EQ(training->distanceToAdd->count(), 2);
  EXPECT_DOUBLE_EQ(training->distanceToAdd->getValue(1), 5.0);
  EXPECT_EQ(device.lastSpeedTime, at(10500));
  EXPECT_EQ(training->lastSpeed->millis, 500);

  // With an interval the last reading is scaled: 1000 ms for 7.777 m, then 333 ms.
  auto interval = speed(7.777, 28, 1000);
  training->addSpeed(interval, true, false, at(11000));
  device.lastSpeedTime = at(11000);
  training->addDistanceFromLastSpeed(at(11333));
  EXPECT_DOUBLE_EQ(training->distanceToAdd->getValue(3), std::nearbyint(0.333 * 7.777 * 1000) / 1000);

  // No time since the last speed: nothing.
  training->addDistanceFromLastSpeed(at(11333));
  EXPECT_EQ(training->distanceToAdd->count(), 4);
  // Paused or without a power device: nothing.
  training->isPause = true;
  training->addDistanceFromLastSpeed(at(12000));
  training->isPause = false;
  training->powerDevice = nullptr;
  training->addDistanceFromLastSpeed(at(12000));
  EXPECT_EQ(training->distanceToAdd->count(), 4);
}

// Recording from the service thread while the main thread reads: the
// training's lock keeps the lists whole (the sanitizers watch), and no value
// is lost.
TEST(TrainingRecording, ConcurrentRecordingAndReading) {
  auto training = startedTraining();
  constexpr int kValues = 2000;
  std::thread service([&training] {
    for (int i = 0; i < kValues; ++i) {
      training->addWatt(150 + i % 100, 100, at(i * 250));
      training->addBPM(120 + i % 40, at(i * 250 + 10));
    }
  });
  for (int round = 0; round < 100; ++round) {
    training->getMinMaxWatt();
    training->calcNP();
    training->getMaxBPM(false);
    training->get5SecondMax();
    training->fillActualSeconds();
  }
  service.join();
  EXPECT_EQ(training->wattCount, kValues);
  EXPECT_EQ(training->bpmCount, kValues);
  EXPECT_EQ(training->currentLap->trainingValueList->size(), size_t(2 * kValues));
  EXPECT_EQ(training->powerAllValueList->count(), kValues);
}

}  // namespace
