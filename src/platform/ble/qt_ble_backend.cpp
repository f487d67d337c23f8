#include "platform/ble/qt_ble_backend.h"

#include "foundation/mlog.h"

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

// One remote device. Its Qt objects live on the backend's thread; its GATT
// table is built there and read from any thread under mutex_.
class TQtBleDevice : public TBleDevice {
public:
  TQtBleDevice(TQtBleBackend& backend, const QBluetoothDeviceInfo& info)
      : backend_(backend), info_(info) {
    identifier_ = bleIdentifierFromAddress(info.address().toUInt64());
    update(info);
  }

  void update(const QBluetoothDeviceInfo& info) {
    std::lock_guard lock(mutex_);
    info_ = info;
    name_ = info.name();
    advertised_.clear();
    for (const QBluetoothUuid& u : info.serviceUuids()) advertised_.append(toQUuid(u));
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
  bool isConnected() const override { return connected_; }
  bool isPaired() const override {
    bool paired = false;
    backend_.runOnBleThread([&] {
      QBluetoothLocalDevice local;
      paired = local.isValid() && local.pairingStatus(info_.address()) != QBluetoothLocalDevice::Unpaired;
    }, backend_.timeoutMs());
    return paired;
  }

  bool connect() override {
    const bool started = backend_.runOnBleThread([this] {
      if (!controller_) createController();
      failed_ = false;
      if (controller_->state() == QLowEnergyController::UnconnectedState) controller_->connectToDevice();
    }, backend_.timeoutMs());
    if (!started) return false;
    waitUntil([this] { return connected_ || failed_; });
    return connected_;
  }

  bool disconnect() override {
    return backend_.runOnBleThread([this] {
      if (controller_) controller_->disconnectFromDevice();
    }, backend_.timeoutMs());
  }

  bool discoverServices() override {
    if (!connected_) throw TBleError("Device is not connected");
    {
      std::lock_guard lock(mutex_);
      discoveryDone_ = false;
    }
    if (!backend_.runOnBleThread([this] { controller_->discoverServices(); }, backend_.timeoutMs()))
      throw TBleError("Bluetooth thread does not answer");
    if (!waitUntil([this] { return discoveryDone_ || failed_; }))
      throw TBleError("Service discovery timed out");
    // Each service's characteristics and descriptors.
    backend_.runOnBleThread([this] {
      for (QLowEnergyService* old : qtServices_) old->deleteLater();
      qtServices_.clear();
      {
        // Until the new table stands, our objects lead to no Qt object.
        std::lock_guard lock(mutex_);
        refs_.clear();
        descriptorRefs_.clear();
      }
      const QList<QBluetoothUuid> found = controller_->services();
      detailsPending_ = int(found.size());
      for (const QBluetoothUuid& u : found) {
        QLowEnergyService* s = controller_->createServiceObject(u, controller_);
        if (!s) {
          --detailsPending_;
          continue;
        }
        qtServices_.push_back(s);
        hookService(s);
        s->discoverDetails();
      }
    }, backend_.timeoutMs());
    waitUntil([this] { return detailsPending_ <= 0; });
    backend_.runOnBleThread([this] { buildTable(); }, backend_.timeoutMs());
    return true;
  }

  bool hasServiceList() const override { return hasList_; }
  std::vector<TBleService*> services() const override {
    std::lock_guard lock(mutex_);
    return table_.services();
  }

  // The Qt objects behind one of ours. The service object goes when the
  // next discovery replaces it; the pointer then reads null on the
  // Bluetooth thread.
  struct TQtRef {
    QPointer<QLowEnergyService> service;
    QLowEnergyCharacteristic charact;
  };
  std::optional<TQtRef> qtRef(TBleCharacteristic* c) const {
    std::lock_guard lock(mutex_);
    auto it = refs_.find(c);
    if (it == refs_.end()) return std::nullopt;
    return it->second;
  }

  // Waits for a condition set by the Bluetooth thread, at most the backend's
  // time-out. On that thread itself it keeps its events running meanwhile.
  bool waitUntil(const std::function<bool()>& ready) {
    QDeadlineTimer deadline(backend_.timeoutMs());
    if (backend_.onBleThread()) {
      while (!ready() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
      }
      return ready();
    }
    std::unique_lock lock(waitMutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), ready);
  }

  void signalChange() {
    { std::lock_guard lock(waitMutex_); }
    changed_.notify_all();
  }

  std::atomic<int> descriptorWrites{0};
  std::atomic<int> descriptorErrors{0};

private:
  void createController() {
    controller_ = QLowEnergyController::createCentral(info_, backend_.context_);
    QObject::connect(controller_, &QLowEnergyController::connected, controller_, [this] {
      connected_ = true;
      failed_ = false;
      signalChange();
    });
    QObject::connect(controller_, &QLowEnergyController::errorOccurred, controller_, [this](auto) {
      failed_ = true;
      signalChange();
    });
    QObject::connect(controller_, &QLowEnergyController::disconnected, controller_, [this] {
      const bool was = connected_.exchange(false);
      signalChange();
      if (was)
        backend_.deliver([this](IBleListener& l) { l.onDisconnected(this); });
    });
    QObject::connect(controller_, &QLowEnergyController::discoveryFinished, controller_, [this] {
      {
        std::lock_guard lock(mutex_);
        discoveryDone_ = true;
      }
      signalChange();
    });
  }

  void hookService(QLowEnergyService* s) {
    auto deliverRead = [this](const QLowEnergyCharacteristic& c, const QByteArray& value) {
      TBleCharacteristic* ours = find(c);
      if (!ours) return;
      ours->setValue(value);
      backend_.deliver([&](IBleListener& l) { l.onCharacteristicRead(this, ours, 0, value); });
    };
    auto detailsDone = [this, s] {
      if (s->property("spDetailsDone").toBool()) return;
      s->setProperty("spDetailsDone", true);
      --detailsPending_;
      signalChange();
    };
    QObject::connect(s, &QLowEnergyService::stateChanged, s,
                     [detailsDone](QLowEnergyService::ServiceState state) {
                       if (state == QLowEnergyService::RemoteServiceDiscovered ||
                           state == QLowEnergyService::InvalidService)
                         detailsDone();
                     });
    QObject::connect(s, &QLowEnergyService::characteristicChanged, s, deliverRead);
    QObject::connect(s, &QLowEnergyService::characteristicRead, s, deliverRead);
    QObject::connect(s, &QLowEnergyService::characteristicWritten, s,
                     [this](const QLowEnergyCharacteristic& c, const QByteArray&) {
                       TBleCharacteristic* ours = find(c);
                       if (ours) backend_.deliver([&](IBleListener& l) { l.onCharacteristicWrite(this, ours, 0); });
                     });
    QObject::connect(s, &QLowEnergyService::descriptorWritten, s, [this](auto, auto) {
      ++descriptorWrites;
      signalChange();
    });
    QObject::connect(s, &QLowEnergyService::descriptorRead, s,
                     [this](const QLowEnergyDescriptor& d, const QByteArray& value) {
                       TBleDescriptor* ours = findDescriptor(d);
                       if (ours) backend_.deliver([&](IBleListener& l) { l.onDescriptorRead(this, ours, 0, value); });
                     });
    QObject::connect(s, &QLowEnergyService::errorOccurred, s,
                     [this, detailsDone](QLowEnergyService::ServiceError e) {
                       if (e == QLowEnergyService::DescriptorWriteError) ++descriptorErrors;
                       if (e == QLowEnergyService::UnknownError || e == QLowEnergyService::OperationError)
                         detailsDone();
                       signalChange();
                     });
  }

  void buildTable() {
    std::lock_guard lock(mutex_);
    table_.beginDiscovery();
    refs_.clear();
    descriptorRefs_.clear();
    for (QLowEnergyService* s : qtServices_) {
      TBleService* service = table_.addService(toQUuid(s->serviceUuid()), s->serviceName());
      for (const QLowEnergyCharacteristic& c : s->characteristics()) {
        TBleCharacteristic* ours = table_.addCharacteristic(service, toQUuid(c.uuid()), fromQt(c.properties()), c.name());
        ours->setValue(c.value());
        refs_[ours] = {s, c};
        for (const QLowEnergyDescriptor& d : c.descriptors())
          descriptorRefs_.push_back({table_.addDescriptor(ours, toQUuid(d.uuid()), d.name()), d});
      }
    }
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
  std::vector<QLowEnergyService*> qtServices_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> hasList_{false};
  std::atomic<int> detailsPending_{0};
  std::atomic<bool> discoveryDone_{false};
  mutable std::mutex mutex_;
  TBleGattTable table_;
  std::map<TBleCharacteristic*, TQtRef> refs_;
  std::vector<std::pair<TBleDescriptor*, QLowEnergyDescriptor>> descriptorRefs_;
  std::mutex waitMutex_;
  std::condition_variable changed_;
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

bool TQtBleBackend::startScan(int timeoutMs, const QList<QUuid>& serviceFilter) {
  if (!isEnabled()) return false;
  {
    std::lock_guard lock(mutex_);
    filter_ = serviceFilter;
  }
  bool ok = false;
  runOnBleThread([&] {
    auto* agent = qobject_cast<QBluetoothDeviceDiscoveryAgent*>(agent_);
    if (!agent) {
      agent = new QBluetoothDeviceDiscoveryAgent(context_);
      agent_ = agent;
      auto found = [this](const QBluetoothDeviceInfo& info) {
        if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
        const QString id = bleIdentifierFromAddress(info.address().toUInt64());
        TQtBleDevice* device = nullptr;
        QList<QUuid> filter;
        {
          std::lock_guard lock(mutex_);
          auto& slot = devices_[id];
          // The first device object of an identifier stays for the whole run.
          if (!slot) slot = std::make_unique<TQtBleDevice>(*this, info);
          else slot->update(info);
          device = slot.get();
          filter = filter_;
        }
        const QList<QUuid> advertised = device->advertisedServices();
        if (!filter.isEmpty() && std::none_of(filter.begin(), filter.end(),
                                              [&](const QUuid& u) { return advertised.contains(u); }))
          return;
        deliverEvent([device](IBleListener& l) { l.onDeviceDiscovered(device); });
      };
      QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent, found);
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
  const auto ref = d->qtRef(charact);
  if (!ref || !d->isConnected()) return false;
  const int writesBefore = d->descriptorWrites, errorsBefore = d->descriptorErrors;
  bool started = false;
  runOnBleThread([&] {
    const QLowEnergyDescriptor cccd =
        ref->charact.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!cccd.isValid()) return;
    QByteArray value = QByteArray::fromHex("0000");
    if (on) value = charact->has(bpNotify) ? QByteArray::fromHex("0100") : QByteArray::fromHex("0200");
    if (!ref->service) return;
    ref->service->writeDescriptor(cccd, value);
    started = true;
  }, timeoutMs_);
  if (!started) return false;
  d->waitUntil([&] { return d->descriptorWrites > writesBefore || d->descriptorErrors > errorsBefore; });
  return d->descriptorWrites > writesBefore;
}

bool TQtBleBackend::subscribe(TBleDevice* device, TBleCharacteristic* charact) {
  return setNotifications(device, charact, true);
}

bool TQtBleBackend::unsubscribe(TBleDevice* device, TBleCharacteristic* charact) {
  return setNotifications(device, charact, false);
}

bool TQtBleBackend::read(TBleDevice* device, TBleCharacteristic* charact) {
  TQtBleDevice* d = qtDevice(device);
  const auto ref = d ? d->qtRef(charact) : std::nullopt;
  if (!ref) return false;
  bool sent = false;
  runOnBleThread([&] {
    if (!ref->service) return;
    ref->service->readCharacteristic(ref->charact);
    sent = true;
  }, timeoutMs_);
  return sent;
}

bool TQtBleBackend::write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
                          bool withResponse) {
  TQtBleDevice* d = qtDevice(device);
  const auto ref = d ? d->qtRef(charact) : std::nullopt;
  if (!ref) return false;
  const auto mode = withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse;
  bool sent = false;
  runOnBleThread([&] {
    if (!ref->service) return;
    ref->service->writeCharacteristic(ref->charact, value, mode);
    sent = true;
  }, timeoutMs_);
  return sent;
}
