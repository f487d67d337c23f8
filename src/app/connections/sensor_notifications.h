#pragma once
// The notification kinds that carry no power: cadence and wheel speed (CSC),
// heart rate (strap, or a trainer's Indoor Bike Data), core temperature,
// muscle oxygen, the buttons of shifters and click remotes, the Di2 gear
// state, and the device-information chain (locations, battery, supported
// ranges, maker) with the trainers' replies, which are only logged. It is
// the processing's otherKind: it runs on the Bluetooth service thread,
// inside the processing's read lock of the slots.
//
// A sender in no slot is logged and dropped, as for power: a sensor just
// released must never feed rider 2's training or shift rider 2's gear.
//
// Controls are never touched: captions and status items go through the
// pending labels; gear shifts are requests for the deferred-action worker;
// the tab move, the gear overlay and the saves are hooks the owner wires to
// the main thread.

#include "app/connections/notification_processor.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

struct TSlotRequests;

// What the sensor kinds keep per rider.
struct TRiderBodyState {
  std::atomic<int> maxBPM{0};
  // Virtual shifting switched on for the rider (its shifter shifts the
  // trainer's virtual gear instead of moving between tabs).
  std::atomic<bool> virtShift{false};
  // The next heart-rate ERG check (local date-time); set by the ride engine.
  std::atomic<TDateTime> nextBPMERGCheck{0};
  // Once per connection; the connect steps clear them.
  std::atomic<bool> initRPM_RPM{false}, initRPM_Speed{false};
};

// What the sensor kinds need of the ride and the window; empty members do
// nothing.
struct TSensorHooks {
  // The current lap's cadence or heart-rate target of the rider.
  std::function<int(int rider, TRiderGrid::TColumn column)> lapTarget;
  // The loaded workout is heart-rate controlled.
  std::function<bool()> bpmErg;
  // The ride engine's re-check of a heart-rate-controlled target.
  std::function<void(int rider)> checkBPMERG;
  // Moves to the neighbouring visible tab (main thread's business).
  std::function<void(bool moveLeft)> moveTab;
  // Shows the Di2 gear state; returns when it was shown or refused.
  std::function<void(const TIntegerList& gears)> displayGearRect;
  // Saves the connections at once (a maker learnt for the first time).
  std::function<void()> saveConnections;
  std::function<bool()> metricSystem;
};

class TSensorNotifications {
public:
  TSensorNotifications(TNotificationProcessor& processor, TDeviceSlots& deviceSlots,
                       TUpdateLabelList& labels, TSlotRequests& requests);

  // The processing's otherKind.
  void process(TNotificationKind kind, const TBleNotification& n);

  TRiderBodyState& rider(int number) { return number == 1 ? rider1_ : rider2_; }
  TSensorHooks hooks;

  // A heart rate of the rider (a strap's, a trainer's or an ANT+ monitor's):
  // recorded into the running training, shown in the grid ("?" below 1,
  // "value-share٪" of the maximum), the heart-rate control re-checked;
  // combine: the ride folds the sample afterwards.
  void showHeartRate(int rider, int bpm, TDateTime date, bool combine);

  // The maker's name as a device sends it, cleaned to the characters kept,
  // and the brand it stands for.
  static QString cleanManufacturerName(const QString& name);
  static QString brandOf(const QString& cleanedName);
  // "37.5°C/1.5" of 3750 and 15; "65.4%" of 6543 (decimal ".", thousands ",").
  static QString coreHeader(int temperature, int index);
  static QString smo2Header(int value);

private:
  struct TWork;
  void cadence(TWork& w);
  void cadenceDisplay(TWork& w);
  void firstCadence(TWork& w);
  void firstSpeed(TWork& w);
  void heartRate(TWork& w);
  void indoorBikeHeartRate(TWork& w);
  void heartRateDisplay(TWork& w);
  void bodySensor(TWork& w, bool core);
  void shifter(TWork& w);
  void gear(TWork& w);
  void deviceInfo(const TBleNotification& n);
  void manufacturer(const TBleNotification& n);
  void setStatusItem(int rider, TSlotKind kind, int item, const QString& text);
  void prefixPair(const TControlId& label, const TControlId& combo, const QString& brand,
                  const QString& cleaned);
  // The rider and slot of a cadence-slot kind; false (logged) for none.
  bool resolve(TWork& w, std::initializer_list<TSlotKind> kinds);
  std::shared_ptr<TTraining> training(int rider) const;
  TDevice* entry(TDeviceType type, const TControlId& label);
  void markEntry(TDeviceType type, const TControlId& label, bool TDevice::*flag,
                 std::optional<bool>* hadOther = nullptr, bool TDevice::*other = nullptr);
  void setWattHeader(int rider, const QString& text);
  void endOfNotification(TWork& w);

  TNotificationProcessor& processor_;
  TDeviceSlots& slots_;
  TUpdateLabelList& labels_;
  TSlotRequests& requests_;
  TRiderBodyState rider1_, rider2_;
};
