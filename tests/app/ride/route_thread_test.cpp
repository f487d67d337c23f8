// The route follower on the real Bluetooth service thread while the main
// thread ticks the ride clock, jumps, applies the follower's corrections and
// reads the slope ramp, and a sensor thread records the rider's distance:
// run under ThreadSanitizer (the tsan preset) this shows the shared state
// guarded.

#include "ride_test_support.h"

#include "devices/bluetooth_le_service.h"
#include "platform/ble/ble_clock.h"

#include <atomic>
#include <thread>

namespace {

// A trainer whose commands arrive from the main thread and the service thread.
class LockedTrainer : public ITrainingTrainer {
public:
  qint32 currentWatt() const override { return watt; }
  void setCurrentWatt(qint32 value) override { watt = value; }
  qint32 currentResistance() const override { return resistance; }
  qint32 levelResistance() const override { return 0; }
  void setLevelResistance(qint32) override {}
  qint32 pmlWatt() const override { return 0; }
  bool inWattMode() const override { return wattMode; }
  bool useLevelResistanceERG() const override { return false; }
  bool finishedInitialisation() const override { return true; }
  bool isRunning() const override { return false; }
  void start() override {}
  void pause() override {}
  void resume() override {}
  void stop() override {}
  void reset() override {}
  void setWatt(qint32 value, bool, bool, bool, bool, bool) override {
    watt = value;
    wattMode = true;
  }
  void setResistance(qint32 percent10, bool, bool) override {
    resistance = percent10;
    wattMode = false;
    ++slopes;
  }
  void addWatt(qint32 value, bool, bool) override { watt += value; }
  void addResistance(qint32 value, bool) override { resistance += value; }
  void calcLevelResistanceForWatt(qint32) override {}
  void renewWatt(qint32, bool) override {}

  std::atomic<int> watt{0}, resistance{-990}, slopes{0};
  std::atomic<bool> wattMode{true};
};

// A hilly route of 200 steps of 50 m and 10 s, with one leg per 500 m.
std::unique_ptr<TExercise> hillyRoute() {
  auto e = workoutOf({});
  TSequence* seq = e->addSequence();
  seq->gpxFilename = "hills.gpx";
  seq->gpxList = std::make_unique<TGPXList>();
  seq->gpxRawList = std::make_unique<TGPXRawList>();
  for (int i = 0; i < 200; ++i) {
    auto step = std::make_unique<TGPXData>();
    step->dist = 50;
    step->sec = 10;
    step->gradient = (i / 10) % 2 == 0 ? 8.0 : -6.0;
    seq->gpxList->dist += 50;
    seq->gpxList->push_back(std::move(step));
    auto raw = std::make_unique<TGPXRawData>();
    raw->lon = 13.0 + i * 0.001;
    raw->dist = i == 0 ? 0 : 50;
    raw->time = 45000 + i * 10 / 86400.0;
    seq->gpxRawList->push_back(std::move(raw));
  }
  for (int i = 0; i < 20; ++i) seq->addLeg()->duration = 100;
  return e;
}

class RouteOnServiceThread : public RidingRig {
protected:
  void SetUp() override {
    RidingRig::SetUp();
    devices.rideWith(0, &bike);
    now = nowMs;
    routeClock = [this] { return now.load(); };
    onQueueRouteStep = [this] { service.addGpxCheck(); };
    service.setRouteStepper(&route);
    service.startWork();
  }
  void TearDown() override {
    service.setRouteStepper(nullptr);
    service.stop();
    RidingRig::TearDown();
  }
  void step(qint64 ms) {
    advance(ms);
    now = nowMs;
  }

  LockedTrainer bike;
  std::atomic<qint64> now{0};
  TBluetoothLEService service{TSystemBleClock::instance(), {}};
};

TEST_F(RouteOnServiceThread, TicksJumpsAndRouteStepsShareTheRideSafely) {
  state.askForStop = 2;
  load(hillyRoute());
  state.useOfGPXData = 1;
  start.btPlayClick("btPlay");
  ASSERT_TRUE(timer.exerciseTimerEnabled);
  std::shared_ptr<TTraining> training = state.rider1().training;

  // The sensor path records the rider's metres on a thread of its own, at
  // 30 m/s of ride time: paced by the wall clock instead, a slow machine
  // would ride past the route's end (10 km) within the test's 150 s.
  std::atomic<bool> riding{true};
  const qint64 startedAt = now.load();
  std::thread sensor([&] {
    double ridden = 0;
    while (riding) {
      if (ridden < (now.load() - startedAt) * 0.03) {
        TTrainingGuard guard(training->mutex());
        training->distanceInSeq += 2;
        training->distance += 2;
        ridden += 2;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  int ramps = 0;
  for (int i = 0; i < 600; ++i) {
    step(250);
    clock.timerTimer();
    route.addGpxCheck();
    if (i % 60 == 30) clock.timerStep(true, true, true, 40);
    if (i % 60 == 50) clock.timerStep(true, true, true, -15);
    if (const std::optional<double> diff = route.takeNextTimeDiff())
      clock.timerStep(true, false, false, *diff);
    route.applyToRide();
    {
      // What the display's ramp row reads and writes.
      std::lock_guard lock(state.routeMutex);
      if (state.startWithResistance) {
        ++ramps;
        state.nextResistance = state.curResistance;
        state.startWithResistance = false;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  riding = false;
  sensor.join();
  const auto idle = [](const TBluetoothLEValue&) { return true; };
  ASSERT_TRUE(TMainThread::waitFor(
      [&] { return service.list().count() == 0 && service.list().waitWhileInWork(idle, 0); },
      std::chrono::seconds(30)));

  EXPECT_GT(bike.slopes.load(), 0) << "the route's slopes reached the trainer";
  EXPECT_GT(ramps, 0) << "steep changes were led in steps";
  EXPECT_GE(route.snapshot().curGPXZoomIndex, 0);
  EXPECT_EQ(finished, 0);
}

}  // namespace
