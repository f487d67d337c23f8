// A whole ride without a window: a simulated FTMS trainer and heart-rate
// belt notify through the queue; the notifications are decoded by the pure
// decoders into samples of the rider's training; the ride session drives the
// trainer through its port (ERG 200 W, a lap, 250 W, stop); the FIT file of
// the record is read by the official decoder. Nothing on the way names a
// label, a widget or a window method: the drivers have no status sink, the
// queue no send-logs trail.

#include "../model/training/fit_check_support.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/fitness_machine_speed.h"
#include "devices/record_decoders.h"
#include "model/ride/ride_session.h"
#include "model/training/crash_journal.h"
#include "model/training/fit_export.h"
#include "model/training/training_time.h"
#include "platform/ble/sim_peripherals.h"
#include "trainer_ride_rig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The ride session's trainer port over the trainer's driver.
class TTrainerDriverPort : public ITrainingTrainer {
public:
  explicit TTrainerDriverPort(TBluetoothLETrainer& t) : t_(t) {}
  qint32 currentWatt() const override { return t_.currentWatt; }
  void setCurrentWatt(qint32 watt) override { t_.currentWatt = watt; }
  qint32 currentResistance() const override { return t_.currentResistance; }
  qint32 levelResistance() const override { return t_.levelResistance; }
  void setLevelResistance(qint32 level) override { t_.levelResistance = level; }
  qint32 pmlWatt() const override { return t_.pmlWatt; }
  bool inWattMode() const override { return t_.inWattMode; }
  bool useLevelResistanceERG() const override { return t_.useLevelResistanceERG; }
  bool finishedInitialisation() const override { return t_.finishedInitialisation; }
  bool isRunning() const override { return t_.isTreadmill; }
  void start() override { t_.start(); }
  void pause() override { t_.pause(); }
  void resume() override { t_.resume(); }
  void stop() override { t_.stop(); }
  void reset() override { t_.reset(); }
  void setWatt(qint32 watt, bool writePossible, bool pml, bool keepAlive, bool force,
               bool forceSim) override {
    t_.setWatt(watt, writePossible, pml, keepAlive, force, forceSim);
  }
  void setResistance(qint32 percent10, bool writePossible, bool forceSim) override {
    t_.setResistance(percent10, writePossible, forceSim);
  }
  void addWatt(qint32 watt, bool forceSim, bool recalc) override { t_.addWatt(watt, forceSim, recalc); }
  void addResistance(qint32 value, bool forceSim) override { t_.addResistance(value, forceSim); }
  void calcLevelResistanceForWatt(qint32 watt) override { t_.calcLevelResistanceForWatt(watt); }
  void renewWatt(qint32 value, bool pml) override { t_.renewWatt(value, pml); }

private:
  TBluetoothLETrainer& t_;
};

// The device connections' part of a ride: each notification of the power
// device and the belt becomes samples of the training.
class TRideRecorder : public IBleDeviceConnections {
public:
  TTraining* training = nullptr;  // null: not riding yet
  TBluetoothLETrainer* trainer = nullptr;
  TBluetoothLEPower* power = nullptr;
  TBluetoothLEHeartbeat* heart = nullptr;
  std::unique_ptr<TFitnessMachineSpeed> speed;
  int bikeRecords = 0, heartRecords = 0;

  void processBLECharacteristicRead(const TBleNotification& n) override {
    if (!training || !n.success()) return;
    const TDateTime date = n.date();
    if (power && power->isDevice(n.device) && n.characteristic == INDOOR_BIKE_DATA_CHARACTERISTIC) {
      const std::optional<int> watt = decodeIndoorBikeWatt(n.bytes);
      const std::optional<int> rpm = decodeIndoorBikeCadence(n.bytes);
      if (!watt) return;
      ++bikeRecords;
      training->addWatt(*watt, -1, date);
      if (rpm) training->addRPM(*rpm, date);
      std::unique_ptr<TMySpeed> sample = speed->getSpeedForWattRPM(date, *watt, rpm.value_or(0));
      if (sample) training->addSpeed(sample, true, false, date);
    }
    if (heart && heart->isDevice(n.device) && n.characteristic == HR_MEASUREMENT_CHARACTERISTIC) {
      if (const std::optional<int> bpm = decodeHeartRate(n.bytes)) {
        ++heartRecords;
        training->addBPM(*bpm, date);
      }
    }
  }
  void processNewDevice(const QString&, const QString&, int) override {}
  void checkLastCon(int, TBleDevice*) override {}
};

// The recorder, built before the queue that hands it the notifications.
struct TRideToFitPorts {
  TRideRecorder recorder;
};

struct TRideToFitRig : TRideToFitPorts, TSimQueueRig {
  TRideToFitRig()
      : TSimQueueRig(recorder, nullptr, [this] {
          return std::vector<TMyBluetoothLE*>{recorder.trainer, recorder.power};
        }) {}
  template <class T>
  std::unique_ptr<T> driver(TSimPeripheral* p) {
    return std::make_unique<T>(manager.get(), p->identifier(), QString(), nullptr,
                               TProvider::STANDARD);
  }
  // A quarter second of the simulated world and the queue.
  void step() {
    clock.advance(250);
    sim.tick();
    service.drain();
  }
};

TEST(RideToFit, SimulatedNotificationsBecomeARecordTheOfficialDecoderReads) {
  TRideToFitRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0x5EED00000101, "SIM Trainer"));
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0x5EED00000102, "SIM Belt"));
  belt->setHeartRate(131);
  bike->setCadence(88);

  auto trainer = rig.driver<TBluetoothLETrainer>(bike);
  rig.recorder.trainer = trainer.get();
  trainer->riderWeight = 750;
  ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
  auto power = rig.driver<TBluetoothLEPower>(bike);
  ASSERT_TRUE(power->GetServiceAndCharacteristics());
  power->speedCalculator = std::make_unique<TMySpeedCalculator>();
  power->speedCalculator->setRider(750, 1800, true, false, false, 250);
  power->speedCalculator->setGradeHeight(0, 0);
  auto heart = rig.driver<TBluetoothLEHeartbeat>(belt);
  ASSERT_TRUE(heart->GetServiceAndCharacteristics());
  rig.recorder.power = power.get();
  rig.recorder.heart = heart.get();
  rig.recorder.speed = std::make_unique<TFitnessMachineSpeed>(*power);
  trainer->init();

  // The rider's training on the simulated clock, a 200 W leg in ERG.
  TTraining training("r1", "Rider", "", "", "", "", "Free ride", 190, 250, 750, 1800, nullptr, true,
                     nullptr);
  training.clock = [&rig] { return TTrainingTime::localDateTime(rig.clock.nowMs()); };
  training.utcClock = [&rig] { return rig.clock.nowMs(); };
  training.currentLap->targetWatt = 200;
  training.currentLap->wattMode = true;
  TTrainerDriverPort trainerPort(*trainer);
  TRideSession session(training, &trainerPort);
  session.start(0, false);
  rig.recorder.training = &training;

  // Two minutes: the display's second ticks, a lap and 250 W after one.
  for (int quarter = 1; quarter <= 480; ++quarter) {
    rig.step();
    if (quarter % 4 != 0) continue;
    const int second = quarter / 4;
    trainer->keepAlive(nullptr, trainer->currentWatt, trainer->currentResistance, false,
                           false);
    session.tick();
    if (second % 5 == 0) training.combineValues(false, 5);
    if (second == 60) {
      ASSERT_TRUE(session.lap(true, nullptr));
      session.setWatt(250);
    }
  }
  session.stop(nullptr);
  rig.recorder.training = nullptr;
  EXPECT_GE(rig.recorder.bikeRecords, 115);
  EXPECT_GE(rig.recorder.heartRecords, 115);
  // The writes' waits for their results took simulated time too.
  EXPECT_EQ(training.durationNetto, rig.clock.nowMs() - training.startedUtc());
  EXPECT_NEAR(training.durationNetto, 120000, 1000);
  ASSERT_EQ(training.lapList.size(), 2u);

  QTemporaryDir dir;
  const QString sptt = dir.filePath("ride.sptt");
  ASSERT_TRUE(training.writeFitFile(sptt, false, true, 1, 5, -1, 0));
  const TFitCheckResult check = runFitCheck(TFitExport::fitFilename(sptt, false));
  ASSERT_TRUE(intact(check)) << check.error.toStdString()
                             << QJsonDocument(check.answer).toJson().left(400).toStdString();

  // A record a second; the trainer followed its targets, the belt and the
  // cadence came through, and the distance is the speed model's. The
  // decoder gives the stored numbers (distance in cm, times in ms).
  const QJsonArray records = check.list("recordMesgs");
  ASSERT_GE(records.size(), 120);
  ASSERT_LE(records.size(), 121);
  const auto at = [&records](int second) { return records[second].toObject(); };
  EXPECT_NEAR(at(50)["power"].toDouble(), 200, 5);
  EXPECT_NEAR(at(115)["power"].toDouble(), 250, 5);
  EXPECT_EQ(at(30)["heartRate"].toInt(), 131);
  EXPECT_EQ(at(30)["cadence"].toInt(), 88);
  const double kmhAt200 = power->speedCalculator->getSpeedForWattRPM(200, 88);
  const double kmhAt250 = power->speedCalculator->getSpeedForWattRPM(250, 88);
  const double distance = records.last().toObject()["distance"].toDouble() / 100;  // cm
  EXPECT_GT(distance, 60 * kmhAt200 / 3.6);
  EXPECT_LT(distance, 60 * (kmhAt200 + kmhAt250) / 3.6);
  for (qsizetype i = 1; i < records.size(); ++i)
    ASSERT_GE(records[i].toObject()["distance"].toDouble(),
              records[i - 1].toObject()["distance"].toDouble())
        << i;

  const QJsonArray laps = check.list("lapMesgs");
  ASSERT_EQ(laps.size(), 2);
  EXPECT_NEAR(laps[0].toObject()["avgPower"].toDouble(), 200, 10);
  EXPECT_NEAR(laps[1].toObject()["avgPower"].toDouble(), 250, 10);
  const QJsonObject ride = check.list("sessionMesgs")[0].toObject();
  EXPECT_NEAR(ride["totalTimerTime"].toDouble(), training.durationNetto, 1000);  // ms
  // The session holds its laps' distance (cm), what the ride showed.
  EXPECT_NEAR(ride["totalDistance"].toDouble(),
              laps[0].toObject()["totalDistance"].toDouble() +
                  laps[1].toObject()["totalDistance"].toDouble(),
              1);
  EXPECT_NEAR(ride["totalDistance"].toDouble(), training.distance * 100, 1);
  EXPECT_EQ(ride["avgHeartRate"].toInt(), 131);
  // The trainer received the session's targets: control, start, 200 W, 250 W.
  const QList<QByteArray> control = bike->controlPointLog();
  ASSERT_FALSE(control.isEmpty());
  EXPECT_TRUE(control.contains(QByteArray::fromHex("05C800")));
  EXPECT_EQ(control.last(), QByteArray::fromHex("05FA00"));
}

}  // namespace
