/*
 * Scans for a trainer and a power meter on a connection thread, sets them up, and from then on
 * turns each power notification into rider 1's last power, a possible press of Play and a recorded
 * value. Riders are counted from zero here, so index 0 is rider 1, and queries for another index
 * give an empty answer. The atomic pointers trainer_ and power_ are the hand-over between the
 * threads: they stay null until the set-up has ended, and the queries test them first. foundMutex_
 * guards the scan's result and stopping_, while recordMutex_ guards the training being recorded.
 */
#include "app/ride/ride_devices_stand_in.h"

#include "devices/ble_uuids.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"

#include <chrono>

namespace {

constexpr int kScanMs = 4000;
constexpr auto kFindTimeout = std::chrono::seconds(20);
constexpr int kRiderWeight = 750;  // 0.1 kg, the trainer's default rider

}  // namespace

TRideDevicesStandIn::TRideDevicesStandIn(TBleBackend& backend, TBleClock& clock, TRideState& state,
                                         TDeferredActions& deferredActions,
                                         TSampleCombiner* combiner)
    : backend_(backend),
      clock_(clock),
      state_(state),
      deferredActions_(deferredActions),
      combiner_(combiner),
      service_(clock, {this, nullptr, this}) {}

// The order matters: the connection thread is woken and joined first because it still uses the
// manager and the members. Then the service thread stops, so that no notification can reach a
// device, and only after that are the devices disconnected.
TRideDevicesStandIn::~TRideDevicesStandIn() {
  {
    // Set under the lock so that the change cannot fall between the waiter's check of its
    // condition and its sleep, which would lose the wake-up.
    std::lock_guard lock(foundMutex_);
    stopping_ = true;
  }
  foundChanged_.notify_all();
  if (connectThread_.joinable()) {
    // The set-up hands its objects' making to the main thread: serve it.
    TMainThread::waitFor([this] { return finished_.load(); }, std::chrono::seconds(60));
    connectThread_.join();
  }
  service_.stop();
  trainer_ = nullptr;
  power_ = nullptr;
  if (trainerDevice_) trainerDevice_->disconnect("close");
  if (powerDevice_) powerDevice_->disconnect("close");
}

void TRideDevicesStandIn::connect() {
  // The thread stays joinable until the destructor joins it, so a second call does nothing even
  // after the attempt has ended.
  if (connectThread_.joinable()) return;
  // The manager becomes the backend's listener: made only when the stand-in
  // connects, so that it never takes the backend from the device connections
  // otherwise.
  TBleManagerPorts ports;
  ports.connections = this;
  ports.sendLogs = this;
  // The pointers are loaded at each call, so the list holds nulls until the set-up has published
  // the devices.
  ports.writeResultDevices = [this] {
    return std::vector<TMyBluetoothLE*>{trainer_.load(), nullptr, power_.load(), nullptr};
  };
  manager_ = std::make_unique<TMyBluetoothManager>(&backend_, &service_, ports);
  manager_->services.clock = &clock_;
  if (!manager_->enableLE()) {
    mlog::connectionsError("Bluetooth LE could not be switched on for rider 1's devices");
    // No thread starts on this path, so the end of the attempt has to be marked here.
    finished_ = true;
    return;
  }
  service_.startWork();
  connectThread_ = std::thread([this] { connectDevices(); });
}

void TRideDevicesStandIn::processNewDevice(const QString& identifier, const QString& deviceName,
                                           int) {
  TBleDevice* device = manager_->discoveredDevice(identifier);
  if (!device) return;
  const QList<QUuid> services = device->advertisedServices();
  std::lock_guard lock(foundMutex_);
  // A trainer that also advertises the power service ends in this branch, even when a trainer is
  // already chosen, so it is not taken as the power meter. The first identifier of each kind
  // stays; later finds do not replace it.
  if (services.contains(TRAINER_SERVICE_STANDARD)) {
    if (foundTrainer_.isEmpty()) foundTrainer_ = identifier;
  } else if (services.contains(POWER_SERVICE_CP) && foundPower_.isEmpty()) {
    foundPower_ = identifier;
  } else {
    return;
  }
  mlog::connectionsInfo("Rider 1 device found: " + identifier + " " + deviceName);
  foundChanged_.notify_all();
}

bool TRideDevicesStandIn::waitForDevices(QString& trainerId, QString& powerId) {
  std::unique_lock lock(foundMutex_);
  // Ends when both kinds are found, when the destructor sets stopping_, or after 20 seconds. A
  // time-out may leave one identifier empty, and the return value then counts that as nothing
  // found.
  foundChanged_.wait_for(lock, kFindTimeout, [this] {
    return stopping_ || (!foundTrainer_.isEmpty() && !foundPower_.isEmpty());
  });
  trainerId = foundTrainer_;
  powerId = foundPower_;
  return !stopping_ && !trainerId.isEmpty() && !powerId.isEmpty();
}

// The early return and the normal end, also after a caught exception, both set finished_, because
// the destructor waits for it while it serves the main thread's work.
void TRideDevicesStandIn::connectDevices() {
  try {
    backend_.startScan(kScanMs, {TRAINER_SERVICE_STANDARD, POWER_SERVICE_CP});
    QString trainerId, powerId;
    if (!waitForDevices(trainerId, powerId)) {
      mlog::connectionsInfo("No trainer and power meter found for rider 1");
      finished_ = true;
      return;
    }
    // The device objects are made where the device connections make theirs,
    // on the main thread; their set-up waits for the devices here.
    std::unique_ptr<TBluetoothLETrainer> trainer;
    std::unique_ptr<TBluetoothLEPower> power;
    TMainThread::synchronize([&] {
      trainer = std::make_unique<TBluetoothLETrainer>(manager_.get(), trainerId, QString(),
                                                      nullptr, TProvider::STANDARD);
      trainer->sportType = "Road";
      trainer->riderWeight = kRiderWeight;
      power = std::make_unique<TBluetoothLEPower>(manager_.get(), powerId, QString(),
                                                  nullptr, TProvider::STANDARD);
      power->sportType = "Road";
    });
    const bool trainerReady = trainer->GetServiceAndCharacteristics();
    const bool powerReady = power->GetServiceAndCharacteristics();
    mlog::connectionsInfo("Rider 1 devices: trainer " + trainerId + " " +
                          QString(trainerReady ? "ready" : "not ready") + ", power meter " +
                          powerId + " " + QString(powerReady ? "ready" : "not ready"));
    // The port is given the trainer object itself, and moving the unique_ptr leaves that object at
    // the same address. The port and the owning pointers are filled before the atomic ones,
    // because a non-null trainer_ tells the other threads that trainerPort_ can be used.
    trainerPort_ = std::make_unique<TBluetoothLETrainerPort>(*trainer);
    trainerDevice_ = std::move(trainer);
    powerDevice_ = std::move(power);
    trainer_ = trainerDevice_.get();
    power_ = powerDevice_.get();
  } catch (const std::exception& e) {
    mlog::connectionsException("Connecting rider 1's devices", e);
  }
  finished_ = true;
}

void TRideDevicesStandIn::processBLECharacteristicRead(const TBleNotification& n) {
  TBluetoothLEPower* power = power_.load();
  if (!power || !power->isDevice(n.device) || n.characteristic != PW_MEASUREMENT_CHARACTERISTIC)
    return;
  const int watt = power->getWatt(n.date(), n.bytes);
  // A negative result leaves the last power untouched. Zero is a real value: it is stored and
  // recorded but does not press Play.
  if (watt < 0) return;
  state_.lastWatt[0] = watt;
  // The ride waits for the first pedal stroke: power presses Play.
  if (watt > 0 && state_.autoPauseForStart.load()) deferredActions_.post(6, "btPlay");
  // Held to the end of the method, so setRecording waits until this value is recorded and
  // combined. The training's own mutex is taken inside this one, and here only to read the three
  // flags.
  std::lock_guard lock(recordMutex_);
  if (!recording_) return;
  bool running = false;
  {
    TTrainingGuard guard(recording_->mutex());
    running = recording_->isStarted && !recording_->isPause && !recording_->isStopped;
  }
  if (running) recording_->addWatt(watt, power->getBalance(n.bytes), n.date());
  // Called for a paused training too: only addWatt depends on running.
  if (combiner_) combiner_->combineTrainingValues(false, n.date());
}

void TRideDevicesStandIn::setRecording(int rider, std::shared_ptr<TTraining> training) {
  std::lock_guard lock(recordMutex_);
  // The combiner gets a plain pointer, so it is switched while recording_ still holds the previous
  // training; the assignment below may free that one. For other riders only the combiner learns of
  // the training.
  if (combiner_) combiner_->setRecording(rider, training.get());
  if (rider == 0) recording_ = std::move(training);
}

std::shared_ptr<TTraining> TRideDevicesStandIn::recording(int rider) const {
  std::lock_guard lock(recordMutex_);
  return rider == 0 ? recording_ : nullptr;
}

TRiderBoxes TRideDevicesStandIn::boxes(int rider) const {
  TRiderBoxes b;
  // Set for rider 1 whether or not the devices are connected yet.
  if (rider == 0) b.rider = b.trainer = b.power = true;
  return b;
}

TRideDeviceFacts TRideDevicesStandIn::trainer(int rider) const {
  return rider == 0 ? deviceFacts(trainer_.load()) : TRideDeviceFacts{};
}

TRideDeviceFacts TRideDevicesStandIn::power(int rider) const {
  if (rider != 0) return {};
  const TBluetoothLEPower* device = power_.load();
  TRideDeviceFacts f = deviceFacts(device);
  if (device) {
    f.isSwim = device->isSwim;
    f.isRower = device->isRower;
  }
  return f;
}

ITrainingTrainer* TRideDevicesStandIn::trainerPort(int rider) {
  return rider == 0 && trainer_.load() ? trainerPort_.get() : nullptr;
}

IRideKeepAlive* TRideDevicesStandIn::keepAlivePort(int rider) {
  return rider == 0 && trainer_.load() ? trainerPort_.get() : nullptr;
}

bool TRideDevicesStandIn::virtualShifting(int rider) const {
  const TBluetoothLETrainer* trainer = rider == 0 ? trainer_.load() : nullptr;
  return trainer && trainer->virtShift;
}

std::optional<int> TRideDevicesStandIn::virtualGear(int rider) const {
  const TBluetoothLETrainer* trainer = rider == 0 ? trainer_.load() : nullptr;
  // No value means that there is no trainer, which callers can tell apart from a gear number.
  if (!trainer) return std::nullopt;
  return trainer->virtGear.load();
}

std::optional<int> TRideDevicesStandIn::shift(int rider, int change, bool forceSim) {
  TBluetoothLETrainer* trainer = rider == 0 ? trainer_.load() : nullptr;
  if (!trainer) return std::nullopt;
  return trainer->shift(change, forceSim);
}
