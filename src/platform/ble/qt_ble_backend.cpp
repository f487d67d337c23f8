#include "platform/ble/qt_ble_backend.h"

#include "foundation/mlog.h"
#include "platform/ble/qt_ble_link.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPointer>
#include <algorithm>
#include <optional>

namespace {

TBleProperties fromQt(QLowEnergyCharacteristic::PropertyTypes p) {
  TBleProperties r = 0;
  if (p & QLowEnergyCharacteristic::Broadcasting) r |= bpBroadcast;
  if (p & QLowEnergyCharacteristic::ExtendedProperty) r |= bpExtendedProps;
  if (p & QLowEnergyCharacteristic::Notify) r |= bpNotify;
  if (p & QLowEnergyCharacteristic::Indicate) r |= bpIndicate;
  if (p & QLowEnergyCharacteristic::Read) r |= bpRead;
  if (p & QLowEnergyCharacteristic::Write) r |= bpWrite;
  if (p & QLowEnergyCharacteristic::WriteNoResponse) r |= bpWriteNoResponse;
  if (p & QLowEnergyCharacteristic::WriteSigned) r |= bpSignedWrite;
  return r;
}

QUuid toQUuid(const QBluetoothUuid& u) { return QUuid(u); }

}  // namespace

// One remote device. Its Qt objects live on the backend's thread; what they
// report goes through the device's TQtBleLink (plain events, its state and
// the requests in flight) to the listener. The link and the GATT table are
// read from any thread under mutex_; no lock is held while Qt is called, as
// Qt may answer inside the call.
class TQtBleDevice : public TBleDevice {
public:
  TQtBleDevice(TQtBleBackend& backend, const QBluetoothDeviceInfo& info)
      : backend_(backend), info_(info) {
    identifier_ = bleIdentifierFromAddress(info.address().toUInt64());
    update(info, {});
  }

  // A scan's report; seen holds every service the scan showed so far.
  void update(const QBluetoothDeviceInfo& info, const QList<QUuid>& seen) {
    std::lock_guard lock(mutex_);
    info_ = info;
    if (!info.name().isEmpty()) name_ = info.name();
    advertised_ = seen;
    for (const QBluetoothUuid& u : info.serviceUuids())
      if (!advertised_.contains(toQUuid(u))) advertised_.append(toQUuid(u));
  }

  QString identifier() const override { return identifier_; }
  QString deviceName() const override {
    std::lock_guard lock(mutex_);
    return name_;
  }
  QList<QUuid> advertisedServices() const override {
    std::lock_guard lock(mutex_);
    return advertised_;
  }
  bool isConnected() const override {
    std::lock_guard lock(mutex_);
    return link_.linkUp();
  }
  bool isPaired() const override {
    bool paired = false;
    backend_.runOnBleThread([&] {
      QBluetoothLocalDevice local;
      paired = local.isValid() && local.pairingStatus(info_.address()) != QBluetoothLocalDevice::Unpaired;
    }, backend_.timeoutMs());
    return paired;
  }

  bool connect() override {
    int linkBefore = 0;
    bool asked = false;
    const bool handed = backend_.runOnBleThread([&] {
      if (!controller_) createController();
      {
        std::lock_guard lock(mutex_);
        linkBefore = link_.linkId();
        // Qt ignores a connect unless the controller is unconnected: a
        // link that is up or still closing stays as it is.
        if (controller_->state() != QLowEnergyController::UnconnectedState) return;
        link_.startConnect();
        asked = true;
      }
      controller_->connectToDevice();
    }, backend_.timeoutMs());
    if (!handed) return false;
    if (asked) waitUntil([](const TQtBleLink& l) { return l.linkUp() || l.failed(); });
    bool newLink = false;
    {
      std::lock_guard lock(mutex_);
      newLink = link_.linkUp() && link_.linkId() != linkBefore;
    }
    // The service objects of an earlier link stay invalid: the table the
    // drivers hold is mapped to this link's services.
    if (newLink && hasList_) {
      try {
        discoverServices();
      } catch (const std::exception& e) {
        mlog::connectionsInfo("Services of " + identifier_ + " not found again: " + QString::fromUtf8(e.what()));
      }
    }
    return isConnected();
  }

  bool disconnect() override {
    return backend_.runOnBleThread([this] {
      if (!controller_) return;
      {
        std::lock_guard lock(mutex_);
        link_.closeRequested();
      }
      controller_->disconnectFromDevice();
    }, backend_.timeoutMs());
  }

  bool discoverServices() override {
    {
      std::lock_guard lock(mutex_);
      if (!link_.linkUp()) throw TBleError("Device is not connected");
      // Qt discovers a link once; its table stands.
      if (hasList_ && tableLink_ == link_.linkId()) return true;
    }
    if (!backend_.runOnBleThread([this] {
          {
            std::lock_guard lock(mutex_);
            link_.startDiscovery();
          }
          controller_->discoverServices();
        }, backend_.timeoutMs()))
      throw TBleError("Bluetooth thread does not answer");
    if (!waitUntil([](const TQtBleLink& l) { return l.discoveryDone() || l.failed(); }) || !discoveryDone())
      throw TBleError("Service discovery timed out");
    // Each service's characteristics and descriptors.
    backend_.runOnBleThread([this] {
      for (const auto& old : qtServices_) old.first->deleteLater();
      qtServices_.clear();
      {
        // Until the new table stands, our objects lead to no Qt object.
        std::lock_guard lock(mutex_);
        link_.newServiceTable();
        refs_.clear();
        descriptorRefs_.clear();
      }
      for (const QBluetoothUuid& u : controller_->services()) {
        QLowEnergyService* s = controller_->createServiceObject(u, controller_);
        if (!s) continue;
        int key = 0;
        {
          std::lock_guard lock(mutex_);
          key = link_.addService();
        }
        qtServices_.push_back({s, key});
        hookService(s, key);
        s->discoverDetails();
      }
    }, backend_.timeoutMs());
    waitUntil([](const TQtBleLink& l) { return l.detailsPending() <= 0; });
    backend_.runOnBleThread([this] { buildTable(); }, backend_.timeoutMs());
    return true;
  }

  bool hasServiceList() const override { return hasList_; }
  std::vector<TBleService*> services() const override {
    std::lock_guard lock(mutex_);
    return table_.services();
  }

  // Switches the notifications of charact; false at once without a link,
  // else whether the device accepted within the time-out.
  bool setNotifications(TBleCharacteristic* charact, bool on) {
    const auto ref = qtRef(charact);
    if (!ref) return false;
    int request = -1;
    backend_.runOnBleThread([&] {
      if (!ref->service) return;
      const QLowEnergyDescriptor cccd =
          ref->charact.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
      if (!cccd.isValid()) return;
      QByteArray value = QByteArray::fromHex("0000");
      if (on) value = charact->has(bpNotify) ? QByteArray::fromHex("0100") : QByteArray::fromHex("0200");
      {
        std::lock_guard lock(mutex_);
        if (!link_.linkUp() || !link_.serviceValid(ref->key)) return;
        request = link_.beginRequest(ref->key, TQtBleLink::TRequest::subscription, charact);
      }
      ref->service->writeDescriptor(cccd, value);
      endRequest();
    }, backend_.timeoutMs());
    if (request < 0) return false;
    waitUntil([request](const TQtBleLink& l) { return l.result(request) != TQtBleLink::TResult::pending; });
    std::lock_guard lock(mutex_);
    return link_.takeResult(request) == TQtBleLink::TResult::done;
  }

  // Hands a read or a write to Qt; false when nothing could be handed over.
  bool request(TBleCharacteristic* charact, TQtBleLink::TRequest kind,
               const std::function<void(QLowEnergyService&, const QLowEnergyCharacteristic&)>& call) {
    const auto ref = qtRef(charact);
    if (!ref) return false;
    bool handed = false;
    backend_.runOnBleThread([&] {
      if (!ref->service) return;
      {
        std::lock_guard lock(mutex_);
        if (!link_.linkUp() || !link_.serviceValid(ref->key)) return;
        link_.beginRequest(ref->key, kind, charact);
      }
      call(*ref->service, ref->charact);
      // A request with an answer learns a failure inside the call from it.
      handed = endRequest() || kind != TQtBleLink::TRequest::writeNoResponse;
    }, backend_.timeoutMs());
    return handed;
  }

private:
  // The Qt objects behind one of ours. The service object goes when the
  // next discovery replaces it; the pointer then reads null on the
  // Bluetooth thread.
  struct TQtRef {
    QPointer<QLowEnergyService> service;
    QLowEnergyCharacteristic charact;
    int key = -1;  // the service's key in the link
  };
  std::optional<TQtRef> qtRef(TBleCharacteristic* c) const {
    std::lock_guard lock(mutex_);
    auto it = refs_.find(c);
    if (it == refs_.end()) return std::nullopt;
    return it->second;
  }

  bool discoveryDone() const {
    std::lock_guard lock(mutex_);
    return link_.discoveryDone();
  }

  bool endRequest() {
    std::lock_guard lock(mutex_);
    return link_.endRequest();
  }

  // Waits for the link to reach a state, at most the backend's time-out. On
  // the Bluetooth thread itself it keeps its events running meanwhile.
  bool waitUntil(const std::function<bool(const TQtBleLink&)>& ready) {
    QDeadlineTimer deadline(backend_.timeoutMs());
    auto check = [&] { return ready(link_); };
    if (backend_.onBleThread()) {
      for (;;) {
        {
          std::lock_guard lock(mutex_);
          if (check()) return true;
        }
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
      }
    }
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), check);
  }

  // One signal of the device's Qt objects: the link reads it, waits see the
  // change, the listener hears its events (without a lock held).
  void apply(const TQtBleSignal& signal) {
    std::vector<TQtBleEvent> events;
    {
      std::lock_guard lock(mutex_);
      events = link_.apply(signal);
    }
    changed_.notify_all();
    for (const TQtBleEvent& e : events) {
      backend_.deliver([&](IBleListener& l) {
        switch (e.kind) {
          case TQtBleEvent::read: l.onCharacteristicRead(this, e.charact, e.status, e.value); break;
          case TQtBleEvent::write: l.onCharacteristicWrite(this, e.charact, e.status); break;
          case TQtBleEvent::descriptorRead: l.onDescriptorRead(this, e.descriptor, e.status, e.value); break;
          case TQtBleEvent::disconnected: l.onDisconnected(this); break;
        }
      });
    }
  }

  void createController() {
    controller_ = QLowEnergyController::createCentral(info_, backend_.context_);
    QObject::connect(controller_, &QLowEnergyController::stateChanged, controller_,
                     [this](QLowEnergyController::ControllerState s) { apply(TQtBleSignal::state(s)); });
    QObject::connect(controller_, &QLowEnergyController::errorOccurred, controller_,
                     [this](QLowEnergyController::Error e) { apply(TQtBleSignal::error(e)); });
  }

  void hookService(QLowEnergyService* s, int key) {
    auto valueSignal = [this, key](TQtBleSignal::TKind kind) {
      return [this, key, kind](const QLowEnergyCharacteristic& c, const QByteArray& value) {
        TBleCharacteristic* ours = find(c);
        if (ours && kind != TQtBleSignal::characteristicWritten) ours->setValue(value);
        apply(TQtBleSignal::of(kind, key, ours, value));
      };
    };
    QObject::connect(s, &QLowEnergyService::stateChanged, s,
                     [this, key](QLowEnergyService::ServiceState state) { apply(TQtBleSignal::state(key, state)); });
    QObject::connect(s, &QLowEnergyService::errorOccurred, s,
                     [this, key](QLowEnergyService::ServiceError e) { apply(TQtBleSignal::error(key, e)); });
    QObject::connect(s, &QLowEnergyService::characteristicChanged, s, valueSignal(TQtBleSignal::characteristicChanged));
    QObject::connect(s, &QLowEnergyService::characteristicRead, s, valueSignal(TQtBleSignal::characteristicRead));
    QObject::connect(s, &QLowEnergyService::characteristicWritten, s, valueSignal(TQtBleSignal::characteristicWritten));
    QObject::connect(s, &QLowEnergyService::descriptorWritten, s, [this, key](auto, auto) {
      apply(TQtBleSignal::of(TQtBleSignal::descriptorWritten, key, nullptr));
    });
    QObject::connect(s, &QLowEnergyService::descriptorRead, s,
                     [this, key](const QLowEnergyDescriptor& d, const QByteArray& value) {
                       TQtBleSignal signal = TQtBleSignal::of(TQtBleSignal::descriptorRead, key, nullptr, value);
                       signal.descriptor = findDescriptor(d);
                       apply(signal);
                     });
  }

  void buildTable() {
    std::lock_guard lock(mutex_);
    table_.beginDiscovery();
    refs_.clear();
    descriptorRefs_.clear();
    for (const auto& [s, key] : qtServices_) {
      TBleService* service = table_.addService(toQUuid(s->serviceUuid()), s->serviceName());
      for (const QLowEnergyCharacteristic& c : s->characteristics()) {
        TBleCharacteristic* ours = table_.addCharacteristic(service, toQUuid(c.uuid()), fromQt(c.properties()), c.name());
        ours->setValue(c.value());
        refs_[ours] = {s, c, key};
        for (const QLowEnergyDescriptor& d : c.descriptors())
          descriptorRefs_.push_back({table_.addDescriptor(ours, toQUuid(d.uuid()), d.name()), d});
      }
    }
    tableLink_ = link_.linkId();
    hasList_ = true;
  }

  TBleCharacteristic* find(const QLowEnergyCharacteristic& c) const {
    std::lock_guard lock(mutex_);
    for (const auto& [ours, ref] : refs_)
      if (ref.charact == c) return ours;
    return nullptr;
  }

  TBleDescriptor* findDescriptor(const QLowEnergyDescriptor& d) const {
    std::lock_guard lock(mutex_);
    for (const auto& [ours, qd] : descriptorRefs_)
      if (qd == d) return ours;
    return nullptr;
  }

  TQtBleBackend& backend_;
  QBluetoothDeviceInfo info_;
  QString identifier_;
  QString name_;
  QList<QUuid> advertised_;
  QLowEnergyController* controller_ = nullptr;
  std::vector<std::pair<QLowEnergyService*, int>> qtServices_;  // with their keys
  std::atomic<bool> hasList_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TQtBleLink link_;
  int tableLink_ = -1;  // the link the table was discovered on
  TBleGattTable table_;
  std::map<TBleCharacteristic*, TQtRef> refs_;
  std::vector<std::pair<TBleDescriptor*, QLowEnergyDescriptor>> descriptorRefs_;
};

TQtBleBackend::TQtBleBackend(int timeoutMs) : timeoutMs_(timeoutMs) {
  thread_.setObjectName(QStringLiteral("Bluetooth"));
  context_ = new QObject;
  context_->moveToThread(&thread_);
  thread_.start();
}

TQtBleBackend::~TQtBleBackend() {
  // Qt objects must go on their own thread.
  QObject* context = context_;
  if (!runOnBleThread([&] { delete context; }, timeoutMs_))
    mlog::connectionsError(QStringLiteral("Bluetooth thread did not stop in time"), true);
  thread_.quit();
  thread_.wait(QDeadlineTimer(timeoutMs_));
}

bool TQtBleBackend::onBleThread() const { return QThread::currentThread() == &thread_; }

bool TQtBleBackend::runOnBleThread(const std::function<void()>& fn, int timeoutMs) {
  if (onBleThread()) {
    fn();
    return true;
  }
  // The state outlives this call: a hand-over that runs after the time-out
  // must not touch a finished caller's stack.
  struct TState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool cancelled = false;
  };
  auto state = std::make_shared<TState>();
  auto work = std::make_shared<std::function<void()>>(fn);
  // The lock is held while fn runs, so a caller whose time-out expires
  // meanwhile waits for fn to end instead of leaving it a dead stack. The
  // time-out thus bounds the wait for the thread to take the work up; the
  // hand-overs themselves never wait.
  QMetaObject::invokeMethod(context_, [state, work] {
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return;
    (*work)();
    state->finished = true;
    state->done.notify_all();
  }, Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  if (state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; }))
    return true;
  state->cancelled = true;  // fn refers to the caller's stack: it must not run any more
  return false;
}

TBleAdapterState TQtBleBackend::adapterState() {
  TBleAdapterState state = TBleAdapterState::noAdapter;
  const bool answered = runOnBleThread([&] {
    if (QBluetoothLocalDevice::allDevices().isEmpty()) return;
    QBluetoothLocalDevice local;
    if (!local.isValid()) return;
    state = local.hostMode() == QBluetoothLocalDevice::HostPoweredOff ? TBleAdapterState::off
                                                                      : TBleAdapterState::on;
  }, timeoutMs_);
  if (!answered) mlog::connectionsError(QStringLiteral("Bluetooth adapter does not answer"), true);
  return answered ? state : TBleAdapterState::noAdapter;
}

bool TQtBleBackend::isEnabled() {
  std::lock_guard lock(mutex_);
  return enabled_;
}

bool TQtBleBackend::setEnabled(bool enabled) {
  if (enabled && adapterState() == TBleAdapterState::off)
    runOnBleThread([] { QBluetoothLocalDevice().powerOn(); }, timeoutMs_);
  const bool on = enabled && adapterState() == TBleAdapterState::on;
  if (!enabled) cancelScan();
  std::lock_guard lock(mutex_);
  enabled_ = on;
  return enabled_;
}

void TQtBleBackend::scanReport(const QBluetoothDeviceInfo& info) {
  if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
  const QString id = bleIdentifierFromAddress(info.address().toUInt64());
  QList<QUuid> services;
  for (const QBluetoothUuid& u : info.serviceUuids()) services.append(toQUuid(u));
  TQtBleDevice* device = nullptr;
  bool offer = false;
  {
    std::lock_guard lock(mutex_);
    offer = reports_.report(id, services);
    auto& slot = devices_[id];
    // The first device object of an identifier stays for the whole run.
    if (!slot) slot = std::make_unique<TQtBleDevice>(*this, info);
    slot->update(info, reports_.services(id));
    device = slot.get();
  }
  if (offer) deliverEvent([device](IBleListener& l) { l.onDeviceDiscovered(device); });
}

bool TQtBleBackend::startScan(int timeoutMs, const QList<QUuid>& serviceFilter) {
  if (!isEnabled()) return false;
  {
    std::lock_guard lock(mutex_);
    reports_.start(serviceFilter);
  }
  bool ok = false;
  runOnBleThread([&] {
    auto* agent = qobject_cast<QBluetoothDeviceDiscoveryAgent*>(agent_);
    if (!agent) {
      agent = new QBluetoothDeviceDiscoveryAgent(context_);
      agent_ = agent;
      // A device's first report may lack services a later one shows (a scan
      // response); both go the same way.
      QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent,
                       [this](const QBluetoothDeviceInfo& info) { scanReport(info); });
      QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, agent,
                       [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { scanReport(info); });
    }
    agent->setLowEnergyDiscoveryTimeout(timeoutMs);
    agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    ok = agent->error() == QBluetoothDeviceDiscoveryAgent::NoError;
  }, timeoutMs_);
  return ok;
}

void TQtBleBackend::cancelScan() {
  runOnBleThread([this] {
    if (auto* agent = qobject_cast<QBluetoothDeviceDiscoveryAgent*>(agent_)) agent->stop();
  }, timeoutMs_);
}

void TQtBleBackend::refreshCache() {
  // BlueZ reports cached devices again with fresh advertisement data; a new
  // agent forgets what the old one had seen.
  runOnBleThread([this] {
    delete agent_;
    agent_ = nullptr;
  }, timeoutMs_);
}

TBleDevice* TQtBleBackend::device(const QString& identifier) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(identifier);
  return it == devices_.end() ? nullptr : it->second.get();
}

TQtBleDevice* TQtBleBackend::qtDevice(TBleDevice* device) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, d] : devices_)
    if (d.get() == device) return d.get();
  return nullptr;
}

bool TQtBleBackend::setNotifications(TBleDevice* device, TBleCharacteristic* charact, bool on) {
  TQtBleDevice* d = qtDevice(device);
  if (!d || !charact) throw TBleError("Unknown device or characteristic");
  return d->setNotifications(charact, on);
}

bool TQtBleBackend::subscribe(TBleDevice* device, TBleCharacteristic* charact) {
  return setNotifications(device, charact, true);
}

bool TQtBleBackend::unsubscribe(TBleDevice* device, TBleCharacteristic* charact) {
  return setNotifications(device, charact, false);
}

bool TQtBleBackend::read(TBleDevice* device, TBleCharacteristic* charact) {
  TQtBleDevice* d = qtDevice(device);
  return d && d->request(charact, TQtBleLink::TRequest::read,
                         [](QLowEnergyService& s, const QLowEnergyCharacteristic& c) { s.readCharacteristic(c); });
}

bool TQtBleBackend::write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
                          bool withResponse) {
  TQtBleDevice* d = qtDevice(device);
  const auto mode = withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse;
  const auto kind = withResponse ? TQtBleLink::TRequest::write : TQtBleLink::TRequest::writeNoResponse;
  return d && d->request(charact, kind, [&](QLowEnergyService& s, const QLowEnergyCharacteristic& c) {
           s.writeCharacteristic(c, value, mode);
         });
}
