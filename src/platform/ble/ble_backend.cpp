/*
 * Holds what the Bluetooth backends share: identifier formatting, lock-guarded GATT objects, their
 * reuse across discoveries, the choice of which scan reports to offer, and event delivery. For
 * each discovery a backend calls beginDiscovery() and then the add functions in the device's
 * order, because matching goes by position. setListener() and deliverEvent() work together through
 * delivering_, which tells a listener change which threads are still inside an event.
 */
#include "platform/ble/ble_backend.h"

#include "foundation/main_thread.h"

#include <algorithm>

QUuid bleShortUuid(quint16 shortUuid) {
  return QUuid(shortUuid, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);
}

QString bleBracedUuid(const QUuid& uuid) { return uuid.toString(QUuid::WithBraces).toUpper(); }

QString bleIdentifierFromAddress(quint64 address) {
  // The mask drops everything above 48 bits, and the padding keeps the length fixed: 0x1A2B3C
  // becomes 0000001A2B3C.
  return QStringLiteral("%1").arg(address & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0')).toUpper();
}

QByteArray TBleDescriptor::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void TBleDescriptor::setValue(const QByteArray& value) {
  std::lock_guard lock(mutex_);
  value_ = value;
}

QByteArray TBleCharacteristic::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void TBleCharacteristic::setValue(const QByteArray& value) {
  std::lock_guard lock(mutex_);
  value_ = value;
}

namespace {
// Takes no lock itself, so callers hold the mutex of the owning object. The pointers outlive a
// later growth of the vector, which moves the unique_ptrs but not the objects they own.
template <class T>
std::vector<T*> rawList(const std::vector<std::unique_ptr<T>>& owned) {
  std::vector<T*> r;
  r.reserve(owned.size());
  for (const auto& o : owned) r.push_back(o.get());
  return r;
}
}  // namespace

std::vector<TBleDescriptor*> TBleCharacteristic::descriptors() const {
  std::lock_guard lock(mutex_);
  return rawList(descriptors_);
}

TBleDescriptor* TBleCharacteristic::addDescriptor(QUuid uuid, QString name) {
  std::lock_guard lock(mutex_);
  descriptors_.push_back(std::make_unique<TBleDescriptor>(uuid, std::move(name)));
  return descriptors_.back().get();
}

std::vector<TBleCharacteristic*> TBleService::characteristics() const {
  std::lock_guard lock(mutex_);
  return rawList(characteristics_);
}

// With several characteristics of the same UUID, the one added first is returned.
TBleCharacteristic* TBleService::characteristic(const QUuid& uuid) const {
  std::lock_guard lock(mutex_);
  for (const auto& c : characteristics_)
    if (c->uuid() == uuid) return c.get();
  return nullptr;
}

TBleCharacteristic* TBleService::addCharacteristic(QUuid uuid, TBleProperties properties,
                                                   QString name) {
  std::lock_guard lock(mutex_);
  characteristics_.push_back(std::make_unique<TBleCharacteristic>(uuid, std::move(name), properties));
  return characteristics_.back().get();
}

// Leaves owned_ alone: emptying taken_ makes every service, characteristic and descriptor
// available for matching again.
void TBleGattTable::beginDiscovery() {
  current_.clear();
  taken_.clear();
}

TBleService* TBleGattTable::addService(const QUuid& uuid, const QString& name) {
  TBleService* found = nullptr;
  for (const auto& s : owned_) {
    // Skipping taken objects tells duplicates apart: with two services of one UUID, the first call
    // takes the first and the second call the second.
    if (s->uuid() == uuid && !taken(s.get())) {
      found = s.get();
      break;
    }
  }
  if (!found) {
    owned_.push_back(std::make_unique<TBleService>(uuid, name));
    found = owned_.back().get();
  }
  taken_.insert(found);
  current_.push_back(found);
  return found;
}

TBleCharacteristic* TBleGattTable::addCharacteristic(TBleService* service, const QUuid& uuid,
                                                     TBleProperties properties, const QString& name) {
  // The loop runs over a copy, so the service's mutex is free again when addCharacteristic() locks
  // it below.
  for (TBleCharacteristic* c : service->characteristics()) {
    if (c->uuid() == uuid && c->properties() == properties && !taken(c)) {
      taken_.insert(c);
      return c;
    }
  }
  TBleCharacteristic* added = service->addCharacteristic(uuid, properties, name);
  taken_.insert(added);
  return added;
}

TBleDescriptor* TBleGattTable::addDescriptor(TBleCharacteristic* charact, const QUuid& uuid, const QString& name) {
  for (TBleDescriptor* d : charact->descriptors()) {
    if (d->uuid() == uuid && !taken(d)) {
      taken_.insert(d);
      return d;
    }
  }
  TBleDescriptor* added = charact->addDescriptor(uuid, name);
  taken_.insert(added);
  return added;
}

void TBleScanReports::start(const QList<QUuid>& filter) {
  filter_ = filter;
  seen_.clear();
  offered_.clear();
}

bool TBleScanReports::report(const QString& identifier, const QList<QUuid>& services) {
  // Creates the entry on first sight, even for a device that does not pass, so that services add
  // up over several reports.
  QList<QUuid>& seen = seen_[identifier];
  for (const QUuid& u : services)
    if (!seen.contains(u)) seen.append(u);
  // Comes after the merge, so an offered device still gains new services. With filter {A}, a
  // report showing B gives false, the next showing A gives true, and a third gives false.
  if (offered_.count(identifier)) return false;
  const bool passes = filter_.isEmpty() || std::any_of(filter_.begin(), filter_.end(),
                                                        [&](const QUuid& u) { return seen.contains(u); });
  if (passes) offered_.insert(identifier);
  return passes;
}

QList<QUuid> TBleScanReports::services(const QString& identifier) const {
  auto it = seen_.find(identifier);
  return it == seen_.end() ? QList<QUuid>() : it->second;
}

TBleService* TBleDevice::service(const QUuid& uuid) const {
  for (TBleService* s : services())
    if (s->uuid() == uuid) return s;
  return nullptr;
}

TBleCharacteristic* TBleDevice::findCharacteristic(const QUuid& serviceUuid,
                                                   const QUuid& charact) const {
  TBleService* s = service(serviceUuid);
  return s ? s->characteristic(charact) : nullptr;
}

void TBleBackend::setListener(IBleListener* listener) {
  const std::thread::id self = std::this_thread::get_id();
  // Entries of the calling thread do not count; otherwise a listener replaced from inside its own
  // event would wait for itself forever.
  auto noOtherDelivery = [this, self] {
    std::lock_guard lock(listenerMutex_);
    return std::all_of(delivering_.begin(), delivering_.end(), [self](std::thread::id id) { return id == self; });
  };
  {
    // Stored before the wait, so events that start from now on use the new listener. The check
    // cannot tell them apart and waits for those on other threads too.
    std::lock_guard lock(listenerMutex_);
    listener_ = listener;
  }
  if (noOtherDelivery()) return;
  // An event in delivery may still use the previous listener. The wait
  // serves the main thread's hand-overs, since the event may wait for one.
  TMainThread::waitFor(noOtherDelivery);
}

void TBleBackend::deliverEvent(const std::function<void(IBleListener&)>& deliverTo) {
  const std::thread::id self = std::this_thread::get_id();
  IBleListener* l = nullptr;
  {
    // Reading the listener and recording the thread under one lock leaves no gap: setListener()
    // either swaps first, and this event gets the new listener, or finds the entry and waits.
    std::lock_guard lock(listenerMutex_);
    l = listener_;
    if (!l) return;
    delivering_.push_back(self);
  }
  // A destructor removes the entry even when deliverTo throws; a leftover entry would keep
  // setListener() on another thread waiting forever.
  struct TDone {
    TBleBackend& backend;
    std::thread::id self;
    ~TDone() {
      std::lock_guard lock(backend.listenerMutex_);
      auto& d = backend.delivering_;
      // Erases a single entry, since a nested delivery records its thread twice and the outer one
      // is still running when the inner one ends.
      d.erase(std::find(d.begin(), d.end(), self));
    }
  } done{*this, self};
  // Called without the lock, so the listener may itself call setListener() or cause another
  // delivery.
  deliverTo(*l);
}
