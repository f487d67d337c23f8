/*
 * Holds the device objects of both riders and moves them into, out of and between slots.
 * setDevice, moveDevice and releaseDevice have one shape: they swap pointers and flags under the
 * exclusive lock, keep the displaced object in a local, and pass it to retire once the lock is
 * gone. retire then looks through the table for another user of the same link before it switches
 * anything off. Driver reports arrive under a status label's name, which is turned back into a
 * slot, stored there and passed on to the label writer.
 */
#include "app/connections/device_slots.h"

#include "app/connections/ble_status_labels.h"
#include "devices/ble_log.h"
#include "devices/bluetooth_le_power.h"
#include "devices/my_bluetooth_manager.h"

namespace {

// A kind missing from this list would be passed over by releaseAll and by the status label lookup.
constexpr std::array<TSlotKind, kSlotKinds> kAllKinds{TSlotKind::trainer, TSlotKind::power,
                                                      TSlotKind::powerII, TSlotKind::rpm,
                                                      TSlotKind::rpmII, TSlotKind::bpm};

// The enumerator's value is the column in slots_, so the values must run from 0 without gaps and
// stay below kSlotKinds.
int index(TSlotKind kind) { return int(kind); }

}  // namespace

TDeviceSlots::TDeviceSlots(TUpdateLabelList& labels, TBleTranslate translate)
    : statusLabels_(std::make_unique<TBleStatusLabels>(&labels, std::move(translate))) {}

// retire still uses the mutex, the table and manager_ here, so a manager that was set must outlive
// this object or be reset to null first.
TDeviceSlots::~TDeviceSlots() { releaseAll(); }

QString TDeviceSlots::kindName(TSlotKind kind) {
  switch (kind) {
    case TSlotKind::trainer: return QStringLiteral("Trainer");
    case TSlotKind::power: return QStringLiteral("Power");
    case TSlotKind::powerII: return QStringLiteral("Power II");
    case TSlotKind::rpm: return QStringLiteral("RPM");
    case TSlotKind::rpmII: return QStringLiteral("RPM II");
    case TSlotKind::bpm: return QStringLiteral("BPM");
  }
  return {};
}

QString TDeviceSlots::slotName(int rider, TSlotKind kind) {
  const QString n = QString::number(rider);
  switch (kind) {
    case TSlotKind::trainer: return "Trainer" + n;
    case TSlotKind::power: return "Power" + n;
    case TSlotKind::powerII: return "Power" + n + "II";
    case TSlotKind::rpm: return "RPM" + n;
    case TSlotKind::rpmII: return "RPM" + n + "II";
    case TSlotKind::bpm: return "BPM" + n;
  }
  return {};
}

// Puts the control names together from kind, rider and suffix. For rider 2 and RPM II the base is
// "RPM2II", which gives "cbConnectionsRPM2II", "lConnectionsRPM2IIStatus" and search item 11.
TSlotControls TDeviceSlots::controls(int rider, TSlotKind kind) {
  const QString r = QString::number(rider);
  const bool one = rider == 1;
  // name: the part of the control names; second: the slot's "II" suffix.
  auto make = [&](const QString& name, const QString& second, int search1, int search2,
                  TDeviceType type) {
    TSlotControls c;
    const QString base = name + r + second;
    c.checkBox = "cbConnections" + base;
    c.combo = "eConnections" + base;
    c.nameLabel = "lConnections" + base;
    c.statusLabel = "lConnections" + base + "Status";
    c.reconnectButton = "btConnections" + base + "Reconnect";
    c.removeButton = "btConnections" + base + "Remove";
    c.searchFor = one ? search1 : search2;
    c.deviceType = type;
    return c;
  };
  switch (kind) {
    case TSlotKind::trainer: return make("Trainer", "", 8, 9, TDeviceType::TRAINER);
    case TSlotKind::power: return make("Power", "", 4, 6, TDeviceType::POWER);
    // Power II has its own name and status labels but borrows box and combo from Power: for rider
    // 1 the label is "lConnectionsPower1II" and the combo "eConnectionsPower1".
    case TSlotKind::powerII: {
      TSlotControls c = make("Power", "II", 5, 7, TDeviceType::POWER);
      const TSlotControls power = controls(rider, TSlotKind::power);
      c.checkBox = power.checkBox;
      c.combo = power.combo;
      c.reconnectButton.clear();
      c.removeButton.clear();
      return c;
    }
    case TSlotKind::rpm: return make("RPM", "", 2, 3, TDeviceType::RPM);
    case TSlotKind::rpmII: return make("RPM", "II", 10, 11, TDeviceType::RPM);
    case TSlotKind::bpm: return make("BPM", "", 0, 1, TDeviceType::HEARTBEAT);
  }
  return {};
}

TDeviceSlot& TDeviceSlots::slot(int rider, TSlotKind kind) {
  // A rider number other than 1 selects the second row, so the row index stays in range.
  return slots_[rider == 1 ? 0 : 1][index(kind)];
}

const TDeviceSlot& TDeviceSlots::slot(int rider, TSlotKind kind) const {
  return slots_[rider == 1 ? 0 : 1][index(kind)];
}

TMyBluetoothLE* TDeviceSlots::device(int rider, TSlotKind kind) const {
  return slot(rider, kind).device.get();
}

TFitnessMachineSpeed* TDeviceSlots::speedOf(int rider, TSlotKind kind) const {
  return slot(rider, kind).speed.get();
}

bool TDeviceSlots::ready(int rider, TSlotKind kind) const {
  const TMyBluetoothLE* d = device(rider, kind);
  return d && d->finishedInitialisation;
}

std::optional<TSlotRef> TDeviceSlots::findSender(const TBleDevice* sender,
                                                 std::initializer_list<TSlotKind> kinds) const {
  if (!sender) return std::nullopt;
  for (int rider : {1, 2})
    for (TSlotKind kind : kinds) {
      const TMyBluetoothLE* d = device(rider, kind);
      if (d && d->isDevice(sender)) return TSlotRef{rider, kind};
    }
  return std::nullopt;
}

void TDeviceSlots::setDevice(int rider, TSlotKind kind, std::unique_ptr<TMyBluetoothLE> device,
                             bool servedByTrainer) {
  // Declared outside the locked block so that the old device outlives it: retire locks the same
  // mutex, which is not recursive, and would hang if called inside.
  std::unique_ptr<TMyBluetoothLE> old;
  {
    std::unique_lock lock(mutex_);
    TDeviceSlot& s = slot(rider, kind);
    old = std::move(s.device);
    s.servedByTrainer = servedByTrainer;
    s.device = std::move(device);
    // Speed samples belong to one device object. They are dropped with the old one and built anew
    // only for a TBluetoothLEPower; for another type or null the cast gives null and the slot has
    // none.
    s.speed.reset();
    if (auto* power = dynamic_cast<TBluetoothLEPower*>(s.device.get()))
      s.speed = std::make_unique<TFitnessMachineSpeed>(*power);
    if (!s.device) s.stateKnown = false;
  }
  if (old) retire(std::move(old));
}

bool TDeviceSlots::moveDevice(int rider, TSlotKind kind) {
  std::unique_ptr<TMyBluetoothLE> old;
  {
    std::unique_lock lock(mutex_);
    // The source is the other rider's slot. When it is empty the method returns before it touches
    // the target, so the rider keeps the device already there.
    TDeviceSlot& from = slot(rider == 1 ? 2 : 1, kind);
    if (!from.device) return false;
    TDeviceSlot& to = slot(rider, kind);
    old = std::move(to.device);
    // exchange hands the value over and resets the source in one step. A battery level of 87 thus
    // arrives in the target while the emptied slot goes back to -1.
    to.servedByTrainer = from.servedByTrainer.exchange(false);
    to.device = std::move(from.device);
    // Its states now show in this slot's status label.
    to.device->statusLabelX.set(controls(rider, kind).statusLabel);
    to.speed = std::move(from.speed);
    to.state = from.state.load();
    to.stateKnown = from.stateKnown.exchange(false);
    to.battery = from.battery.exchange(-1);
  }
  if (old) retire(std::move(old));
  return true;
}

bool TDeviceSlots::releaseDevice(int rider, TSlotKind kind, const QString& reason) {
  std::unique_ptr<TMyBluetoothLE> old;
  {
    std::unique_lock lock(mutex_);
    TDeviceSlot& s = slot(rider, kind);
    old = std::move(s.device);
    // The flags are reset even if the slot was empty already; the caller then gets false and no
    // link is ended.
    s.servedByTrainer = false;
    s.speed.reset();
    s.stateKnown = false;
  }
  if (!old) return false;
  retire(std::move(old), reason);
  return true;
}

// old must not be null and must already be out of slots_, or the search below would find it as its
// own sharer. It is freed when this method returns.
void TDeviceSlots::retire(std::unique_ptr<TMyBluetoothLE> old, const QString& reason) {
  // Another slot on the same link (the trainer and its power wrapper) keeps
  // the subscription and the queued entries. Only a slot that holds the link
  // now counts: a wrapper whose trainer went first is the link's last user.
  bool shared = false;
  {
    std::shared_lock lock(mutex_);
    for (const auto& rider : slots_)
      for (const auto& s : rider)
        if (s.device && s.device->isSameDevice(old.get())) shared = true;
  }
  // A failure to switch off is logged and the clean-up goes on. The destructor comes through here
  // too, and an exception leaving it would end the program.
  try {
    if (!shared && old->finishedInitialisation) old->EnableMonitorize(false);
  } catch (const std::exception& e) {
    TBleLog::connectionsError("Release of " + old->getIdentifier() + ": " + e.what());
  }
  if (!shared && manager_) manager_->removeFromQueueForSender(old->bleDevice);
  // Only releaseDevice passes a reason; setDevice and moveDevice retire a device without this
  // explicit disconnect.
  if (!shared && !reason.isEmpty()) old->disconnect(reason);
  // A trainer or power object may still have commands queued.
  if (manager_ && old->writer()) manager_->removeFromQueueForTrainer(old->bleDevice, old->writer());
}

void TDeviceSlots::releaseAll() {
  for (int rider : {1, 2})
    for (TSlotKind kind : kAllKinds) {
      // The wrappers go before the trainers whose links they share.
      if (kind == TSlotKind::trainer) continue;
      setDevice(rider, kind, nullptr);
    }
  // In the first pass a power wrapper still found its trainer in the table and left the link
  // alone. With the wrappers gone, the trainer no longer shares with them and its own retire can
  // switch the notifications off.
  for (int rider : {1, 2}) setDevice(rider, TSlotKind::trainer, nullptr);
}

std::optional<TSlotRef> TDeviceSlots::slotOfStatusLabel(const QString& label) const {
  for (int rider : {1, 2})
    for (TSlotKind kind : kAllKinds)
      if (controls(rider, kind).statusLabel == label) return TSlotRef{rider, kind};
  return std::nullopt;
}

void TDeviceSlots::deviceStatus(const QString& statusLabel, const TDeviceStatus& status) {
  // A label that belongs to no slot stores nothing, but its text is still passed on below.
  if (const auto ref = slotOfStatusLabel(statusLabel)) {
    TDeviceSlot& s = slot(ref->rider, ref->kind);
    // The state is written before stateKnown, so a reader that sees the flag set by a first report
    // also finds a reported state.
    s.state = status.state;
    s.stateKnown = true;
    if (status.state == TDeviceState::connected)
      TBleLog::connectionsInfo(kindName(ref->kind) + " " + QString::number(ref->rider) + ": connected");
  }
  statusLabels_->deviceStatus(statusLabel, status);
}

void TDeviceSlots::bluetoothState(TBluetoothState state) { statusLabels_->bluetoothState(state); }
