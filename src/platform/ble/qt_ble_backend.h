#pragma once
// The real Bluetooth LE backend over QtBluetooth (BlueZ on Linux).
//
// Every Qt Bluetooth object lives on one thread of this backend with its own
// event loop. Calls from other threads are handed to it and wait for their
// result at most a bounded time; a call that runs out of time reports
// failure (false, "no adapter", or TBleError for service discovery), so that
// a missing or hanging Bluetooth service never stops the program. Events are
// delivered on that thread.

#include "platform/ble/ble_backend.h"

#include <QThread>
#include <condition_variable>
#include <functional>
#include <map>

class QBluetoothDeviceInfo;
class QObject;
class TQtBleDevice;

class TQtBleBackend : public TBleBackend {
public:
  // timeoutMs bounds every hand-over to the Bluetooth thread and every wait
  // for the device (connect, discovery, subscription).
  explicit TQtBleBackend(int timeoutMs = 10000);
  ~TQtBleBackend() override;

  QString backendName() const override { return QStringLiteral("QtBluetooth"); }
  TBleAdapterState adapterState() override;
  bool isEnabled() override;
  bool setEnabled(bool enabled) override;
  bool startScan(int timeoutMs, const QList<QUuid>& serviceFilter) override;
  void cancelScan() override;
  void refreshCache() override;
  TBleDevice* device(const QString& identifier) override;
  bool subscribe(TBleDevice* device, TBleCharacteristic* charact) override;
  bool unsubscribe(TBleDevice* device, TBleCharacteristic* charact) override;
  bool read(TBleDevice* device, TBleCharacteristic* charact) override;
  bool write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
             bool withResponse) override;

  // Runs fn on the Bluetooth thread and waits at most timeoutMs for it;
  // false when it did not run in time. On the Bluetooth thread it runs at once.
  bool runOnBleThread(const std::function<void()>& fn, int timeoutMs);
  bool onBleThread() const;
  int timeoutMs() const { return timeoutMs_; }
  // Hands an event to the listener (see TBleBackend::deliverEvent).
  void deliver(const std::function<void(IBleListener&)>& deliverTo) { deliverEvent(deliverTo); }

private:
  friend class TQtBleDevice;
  bool setNotifications(TBleDevice* device, TBleCharacteristic* charact, bool on);
  TQtBleDevice* qtDevice(TBleDevice* device) const;
  // A scan's first report of a device or an update of it.
  void scanReport(const QBluetoothDeviceInfo& info);

  int timeoutMs_;
  QThread thread_;
  QObject* context_ = nullptr;  // lives on thread_; parent of every Qt Bluetooth object
  QObject* agent_ = nullptr;    // the discovery agent, created on first scan
  mutable std::mutex mutex_;
  std::map<QString, std::unique_ptr<TQtBleDevice>> devices_;
  TBleScanReports reports_;
  bool enabled_ = false;
};
