/*
 * Sets up a heart-rate strap after connecting and turns its measurement bytes into a heart rate.
 * Setup looks up the characteristics and asks for location, maker and battery; decoding then works
 * on each record by itself, apart from the width flag it stores.
 */
#include "devices/bluetooth_le_heartbeat.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/driver_discovery.h"
#include "foundation/string_utils.h"

namespace {
using ble_log::log;

QString contactText(TSensorContactStatus status) {
  switch (status) {
    case TSensorContactStatus::NonDetected: return QStringLiteral("Not Detected");
    case TSensorContactStatus::Detected: return QStringLiteral("Detected");
    case TSensorContactStatus::NonSupported: break;
  }
  // Also reached by a status outside the enum, so the function always returns a text.
  return QStringLiteral("Not Supported");
}
}  // namespace

bool TBluetoothLEHeartbeat::GetServiceAndCharacteristics() {
  // A heart-rate strap is always discovered on its own, never skipped.
  if (!prepareServices("HR", "HR-Device", 1, false)) return false;
  log("HR-Device: " + getDeviceName());
  // Cleared before the search, so no pointer from an earlier discovery remains when the service is
  // missing this time.
  FMeasurementGattCharact = nullptr;
  FBatteryLevelGattCharact = nullptr;

  if (TBleService* hr = bleDevice->service(HR_SERVICE)) {
    log("HR-Service found");
    FMeasurementGattCharact = hr->characteristic(HR_MEASUREMENT_CHARACTERISTIC);
    EnableMonitorize(true);
    if (TBleCharacteristic* location = hr->characteristic(BODY_SENSOR_LOCATION_CHARACTERISTIC))
      log("Request FSensorLocationGattCharact " +
          TStringUtils::BoolToStr(TDriverDiscovery::requestRead(*this, location)));
    else
      log("FSensorLocationGattCharact not found");
  } else {
    log("HR-Service not found");
  }
  // A maker that is already known saves the read request.
  if (const auto known = TDriverDiscovery::knownMaker(*this)) manufacturer.set(*known);
  else TDriverDiscovery::requestMaker(*this);
  TDriverDiscovery::requestBattery(*this, "Battery Service not found");
  return true;
}

TBLEFlags TBluetoothLEHeartbeat::GetFlags(quint8 Data) {
  // Kept as a member because the returned flags are not what getHeartRate uses for the width; it
  // reads this right after the call.
  HRValue16bits = heartRateIs16Bit(Data);
  return decodeHeartRateFlags(Data);
}

// Gives -1 for an empty record or one that decodes to no value.
int TBluetoothLEHeartbeat::getHeartRate(const QByteArray& Data) {
  const auto flagByte = TBleBytes::u8(Data, 0);
  if (!flagByte) return -1;
  const TBLEFlags flags = GetFlags(quint8(*flagByte));
  const bool wide = HRValue16bits;
  const auto value = heartRateField(Data);
  const int result = decodeHeartRate(Data).value_or(-1);
  if (logDetails)
    log("getHeartBeat(" + QString(wide ? "16/" : "8/") + contactText(flags.SensorContactStatus) + ") " +
        QString::number(result) + "/" + QString::number(value.value_or(-1)) + " " + TStringUtils::BytesToString(Data));
  return result;
}

QString TBluetoothLEHeartbeat::getSensorLocation(int index) const {
  // Characteristic 0x2A5D numbers its locations differently, so the index must come from the body
  // sensor location.
  return sensorLocationName(TLocationTable::body, index);
}
