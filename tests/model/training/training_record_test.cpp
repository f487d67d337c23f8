// Recording sensor values into a running training.

#include "training_test_support.h"

#include <thread>

namespace {

std::unique_ptr<TMySpeed> speed(double metres, double kmh, int millis) {
  auto sample = std::make_unique<TMySpeed>();
  sample->lastDistance = metres;
  sample->curKmH = kmh;
  sample->millis = millis;
  return sample;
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
