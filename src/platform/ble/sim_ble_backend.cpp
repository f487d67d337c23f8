/*
 * Runs simulated Bluetooth LE devices inside the process, so that scans, links, reads, writes and
 * notifications go their way without an adapter. Calls from the program change a device's state at
 * once, but what the listener hears of them is queued and goes out in tick(), which settles
 * closing links, applies drops, steps the connected devices and then delivers the events. Each
 * device keeps its own GATT table beside the copy a discovery builds for the central, and requests
 * are translated between the two by position. The backend's lock and a device's lock are taken one
 * after the other, not nested, and the ticking thread's lock comes before the backend's. State
 * must therefore be changed first, its lock released, and only then the ticker woken.
 */
#include "platform/ble/sim_ble_backend.h"

#include <QRegularExpression>

#include "platform/ble/sim_peripherals.h"

#include <algorithm>

// ---------------------------------------------------------------- peripheral

TSimPeripheral::TSimPeripheral(quint64 address, QString name, QList<QUuid> advertised)
    : identifier_(bleIdentifierFromAddress(address)),
      name_(std::move(name)),
      advertised_(std::move(advertised)),
      seen_(advertised_) {}

bool TSimPeripheral::strict() const { return backend_ && backend_->strict(); }

// A device not yet adopted has no clock and lives at time 0, under the kind rules.
qint64 TSimPeripheral::nowMs() const { return backend_ ? backend_->clock().nowMs() : 0; }

QList<QUuid> TSimPeripheral::advertisedServices() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

// The end time itself no longer counts as closing: with closeAtMs_ at 5200, 5199 is closing and
// 5200 is closed.
bool TSimPeripheral::closing(qint64 now) const {
  const qint64 at = closeAtMs_;
  return at >= 0 && now < at;
}

// Applies a close late, when connect or tick next looks at the device; isConnected already answers
// false from the close time on. The caller holds mutex_.
void TSimPeripheral::settleClose(qint64 now) {
  const qint64 at = closeAtMs_;
  if (at < 0 || now < at) return;
  closeAtMs_ = -1;
  connected_ = false;
  subscribed_.clear();
}

bool TSimPeripheral::isConnected() const {
  // Until its time has come, a closing link is still up.
  const qint64 at = closeAtMs_;
  return connected_ && (at < 0 || nowMs() < at);
}

bool TSimPeripheral::connect() {
  // Asked before mutex_ is taken, since linkAllowed locks the backend.
  if (backend_ && !backend_->linkAllowed()) return false;
  const qint64 now = nowMs();
  bool newLink = false;
  {
    std::lock_guard lock(mutex_);
    // Must come first: a close whose time has passed without a tick would still leave connected_
    // set, and the strict rule below would report a link that is gone as up.
    settleClose(now);
    // The stack leaves a link that is up or still closing as it is.
    if (strict() && connected_) return true;
    if (outOfReach(now)) return false;
    newLink = !connected_;
    // A new number makes tableLink_ differ from linkId_, which is what renders the objects of the
    // earlier link unusable in the strict mode until a discovery has run.
    if (newLink) ++linkId_;
    connected_ = true;
  }
  // A resting ticker does not look at the devices by itself, so without this the new link would
  // get no steps.
  if (backend_) backend_->wakeTicker();
  // As the real backend does: the objects handed out before are mapped to
  // the new link's services.
  if (strict() && newLink && hasServiceList_) {
    // Runs without mutex_, because a discovery on a closing link sleeps. Its failure does not undo
    // the connect: the link is up, only its objects stay unusable.
    try {
      discoverServices();
    } catch (const TBleError&) {
    }
  }
  return true;
}

bool TSimPeripheral::disconnect() {
  // A disconnect the central asked for raises no event, as only a dropped
  // link is news to the program.
  std::lock_guard lock(mutex_);
  if (strict()) {
    // Only the first request sets the time. Asked at 5000 the link closes at 5200, and asking
    // again at 5100 leaves it so. Subscriptions stay until the close is settled, so ticks in
    // between still send notifications.
    if (connected_ && closeAtMs_ < 0) closeAtMs_ = nowMs() + TSimBleBackend::kCloseMs;
    return true;
  }
  connected_ = false;
  subscribed_.clear();
  return true;
}

bool TSimPeripheral::discoverServices() {
  if (!isConnected()) throw TBleError("Device is not connected");
  if (strict()) {
    if (closing(nowMs())) {
      // The stack ignores the request; the backend waits for an answer in vain.
      backend_->clock().sleepMs(backend_->qtTimeoutMs);
      throw TBleError("Service discovery timed out");
    }
    std::lock_guard lock(mutex_);
    // The table belongs to this very link, so the answer comes without a new round and the
    // central's objects stay as they are.
    if (hasServiceList_ && tableLink_ == linkId_) return true;
  }
  std::lock_guard lock(mutex_);
  // Counted from 1 and compared with the fault below: with tooFewServicesRounds at 2, rounds 1 and
  // 2 show one service and round 3 shows them all.
  const int round = ++discoverRounds_;
  tableLink_ = linkId_;
  discovered_.beginDiscovery();
  if (!faults.noServices) {
    for (const auto& s : gatt_) {
      TBleService* service = discovered_.addService(s->uuid(), s->name());
      for (const auto& c : s->characteristics()) {
        TBleCharacteristic* charact = discovered_.addCharacteristic(service, c->uuid(), c->properties(), c->name());
        charact->setValue(c->value());
        for (const auto& d : c->descriptors()) discovered_.addDescriptor(charact, d->uuid(), d->name());
      }
      if (round <= faults.tooFewServicesRounds) break;  // only the first one shows
    }
  }
  // Set even when the round found nothing, so a list can exist and be empty.
  hasServiceList_ = true;
  return true;
}

// model() locks mutex_ again, which works because it is recursive. It also refuses an object that
// is not in the current discovered table.
bool TSimPeripheral::usable(const TBleCharacteristic* charact) const {
  std::lock_guard lock(mutex_);
  return isConnected() && !closing(nowMs()) && tableLink_ == linkId_ && model(charact) != nullptr;
}

// Clears the fault's time first, as it lies in the past from now on and would otherwise cut the
// next link at its first tick. The caller holds mutex_ and delivers the event after releasing it.
void TSimPeripheral::dropLink(std::vector<TSimEvent>& out) {
  faults.disconnectAtMs = -1;
  closeAtMs_ = -1;
  connected_ = false;
  subscribed_.clear();
  out.push_back({TSimEvent::disconnected, this, nullptr, 0, {}, {}});
}

std::vector<TBleService*> TSimPeripheral::services() const {
  std::lock_guard lock(mutex_);
  return discovered_.services();
}

namespace {
// The service of a table that holds charact, and charact's place among the
// characteristics of its UUID there.
std::pair<const TBleService*, int> placeOf(const std::vector<TBleService*>& table, const TBleCharacteristic* charact) {
  // The search compares pointers, so an object from another table gives nullptr even when its UUID
  // occurs here.
  for (const TBleService* s : table) {
    int same = 0;
    for (const TBleCharacteristic* c : s->characteristics()) {
      if (c == charact) return {s, same};
      // Needed because a service may hold one UUID several times: among A, B, A the second A has
      // place 1.
      if (c->uuid() == charact->uuid()) ++same;
    }
  }
  return {nullptr, 0};
}

TBleCharacteristic* atPlace(const std::vector<TBleService*>& table, const QUuid& service, const QUuid& charact,
                            int place) {
  // place falls only when the UUID matches. For place 1 among A, B, A the first A lowers it to 0,
  // B leaves it alone and the second A is returned.
  for (const TBleService* s : table) {
    if (s->uuid() != service) continue;
    for (TBleCharacteristic* c : s->characteristics())
      if (c->uuid() == charact && place-- == 0) return c;
  }
  return nullptr;
}

// Lends plain pointers so that both tables have the shape the two searches take; the unique_ptrs
// keep the ownership.
std::vector<TBleService*> rawTable(const std::vector<std::unique_ptr<TBleService>>& owned) {
  std::vector<TBleService*> r;
  for (const auto& s : owned) r.push_back(s.get());
  return r;
}
}  // namespace

TBleCharacteristic* TSimPeripheral::model(const TBleCharacteristic* central) const {
  if (!central) return nullptr;
  std::lock_guard lock(mutex_);
  const auto [service, place] = placeOf(discovered_.services(), central);
  return service ? atPlace(rawTable(gatt_), service->uuid(), central->uuid(), place) : nullptr;
}

// Gives nullptr before the first discovery, and for a service that a fault kept out of the last
// one.
TBleCharacteristic* TSimPeripheral::central(const TBleCharacteristic* model) const {
  if (!model) return nullptr;
  std::lock_guard lock(mutex_);
  const auto [service, place] = placeOf(rawTable(gatt_), model);
  return service ? atPlace(discovered_.services(), service->uuid(), model->uuid(), place) : nullptr;
}

bool TSimPeripheral::isSubscribed(const QUuid& charact) const {
  std::lock_guard lock(mutex_);
  return subscribed_.count(charact) > 0;
}

// Entries must be in time order, since runScripts stops at the first one not yet due, and a
// further call appends to the queue. The mark in scripted_ outlives the queue: once the script has
// run out, or if it was empty from the start, the model's own values stay silent.
void TSimPeripheral::scriptNotifications(const QUuid& charact,
                                         const QList<QPair<qint64, QByteArray>>& script) {
  std::lock_guard lock(mutex_);
  auto& queue = scripts_[charact];
  for (const auto& entry : script) queue.push_back(entry);
  scripted_.insert(charact);
}

TBleService* TSimPeripheral::addService(const QUuid& uuid) {
  // Held by pointer, so a service returned earlier stays valid when the vector grows.
  gatt_.push_back(std::make_unique<TBleService>(uuid, QString()));
  return gatt_.back().get();
}

TBleCharacteristic* TSimPeripheral::addNotifying(TBleService* service, quint16 uuid,
                                                 TBleProperties properties) {
  return addNotifying(service, bleShortUuid(uuid), properties);
}

TBleCharacteristic* TSimPeripheral::addNotifying(TBleService* service, const QUuid& uuid,
                                                 TBleProperties properties) {
  TBleCharacteristic* c = service->addCharacteristic(uuid, properties);
  c->addDescriptor(bleShortUuid(0x2902));
  return c;
}

void TSimPeripheral::addReadable(TBleService* service, quint16 uuid, const QByteArray& value) {
  service->addCharacteristic(bleShortUuid(uuid), bpRead)->setValue(value);
}

TBleCharacteristic* TSimPeripheral::gatt(const QUuid& charact) const {
  for (const auto& s : gatt_)
    if (TBleCharacteristic* c = s->characteristic(charact)) return c;
  return nullptr;
}

// Reads the sets without locking, so the caller must hold mutex_; tick and write hold it around
// step and handleWrite. A value that may not be sent is dropped, not kept for later.
void TSimPeripheral::notify(const QUuid& charact, const QByteArray& value,
                            std::vector<TSimEvent>& out) {
  // A script replaces the model's own values of that characteristic.
  if (scripted_.count(charact) || !subscribed_.count(charact) || !connected_) return;
  deliverValue(gatt(charact), value, out);
}

void TSimPeripheral::deliverValue(TBleCharacteristic* own, const QByteArray& value, std::vector<TSimEvent>& out) {
  // Stored even when the central has no object for it, so that a later read finds the newest
  // value.
  own->setValue(value);
  // Stored and reported as the central's object, as a backend does.
  TBleCharacteristic* seen = central(own);
  if (!seen) return;
  seen->setValue(value);
  // Each notification brings bytes of its own, as from a real adapter: the
  // service thread never shares the characteristic's buffer.
  out.push_back({TSimEvent::read, this, seen, 0, QByteArray(value.constData(), value.size()), {}});
}

// Sends everything due up to nowMs, in order. With entries at 1000, 2000 and 3000, a tick at 2500
// sends two and leaves the third.
void TSimPeripheral::runScripts(qint64 nowMs, std::vector<TSimEvent>& out) {
  for (auto& [uuid, queue] : scripts_) {
    while (!queue.empty() && queue.front().first <= nowMs) {
      // Copied out first, as pop_front destroys the entry.
      const QByteArray value = queue.front().second;
      queue.pop_front();
      // The entry is already gone from the queue: a value that falls due while nobody is
      // subscribed is lost, not postponed.
      if (!subscribed_.count(uuid)) continue;
      deliverValue(gatt(uuid), value, out);
    }
  }
}

void TSimPeripheral::addStandardServices(const QString& manufacturer, quint8 batteryPercent) {
  addReadable(addService(bleShortUuid(0x180A)), 0x2A29, manufacturer.toLatin1());
  addNotifying(addService(bleShortUuid(0x180F)), 0x2A19, bpRead | bpNotify)
      ->setValue(QByteArray(1, char(batteryPercent)));
}

// By default a write is accepted without effect; write() still confirms it when a response is due.
void TSimPeripheral::handleWrite(TBleCharacteristic*, const QByteArray&, qint64,
                                 std::vector<TSimEvent>&) {}

QByteArray TSimPeripheral::readValue(TBleCharacteristic* charact) { return charact->value(); }

// ------------------------------------------------------------------- backend

TSimBleBackend::TSimBleBackend(TBleClock& clock) : clock_(clock) {}

// The thread's loop uses the members of this object, so it is ended while they all still exist.
TSimBleBackend::~TSimBleBackend() { stopTicking(); }

void TSimBleBackend::adopt(std::unique_ptr<TSimPeripheral> peripheral) {
  // Set before the device enters the list, from where a tick may reach it.
  peripheral->backend_ = this;
  std::lock_guard lock(mutex_);
  peripherals_.push_back(std::move(peripheral));
}

void TSimBleBackend::addDefaultPeripherals() {
  addPeripheral(std::make_unique<TSimFtmsTrainer>(0xC0FFEE000001, "SIM Smart Trainer"));
  addPeripheral(std::make_unique<TSimPowerMeter>(0xC0FFEE000002, "SIM Power Meter"));
  addPeripheral(std::make_unique<TSimHeartRateBelt>(0xC0FFEE000003, "SIM Heart Rate"));
  addPeripheral(std::make_unique<TSimCscSensor>(0xC0FFEE000004, "SIM Speed Cadence"));
}

void TSimBleBackend::setAdapterState(TBleAdapterState state) {
  std::lock_guard lock(mutex_);
  state_ = state;
  // Turning the adapter on again does not bring this back; setEnabled(true) has to be called anew.
  if (state != TBleAdapterState::on) enabled_ = false;
}

TBleAdapterState TSimBleBackend::adapterState() {
  std::lock_guard lock(mutex_);
  return state_;
}

bool TSimBleBackend::isEnabled() {
  std::lock_guard lock(mutex_);
  return enabled_;
}

// Returns the resulting state, not success: false after switching off, and also when enabling
// fails because the adapter is not on.
bool TSimBleBackend::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled && state_ == TBleAdapterState::on;
  return enabled_;
}

// Looks at the adapter's state alone, so a connect does not depend on setEnabled.
bool TSimBleBackend::linkAllowed() const {
  std::lock_guard lock(mutex_);
  return state_ == TBleAdapterState::on;
}

bool TSimBleBackend::startScan(int timeoutMs, const QList<QUuid>& serviceFilter) {
  if (!queueScan(timeoutMs, serviceFilter)) return false;
  // Called after queueScan has released mutex_. The ticking thread takes tickMutex_ and then
  // mutex_ in needsTicks, so waking it with mutex_ held could lock both threads for good.
  wakeTicker();
  return true;
}

// The time-out goes unused, since all reports of a scan are queued right here, one round per
// device within reach.
bool TSimBleBackend::queueScan(int, const QList<QUuid>& serviceFilter) {
  std::lock_guard lock(mutex_);
  if (state_ != TBleAdapterState::on || !enabled_) return false;
  scan_.start(serviceFilter);
  for (const auto& p : peripherals_) {
    if (p->outOfReach(clock_.nowMs())) continue;
    const QList<QUuid> advertised = p->advertised_;
    const bool late = p->faults.lateServices;
    pending_.push_back({TSimEvent::report, p.get(), nullptr, 0, {}, late ? QList<QUuid>() : advertised});
    // The update a tick later: a scan response, or a new signal strength.
    if (late || strict_) nextTick_.push_back({TSimEvent::report, p.get(), nullptr, 0, {}, advertised});
    // A duplicate goes to the listener without asking scan_, so the filter has to be applied here;
    // an empty filter matches every device.
    const bool match = serviceFilter.isEmpty() || std::any_of(serviceFilter.begin(), serviceFilter.end(),
                                                               [&](const QUuid& u) { return advertised.contains(u); });
    if (p->faults.duplicateAdvertisements && match)
      pending_.push_back({TSimEvent::discovered, p.get(), nullptr, 0, {}, {}});
  }
  return true;
}

// There is no running scan to stop; reports already queued are still delivered.
void TSimBleBackend::cancelScan() {}

QStringList TSimBleBackend::applyScenario(const QString& text, qint64 originMs) {
  QStringList refused;
  // The name may contain spaces. With originMs 1000000, "drop SIM Power Meter at 10 back 25" cuts
  // the link at 1010000 and keeps the device out of reach until 1025000.
  static const QRegularExpression line(
      QStringLiteral("^drop\\s+(.+?)\\s+at\\s+(\\d+)\\s+back\\s+(\\d+)$"));
  for (QString raw : text.split('\n')) {
    raw = raw.section('#', 0, 0).trimmed();
    if (raw.isEmpty()) continue;
    const QRegularExpressionMatch m = line.match(raw);
    TSimPeripheral* found = nullptr;
    if (m.hasMatch()) {
      // The search has no early end, so of several devices with the same name the last one added
      // is taken.
      std::lock_guard lock(mutex_);
      for (const auto& p : peripherals_)
        if (p->identifier() == m.captured(1) || p->deviceName() == m.captured(1)) found = p.get();
    }
    // Without a match the captures are empty and both numbers become 0, but found is null then and
    // the line is refused.
    const qint64 at = m.captured(2).toLongLong(), back = m.captured(3).toLongLong();
    if (!found || back < at) {
      refused << raw;
      continue;
    }
    std::lock_guard lock(found->mutex_);
    // A device holds one drop and one range, so a later line for the same device replaces the
    // earlier one.
    found->faults.disconnectAtMs = originMs + at * 1000;
    found->setOutOfReach(originMs + at * 1000, originMs + back * 1000);
  }
  return refused;
}

TBleDevice* TSimBleBackend::device(const QString& identifier) {
  std::lock_guard lock(mutex_);
  if (!known_.count(identifier)) return nullptr;
  for (const auto& p : peripherals_)
    if (p->identifier() == identifier) return p.get();
  return nullptr;
}

// Compares addresses only and never looks into device, so a pointer that belongs to another
// backend simply gives nullptr.
TSimPeripheral* TSimBleBackend::sim(TBleDevice* device) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : peripherals_)
    if (p.get() == device) return p.get();
  return nullptr;
}

bool TSimBleBackend::subscribe(TBleDevice* device, TBleCharacteristic* charact) {
  TSimPeripheral* p = sim(device);
  if (!p || !charact) throw TBleError("Unknown device or characteristic");
  // The strict stack fails a request without a usable link at once.
  if (strict_ && !p->usable(charact)) return false;
  if (!p->isConnected()) throw TBleError("Device is not connected");
  std::lock_guard lock(p->mutex_);
  if (p->faults.refuseSubscribe || !(charact->has(bpNotify) || charact->has(bpIndicate)))
    return false;
  // Kept by UUID, as are the scripts, so characteristics that share a UUID share their
  // subscription too.
  p->subscribed_.insert(charact->uuid());
  return true;
}

bool TSimBleBackend::unsubscribe(TBleDevice* device, TBleCharacteristic* charact) {
  TSimPeripheral* p = sim(device);
  if (!p || !charact) throw TBleError("Unknown device or characteristic");
  if (strict_ && !p->usable(charact)) return false;
  std::lock_guard lock(p->mutex_);
  if (!p->isConnected()) return false;
  p->subscribed_.erase(charact->uuid());
  return true;
}

// False means that no answer will come; after true the read event follows on a tick.
bool TSimBleBackend::read(TBleDevice* device, TBleCharacteristic* charact) {
  TSimPeripheral* p = sim(device);
  if (!p || !charact || !p->isConnected() || !charact->has(bpRead)) return false;
  if (strict_ && !p->usable(charact)) return false;
  TBleCharacteristic* own = p->model(charact);
  if (!own) return false;
  QByteArray value;
  {
    std::lock_guard lock(p->mutex_);
    value = p->readValue(own);
  }
  // The central's object has the value at once, before the event tells of it.
  charact->setValue(value);
  post({TSimEvent::read, p, charact, 0, value, {}});
  return true;
}

// True means only that the request was taken. A refusal arrives as a status in the write event,
// and a refused write without response leaves no trace at all.
bool TSimBleBackend::write(TBleDevice* device, TBleCharacteristic* charact,
                           const QByteArray& value, bool withResponse) {
  TSimPeripheral* p = sim(device);
  if (!p || !charact || !p->isConnected()) return false;
  if (strict_ && !p->usable(charact)) return false;
  if (!(charact->has(bpWrite) || charact->has(bpWriteNoResponse))) return false;
  TBleCharacteristic* own = p->model(charact);
  if (!own) return false;
  // A response asked for on a characteristic that only has bpWriteNoResponse is not given.
  const bool answered = withResponse && charact->has(bpWrite);
  std::vector<TSimEvent> out;
  bool confirm = false;
  bool refused = false;
  {
    std::lock_guard lock(p->mutex_);
    // A refusing device answers with an error and does nothing.
    refused = p->faults.refuseWrites;
    if (!refused) p->handleWrite(own, value, clock_.nowMs(), out);
    confirm = answered && !p->faults.noWriteResponse;
  }
  {
    std::lock_guard lock(mutex_);
    if (refused) {
      if (answered) pending_.push_back({TSimEvent::write, p, charact, bleStatusWriteNotPermitted, {}, {}});
    } else {
      // The write response comes before the indications the command causes.
      if (confirm) pending_.push_back({TSimEvent::write, p, charact, 0, {}, {}});
      for (auto& e : out) pending_.push_back(std::move(e));
    }
  }
  wakeTicker();
  return true;
}

void TSimBleBackend::post(TSimEvent event) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(event));
  }
  wakeTicker();
}

void TSimBleBackend::tick() {
  // Read once, so that all devices step to the same time.
  const qint64 now = clock_.nowMs();
  std::vector<TSimPeripheral*> all;
  {
    std::lock_guard lock(mutex_);
    // The pointers are copied so that mutex_ is free while the models run.
    for (const auto& p : peripherals_) all.push_back(p.get());
  }
  std::vector<TSimEvent> out;
  for (TSimPeripheral* p : all) {
    std::lock_guard lock(p->mutex_);
    // Comes before the drop test, so a close that has completed raises no disconnected event.
    p->settleClose(now);
    if (p->faults.disconnectAtMs >= 0 && now >= p->faults.disconnectAtMs && p->connected_) p->dropLink(out);
    if (!p->connected_) continue;
    p->runScripts(now, out);
    p->step(now, out);
  }
  std::deque<TSimEvent> events;
  {
    std::lock_guard lock(mutex_);
    // events takes what was waiting, and pending_ gets the events held back for one tick. A scan's
    // update thus comes out exactly one tick after its first report, and whatever is queued during
    // delivery waits for the next tick.
    events.swap(pending_);
    pending_.swap(nextTick_);
  }
  for (auto& e : out) events.push_back(std::move(e));
  // Neither mutex_ nor a device's lock is held here, so a listener can make new requests from its
  // callback.
  for (const TSimEvent& e : events) deliver(e);
  // Counted last, so that a changed count means the events of that tick have been handed on.
  ++ticksDone_;
}

void TSimBleBackend::deliver(const TSimEvent& event) {
  std::lock_guard lock(deliverMutex_);
  if (event.kind == TSimEvent::report || event.kind == TSimEvent::discovered) {
    auto* p = static_cast<TSimPeripheral*>(event.device);
    bool offer = event.kind == TSimEvent::discovered;
    QList<QUuid> seen;
    {
      std::lock_guard lock(mutex_);
      if (event.kind == TSimEvent::report) {
        offer = scan_.report(p->identifier(), event.services);
        seen = scan_.services(p->identifier());
      }
      // Entered before the listener is told, so that device() already finds the identifier from
      // within the callback.
      if (offer) known_.insert(p->identifier());
    }
    if (event.kind == TSimEvent::report) {
      std::lock_guard lock(p->mutex_);
      // Updated even if the report is not offered, so advertisedServices() follows every report.
      p->seen_ = seen;
    }
    if (!offer) return;
  }
  deliverEvent([&event](IBleListener& l) {
    switch (event.kind) {
      case TSimEvent::report:
      case TSimEvent::discovered: l.onDeviceDiscovered(event.device); break;
      case TSimEvent::read: l.onCharacteristicRead(event.device, event.charact, event.status, event.value); break;
      case TSimEvent::write: l.onCharacteristicWrite(event.device, event.charact, event.status); break;
      case TSimEvent::disconnected: l.onDisconnected(event.device); break;
    }
  });
}

void TSimBleBackend::startTicking(int periodMs) {
  // A second call while ticking changes nothing; the first period stays in force.
  if (ticking_.exchange(true)) return;
  tickThread_ = std::make_unique<TWorkerThread>([this, periodMs] {
    std::unique_lock lock(tickMutex_);
    while (ticking_) {
      // tick() must run without tickMutex_, because an event posted by a device or listener ends
      // in wakeTicker, which locks it.
      lock.unlock();
      tick();
      lock.lock();
      // Idle, a tick a period would only wake the process for nothing.
      if (!tickWanted_ && !workCame_ && !needsTicks()) {
        resting_ = true;
        tickWake_.wait(lock, [this] { return !ticking_ || tickWanted_ || workCame_; });
        resting_ = false;
      }
      workCame_ = false;
      // After a rest the full period still passes before the tick: with 250 ms, work that comes at
      // 1000 is ticked at about 1250. tickSoon sets tickWanted_, which ends this wait at once.
      tickWake_.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return !ticking_ || tickWanted_; });
      tickWanted_ = false;
    }
  });
}

bool TSimBleBackend::needsTicks() const {
  std::lock_guard lock(mutex_);
  if (!pending_.empty() || !nextTick_.empty()) return true;
  return std::any_of(peripherals_.begin(), peripherals_.end(),
                     [](const auto& p) { return p->connected_ || p->closeAtMs_ >= 0; });
}

// Relies on the caller having stored its work already. If the thread is not resting, it finds that
// work in needsTicks before it rests; if it is about to rest, it holds tickMutex_ until it waits,
// so the notification cannot be missed.
void TSimBleBackend::wakeTicker() {
  {
    std::lock_guard lock(tickMutex_);
    if (!resting_) return;
    resting_ = false;
    workCame_ = true;
  }
  tickWake_.notify_all();
}

bool TSimBleBackend::tickerResting() const {
  std::lock_guard lock(tickMutex_);
  return resting_;
}

void TSimBleBackend::tickSoon() {
  {
    std::lock_guard lock(tickMutex_);
    tickWanted_ = true;
    // Cleared here and not left to the thread, so tickerResting() answers false as soon as this
    // returns.
    resting_ = false;
  }
  tickWake_.notify_all();
}

void TSimBleBackend::stopTicking() {
  {
    std::lock_guard lock(tickMutex_);
    // Although atomic, it is changed under the lock: otherwise the change could fall between the
    // thread's test and its wait, and the notification would be lost.
    ticking_ = false;
  }
  tickWake_.notify_all();
  // Done without tickMutex_, which the thread needs to leave its wait.
  tickThread_.reset();
}
