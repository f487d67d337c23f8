/*
 * Joins the ride, which mostly counts riders from 0, to the device connections, which count them
 * from 1. Calls from the ride look up a slot's device under the slots' read lock and read or drive
 * it. In the other direction the constructor and the watch methods install hooks that the
 * notification, connect and sensor paths call, and the destructor empties them. Both directions
 * share the recording trainings, guarded by a mutex, and the targets and heart-rate flag, held as
 * atomics. Objects given to the watch methods are captured by reference and must live as long as
 * those hooks.
 */
#include "app/ride/view/ride_slot_devices.h"

#include "app/connections/connections_controller.h"
#include "app/ride/heart_rate_erg.h"
#include "app/ride/sample_combiner.h"
#include "devices/ant_plus_connector.h"
#include "devices/bluetooth_le_power.h"
#include "model/training/training.h"

#include <utility>

namespace {

// Slot numbers are the riders' (1, 2); the ride counts from 0.
int slotRider(int rider) { return rider + 1; }

// The current lap's power target of a recording training (none: 0 W).
int lapTargetWatt(const std::shared_ptr<TTraining>& training) {
  if (!training) return 0;
  // The training's own mutex covers both the test of currentLap and the read through it, so the
  // lap can't be swapped between the two by code that takes the same mutex.
  TTrainingGuard guard(training->mutex());
  return training->currentLap ? training->currentLap->targetWatt : 0;
}

quint64 targetPair(int current, int lap) {
  // The current target fills the high 32 bits and the lap target the low ones: 200 and 180 give
  // 200 * 2^32 + 180. Without the cast to quint32 a negative lap target would be sign-extended
  // over the high half.
  return (quint64(quint32(current)) << 32) | quint32(lap);
}

std::pair<int, int> targetsOf(quint64 pair) {
  // The way back through qint32 keeps the sign: a low half of 0xFFFFFFFF comes out as -1.
  return {int(qint32(quint32(pair >> 32))), int(qint32(quint32(pair)))};
}

bool forcedSim(const std::shared_ptr<TTraining>& training) {
  if (!training) return false;
  TTrainingGuard guard(training->mutex());
  return training->forceSimMode;
}

}  // namespace

TRideSlotDevices::TRideSlotDevices(TConnectionsController& connections, TRideState& state,
                                   TSampleCombiner* combiner)
    : connections_(connections), state_(state), combiner_(combiner) {
  TNotificationRide& ride = connections.processor().ride;
  // The hooks number riders 1 and 2. recording() answers null for an index outside 0 and 1, so
  // another number means no training.
  ride.training = [this](int rider) { return recording(rider - 1); };
  ride.autoPauseForStart = [&state] { return state.autoPauseForStart.load(); };
  ride.lapTargetWatt = [this](int rider) {
    if (rider < 1 || rider > 2) return std::pair{0, 0};
    return targetsOf(targets_[size_t(rider - 1)].load());
  };
  if (combiner_)
    ride.combineTrainingValues = [this](TDateTime date) {
      combiner_->combineTrainingValues(false, date);
    };
  // A reconnected trainer gets the running lap's target and forced SIM again.
  TConnectHooks& connect = connections.connector().hooks;
  connect.lapTargetWatt = [this](int rider) { return lapTargetWatt(recording(rider - 1)); };
  connect.forceSimMode = [this](int rider) { return forcedSim(recording(rider - 1)); };
}

TRideSlotDevices::~TRideSlotDevices() {
  // The connections are only referenced and go on after this object, and a hook left in place
  // would call into it once destroyed. The hooks of the watch methods are emptied too, whether or
  // not they were installed.
  TNotificationRide& ride = connections_.processor().ride;
  ride.training = {};
  ride.autoPauseForStart = {};
  ride.lapTargetWatt = {};
  ride.checkRunDisplay = {};
  ride.combineTrainingValues = {};
  ride.autoPause = {};
  ride.checkAutoPauseEnter = {};
  ride.checkAutoPauseLeave = {};
  TConnectHooks& connect = connections_.connector().hooks;
  connect.lapTargetWatt = {};
  connect.forceSimMode = {};
  TSensorHooks& hooks = connections_.sensors().hooks;
  hooks.bpmErg = {};
  hooks.checkBPMERG = {};
}

void TRideSlotDevices::watchAutoPause(TRidePause& pause) {
  TNotificationRide& ride = connections_.processor().ride;
  ride.autoPause = [this](int rider) {
    // The range test comes first, so another rider number gives false without indexing the array.
    return rider >= 1 && rider <= 2 && state_.autoPauseRider[size_t(rider - 1)].load();
  };
  ride.checkAutoPauseEnter = [&pause](bool rider1, TDateTime date) {
    pause.checkAutoPauseEnter(rider1, date);
  };
  ride.checkAutoPauseLeave = [&pause](bool rider1) { pause.checkAutoPauseLeave(rider1); };
}

TRiderBoxes TRideSlotDevices::boxes(int rider) const {
  // Asked before the slots are locked: the box may be read from its widget.
  const bool boxShown = static_cast<bool>(riderActive);
  const bool active = boxShown && riderActive(rider);
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  // One lock spans all five lookups, so the boxes describe the slots at a single moment.
  const auto lock = deviceSlots.readLock();
  const int r = slotRider(rider);
  TRiderBoxes b;
  b.trainer = deviceSlots.device(r, TSlotKind::trainer) != nullptr;
  b.power = deviceSlots.device(r, TSlotKind::power) != nullptr;
  b.bpm = deviceSlots.device(r, TSlotKind::bpm) != nullptr;
  b.rpm = deviceSlots.device(r, TSlotKind::rpm) != nullptr;
  b.rpmII = deviceSlots.device(r, TSlotKind::rpmII) != nullptr;
  // Without the Rider tab's boxes: rider 1 always, rider 2 with a device.
  b.rider = boxShown ? active : (rider == 0 || b.trainer || b.power);
  return b;
}

TRideDeviceFacts TRideSlotDevices::trainer(int rider) const {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  return deviceFacts(deviceSlots.device(slotRider(rider), TSlotKind::trainer));
}

TRideDeviceFacts TRideSlotDevices::power(int rider) const {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  const auto* device = deviceSlots.deviceAs<TBluetoothLEPower>(slotRider(rider), TSlotKind::power);
  TRideDeviceFacts f = deviceFacts(device);
  // With no power meter in the slot these three flags keep the values deviceFacts gave them.
  if (device) {
    f.isSwim = device->isSwim;
    f.isRower = device->isRower;
    f.hasBPM = device->hasBPM;
  }
  return f;
}

// Keeps one port per rider and rebuilds it only when the slot holds another trainer object, so
// repeated calls return the same pointer. An empty slot drops the port and gives null. A pointer
// from an earlier call is valid only until a call that finds a different trainer.
TBluetoothLETrainerPort* TRideSlotDevices::portOf(int rider) {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  auto* device = deviceSlots.deviceAs<TBluetoothLETrainer>(slotRider(rider), TSlotKind::trainer);
  TPort& p = ports_[size_t(rider)];
  if (p.device != device) {
    p.device = device;
    p.port = device ? std::make_unique<TBluetoothLETrainerPort>(*device) : nullptr;
  }
  return p.port.get();
}

ITrainingTrainer* TRideSlotDevices::trainerPort(int rider) { return portOf(rider); }

bool TRideSlotDevices::withTrainer(int rider, const std::function<void(ITrainingTrainer&)>& use) {
  // A port of its own: the main thread's ports follow the slots there.
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  auto* device = deviceSlots.deviceAs<TBluetoothLETrainer>(slotRider(rider), TSlotKind::trainer);
  if (!device) return false;
  TBluetoothLETrainerPort port(*device);
  // The slots stay read-locked while use runs, and the port ends with this call, so use must not
  // keep the reference.
  use(port);
  return true;
}

// Index 0 picks the power slot, any other number powerII. The model is made on the first request
// and belongs to the device; created tells the caller whether it is new. Without a device the
// result is null and created is left as it was.
TMySpeedCalculator* TRideSlotDevices::speedModel(int rider, int index, bool& created) {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  auto* device = deviceSlots.deviceAs<TBluetoothLEPower>(
      slotRider(rider), index == 0 ? TSlotKind::power : TSlotKind::powerII);
  if (!device) return nullptr;
  created = !device->speedCalculator;
  if (created) device->speedCalculator = std::make_unique<TMySpeedCalculator>();
  return device->speedCalculator.get();
}

// Visits only models that speedModel or others have already made, at most four (two riders, two
// slots each), and creates none. The read lock is held during each call of use.
void TRideSlotDevices::withSpeedModels(const std::function<void(TMySpeedCalculator&)>& use) {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  for (int rider = 1; rider <= 2; ++rider)
    for (TSlotKind kind : {TSlotKind::power, TSlotKind::powerII})
      if (auto* device = deviceSlots.deviceAs<TBluetoothLEPower>(rider, kind))
        if (device->speedCalculator) use(*device->speedCalculator);
}

IRideKeepAlive* TRideSlotDevices::keepAlivePort(int rider) { return portOf(rider); }

int TRideSlotDevices::isReconnectSome() const {
  return connections_.searchState().isReconnectSome();
}

void TRideSlotDevices::reconnectSome(bool withSender) {
  if (TLostConnections* lost = connections_.lost())
    lost->btReconnectSomeClick(withSender ? TConnectionButtons::kReconnectSome : QString());
}

bool TRideSlotDevices::checkDevicesToConnectFirst() {
  TConnectFirst* first = connections_.connectFirst();
  return first && first->checkDevicesToConnectFirst(false);
}

void TRideSlotDevices::reconnectAll() {
  if (TReconnect* reconnect = connections_.reconnect()) reconnect->btConnectionsReconnectAllClick(TReconnect::kStop);
}

bool TRideSlotDevices::antPlusMissing() const {
  const TAntPlusConnector* ant = connections_.antConnector();
  if (!ant) return false;
  // A rider counts as missing with an ID but no index; one without an ID doesn't. If rider 1 has
  // both and rider 2 only an ID, the answer is true.
  return (ant->hasHRMRider1ID() && !ant->hasHRMRider1Index()) ||
         (ant->hasHRMRider2ID() && !ant->hasHRMRider2Index());
}

void TRideSlotDevices::startOrResetAntPlus() {
  if (TAntHeartRate* ant = connections_.antHeartRate()) ant->startOrResetAntPlus();
}

void TRideSlotDevices::setRecording(int rider, std::shared_ptr<TTraining> training) {
  // Taken before the move below leaves training empty.
  TTraining* raw = training.get();
  std::shared_ptr<TTraining> previous;  // let go of outside the lock
  {
    std::lock_guard lock(recordMutex_);
    previous = std::exchange(recording_[size_t(rider)], std::move(training));
  }
  // The combiner gets a plain pointer; recording_ holds the ownership. As previous lives to the
  // end of the function, this reference to the old training is dropped only after the combiner has
  // been given the new one.
  if (combiner_) combiner_->setRecording(rider, raw);
}

// Hands out a shared copy, so a caller on another thread keeps its training alive even if
// setRecording replaces it meanwhile.
std::shared_ptr<TTraining> TRideSlotDevices::recording(int rider) const {
  if (rider < 0 || rider > 1) return nullptr;
  std::lock_guard lock(recordMutex_);
  return recording_[size_t(rider)];
}

std::optional<int> TRideSlotDevices::lastWatt(int rider) const {
  return connections_.processor().rider(slotRider(rider)).lastWatt.load();
}

bool TRideSlotDevices::virtualShifting(int rider) const {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  const auto* device = deviceSlots.deviceAs<TBluetoothLETrainer>(slotRider(rider), TSlotKind::trainer);
  return device && device->virtShift;
}

std::optional<int> TRideSlotDevices::virtualGear(int rider) const {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  const auto* device = deviceSlots.deviceAs<TBluetoothLETrainer>(slotRider(rider), TSlotKind::trainer);
  // No trainer gives an empty result, which callers can tell apart from gear 0.
  if (!device) return std::nullopt;
  return device->virtGear.load();
}

std::optional<int> TRideSlotDevices::shift(int rider, int change, bool forceSim) {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  auto* device = deviceSlots.deviceAs<TBluetoothLETrainer>(slotRider(rider), TSlotKind::trainer);
  if (!device) return std::nullopt;
  return device->shift(change, forceSim);
}

void TRideSlotDevices::watchHeartRate(THeartRateErg& check) {
  TSensorHooks& hooks = connections_.sensors().hooks;
  hooks.bpmErg = [this] { return bpmErg_.load(); };
  // Runs on the thread that processed the heart rate, after the grid got it.
  hooks.checkBPMERG = [this, &check](int rider) {
    const std::shared_ptr<TTraining> training = recording(rider - 1);
    if (!training) return;
    // Stays -1 without a current lap, which the test below rejects just like a target of 0.
    int target = -1;
    {
      // The block ends before the check is called, so checkBPMERG runs without this guard on the
      // training.
      TTrainingGuard guard(training->mutex());
      if (training->currentLap) target = training->currentLap->targetBPM;
    }
    const int current =
        connections_.processor().grid(rider).get(TRiderGrid::heartRate, TRiderGrid::current).value;
    // A leg without a heart-rate target has nothing to follow.
    if (target < 1 || current < 1) return;
    // The hook's rider 1 or 2 becomes 0 or 1 here, while grid() above takes the number unchanged.
    check.checkBPMERG(rider - 1, target, current);
  };
}

void TRideSlotDevices::watchRunDisplay(TRunDisplayCheck& check) {
  connections_.processor().ride.checkRunDisplay = [this, &check](int rider, double kmh) {
    check.checkRunDisplay(connections_.processor().grid(rider), rider, kmh);
  };
}

// The rider number is already the slot's, so it isn't shifted by slotRider. A trainer that is no
// treadmill gives false without calling use.
bool TRideSlotDevices::withTreadmill(int rider, const std::function<void(TRunTreadmill&)>& use) {
  const TDeviceSlots& deviceSlots = connections_.deviceSlots();
  const auto lock = deviceSlots.readLock();
  auto* device = deviceSlots.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
  if (!device || !device->isTreadmill) return false;
  // use works on a copy, so its changes reach the device only after it has returned.
  TRunTreadmill kept{device->currentWatt, device->currentResistance};
  use(kept);
  device->currentWatt = kept.currentWatt;
  device->currentResistance = kept.currentResistance;
  return true;
}

void TRideSlotDevices::showTargets(int rider, int current, int lap) {
  if (rider < 0 || rider > 1) return;
  // Both targets go in with one atomic store, matching the single load in the constructor's
  // lapTargetWatt hook.
  targets_[size_t(rider)] = targetPair(current, lap);
}

void TRideSlotDevices::syncHeartRate(bool bpmErg, const std::array<TDateTime, 2>& next) {
  bpmErg_ = bpmErg;
  for (int r = 0; r < 2; ++r) {
    // Compares with the value last passed on, not with the one the sensor side holds now. If the
    // ride gives the same time twice, the second call writes nothing, so a later time set on the
    // sensor side in between is kept.
    if (next[size_t(r)] == nextBPMERGCheck_[size_t(r)]) continue;
    nextBPMERGCheck_[size_t(r)] = next[size_t(r)];
    connections_.sensors().rider(r + 1).nextBPMERGCheck = next[size_t(r)];
  }
}
