// The record decoders from hex records, without a device or a manager.

#include "device_test_basics.h"
#include "devices/record_decoders.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using TDecoder = std::function<std::optional<int>(const QByteArray&)>;
// One row of the table test. A std::function holds the decoder, so decoders for different records
// share one loop as long as each takes the bytes and yields an optional whole number. Decoders
// with other results or with state between calls have their own tests.
struct TCase {
  const char* what;
  TDecoder decode;
  // Hex text, two digits per byte, with multi-byte fields low byte first: "1027" is 0x2710 =
  // 10000.
  const char* record;
  // std::nullopt means the decoder must give no value at all, which is not the same as a decoded
  // 0.
  std::optional<int> expected;
};

// Indoor Bike Data: flags 0x0244 (cadence, power, heart rate) after the speed.
constexpr const char* kBike = "4402B80BB400FA008C";
// Rower Data: flags 0x022C: stroke rate 60 (30 spm), count, distance 1000 m,
// pace 120 s, power 200 W, heart rate 140.
constexpr const char* kRower = "2C023C0A00E803007800C8008C";
// Differs from kRower only in the pace bytes, FFFF instead of 7800. That alone must suppress power
// and stroke rate, while the distance still counts.
constexpr const char* kRowerNoPace = "2C023C0A00E80300FFFFC8008C";
// Treadmill Data: flags 0x010C: 10.00 km/h, 2000 m, -2.5 %, heart rate 150.
constexpr const char* kTreadmill = "0C01E803D00700E7FF000096";

// Many rows come in pairs around a limit: the last accepted value and the first refused one, or a
// whole record and one cut inside the wanted field. A cut only costs the fields it reaches:
// "4402B80BB400FA" has half a power value, yet its cadence B400 = 180 half turns still gives 90.
// Halves round to the even number: B500 = 181 gives 90.5 and so 90, B700 = 183 gives 91.5 and so
// 92.
const TCase kCases[] = {
    {"bike power", decodeIndoorBikeWatt, kBike, 250},
    {"bike cadence from half rpm", decodeIndoorBikeCadence, kBike, 90},
    {"bike heart rate", decodeIndoorBikeHeartRate, kBike, 140},
    {"bike power cut off", decodeIndoorBikeWatt, "4402B80BB400FA", std::nullopt},
    {"bike cadence of the cut record", decodeIndoorBikeCadence, "4402B80BB400FA", 90},
    {"bike heart rate cut off", decodeIndoorBikeHeartRate, "4402B80BB400FA00", std::nullopt},
    {"bike power 10000 W", decodeIndoorBikeWatt, "400000001027", 10000},
    {"bike power above 10000 W", decodeIndoorBikeWatt, "400000001127", std::nullopt},
    {"bike without power field", decodeIndoorBikeWatt, "0400B80BB400", std::nullopt},
    {"bike cadence 90.5 rounds to even", decodeIndoorBikeCadence, "04000000B500", 90},
    {"bike cadence 91.5 rounds to even", decodeIndoorBikeCadence, "04000000B700", 92},
    {"bike cadence garbage", decodeIndoorBikeCadence, "04000000FFFF", std::nullopt},
    {"bike heart rate 250", decodeIndoorBikeHeartRate, "00020000FA", 250},
    {"bike heart rate 251", decodeIndoorBikeHeartRate, "00020000FB", std::nullopt},
    {"bike empty record", decodeIndoorBikeWatt, "", std::nullopt},
    {"bike flags only half there", decodeIndoorBikeCadence, "44", std::nullopt},
    {"power meter 200 W", decodeCyclingPowerWatt, "2100C800640000000004", 200},
    {"power meter balance", decodeCyclingPowerBalance, "2100C800640000000004", 100},
    {"power meter without balance field", decodeCyclingPowerBalance, "2000C80000000000", std::nullopt},
    {"power meter balance cut off", decodeCyclingPowerBalance, "0100C800", std::nullopt},
    {"power meter above 10000 W", decodeCyclingPowerWatt, "00001127", std::nullopt},
    {"power meter cut off", decodeCyclingPowerWatt, "0000C8", std::nullopt},
    {"rower power", decodeRowerWatt, kRower, 200},
    {"rower stroke rate", decodeRowerStrokeRate, kRower, 30},
    {"rower distance", decodeRowerTotalDistance, kRower, 1000},
    {"rower pace", decodeRowerPace, kRower, 120},
    {"rower heart rate", decodeRowerHeartRate, kRower, 140},
    {"rower power while the pace says no data", decodeRowerWatt, kRowerNoPace, std::nullopt},
    {"rower stroke rate while the pace says no data", decodeRowerStrokeRate, kRowerNoPace, std::nullopt},
    {"rower distance while the pace says no data", decodeRowerTotalDistance, kRowerNoPace, 1000},
    {"rower stroke rate 30.5 rounds to even", decodeRowerStrokeRate, "00003D", 30},
    {"rower more data: no stroke rate", decodeRowerStrokeRate, "0100", std::nullopt},
    {"rower power cut off", decodeRowerWatt, "2C023C0A00E803007800C8", std::nullopt},
    {"rower distance cut off", decodeRowerTotalDistance, "04003C0A00E803", std::nullopt},
    {"treadmill distance", decodeTreadmillTotalDistance, kTreadmill, 2000},
    {"treadmill heart rate", decodeTreadmillHeartRate, kTreadmill, 150},
    {"treadmill heart rate cut off", decodeTreadmillHeartRate, "0C01E803D00700E7FF0000", std::nullopt},
    {"treadmill more data: distance moves up", decodeTreadmillTotalDistance, "0D01D00700E7FF000096", 2000},
    {"heart rate 8 bit", decodeHeartRate, "0048", 72},
    {"heart rate 8 bit below 20", decodeHeartRate, "0013", std::nullopt},
    {"heart rate 8 bit 20", decodeHeartRate, "0014", 20},
    {"heart rate 8 bit ignores the contact bits", decodeHeartRate, "0448", 72},
    {"heart rate 16 bit 300", decodeHeartRate, "012C01", 300},
    {"heart rate 16 bit 301", decodeHeartRate, "012D01", std::nullopt},
    {"heart rate 16 bit without contact", decodeHeartRate, "054800", std::nullopt},
    {"heart rate 16 bit with contact", decodeHeartRate, "074800", 72},
    {"heart rate 16 bit cut off", decodeHeartRate, "0148", std::nullopt},
    {"heart rate flags only", decodeHeartRate, "00", std::nullopt},
    {"heart rate empty", decodeHeartRate, "", std::nullopt},
};
}  // namespace

// The row's text and record go into the failure message, since all rows fail at the same line.
TEST(RecordDecoders, HexRecordsGiveTheirValuesAndShortOrGarbledOnesNone) {
  for (const TCase& c : kCases) EXPECT_EQ(c.decode(hex(c.record)), c.expected) << c.what << " " << c.record;
}

// Speed and inclination are fractions, so they can't go into the whole-number table. E803 = 1000
// hundredths gives 10.0, and E7FF is the signed value -25 in tenths, giving -2.5.
TEST(RecordDecoders, TreadmillSpeedAndInclination) {
  EXPECT_EQ(decodeTreadmillSpeed(hex(kTreadmill)), 10.0);
  EXPECT_EQ(decodeTreadmillInclination(hex(kTreadmill)), -2.5);
  EXPECT_EQ(decodeTreadmillSpeed(hex("0D01D00700E7FF000096")), std::nullopt);  // "more data"
  // The record ends after the low byte of the inclination; half a field must give nothing rather
  // than a wrong number.
  EXPECT_EQ(decodeTreadmillInclination(hex("0C01E803D00700E7")), std::nullopt);
  EXPECT_EQ(decodeTreadmillSpeed(hex("0C")), std::nullopt);
}

TEST(RecordDecoders, RangesOfTheTrainer) {
  // The first switch reads the limits as signed, the second demands an increment after them. 9CFF
  // is 0xFF9C, so -100 when signed.
  const auto power = decodeFtmsRange(hex("9CFFE8030100"), true, true);
  ASSERT_TRUE(power);
  EXPECT_EQ(power->minimum, -100);
  EXPECT_EQ(power->maximum, 1000);
  EXPECT_EQ(power->increment, 1);
  const auto speed = decodeFtmsRange(hex("FFFFD0070A00"), false, true);
  ASSERT_TRUE(speed);
  // The same two bytes would be -1 if read as signed.
  EXPECT_EQ(speed->minimum, 65535);
  EXPECT_EQ(decodeFtmsRange(hex("9CFFE803"), true, true), std::nullopt);
  // These four bytes were refused just above because the increment was demanded. Without that
  // demand they are a complete range, and the increment is reported as 0.
  const auto inclination = decodeFtmsRange(hex("9CFFE803"), true, false);
  ASSERT_TRUE(inclination);
  EXPECT_EQ(inclination->increment, 0);
  EXPECT_EQ(decodeFtmsRange(hex("9CFFE8"), true, false), std::nullopt);
}

namespace {
// TDateTime counts in days, so a second is this fraction of 1.
constexpr double kSecond = 1.0 / 86400;
// A record head followed by crank revolutions and event time.
QByteArray crank(const char* head, int revs, int time) {
  QByteArray b = hex(head);
  for (int v : {revs, time}) {
    // Low byte first, as the decoders read it. The masks also keep each counter to 16 bits.
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
  }
  return b;
}
// Cycling Power with crank data only (power 200 W), and CSC crank data.
QByteArray cp(int revs, int time) { return crank("2000C800", revs, time); }
// Flag 02 announces crank data without wheel data, so the revolutions follow directly at byte 1
// and the time at byte 3.
QByteArray csc(int revs, int time) { return crank("02", revs, time); }
}  // namespace

// The calls share one state and build on each other, so their order matters. Cadence is
// revolutions * 60 * 1024 / ticks, as event times count in 1/1024 s: one turn in 1024 ticks is 60.
TEST(CrankDecoders, CyclingPowerCadenceFromEventsRepeatsAndGlitches) {
  TCrankState s;
  const TDateTime t0 = 46000;
  EXPECT_EQ(decodeCyclingPowerCadence(cp(10, 1024), s, t0, false), std::nullopt);  // first event
  // Equals the byte index of the event time: two bytes each of flags, power and revolutions come
  // before it.
  EXPECT_EQ(s.rpmFlag, 6);
  EXPECT_EQ(decodeCyclingPowerCadence(cp(11, 2048), s, t0 + kSecond, false), 60);
  // The crank stops: four repeats and 3 s hold the cadence, then 0.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(decodeCyclingPowerCadence(cp(11, 2048), s, t0 + (1 + i) * 0.1 * kSecond, false), 60);
  // The fifth repeat, but only 1.5 s after the last new event, so the count of repeats alone does
  // not end the cadence.
  EXPECT_EQ(decodeCyclingPowerCadence(cp(11, 2048), s, t0 + 2.5 * kSecond, false), 60);
  EXPECT_EQ(decodeCyclingPowerCadence(cp(11, 2048), s, t0 + 5 * kSecond, false), 0);
  // A glitch is no cadence but becomes the base of the next event.
  EXPECT_EQ(decodeCyclingPowerCadence(cp(21, 2148), s, t0 + 6 * kSecond, false), std::nullopt);
  // 10 turns in 100 ticks make 10 * 61440 / 100 = 6144. The refused value is still kept in the
  // state.
  EXPECT_EQ(s.lastComputed, 6144);
  // Two turns in 1024 ticks since the glitch. Measured from the event before it, this would be 12
  // turns in 1124 ticks, about 656.
  EXPECT_EQ(decodeCyclingPowerCadence(cp(23, 2148 + 1024), s, t0 + 7 * kSecond, false), 120);
  // Both counters wrap at 16 bits.
  s = TCrankState{};
  decodeCyclingPowerCadence(cp(65535, 65000), s, t0, false);
  // 65535 to 0 is one turn, and 65000 to 488 is 536 + 488 = 1024 ticks.
  EXPECT_EQ(decodeCyclingPowerCadence(cp(0, 488), s, t0 + kSecond, false), 60);
  // No crank data, or cut off: none, and the state stays.
  const TCrankState kept = s;
  EXPECT_EQ(decodeCyclingPowerCadence(hex("0000C800"), s, t0, false), std::nullopt);
  // Seven of eight bytes: the high byte of the event time is lacking.
  EXPECT_EQ(decodeCyclingPowerCadence(cp(1, 3000).left(7), s, t0, false), std::nullopt);
  EXPECT_FALSE(hasCyclingPowerCrankData(cp(1, 3000).left(7), false));
  // An unusable record must not move the base, or the next good record would be measured from a
  // wrong event.
  EXPECT_EQ(s.lastRPMTime, kept.lastRPMTime);
  EXPECT_EQ(s.lastRPMCrank, kept.lastRPMCrank);
}

TEST(CrankDecoders, BkoolCountersSitAtFixedPlaces) {
  TCrankState s;
  // Revolutions at byte 4, time at byte 8, 2.4 per 1/1024 s.
  const QByteArray first = hex("2000C80005000000000400");
  const QByteArray next = hex("2000C80006000000000800");
  EXPECT_EQ(decodeCyclingPowerCadence(first, s, 0, true), std::nullopt);
  // One turn in 1024 ticks gives 2.4, returned as 2. With the last argument false the time would
  // be looked for at byte 6, which is 0 in both records.
  EXPECT_EQ(decodeCyclingPowerCadence(next, s, 0, true), 2);
}

// This decoder takes no date, so repeats alone decide: four hold the cadence and the fifth gives
// 0, however quickly they arrive.
TEST(CrankDecoders, CscOfAPowerDeviceRepeatsWithoutTimeDecay) {
  TCrankState s;
  EXPECT_EQ(decodeCscPowerCadence(csc(10, 1024), s), std::nullopt);
  EXPECT_EQ(decodeCscPowerCadence(csc(12, 2048), s), 120);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(decodeCscPowerCadence(csc(12, 2048), s), 120);
  EXPECT_EQ(decodeCscPowerCadence(csc(12, 2048), s), 0);
  EXPECT_EQ(decodeCscPowerCadence(csc(40, 2148), s), std::nullopt);  // glitch
  EXPECT_EQ(decodeCscPowerCadence(hex("03"), s), std::nullopt);       // wheel and crank flags, no data
  EXPECT_EQ(decodeCscPowerCadence(hex("0100000000000000000000"), s), std::nullopt);  // wheel data only
  // Crank data needs five bytes here: flags, two for revolutions, two for the time.
  EXPECT_FALSE(hasCscCrankData(csc(1, 2).left(4)));
}

TEST(CrankDecoders, CscSensorTakesTheFirstEventAsBase) {
  TCrankState s;
  const TDateTime t0 = 46000;
  // Here the first event gives 0, where the two decoders for power devices give none.
  EXPECT_EQ(decodeCscSensorCadence(csc(10, 1024), s, t0), 0);
  EXPECT_EQ(decodeCscSensorCadence(csc(11, 2048), s, t0 + kSecond), 60);
  // 39 turns within a single tick are impossible, so no cadence comes out.
  EXPECT_EQ(decodeCscSensorCadence(csc(50, 2049), s, t0 + 2 * kSecond), std::nullopt);
  // Wheel data first: the crank counters move to bytes 7 and 9.
  TCrankState w;
  EXPECT_EQ(decodeCscSensorCadence(hex("0300000000000000000000"), w, t0), 0);
  // One flag byte, four bytes of wheel revolutions and two of wheel time put the crank revolutions
  // at 7 and their time at 9.
  EXPECT_EQ(w.rpmFlag, 9);
  // Seven bytes end just where the crank data should begin.
  EXPECT_EQ(decodeCscSensorCadence(hex("03000000000000"), w, t0), std::nullopt);
}

TEST(WheelDecoder, SpeedFromWheelEvents) {
  TWheelState s;
  const auto first = decodeCscSpeed(hex("010A000000000400"), s, 2.1);
  ASSERT_TRUE(first);
  // The first event has nothing to be measured against, so it yields a sample with zeros rather
  // than none.
  EXPECT_EQ(first->curKmH, 0);
  EXPECT_EQ(first->millis, 0);
  const auto next = decodeCscSpeed(hex("0114000000000800"), s, 2.1);  // 10 revolutions in 1 s
  ASSERT_TRUE(next);
  EXPECT_DOUBLE_EQ(next->lastDistance, 21.0);
  EXPECT_EQ(next->millis, 1000);
  // 10 turns of 2.1 m are 21 m in one second, and 21 * 3.6 = 75.6.
  EXPECT_DOUBLE_EQ(next->curKmH, 75.6);
  // A repeated event hands out the last speed once without distance.
  const auto repeat = decodeCscSpeed(hex("0114000000000800"), s, 2.1);
  ASSERT_TRUE(repeat);
  EXPECT_DOUBLE_EQ(repeat->curKmH, 75.6);
  EXPECT_EQ(repeat->lastDistance, 0);
  // The second repeat in a row: the held speed is used up and drops to 0.
  EXPECT_EQ(decodeCscSpeed(hex("0114000000000800"), s, 2.1)->curKmH, 0);
  EXPECT_EQ(decodeCscSpeed(hex("011400000000"), s, 2.1), std::nullopt);  // cut off
  EXPECT_EQ(decodeCscSpeed(hex("02140000000008000000"), s, 2.1), std::nullopt);  // crank data only
}

// The rower counts as still when the distance has not grown for longer than a metre may take. The
// pace alone gives 120 s / 500 = 240 ms per metre; the 740 ms leaves 500 ms on top. So 0.7 s is
// too early to tell and 1.45 s is enough.
TEST(RowerMotion, AStillRowerIsSeenAfterAMetresTime) {
  TRowerMotionState s;
  const QByteArray record = hex(kRower);  // 1000 m at 120 s per 500 m: 740 ms per metre
  EXPECT_FALSE(rowerStandsStill(record, 46000, s));
  EXPECT_FALSE(rowerStandsStill(record, 46000 + 0.7 * kSecond, s));
  EXPECT_TRUE(rowerStandsStill(record, 46000 + 0.7 * kSecond + 0.75 * kSecond, s));
  // E903 is 1001: one metre more ends the standstill at once, though more time has passed, and
  // becomes the new distance to compare with.
  EXPECT_FALSE(rowerStandsStill(hex("2C023C0A00E903007800C8008C"), 46000 + 3 * kSecond, s));
  EXPECT_EQ(s.lastDistance, 1001);
}
