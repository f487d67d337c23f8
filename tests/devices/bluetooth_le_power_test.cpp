// Power-device parsers: Cycling Power power, balance with the one-leg
// decision, crank cadence (first value, repeats, wrap), CSC cadence, and
// examples of Indoor Bike Data and Rower Data.

#include "trainer_test_support.h"

#include "devices/ble_bytes.h"
#include "devices/bluetooth_le_power.h"
#include "devices/driver_clock.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct TPowerRig : TTrainerRig {
  std::unique_ptr<TBluetoothLEPower> power(bool ftms) {
    auto p = std::make_unique<TBluetoothLEPower>(&manager, "0000000000AA", nullptr, QString(), nullptr,
                                                 TProvider::STANDARD);
    p->useFitnessMachine = ftms;
    return p;
  }
};

TDateTime at(qint64 ms) { return TDriverClock::dateOf(1'700'000'000'000 + ms); }

// A Cycling Power record: flags, power, then the fields the flags name.
QByteArray cpRecord(int flags, int watt, int cranks = -1, int time = -1, int balance = -1) {
  QByteArray b;
  TBleBytes::putU16(b, flags);
  TBleBytes::putU16(b, watt);
  if (flags & 0x01) TBleBytes::putU8(b, balance);
  if (flags & 0x04) TBleBytes::putU16(b, 0x1234);  // torque
  if (flags & 0x10) b += hex("0102030405 06");      // wheel revolutions and time
  if (flags & 0x20) {
    TBleBytes::putU16(b, cranks);
    TBleBytes::putU16(b, time);
  }
  return b;
}

TEST(PowerParsers, CyclingPowerWatts) {
  TPowerRig rig;
  auto p = rig.power(false);
  struct Case {
    QByteArray data;
    int watt;
  };
  const Case cases[] = {
      {cpRecord(0x20, 200, 1, 1), 200},
      {cpRecord(0x35, 350, 1, 1, 100), 350},
      {hex("2000FFFF0100"), -1},  // 65535 (also a negative power) is out of range
      {hex("00001027"), 10000},
      {hex("00001127"), -1},
      {hex("0000C8"), -2},  // too short
      {QByteArray(), -2},
  };
  for (const Case& c : cases) EXPECT_EQ(p->getWatt(at(0), c.data), c.watt) << c.data.toHex().constData();
}

TEST(PowerParsers, OneLegDecisionOnTheFirstRecord) {
  struct Case {
    int location;   // sensor location read before the first record (-1: none)
    QByteArray first;
    int balance, halfPowerValue;
  };
  const Case cases[] = {
      {7, cpRecord(0x20, 100, 1, 1), -1, 1},          // left pedal, no balance: one leg
      {8, cpRecord(0x21, 100, 1, 1, 96), 96, 0},      // right pedal with balance: both
      {5, cpRecord(0x20, 100, 1, 1), -1, 0},          // crank
      {-1, cpRecord(0x20, 100, 1, 1), -1, 0},
      {17, cpRecord(0x20, 100, 1, 1), -1, 0},         // unknown location
      {7, hex("01"), -1, 1},                          // garbled record
  };
  for (const Case& c : cases) {
    TLogCapture log;
    TPowerRig rig;
    auto p = rig.power(false);
    if (c.location >= 0) p->getSensorLocation(c.location);
    EXPECT_EQ(p->getBalance(c.first), c.balance) << c.location;
    EXPECT_EQ(p->halfPowerValue, c.halfPowerValue) << c.location;
    // Decided once: a later record changes nothing.
    p->getBalance(cpRecord(0x21, 100, 1, 1, 90));
    EXPECT_EQ(p->halfPowerValue, c.halfPowerValue) << c.location;
    EXPECT_EQ(log.starting("HalfPowerValue send for ").size(), c.halfPowerValue == 1 ? 1 : 0);
  }
  TPowerRig rig;
  auto p = rig.power(false);
  EXPECT_EQ(p->getSensorLocation(17), "Unknown (17)");
  EXPECT_EQ(p->halfPowerValue, -1);
  auto f = rig.power(true);
  EXPECT_EQ(f->getBalance(cpRecord(0x21, 100, 1, 1, 90)), -1);  // FTMS has no balance
  EXPECT_EQ(f->halfPowerValue, -1);
}

TEST(PowerParsers, CrankCadenceFromCyclingPower) {
  TPowerRig rig;
  auto p = rig.power(false);
  struct Step {
    qint64 ms;
    int cranks, time, rpm;
  };
  const Step steps[] = {
      {0, 100, 1024, -1},     // first record after discovery: nothing to measure against
      {1000, 101, 2048, 60},
      {1250, 101, 2048, 60},  // repeats of the same event: the last cadence
      {1500, 101, 2048, 60},
      {1750, 101, 2048, 60},
      {2000, 101, 2048, 60},
      {2250, 101, 2048, 60},  // fifth repeat, but less than 3 s since the event
      {4100, 101, 2048, 0},   // then 0
      {5000, 103, 4096, 60},
      {6000, 0xFFFF, 5120, -1},  // 65532 revolutions in one second: out of range
      {7000, 0, 6144, 60},       // wrap from 65535 to 0 counts as one
      {8000, 2, 7168, 120},
  };
  for (const Step& s : steps)
    EXPECT_EQ(p->getRPM(at(s.ms), cpRecord(0x20, 150, s.cranks, s.time), false), s.rpm) << s.ms;
  // Fields before the crank data move it.
  auto q = rig.power(false);
  q->getRPM(at(0), cpRecord(0x35, 150, 10, 1000, 100), false);
  EXPECT_EQ(q->getRPM(at(1000), cpRecord(0x35, 150, 12, 2024, 100), false), 120);
  EXPECT_EQ(q->getRPM(at(1000), cpRecord(0x01, 150, 0, 0, 100), false), -2);
  EXPECT_EQ(q->getRPM(at(1000), cpRecord(0x20, 150, 12, 2024).left(7), false), -2);
}

TEST(PowerParsers, BkoolMeterReadsFixedPositionsAndScale) {
  TPowerRig rig;
  auto p = rig.power(false);
  p->setManufacturer("BKOOL Smart");
  EXPECT_TRUE(p->isBkool);
  // Cranks at byte 4, time at byte 8, scaled by 2.4 instead of 60.
  auto record = [](int cranks, int time) {
    QByteArray b = hex("2000C800");
    TBleBytes::putU16(b, cranks);
    TBleBytes::putU16(b, 0);
    TBleBytes::putU16(b, time);
    return b;
  };
  p->getRPM(at(0), record(10, 1000), false);
  EXPECT_EQ(p->getRPM(at(1000), record(60, 2024), false), 120);  // 50 × 2.4
}

TEST(PowerParsers, CscCadence) {
  TPowerRig rig;
  auto p = rig.power(false);
  auto csc = [](int flags, int cranks, int time) {
    QByteArray b;
    TBleBytes::putU8(b, flags);
    if (flags & 1) b += hex("0A00000000 10");
    TBleBytes::putU16(b, cranks);
    TBleBytes::putU16(b, time);
    return b;
  };
  EXPECT_EQ(p->getRPMForCSP(csc(0x03, 5000, 30000)), -1);  // first record: no spike
  EXPECT_EQ(p->getRPMForCSP(csc(0x03, 5001, 31024)), 60);
  EXPECT_EQ(p->getRPMForCSP(csc(0x02, 5003, 32048)), 120);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p->getRPMForCSP(csc(0x02, 5003, 32048)), 120);
  EXPECT_EQ(p->getRPMForCSP(csc(0x02, 5003, 32048)), 0);
  EXPECT_EQ(p->getRPMForCSP(csc(0x02, 5020, 32100)), -1);  // implausible
  EXPECT_EQ(p->getRPMForCSP(csc(0x01, 0, 0)), -2);
  EXPECT_EQ(p->getRPMForCSP(hex("0201")), -2);
}

// A first crank event is measured against nothing, whatever its time: one
// at time 0 used to repeat the last cadence (of an earlier connection, too)
// and cost the next event its value. Later a time of 0 is just a wrapped
// time.
TEST(PowerParsers, FirstCrankEventAtTimeZeroGivesNoValue) {
  TPowerRig rig;
  auto cp = rig.power(false);
  cp->lastResultRPM = 90;  // the last cadence before a reconnect
  EXPECT_EQ(cp->getRPM(at(0), cpRecord(0x20, 150, 500, 0), false), -1);
  EXPECT_EQ(cp->getRPM(at(1000), cpRecord(0x20, 150, 501, 1024), false), 60);
  EXPECT_EQ(cp->getRPM(at(60000), cpRecord(0x20, 150, 560, 64512), false), 57);  // 59 in 62 s
  EXPECT_EQ(cp->getRPM(at(61000), cpRecord(0x20, 150, 561, 0), false), 60);  // time wrapped to 0
  EXPECT_EQ(cp->getRPM(at(62000), cpRecord(0x20, 150, 562, 1024), false), 60);

  auto csc = rig.power(false);
  csc->lastResultRPM = 90;
  EXPECT_EQ(csc->getRPMForCSP(hex("02 F401 0000")), -1);
  EXPECT_EQ(csc->getRPMForCSP(hex("02 F501 0004")), 60);
}

// Crank counters that jump within one tick (1/1024 s) give a cadence of
// billions: no value, never a negative number. The records are those of the
// fuzzing finding "04-ble-cadence-overflow".
TEST(PowerParsers, CrankCounterJumpWithinOneTickGivesNoValue) {
  TPowerRig rig;
  auto cp = rig.power(false);
  EXPECT_EQ(cp->getRPM(at(0), hex("20 00 64 00 00 00 01 00"), false), -1);
  EXPECT_EQ(cp->getRPM(at(1), hex("20 00 64 00 FF FF 02 00"), false), -1);
  auto csc = rig.power(false);
  EXPECT_EQ(csc->getRPMForCSP(hex("02 00 00 01 00")), -1);
  EXPECT_EQ(csc->getRPMForCSP(hex("02 FF FF 02 00")), -1);
  // A BKOOL meter scales by 2.4, which overflows the same way.
  auto bkool = rig.power(false);
  bkool->setManufacturer("BKOOL");
  EXPECT_EQ(bkool->getRPM(at(0), hex("20 00 64 00 00 00 00 00 01 00"), false), -1);
  EXPECT_EQ(bkool->getRPM(at(1), hex("20 00 64 00 FF FF 00 00 02 00"), false), -1);
}

// ---- FTMS records (every flag combination: ftms_record_layout_test.cpp)

TEST(PowerParsers, IndoorBikeDataExamples) {
  TPowerRig rig;
  auto p = rig.power(true);
  // Speed, cadence and power: cadence at byte 4, power at byte 6.
  const QByteArray speed = hex("4400 B80B B400 FA00");
  EXPECT_EQ(p->getRPM(at(0), speed, false), 90);
  EXPECT_EQ(p->getWatt(at(0), speed), 250);
  // No speed: cadence at byte 2.
  EXPECT_EQ(p->getRPM(at(0), hex("4500 B400 FA00"), false), 90);
  // Heart rate after cadence and power.
  EXPECT_EQ(p->getBPM(hex("4502 B400 FA00 8C")), 140);
  EXPECT_EQ(p->getBPM(hex("4402 B80B B400 FA00 8C")), 140);
  EXPECT_EQ(p->getBPM(hex("4502 B400 FA00 FF")), -1);
  EXPECT_EQ(p->getBPM(hex("4500 B400 FA00")), -2);
  EXPECT_TRUE(p->hasBPM);
  EXPECT_EQ(p->getWatt(at(0), hex("4400 B80B B400 FFFF")), -1);  // negative power
  auto cp = rig.power(false);
  EXPECT_EQ(cp->getBPM(hex("4502 B400 FA00 8C")), -2);  // read through Cycling Power
}

TEST(PowerParsers, RowerStandstillAndMissingPace) {
  TPowerRig rig;
  auto p = rig.power(true);
  p->isRower = true;
  // Flags 2C 00: distance, pace and power; pace 100 s/500 m (one metre in 0.2 s).
  auto record = [](int distance, int pace, int watt) {
    QByteArray b = hex("2C00 34 0A00");  // stroke rate 26, stroke count
    b += QByteArray(1, char(distance & 0xFF)) + QByteArray(1, char(distance >> 8)) + QByteArray(1, '\0');
    TBleBytes::putU16(b, pace);
    TBleBytes::putU16(b, watt);
    return b;
  };
  EXPECT_EQ(p->getWatt(at(0), record(500, 100, 180)), 180);
  EXPECT_EQ(p->getRPM(at(0), record(500, 100, 180), false), 26);
  EXPECT_EQ(p->getWatt(at(700), record(500, 100, 180)), 180);   // within 0.2 s + 0.5 s
  EXPECT_EQ(p->getWatt(at(1401), record(500, 100, 180)), 0);    // no movement for longer
  EXPECT_EQ(p->getRPM(at(1401), record(500, 100, 180), false), 0);
  EXPECT_EQ(p->getWatt(at(1500), record(501, 100, 180)), 180);
  EXPECT_EQ(p->getWatt(at(1600), record(502, 0xFFFF, 180)), -1);  // no pace
  EXPECT_EQ(p->getRPM(at(1600), record(502, 0xFFFF, 180), false), -1);
}

TEST(PowerParsers, GarbledRecordsGiveNoValueOrAValueInRange) {
  // Random records of every short length through every parser, in every
  // reading mode (the sanitizers catch any read past the end).
  TPowerRig rig;
  auto cp = rig.power(false), bike = rig.power(true), rower = rig.power(true);
  rower->isRower = true;
  TTrainerRig trainerRig;
  auto trainer = trainerRig.trainer(TProvider::STANDARD);
  std::mt19937 random(9);
  for (int i = 0; i < 5000; ++i) {
    QByteArray data(int(random() % 24), '\0');
    for (char& c : data) c = char(random() & 0xFF);
    for (TBluetoothLEPower* p : {cp.get(), bike.get(), rower.get()}) {
      const int w = p->getWatt(at(i * 100), data);
      ASSERT_TRUE(w >= -2 && w <= 10000) << data.toHex().constData();
      const int c = p->getRPM(at(i * 100), data, false);
      ASSERT_GE(c, -2);
      ASSERT_LE(p->getBPM(data), 250);
      ASSERT_LE(p->getBalance(data), 255);
      ASSERT_LE(p->getRPMForCSP(data), 300);
    }
    ASSERT_LE(trainer->getBPM(data), 250);
    trainer->readPowerRange(data);
    trainer->readSpeedRange(data);
    trainer->readResistanceRange(data);
    trainer->readInclinationRange(data);
  }
}

TEST(PowerParsers, FitnessMachineCommandsGoThroughTheQueue) {
  TPowerRig rig;
  auto p = rig.power(true);
  p->initFTMSRower();
  p->keepAlive();
  EXPECT_EQ(rig.service.list().count(), 4);
}

}  // namespace
