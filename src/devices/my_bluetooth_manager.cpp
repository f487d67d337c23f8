/*
 * Stands between the Bluetooth backend and the device objects: it registers as the backend's
 * listener, keeps the scanned devices by identifier, and passes read, write and disconnect events
 * on to the service queue, the writers and the connections. The guarded lists lock for each single
 * call, so a step that tests and then changes has a method of its own. Service discoveries are
 * logged on worker threads, which the manager keeps and joins. The destructor first stops
 * hand-overs, then events, then waits for those threads, and that order must stay.
 */
#include "devices/my_bluetooth_manager.h"

#include "devices/ble_log.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

void TGuardedStringList::append(const QString& s) {
  std::lock_guard lock(mutex_);
  list_.append(s);
}

// The index may be out of date as soon as the lock is released; to remove by it, use removeAtIf.
int TGuardedStringList::indexOf(const QString& s) const {
  std::lock_guard lock(mutex_);
  return int(list_.indexOf(s));
}

int TGuardedStringList::indexOfSame(const QString& label) const {
  std::lock_guard lock(mutex_);
  return TStringUtils::unsortedListIndex(list_, label);
}

// Search and removal share one lock, so the index cannot shift in between. Only the one entry
// found is removed.
bool TGuardedStringList::removeSame(const QString& label) {
  std::lock_guard lock(mutex_);
  const int at = TStringUtils::unsortedListIndex(list_, label);
  if (at < 0) return false;
  list_.removeAt(at);
  return true;
}

// Removes by an index looked up earlier, but only if the expected text is still there. If another
// thread removed entry 0 in the meantime, index 2 now holds a different text and the call returns
// false instead of deleting the wrong one.
bool TGuardedStringList::removeAtIf(int index, const QString& expected) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= list_.size() || list_[index] != expected) return false;
  list_.removeAt(index);
  return true;
}

int TGuardedStringList::count() const {
  std::lock_guard lock(mutex_);
  return int(list_.size());
}

void TGuardedStringList::clear() {
  std::lock_guard lock(mutex_);
  list_.clear();
}

// Hands out a copy, so the caller can loop over it without the lock while others change the list.
QStringList TGuardedStringList::toList() const {
  std::lock_guard lock(mutex_);
  return list_;
}

bool TGuardedStringList::contains(const QString& s) const {
  std::lock_guard lock(mutex_);
  return TStringUtils::listContains(list_, s);
}

bool TGuardedStringList::anyEntryInside(const QString& code) const {
  std::lock_guard lock(mutex_);
  return TStringUtils::listContainsKey(list_, code);
}

int TGuardedStringList::addNew(const QString& value) {
  std::lock_guard lock(mutex_);
  return TStringUtils::addNew(list_, value);
}

// Test and append under one lock; done as two calls, two threads could both find nothing and both
// append. True means s was added.
bool TGuardedStringList::addIfNoEntryInside(const QString& s) {
  std::lock_guard lock(mutex_);
  if (TStringUtils::listContainsKey(list_, s)) return false;
  list_.append(s);
  return true;
}

// As above, but with the test that contains uses.
bool TGuardedStringList::addIfMissing(const QString& s) {
  std::lock_guard lock(mutex_);
  if (TStringUtils::listContains(list_, s)) return false;
  list_.append(s);
  return true;
}

void TBluetoothUUIDsList::append(const QUuid& uuid) {
  std::lock_guard lock(mutex_);
  list_.append(uuid);
}

// Takes out the first match only; append does not check for duplicates, so an equal UUID may
// remain.
void TBluetoothUUIDsList::removeOne(const QUuid& uuid) {
  std::lock_guard lock(mutex_);
  list_.removeOne(uuid);
}

void TBluetoothUUIDsList::clear() {
  std::lock_guard lock(mutex_);
  list_.clear();
}

int TBluetoothUUIDsList::count() const {
  std::lock_guard lock(mutex_);
  return int(list_.size());
}

// An empty list gives the null UUID, so the caller needs no separate count, which could be
// outdated by then.
QUuid TBluetoothUUIDsList::first() const {
  std::lock_guard lock(mutex_);
  return list_.isEmpty() ? QUuid() : list_.first();
}

QList<QUuid> TBluetoothUUIDsList::toList() const {
  std::lock_guard lock(mutex_);
  return list_;
}

TMyBluetoothManager::TMyBluetoothManager(TBleBackend* backend, TBluetoothLEService* service,
                                         TBleManagerPorts managerPorts)
    : ble(backend), bluetoothLEService(service), ports(std::move(managerPorts)) {
  // Done in the body, when the members are set up, because events may arrive from here on.
  if (ble) ble->setListener(this);
}

TMyBluetoothManager::~TMyBluetoothManager() {
  {
    // A hand-over that the main thread runs after this (also one it runs
    // while waiting for an event below) must not touch us.
    std::lock_guard lock(alive_->mutex);
    // The block ends before setListener so that the mutex is free again: a hand-over run while
    // waiting there takes it, sees false and returns. Holding it across the wait could block both
    // sides.
    alive_->alive = false;
  }
  // Returns once no event is in one of our handlers any more.
  if (ble) ble->setListener(nullptr);
  // Only now can no further event add a log thread, so this wait covers them all.
  waitForServiceLogs();
}

// Forgets the results of earlier scans. Only the pointers go, the backend keeps its devices; until
// a device is added again, creating a TMyBluetoothLE by its identifier throws.
void TMyBluetoothManager::init() {
  {
    std::lock_guard lock(mutex_);
    bleDiscoveredListAll_.clear();
  }
  // These lists lock for themselves, so they are cleared outside mutex_.
  bleDiscoveredListStep.clear();
  bluetoothLEDeviceTypeList.clear();
}

// Falls back to the system clock as long as no clock was set in services.
TBleClock& TMyBluetoothManager::clock() const {
  return services.clock ? *services.clock : TSystemBleClock::instance();
}

void TMyBluetoothManager::addDiscovered(TBleDevice* device) {
  std::lock_guard lock(mutex_);
  // The first device seen under an identifier stays: a repeated report neither replaces the
  // pointer nor adds an entry. The device must not be null.
  bleDiscoveredListAll_.try_emplace(device->identifier(), device);
}

TBleDevice* TMyBluetoothManager::discoveredDevice(const QString& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = bleDiscoveredListAll_.find(identifier);
  // The pointer belongs to the backend; null means that the identifier was not found.
  return it == bleDiscoveredListAll_.end() ? nullptr : it->second;
}

bool TMyBluetoothManager::bleDiscoveredListAllContainsKey(const QString& identifier) const {
  return discoveredDevice(identifier) != nullptr;
}

QStringList TMyBluetoothManager::discoveredIdentifiers() const {
  std::lock_guard lock(mutex_);
  QStringList ids;
  for (const auto& [id, device] : bleDiscoveredListAll_) ids << id;
  return ids;
}

// Throws on a null sender instead of returning an empty text, which could pass for an identifier.
QString TMyBluetoothManager::getIdentifierFor(const TBleDevice* sender) {
  if (!sender) throw TBleError("The sender is no Bluetooth device");
  return sender->identifier();
}

// Gives id back unchanged if the device list knows it under this type. An empty text means
// unknown, or that there is no list.
QString TMyBluetoothManager::getDeviceIDText(TDeviceType deviceType, const QString& id) const {
  if (!services.deviceList) return {};
  return services.deviceList->getDevice(deviceType, TDeviceList::parseDeviceIdentifier(id), false) ? id
                                                                                                : QString();
}

void TMyBluetoothManager::removeFromQueueForSender(TBleDevice* bleDevice) {
  TBleLog::info("Check to remove from queue");
  try {
    // Errors stop here, so TMyBluetoothLE::disconnect goes on to close the link even if the queue
    // could not be tidied.
    if (bluetoothLEService) bluetoothLEService->removeForSender(bleDevice);
  } catch (const std::exception& e) {
    TBleLog::info(QStringLiteral("removeFromQueue-error: ") + e.what());
  }
  TBleLog::info("Checked to remove from queue");
}

void TMyBluetoothManager::removeFromQueueForTrainer(TBleDevice* bleDevice,
                                                    IBluetoothLETrainer* bleTrainer) {
  TBleLog::info("Check to remove from queue");
  try {
    // Narrower than the removal by sender: the writer is passed along with the device.
    if (bluetoothLEService) bluetoothLEService->removeForTrainer(bleDevice, bleTrainer);
  } catch (const std::exception& e) {
    TBleLog::info(QStringLiteral("removeFromQueue-error: ") + e.what());
  }
  TBleLog::info("Checked to remove from queue");
}

void TMyBluetoothManager::onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact,
                                               int gattStatus, const QByteArray& value) {
  // The characteristic's UUID and name are needed below; a missing device is tolerated and passed
  // on with an empty identifier.
  if (!charact || !bluetoothLEService) return;
  try {
    // Failed reads are passed on too; the last argument is true only for status 0, the GATT code
    // for success.
    bluetoothLEService->readValue(device, device ? device->identifier() : QString(), charact->uuid(),
                                  charact->name(), gattStatus, value, gattStatus == 0);
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QStringLiteral("ReadError a: ") + e.what());
  }
}

void TMyBluetoothManager::onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact,
                                                int gattStatus) {
  // A refused write ends the wait for its answer all the same; the log
  // tells why the device does not follow.
  if (gattStatus != 0)
    TBleLog::connectionsInfo("Write to " + (device ? device->identifier() : QString()) + "-" +
                             (charact ? bleBracedUuid(charact->uuid()) : QString()) + " failed: status " +
                             QString::number(gattStatus));
  QString lastWrite;
  if (ports.writeResultDevices) {
    // Looks for the device object behind this event and stops at the first match, whether or not
    // it has a writer.
    for (TMyBluetoothLE* d : ports.writeResultDevices()) {
      if (!d || !d->isDevice(device)) continue;
      if (IBluetoothLETrainer* w = d->writer()) {
        // Releases the writer for its next write. It happens for a refused write as well, or the
        // writer would keep waiting for an answer that has already come.
        w->nextWritePossible() = true;
        // Only a trainer's last write goes into the entry below; for other writers that place
        // stays blank.
        if (w->writerKind() == IBluetoothLETrainer::TWriterKind::trainer) lastWrite = w->lastWriteStr();
      }
      break;
    }
  }
  if (!ports.sendLogs) return;
  // The entry is only a record, so nothing thrown while adding it may reach the backend that
  // raised the event.
  try {
    ports.sendLogs->addSendLogsEntry("WriteResult " + (device ? device->identifier() : QString()) + "-" +
                                     (charact ? bleBracedUuid(charact->uuid()) : QString()) + " " +
                                     lastWrite + " Res " + QString::number(gattStatus));
  } catch (...) {
    TBleLog::info("performanceInfo not set (5)");
  }
}

void TMyBluetoothManager::onDisconnected(TBleDevice* device) {
  TBleLog::connectionsInfo("Disconnect " + (device ? device->identifier() : QStringLiteral("?")));
  // The lambda below tests sender for null first: if the event comes without a device, comparing
  // alone would match every entry that has no sender and delete it.
  if (bluetoothLEService) {
    // The platform device stays alive, so the entry in work needs no wait.
    const int n = bluetoothLEService->list().removeWhere(
        [device](const TBluetoothLEValue& e) { return e.sender != nullptr && e.sender == device; });
    TBleLog::connectionsInfo(n > 0 ? "Delete from Queue: " + QString::number(n)
                                   : QStringLiteral("nothing to delete from Queue"));
  } else {
    TBleLog::connectionsInfo("Queue not existing");
  }
  // Called after the queue is cleared, so a reconnect started from there does not meet old entries
  // of this device.
  if (device && ports.connections) ports.connections->checkLastCon(-1, device);
}

void TMyBluetoothManager::onDescriptorRead(TBleDevice*, TBleDescriptor* descriptor, int gattStatus,
                                           const QByteArray& value) {
  // At debug level 0 the values are always logged; at higher levels only while the connections
  // page is active.
  if (mlog::debugLevel > 0 && !mlog::connectionsPageActive) return;
  const QString name = descriptor ? descriptor->name() : QString();
  if (gattStatus != 0) {
    TBleLog::connectionsInfo("Error reading Characteristic " + name + ": " + QString::number(gattStatus),
                             false);
  } else {
    TBleLog::connectionsInfo(name + " Value: " + TStringUtils::BytesToString(value), false);
  }
}

namespace {
// Holds its own text, so a line stays valid after the service objects it was made from are gone.
struct TLogLine {
  bool infoLog;  // the program log, else the connections log
  QString text;
};

// Builds the lines without writing them. For two services with one characteristic each that makes
// three lines, or five with withCharacteristics set. No device or no services gives a single line.
std::vector<TLogLine> serviceLogLines(const TBleDevice* device, const std::vector<TBleService*>& services,
                                      bool withCharacteristics) {
  if (!device) return {{false, QStringLiteral("Discovered BLE-Service")}};
  // The name comes from the device, and a control character in it could tear the log line apart.
  const QString name = bleSanitizeDeviceText(TMyBluetoothLE::getDeviceNameX(device));
  if (services.empty()) return {{false, "Discovered no BLE-Service for device " + name}};
  std::vector<TLogLine> lines{
      {false, "Discovered BLE-Service for device " + name + ": " + QString::number(services.size())}};
  for (const TBleService* service : services) {
    // One try per service and one per characteristic: an error costs one characteristic its line,
    // or one service the rest of its lines, and the others are still listed.
    try {
      lines.push_back({false, "  " + TMyBluetoothLE::getServiceName(service)});
      if (!withCharacteristics) continue;
      for (const TBleCharacteristic* charact : service->characteristics()) {
        try {
          lines.push_back({false, "    " + TMyBluetoothLE::getCharacteristicName(charact)});
        } catch (const std::exception& e) {
          lines.push_back({true, QStringLiteral("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error²: ") +
                                     e.what()});
        }
      }
    } catch (const std::exception& e) {
      lines.push_back(
          {true, QStringLiteral("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error: ") + e.what()});
    }
  }
  return lines;
}
}  // namespace

// The names are taken at once, because the backend's service objects are
// only valid until the device's next discovery; the logging itself runs on a
// thread of its own, so that the event returns at once.
void TMyBluetoothManager::onServicesDiscovered(TBleDevice* device, const std::vector<TBleService*>& services) {
  std::vector<TLogLine> lines;
  try {
    // Must finish before the event returns; the thread below receives only finished text.
    lines = serviceLogLines(device, services, logMoreInfos);
  } catch (const std::exception& e) {
    lines = {{true, QStringLiteral("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error: ") + e.what()}};
  }
  // Declared ahead of the lock, so it is destroyed after the lock is released.
  std::vector<std::unique_ptr<TWorkerThread>> finished;
  try {
    // The lines are moved into the thread and it uses nothing of the manager, so it needs no lock
    // on the manager's data.
    auto thread = std::make_unique<TWorkerThread>([lines = std::move(lines)] {
      for (const TLogLine& line : lines) {
        if (line.infoLog) TBleLog::info(line.text);
        else TBleLog::connectionsInfo(line.text);
      }
    });
    std::lock_guard lock(logThreadsMutex_);
    // Running threads go to the front, finished ones to the back: A running, B done, C running
    // becomes A, C, B with `done` at B. Each event thus clears up after earlier ones and the list
    // does not grow without end.
    auto done = std::stable_partition(logThreads_.begin(), logThreads_.end(),
                                      [](const auto& t) { return t->running(); });
    std::move(done, logThreads_.end(), std::back_inserter(finished));
    // Moving left null pointers behind; they must go before the next event calls running() on
    // every entry.
    logThreads_.erase(done, logThreads_.end());
    logThreads_.push_back(std::move(thread));
  } catch (const std::exception& e) {
    // No thread to be had: the services go unlogged, the event returns.
    TBleLog::info(QStringLiteral("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error: ") + e.what());
  }
  // Finished threads are joined here, outside the lock.
}

void TMyBluetoothManager::waitForServiceLogs() {
  std::vector<std::unique_ptr<TWorkerThread>> threads;
  {
    std::lock_guard lock(logThreadsMutex_);
    // Swapped out so that the joins happen without the lock; an event that wants to add its thread
    // meanwhile is not held up.
    threads.swap(logThreads_);
  }
  threads.clear();  // joins each
}
