// Muscle oxygen (Moxy, Train.Red) and core temperature (CORE) decoding,
// with their unit conversions, limits, short records and log throttle.

#include "devices/bluetooth_le_rpm.h"
#include "sensor_test_rig.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Copies the list into a plain vector, so that one EXPECT_EQ compares the number and order of the
// values as well as the values themselves.
std::vector<qint64> values(const TIntegerList& list) { return {list.values().begin(), list.values().end()}; }

// Builds a 17-byte record: three floats (12 bytes), one byte 3 and a four-byte 7. A smaller size
// cuts the end off: 4 leaves just the saturation, 9 leaves two floats and one stray byte of the
// third.
QByteArray trainRed(float smo2, int size = 17) {
  QByteArray b;
  for (float f : {smo2, 12.5f, 0.75f}) {
    quint32 bits = 0;
    // Copies the bit pattern; a cast to quint32 would convert the number and turn 65.3 into 65.
    std::memcpy(&bits, &f, 4);
    TBleBytes::putU16(b, int(bits & 0xFFFF));
    TBleBytes::putU16(b, int(bits >> 16));
  }
  b.append(char(3));
  b.append(hex("07000000"));
  return b.left(size);
}

TEST(CoreSensor, TemperatureAndHeatStrain) {
  struct TCase {
    const char* name;
    QByteArray record;
    // Temperature in hundredths of a degree Celsius, then heat strain; -1 stands for a missing
    // value. Bytes 79 0E are 0x0E79 = 3705, and 9869 in Fahrenheit gives (9869 - 3200) * 5 / 9 =
    // 3705 too.
    std::vector<qint64> result;
  } cases[] = {
      {"celsius", hex("00 790E"), {3705, -1}},
      {"with heat strain", hex("20 790E 0000 00000000 19"), {3705, 25}},
      {"heat strain flag but 9 bytes", hex("20 790E 0000 00000000"), {3705, -1}},
      {"heat strain byte without its flag", hex("00 790E 0000 00000000 19"), {3705, -1}},
      {"fahrenheit 98.69", hex("08 8D26"), {3705, -1}},
      {"fahrenheit 98.60", hex("28 8426 0000 00000000 0F"), {3700, 15}},
      {"fahrenheit 122.00 is 50 degrees", hex("08 A82F"), {-1, -1}},
      {"4999", hex("00 8713"), {4999, -1}},
      {"5000", hex("00 8813"), {-1, -1}},
      {"empty", QByteArray(), {-1, -1}},
      {"temperature cut short", hex("20 79"), {-1, -1}},
  };
  // One driver decodes all rows, so a value kept from the row before would show up where -1 is
  // expected.
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->isCoreSensor = true;
  for (const TCase& c : cases) EXPECT_EQ(values(rpm->getCore(c.record)), c.result) << c.name;
}

TEST(MuscleOxygen, MoxyAndTrainRedInHundredthsOfAPercent) {
  // Comparisons with NaN are false, so a check for "below 0 or above 100" alone would let it pass.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    const char* name;
    bool moxy;
    QByteArray record;
    // Moxy sends tenths: 8D 02 is 0x028D = 653, hence 6530. Train.Red sends a float in percent:
    // 0.125 becomes 12.5 and rounds to the even 12.
    int result;
  } cases[] = {
      {"moxy", true, hex("0100 8D02 E204"), 6530},
      {"moxy 4 bytes", true, hex("0100 8D02"), 6530},
      {"moxy cut short", true, hex("0100 8D"), -1},
      {"train.red", false, trainRed(65.3f), 6530},
      {"train.red halves to even", false, trainRed(0.125f), 12},
      {"train.red only its saturation", false, trainRed(65.3f, 4), 6530},
      {"train.red cut short", false, trainRed(65.3f, 3), -1},
      {"train.red not a number", false, trainRed(nan), -1},
      {"train.red above 100 %", false, trainRed(150.0f), -1},
      {"train.red below 0 %", false, trainRed(-1.0f), -1},
  };
  TSensorRig rig;
  for (const TCase& c : cases) {
    // A new driver for each row, since the sensor flags are set and not cleared; a shared one
    // would soon have both on.
    auto rpm = rig.bare<TBluetoothLERPM>();
    (c.moxy ? rpm->isMoxySensor : rpm->isTrainRedSensor) = true;
    EXPECT_EQ(rpm->getMuscleOxygen(c.record), c.result) << c.name;
  }
  auto core = rig.bare<TBluetoothLERPM>();
  core->isCoreSensor = true;
  // The same bytes give 6530 on a Moxy driver; here neither oxygen flag is set.
  EXPECT_EQ(core->getMuscleOxygen(hex("0100 8D02")), -1);
}

TEST(BodySensorLog, OneLinePer30SecondsUnlessDetailsAreOn) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  rpm->isCoreSensor = true;
  TLogCapture log;
  const QByteArray record = hex("20 790E 0000 00000000 19");
  rpm->getCore(record);
  rig.clock.advance(29000);
  rpm->getCore(record);
  // 30001 ms after the first line. The silent call at 29000 ms must not restart the wait, or this
  // one would log nothing.
  rig.clock.advance(1001);
  rpm->getCore(record);
  EXPECT_EQ(log.starting("getCore with "),
            QStringList(2, "getCore with 10 3705/25: 20 79 0E 00 00 00 00 00 00 19"));
  TBluetoothLERPM::logDetails = true;
  rpm->getCore(record);
  rpm->getCore(record);
  // The flag is static and outlives the test; left on, it would switch off the throttle for later
  // tests.
  TBluetoothLERPM::logDetails = false;
  EXPECT_EQ(log.starting("getCore with ").size(), 4);

  // Train.Red's line carries its further values; a short record leaves out
  // what it does not hold.
  auto red = rig.bare<TBluetoothLERPM>();
  red->isTrainRedSensor = true;
  red->getMuscleOxygen(trainRed(65.3f));
  rig.clock.advance(30001);
  red->getMuscleOxygen(trainRed(65.3f, 9));
  const QStringList lines = log.starting("getMuscleOxygen ");
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("getMuscleOxygen 17 ")) << lines[0].toStdString();
  // 12.5 and 0.75 appear in hundredths, as 1250 and 75, followed by the byte 3 and the number 7.
  EXPECT_TRUE(lines[0].endsWith("/6530/1250/75/3/7")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("/6530/1250///")) << lines[1].toStdString();
}

}  // namespace
