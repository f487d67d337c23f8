#pragma once
// The connection state of a device object, reported to a status sink with
// the reason for it. The drivers say what happened; how it is shown (the
// slot's status label, its words and colours) is the device connections'
// business. Every method of a sink may be called from any thread.

#include <QString>

enum class TDeviceState {
  connecting,      // the object was made for its slot and connects
  connected,       // the measurement is subscribed
  disconnected,    // the measurement was unsubscribed
  error,           // no services, or the subscription failed
  failed,          // an error was raised; the message says which
  batteryPending,  // a read of the battery level was requested
  reconnected,     // a dropped slot was revived
};

enum class TDeviceStatusReason {
  created,              // connecting
  subscribed,           // connected
  subscriptionSkipped,  // connected or disconnected: a TACX trainer is not subscribed
  subscribeFailed,      // error
  noServices,           // error: discovery found no service
  unsubscribed,         // disconnected
  exception,            // failed
  batteryRead,          // batteryPending
  reconnect,            // reconnected
};

struct TDeviceStatus {
  TDeviceState state = TDeviceState::connecting;
  TDeviceStatusReason reason = TDeviceStatusReason::created;
  QString message;  // the error's text for failed
};

// The state of Bluetooth as the manager switches it on.
enum class TBluetoothState { enabling, enabled };

class IDeviceStatusSink {
public:
  virtual ~IDeviceStatusSink() = default;
  // statusLabel names the slot's status (for reconnected: the status element
  // the reconnect was asked for).
  virtual void deviceStatus(const QString& statusLabel, const TDeviceStatus& status) = 0;
  virtual void bluetoothState(TBluetoothState state) = 0;
};

// Reports status to sink for the slot's statusLabel; without a sink or a
// label (a device object made outside the slots) nobody is told.
inline void reportDeviceStatus(IDeviceStatusSink* sink, const QString& statusLabel,
                               const TDeviceStatus& status) {
  if (sink && !statusLabel.isEmpty()) sink->deviceStatus(statusLabel, status);
}
