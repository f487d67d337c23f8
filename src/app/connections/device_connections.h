#pragma once
// The device connections as the Bluetooth layer sees them: notifications go
// to the notification processing; found and lost devices to the search and
// reconnect steps, which plug in here as they arrive (until then they are
// only logged).

#include "app/connections/notification_processor.h"
#include "devices/ble_ports.h"

#include <functional>

class TDeviceConnections : public IBleDeviceConnections {
public:
  explicit TDeviceConnections(TNotificationProcessor& processor) : processor_(processor) {}

  void processBLECharacteristicRead(const TBleNotification& notification) override {
    processor_.processBLECharacteristicRead(notification);
    if (handedIn) handedIn();
  }
  void processNewDevice(const QString& identifier, const QString& deviceName,
                        int deviceIndex) override;
  void checkLastCon(int step, TBleDevice* device) override;

  std::function<void(const QString& identifier, const QString& deviceName, int deviceIndex)>
      onNewDevice;
  std::function<void(int step, TBleDevice* device)> onLastCon;
  // After each call, on the Bluetooth layer's thread: what the call left for
  // the worker's rows (a lost device's "Reconnect Some", a shifter's gear, a
  // status text) waits for a clock that may rest. Set before devices run.
  std::function<void()> handedIn;

private:
  TNotificationProcessor& processor_;
};
