#include "devices/my_bluetooth_manager.h"

#include "devices/ble_log.h"

void TGuardedStringList::append(const QString& s) {
  std::lock_guard lock(mutex_);
  list_.append(s);
}

int TGuardedStringList::indexOf(const QString& s) const {
  std::lock_guard lock(mutex_);
  return int(list_.indexOf(s));
}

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

QStringList TGuardedStringList::toList() const {
  std::lock_guard lock(mutex_);
  return list_;
}

TMyBluetoothManager::TMyBluetoothManager(TBleBackend* backend, TBluetoothLEService* service,
                                         TBleManagerPorts managerPorts)
    : ble(backend), bluetoothLEService(service), ports(std::move(managerPorts)) {
  if (ble) ble->setListener(this);
}

TMyBluetoothManager::~TMyBluetoothManager() {
  if (ble) ble->setListener(nullptr);
}

void TMyBluetoothManager::addDiscovered(TBleDevice* device) {
  std::lock_guard lock(mutex_);
  bleDiscoveredListAll_.try_emplace(device->identifier(), device);
}

TBleDevice* TMyBluetoothManager::discoveredDevice(const QString& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = bleDiscoveredListAll_.find(identifier);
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

QString TMyBluetoothManager::getUpdateNumbersAsString() const {
  return QString::number(updateConnectTrainerDevices) + "/" + QString::number(updateConnectPowerDevices) +
         "/" + QString::number(updateConnectBPMDevices) + "/" + QString::number(updateConnectRPMDevices);
}

void TMyBluetoothManager::removeFromQueueForSender(TBleDevice* bleDevice) {
  TBleLog::info("Check to remove from queue");
  try {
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
    if (bluetoothLEService) bluetoothLEService->removeForTrainer(bleDevice, bleTrainer);
  } catch (const std::exception& e) {
    TBleLog::info(QStringLiteral("removeFromQueue-error: ") + e.what());
  }
  TBleLog::info("Checked to remove from queue");
}

void TMyBluetoothManager::onDeviceDiscovered(TBleDevice* device) {
  if (!device) return;
  const QString id = device->identifier();
  TBleLog::connectionsInfo("Process discovered device " + id);
  addDiscovered(device);
  if (ports.connections) ports.connections->processNewDevice(id, device->deviceName(), -1);
  TBleLog::connectionsInfo("Processed discovered device " + id);
}

void TMyBluetoothManager::onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact,
                                               int gattStatus, const QByteArray& value) {
  if (!charact || !bluetoothLEService) return;
  try {
    bluetoothLEService->readValue(device, device ? device->identifier() : QString(),
                                  bleBracedUuid(charact->uuid()), charact->name(),
                                  QString::number(gattStatus), value, gattStatus == 0);
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QStringLiteral("ReadError a: ") + e.what());
  }
}

void TMyBluetoothManager::onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact,
                                                int gattStatus) {
  QString lastWrite;
  if (ports.writeResultDevices) {
    for (TMyBluetoothLE* d : ports.writeResultDevices()) {
      if (!d || !d->isDevice(device)) continue;
      if (IBluetoothLETrainer* w = d->writer()) {
        w->nextWritePossible() = true;
        if (w->writerKind() == IBluetoothLETrainer::TWriterKind::trainer) lastWrite = w->lastWriteStr();
      }
      break;
    }
  }
  if (!ports.sendLogs) return;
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
  if (bluetoothLEService) {
    // The platform device stays alive, so the entry in work needs no wait.
    const int n = bluetoothLEService->list().removeWhere(
        [device](const TBluetoothLEValue& e) { return e.sender != nullptr && e.sender == device; });
    TBleLog::connectionsInfo(n > 0 ? "Delete from Queue: " + QString::number(n)
                                   : QStringLiteral("nothing to delete from Queue"));
  } else {
    TBleLog::connectionsInfo("Queue not existing");
  }
  if (device && ports.connections) ports.connections->checkLastCon(-1, device);
}
