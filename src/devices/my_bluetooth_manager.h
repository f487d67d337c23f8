#pragma once
// TMyBluetoothManager: the program's gateway to the Bluetooth LE backend.
// It switches Bluetooth on and off, starts and cancels scans (on the main
// thread, or by handing the work to the main thread with a time-out), filters
// the devices a scan finds and hands them to the device connections, turns
// notifications into queue entries, confirms writes, reports dropped links,
// logs the services and descriptors devices offer, and keeps what its scans
// filter with. The searches' and reconnects' bookkeeping (the counters, the
// lost-device list, whether a slot is revived) is the device connections'
// (src/app/connections/ble_search_state.h).
//
// Every member may be used from any thread; counters and flags are atomic,
// lists and texts are guarded.

#include "devices/ble_ports.h"
#include "devices/bluetooth_le_service.h"
#include "devices/device_list.h"
#include "devices/manufacturer_list.h"
#include "devices/my_bluetooth_le.h"
#include "platform/ble/ble_backend.h"
#include "platform/ble/ble_clock.h"

#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A string list shared between threads.
class TGuardedStringList {
public:
  void append(const QString& s);
  int indexOf(const QString& s) const;
  // The entry of the device a slot label names, by addNew's rule (equal,
  // inside it or holding it): a maker's name the device reports after its
  // loss is put before the label, not before the entry. -1 when none.
  int indexOfSame(const QString& label) const;
  // Removes that entry; true when there was one.
  bool removeSame(const QString& label);
  // Removes entry index when it still holds expected.
  bool removeAtIf(int index, const QString& expected);
  int count() const;
  void clear();
  QStringList toList() const;
  bool contains(const QString& s) const;
  // True when some entry occurs inside code.
  bool anyEntryInside(const QString& code) const;
  // Adds value unless an entry contains it or is contained in it; returns
  // that entry's index, or -1 when value was added.
  int addNew(const QString& value);
  // Appends s unless some entry occurs inside it; true when appended.
  bool addIfNoEntryInside(const QString& s);
  // Appends s unless an entry equals it; true when appended.
  bool addIfMissing(const QString& s);

private:
  mutable std::mutex mutex_;
  QStringList list_;
};


// The service UUIDs of a search, shared between threads.
class TBluetoothUUIDsList {
public:
  void append(const QUuid& uuid);
  // Removes the first occurrence.
  void removeOne(const QUuid& uuid);
  void clear();
  int count() const;
  // The first UUID; a null UUID when the list is empty.
  QUuid first() const;
  QList<QUuid> toList() const;

private:
  mutable std::mutex mutex_;
  QList<QUuid> list_;
};

struct TBleManagerPorts {
  IBleDeviceConnections* connections = nullptr;
  ISendLogs* sendLogs = nullptr;
  // Hears the Bluetooth state as the manager switches it on (may be null).
  IDeviceStatusSink* status = nullptr;
  // The device objects whose writes the write-result event confirms, in
  // order: trainer 1, trainer 2, power 1, power 2 (entries may be null).
  std::function<std::vector<TMyBluetoothLE*>()> writeResultDevices;
};

// Further services of the main window, set once before the manager is used.
struct TBleManagerServices {
  // The known devices, for the scan filters and getDeviceIDText (may be null).
  TDeviceList* deviceList = nullptr;
  // Posts an error for the main window's information panel; returns at once.
  std::function<void(const QString& text)> showError;
  // The clock of the waits for the main thread; null: the system clock.
  TBleClock* clock = nullptr;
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
  TBleManagerServices services;

  // Called once at the first activation of the main window: empties the
  // lists of discovered devices and of searched services.
  void init();

  // ---- Adapter and scans --------------------------------------------------------------
  // Switches Bluetooth LE on and starts the queue worker; true when it is on.
  // Off the main thread the main thread does it, and the caller waits for it
  // at most crossThreadTimeoutMs.
  bool enableLE();
  void disableLE();
  // The next scan ignores devices the backend has cached.
  void refreshCache();
  // Scans discoveryMs for devices offering the service; DISCOVER_ALL_UUID
  // scans all and lets through those advertising a UUID of
  // bluetoothLEDeviceTypeList.
  void startDiscovery(const QUuid& bluetoothLEDeviceType);
  void cancelDiscovery(bool cancelledManual);

  // ---- What the drivers and the scans share ----------------------------------------------
  // Raises TBleError for a missing sender.
  static QString getIdentifierFor(const TBleDevice* sender);
  // id when the device list knows a device of that type for it, else empty.
  QString getDeviceIDText(TDeviceType deviceType, const QString& id) const;
  // The filter of found devices (click-remote and Wahoo searches).
  bool proceedSearch(const QString& identifier);
  // Waits for the threads that log discovered services (tests, shutdown).
  void waitForServiceLogs();

  // Longest wait for the main thread to act on a request, in ms.
  std::atomic<int> crossThreadTimeoutMs{10000};
  // Attempts to switch the component on before giving up.
  std::atomic<int> enableAttempts{10};

  // The service UUIDs the search looks for.
  TBluetoothUUIDsList bluetoothLEDeviceTypeList;
  TGuardedStringList bleDiscoveredListStep;
  std::atomic<bool> searchWahooTrainer{false};
  std::atomic<bool> discoverAll{false};
  std::atomic<bool> searchZwiftClick{false};
  std::atomic<bool> discoveryRuns{false};
  std::atomic<bool> cancelledManual{false};
  std::atomic<int> discoveryMs{4000};
  std::atomic<int> discoveryMsWait{2000};
  // Identifier to maker, shared with the known-device list.
  TManufacturerList manufacturerList;
  // Planned end of the running scan.
  std::atomic<TDateTime> doDiscoverBLEEnd{0};
  TGuardedStringList skipInfo;
  TGuardedStringList skippedInThisSearch;
  std::atomic<bool> overwriteDeviceType{false};
  // Log every characteristic of a discovered service too.
  std::atomic<bool> logMoreInfos{false};

  // Every device seen in a scan since start, by identifier; the first
  // device object of an identifier is kept.
  void addDiscovered(TBleDevice* device);
  TBleDevice* discoveredDevice(const QString& identifier) const;
  bool bleDiscoveredListAllContainsKey(const QString& identifier) const;
  QStringList discoveredIdentifiers() const;

  // Drop a device's queued entries (not the one in work, which they wait for).
  void removeFromQueueForSender(TBleDevice* bleDevice);
  void removeFromQueueForTrainer(TBleDevice* bleDevice, IBluetoothLETrainer* bleTrainer);

  // Backend events.
  void onDeviceDiscovered(TBleDevice* device) override;
  void onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact, int gattStatus,
                            const QByteArray& value) override;
  void onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact, int gattStatus) override;
  void onDescriptorRead(TBleDevice* device, TBleDescriptor* descriptor, int gattStatus,
                        const QByteArray& value) override;
  void onDisconnected(TBleDevice* device) override;
  void onServicesDiscovered(TBleDevice* device, const std::vector<TBleService*>& services) override;

private:
  // The trainer kind of the first wanted service the device advertises:
  // 0 FTMS or Wahoo, 1 Tacx, 2 CycleOps, 3 BKOOL, -1 other; nullopt when it
  // advertises none of them.
  std::optional<int> wantedServiceIndex(const TBleDevice& device) const;
  // Runs work on the main thread: at once there, else handed over and
  // waited for; false when the main thread did not run it in time.
  bool runOnMainThread(const std::function<void()>& work, const QString& prepareLog);
  // The main thread's part of the three requests; direct adds "(direct)"
  // to the log lines of a call made on the main thread.
  bool enableOnMainThread(bool direct);
  void discoverOnMainThread(const QList<QUuid>& filter, int ms, bool direct);
  void cancelOnMainThread(bool direct);
  TBleClock& clock() const;

  mutable std::mutex mutex_;
  std::map<QString, TBleDevice*> bleDiscoveredListAll_;
  // Alive while the manager is; a hand-over that the main thread runs after
  // its requester gave up checks it (under its lock) before touching us.
  struct TAlive {
    std::mutex mutex;
    bool alive = true;
  };
  std::shared_ptr<TAlive> alive_ = std::make_shared<TAlive>();
  std::mutex logThreadsMutex_;
  std::vector<std::unique_ptr<TWorkerThread>> logThreads_;
};
