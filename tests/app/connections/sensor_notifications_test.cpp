// Cadence, heart-rate, body-sensor, shifter and device-information
// notifications of simulated sensors in their slots: what reaches the
// riders' grids and captions, the gear requests, the tab moves, the status
// items and the maker list.

#include "app/connections/sensor_notifications.h"
#include "app/connections/slot_worker_rows.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_rpm.h"
#include "platform/ble/sim_sensor_peripherals.h"
#include "devices/local_time.h"
#include "ride_session_support.h"
#include "slots_rig.h"

#include <gtest/gtest.h>

namespace {

// Feeds raw characteristic payloads from simulated peripherals through the notification path and
// reads back what they changed. A test connects a peripheral to a rider's slot, or leaves it
// loose, and calls notify; the rig's processor hands the notification to the sensor code, which
// writes to the shared grids, labels, request flags, device list and hooks. Cadence, wheel and
// shifter data are running counters, so those tests send a first report as a baseline before the
// one that counts. Rider settings and slot connections have to be in place before the notification
// they influence.
const QString kArabicPercent = QString(QChar(0x066A));

// Adds the sensor code to the slots rig and wires it to recording hooks. Members are initialised
// in declaration order, so requests has to stand before sensors, which receives it in its
// initialiser. The lambdas capture this, so a rig must stay where it was built.
struct TSensorRig : TSlotsRig {
  TSlotRequests requests;
  TSensorNotifications sensors{processor, deviceSlots, labels, requests};
  TDeviceList deviceList;
  // Two different signals: saves counts the sensor code asking for a save, enabledSaves counts the
  // processor's callback that merely enables saving.
  int saves = 0, enabledSaves = 0;
  // One entry per move in order of arrival, true for left, so a test can check direction and
  // number together.
  std::vector<bool> tabMoves;

  TSensorRig() {
    // Without this forwarding the processor would have nobody to give these kinds to, and the
    // tests would see no effect at all.
    processor.otherKind = [this](TNotificationKind kind, const TBleNotification& n) {
      sensors.process(kind, n);
    };
    processor.deviceList = &deviceList;
    processor.enableConnectionsSave = [this] { ++enabledSaves; };
    sensors.hooks.saveConnections = [this] { ++saves; };
    sensors.hooks.moveTab = [this](bool left) { tabMoves.push_back(left); };
  }
  // Puts a strap into the rider's heart-rate slot. The slot's name label is seeded with the
  // identifier before connecting, and the device object is returned; its peripheral is reached
  // through bleDevice.
  TBluetoothLEHeartbeat* belt(int rider, quint64 address) {
    auto* p = add(std::make_unique<TSimHeartRateBelt>(address, "Belt"));
    labels.addNewElement(TDeviceSlots::controls(rider, TSlotKind::bpm).nameLabel, p->identifier());
    return connectAs<TBluetoothLEHeartbeat>(rider, TSlotKind::bpm, p);
  }
  // P picks the simulated peripheral and the remaining arguments go to its constructor, but the
  // slot device is a TBluetoothLERPM whatever P is. That is why body sensors and shifters also sit
  // in cadence slots here. Both pointers are returned: the peripheral to send from, the device to
  // inspect or configure.
  template <class P, class... A>
  std::pair<P*, TBluetoothLERPM*> sensor(int rider, TSlotKind kind, A&&... args) {
    auto* p = add(std::make_unique<P>(std::forward<A>(args)...));
    labels.addNewElement(TDeviceSlots::controls(rider, kind).nameLabel, p->identifier());
    return {p, connectAs<TBluetoothLERPM>(rider, kind, p)};
  }
  TBleDevice* bleOf(int rider, TSlotKind kind) {
    const auto lock = deviceSlots.readLock();
    return deviceSlots.device(rider, kind)->bleDevice;
  }
};

QByteArray heartRate(int bpm, bool contactLost = false) {
  QByteArray b;
  // One-byte form: a strap without skin contact sends 0.
  TBleBytes::putU8(b, 0x04);
  // Bit 0 of the flags is clear, so the value is a single byte and bpm must not exceed 255: 152
  // becomes 04 98. With contactLost the bpm argument is ignored.
  TBleBytes::putU8(b, contactLost ? 0 : bpm);
  return b;
}
// CSC Measurement: wheel data when wheel >= 0, crank data when crank >= 0.
QByteArray csc(int wheel, int wheelTime, int crank, int crankTime) {
  QByteArray b;
  // The flags tell the reader which blocks follow, so they have to agree with the two conditions
  // below: both blocks give 0x03, wheel alone 0x01.
  TBleBytes::putU8(b, (wheel >= 0 ? 0x01 : 0) | (crank >= 0 ? 0x02 : 0));
  if (wheel >= 0) {
    TBleBytes::putU16(b, wheel);
    // The wheel count is 32 bits wide on the wire. It is written as a low word and a zero high
    // word, so the helper covers counts up to 65535.
    TBleBytes::putU16(b, 0);
    TBleBytes::putU16(b, wheelTime);
  }
  if (crank >= 0) {
    TBleBytes::putU16(b, crank);
    // Event times run in 1/1024 s, for the wheel as for the crank, so a step of 1024 is one
    // second.
    TBleBytes::putU16(b, crankTime);
  }
  return b;
}
// The temperature is little-endian in bytes 1 and 2, in hundredths of a degree: 3750 is 0x0EA6 and
// becomes A6 0E. The heat strain takes byte 9 in tenths, so 15 stands for 1.5.
QByteArray coreRecord(int hundredths, int heatStrainTenths) {
  QByteArray b(10, '\0');
  b[0] = char(0x20);
  b[1] = char(hundredths & 0xFF);
  b[2] = char(hundredths >> 8);
  b[9] = char(heatStrainTenths);
  return b;
}
// The saturation is little-endian in bytes 2 and 3, in tenths of a percent: 654 is 0x028E and
// becomes 8E 02. The first two bytes stay zero.
QByteArray moxyRecord(int tenths) {
  QByteArray b(4, '\0');
  b[2] = char(tenths & 0xFF);
  b[3] = char(tenths >> 8);
  return b;
}

}  // namespace

TEST(SensorNotifications, HeartRateCellsOfTheStrap) {
  TSensorRig rig;
  auto* belt = rig.belt(1, 0xC10000000001);
  TBleDevice* ble = belt->bleDevice;
  // Contact lost: light grey "?", marked once.
  rig.notify(ble, HR_MEASUREMENT_CHARACTERISTIC, heartRate(80, true));
  EXPECT_EQ(rig.cellText(1, TRiderGrid::heartRate), "?");
  EXPECT_EQ(rig.grid1.get(TRiderGrid::heartRate, TRiderGrid::current).color, TRiderGrid::kLightGray);
  // The exchange reads the mark and clears it, so the repeated notification below can show that an
  // unchanged cell sets no new one.
  EXPECT_TRUE(rig.grid1.hasRow0Changes.exchange(false));
  rig.notify(ble, HR_MEASUREMENT_CHARACTERISTIC, heartRate(80, true));
  EXPECT_FALSE(rig.grid1.hasRow0Changes);
  // A value with and without the rider's maximum.
  for (const auto& [maxBPM, text] : {std::pair{190, "152-80" + kArabicPercent}, std::pair{0, QString("152")}}) {
    // 152 of 190 is 80 percent, which is appended to the value. A maximum of 0 means none is
    // known, and the cell then shows the bare rate.
    rig.sensors.rider(1).maxBPM = maxBPM;
    rig.notify(ble, HR_MEASUREMENT_CHARACTERISTIC, heartRate(152));
    EXPECT_EQ(rig.cellText(1, TRiderGrid::heartRate), text);
    EXPECT_EQ(rig.grid1.get(TRiderGrid::heartRate, TRiderGrid::current).value, 152);
  }
  EXPECT_TRUE(rig.grid1.hasBPM);
  EXPECT_GT(rig.searchState->bpm1LastCon.load(), 0);
  // The strap sits in rider 1's slot, so the other rider's grid must stay untouched.
  EXPECT_TRUE(rig.cellText(2, TRiderGrid::heartRate).isEmpty());
}

TEST(SensorNotifications, AHeartRateOfADeviceInNoSlotIsDropped) {
  // Declared before the rig so that it already captures while the rig is built and is destroyed
  // after it.
  TLogCapture log;
  TSensorRig rig;
  // Added as a peripheral but never connected to a slot, so the sender cannot be matched to a
  // rider.
  auto* loose = rig.add(std::make_unique<TSimHeartRateBelt>(0xC10000000002, "Loose"));
  rig.notify(loose, HR_MEASUREMENT_CHARACTERISTIC, heartRate(120));
  EXPECT_TRUE(rig.cellText(1, TRiderGrid::heartRate).isEmpty());
  EXPECT_TRUE(rig.cellText(2, TRiderGrid::heartRate).isEmpty());
  EXPECT_FALSE(log.starting("Notification of a device in no slot dropped: C10000000002").isEmpty());
}

// Counts how often incoming heart rates trigger the ERG check. The due time moves on by a fixed
// step, not from the moment of the check, so a late start is caught up one step per value. The
// counts fit values one second apart: over 0 to 29 s rider 1 is checked at 0, 10 and 20 s, rider 2
// at 0, 5, 10, 15, 20 and 25 s.
TEST(SensorNotifications, HeartRateErgChecksKeepTheirStepAndCatchUp) {
  struct Case {
    int rider;
    bool paused;
    // With 60 s the due times -60 to -10 use up six values and the one at 0 is met by the seventh.
    // The next is due at 10 s, so the eighth value triggers nothing: 7 checks.
    int gapSeconds;  // how far the check time lies behind the first value
    int values;
    int checks;
  };
  const Case cases[] = {
      {1, false, 0, 30, 3},   // every 10 s
      {2, false, 0, 30, 6},   // every 5 s
      {1, false, 60, 8, 7},   // six steps behind: one check per value, then the step
      {1, true, 0, 30, 0},    // none while paused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rider " << c.rider << " paused " << c.paused << " gap " << c.gapSeconds);
    TSensorRig rig;
    TRideFixture ride;
    ride.session->start(0, false);
    if (c.paused) ride.session->pause(nullptr);
    ride.ms = 1000;
    // Moves the rig's clock to the same moment as the ride's, one second after the start, so both
    // sides compare against one time.
    rig.clock.advance(TDateTimeUtils::toQDateTime(at(1000)).toMSecsSinceEpoch() - rig.clock.nowMs());
    // Only the rider of the case has a ride; the other one gets null.
    rig.processor.ride.training = [&](int rider) { return rider == c.rider ? ride.training : nullptr; };
    int checks = 0;
    rig.sensors.hooks.bpmErg = [] { return true; };
    rig.sensors.hooks.checkBPMERG = [&](int rider) {
      EXPECT_EQ(rider, c.rider);
      ++checks;
    };
    auto* belt = rig.belt(c.rider, 0xC20000000001);
    const TDateTime first = TLocalTime::dateOf(rig.clock.nowMs());
    // TDateTime counts in days, hence the division by the milliseconds of a day. The extra
    // millisecond puts the due time just before the first value, so that rounding cannot make that
    // check miss.
    rig.sensors.rider(c.rider).nextBPMERGCheck = first - (c.gapSeconds * 1000.0 + 1) / 86400000.0;
    for (int i = 0; i < c.values; ++i) rig.notify(belt->bleDevice, HR_MEASUREMENT_CHARACTERISTIC, heartRate(140));
    EXPECT_EQ(checks, c.checks);
    EXPECT_FALSE(ride.entries().empty());
  }
}

// A heart rate that arrives inside the trainer's own data fills the rider's cell, but it must not
// count as proof that the trainer has come back.
TEST(SensorNotifications, TheTrainersHeartRateConfirmsNoReconnect) {
  TSensorRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xC30000000001, "Bike"));
  auto* trainer = rig.connectAs<TBluetoothLETrainer>(1, TSlotKind::trainer, bike);
  trainer->useFTMSBPM = true;
  const TControlId label = TDeviceSlots::controls(1, TSlotKind::trainer).nameLabel;
  rig.labels.addNewElement(label, bike->identifier());
  // Sets up a pending reconnect: the trainer is on the waiting list and counted once. Both must be
  // unchanged after the notification.
  rig.searchState->bleUpdateConnectList.append(bike->identifier());
  rig.searchState->updateConnectTrainerDevices = 1;
  QByteArray record;
  TBleBytes::putU16(record, 0x0200);  // heart rate present
  // With bit 0 of the flags clear the record carries the speed first, so these two bytes must
  // precede the heart rate. 3000 is 30.00 km/h.
  TBleBytes::putU16(record, 3000);
  TBleBytes::putU8(record, 133);
  rig.notify(bike, INDOOR_BIKE_DATA_CHARACTERISTIC, record);
  EXPECT_EQ(rig.cellText(1, TRiderGrid::heartRate), "133");
  EXPECT_EQ(rig.searchState->updateConnectTrainerDevices, 1);
  EXPECT_EQ(rig.searchState->bleUpdateConnectList.indexOf(bike->identifier()), 0);
  // Zero means that no contact was stamped on the slot.
  EXPECT_EQ(rig.deviceSlots.slot(1, TSlotKind::trainer).lastContact.load(), 0);
}

TEST(SensorNotifications, CadenceCaptionsAndSpeedOfTheSensor) {
  TSensorRig rig;
  auto [p, sensor] = rig.sensor<TSimCscSensor>(1, TSlotKind::rpm, 0xC40000000001, "Csc");
  {
    auto d = std::make_unique<TDevice>(TDeviceType::RPM, p->identifier(), "");
    // The list entry starts with speed only. Its hasRPM flag has to be learned from the crank
    // data, which is checked at the end.
    d->hasSpeed = true;
    rig.deviceList.add(std::move(d));
  }
  TBleDevice* ble = p;
  // The first report is only the baseline. Each later one adds one crank turn in 1024 ticks, which
  // is one second and therefore 60 rpm, and ten wheel turns in the same time.
  rig.notify(ble, RPM_MEASUREMENT_CHARACTERISTIC, csc(10, 0, 10, 0));
  rig.notify(ble, RPM_MEASUREMENT_CHARACTERISTIC, csc(20, 1024, 11, 1024));
  rig.notify(ble, RPM_MEASUREMENT_CHARACTERISTIC, csc(30, 2048, 12, 2048));
  EXPECT_EQ(rig.cellText(1, TRiderGrid::cadence), "60");
  EXPECT_EQ(rig.labels.getCurrentText(TDeviceSlots::controls(1, TSlotKind::power).checkBox), "Power (Watt)");
  EXPECT_EQ(rig.labels.getCurrentText(TDeviceSlots::controls(1, TSlotKind::rpm).checkBox), "Cadence/Speed");
  EXPECT_FALSE(rig.cellText(1, TRiderGrid::speed).isEmpty());
  EXPECT_TRUE(rig.grid1.hasRPM);
  EXPECT_TRUE(rig.grid1.hasSpeed);
  EXPECT_TRUE(rig.deviceList.getDevice(TDeviceType::RPM, p->identifier(), true)->hasRPM);
  // Learning something new about the device has to make the connections page savable.
  EXPECT_GT(rig.enabledSaves, 0);
}

TEST(SensorNotifications, TheWheelCountsOnlyWithoutAPowerDevice) {
  for (const bool withPower : {false, true}) {
    SCOPED_TRACE(withPower);
    TSensorRig rig;
    auto [p, sensor] = rig.sensor<TSimCscSensor>(1, TSlotKind::rpm, 0xC50000000001, "Csc");
    // A separate meter in the power slot is enough to make the wheel data of the cadence sensor
    // irrelevant; it never sends anything itself.
    if (withPower) rig.connect(1, TSlotKind::power, rig.add(std::make_unique<TSimPowerMeter>(0xC50000000002, "Meter")));
    // A crank count of -1 leaves the crank block out, so these reports carry wheel data alone.
    rig.notify(p, RPM_MEASUREMENT_CHARACTERISTIC, csc(10, 0, -1, 0));
    rig.notify(p, RPM_MEASUREMENT_CHARACTERISTIC, csc(20, 1024, -1, 0));
    EXPECT_EQ(rig.grid1.hasSpeed.load(), !withPower);
    EXPECT_EQ(rig.cellText(1, TRiderGrid::speed).isEmpty(), withPower);
  }
}

TEST(SensorNotifications, BodySensorsWriteTheGridHeader) {
  TSensorRig rig;
  auto [core, c] = rig.sensor<TSimCoreSensor>(1, TSlotKind::rpm, 0xC60000000001, "Core");
  ASSERT_TRUE(c->isCoreSensor);
  rig.notify(core, CORE_MEASUREMENT_CHARACTERISTIC, coreRecord(3750, 15));
  EXPECT_EQ(rig.grid1.wattHeader(), QString("37.5°C/1.5"));
  EXPECT_TRUE(rig.grid1.hasCoreOrSmo2);
  // Clears the mark so that the check after the second sensor proves a change of its own.
  EXPECT_TRUE(rig.grid1.hasSpecialChanges.exchange(false));
  auto [moxy, m] = rig.sensor<TSimMuscleOxygenSensor>(1, TSlotKind::rpmII, 0xC60000000002, "Moxy",
                                                      TSimMuscleOxygenSensor::TKind::moxy);
  ASSERT_TRUE(m->isMoxySensor);
  rig.notify(moxy, MOXY_CHARACTERISTIC, moxyRecord(654));
  // The one that sent last is shown.
  EXPECT_EQ(rig.grid1.wattHeader(), "65.4%");
  EXPECT_TRUE(rig.grid1.hasSpecialChanges);
  // The function takes hundredths of a percent, whereas the record above carries tenths: 6543 is
  // 65.43 and is shown as 65.4.
  EXPECT_EQ(TSensorNotifications::smo2Header(6543), "65.4%");
  // 123456 hundredths are 1234.56, rounded to one decimal and written with a thousands separator.
  EXPECT_EQ(TSensorNotifications::coreHeader(123456, 15), "1,234.6°C/1.5");
}

TEST(SensorNotifications, ShifterButtonsShiftTheVirtualGearOrMoveTheTab) {
  struct Case {
    const char* what;
    // All three must be true for a press to become a gear request. Each of the last three rows
    // switches one of them off, and the press then moves the tab instead.
    bool virtShift, trainerVirtShift, shifterUsage;
    int button;  // 1 left/up, 2 right/down
    bool up, down;
    std::vector<bool> tabMoves;
  };
  const Case cases[] = {
      {"virtual shifting, up", true, true, true, 1, true, false, {}},
      {"virtual shifting, down", true, true, true, 2, false, true, {}},
      {"rider's shifting off", false, true, true, 1, false, false, {true}},
      {"trainer not in gear mode", true, false, true, 2, false, false, {false}},
      {"not used for shifting", true, true, false, 1, false, false, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSensorRig rig;
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xC70000000001, "Bike"));
    rig.connectAs<TBluetoothLETrainer>(1, TSlotKind::trainer, bike)->virtShift = c.trainerVirtShift;
    auto [unit, s] = rig.sensor<TSimDi2Unit>(1, TSlotKind::rpm, 0xC70000000002, "Di2");
    s->virtShifterUsage = c.shifterUsage;
    rig.sensors.rider(1).virtShift = c.virtShift;
    // The unit's counters as it starts, then one press.
    QByteArray start(3, '\0');
    // Each button has a running counter, and a press shows as a change of it. The first report
    // only sets the starting values.
    start[1] = char(240);
    start[2] = char(240);
    rig.notify(unit, SHIMANO_DFLY_CHARACTERISTIC, start);
    QByteArray press = start;
    // The button number is also the byte index of its counter: button 1 raises byte 1 from 240 to
    // 241 and leaves byte 2 alone.
    press[c.button] = char(241);
    rig.notify(unit, SHIMANO_DFLY_CHARACTERISTIC, press);
    EXPECT_EQ(rig.requests.doZwiftClickActionUp1.load(), c.up);
    EXPECT_EQ(rig.requests.doZwiftClickActionDown1.load(), c.down);
    EXPECT_EQ(rig.tabMoves, c.tabMoves);
    EXPECT_FALSE(rig.requests.doZwiftClickActionUp2);
  }
}

TEST(SensorNotifications, ANoPressOnlyStampsAndAShifterInNoSlotIsDropped) {
  TSensorRig rig;
  auto [unit, s] = rig.sensor<TSimDi2Unit>(1, TSlotKind::rpm, 0xC80000000001, "Di2");
  // The counters as the unit starts them: no new press.
  QByteArray same(3, char(240));
  same[0] = 0;
  rig.notify(unit, SHIMANO_DFLY_CHARACTERISTIC, same);
  // The same counters again differ in nothing from the baseline, so no press is seen, yet the
  // slot's last contact is still stamped.
  rig.notify(unit, SHIMANO_DFLY_CHARACTERISTIC, same);
  EXPECT_TRUE(rig.tabMoves.empty());
  EXPECT_GT(rig.deviceSlots.slot(1, TSlotKind::rpm).lastContact.load(), 0);
  // A remote nobody put into a slot neither shifts nor moves.
  auto* loose = rig.add(std::make_unique<TSimClickRemote>(0xC80000000002, "Click"));
  // Switched on so that the missing request can only come from the missing slot, not from the
  // rider's setting.
  rig.sensors.rider(2).virtShift = true;
  rig.notify(loose, ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC, QByteArray(1, char(1)));
  EXPECT_TRUE(rig.tabMoves.empty());
  EXPECT_FALSE(rig.requests.doZwiftClickActionUp2 || rig.requests.doZwiftClickActionDown2);
}

TEST(SensorNotifications, TheGearStateReachesTheOverlayOnlyWhenItChanged) {
  TSensorRig rig;
  int shown = 0;
  rig.sensors.hooks.displayGearRect = [&](const TIntegerList& gears) {
    EXPECT_GE(gears.count(), 4);
    ++shown;
  };
  auto [unit, s] = rig.sensor<TSimDi2Unit>(1, TSlotKind::rpm, 0xC90000000001, "Di2");
  // A full report with the gear state in bytes 3 to 6. It is sent twice unchanged, and the overlay
  // hook may run for the first one only.
  QByteArray report(17, '\0');
  report[3] = 1;
  report[4] = 2;
  report[5] = 5;
  report[6] = 11;
  report[13] = report[14] = report[15] = report[16] = char(0xFF);
  rig.notify(unit, SHIMANO_GEAR_CHARACTERISTIC, report);
  rig.notify(unit, SHIMANO_GEAR_CHARACTERISTIC, report);
  EXPECT_EQ(shown, 1);
}

TEST(SensorNotifications, BatteryLocationAndRangesFillTheirStatusItems) {
  TSensorRig rig;
  auto* belt = rig.belt(1, 0xCA0000000001);
  const TControlId status = TDeviceSlots::controls(1, TSlotKind::bpm).statusLabel;
  // Status texts are fields separated by slashes. The battery level goes into the third field, so
  // the empty second one leaves two slashes in a row.
  rig.labels.addNewElement(status, "connected");
  rig.notify(belt->bleDevice, BATTERY_LEVEL_CHARACTERISTIC, QByteArray(1, char(85)));
  EXPECT_EQ(rig.labels.getCurrentText(status), "connected//85%");
  // Ranges of the trainer: a power range replaces a speed range.
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xCA0000000002, "Bike"));
  rig.connectAs<TBluetoothLETrainer>(1, TSlotKind::trainer, bike);
  const TControlId trainerStatus = TDeviceSlots::controls(1, TSlotKind::trainer).statusLabel;
  QByteArray speed, power;
  // Each range is minimum, maximum and step. Speed counts in hundredths of a km/h, so 6000 is 60
  // km/h; power counts in watts.
  for (int v : {0, 6000, 10}) TBleBytes::putU16(speed, v);
  for (int v : {0, 2000, 1}) TBleBytes::putU16(power, v);
  rig.notify(bike, SPEED_RANGE_CHARACTERISTIC, speed);
  // Reads the fourth field, which both kinds of range share; that is why the later power range
  // overwrites the speed range.
  const QString afterSpeed = rig.labels.getCurrentText(trainerStatus).section('/', 3, 3);
  EXPECT_FALSE(afterSpeed.isEmpty());
  rig.notify(bike, POWER_RANGE_CHARACTERISTIC, power);
  const QString afterPower = rig.labels.getCurrentText(trainerStatus).section('/', 3, 3);
  EXPECT_FALSE(afterPower.isEmpty());
  EXPECT_NE(afterPower, afterSpeed);
  // Battery levels are not shown for trainers; an unknown sender changes nothing.
  rig.notify(bike, BATTERY_LEVEL_CHARACTERISTIC, QByteArray(1, char(50)));
  EXPECT_FALSE(rig.labels.getCurrentText(trainerStatus).contains("50%"));
  auto* loose = rig.add(std::make_unique<TSimHeartRateBelt>(0xCA0000000003, "Loose"));
  rig.notify(loose, BATTERY_LEVEL_CHARACTERISTIC, QByteArray(1, char(10)));
  EXPECT_EQ(rig.labels.getCurrentText(status), "connected//85%");
}

TEST(SensorNotifications, TheMakerPrefixesTheSlotOnceAndIsSavedOnce) {
  // The name goes through two stages: blanks are removed first, then the brand is looked up from
  // the cleaned form. A name without a special brand, such as Elite, comes back as it is.
  EXPECT_EQ(TSensorNotifications::cleanManufacturerName("Wahoo Fitness"), "WahooFitness");
  EXPECT_EQ(TSensorNotifications::brandOf("WahooFitness"), "Wahoo");
  EXPECT_EQ(TSensorNotifications::brandOf("Saris"), "CycleOps/Saris");
  EXPECT_EQ(TSensorNotifications::brandOf("Elite"), "Elite");
  TSensorRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xCB0000000001, "Trainer X"));
  auto* trainer = rig.connectAs<TBluetoothLETrainer>(1, TSlotKind::trainer, bike);
  const TSlotControls t = TDeviceSlots::controls(1, TSlotKind::trainer);
  const TSlotControls p = TDeviceSlots::controls(1, TSlotKind::power);
  rig.labels.addNewElement(t.nameLabel, "Trainer X");
  rig.labels.addNewElement(t.combo, "Trainer X (" + bike->identifier() + ")");
  // The trainer is also the rider's power device.
  rig.labels.addNewElement(p.nameLabel, "Trainer X");
  rig.labels.addNewElement(p.combo, "Trainer X (" + bike->identifier() + ")");
  // The second round meets texts that already carry the brand. It must neither prefix them again
  // nor ask for another save.
  for (int i = 0; i < 2; ++i) rig.notify(bike, MANUFACTURER_CHARACTERISTIC, QByteArray("Wahoo Fitness"));
  EXPECT_EQ(rig.labels.getCurrentText(t.nameLabel), "Wahoo Trainer X");
  EXPECT_EQ(rig.labels.getCurrentText(t.combo), "Wahoo Trainer X (" + bike->identifier() + ")");
  EXPECT_EQ(rig.labels.getCurrentText(p.nameLabel), "Wahoo Trainer X");
  EXPECT_EQ(rig.labels.getCurrentText(p.combo), "Wahoo Trainer X (" + bike->identifier() + ")");
  EXPECT_EQ(rig.saves, 1);
  // The brand is kept under the device identifier, so it does not depend on the slot or on the
  // displayed name.
  EXPECT_EQ(rig.manager->manufacturerList.value(bike->identifier()).value_or(""), "Wahoo");
  EXPECT_EQ(trainer->manufacturer.get(), "Wahoo");
}
