#pragma once
// Choosing a known device for a slot: the found-devices list of the search
// row (for the "Search for" choice) with its use button, and the slots'
// own combos, which list the known devices of their kind. A device chosen
// in either enters the slot: the use button and a slot combo store it
// (label, combo text, "not connected", box ticked, saved) and the
// pre-search connects it; the stop of Search New hands a device seen in
// this run to the connection thread at once. One device serves one rider
// at a time: a device the other rider's slot holds moves over, with its
// live link, and the other rider is switched off.
//
// Lists hold device IDs, never device objects: a device is looked up in the
// device list when it is used. Main thread only; the connection thread's
// refills of the slot combos are handed to the main thread.

#include "app/connections/reconnect_core.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TRider;

struct TComboItem {
  QString text;
  QString deviceId;
  bool operator==(const TComboItem&) const = default;
};

// The widgets' side; empty members do nothing or answer false.
struct TDeviceChoiceView {
  // The found-devices list or a slot combo's items changed (a combo keeps
  // its text).
  std::function<void()> foundsChanged;
  std::function<void(const TControlId& combo)> comboChanged;
  std::function<void(bool enabled)> setUseEnabled;
  std::function<void(const TControlId& combo, bool enabled)> setComboEnabled;
  // Shows the "Search for" choice (the choice's own change is not run).
  std::function<void(int choice)> showSearchFor;
  std::function<void()> layoutDeviceSlots;
  // The rider's second cadence row becomes visible.
  std::function<void(int rider)> showSecondCadenceRow;
  // The rider's "More Sensors" button is visible, and its click.
  std::function<bool(int rider)> moreSensorsVisible;
  std::function<void(int rider)> openMoreSensors;
  std::function<void(bool busy)> busyCursor;
};

// The rider page's and the save's side.
struct TDeviceChoiceHooks {
  // btConnectionsSaveClick without sender.
  std::function<void()> saveConnections;
  std::function<void()> enableConnectionsSave;
  // The rider check box handler with sender ("cbRSRider1", "cbRSRider2").
  std::function<void(const QString& sender)> riderBoxChanged;
  // The profile of rider 1 or 2 on the page (null: none).
  std::function<const TRider*(int rider)> rider;
};

class TDeviceChoice {
public:
  explicit TDeviceChoice(TReconnectCore& core);

  // The identifier inside a slot or list text (logged).
  static QString parseDeviceIdentifier(const QString& text);

  // ---- the found devices ----------------------------------------------------------------
  // The known devices of the current choice's type (every type without one).
  void fillSearchFoundsCombo();
  // "Search for" changed (the search row's choice).
  void cbConnectionsSearchForChange(int choice);
  // A device the search found (its list text names the device).
  void addFound(const QString& text);
  // The rider picked a found device (-1: none).
  void selectFound(int index);
  const std::vector<TComboItem>& founds() const { return founds_; }
  int foundIndex() const { return foundIndex_; }

  // ---- the slot combos -------------------------------------------------------------------
  // Lists the known devices in the ten slot combos; any thread (handed to
  // the main thread).
  void FillConnectionsCombos();
  const std::vector<TComboItem>& comboItems(const TControlId& combo) const;
  bool filling() const { return doFillConnectionCombos_; }

  // ---- putting a device into a slot --------------------------------------------------------
  // The use button: waits for a device being connected, then stores.
  void btConnectionsSearchUseClick(const TControlId& sender);
  // Mode 1: store in the slot of the current choice; mode 0: connect it
  // now when it was seen in a discovery of this run.
  void btConnectionsSearchUseClickProc(const TControlId& sender, int mode);
  // The device chosen in a slot combo (its device ID) enters that slot.
  void eConnectionsBPM1ChangeProc(const TControlId& combo, const QString& deviceId, int mode);
  // A slot combo's list closed with item index chosen (of count).
  void eConnectionsBPM1ClosePopup(const TControlId& combo, int index);

  // ---- one device, one rider ---------------------------------------------------------------
  bool checkDeviceUsage(int rider, bool warn);
  bool checkDeviceUsedByBothRiders(int rider, int mode, bool& switched, const QString& text,
                                   QString description, bool warn);

  TDeviceChoiceView view;
  TDeviceChoiceHooks hooks;
  // The one-rider rule is off.
  bool skipCheckDeviceUsage = false;

private:
  void fillMainThread();
  void layoutSlots();
  bool refused(int choice, const QString& identifier);
  void connectNow(int choice, const QString& identifier, const QString& deviceId);
  void store(int choice, const QString& identifier, const QString& deviceId);
  void storeTrainerPower(int rider, const QString& identifier, const QString& deviceId);
  void moveOver(int rider, TSlotKind kind, const QString& identifier);
  bool warningStands() const;

  TReconnectCore& c_;
  std::vector<TComboItem> founds_;
  int foundIndex_ = -1;
  std::map<TControlId, std::vector<TComboItem>> combos_;
  bool doFillConnectionCombos_ = false;
  // Refills handed to the main thread run only while this lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
