// Simulated sensors connected through the manager, the device objects and
// the queue: every notification reaches the device connections with its
// arrival time and is decoded by the driver of its device, as the main
// window does, into what a ride records.

#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/fitness_machine_speed.h"
#include "platform/ble/sim_sensor_peripherals.h"
#include "platform/ble/sim_trainers.h"
#include "sensor_test_rig.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

// The device connections' part: drivers by device, decoded values in order.
class TSensorRide : public ::testing::Test {
protected:
  // Declared first and so destroyed last: the drivers hold on to its manager.
  TSensorRig rig;
  // One text per decoded value, in order of arrival, with a prefix such as "HR " or "GEAR " that
  // the tests filter by.
  QStringList values;
  std::map<QString, std::unique_ptr<TMyBluetoothLE>> drivers;  // by identifier
  // Filled for power drivers alone, under the same identifier. Declared after drivers, so each
  // calculator goes before the driver it was built on.
  std::map<QString, std::unique_ptr<TFitnessMachineSpeed>> speeds;

  // The queue hands each entry over right after it arrived: its arrival
  // time is the clock's time.
  void SetUp() override {
    // From here on each processed notification runs through decode() while the rig runs, so the
    // tests need only look at values afterwards.
    rig.connections.onProcess = [this](const TProcessed& p) { decode(rig.now(), p.identifier, p.uuid, p.value); };
  }

  // Creates the driver for p, registers it and then runs its discovery. The map owns the driver;
  // the returned pointer is valid until the test ends.
  template <class T>
  T* connect(TSimPeripheral* p, const QString& sport = QString()) {
    auto driver = rig.on<T>(p);
    // Taken before the move below, which leaves driver empty.
    T* raw = driver.get();
    // Compiled for the power driver only, the type from which a speed calculator is built. Sport
    // and trainer setting are in place before discovery starts.
    if constexpr (std::is_same_v<T, TBluetoothLEPower>) {
      raw->sportType = sport;
      raw->noTrainerConfigured = true;
      speeds[p->identifier()] = std::make_unique<TFitnessMachineSpeed>(*raw);
    }
    // Registered before discovery: decode() drops values from a sender that it cannot find, and
    // some may arrive as soon as the driver has subscribed.
    drivers[p->identifier()] = std::move(driver);
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a pointer
    // does not allow.
    EXPECT_TRUE(raw->GetServiceAndCharacteristics());
    return raw;
  }

  // The prefix is a regular expression anchored at the start, so "RPM \\d" finds cadences but not
  // "RPM at Rear Wheel".
  QStringList starting(const QString& prefix) const { return values.filter(QRegularExpression("^" + prefix)); }

private:
  // Chooses the driver by sender, the decoder by the driver's type and then by characteristic.
  // Combinations without a branch add nothing.
  void decode(TDateTime date, const QString& sender, const QString& uuid, const QByteArray& v) {
    auto is = [&](const QUuid& u) { return uuid == bleBracedUuid(u); };
    // count() comes first because operator[] would insert an empty driver for an unknown sender. A
    // null driver fails the casts below, so its value is dropped.
    TMyBluetoothLE* driver = drivers.count(sender) ? drivers[sender].get() : nullptr;
    if (auto* hr = dynamic_cast<TBluetoothLEHeartbeat*>(driver)) {
      if (is(HR_MEASUREMENT_CHARACTERISTIC) && hr->getHeartRate(v) >= 0) values << "HR " + QString::number(hr->getHeartRate(v));
      if (is(BODY_SENSOR_LOCATION_CHARACTERISTIC)) values << "HR at " + hr->getSensorLocation(quint8(v[0]));
    } else if (auto* rpm = dynamic_cast<TBluetoothLERPM*>(driver)) {
      decodeSlot(*rpm, date, uuid, v);
    } else if (auto* power = dynamic_cast<TBluetoothLEPower*>(driver)) {
      // Present for every power driver, as connect() fills both maps.
      TFitnessMachineSpeed& speed = *speeds[sender];
      if (is(TREADMILL_DATA_CHARACTERISTIC)) {
        // A record that yields no speed adds no entry, hence the check before s is used.
        if (auto s = speed.getSpeedForTreadmill(date, v))
          values << QString("RUN %1 km/h %2 m %3 %").arg(s->curKmH).arg(s->lastDistance, 0, 'f', 2).arg(speed.getClimbForTreadmill(v));
      }
      if (is(ROWER_DATA_CHARACTERISTIC)) {
        if (auto s = speed.getSpeedForRower(date, v))
          values << QString("ROW %1 km/h %2 m %3 W").arg(s->curKmH).arg(s->lastDistance, 0, 'f', 2).arg(power->getWatt(date, v));
      }
    }
  }

  // Decodes what the cadence driver handles; that one type serves speed, gear, button, oxygen and
  // temperature sensors.
  void decodeSlot(TBluetoothLERPM& rpm, TDateTime date, const QString& uuid, const QByteArray& v) {
    auto is = [&](const QUuid& u) { return uuid == bleBracedUuid(u); };
    if (is(RPM_MEASUREMENT_CHARACTERISTIC)) {
      values << "RPM " + QString::number(rpm.getRPM(v));
      // One notification can add two entries, as cadence and speed share the characteristic. The
      // speed entry appears only if the decoder returns one.
      if (auto s = rpm.getSpeed(v)) values << QString("SPEED %1").arg(s->curKmH, 0, 'f', 1);
    } else if (is(SENSOR_LOCATION_CHARACTERISTIC)) {
      values << "RPM at " + rpm.getSensorLocation(quint8(v[0]));
    } else if (is(SHIMANO_GEAR_CHARACTERISTIC)) {
      // False asks for changes only, so a repeated gear gives null and no entry.
      if (auto gear = rpm.getShimanoGear(v, false)) {
        QStringList g;
        for (qint64 x : gear->values()) g << QString::number(x);
        values << "GEAR " + g.join(",");
      }
    } else if (is(SHIMANO_DFLY_CHARACTERISTIC)) {
      values << "DFLY " + QString::number(rpm.getShimanoAction(v));
    } else if (is(ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC)) {
      // Messages without a press are recorded too, as "CLICK 0"; the expected list below counts on
      // that.
      values << "CLICK " + QString::number(rpm.getZwiftClick(date, v));
    } else if (is(MOXY_CHARACTERISTIC) || is(TRAIN_RED_CHARACTERISTIC)) {
      // Both makers share this branch; the flag set at discovery tells the driver which format to
      // read.
      values << "SMO2 " + QString::number(rpm.getMuscleOxygen(v));
    } else if (is(CORE_MEASUREMENT_CHARACTERISTIC)) {
      const TIntegerList core = rpm.getCore(v);
      values << "CORE " + QString::number(core.getValue(0)) + "/" + QString::number(core.getValue(1));
    }
  }
};

TEST_F(TSensorRide, HeartRateBeltAndBodySensors) {
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0x5E5000000001, "Belt"));
  belt->setHeartRate(131);
  auto* moxy = rig.add(std::make_unique<TSimMuscleOxygenSensor>(0x5E5000000002, "Moxy", TSimMuscleOxygenSensor::TKind::moxy));
  auto* red = rig.add(
      std::make_unique<TSimMuscleOxygenSensor>(0x5E5000000003, "Red", TSimMuscleOxygenSensor::TKind::trainRed));
  auto* core = rig.add(std::make_unique<TSimCoreSensor>(0x5E5000000004, "Core"));
  connect<TBluetoothLEHeartbeat>(belt);
  EXPECT_TRUE(connect<TBluetoothLERPM>(moxy)->isMoxySensor);
  EXPECT_TRUE(connect<TBluetoothLERPM>(red)->isTrainRedSensor);
  EXPECT_TRUE(connect<TBluetoothLERPM>(core)->isCoreSensor);
  rig.run(5000);
  // 37.05 °C is 98.69 °F, which converts back to exactly 3705, so the switch of unit must not show
  // in the values.
  core->setTemperature(37.05, true);  // the sensor switched to Fahrenheit
  // Makes the sensor leave out its heat strain, which turns 3705/25 into 3705/-1.
  core->setHeatStrain(-1);
  red->setSmO2(48.25f);
  rig.run(3000);

  EXPECT_EQ(starting("HR at"), QStringList{"HR at Chest"});
  EXPECT_GE(starting("HR ").size(), 8);
  // Every rate starting with 1 must be 131, so a wrong value such as 130 would make the counts
  // differ.
  EXPECT_EQ(values.count("HR 131"), starting("HR 1").size());
  EXPECT_GE(values.count("SMO2 6530"), 12);  // Moxy all along, Train.Red at first
  EXPECT_GE(values.count("SMO2 4825"), 2);
  EXPECT_GE(values.count("CORE 3705/25"), 4);
  EXPECT_GE(values.count("CORE 3705/-1"), 2);
  EXPECT_TRUE(starting("SMO2 -1").isEmpty() && starting("CORE -1").isEmpty()) << values.join(" | ").toStdString();
}

TEST_F(TSensorRide, CadenceAndSpeedSensor) {
  auto* csc = rig.add(std::make_unique<TSimCscSensor>(0x5E5000000010, "CSC"));
  csc->setSpeedKmh(30);
  csc->setCadence(90);
  auto* rpm = connect<TBluetoothLERPM>(csc);
  // Set before the first measurement arrives, since the wheel is needed to turn revolutions into a
  // speed.
  rpm->setWheel("CSC 2105");
  rig.run(12000);
  ASSERT_GE(starting("RPM \\d").size(), 10);
  EXPECT_EQ(starting("RPM at"), QStringList{"RPM at Rear Wheel"});
  // No spike anywhere: from the stored 0 straight to the pedalling cadence.
  for (const QString& v : starting("RPM \\d")) EXPECT_LE(v.mid(4).toInt(), 96) << v.toStdString();
  const QStringList speeds = starting("SPEED");
  // Also guards the calls of last() below, which need a list that is not empty.
  ASSERT_GE(speeds.size(), 10);
  EXPECT_NEAR(speeds.last().mid(6).toDouble(), 30.0, 1.0);
  EXPECT_NEAR(starting("RPM \\d").last().mid(4).toInt(), 90, 3);
  EXPECT_TRUE(rpm->isRPMDevice());
  EXPECT_TRUE(rpm->isSpeedDevice());

  // The rider stops pedalling and rolls to a halt: cadence and speed fall to 0.
  csc->setCadence(0);
  csc->setSpeedKmh(0);
  // Long enough for the driver to accept that the counters stand still and to report 0.
  rig.run(8000);
  EXPECT_EQ(starting("RPM \\d").last(), "RPM 0");
  EXPECT_EQ(starting("SPEED").last(), "SPEED 0.0");
}

TEST_F(TSensorRide, GearUnitButtonsAndClickRemote) {
  auto* di2 = rig.add(std::make_unique<TSimDi2Unit>(0x5E5000000020, "Di2"));
  auto* click = rig.add(std::make_unique<TSimClickRemote>(0x5E5000000021, "Click"));
  EXPECT_TRUE(connect<TBluetoothLERPM>(di2)->isShimanoSensor);
  EXPECT_TRUE(connect<TBluetoothLERPM>(click)->isZwiftClickSensor);
  rig.run(1000);
  di2->setGear(2, 2, 12, 12, 5, 17);
  rig.run(500);
  di2->setGear(2, 2, 11, 12, 5, 17);
  rig.run(500);
  di2->setGear(2, 2, 11, 12, 5, 17);  // the same gear again is no news
  rig.run(500);
  di2->pressLeft();
  rig.run(500);
  di2->pressRight();
  rig.run(500);
  click->pressUp();
  click->pressDown();  // sent 250 ms after the first: a bounce
  rig.run(1000);
  click->pressDown();
  rig.run(1000);

  EXPECT_EQ(starting("GEAR"), (QStringList{"GEAR 2,2,12,12,52,11", "GEAR 2,2,11,12,52,12"}));
  EXPECT_EQ(starting("DFLY"), (QStringList{"DFLY 1", "DFLY 2"}));
  // The bounce reaches the driver and is recorded as 0. The later down press counts, because it
  // comes a second after the bounce.
  EXPECT_EQ(starting("CLICK"), (QStringList{"CLICK 2", "CLICK 0", "CLICK 1"}));
}

TEST_F(TSensorRide, TreadmillAndRower) {
  auto* run = rig.add(std::make_unique<TSimFtmsTreadmill>(0x5E5000000030, "Run"));
  auto* row = rig.add(std::make_unique<TSimFtmsRower>(0x5E5000000031, "Row"));
  // 120 is the pace in seconds per 500 m: 500 / 120 = 4.17 m/s, or 15 km/h. 220 is the power in
  // watts; both return in the last line of the test.
  row->setStroke(30, 220, 120);
  connect<TBluetoothLEPower>(run, "Run");
  EXPECT_TRUE(connect<TBluetoothLEPower>(row, "Rower")->isRower);
  rig.run(1000);
  // The belt runs at 10 km/h on a 1.5 % decline.
  TBleCharacteristic* control = run->findCharacteristic(TRAINER_SERVICE_STANDARD, POWER_WRITE_FTMS);
  ASSERT_TRUE(control);
  // The FTMS order: take control (00), start (07), then set the targets. E8 03 is 1000 hundredths,
  // or 10 km/h; F1 FF is -15 tenths, or -1.5 %.
  for (const char* command : {"00", "07", "02 E803", "03 F1FF"}) ASSERT_TRUE(rig.sim.write(run, control, hex(command), true));
  rig.run(6000);

  const QStringList runs = starting("RUN");
  ASSERT_GE(runs.size(), 5);
  // 10 km/h is 2.78 m/s, so the distance is that of one second, the time between two
  // notifications, not the total.
  EXPECT_EQ(runs.last(), "RUN 10 km/h 2.78 m -1.5 %");
  const QStringList rows = starting("ROW");
  ASSERT_GE(rows.size(), 5);
  EXPECT_EQ(rows.last(), "ROW 15 km/h 4.17 m 220 W");
}

}  // namespace
