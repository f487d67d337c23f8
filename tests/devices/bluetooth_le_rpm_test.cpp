// The cadence-slot driver: its choice of service at set-up, cadence and
// wheel speed from CSC Measurement records, the wheel circumference and the
// sensor location.

#include "devices/bluetooth_le_rpm.h"
#include "sensor_test_rig.h"
#include "trainer_ride_rig.h"  // TSimGattTable

#include <gtest/gtest.h>

namespace {

// A CSC record: flags, then wheel data (revolutions, time) and/or crank
// data (revolutions, time), as the flags say.
QByteArray csc(std::optional<std::pair<quint32, int>> wheel, std::optional<std::pair<int, int>> crank) {
  // The order of the blocks is fixed: one flags byte, then 6 bytes of wheel data, then 4 bytes of
  // crank data. With both present the record has 11 bytes and the crank data start at byte 7.
  QByteArray b;
  TBleBytes::putU8(b, (wheel ? 1 : 0) | (crank ? 2 : 0));
  // Wheel revolutions are a 32-bit counter sent low half first, while wheel time, crank
  // revolutions and crank time have 16 bits each. The wrap tests below depend on these widths.
  if (wheel) {
    TBleBytes::putU16(b, int(wheel->first & 0xFFFF));
    TBleBytes::putU16(b, int(wheel->first >> 16));
    TBleBytes::putU16(b, wheel->second);
  }
  if (crank) {
    TBleBytes::putU16(b, crank->first);
    TBleBytes::putU16(b, crank->second);
  }
  return b;
}
QByteArray crankOnly(int revs, int time) { return csc(std::nullopt, std::pair{revs, time}); }
QByteArray wheelOnly(quint32 revs, int time) { return csc(std::pair{revs, time}, std::nullopt); }

// The first crank event has no predecessor, so getRPM repeats the last cadence, which is 0 for a
// fresh object. Times count in 1/1024 s: from 1024 to 2048 is one second, so one revolution gives
// 60 rpm and two in the next second give 120.
TEST(RpmCadence, FirstEventRepeatsTheLastCadenceThenCrankEventsGiveRpm) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  EXPECT_FALSE(rpm->isRPMDevice());
  EXPECT_EQ(rpm->getRPM(crankOnly(100, 1024)), 0);  // nothing to measure against yet
  EXPECT_TRUE(rpm->isRPMDevice());
  EXPECT_EQ(rpm->getRPM(crankOnly(101, 2048)), 60);
  EXPECT_EQ(rpm->getRPM(crankOnly(103, 3072)), 120);
  // Wheel data first: the crank fields move to bytes 7 to 10.
  EXPECT_EQ(rpm->getRPM(csc(std::pair{quint32(7), 9}, std::pair{104, 4096})), 60);
}

// Differences are taken modulo 65536. Revolutions 65535 to 1 make 2, and time 64512 to 1024 makes
// 2048 ticks or 2 s, hence 60 rpm. Signed differences would turn each wrap into a negative value.
TEST(RpmCadence, CountersWrapAndGlitchesGiveNoValue) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->getRPM(crankOnly(65535, 64512));
  EXPECT_EQ(rpm->getRPM(crankOnly(1, 1024)), 60);  // 2 revolutions in 2 s, both wrapped
  // 100 revolutions in one second is a glitch, not 6000 rpm; the next event
  // is measured against it.
  EXPECT_EQ(rpm->getRPM(crankOnly(101, 2048)), -1);
  // The rejected event still became the new reference: 101 to 102 is one revolution in 1024 ticks.
  // Had the old reference of 1 stayed, this record would look like 101 revolutions in 2 s and be
  // rejected too.
  EXPECT_EQ(rpm->getRPM(crankOnly(102, 3072)), 60);
}

// The records of the fuzzing finding "04-ble-cadence-overflow": 65535
// revolutions in 1/1024 s are no cadence, and never a negative one.
TEST(RpmCadence, CrankCounterJumpWithinOneTickGivesNoValue) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  EXPECT_EQ(rpm->getRPM(hex("02 00 00 01 00")), 0);
  // 65535 revolutions in one tick come to 65535 × 60 × 1024 = 4,026,470,400 rpm, more than a
  // signed 32-bit int can hold. The range check therefore has to work on a value that has not been
  // narrowed to int yet.
  EXPECT_EQ(rpm->getRPM(hex("02 FF FF 02 00")), -1);
  EXPECT_EQ(rpm->getRPM(crankOnly(0, 1026)), 60);  // measured against the glitch: 1 revolution in 1 s
}

// A repeated event carries no new revolution, so the last cadence is held for a while before it
// becomes 0. Dropping to 0 at the first repeat would make the display flicker at low cadence, when
// several records arrive between two crank events.
TEST(RpmCadence, RepeatedCrankEventHoldsThenDecaysToZero) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->getRPM(crankOnly(10, 1024));
  ASSERT_EQ(rpm->getRPM(crankOnly(11, 2048)), 60);
  // The crank stops: the sensor sends its last event every 500 ms.
  std::vector<int> results;
  for (int i = 0; i < 7; ++i) {
    // The record stays the same, so only the rig's clock shows that time passes. The repeats at
    // 500 to 2500 ms still give 60, the one at 3000 ms gives 0.
    rig.clock.advance(500);
    results.push_back(rpm->getRPM(crankOnly(11, 2048)));
  }
  EXPECT_EQ(results, (std::vector<int>{60, 60, 60, 60, 60, 0, 0}));
  // Pedalling again: measured against the last event, no spike.
  EXPECT_EQ(rpm->getRPM(crankOnly(13, 4096)), 60);
}

// The result -2 means that the record holds no complete crank data, while -1 means that the data
// were there but gave no plausible cadence. Such records must not mark the sensor as a cadence
// device either.
TEST(RpmCadence, RecordsWithoutOrShortOfCrankDataGiveMinusTwo) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  // In turn: nothing at all, flags without data, a crank time cut to one byte, wheel data only,
  // and a full 11-byte record that lacks its last byte.
  const QByteArray cases[] = {QByteArray(), hex("02"), hex("02 6400 00"), wheelOnly(5, 100),
                              csc(std::pair{quint32(5), 100}, std::pair{1, 2}).left(10)};
  for (const QByteArray& c : cases) EXPECT_EQ(rpm->getRPM(c), -2) << c.toHex().toStdString();
  EXPECT_FALSE(rpm->isRPMDevice());
}

// getSpeed returns a sample with distance, duration and speed, or null when there is nothing to
// report. The first event gives an empty sample, since there is no earlier event to measure from.
TEST(RpmSpeed, WheelEventsGiveSamplesAndRepeatsFallToStandstill) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->setWheel("Wahoo RPM 2096");
  ASSERT_DOUBLE_EQ(rpm->wheel, 2.096);
  auto first = rpm->getSpeed(wheelOnly(1000, 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lastDistance, 0);
  EXPECT_EQ(first->millis, 0);
  EXPECT_FALSE(rpm->isSpeedDevice());  // an event at time 0 does not count
  EXPECT_EQ(rpm->getSpeed(wheelOnly(1000, 0)), nullptr);  // a repeat before any speed

  // Two revolutions of 2.096 m are 4.192 m, and 1024 ticks are 1000 ms. 4.192 m/s × 3.6 gives
  // 15.0912 km/h.
  auto moving = rpm->getSpeed(wheelOnly(1002, 1024));
  ASSERT_TRUE(moving);
  EXPECT_NEAR(moving->lastDistance, 4.192, 1e-9);
  EXPECT_EQ(moving->millis, 1000);
  EXPECT_NEAR(moving->curKmH, 15.0912, 1e-9);
  EXPECT_TRUE(moving->freeInstance);
  EXPECT_TRUE(rpm->isSpeedDevice());

  // The first repeat keeps the speed but reports no distance and no time, so that adding up the
  // samples does not count the same event twice. The second repeat brings the speed to 0, without
  // the clock having moved.
  auto repeat = rpm->getSpeed(wheelOnly(1002, 1024));
  ASSERT_TRUE(repeat);
  EXPECT_EQ(repeat->lastDistance, 0);
  EXPECT_EQ(repeat->millis, 0);
  EXPECT_NEAR(repeat->curKmH, 15.0912, 1e-9);
  auto stopped = rpm->getSpeed(wheelOnly(1002, 1024));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->curKmH, 0);
}

// Wheel revolutions wrap at 32 bits, their time at 16. From 4294967295 to 1 are 2 revolutions, or
// 4 m, and from 64512 to 1024 are 2000 ms. That makes 2 m/s or 7.2 km/h.
TEST(RpmSpeed, CountersWrapAndShortRecordsGiveNothing) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->setWheel("2000");
  rpm->getSpeed(wheelOnly(4294967295u, 64512));
  auto wrapped = rpm->getSpeed(wheelOnly(1, 1024));
  ASSERT_TRUE(wrapped);
  EXPECT_NEAR(wrapped->lastDistance, 4.0, 1e-9);  // 2 revolutions
  EXPECT_EQ(wrapped->millis, 2000);
  EXPECT_NEAR(wrapped->curKmH, 7.2, 1e-9);
  // The last case is a wheel record of 7 bytes cut to 6, so its time field is incomplete.
  for (const QByteArray& c : {QByteArray(), crankOnly(1, 2), wheelOnly(5, 100).left(6)})
    EXPECT_EQ(rpm->getSpeed(c), nullptr) << c.toHex().toStdString();
}

// Both parsers read the same records, so each needs its own previous event. With a shared one,
// getRPM(b) would make getSpeed(b) see a repeat. Here b gives 2 crank revolutions in 1 s, and 5
// wheel revolutions of 2 m in 2 s.
TEST(RpmSpeed, CadenceAndSpeedOfOneSensorAreIndependent) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->setWheel("2000");
  const QByteArray a = csc(std::pair{quint32(50), 1024}, std::pair{20, 1024});
  const QByteArray b = csc(std::pair{quint32(55), 3072}, std::pair{22, 2048});
  rpm->getRPM(a);
  rpm->getSpeed(a);
  EXPECT_EQ(rpm->getRPM(b), 120);
  auto s = rpm->getSpeed(b);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->lastDistance, 10.0, 1e-9);
  EXPECT_EQ(s->millis, 2000);
}

// The circumference in millimetres is the first number of exactly four digits that stands alone in
// the text. Brackets and hyphens may touch it, letters and further digits may not: "W2096" and
// "21050" fall back to 2.12 m, and "Speed 123 2070" skips the 123.
TEST(RpmWheel, CircumferenceFromTheSlotText) {
  const std::pair<const char*, double> cases[] = {
      {"Wahoo RPM 2096", 2.096}, {"2096", 2.096},    {"Cad 21050", 2.12},  {"W2096", 2.12},
      {"2096a", 2.12},           {"", 2.12},         {"(2105) 2096", 2.105}, {"switch-2070", 2.07},
      {"Speed 123 2070", 2.07},  {"Rpm 20961 2070", 2.07},
  };
  TSensorRig rig;
  for (const auto& [text, metres] : cases) {
    auto rpm = rig.bare<TBluetoothLERPM>();
    rpm->setWheel(text);
    EXPECT_DOUBLE_EQ(rpm->wheel, metres) << text;
  }
  // With the Zwift Click flag set the number in the text is ignored and the wheel has its set-up
  // value. The flag must be set before setWheel is called.
  auto remote = rig.bare<TBluetoothLERPM>();
  remote->isZwiftClickSensor = true;
  remote->setWheel("Click 2096");
  EXPECT_DOUBLE_EQ(remote->wheel, TBluetoothLERPM::setupWheel);
}

// Names end at 16. A higher value gives a text with the number in it, so an unexpected byte from
// the sensor never indexes past the names.
TEST(RpmLocation, SensorLocationNames) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  EXPECT_EQ(rpm->getSensorLocation(0), "Other");
  EXPECT_EQ(rpm->getSensorLocation(5), "Left Crank");
  EXPECT_EQ(rpm->getSensorLocation(16), "Chain Ring");
  EXPECT_EQ(rpm->getSensorLocation(17), "Unknown (17)");
  EXPECT_EQ(rpm->getSensorLocation(255), "Unknown (255)");
}

// ------------------------------------------------------------------- set-up

struct TKindCase {
  const char* name;
  std::vector<TSimGattTable::TService> table;
  std::atomic<bool> TBluetoothLERPM::*flag;  // null: standard sensor
  // A null UUID here or in the next field means that the driver must leave the matching
  // characteristic pointer null.
  QUuid measurement;
  QUuid second;
  QStringList lines;
};

// The driver's own order of preference decides, not the order in the device's table: in "csc
// before core" the Core service is listed first, yet the CSC service is taken.
TEST(RpmSetup, ChoosesTheFirstServiceOfTheSlotKinds) {
  const TSimGattTable::TChar location{SENSOR_LOCATION_CHARACTERISTIC, bpRead, QByteArray(1, char(5))};
  const TKindCase cases[] = {
      {"csc", {{RPM_SERVICE, {{RPM_MEASUREMENT_CHARACTERISTIC, bpNotify}, location}}}, nullptr,
       RPM_MEASUREMENT_CHARACTERISTIC, {}, {"RPM-Service found", "RPM-Characteristic found",
                                            "Request FSensorLocationGattCharact true"}},
      {"csc before core",
       {{CORE_SERVICE, {{CORE_MEASUREMENT_CHARACTERISTIC, bpNotify}}},
        {RPM_SERVICE, {{RPM_MEASUREMENT_CHARACTERISTIC, bpNotify}}}},
       nullptr, RPM_MEASUREMENT_CHARACTERISTIC, {}, {"RPM-Service found", "FSensorLocationGattCharact not found"}},
      {"moxy", {{MOXY_SERVICE, {{MOXY_CHARACTERISTIC, bpNotify}}}}, &TBluetoothLERPM::isMoxySensor,
       MOXY_CHARACTERISTIC, {}, {"Moxy-Service found", "Moxy-Characteristic found"}},
      {"train.red", {{TRAIN_RED_SERVICE, {{TRAIN_RED_CHARACTERISTIC, bpNotify}}}}, &TBluetoothLERPM::isTrainRedSensor,
       TRAIN_RED_CHARACTERISTIC, {}, {"Train.Red-Service found", "Train.Red-Characteristic found"}},
      {"core", {{CORE_SERVICE, {{CORE_MEASUREMENT_CHARACTERISTIC, bpNotify}}}}, &TBluetoothLERPM::isCoreSensor,
       CORE_MEASUREMENT_CHARACTERISTIC, {}, {"Core-Service found", "Core-Characteristic found"}},
      {"shimano",
       {{SHIMANO_SERVICE, {{SHIMANO_GEAR_CHARACTERISTIC, bpNotify}, {SHIMANO_DFLY_CHARACTERISTIC, bpNotify}}}},
       &TBluetoothLERPM::isShimanoSensor, SHIMANO_GEAR_CHARACTERISTIC, SHIMANO_DFLY_CHARACTERISTIC,
       {"Shimano-Service found", "Shimano-Di2-Gear found", "Shimano-Di2-DFly found"}},
      {"click", {{ZWIFT_CLICK_SERVICE, {{ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC, bpNotify}}}},
       &TBluetoothLERPM::isZwiftClickSensor, ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC, {},
       {"ZwiftClick-Service found", "ZwiftClick-Characteristic found"}},
      {"none", {{BATTERY_SERVICE, {{BATTERY_LEVEL_CHARACTERISTIC, bpRead}}}}, nullptr, {}, {},
       {"RPM-Service not found", "Battery-Service found"}},
  };
  // The loop compares each of these flags with the expected one, so a kind set in addition to the
  // right one fails as well. For a standard sensor the expected flag is null and all five must be
  // false.
  std::atomic<bool> TBluetoothLERPM::*const kinds[] = {&TBluetoothLERPM::isCoreSensor,
                                                       &TBluetoothLERPM::isShimanoSensor,
                                                       &TBluetoothLERPM::isZwiftClickSensor,
                                                       &TBluetoothLERPM::isTrainRedSensor,
                                                       &TBluetoothLERPM::isMoxySensor};
  quint64 address = 0xC5C000000001;
  for (const TKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSensorRig rig;
    auto* p = rig.add(std::make_unique<TSimGattTable>(address++, c.table));
    auto rpm = rig.on<TBluetoothLERPM>(p);
    rpm->isMoxySensor = true;  // a former kind is forgotten
    TLogCapture log;
    // Set-up succeeds even in the "none" case, where no measurement characteristic is found.
    ASSERT_TRUE(rpm->GetServiceAndCharacteristics());
    for (auto kind : kinds) EXPECT_EQ((*rpm.*kind).load(), kind == c.flag);
    TBleCharacteristic* m = rpm->FMeasurementGattCharact;
    EXPECT_EQ(m ? m->uuid() : QUuid(), c.measurement);
    TBleCharacteristic* second = rpm->FMeasurementGattCharact2nd;
    EXPECT_EQ(second ? second->uuid() : QUuid(), c.second);
    if (!c.measurement.isNull()) {
      EXPECT_TRUE(p->isSubscribed(c.measurement));
    }
    if (!c.second.isNull()) {
      EXPECT_TRUE(p->isSubscribed(c.second));
    }
    for (const QString& line : c.lines) EXPECT_TRUE(log.has(line)) << line.toStdString();
    EXPECT_EQ(log.starting("RPM/Core/Shimano/ZwiftClick/Train.Red-Device: ").size(), 1);
  }
}

// Set-up clears the reference event and the device mark but not the last result. Measured against
// the old event, 11 to 500 revolutions in 27952 ticks would be about 1075 rpm. The power driver
// differs here: its first event gives -1.
TEST(RpmSetup, ResetsTheEventStateButKeepsTheLastCadence) {
  TSensorRig rig;
  auto* p = rig.add(std::make_unique<TSimGattTable>(
      0xC5C000000010, std::vector<TSimGattTable::TService>{{RPM_SERVICE, {{RPM_MEASUREMENT_CHARACTERISTIC, bpNotify}}}}));
  auto rpm = rig.on<TBluetoothLERPM>(p);
  ASSERT_TRUE(rpm->GetServiceAndCharacteristics());
  EXPECT_DOUBLE_EQ(rpm->wheel, TBluetoothLERPM::setupWheel);
  rpm->getRPM(crankOnly(10, 1024));
  ASSERT_EQ(rpm->getRPM(crankOnly(11, 2048)), 60);
  // After a reconnection the first record repeats the last cadence instead
  // of being measured against the old counters.
  ASSERT_TRUE(rpm->GetServiceAndCharacteristics());
  EXPECT_FALSE(rpm->isRPMDevice());
  EXPECT_EQ(rpm->getRPM(crankOnly(500, 30000)), 60);
  EXPECT_EQ(rpm->getRPM(crankOnly(501, 31024)), 60);
}

}  // namespace
