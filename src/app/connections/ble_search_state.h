#pragma once
// The device connections' bookkeeping of searches and reconnects: how many
// devices of each kind a search still waits for (a negative count is read as
// none), which kinds a search looks for, the slots' last connection times,
// the reconnect list and the reconnect-all retries; the lost slots (their
// labels in the lost-device list, a count per kind) and the decision whether
// and how a lost slot is revived, around its driver's reconnectLink. The
// connections read and set it from any thread (a reconnect runs on the
// connection thread); counters and flags are atomic, lists and texts are
// guarded.
//
// The Bluetooth manager keeps what its scans filter with (the service UUIDs
// of a search, the skip lists, the Wahoo and click-remote filters); this
// state reaches its UUID list through the manager it is made for.

#include "devices/guarded.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/date_time.h"

#include <QString>
#include <QUuid>

#include <array>
#include <atomic>

class TUpdateLabelList;
enum class TSlotKind;

class TBleSearchState {
public:
  // The manager must outlive the state.
  explicit TBleSearchState(TMyBluetoothManager& manager) : manager_(manager) {}
  TBleSearchState(const TBleSearchState&) = delete;
  TBleSearchState& operator=(const TBleSearchState&) = delete;

  // Counters, retries and the reconnect list to 0, the search's UUIDs gone.
  void resetSearchNumbers();
  // The same, and the lost counters and list (resetUpdateNumbers); clearSkipped:
  // also the identifiers skipped in this search and the devices whose
  // services were discovered, so that every device discovers them anew.
  void resetSearchNumbers(bool clearSkipped);
  // The counters summed as they are.
  int remainSearchNumber() const;
  // Negative search counters become 0 first. The sum, or trainer/power/hr/
  // rpm/core/shimano/click/trainred/moxy.
  QString getSearchNumbersAsString(bool sumOnly);
  // The search no longer looks for the service; the retries start anew.
  void removeDiscoverDeviceType(const QUuid& bluetoothLEDeviceType);

  // ---- Lost slots --------------------------------------------------------------------------
  // The four lost counters 0, the lost-device list empty.
  void resetUpdateNumbers();
  // The lost counters summed: non-zero while reconnects are pending.
  int isReconnectSome() const;
  // trainer/power/heart rate/cadence lost counters.
  QString getUpdateNumbersAsString() const;
  // The lost counter of a slot kind (RPM II counts as RPM, Power II as power).
  std::atomic<int>& updateConnectCounter(TSlotKind kind);
  // Revives the lost slot whose device label shows labelText (statusElement:
  // its status label, checkbox1/2: the rider's and the slot's boxes ticked,
  // labelStr: its short name, counter: its kind's lost counter). A slot that
  // is not lost (or whose counter is 0) is left alone unless forced: true.
  // With both boxes ticked the device's link is revived (reconnectLink);
  // when it is, or when a box is not ticked, the slot counts as lost no
  // more. The button btReconnectSome then shows the counters, through labels.
  // Returns whether the link runs again (false for an unticked box).
  bool tryToReconnect(TMyBluetoothLE& device, TUpdateLabelList& labels, const QString& labelText,
                      const QString& statusElement, bool checkbox1, bool checkbox2,
                      const QString& labelStr, bool force, std::atomic<int>& counter);

  // Slot label texts of lost devices, each once.
  TGuardedStringList bleUpdateConnectList;
  std::atomic<int> updateConnectTrainerDevices{0}, updateConnectPowerDevices{0},
      updateConnectBPMDevices{0}, updateConnectRPMDevices{0};
  // A tryToReconnect runs.
  std::atomic<bool> tryToReconnectRunning{false};

  TGuarded<QUuid> lastReconnectUUID;
  TGuardedStringList bleReconnectList;
  std::atomic<int> searchBPMDevices{0}, searchRPMDevices{0}, searchCoreDevices{0},
      searchShimanoDevices{0}, searchZwiftClickDevices{0}, searchTrainRedDevices{0},
      searchMoxyDevices{0}, searchPowerDevices{0}, searchPowerDevicesFTMS{0},
      searchTrainerDevicesStandard{0}, searchTrainerDevicesTacx{0}, searchTrainerDevicesWahoo{0},
      searchTrainerDevicesCycleOps{0}, searchTrainerDevicesBkool{0};
  // Times of the slots' last connections.
  std::atomic<TDateTime> bpm1LastCon{0}, bpm2LastCon{0}, rpm1LastCon{0}, rpm2LastCon{0},
      rpm1IILastCon{0}, rpm2IILastCon{0}, power1LastCon{0}, power2LastCon{0}, power1IILastCon{0},
      power2IILastCon{0};
  std::atomic<int> reconnectAllRetries{0};
  std::atomic<int> maxReconnectAllRetries{6};
  std::atomic<bool> repeatSearchWahooTrainer{false};
  std::atomic<bool> searchFitnessMachinePowerMeter{false}, searchCyclingPWPowerMeter{false},
      searchFTMSTrainer{false}, searchOtherTrainer{false}, searchRPM{false}, searchCore{false},
      searchTreadmill{false}, searchShimano{false};
  std::atomic<bool> searchTrainRed{false}, searchMoxy{false};
  std::atomic<bool> processNewDeviceRunning{false};
  std::atomic<bool> fromSearch{false};
  std::atomic<int> searchBluetoothLEDeviceTypeIndex{0};
  TGuarded<QString> lastDeviceIdentifier;

  // Reconnect All and the automatic pre-search of stored devices: the
  // starter asks for a pre-search (preBLESearch), one runs (inPreBLESearch)
  // since startPreBLESearchEmpty (the layer clock's ms; 0 none), a Reconnect
  // All discovery was started (inReconnectAll).
  std::atomic<bool> preBLESearch{false}, inPreBLESearch{false}, inReconnectAll{false};
  std::atomic<qint64> startPreBLESearchEmpty{0};
  // Reset by every search start; counted by the display worker.
  std::atomic<int> lastConCounter{0};
  // An ANT+ heart-rate search started from a heart-rate slot runs.
  std::atomic<bool> antPlusSearchActivated{false};
  // The window closes: losses change nothing any more.
  std::atomic<bool> closing{false};

private:
  // The fourteen search counters.
  std::array<std::atomic<int>*, 14> searchCounters();

  TMyBluetoothManager& manager_;
};
