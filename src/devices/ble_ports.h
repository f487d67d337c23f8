#pragma once
// What the Bluetooth drivers need of the main window, as small interfaces.
// The device connections, the ride engine and the ride display implement
// them; tests use fakes. Every method may be called from any thread.

#include "devices/ble_notification.h"
#include "foundation/date_time.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TBleDevice;

// The device connections' handling of Bluetooth events.
class IBleDeviceConnections {
public:
  virtual ~IBleDeviceConnections() = default;
  // Decodes one queued notification or read answer; runs on the Bluetooth
  // service thread, one entry at a time in arrival order, and may raise.
  virtual void processBLECharacteristicRead(const TBleNotification& notification) = 0;
  // A device that a scan found (deviceIndex -1, or the advertised trainer kind).
  virtual void processNewDevice(const QString& identifier, const QString& deviceName,
                                int deviceIndex) = 0;
  // step -1: the link to device dropped.
  virtual void checkLastCon(int step, TBleDevice* device) = 0;
};

// The ride engine's route step, run by the Bluetooth service thread.
class IRouteStepper {
public:
  virtual ~IRouteStepper() = default;
  virtual void setCurrentGPXStep(TDateTime beginTime) = 0;
};

// The send-logs trail and action.
class ISendLogs {
public:
  virtual ~ISendLogs() = default;
  // Appends a time-stamped line to the trail; may raise.
  virtual void addSendLogsEntry(const QString& text) = 0;
  // Packs and sends the logs with addOn as the extra text.
  virtual void sendLogs(const QString& addOn) = 0;
};

// Translated user texts: id and English default. Empty gives the default.
using TBleTranslate = std::function<QString(int id, const QString& defaultText)>;
