// The FTMS data records as the published Fitness Machine Service defines
// them, written out field by field here (flags, sizes, resolutions), and
// the drivers' readers checked against them for every combination of the
// thirteen flag bits. The readers walk a field table of their own; this
// encoder shares nothing with it, so a wrong entry there shows here.

#include "devices/bluetooth_le_power.h"
#include "devices/driver_clock.h"
#include "devices/fitness_machine_speed.h"
#include "sensor_test_rig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kFlagCombinations = 1 << 13;  // bits 0 to 12 name fields

// Little-endian fields after the 16-bit flags, each given in its unit and
// stored in its resolution.
class TRecord {
public:
  explicit TRecord(int flags) : flags_(flags) { uint(flags, 2); }
  bool has(int bit) const { return (flags_ >> bit) & 1; }
  // Bit 0 is "More Data": clear means the first field is present.
  bool firstField() const { return !has(0); }
  void uint(qint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) bytes_.append(char((value >> (8 * i)) & 0xFF));
  }
  void sint16(int value) { uint(quint16(qint16(value)), 2); }
  void scaled(double value, double resolution, int bytes) { uint(std::llround(value / resolution), bytes); }
  const QByteArray& bytes() const { return bytes_; }

private:
  int flags_;
  QByteArray bytes_;
};

// The fields all three records end with, from the flag bit of Expended
// Energy on: Expended Energy (total energy uint16 kcal, energy per hour
// uint16 kcal, energy per minute uint8 kcal), Heart Rate (uint8, 1 /min),
// Metabolic Equivalent (uint8, 0.1), Elapsed Time and Remaining Time
// (uint16, 1 s each).
struct TTail {
  int heartRate;
  double met;
  int elapsedS;
  int remainingS;
};
void energyToRemainingTime(TRecord& r, int energyBit, const TTail& v) {
  if (r.has(energyBit)) {
    r.uint(512, 2);
    r.uint(780, 2);
    r.uint(13, 1);
  }
  if (r.has(energyBit + 1)) r.uint(v.heartRate, 1);
  if (r.has(energyBit + 2)) r.scaled(v.met, 0.1, 1);
  if (r.has(energyBit + 3)) r.uint(v.elapsedS, 2);
  if (r.has(energyBit + 4)) r.uint(v.remainingS, 2);
}

// ---- Indoor Bike Data (0x2AD2)

struct TBike {
  double speedKmh = 27.45;        // uint16, 0.01 km/h
  double averageSpeedKmh = 25.5;  // uint16, 0.01 km/h
  double cadenceRpm = 92.5;       // uint16, 0.5 /min
  double averageCadenceRpm = 88;  // uint16, 0.5 /min
  int distanceM = 123456;         // uint24, 1 m
  int resistanceLevel = -3;       // sint16, 1
  int powerW = 250;               // sint16, 1 W
  int averagePowerW = 190;        // sint16, 1 W
  int heartRate = 141;            // uint8, 1 /min
  double met = 7.5;               // uint8, 0.1
  int elapsedS = 3601;            // uint16, 1 s
  int remainingS = 59;            // uint16, 1 s
};

QByteArray indoorBikeData(int flags, const TBike& v) {
  TRecord r(flags);
  if (r.firstField()) r.scaled(v.speedKmh, 0.01, 2);
  if (r.has(1)) r.scaled(v.averageSpeedKmh, 0.01, 2);
  if (r.has(2)) r.scaled(v.cadenceRpm, 0.5, 2);
  if (r.has(3)) r.scaled(v.averageCadenceRpm, 0.5, 2);
  if (r.has(4)) r.uint(v.distanceM, 3);
  if (r.has(5)) r.sint16(v.resistanceLevel);
  if (r.has(6)) r.sint16(v.powerW);
  if (r.has(7)) r.sint16(v.averagePowerW);
  energyToRemainingTime(r, 8, {v.heartRate, v.met, v.elapsedS, v.remainingS});
  return r.bytes();
}

// ---- Rower Data (0x2AD1)

struct TRower {
  double strokeRate = 26.5;        // uint8, 0.5 /min  } both present when
  int strokeCount = 345;           // uint16, 1        } bit 0 is clear
  double averageStrokeRate = 25;   // uint8, 0.5 /min
  int distanceM = 1000;            // uint24, 1 m
  int paceS = 120;                 // uint16, 1 s (per 500 m)
  int averagePaceS = 125;          // uint16, 1 s
  int powerW = 210;                // sint16, 1 W
  int averagePowerW = 200;         // sint16, 1 W
  int resistanceLevel = 4;         // sint16, 1
  int heartRate = 151;             // uint8, 1 /min
  double met = 9.1;                // uint8, 0.1
  int elapsedS = 600;              // uint16, 1 s
  int remainingS = 0;              // uint16, 1 s
};

QByteArray rowerData(int flags, const TRower& v) {
  TRecord r(flags);
  if (r.firstField()) {
    r.scaled(v.strokeRate, 0.5, 1);
    r.uint(v.strokeCount, 2);
  }
  if (r.has(1)) r.scaled(v.averageStrokeRate, 0.5, 1);
  if (r.has(2)) r.uint(v.distanceM, 3);
  if (r.has(3)) r.uint(v.paceS, 2);
  if (r.has(4)) r.uint(v.averagePaceS, 2);
  if (r.has(5)) r.sint16(v.powerW);
  if (r.has(6)) r.sint16(v.averagePowerW);
  if (r.has(7)) r.sint16(v.resistanceLevel);
  energyToRemainingTime(r, 8, {v.heartRate, v.met, v.elapsedS, v.remainingS});
  return r.bytes();
}

// ---- Treadmill Data (0x2ACD)

struct TTreadmill {
  double speedKmh = 10.8;           // uint16, 0.01 km/h
  double averageSpeedKmh = 10.2;    // uint16, 0.01 km/h
  int distanceM = 4321;             // uint24, 1 m
  double inclinationPercent = -1.5; // sint16, 0.1 %   } both present
  double rampAngleDegrees = -0.9;   // sint16, 0.1 deg } with bit 3
  double positiveGainM = 12.3;      // uint16, 0.1 m   } both present
  double negativeGainM = 4.5;       // uint16, 0.1 m   } with bit 4
  double paceKmPerMin = 0.2;        // uint8, 0.1 km/min
  double averagePaceKmPerMin = 0.1; // uint8, 0.1 km/min
  int heartRate = 163;              // uint8, 1 /min
  double met = 11.2;                // uint8, 0.1
  int elapsedS = 1800;              // uint16, 1 s
  int remainingS = 120;             // uint16, 1 s
  int forceOnBeltN = -12;           // sint16, 1 N     } both present
  int powerOutputW = 95;            // sint16, 1 W     } with bit 12
};

QByteArray treadmillData(int flags, const TTreadmill& v) {
  TRecord r(flags);
  if (r.firstField()) r.scaled(v.speedKmh, 0.01, 2);
  if (r.has(1)) r.scaled(v.averageSpeedKmh, 0.01, 2);
  if (r.has(2)) r.uint(v.distanceM, 3);
  if (r.has(3)) {
    r.sint16(int(std::lround(v.inclinationPercent / 0.1)));
    r.sint16(int(std::lround(v.rampAngleDegrees / 0.1)));
  }
  if (r.has(4)) {
    r.scaled(v.positiveGainM, 0.1, 2);
    r.scaled(v.negativeGainM, 0.1, 2);
  }
  if (r.has(5)) r.scaled(v.paceKmPerMin, 0.1, 1);
  if (r.has(6)) r.scaled(v.averagePaceKmPerMin, 0.1, 1);
  energyToRemainingTime(r, 7, {v.heartRate, v.met, v.elapsedS, v.remainingS});
  if (r.has(12)) {
    r.sint16(v.forceOnBeltN);
    r.sint16(v.powerOutputW);
  }
  return r.bytes();
}

// ---- the readers

struct TFtmsRig : TSensorRig {
  std::unique_ptr<TBluetoothLEPower> machine(bool rower) {
    auto p = bare<TBluetoothLEPower>();
    p->useFitnessMachine = true;
    p->isRower = rower;
    return p;
  }
  static TDateTime at(qint64 ms) { return TDriverClock::dateOf(1'700'000'000'000 + ms); }
};

bool has(int flags, int bit) { return (flags >> bit) & 1; }

TEST(FtmsRecordLayout, IndoorBikeDataForEveryFlagCombination) {
  TFtmsRig rig;
  auto p = rig.machine(false);
  for (int flags = 0; flags < kFlagCombinations; ++flags) {
    TBike v;
    v.powerW = 10 + flags % 900;
    v.heartRate = 60 + flags % 190;
    const QByteArray data = indoorBikeData(flags, v);
    const int watt = has(flags, 6) ? v.powerW : -2;
    const int cadence = has(flags, 2) ? 92 : -2;  // 92.5 rpm, halves to the even neighbour
    const int bpm = has(flags, 9) ? v.heartRate : -2;
    ASSERT_EQ(p->getWatt(rig.at(0), data), watt) << flags;
    ASSERT_EQ(p->getRPM(rig.at(0), data, false), cadence) << flags;
    ASSERT_EQ(p->getBPM(data), bpm) << flags;
    // A record cut short gives the value or "not carried", never another.
    const QByteArray cut = data.left(data.size() - 1);
    const int w = p->getWatt(rig.at(0), cut), c = p->getRPM(rig.at(0), cut, false), h = p->getBPM(cut);
    ASSERT_TRUE(w == watt || w == -2) << flags;
    ASSERT_TRUE(c == cadence || c == -2) << flags;
    ASSERT_TRUE(h == bpm || h == -2) << flags;
  }
}

TEST(FtmsRecordLayout, IndoorBikeDataNegativePowerIsNoValue) {
  TFtmsRig rig;
  auto p = rig.machine(false);
  TBike v;
  v.powerW = -20;  // sint16: a machine that is being driven
  EXPECT_EQ(p->getWatt(rig.at(0), indoorBikeData(0x0044, v)), -1);
}

TEST(FtmsRecordLayout, RowerDataForEveryFlagCombination) {
  TFtmsRig rig;
  auto p = rig.machine(true);
  for (int flags = 0; flags < kFlagCombinations; ++flags) {
    TRower v;
    v.distanceM = 1000 + flags;  // moving, so no standstill
    v.powerW = 100 + flags % 800;
    v.heartRate = 70 + flags % 180;
    const QByteArray data = rowerData(flags, v);
    const qint64 ms = 100LL * flags;
    ASSERT_EQ(p->getTotalDistanceForRower(data), has(flags, 2) ? v.distanceM : -1) << flags;
    ASSERT_EQ(p->getInstaneousPaceForRower(data), has(flags, 3) ? v.paceS : -1) << flags;
    ASSERT_EQ(p->getWatt(rig.at(ms), data), has(flags, 5) ? v.powerW : -2) << flags;
    ASSERT_EQ(p->getRPM(rig.at(ms), data, false), has(flags, 0) ? -2 : 26) << flags;  // 26.5, to even
    ASSERT_EQ(p->getBPM(data), has(flags, 9) ? v.heartRate : -2) << flags;
  }
}

TEST(FtmsRecordLayout, TreadmillDataForEveryFlagCombination) {
  for (int flags = 0; flags < kFlagCombinations; ++flags) {
    TFtmsRig rig;
    auto p = rig.machine(false);
    TFitnessMachineSpeed speed(*p);
    TTreadmill v;
    v.heartRate = 80 + flags % 170;
    const QByteArray data = treadmillData(flags, v);
    const auto climb = speed.climbForTreadmill(data);
    ASSERT_EQ(climb.has_value(), has(flags, 3)) << flags;
    if (climb) {
      ASSERT_DOUBLE_EQ(*climb, v.inclinationPercent) << flags;
    }
    ASSERT_EQ(speed.getBPMForTreadmill(data), has(flags, 8) ? v.heartRate : -1) << flags;
    const auto sample = speed.getSpeedForTreadmill(rig.at(0), data);
    ASSERT_EQ(sample != nullptr, !has(flags, 0)) << flags;
    if (sample) {
      ASSERT_DOUBLE_EQ(sample->curKmH, v.speedKmh) << flags;
    }
  }
}

}  // namespace
