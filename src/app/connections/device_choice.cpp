/*
 * Keeps the list of found devices and the lists behind the slot combos, and puts a chosen device
 * into a rider's slot. A pick in a combo is turned into a "Search for" choice and a selected found
 * device, and then takes the same path as the Use button. That path refuses a device the rider
 * already has as his other power device, settles a clash with the other rider, and then either
 * connects the device at once or stores it in the slot. The device list is read under its lock,
 * while slot texts and ticks go through the pending label and check box lists.
 */
#include "app/connections/device_choice.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/ble_status_labels.h"
#include "app/connections/reconnect.h"
#include "app/connections/search_new.h"
#include "app/connections/slot_connector.h"
#include "app/connections/slot_worker_rows.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "app/connections/connections_common.h"

namespace {

constexpr quint32 kConnectedColor = 0xFF006400;
constexpr quint32 kSwitchedColor = 0xFFA95DE4;
// The style's own font colour in a pending label entry.
constexpr quint32 kStyleColor = 0xFF000000;

// comboItems() returns a reference, so the empty answer has to outlive the call.
const std::vector<TComboItem> kNoItems;

const TSearchChoice& choiceOf(int choice) { return TSearchNew::choice(choice); }

// The "Search for" choice of a slot combo (the Power combo is the first
// power slot's).
int choiceOfCombo(const TControlId& combo) {
  for (int i = 0; i < TSearchNew::kChoices; ++i) {
    const TSearchChoice& c = choiceOf(i);
    if (c.kind != TSlotKind::powerII && TDeviceSlots::controls(c.rider, c.kind).combo == combo) return i;
  }
  // No slot owns this combo; eConnectionsBPM1ChangeProc gives up on a negative choice.
  return -1;
}

// The ten slot combos by the type of device they list.
std::vector<TControlId> combosOf(TDeviceType type) {
  std::vector<TControlId> combos;
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::bpm}) {
      const TSlotControls c = TDeviceSlots::controls(rider, kind);
      if (c.deviceType == type) combos.push_back(c.combo);
    }
  return combos;
}

using connections_common::riderBox;

}  // namespace

TDeviceChoice::TDeviceChoice(TReconnectCore& core) : c_(core) {}

// Takes a device ID or a slot's label text. The loops over the device list call TDeviceList's
// function directly and so do without this log line per device.
QString TDeviceChoice::parseDeviceIdentifier(const QString& text) {
  const QString identifier = TDeviceList::parseDeviceIdentifier(text);
  mlog::info("ParsedIdentifier:" + text + "-> " + identifier);
  return identifier;
}

// ------------------------------------------------------------------- found devices

void TDeviceChoice::fillSearchFoundsCombo() {
  // A negative choice lists the devices of every type, but Use stays disabled then, because no
  // slot is named to put one into.
  const int choice = c_.search.searchFor;
  founds_.clear();
  // The index belongs to the old list, so the selection goes with it.
  foundIndex_ = -1;
  {
    auto lock = c_.devices.lock();
    for (int i = 0; i < c_.devices.count(); ++i) {
      const TDevice* d = c_.devices.at(i);
      if (choice >= 0 && d->deviceType != choiceOf(choice).type) continue;
      founds_.push_back({d->myToString(true, c_.devices.manufacturerList()), d->getDeviceID()});
    }
  }
  if (view.foundsChanged) view.foundsChanged();
  if (view.setUseEnabled) view.setUseEnabled(choice >= 0 && !founds_.empty());
}

void TDeviceChoice::cbConnectionsSearchForChange(int choice) {
  c_.search.searchFor = choice;
  fillSearchFoundsCombo();
}

void TDeviceChoice::addFound(const QString& text) {
  const QString identifier = TDeviceList::parseDeviceIdentifier(text);
  QString deviceId;
  {
    // Reads the full device ID from the list, because the text may hold just the identifier. If
    // nothing matches, the ID stays empty and the entry is still shown, but Use will stop at its
    // check for a known device.
    auto lock = c_.devices.lock();
    // The search has just added it: the last entry of that identifier.
    for (int i = c_.devices.count() - 1; i >= 0 && deviceId.isEmpty(); --i)
      if (TDeviceList::parseDeviceIdentifier(c_.devices.at(i)->getDeviceID()) == identifier)
        deviceId = c_.devices.at(i)->getDeviceID();
  }
  founds_.push_back({text, deviceId});
  // The newest find becomes the selection, so Use takes it without a further click.
  foundIndex_ = int(founds_.size()) - 1;
  if (view.foundsChanged) view.foundsChanged();
  if (view.setUseEnabled) view.setUseEnabled(true);
}

void TDeviceChoice::selectFound(int index) {
  foundIndex_ = index >= 0 && index < int(founds_.size()) ? index : -1;
}

// ------------------------------------------------------------------- slot combos

void TDeviceChoice::FillConnectionsCombos() {
  if (!TMainThread::isMainThread()) {
    // The connection thread's refill: the combos belong to the main thread.
    std::weak_ptr<bool> alive = alive_;
    // The call may run after this object has gone; the weak pointer then fails to lock and the
    // fill is skipped. The caller returns at once and can't count on filled combos.
    TMainThread::queue([this, alive] {
      if (alive.lock()) fillMainThread();
    });
    return;
  }
  fillMainThread();
}

void TDeviceChoice::fillMainThread() {
  mlog::info("FillConnectionsCombos");
  // While this is set, eConnectionsBPM1ChangeProc returns before it touches a slot, so change
  // events raised by the refill don't store a device.
  doFillConnectionCombos_ = true;
  // The [] also creates the entry of a combo that has no devices, so the loops below reach it and
  // disable it.
  for (TDeviceType type : {TDeviceType::HEARTBEAT, TDeviceType::RPM, TDeviceType::TRAINER, TDeviceType::POWER})
    for (const TControlId& combo : combosOf(type)) combos_[combo].clear();
  {
    auto lock = c_.devices.lock();
    for (int i = 0; i < c_.devices.count(); ++i) {
      const TDevice* d = c_.devices.at(i);
      // A device without a readable identifier could not be matched to a slot later, so it is not
      // offered.
      if (TDeviceList::parseDeviceIdentifier(d->getDeviceID()).isEmpty()) continue;
      const TComboItem item{d->myToString2(c_.devices.manufacturerList()), d->getDeviceID()};
      // A device is listed in each combo of its type, for both riders; who may use it is settled
      // when it is chosen.
      for (const TControlId& combo : combosOf(d->deviceType)) combos_[combo].push_back(item);
    }
  }
  for (const auto& [combo, items] : combos_) {
    if (view.comboChanged) view.comboChanged(combo);
  }
  if (view.layoutDeviceSlots) view.layoutDeviceSlots();
  for (const auto& [combo, items] : combos_)
    if (view.setComboEnabled) view.setComboEnabled(combo, !items.empty());
  doFillConnectionCombos_ = false;
}

const std::vector<TComboItem>& TDeviceChoice::comboItems(const TControlId& combo) const {
  const auto it = combos_.find(combo);
  return it == combos_.end() ? kNoItems : it->second;
}

// ------------------------------------------------------------ into the slot

void TDeviceChoice::btConnectionsSearchUseClick(const TControlId& sender) {
  // Waits for a new device that is still being processed before the slots change. Mode 1 then
  // stores the choice and leaves connecting to the pre-search.
  c_.connector.waitForProcessNewDevice("eConnectionsSearchUse " + sender);
  btConnectionsSearchUseClickProc(sender, 1);
}

// Keeps one device from filling both power slots of a rider. With choice 5, a device whose
// identifier stands in rider 1's power label matches the first row: the message is shown and the
// caller stops before any slot changes.
bool TDeviceChoice::refused(int choice, const QString& identifier) {
  struct TRefusal {
    int choice;
    int rider;
    TSlotKind used;
    int text;
    const char* english;
  };
  static const TRefusal kRefusals[] = {
      {5, 1, TSlotKind::power, 2003, "Remove this device from Rider 1 as first power device first."},
      {7, 2, TSlotKind::power, 2004, "Remove this device from Rider 2 as first power device first."},
      {4, 1, TSlotKind::powerII, 2005, "Remove this device from Rider 1 as second power device first."},
      {6, 2, TSlotKind::powerII, 2006, "Remove this device from Rider 2 as second power device first."},
  };
  for (const TRefusal& r : kRefusals) {
    // The label may hold a longer text, so the identifier is searched for inside it. An empty
    // identifier has to be ruled out first, because contains() is true for an empty string.
    if (r.choice != choice || identifier.isEmpty() || !c_.label(r.rider, r.used).contains(identifier)) continue;
    if (c_.hooks.showInfo) c_.hooks.showInfo(translation::get(r.text, r.english), TReconnectInfo::error, 0);
    return true;
  }
  return false;
}

// Mode 1 stores the device in the slot; with another mode it is connected here if it has been
// discovered, the rider is ticked and no link was taken over from the other rider.
void TDeviceChoice::btConnectionsSearchUseClickProc(const TControlId& sender, int mode) {
  if (view.busyCursor) view.busyCursor(true);
  mlog::info("btConnectionsSearchUseClickProc");
  // Resets the cursor in its destructor, so the early returns below are covered too.
  struct TNormalCursor {
    const TDeviceChoiceView& view;
    ~TNormalCursor() {
      if (view.busyCursor) view.busyCursor(false);
    }
  } cursor{view};
  bool riderActive = false;
  const int choice = c_.search.searchFor;
  if (foundIndex_ >= 0 && choice >= 0) {
    const QString deviceId = founds_[size_t(foundIndex_)].deviceId;
    bool known = false;
    {
      auto lock = c_.devices.lock();
      // The device may have left the list since it was found. This return and the one for a
      // refusal skip the save marker and the pre-search at the end.
      for (int i = 0; i < c_.devices.count() && !known; ++i) known = c_.devices.at(i)->getDeviceID() == deviceId;
    }
    if (!known || deviceId.isEmpty()) {
      mlog::info("Don´t know why the device is not found: nil");
      return;
    }
    const QString identifier = parseDeviceIdentifier(deviceId);
    if (refused(choice, identifier)) return;
    const int rider = choiceOf(choice).rider;
    riderActive = c_.riderTicked(rider);
    bool switched = false;
    // Mode 1 here is that function's own mode, passed whatever mode this call has: it copies the
    // other rider's entry into this rider's slot. The last argument keeps the warning dialog away.
    checkDeviceUsedByBothRiders(rider, 1, switched, identifier, deviceId, false);
    // When switched is set, the live link and its labels have already moved to this rider, so
    // neither connectNow() nor store() runs.
    const bool now =
        mode != 1 && c_.manager.bleDiscoveredListAllContainsKey(identifier) && !switched && riderActive;
    if (now) connectNow(choice, identifier, deviceId);
    else if (!switched) store(choice, identifier, deviceId);
  }
  c_.reconnect->enableReconnectRemoveButtons();
  if (riderActive) {
    c_.search.addConnectionsProgress(100, translation::get(2143, "Done!"));
    // A stored device is connected by the pre-search: restarted while it
    // runs, else started for it (a device handed over is being connected).
    if (c_.state.inPreBLESearch) {
      c_.reconnect->restartPreBLESearch("btConnectionsSearchUseClick " + sender);
    } else if (mode == 1 && !c_.state.inReconnectAll && c_.search.searchTag == TSearchNew::kSearchNew) {
      c_.reconnect->checkStartPreBLESearch();
    }
  }
  if (hooks.enableConnectionsSave) hooks.enableConnectionsSave();
}

void TDeviceChoice::connectNow(int choice, const QString& identifier, const QString& deviceId) {
  const TSearchChoice& ch = choiceOf(choice);
  c_.reconnect->disableSearchButtons(true);
  TBleLog::connectionsInfo("set processNewDeviceRunning to true for btConnectionsSearchUseClickProc", false);
  // Marks the hand-over as running for other code that reads the shared state; it is cleared once
  // handOver() has returned.
  c_.state.processNewDeviceRunning = true;
  if (ch.kind == TSlotKind::rpm && view.showSecondCadenceRow) view.showSecondCadenceRow(ch.rider);
  c_.labels.addNewElement(TDeviceSlots::controls(ch.rider, ch.kind).nameLabel, identifier);
  c_.connector.handOver(identifier, deviceId, true);
  TBleLog::connectionsInfo("set processNewDeviceRunning to false for btConnectionsSearchUseClickProc", false);
  c_.state.processNewDeviceRunning = false;
}

void TDeviceChoice::store(int choice, const QString& identifier, const QString& deviceId) {
  const TSearchChoice& ch = choiceOf(choice);
  const TSlotControls ctl = TDeviceSlots::controls(ch.rider, ch.kind);
  // Both second power slots keep the device ID, as every other slot.
  c_.labels.addNewElement(ctl.nameLabel, deviceId);
  // The second power slot has no combo of its own to update; choiceOfCombo() and combosOf() leave
  // it out for the same reason.
  if (ch.kind != TSlotKind::powerII)
    c_.labels.addNewElement(ctl.combo, c_.devices.getDeviceDescriptionManufacturer(ch.type, identifier, deviceId));
  // Empties the slot, so that the previous device's link does not stand under the new name.
  c_.deviceSlots.setDevice(ch.rider, ch.kind, nullptr);
  c_.labels.addNewElementWithColor(ctl.statusLabel, translation::get(1178, "not connected"), kStyleColor);
  c_.boxes.addNewElementStatus2(ctl.checkBox, true, true);
  if (hooks.saveConnections) hooks.saveConnections();
  // Comes after the slot's own save; it saves again itself when it fills the Power slot.
  if (ch.kind == TSlotKind::trainer) storeTrainerPower(ch.rider, identifier, deviceId);
}

// A trainer that reads power also fills an empty Power slot.
void TDeviceChoice::storeTrainerPower(int rider, const QString& identifier, const QString& deviceId) {
  // Declared outside the block so that the labels are changed and the connections saved after the
  // lock is released.
  QString combo;
  {
    auto lock = c_.devices.lock();
    const TDevice* trainer = c_.devices.getDevice(TDeviceType::TRAINER, identifier, true);
    if (!trainer || !(trainer->hasPowerReadService || trainer->hasPowerReadServiceFTMS)) return;
    // A Power slot that already names a device is left as it is.
    if (!c_.label(rider, TSlotKind::power).isEmpty()) return;
    // A separate power entry with the same identifier gives the better matching text; without one
    // the trainer's own description is used.
    const TDevice* power = c_.devices.getDevice(TDeviceType::POWER, identifier, true);
    combo = power ? power->getDeviceDescription()
                  : c_.devices.getDeviceDescriptionManufacturer(TDeviceType::TRAINER, identifier, deviceId);
  }
  const TSlotControls ctl = TDeviceSlots::controls(rider, TSlotKind::power);
  c_.labels.addNewElement(ctl.nameLabel, deviceId);
  c_.labels.addNewElementWithColor(ctl.statusLabel, translation::get(1178, "not connected"), kStyleColor);
  c_.labels.addNewElement(ctl.combo, combo);
  c_.boxes.addNewElementStatus2(ctl.checkBox, true, true);
  if (hooks.saveConnections) hooks.saveConnections();
}

void TDeviceChoice::eConnectionsBPM1ChangeProc(const TControlId& combo, const QString& deviceId, int mode) {
  mlog::info("eConnectionsBPM1ChangeProc");
  if (hooks.enableConnectionsSave) hooks.enableConnectionsSave();
  // Stops for events raised by a refill and for a popup closed without a choice, which arrives
  // with an empty ID.
  if (doFillConnectionCombos_ || deviceId.isEmpty()) return;
  const int choice = choiceOfCombo(combo);
  if (choice < 0) return;
  const TSearchChoice& ch = choiceOf(choice);
  if (view.showSearchFor) view.showSearchFor(choice);
  // Refills founds_ with the devices of this slot's type and clears the selection, so the search
  // for deviceId below has the right list.
  cbConnectionsSearchForChange(choice);
  if (ch.kind == TSlotKind::trainer && view.moreSensorsVisible && view.moreSensorsVisible(ch.rider) &&
      view.openMoreSensors)
    view.openMoreSensors(ch.rider);
  // Read before the Use step, because store() ticks the slot's box itself. A slot that was
  // unticked until now therefore does not cause the restart at the end.
  const bool riderAndSlot =
      c_.riderTicked(ch.rider) && c_.boxes.getCurrentState(TDeviceSlots::controls(ch.rider, ch.kind).checkBox);
  // If the device is not in the list, foundIndex_ stays -1 from the refill and the Use step puts
  // nothing into the slot.
  for (size_t i = 0; i < founds_.size(); ++i)
    if (founds_[i].deviceId == deviceId) foundIndex_ = int(i);
  if (view.foundsChanged) view.foundsChanged();
  btConnectionsSearchUseClickProc(combo, mode);
  FillConnectionsCombos();
  if (riderAndSlot) c_.reconnect->restartPreBLESearch("eConnectionsBPM1Change " + combo);
}

void TDeviceChoice::eConnectionsBPM1ClosePopup(const TControlId& combo, int index) {
  const std::vector<TComboItem>& items = comboItems(combo);
  mlog::info("eConnectionsBPM1ClosePopup for " + combo + " " + QString::number(index) + " of " +
             QString::number(items.size()));
  // Stops a running reconnect before the slot it may be working on is given another device.
  c_.reconnect->stopReconnectAll();
  // An index of -1 or past the end gives an empty ID. The ID is copied because items refers to a
  // list that the later refill clears.
  const QString deviceId = index >= 0 && index < int(items.size()) ? items[size_t(index)].deviceId : QString();
  eConnectionsBPM1ChangeProc(combo, deviceId, 1);
}

// ------------------------------------------------------------ one device, one rider

bool TDeviceChoice::checkDeviceUsage(int rider, bool warn) {
  // With neither rider ticked there is no one to compete for a device, so the slots are not looked
  // at.
  if (skipCheckDeviceUsage || (!c_.riderTicked(1) && !c_.riderTicked(2))) return false;
  bool used = false;
  for (TSlotKind kind : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::power, TSlotKind::powerII,
                         TSlotKind::trainer}) {
    bool switched = false;
    // Every slot is checked, also after one was found.
    if (checkDeviceUsedByBothRiders(rider, 0, switched, c_.label(rider, kind), QString(), warn)) used = true;
  }
  return used;
}

// Decides whether the dialog is shown for a shared device. Two bikes: yes. A bike and another
// type: no. Two others: yes if their typeStr is equal, so two different types get no dialog. If a
// rider is missing, the warning stands.
bool TDeviceChoice::warningStands() const {
  const TRider* one = hooks.rider ? hooks.rider(1) : nullptr;
  const TRider* two = hooks.rider ? hooks.rider(2) : nullptr;
  if (!one || !two) return true;
  if (one->isBike() != two->isBike()) return false;
  return one->isBike() || one->typeStr == two->typeStr;
}

// The other rider's live link of kind goes to rider's slot.
void TDeviceChoice::moveOver(int rider, TSlotKind kind, const QString& identifier) {
  const int other = rider == 1 ? 2 : 1;
  const TSlotControls mine = TDeviceSlots::controls(rider, kind);
  const TSlotControls theirs = TDeviceSlots::controls(other, kind);
  // Without a link to move, both status labels stay as they are.
  if (!c_.deviceSlots.moveDevice(rider, kind)) return;
  TBleLog::connectionsInfo("Switched " + identifier + " to rider " + QString::number(rider), false);
  // The other rider's status has to be read before the next call replaces it with the switched
  // text.
  c_.labels.addNewElementWithColor(mine.statusLabel, c_.labels.getCurrentText(theirs.statusLabel),
                                   kConnectedColor);
  c_.labels.addNewElementWithColor(theirs.statusLabel, "Disconnected (Switched)", kSwitchedColor);
}

// Looks for the device in the other rider's slots and returns true when both riders are ticked and
// share it; the other rider is then switched off. switched is a separate answer: it tells that a
// live link moved, which can happen while the return value is false because the other rider is not
// ticked.
bool TDeviceChoice::checkDeviceUsedByBothRiders(int rider, int mode, bool& switched, const QString& text,
                                                QString description, bool warn) {
  if (text.isEmpty()) return false;
  const QString identifier = parseDeviceIdentifier(text);
  if (identifier.isEmpty()) return false;
  const int other = rider == 1 ? 2 : 1;
  bool found = false;
  // The loop goes on after a hit, since one device can fill several slots, for example trainer and
  // power, and each has to be moved.
  for (TSlotKind kind : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::trainer, TSlotKind::power,
                         TSlotKind::powerII}) {
    const QString otherLabel = c_.label(other, kind);
    if (!otherLabel.contains(identifier)) continue;
    const TSlotControls mine = TDeviceSlots::controls(rider, kind);
    const TSlotControls theirs = TDeviceSlots::controls(other, kind);
    // A heart rate device counts as shared just when the slot is ticked for both riders.
    if (kind == TSlotKind::bpm &&
        !(c_.boxes.getCurrentState(mine.checkBox) && c_.boxes.getCurrentState(theirs.checkBox)))
      continue;
    const bool thisActive = c_.riderTicked(rider);
    if (thisActive && c_.riderTicked(other)) {
      mlog::info("Deactivate (" + QString::number(rider) + ") because of " + identifier + " " + otherLabel);
      found = true;
    }
    if (mode == 1) {
      c_.labels.addNewElement(mine.nameLabel, otherLabel);
      if (kind != TSlotKind::powerII) c_.labels.addNewElement(mine.combo, c_.labels.getCurrentText(theirs.combo));
      // Has to come before moveOver(): emptied afterwards, the slot would lose the link it has
      // just been given.
      c_.deviceSlots.setDevice(rider, kind, nullptr);
      if (kind == TSlotKind::bpm && c_.ant) {
        if (rider == 1 && c_.ant->hasHRMRider1ID()) c_.ant->setHRMRider1ID(QString());
        if (rider == 2 && c_.ant->hasHRMRider2ID()) c_.ant->setHRMRider2ID(QString());
      }
    }
    if (thisActive && c_.hasDevice(other, kind)) {
      moveOver(rider, kind, identifier);
      switched = true;
    }
    // An ANT+ heart rate link is held by the connector and not by the slot, so it needs its own
    // test; c_.ant may be null.
    const bool otherAnt = c_.ant && (other == 1 ? c_.ant->hasHRMRider1Index() : c_.ant->hasHRMRider2Index());
    if (kind == TSlotKind::bpm && thisActive && otherAnt) {
      switched = true;
      c_.labels.addNewElementWithColor(mine.statusLabel, c_.labels.getCurrentText(theirs.statusLabel),
                                       kConnectedColor);
      c_.labels.addNewElementWithColor(theirs.statusLabel, "Disconnected (Switched)", kSwitchedColor);
      // The connector swaps the link itself. The status texts were copied before that, and the
      // other rider's stored ID is cleared afterwards so that it no longer claims the sensor.
      c_.ant->switchDevices();
      if (other == 1 && c_.ant->hasHRMRider1ID()) c_.ant->setHRMRider1ID(QString());
      if (other == 2 && c_.ant->hasHRMRider2ID()) c_.ant->setHRMRider2ID(QString());
    }
  }
  // With one rider ticked there is no conflict left, so names and links may have moved but no
  // rider is switched off.
  if (!found) return false;
  // The other rider is switched off.
  c_.boxes.addNewElementUnchecked(riderBox(other));
  // The other rider has a second box besides the one from riderBox(): if rider 1 takes the device,
  // cbRSRider2 is unticked as well.
  c_.boxes.addNewElementUnchecked("cbRSRider" + QString::number(other));
  if (hooks.riderBoxChanged) hooks.riderBoxChanged("cbRSRider" + QString::number(rider));
  if (hooks.enableConnectionsSave) hooks.enableConnectionsSave();
  // The Use step passes the device ID as the description; checkDeviceUsage() passes none, so it is
  // looked up here.
  if (description.isEmpty()) description = c_.devices.getDeviceDescription(TDeviceType::UNKNOWN, identifier, QString());
  const QString deactivate =
      rider == 1 ? translation::get(2147, "can be used activly only for one rider, so I deactivate Rider 2")
                 : translation::get(2148, "can be used activly only for one rider, so I deactivate Rider 1");
  c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                          translation::get(2146, "Device") + " " + identifier + " " + description + " " + deactivate);
  TBleLog::connectionsInfo("Device " + identifier + " " + description +
                           " can be used activly only for one rider, so I deactivate Rider " + QString::number(other));
  // The status line and the log have the message in any case; the dialog needs warn and a pair of
  // riders for which warningStands() says yes.
  if (warn && warningStands() && c_.hooks.showInfo)
    c_.hooks.showInfo(
        translation::get(2330, "Both user have minimum one same device configured so they can´t activated parallel"),
        TReconnectInfo::warning, 0);
  return true;
}
