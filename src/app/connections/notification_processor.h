#pragma once
// The notification processing: every queued notification of a sensor or
// trainer, taken by the Bluetooth service thread one at a time, is matched to
// its kind of characteristic and to the slot whose device sent it, decoded
// by that slot's driver, recorded into the rider's running training (as
// numbers; the training returns figures), written into the rider's grid
// model and confirmed in the slot's status; the ride engine then folds the
// sample. This class holds the dispatch over the kinds, the steps all kinds
// share and the kinds that carry power (Cycling Power, FTMS Indoor Bike
// Data, FTMS Rower Data) and treadmill speed. The other kinds are handed to
// otherKind.
//
// A notification whose sender sits in no slot is logged once and dropped:
// it must never feed another rider's training or sensor state.
//
// Threads: processBLECharacteristicRead runs on the Bluetooth service thread
// only. It never touches a control: texts go to the pending labels, presses
// to the deferred actions, the rest to the grid models (guarded) and atomics.

#include "app/connections/device_slots.h"
#include "app/display/rider_grid.h"
#include "app/shell/update_label_list.h"
#include "devices/ble_notification.h"
#include "model/speed/my_speed_calculator.h"

#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>

class TMyBluetoothManager;
class TBleSearchState;
class TBluetoothLEPower;
class TTraining;

// The characteristic kinds, in the order they are tested.
enum class TNotificationKind {
  bpm = 1, rpm, shimanoDfly, shimanoGear, virtClick, core, trainRed, treadmill, indoorBikeBpm,
  power, deviceInfo, trainerReply, none
};

// What the processing needs of the ride; empty members do nothing.
struct TNotificationRide {
  // The rider's training while it is set up (trainingRiderXSet), else null.
  // The processing holds it until the notification is done, so the ride may
  // let go of it at any time.
  std::function<std::shared_ptr<TTraining>(int rider)> training;
  // The current lap's power target and lap target (a ramp's momentary
  // target and its average).
  std::function<std::pair<int, int>(int rider)> lapTargetWatt;
  std::function<void(TDateTime date)> combineTrainingValues;
  std::function<bool()> autoPauseForStart;
  std::function<bool(int rider)> autoPause;
  std::function<void(bool rider1, TDateTime date)> checkAutoPauseEnter;
  std::function<void(bool rider1)> checkAutoPauseLeave;
  // The route's speed comparison (addGPXSpeedRatio); wattValue -1: none.
  std::function<void(const TMySpeed* speed, TTraining* training, int wattValue)> addGPXSpeedRatio;
  // A pressed Play through the deferred actions (number 6, "btPlay").
  std::function<void()> pressPlay;
  // The distance text of the target row while distanceDisplay is on.
  std::function<QString(TTraining& training)> distanceText;
  // The running display's check after each recorded treadmill value (the
  // rider, the belt's speed in km/h): the treadmill and the header's info.
  std::function<void(int rider, double kmh)> checkRunDisplay;
};

// What the processing keeps per rider.
struct TRiderSensorState {
  std::atomic<int> ftp{0};
  std::atomic<bool> antPlusHRM{false};
  std::atomic<int> lastWatt{0};
  // Once per connection (the connect steps reset them).
  std::atomic<bool> initPW_RPM{false}, initPW_RPMX{false}, initPW_Balance{false},
      initPW_CheckedRPMBalance{false};
};

class TNotificationProcessor {
public:
  TNotificationProcessor(TDeviceSlots& deviceSlots, TUpdateLabelList& labels, TRiderGrid& grid1,
                         TRiderGrid& grid2);

  static TNotificationKind kindOf(const QUuid& characteristic, bool trainerBpm);

  void processBLECharacteristicRead(const TBleNotification& n);

  TRiderSensorState& rider(int number) { return number == 1 ? rider1_ : rider2_; }
  TRiderGrid& grid(int number) { return number == 1 ? grid1_ : grid2_; }

  TNotificationRide ride;
  TMyBluetoothManager* manager = nullptr;
  // The slots' last connection times are noted here, and a lost slot that
  // delivers again counts as lost no more (null: neither).
  TBleSearchState* searchState = nullptr;
  TDeviceList* deviceList = nullptr;
  // The cadence and heart-rate kinds and the second chain (other parts).
  std::function<void(TNotificationKind kind, const TBleNotification& n)> otherKind;
  // The display: rider display on; a rider's labels to be rearranged (the
  // grid's rearrangeWanted is set in any case).
  std::function<void()> enableRiderDisplay;
  std::function<void(int rider)> rearrangeRiderGridLabels;
  std::function<void()> enableConnectionsSave;
  // Asks for the "Reconnect Some" button to be shown or hidden.
  std::function<void(bool show)> setShowReconnectSome;
  // "Log details", connection info, connection debug.
  std::atomic<bool> logDetails{false}, logInfo{false}, logDebug{false};
  std::atomic<bool> distanceDisplay{false};

  // A pending reconnect of the rider's slot is confirmed by this notification
  // (its name label leaves the update list, counter goes down, the status
  // reads "Auto reconnect"); false when none was pending.
  bool confirmSlotReconnect(int rider, TSlotKind kind, std::atomic<int>& counter);
  // The rider's grid labels are to be bound anew.
  void rearrange(int rider);
  // The line is logged while "Log details" is on.
  void detail(const QString& line) const;

private:
  struct TWork;
  // Rider and slot of a power or treadmill notification, reconnects confirmed;
  // false when the sender is in no slot.
  bool resolvePowerSlot(TWork& w, const QString& rawPrefix);
  void power(TWork& w);
  void powerSlot(TWork& w, TBluetoothLEPower& p);
  void powerIISlot(TWork& w, TBluetoothLEPower& p2);
  void powerCapabilities(TWork& w);
  void powerTraining(TWork& w);
  void powerDisplay(TWork& w);
  void markDevice(TWork& w, bool TDevice::*flag, std::atomic<bool>& once);
  void treadmill(TWork& w);
  void treadmillDisplay(TWork& w);
  void confirmReconnect(TWork& w, TSlotKind kind, std::atomic<int>& counter);
  void heartRateFromPower(TWork& w, int bpm);
  bool cadenceSlotWorks(int rider) const;
  QString valueText(const TWork& w) const;

  TDeviceSlots& slots_;
  TUpdateLabelList& labels_;
  TRiderGrid& grid1_;
  TRiderGrid& grid2_;
  TRiderSensorState rider1_, rider2_;
};

// Texts of the grid cells: km/h with one decimal, cut; "m:ss" with the
// incline " Ʌn%" from 1 % on.
QString gridSpeedText(double kmh);
// "value-share٪" of value against its reference (FTP, maximum heart rate);
// the value alone without a reference.
QString gridShareText(int value, int reference);
QString gridTimeAndSlopeText(int seconds, double slope);
