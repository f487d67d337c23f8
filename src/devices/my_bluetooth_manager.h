#pragma once
// TMyBluetoothManager: the program's gateway to the Bluetooth LE backend.
// This is its core, which the device objects and the queue rely on: the
// backend, the devices seen by scans, the reconnect bookkeeping, the queue
// removals, and the event handlers that turn notifications into queue
// entries, confirm writes and report dropped links. Switching Bluetooth on
// and off, scans and the search bookkeeping build on it.
//
// Every member may be used from any thread; the lists are guarded.

#include "devices/ble_ports.h"
#include "devices/bluetooth_le_service.h"
#include "devices/my_bluetooth_le.h"
#include "platform/ble/ble_backend.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

// A string list shared between threads.
class TGuardedStringList {
public:
  void append(const QString& s);
  int indexOf(const QString& s) const;
  // Removes entry index when it still holds expected.
  bool removeAtIf(int index, const QString& expected);
  int count() const;
  void clear();
  QStringList toList() const;

private:
  mutable std::mutex mutex_;
  QStringList list_;
};

struct TBleManagerPorts {
  IBleDeviceConnections* connections = nullptr;
  ISendLogs* sendLogs = nullptr;
  TBleWindow window;
  // The device objects whose writes the write-result event confirms, in
  // order: trainer 1, trainer 2, power 1, power 2 (entries may be null).
  std::function<std::vector<TMyBluetoothLE*>()> writeResultDevices;
};

class TMyBluetoothManager : public IBleListener {
public:
  // Becomes the backend's listener; neither is owned.
  TMyBluetoothManager(TBleBackend* backend, TBluetoothLEService* service, TBleManagerPorts ports);
  ~TMyBluetoothManager() override;
  TMyBluetoothManager(const TMyBluetoothManager&) = delete;
  TMyBluetoothManager& operator=(const TMyBluetoothManager&) = delete;

  TBleBackend* ble = nullptr;
  TBluetoothLEService* bluetoothLEService = nullptr;
  TBleManagerPorts ports;

  // Every device seen in a scan since start, by identifier; the first
  // device object of an identifier is kept.
  void addDiscovered(TBleDevice* device);
  TBleDevice* discoveredDevice(const QString& identifier) const;
  bool bleDiscoveredListAllContainsKey(const QString& identifier) const;
  QStringList discoveredIdentifiers() const;

  TGuardedStringList bleUpdateConnectList;
  std::atomic<int> updateConnectTrainerDevices{0};
  std::atomic<int> updateConnectPowerDevices{0};
  std::atomic<int> updateConnectBPMDevices{0};
  std::atomic<int> updateConnectRPMDevices{0};
  std::atomic<bool> tryToReconnectRunning{false};
  // trainer/power/heart rate/cadence reconnect counters.
  QString getUpdateNumbersAsString() const;

  // Drop a device's queued entries (not the one in work, which they wait for).
  void removeFromQueueForSender(TBleDevice* bleDevice);
  void removeFromQueueForTrainer(TBleDevice* bleDevice, IBluetoothLETrainer* bleTrainer);

  // Backend events.
  void onDeviceDiscovered(TBleDevice* device) override;
  void onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact, int gattStatus,
                            const QByteArray& value) override;
  void onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact, int gattStatus) override;
  void onDescriptorRead(TBleDevice*, TBleDescriptor*, int, const QByteArray&) override {}
  void onDisconnected(TBleDevice* device) override;
  void onServicesDiscovered(TBleDevice*, const std::vector<TBleService*>&) override {}

private:
  mutable std::mutex mutex_;
  std::map<QString, TBleDevice*> bleDiscoveredListAll_;
};
