#pragma once
// What the reconnect steps share: Reconnect All and the pre-search
// (TReconnect), the discovery periods and the Bluetooth timer
// (TDiscoveryPeriods), lost connections and Reconnect Some
// (TLostConnections) and ANT+ heart rate (TAntHeartRate). They work on the
// connections' slots, pending lists, search bookkeeping and button states,
// and call one another through the pointers the owner sets; what they need
// of the window and the configuration comes through TReconnectHooks.

#include "app/connections/connection_buttons.h"
#include "app/connections/device_slots.h"

#include <QString>

#include <functional>

class TAntHeartRate;
class TAntPlusConnector;
class TConnectFirst;
class TBleClock;
class TBleSearchState;
class TDiscoveryPeriods;
class TEnableCheckBoxList;
class TLostConnections;
class TMyBluetoothManager;
class TNotificationProcessor;
class TPerformanceInfo;
class TReconnect;
class TSearchNew;
class TSensorNotifications;
class TSlotConnector;
struct TSlotRequests;

// Information types of the question panel.
enum class TReconnectInfo { warning = 0, error = 1, information = 2 };

// The window's and the configuration's side; empty members do nothing or
// answer false.
struct TReconnectHooks {
  std::function<void(const QString& text, int yesCode, int noCode)> showQuestion;
  // number: the information's number (0 none), which closeInfo names.
  std::function<void(const QString& text, TReconnectInfo type, int number)> showInfo;
  // Drops information number when it is pending, else closes it as if OK.
  std::function<void(int number)> closeInfo;
  // The tab control shows the Rider tab.
  std::function<bool()> connectionsPageActive;
  // Configuration keys "HideReconnectInfo" and "DisablePreBLESearch".
  std::function<bool()> hideReconnectInfo;
  std::function<bool()> disablePreBLESearch;
  std::function<bool()> controlKeyPressed;
  // A ride runs (Play is not enabled).
  std::function<bool()> rideRunning;
  // This installation organises the running race event.
  std::function<bool()> raceOrganizer;
  // The connection log mConnections is emptied.
  std::function<void()> clearConnectionLog;
  std::function<void()> enableConnectionsSave;
  // Presses Save of the Connections page when it is enabled.
  std::function<void()> pressSaveIfEnabled;
  // The connections progress bar is placed again.
  std::function<void()> positionConnectionsProgress;
  // The slot combos list the known devices again.
  std::function<void()> fillConnectionsCombos;
  // Switches the tool timer's Bluetooth job; periodStarted: a discovery
  // period begins now.
  std::function<void(bool enabled)> setBleTimerEnabled;
  std::function<void()> periodStarted;
  // The sensor selector for a kind (0 cadence, 1 trainer, 2 power, 3 second
  // cadence, 4/5 heart rate, 6 treadmill) of a slot; false: none exists, the
  // slot searches with its kind's defaults.
  std::function<bool(int kind, int rider, bool ftmsTrainer, bool cadence)> showSensorSelector;
  // The rider's value panel is shown (its cells are cleared on a release).
  std::function<bool(int rider)> riderPanelVisible;
};

struct TReconnectCore {
  TMyBluetoothManager& manager;
  TBleSearchState& state;
  TDeviceSlots& deviceSlots;
  TUpdateLabelList& labels;
  TEnableCheckBoxList& boxes;
  TDeviceList& devices;
  TSlotConnector& connector;
  TSearchNew& search;
  TNotificationProcessor& processor;
  TSensorNotifications& sensors;
  TSlotRequests& requests;
  TBleClock& clock;
  TConnectionButtons buttons;
  TReconnectHooks hooks;
  // The ANT+ connector (null: no receiver).
  TAntPlusConnector* ant = nullptr;
  TPerformanceInfo* performanceInfo = nullptr;

  // The four parts, set by their owner.
  TReconnect* reconnect = nullptr;
  TDiscoveryPeriods* periods = nullptr;
  TLostConnections* lost = nullptr;
  TAntHeartRate* antHeartRate = nullptr;
  // The start that waits for the connect run (null: none).
  TConnectFirst* connectFirst = nullptr;

  // Pending states of a slot's rider box and own box (Power II: Power's).
  bool ticked(int rider, TSlotKind kind) const;
  bool riderTicked(int rider) const;
  // The slot's name label as it is about to show.
  QString label(int rider, TSlotKind kind) const;
  // The slot holds a device object.
  bool hasDevice(int rider, TSlotKind kind) const;
  // "Add … (1) to search for" style suffix of a slot: "(1)", "(1II)", "(2)", "(2II)".
  static QString slotSuffix(int rider, TSlotKind kind);
};
