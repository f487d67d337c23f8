/*
 * Looks up the characteristics for sensor location, maker name and battery level on a connected
 * device and asks the backend to read them. The request methods go through requestRead and log its
 * result, so a missing service, a missing characteristic or a refusal ends in a log line.
 */
#include "devices/driver_discovery.h"

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/string_utils.h"

namespace {
using ble_log::log;
using ble_log::b2s;
}  // namespace

// True says only that the backend took the request, not that a value has arrived. A gap in the
// chain from device to backend and a thrown std::exception both come back as false.
bool TDriverDiscovery::requestRead(TMyBluetoothLE& device, TBleCharacteristic* charact) {
  if (!charact || !device.bleManager || !device.bleManager->ble || !device.bleDevice) return false;
  try {
    return device.bleManager->ble->read(device.bleDevice, charact);
  } catch (const std::exception& e) {
    log(QStringLiteral("Can´t request read: ") + e.what());
    return false;
  }
}

void TDriverDiscovery::requestSensorLocation(TMyBluetoothLE& device, TBleService* s) {
  if (TBleCharacteristic* loc = s ? s->characteristic(SENSOR_LOCATION_CHARACTERISTIC) : nullptr)
    log("Request FSensorLocationGattCharact " + b2s(requestRead(device, loc)));
  else
    log("FSensorLocationGattCharact not found");
}

std::optional<QString> TDriverDiscovery::knownMaker(const TMyBluetoothLE& device) {
  if (!device.bleManager) return std::nullopt;
  return device.bleManager->manufacturerList.value(device.getIdentifier());
}

void TDriverDiscovery::requestMaker(TMyBluetoothLE& device) {
  TBleService* info = device.bleDevice ? device.bleDevice->service(DEVICE_INFO_SERVICE) : nullptr;
  if (!info) {
    log("INFO-Service not found");
    return;
  }
  log("INFO-Service found");
  if (TBleCharacteristic* m = info->characteristic(MANUFACTURER_CHARACTERISTIC))
    log("Request ManufacturerCharact " + b2s(requestRead(device, m)));
  else
    log("ManufacturerCharact not found");
}

void TDriverDiscovery::requestBattery(TMyBluetoothLE& device, const QString& missingText) {
  TBleService* battery = device.bleDevice ? device.bleDevice->service(BATTERY_SERVICE) : nullptr;
  if (!battery) {
    log(missingText);
    return;
  }
  log("Battery-Service found");
  // Stored before the check, so a device without the characteristic leaves null here and not a
  // pointer from an earlier call.
  device.FBatteryLevelGattCharact = battery->characteristic(BATTERY_LEVEL_CHARACTERISTIC);
  if (TBleCharacteristic* b = device.FBatteryLevelGattCharact)
    log("Request FBatteryLevelGattCharact " + b2s(requestRead(device, b)));
  else
    log("FBatteryLevelGattCharact not found");
}
