// The vendor sensor and remote decoders from hex records.

#include "device_test_basics.h"
#include "devices/sensor_decoders.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {
// One millisecond as a fraction of a day, the unit of TDateTime, so that t0 + 200 * kMs is 200 ms
// after t0.
constexpr double kMs = 1.0 / 86400000;
}  // namespace

// Both decoders return hundredths of a percent, or nullopt for a record under four bytes.
// Train.Red starts with a little-endian float: 00 00 83 42 is 65.5, hence 6550. Moxy has its
// tenths in bytes 2 and 3: 71 02 is 0x0271 = 625, hence 6250. A saturation of 0 is a valid
// reading, not a missing one.
TEST(SensorDecoders, MuscleOxygen) {
  struct {
    const char* record;
    std::optional<int> value;
  } trainRed[] = {
      {"00008342", 6550},  // 65.5 %
      {"0000CA42", std::nullopt},  // 101 %
      {"000080BF", std::nullopt},  // -1 %
      {"0000C07F", std::nullopt},  // not a number
      {"00000000", 0},
      {"000083", std::nullopt},
      {"", std::nullopt},
  }, moxy[] = {
      {"00007102", 6250},  // 62.5 % in tenths
      {"0000000000", 0},
      {"000071", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : trainRed) EXPECT_EQ(decodeTrainRedMuscleOxygen(hex(c.record)), c.value) << c.record;
  for (const auto& c : moxy) EXPECT_EQ(decodeMoxyMuscleOxygen(hex(c.record)), c.value) << c.record;
}

// The temperature follows the flag byte, low byte first: A0 0F is 0x0FA0 = 4000. Flag 08 marks
// Fahrenheit: (9860 - 3200) * 5 / 9 = 3700. Flag 20 announces heat strain in byte 9, where 0x15 is
// 21; if that byte is missing, the temperature still counts.
TEST(SensorDecoders, CoreTemperatureAndHeatStrain) {
  struct {
    const char* record;
    std::optional<int> temperature;
    std::optional<int> heatStrain;
  } cases[] = {
      {"00A00F", 4000, std::nullopt},
      {"088426", 3700, std::nullopt},  // 98.60 °F
      {"008713", 4999, std::nullopt},
      {"008813", std::nullopt, std::nullopt},  // 50.00 °C is no reading
      {"20A00F00000000000015", 4000, 21},
      {"20A00F0000", 4000, std::nullopt},  // heat strain announced, cut off
      {"00A0", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const TCoreReading r = decodeCore(hex(c.record));
    EXPECT_EQ(r.temperature, c.temperature) << c.record;
    EXPECT_EQ(r.heatStrain, c.heatStrain) << c.record;
  }
}

TEST(SensorDecoders, ShimanoGearReportsOnlyChanges) {
  // Holds the last reported positions between the calls; the caller owns it.
  TShimanoGearState s;
  const QByteArray report = hex("0000000202050B00000000000006000000");
  const auto g = decodeShimanoGear(report, s, false);
  // Stops here on nullopt, since the lines below dereference the result.
  ASSERT_TRUE(g);
  EXPECT_EQ(g->front, 2);
  EXPECT_EQ(g->frontCount, 2);
  EXPECT_EQ(g->rear, 5);
  EXPECT_EQ(g->rearCount, 11);
  // Bytes 13 and 14, low byte first: 06 00.
  EXPECT_EQ(g->frontPattern, 6);
  EXPECT_EQ(g->rearPattern, 0);
  EXPECT_EQ(decodeShimanoGear(report, s, false), std::nullopt);
  EXPECT_TRUE(decodeShimanoGear(report, s, true));
  // Asking for unchanged gears too does not rescue a report of 16 bytes, nor one whose first byte
  // is not 0.
  EXPECT_EQ(decodeShimanoGear(report.left(16), s, true), std::nullopt);
  EXPECT_EQ(decodeShimanoGear(hex("0100000202050B00000000000006000000"), s, true), std::nullopt);
}

TEST(SensorDecoders, DFlyButtons) {
  TButtonState s;
  EXPECT_EQ(decodeShimanoAction(hex("000100"), s), 1);
  EXPECT_EQ(decodeShimanoAction(hex("000101"), s), 2);
  EXPECT_EQ(decodeShimanoAction(hex("000101"), s), std::nullopt);
  EXPECT_EQ(decodeShimanoAction(hex("000202"), s), 1);  // both at once count as left
  EXPECT_EQ(decodeShimanoAction(hex("0003"), s), std::nullopt);
  // The short record carried 3 as its left counter, but the state keeps 2 from the last full one.
  // Storing it would swallow the next press.
  EXPECT_EQ(s.lastTickLeft, 2);
}

TEST(SensorDecoders, ClickRemote) {
  EXPECT_EQ(decodeClickShortForm(hex("01"), false), kClickUp);
  EXPECT_EQ(decodeClickShortForm(hex("01"), true), kClickDown);
  EXPECT_EQ(decodeClickShortForm(hex("04"), false), kClickDown);
  EXPECT_EQ(decodeClickShortForm(hex("04"), true), kClickUp);
  EXPECT_EQ(decodeClickShortForm(hex("00"), false), 0);
  EXPECT_EQ(decodeClickShortForm(hex(""), false), 0);

  TButtonState s;
  // An arbitrary day; the decoder works with the differences between times.
  const TDateTime t0 = 46000;
  // Byte 8 counts up presses and byte 9 down presses.
  EXPECT_EQ(decodeClickLongForm(hex("0000000000000000010000"), s, t0).button, kClickUp);
  // 200 ms after the press, inside the 300 ms debounce, although the up counter moved from 1 to 2.
  const TClickResult bounce = decodeClickLongForm(hex("0000000000000000020000"), s, t0 + 200 * kMs);
  EXPECT_TRUE(bounce.bounce);
  EXPECT_EQ(bounce.button, 0);
  // The bounce's counters were taken over: an unchanged up counter is no press.
  EXPECT_EQ(decodeClickLongForm(hex("0000000000000000020000"), s, t0 + 600 * kMs).button, 0);
  // Up stays at 2 and down moves from 0 to 1, well after the debounce, so this is a down press.
  EXPECT_EQ(decodeClickLongForm(hex("0000000000000000020100"), s, t0 + 1200 * kMs).button, kClickDown);
  EXPECT_EQ(decodeClickLongForm(hex("00000000000000000201"), s, t0 + 2000 * kMs).button, 0);  // cut off
}
