#pragma once
// The one-time reads that trainer and power-device discovery both ask for:
// sensor location, maker and battery level. The answers arrive later as
// read results through the queue.

#include "devices/my_bluetooth_le.h"

#include <optional>

class TDriverDiscovery {
public:
  TDriverDiscovery() = delete;

  // Asks the backend for the characteristic's value; false when it refused.
  static bool requestRead(TMyBluetoothLE& device, TBleCharacteristic* charact);
  // Reads the sensor location of service s, logging the request.
  static void requestSensorLocation(TMyBluetoothLE& device, TBleService* s);
  // The maker the manager knows for the device's identifier.
  static std::optional<QString> knownMaker(const TMyBluetoothLE& device);
  // Reads the manufacturer name of the Device Information service.
  static void requestMaker(TMyBluetoothLE& device);
  // Finds and reads the battery level; missingText is logged without the service.
  static void requestBattery(TMyBluetoothLE& device, const QString& missingText);
};
