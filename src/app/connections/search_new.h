#pragma once
// Search New: a search of the air for one new device of the kind the
// "Search for" choice names (0 "Heartbeat (BPM) 1" … 11 "Speed (RPM) 2
// (2nd)"). A start builds the choice's list of services, switches Bluetooth
// on (ten tries a second apart on the layer's clock) and scans the first
// service. The first device found that the device list does not know under
// the looked-up type is added to the found devices, and the search stops:
// a stop by the Search New button takes the last device listed for the
// chosen slot into it and hands it to the connection thread; a stop by the
// slot's own button takes none.
//
// Main thread only (found devices arrive here queued). The search row's
// state lives in fields; the row's widgets render it through the view hooks.

#include "app/connections/device_slots.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <vector>

class TBleClock;
class TBleSearchState;
class TEnableCheckBoxList;
class TMyBluetoothManager;
class TSlotConnector;

struct TSearchChoice {
  QString item;  // as "Search for" lists it
  int rider = 1;
  TSlotKind kind = TSlotKind::bpm;
  TDeviceType type = TDeviceType::UNKNOWN;
};

// The services a search looks for, with its log lines and kind text.
struct TSearchServices {
  std::vector<QUuid> services;
  QStringList logLines, infoLines;
  QString kindText;
};

// The search row as the search sees it; empty members do nothing.
struct TSearchRowView {
  // Texts of the items of a slot's combo, in list order.
  std::function<QStringList(const TControlId& combo)> comboItems;
  // Lists a found device ("HRM (Belt [id])") and selects it.
  std::function<void(const QString& text)> addFound;
  std::function<void(bool enabled)> setChoiceEnabled;
  // The offer of listed devices with its follow-up code, the control whose
  // search it holds back and the first listed device's name; the error
  // information.
  std::function<void(const QString& text, int code, const TControlId& sender, const QString& firstListed)>
      postQuestion;
  std::function<void(const QString& text)> showError;
  std::function<void()> fillConnectionsCombos;
  std::function<void(int value)> setProgress;
  // Shows a choice of "Search for" (a slot's own search sets it).
  std::function<void(int choice)> setChoice;
};

class TConnectionButtons;

// The reconnect side a search switches; empty members do nothing.
struct TSearchLinks {
  TConnectionButtons* buttons = nullptr;
  // The Bluetooth timer that ends the discovery periods; periodStarted: a
  // period begins now.
  std::function<void(bool enabled)> bleTimer;
  std::function<void()> periodStarted;
  std::function<void()> enableReconnectRemoveButtons;
  // The stop by Search New puts the found device into the chosen slot and
  // connects it (sender: the button); empty: the slot's last listed device.
  std::function<void(const TControlId& sender)> useFound;
};

class TSearchNew {
public:
  static const QString kSearchNew, kStopSearchNew;
  static constexpr int kChoices = 12;

  TSearchNew(TMyBluetoothManager& manager, TBleSearchState& searchState, TDeviceList& deviceList,
             TUpdateLabelList& labels, TEnableCheckBoxList& checkBoxes, TSlotConnector& connector,
             TBleClock& clock);

  static const TSearchChoice& choice(int index);
  // The services of a choice under the search flags of state and manager.
  static TSearchServices serviceList(int choice, const TBleSearchState& state,
                                     const TMyBluetoothManager& manager);

  // The click of Search New (sender: the button's name, or a slot's
  // reconnect button): starts the search for the current choice while the
  // tag is "Search New", else stops it.
  void btConnectionsSearchNewClick(const TControlId& sender);
  // A device the discovery reported (main thread).
  void processNewDevice(const QString& identifier, const QString& deviceName, int deviceIndex);
  // The progress bar: step 100 fills it; a step beyond 100 starts it over.
  void addConnectionsProgress(int step, const QString& text);
  bool waitForBluetoothEnabled();
  // True when the search of choice may start now; false when the offer of
  // the slot's listed devices was posted instead (code 26 from Search New,
  // 51 from a heart-rate slot's own button, the only one that offers belts).
  bool askUseListedDevice(const TControlId& sender, int choice, int code);
  // Yes to the offer of question 26: the search it held back starts after
  // all, from the control that asked for it.
  void searchAnyway(const TControlId& sender);

  int searchFor = -1;  // the current choice; -1 none
  QString searchTag = kSearchNew;
  QString checkedNewBLE;
  int searchNewQuestion = 0;
  std::atomic<int> progress{0};
  TSearchRowView view;
  TSearchLinks links;
  // Until a sensor selector chooses the kinds, a trainer or power search
  // with none chosen looks for every kind of its choice.
  bool allKindsWhenNoneChosen = false;

private:
  void start(const TControlId& sender);
  void lockButtons(const TControlId& sender);
  void stop(const TControlId& sender);
  void takeLastListed();

  TMyBluetoothManager& manager_;
  TBleSearchState& state_;
  TDeviceList& deviceList_;
  TUpdateLabelList& labels_;
  TEnableCheckBoxList& checkBoxes_;
  TSlotConnector& connector_;
  TBleClock& clock_;
};
