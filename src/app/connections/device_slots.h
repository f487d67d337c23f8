#pragma once
// The device slots: each of the two riders owns six (Trainer, Power,
// Power II, RPM, RPM II, BPM). The table [rider][kind] is the one source of
// slot state: the connected device object (owned), the identifier stored for
// the slot, the connection state the drivers report, the battery level and
// the maker. The slot's controls on the Connections page are named by the
// table (never touched from here: texts go through the pending labels).
//
// A device object counts as ready when its finishedInitialisation is set;
// no check reads a label for that. The Power slot may hold a wrapper on the
// trainer's own device: freeing it never ends the trainer's link.
//
// Threads: the notification processing reads devices on the Bluetooth
// service thread under readLock(); a device is put in or taken out under
// the write lock, and a taken-out device is switched off and freed after the
// lock is released, once the queue holds no entry of it any more.

#include "app/shell/update_label_list.h"
#include "devices/device_list.h"
#include "devices/device_status.h"
#include "devices/fitness_machine_speed.h"
#include "devices/guarded.h"
#include "devices/my_bluetooth_le.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <shared_mutex>

class TBleStatusLabels;
class TMyBluetoothManager;

enum class TSlotKind { trainer, power, powerII, rpm, rpmII, bpm };
inline constexpr int kSlotKinds = 6;

// The names of a slot's controls and its place in the search choices.
struct TSlotControls {
  TControlId checkBox;     // the Power II slot follows the Power slot's box
  TControlId combo;        // the device combo edit (Power II: the Power slot's)
  TControlId nameLabel;    // the identifier text; empty: no device
  TControlId statusLabel;  // "state/…/battery"
  TControlId reconnectButton;  // empty for Power II
  TControlId removeButton;
  int searchFor = -1;  // item of "Search for"
  TDeviceType deviceType = TDeviceType::UNKNOWN;
};

struct TDeviceSlot {
  // The identifier stored in the rider for this slot.
  TGuarded<QString> storedIdentifier;
  // The last state the drivers reported; stateKnown false: "not connected".
  std::atomic<TDeviceState> state{TDeviceState::disconnected};
  std::atomic<bool> stateKnown{false};
  std::atomic<int> battery{-1};  // percent; -1 not read yet
  TGuarded<QString> maker;
  // The Power slot reads the trainer's own power data.
  std::atomic<bool> servedByTrainer{false};
  // Last contact of the slot's device (local date-time; 0: none).
  std::atomic<TDateTime> lastContact{0};

private:
  friend class TDeviceSlots;
  std::unique_ptr<TMyBluetoothLE> device;
  // Speed samples of a power slot's device (treadmill, rower, virtual speed).
  std::unique_ptr<TFitnessMachineSpeed> speed;
};

struct TSlotRef {
  int rider = 1;
  TSlotKind kind = TSlotKind::trainer;
  bool operator==(const TSlotRef&) const = default;
};

class TDeviceSlots : public IDeviceStatusSink {
public:
  // labels: where status words go (the status labels of the slots).
  TDeviceSlots(TUpdateLabelList& labels, TBleTranslate translate = {});
  ~TDeviceSlots() override;
  TDeviceSlots(const TDeviceSlots&) = delete;
  TDeviceSlots& operator=(const TDeviceSlots&) = delete;

  static TSlotControls controls(int rider, TSlotKind kind);
  static QString kindName(TSlotKind kind);
  // The slot's word in logs and reconnects: "Trainer1", "Power1II", "RPM2", "BPM1" …
  static QString slotName(int rider, TSlotKind kind);

  TDeviceSlot& slot(int rider, TSlotKind kind);
  const TDeviceSlot& slot(int rider, TSlotKind kind) const;

  // Keeps devices in place while it lives (shared with other readers).
  std::shared_lock<std::shared_mutex> readLock() const { return std::shared_lock(mutex_); }
  // The slot's device; call under readLock() (or on the thread that sets it).
  TMyBluetoothLE* device(int rider, TSlotKind kind) const;
  template <class T>
  T* deviceAs(int rider, TSlotKind kind) const {
    return dynamic_cast<T*>(device(rider, kind));
  }
  TFitnessMachineSpeed* speedOf(int rider, TSlotKind kind) const;
  // A device that is set up and delivers (finishedInitialisation).
  bool ready(int rider, TSlotKind kind) const;
  // The first slot, rider 1 before rider 2 and in the order of kinds, whose
  // device sent the notification; none when it belongs to no slot.
  std::optional<TSlotRef> findSender(const TBleDevice* sender,
                                     std::initializer_list<TSlotKind> kinds) const;

  // Puts device into the slot (null empties it). The old device is taken
  // out; when it had finished its set-up and no other slot uses its link,
  // its notifications are switched off and its queued entries dropped; then
  // it is freed. servedByTrainer: device is a wrapper on the trainer's link.
  void setDevice(int rider, TSlotKind kind, std::unique_ptr<TMyBluetoothLE> device,
                 bool servedByTrainer = false);
  // Empties the slot as setDevice does, and ends the device's link with
  // reason unless another slot reads through it (a trainer and its power
  // wrapper keep theirs). True when the slot held a device.
  bool releaseDevice(int rider, TSlotKind kind, const QString& reason);
  void releaseAll();
  // The device of the other rider's slot of kind (with its link, speed
  // samples and state) goes to rider's slot of kind; rider's own device
  // there is released. False when the other slot holds none.
  bool moveDevice(int rider, TSlotKind kind);
  // The manager whose queue holds the devices' entries (null: none).
  void setManager(TMyBluetoothManager* manager) { manager_ = manager; }

  // IDeviceStatusSink: the state is kept for the slot, the text posted.
  void deviceStatus(const QString& statusLabel, const TDeviceStatus& status) override;
  void bluetoothState(TBluetoothState state) override;
  // The sink for device objects of these slots.
  IDeviceStatusSink* statusSink() { return this; }

private:
  std::optional<TSlotRef> slotOfStatusLabel(const QString& label) const;
  // reason: the link is ended with it when no other slot shares it.
  void retire(std::unique_ptr<TMyBluetoothLE> old, const QString& reason = {});

  mutable std::shared_mutex mutex_;
  std::array<std::array<TDeviceSlot, kSlotKinds>, 2> slots_;
  std::unique_ptr<TBleStatusLabels> statusLabels_;
  TMyBluetoothManager* manager_ = nullptr;
};
