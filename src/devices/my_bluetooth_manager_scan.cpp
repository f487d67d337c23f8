// TMyBluetoothManager: switching Bluetooth on and off, scans and the filter
// of the devices they find.
//
// The backend may only be switched on, scanned and cancelled from the main
// thread. Another thread hands the work to the main thread and waits for it
// in 100-ms steps of the manager's clock, at most crossThreadTimeoutMs; after
// that it logs and goes on, and the work still runs when the main thread
// comes to it.

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/date_time.h"
#include "foundation/main_thread.h"
#include "foundation/translation.h"

#include <QDateTime>
#include <cmath>

namespace {
// At the default time-out of 10000 ms this makes about 100 sleeps at most, and a finished
// hand-over is noticed up to one step late.
constexpr int kWaitStepMs = 100;

QString uuidText(const QUuid& uuid) {
  QString braced = bleBracedUuid(uuid);
  return braced.mid(1, braced.size() - 2);
}
}  // namespace

// True means that the work's turn on the main thread has come and gone, not that it succeeded: an
// exception in queued work is only logged there. Called on the main thread, the work runs at once
// and its exceptions reach the caller, so callers need a catch of their own.
bool TMyBluetoothManager::runOnMainThread(const std::function<void()>& work, const QString& prepareLog) {
  if (TMainThread::isMainThread()) {
    work();
    return true;
  }
  // Shared, because the requester may give up and return before the queue entry runs; a flag on
  // its stack would be gone by then. For the same reason work is copied into the entry, and
  // callers capture their arguments by value.
  auto done = std::make_shared<std::atomic<bool>>(false);
  TBleLog::connectionsInfo(prepareLog);
  TMainThread::queue([work, done, alive = alive_] {
    {
      // Held until work has returned, so whoever clears alive under this mutex waits for running
      // work, and work that comes later is skipped.
      std::lock_guard lock(alive->mutex);
      if (alive->alive) {
        // An exception must not leave the queue entry. It would also bypass the setting of done,
        // and the requester would wait out the whole time-out.
        try {
          work();
        } catch (const std::exception& e) {
          TBleLog::connectionsInfo(QStringLiteral("Bluetooth-Issue on the main thread: ") + e.what());
        }
      }
    }
    *done = true;
  });
  TBleClock& c = clock();
  const qint64 deadline = c.nowMs() + crossThreadTimeoutMs;
  while (!*done && c.nowMs() < deadline) c.sleepMs(kWaitStepMs);
  // Asked again after the loop, since the work may have finished during the last sleep; that still
  // counts as in time.
  if (*done) return true;
  TBleLog::connectionsInfo("The main thread did not answer within " + QString::number(crossThreadTimeoutMs) +
                           " ms (" + prepareLog + ")");
  return false;
}

// ---- Adapter -------------------------------------------------------------------------------

bool TMyBluetoothManager::enableOnMainThread(bool direct) {
  const QString suffix = direct ? QStringLiteral(" (direct)") : QString();
  IDeviceStatusSink* status = ports.status;
  if (!ble->isEnabled()) {
    // isEnabled() is asked before each attempt, so the loop ends with the first success. With
    // enableAttempts at 10, a component that comes on at the third try gets three setEnabled
    // calls; one that never does gets ten.
    for (int attempt = 0; attempt < enableAttempts && !ble->isEnabled(); ++attempt) {
      TBleLog::connectionsInfo("Try to enable BluetoothLE" + suffix);
      if (status) status->bluetoothState(TBluetoothState::enabling);
      ble->setEnabled(true);
    }
    // An adapter that does not come on leaves the worker unstarted; the next
    // request tries again.
    if (!ble->isEnabled()) {
      TBleLog::connectionsInfo("Could not enable BluetoothLE" + suffix);
      return false;
    }
    TBleLog::connectionsInfo("enabled BluetoothLE" + suffix);
    if (status) status->bluetoothState(TBluetoothState::enabled);
  }
  if (bluetoothLEService) bluetoothLEService->startWork();
  TBleLog::connectionsInfo("bluetoothLEService started work" + suffix);
  return true;
}

// Passes three gates in turn: a backend must exist, the system's adapter must be on, and only then
// is the component itself switched on. The adapter is not switched on here; the user has to do
// that in the system.
bool TMyBluetoothManager::enableLE() {
  if (!ble) {
    TBleLog::connectionsInfo("No OS-BLE-Manager found");
    return false;
  }
  try {
    switch (ble->adapterState()) {
      case TBleAdapterState::noAdapter:
        TBleLog::connectionsInfo("No OS-BLE-Manager found");
        return false;
      case TBleAdapterState::off:
        TBleLog::connectionsInfo("You have to enabled Bluetooth first in OS!");
        return false;
      case TBleAdapterState::on:
        break;
    }
  } catch (const std::exception& e) {
    // A failed state query does not end the call: it is logged and shown, and switching on is
    // still tried below.
    const QString message = QString::fromUtf8(e.what());
    TBleLog::info("TMyBluetoothManager.enableLE (connectionState-check): " + message);
    if (services.showError)
      services.showError(translation::get(2367, QStringLiteral("Your device seems not to support Bluetooth:")) +
                      " " + message);
  }
  bool result = false;
  try {
    if (TMainThread::isMainThread()) return result = enableOnMainThread(true);
    if (!ble->isEnabled())
      runOnMainThread([this] { enableOnMainThread(false); }, QStringLiteral("Prepare enableBLE"));
    // The backend is asked instead of relying on runOnMainThread's result, so a time-out, a logged
    // exception or used-up attempts all show as the state really reached.
    result = ble->isEnabled();
  } catch (const std::exception& e) {
    TBleLog::info(QStringLiteral("Ignore enableLE-error: ") + e.what());
  }
  return result;
}

// When the component is already off, the list of discovered services is left as it is too.
void TMyBluetoothManager::disableLE() {
  if (!ble || !ble->isEnabled()) return;
  TBleLog::connectionsInfo("disable BluetoothLE");
  TMyBluetoothLE::clearDiscoveredServicesList();
  ble->setEnabled(false);
}

void TMyBluetoothManager::refreshCache() {
  if (ble) ble->refreshCache();
}

// ---- Scans ---------------------------------------------------------------------------------

void TMyBluetoothManager::discoverOnMainThread(const QList<QUuid>& filter, int ms, bool direct) {
  // startDiscovery passes an empty filter for DISCOVER_ALL_UUID. The backend then reports every
  // device, and onDeviceDiscovered picks the wanted ones.
  const bool all = filter.isEmpty();
  try {
    if (!ble) return;
    // Turned into an exception so that a refused scan takes the same path as a throwing one: it is
    // logged, and neither the planned end nor discoveryRuns changes.
    if (!ble->startScan(ms, filter)) throw TBleError("the scan did not start");
    // A call on the main thread plans the end of a filtered scan only.
    if (!direct || !all) {
      // The planned end is rounded to whole seconds while the scan gets the exact ms: 4000 adds 4
      // s, 3600 also adds 4 s, and 400 adds nothing.
      const qint64 endMs = clock().nowMs() + qint64(std::nearbyint(ms / 1000.0)) * 1000;
      doDiscoverBLEEnd = TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(endMs));
    }
    TBleLog::connectionsInfo(QStringLiteral("Started Discovery ") +
                             (all ? "without Device-List" : "with Device-List") + (direct ? " direct" : ""));
    discoveryRuns = true;
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo((direct ? QStringLiteral("Bluetooth-Issue with discoverDevices: ")
                                     : QStringLiteral("Bluetooth-Issue with BLE-Discovery: ")) +
                             e.what());
  }
}

// Emptying skipInfo lets each skipped device be logged once more per scan. bleDiscoveredListStep
// is not emptied here, so devices handed on earlier stay skipped until it is cleared elsewhere.
void TMyBluetoothManager::startDiscovery(const QUuid& bluetoothLEDeviceType) {
  cancelledManual = false;
  skipInfo.clear();
  const bool all = bluetoothLEDeviceType == DISCOVER_ALL_UUID;
  discoverAll = all;
  const QList<QUuid> list{bluetoothLEDeviceType};
  TBleLog::connectionsInfo(all ? QStringLiteral("(Re)start BLE-Discovery (All)")
                               : "(Re)start BLE-Discovery (" + uuidText(bluetoothLEDeviceType) + ")");
  const QString count = QString::number(list.size());
  const QString kind = all ? QStringLiteral("/emptySearch)") : QStringLiteral("/not emptySearch)");
  const QList<QUuid> filter = all ? QList<QUuid>() : list;
  // Read once, so a scan handed to the main thread keeps the duration that was set at the time of
  // the request.
  const int ms = discoveryMs;
  try {
    if (TMainThread::isMainThread()) {
      TBleLog::connectionsInfo("Start Discovery with Device-List direct (mainThread (" + count + kind);
      discoverOnMainThread(filter, ms, true);
      return;
    }
    TBleLog::connectionsInfo("Start Discovery with Device-List direct (ownThread (" + count + kind);
    runOnMainThread([this, filter, ms] { discoverOnMainThread(filter, ms, false); },
                    QStringLiteral("Prepare start discovery"));
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Bluetooth-Issue with discoverDevices²: ") + e.what());
  }
}

void TMyBluetoothManager::cancelOnMainThread(bool direct) {
  const QString suffix = direct ? QStringLiteral(" direct") : QString();
  try {
    // Reads and clears the flag in one step, so of two cancels for the same scan only one reaches
    // cancelScan().
    if (!discoveryRuns.exchange(false)) {
      TBleLog::connectionsInfo(direct ? QStringLiteral("Cancelled Discovery not necessary (direct)")
                                      : QStringLiteral("Cancelled Discovery not necessary"));
      return;
    }
    if (!ble) return;
    TBleLog::connectionsInfo("Cancel Discovery" + suffix);
    ble->cancelScan();
    TBleLog::connectionsInfo("Cancelled Discovery" + suffix);
  } catch (const std::exception& e) {
    // cancelDiscovery catches and logs this one; a handed-over cancel has to log its own failure
    // below.
    if (direct) throw;
    TBleLog::connectionsInfo(QStringLiteral("Bluetooth-Issue with Cancel BLE-Discovery: ") + e.what());
  }
}

// The manual flag is stored even when no scan runs, and holds until the next startDiscovery resets
// it.
void TMyBluetoothManager::cancelDiscovery(bool manual) {
  cancelledManual = manual;
  try {
    if (TMainThread::isMainThread()) {
      cancelOnMainThread(true);
    } else if (!discoveryRuns) {
      TBleLog::connectionsInfo("Cancelled Discovery not necessary");
    } else {
      runOnMainThread([this] { cancelOnMainThread(false); }, QStringLiteral("Prepare cancelled discovery"));
    }
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Bluetooth-Issue with cancel discovery²: ") + e.what());
  }
}

// ---- Found devices -------------------------------------------------------------------------

std::optional<int> TMyBluetoothManager::wantedServiceIndex(const TBleDevice& device) const {
  // The order of the wanted list decides, not that of the advertisement: with Tacx wanted before
  // FTMS, a device advertising both gives 1.
  const QList<QUuid> advertised = device.advertisedServices();
  for (const QUuid& uuid : bluetoothLEDeviceTypeList.toList()) {
    // DISCOVER_ALL_UUID is a marker for the search, so it is passed over as a service to match.
    if (uuid == DISCOVER_ALL_UUID || !advertised.contains(uuid)) continue;
    // FTMS and Wahoo trainers share their UUIDs with the two power services.
    if (uuid == TRAINER_SERVICE_STANDARD || uuid == TRAINER_SERVICE_WAHOO) return 0;
    if (uuid == TRAINER_SERVICE_TACX) return 1;
    if (uuid == TRAINER_SERVICE_CYCLEOPS) return 2;
    if (uuid == TRAINER_SERVICE_BKOOL) return 3;
    // A wanted service of another kind still lets the device through, unlike nullopt, which makes
    // onDeviceDiscovered drop it.
    return -1;
  }
  return std::nullopt;
}

// The click search is decided first and returns either way, so the maker filter below applies only
// outside it.
bool TMyBluetoothManager::proceedSearch(const QString& identifier) {
  const QString parsed = TDeviceList::parseDeviceIdentifier(identifier);
  if (searchZwiftClick ||
      (bluetoothLEDeviceTypeList.count() > 0 && bluetoothLEDeviceTypeList.first() == ZWIFT_CLICK_SERVICE)) {
    // A hub trainer offers the click service too.
    if (services.deviceList && services.deviceList->getDevice(TDeviceType::TRAINER, parsed, true)) {
      TBleLog::connectionsInfo("Skip " + identifier + " as it´s a Zwift Hub device.");
      return false;
    }
    return true;
  }
  if (!searchWahooTrainer) return true;
  const std::optional<QString> maker = manufacturerList.value(parsed);
  // A device whose maker is not known yet is let through rather than lost.
  if (!maker) return true;
  const QString lower = maker->toLower();
  if (lower.contains(QStringLiteral("wahoo")) || lower.contains(QStringLiteral("bkool"))) return true;
  TBleLog::connectionsInfo("Skip " + parsed + " as it´s a " + *maker + " device.");
  return false;
}

void TMyBluetoothManager::onDeviceDiscovered(TBleDevice* device) {
  if (!device) return;
  try {
    const QString id = device->identifier();
    const QString name = bleSanitizeDeviceText(device->deviceName());
    int index = -1;
    if (discoverAll) {
      const std::optional<int> match = wantedServiceIndex(*device);
      if (!match) {
        TBleLog::connectionsInfo("Discover all founds (skip) " + id + " " + name);
        return;
      }
      TBleLog::connectionsInfo("Discover all founds " + id + " " + name);
      index = *match;
    }
    // Must come before the device is entered in bleDiscoveredListStep: a device rejected here is
    // not remembered and can pass on a later report, for instance once its maker is known.
    if (!proceedSearch(id)) return;
    // Checked and added in one step, so that a device reported twice at the
    // same moment is still handed on once.
    if (!bleDiscoveredListStep.addIfNoEntryInside(id)) {
      // A device is reported again and again during a scan; twenty repeats give a single skip
      // line, since skipInfo takes the identifier only once.
      if (skipInfo.addIfMissing(id)) {
        skippedInThisSearch.addNew(id);
        TBleLog::connectionsInfo("Skip " + id);
      }
      return;
    }
    TBleLog::connectionsInfo("Process discovered device " + id);
    // Registered before the hand-over, so that discoveredDevice(id) can already supply the device
    // object while processNewDevice runs.
    addDiscovered(device);
    if (ports.connections) ports.connections->processNewDevice(id, name, index);
    TBleLog::connectionsInfo("Processed discovered device " + id);
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QStringLiteral("Bluetooth-Issue with a discovered device: ") + e.what());
  }
}
