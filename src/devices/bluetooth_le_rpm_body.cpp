// Muscle oxygen (Train.Red, Moxy) and core body temperature (CORE) sensors
// in a cadence slot.

#include "devices/bluetooth_le_rpm.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/sensor_support.h"

#include <cmath>
#include <optional>

namespace {
using Sensor = TSensorSupport;

// A logged float field in hundredths; empty when absent or not a number.
QString hundredths(const QByteArray& data, int pos) {
  // The bound of 1e7 keeps the scaled value below 1e9, which fits a 32-bit integer. A reading of
  // 36.57 is logged as 3657.
  const auto v = TBleBytes::float32(data, pos);
  return v && std::isfinite(*v) && std::fabs(*v) < 1e7 ? Sensor::n(TIntegerUtils::roundEven(*v * 100.0)) : QString();
}
}  // namespace

int TBluetoothLERPM::getMuscleOxygen(const QByteArray& data) {
  if (isTrainRedSensor) {
    const int result = decodeTrainRedMuscleOxygen(data).value_or(-1);
    if (logDue(nextLogSMO2)) {
      // The counter starts at byte 13 and is read as an optional, so a notification that ends
      // earlier leaves this log field empty. The result itself does not depend on it.
      const auto counter = TBleBytes::u32(data, 13);
      Sensor::log("getMuscleOxygen " + Sensor::n(data.size()) + " " + Sensor::hex(data) + "/" + Sensor::n(result) + "/" + hundredths(data, 4) + "/" +
          hundredths(data, 8) + "/" + (data.size() > 12 ? Sensor::n(quint8(data[12])) : QString()) + "/" +
          (counter ? Sensor::n(*counter) : QString()));
    }
    return result;
  }
  // Reached only when the Train.Red flag is off, so that flag wins if both are set.
  if (isMoxySensor) {
    const int result = decodeMoxyMuscleOxygen(data).value_or(-1);
    if (logDue(nextLogSMO2)) Sensor::log("getMuscleOxygen " + Sensor::n(data.size()) + " " + Sensor::hex(data) + "/" + Sensor::n(result));
    return result;
  }
  return -1;
}

TIntegerList TBluetoothLERPM::getCore(const QByteArray& data) {
  const TCoreReading reading = decodeCore(data);
  // Each field falls back to -1 on its own: a report of 37.12 °C without a heat-strain index gives
  // 3712 and -1.
  const int temperature = reading.temperature.value_or(-1);
  const int heatStrain = reading.heatStrain.value_or(-1);
  TIntegerList result;
  // Callers tell the two values apart by position, so temperature has to stay first.
  result.addValue(temperature);
  result.addValue(heatStrain);
  if (logDue(nextLogCore))
    Sensor::log("getCore with " + Sensor::n(data.size()) + " " + Sensor::n(temperature) + "/" + Sensor::n(heatStrain) + ": " + Sensor::hex(data));
  return result;
}
