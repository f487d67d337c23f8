// Muscle oxygen (Train.Red, Moxy) and core body temperature (CORE) sensors
// in a cadence slot.

#include "devices/bluetooth_le_rpm.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/sensor_support.h"

#include <bit>
#include <cmath>
#include <optional>

namespace {
using Sensor = TSensorSupport;
constexpr int kMaxCoreTemperature = 4999;  // 0.01 °C
constexpr double kMaxSmO2Percent = 100;


std::optional<quint32> u32(const QByteArray& data, int pos) {
  const auto low = TBleBytes::u16(data, pos), high = TBleBytes::u16(data, pos + 2);
  if (!low || !high) return std::nullopt;
  return quint32(*low) | (quint32(*high) << 16);
}
std::optional<float> float32(const QByteArray& data, int pos) {
  const auto bits = u32(data, pos);
  if (!bits) return std::nullopt;
  return std::bit_cast<float>(*bits);
}
// A logged float field in hundredths; empty when absent or not a number.
QString hundredths(const QByteArray& data, int pos) {
  const auto v = float32(data, pos);
  return v && std::isfinite(*v) && std::fabs(*v) < 1e7 ? Sensor::n(TIntegerUtils::roundEven(*v * 100.0)) : QString();
}
}  // namespace

int TBluetoothLERPM::getMuscleOxygen(const QByteArray& data) {
  if (isTrainRedSensor) {
    // A saturation that is no number or outside 0..100 % is no reading.
    const auto v = float32(data, 0);
    const int result = v && std::isfinite(*v) && *v >= 0 && *v <= kMaxSmO2Percent ? TIntegerUtils::roundEven(*v * 100.0) : -1;
    if (logDue(nextLogSMO2)) {
      const auto counter = u32(data, 13);
      Sensor::log("getMuscleOxygen " + Sensor::n(data.size()) + " " + Sensor::hex(data) + "/" + Sensor::n(result) + "/" + hundredths(data, 4) + "/" +
          hundredths(data, 8) + "/" + (data.size() > 12 ? Sensor::n(quint8(data[12])) : QString()) + "/" +
          (counter ? Sensor::n(*counter) : QString()));
    }
    return result;
  }
  if (isMoxySensor) {
    const auto tenths = TBleBytes::u16(data, 2);
    const int result = tenths ? *tenths * 10 : -1;
    if (logDue(nextLogSMO2)) Sensor::log("getMuscleOxygen " + Sensor::n(data.size()) + " " + Sensor::hex(data) + "/" + Sensor::n(result));
    return result;
  }
  return -1;
}

TIntegerList TBluetoothLERPM::getCore(const QByteArray& data) {
  const int flags = TBleBytes::u8(data, 0).value_or(0);
  const auto raw = TBleBytes::u16(data, 1);
  int temperature = -1;
  if (raw) {
    // Bit 3: hundredths of a degree Fahrenheit.
    temperature = (flags & 0x08) ? TIntegerUtils::roundEven((*raw - 3200) / 1.8) : *raw;
    if (temperature > kMaxCoreTemperature) temperature = -1;
  }
  const int heatStrain = (flags & 0x20) ? TBleBytes::u8(data, 9).value_or(-1) : -1;
  TIntegerList result;
  result.addValue(temperature);
  result.addValue(heatStrain);
  if (logDue(nextLogCore))
    Sensor::log("getCore with " + Sensor::n(data.size()) + " " + Sensor::n(temperature) + "/" + Sensor::n(heatStrain) + ": " + Sensor::hex(data));
  return result;
}
