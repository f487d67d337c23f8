/*
 * Hands each call on to the step plugged in for it, if there is one, and signals handedIn last,
 * when that step has left its work.
 */
#include "app/connections/device_connections.h"

#include "devices/ble_log.h"

void TDeviceConnections::processNewDevice(const QString& identifier, const QString& deviceName,
                                          int deviceIndex) {
  if (onNewDevice) onNewDevice(identifier, deviceName, deviceIndex);
  else TBleLog::connectionsDebug("found " + deviceName + " [" + identifier + "]");
  if (handedIn) handedIn();
}

void TDeviceConnections::checkLastCon(int step, TBleDevice* device) {
  if (onLastCon) onLastCon(step, device);
  if (handedIn) handedIn();
}
