// Speed samples of treadmills (with inclination and heart rate), rowers (by
// pace or by their total distance) and bikes (virtual speed from power).

#include "devices/bluetooth_le_power.h"
#include "devices/driver_clock.h"
#include "devices/fitness_machine_speed.h"
#include "sensor_test_rig.h"

#include <gtest/gtest.h>

namespace {

// The power driver stands before the speed reader because the reader is built on a reference to it
// and uses its settings (machine kind, speed fix, speed model) as they are at each call. at()
// counts milliseconds from a fixed non-zero base, so that at(0) differs from the 0 of a clock
// never started.
struct TSpeedRig : TSensorRig {
  std::unique_ptr<TBluetoothLEPower> power = bare<TBluetoothLEPower>();
  TFitnessMachineSpeed speed{*power};
  TDateTime at(qint64 ms) const { return TDriverClock::dateOf(1'700'000'000'000 + ms); }
};

// A record of 16-bit flags and then the given bytes.
QByteArray record(int flags, const QByteArray& fields) {
  QByteArray b;
  TBleBytes::putU16(b, flags);
  return b + fields;
}

// ---------------------------------------------------------------- treadmill

TEST(TreadmillData, InclinationAndHeartRateFoundByTheFlags) {
  // Offsets count from the start of the record, so they include the two flag bytes. For 0x010C:
  // flags 2, speed 2 (bit 0 is clear) and distance 3 put the inclination at 7; it shares bit 3
  // with a second 16-bit field, so the heart rate follows at 11.
  struct TCase {
    int flags;
    int inclinationAt;  // -1: not present
    int heartRateAt;
  } cases[] = {
      {0x010C, 7, 11},   // distance, inclination, heart rate
      {0x000C, 7, -1},   // the same without heart rate
      {0x0108, 4, 8},    // inclination, heart rate
      {0x01FE, 9, 24},   // every field
      {0x0109, 2, 6},    // "more data": no instantaneous speed
      {0x0100, -1, 4},   // heart rate only
      {0x0000, -1, -1},  // speed only
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.flags);
    TSpeedRig rig;
    QByteArray data = record(c.flags, QByteArray(30, '\0'));
    if (c.inclinationAt >= 0) {
      data[c.inclinationAt] = char(0xF1);  // -1.5 %
      data[c.inclinationAt + 1] = char(0xFF);
    }
    if (c.heartRateAt >= 0) data[c.heartRateAt] = char(142);
    const auto climb = rig.speed.climbForTreadmill(data);
    EXPECT_EQ(climb.has_value(), c.inclinationAt >= 0);
    if (climb) {
      EXPECT_DOUBLE_EQ(*climb, -1.5);
    }
    // The float form has no empty state: a missing field comes back as -1, so only the optional
    // form tells it from a slope of -1 %.
    EXPECT_FLOAT_EQ(rig.speed.getClimbForTreadmill(data), c.inclinationAt >= 0 ? -1.5f : -1.0f);
    EXPECT_EQ(rig.speed.getBPMForTreadmill(data), c.heartRateAt >= 0 ? 142 : -1);
    // Cut just before the field: no value, no read past the end.
    if (c.heartRateAt >= 0) {
      EXPECT_EQ(rig.speed.getBPMForTreadmill(data.left(c.heartRateAt)), -1);
    }
    if (c.inclinationAt >= 0) {
      // One byte of the two is left here; half a field must count as missing.
      EXPECT_FALSE(rig.speed.climbForTreadmill(data.left(c.inclinationAt + 1)));
    }
  }
}

TEST(TreadmillData, SignedInclinationComesThroughWhole) {
  TSpeedRig rig;
  // Raw values are tenths of a percent: -1 is stored as FF FF and must come back as -0.1, not as a
  // mark for a missing field. The fallback -99 lies outside the tested values, so an empty result
  // fails.
  for (const auto& [raw, percent] : {std::pair{-1, -0.1}, {0, 0.0}, {255, 25.5}, {400, 40.0}, {-150, -15.0}}) {
    QByteArray fields;
    TBleBytes::putU16(fields, 1000);
    TBleBytes::putU16(fields, raw);
    TBleBytes::putU16(fields, 0);
    EXPECT_DOUBLE_EQ(rig.speed.climbForTreadmill(record(0x0008, fields)).value_or(-99), percent) << raw;
  }
}

TEST(TreadmillData, BeltSpeedSamples) {
  TSpeedRig rig;
  QByteArray fields;
  TBleBytes::putU16(fields, 1000);  // 10.00 km/h
  const QByteArray data = record(0x0000, fields);
  // Unlike the rower's reader, this one returns a sample on the first record already; with no
  // earlier time it covers 0 ms and 0 m.
  auto first = rig.speed.getSpeedForTreadmill(rig.at(0), data);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lastDistance, 0);
  EXPECT_EQ(first->millis, 0);
  EXPECT_DOUBLE_EQ(first->curKmH, 10.0);
  auto second = rig.speed.getSpeedForTreadmill(rig.at(1000), data);
  ASSERT_TRUE(second);
  // 10 km/h is 2.7778 m/s, so one second gives 2.78 m; the tolerance admits the rounded and the
  // exact value.
  EXPECT_NEAR(second->lastDistance, 2.78, 0.005);
  EXPECT_EQ(second->millis, 1000);
  EXPECT_EQ(rig.speed.lastSpeedTimeExt.load(), rig.at(1000));
  // A record split off without the belt speed leaves the clock alone.
  EXPECT_EQ(rig.speed.getSpeedForTreadmill(rig.at(1500), record(0x0001, hex("0000"))), nullptr);
  EXPECT_EQ(rig.speed.getSpeedForTreadmill(rig.at(1600), hex("00")), nullptr);
  auto third = rig.speed.getSpeedForTreadmill(rig.at(3000), data);
  ASSERT_TRUE(third);
  // Counted from the sample at 1000: had a rejected record moved the clock, this would be 1500 or
  // 1400.
  EXPECT_EQ(third->millis, 2000);
}

// -------------------------------------------------------------------- rower

// Rower Data with stroke rate and count, total distance, pace (when given)
// and power.
QByteArray rowerRecord(int metres, int pace, int watts) {
  QByteArray f;
  TBleBytes::putU8(f, 52);
  TBleBytes::putU16(f, 10);
  // The 24-bit distance goes out as its low 16 bits and then the top byte: 1000 becomes E8 03 00.
  // A negative pace leaves its field out and clears its flag, bit 3 (0x2C becomes 0x24).
  TBleBytes::putU16(f, metres & 0xFFFF);
  TBleBytes::putU8(f, metres >> 16);
  if (pace >= 0) TBleBytes::putU16(f, pace);
  TBleBytes::putU16(f, watts);
  return record(pace >= 0 ? 0x002C : 0x0024, f);
}

TEST(RowerSpeed, PaceModeGivesMetresAtTheCurrentPace) {
  // A pace of 120 s per 500 m is 4.167 m/s or 15 km/h, hence 8.33 m in 2 s, whatever the total
  // distance in the records says (it grows by 8). A fix of 1.2 scales both to 18 km/h and 10 m; -1
  // leaves them as they are.
  for (const auto& [fix, metres, kmh] : {std::tuple{-1.0, 8.33, 15.0}, {1.2, 10.0, 18.0}}) {
    SCOPED_TRACE(fix);
    TSpeedRig rig;
    rig.power->useFitnessMachine = true;
    rig.power->isRower = true;
    rig.power->speedFix = fix;
    EXPECT_EQ(rig.speed.getSpeedForRower(rig.at(0), rowerRecord(100, 120, 180)), nullptr);  // starts the clock
    EXPECT_TRUE(rig.power->useRower500m);
    auto s = rig.speed.getSpeedForRower(rig.at(2000), rowerRecord(108, 120, 180));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->millis, 2000);
    EXPECT_NEAR(s->lastDistance, metres, 0.005);
    EXPECT_DOUBLE_EQ(s->curKmH, kmh);
  }
}

TEST(RowerSpeed, StandstillAndNoPaceGiveZero) {
  TSpeedRig rig;
  rig.power->useFitnessMachine = true;
  rig.power->isRower = true;
  rig.speed.getSpeedForRower(rig.at(0), rowerRecord(100, 120, 180));
  for (const auto& [name, data] : {std::pair{"no power", rowerRecord(104, 120, 0)},
                                   std::pair{"pace FF FF", rowerRecord(104, 0xFFFF, 0)}}) {
    auto s = rig.speed.getSpeedForRower(rig.at(1000), data);
    ASSERT_TRUE(s) << name;
    EXPECT_EQ(s->lastDistance, 0) << name;
    EXPECT_EQ(s->curKmH, 0) << name;
  }
  auto again = rig.speed.getSpeedForRower(rig.at(3000), rowerRecord(110, 100, 200));
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->curKmH, 18.0);
  // Two seconds at 5 m/s (500 m in 100 s): the zero samples moved the clock to 1000, otherwise
  // three seconds would give 15 m.
  EXPECT_NEAR(again->lastDistance, 10.0, 1e-9);
}

TEST(RowerSpeed, WithoutPaceTheTotalDistanceGivesTheSpeedOfTheLast15Seconds) {
  TSpeedRig rig;
  rig.power->useFitnessMachine = true;
  rig.power->isRower = true;
  int metres = 1000;
  ASSERT_EQ(rig.speed.getSpeedForRower(rig.at(0), rowerRecord(metres, -1, 150)), nullptr);
  EXPECT_FALSE(rig.power->useRower500m);
  qint64 t = 0;
  std::unique_ptr<TMySpeed> s;
  auto row = [&](int perSecond, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      metres += perSecond;
      t += 1000;
      s = rig.speed.getSpeedForRower(rig.at(t), rowerRecord(metres, -1, 150));
      ASSERT_TRUE(s);
      EXPECT_EQ(s->lastDistance, perSecond);
      // The window of the last 15 s is trimmed as records come in; with one record a second it may
      // overshoot by one step.
      EXPECT_LE(rig.speed.lastMillisRower10, 16000);
    }
  };
  row(4, 20);
  EXPECT_DOUBLE_EQ(s->curKmH, 14.4);
  // Twenty seconds outlast the window, so no sample at 4 m/s (14.4 km/h) is left in it; a mixed
  // window would give less than 18.
  row(5, 20);
  EXPECT_DOUBLE_EQ(s->curKmH, 18.0);
  // A rower that restarts its distance gives no negative metres.
  t += 1000;
  s = rig.speed.getSpeedForRower(rig.at(t), rowerRecord(3, -1, 150));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->lastDistance, 0);
}

TEST(RowerSpeed, OnlyFitnessMachineRowersWithDistanceOrPace) {
  TSpeedRig rig;
  rig.power->useFitnessMachine = true;
  rig.power->isRower = false;
  EXPECT_EQ(rig.speed.getSpeedForRower(rig.at(0), rowerRecord(100, 120, 180)), nullptr);
  rig.power->isRower = true;
  // Flags with power alone: stroke rate, stroke count and 180 W, but neither distance nor pace to
  // derive a speed from.
  EXPECT_EQ(rig.speed.getSpeedForRower(rig.at(0), record(0x0020, hex("34 0A00 B400"))), nullptr);
  EXPECT_EQ(rig.speed.getSpeedForRower(rig.at(0), hex("2C")), nullptr);
  EXPECT_EQ(rig.speed.lastSpeedTimeExt.load(), 0) << "no record started the clock";
}

// ------------------------------------------------------------ virtual speed

TEST(VirtualSpeed, PowerThroughTheSpeedModel) {
  TSpeedRig rig;
  rig.power->speedCalculator = std::make_unique<TMySpeedCalculator>();
  rig.power->speedCalculator->setGradeHeight(0, 0);
  const double kmh = rig.power->speedCalculator->getSpeedForWattRPM(200, 90);

  EXPECT_EQ(rig.speed.getSpeedForWattRPM(rig.at(0), 200, 90), nullptr);  // starts the clock
  EXPECT_EQ(rig.speed.lastSpeedTimeExt.load(), rig.at(0));
  EXPECT_EQ(rig.speed.getSpeedForWattRPM(rig.at(500), -1, 90), nullptr);  // no power: restarts it
  auto s = rig.speed.getSpeedForWattRPM(rig.at(1500), 200, 90);
  ASSERT_TRUE(s);
  // From 500 to 1500: the call without power returned nothing but moved the clock, so the gap is
  // left out of the distance.
  EXPECT_EQ(s->millis, 1000);
  EXPECT_NEAR(s->lastDistance, kmh / 3.6, 1e-9);  // from the unrounded speed
  EXPECT_DOUBLE_EQ(s->curKmH, std::nearbyint(kmh * 10) / 10);
  EXPECT_EQ(rig.speed.lastSpeedTimeExt.load(), rig.at(1500));
}

TEST(VirtualSpeed, ImplausibleDistancesAreLoggedAndStillReturned) {
  TSpeedRig rig;
  rig.power->speedCalculator = std::make_unique<TMySpeedCalculator>();
  rig.power->speedCalculator->setGradeHeight(0, 0);
  TLogCapture log;
  rig.speed.getSpeedForWattRPM(rig.at(1000000), 200, 90);
  // An hour in one step gives kilometres; the jump back afterwards gives a negative time and with
  // it a negative distance. Both are only logged, once each, and the caller gets the sample
  // unclamped.
  auto long_ = rig.speed.getSpeedForWattRPM(rig.at(1000000 + 3600000), 200, 90);
  ASSERT_TRUE(long_);
  EXPECT_GT(long_->lastDistance, 1000);
  auto back = rig.speed.getSpeedForWattRPM(rig.at(1000000), 200, 90);
  ASSERT_TRUE(back);
  EXPECT_LT(back->lastDistance, 0);
  EXPECT_EQ(log.starting("[XDIST] Speed-Error(+) for 200/90: ").size(), 1);
  EXPECT_EQ(log.starting("[XDIST] Speed-Error(-) for 200/90: ").size(), 1);

  rig.power->speedCalculator.reset();
  EXPECT_EQ(rig.speed.getSpeedForWattRPM(rig.at(2000000), 200, 90), nullptr);
  EXPECT_TRUE(log.has("getSpeedError: 200/90 no speed model"));
  // The clock moves on even when no model is there to give a speed.
  EXPECT_EQ(rig.speed.lastSpeedTimeExt.load(), rig.at(2000000));
}

}  // namespace
