/*
 * Runs a search for one new Bluetooth device on behalf of the slot that the search row has chosen.
 * A click goes to start or to stop depending on searchTag; start turns the choice into a list of
 * services, locks the row and begins discovery with the first service. Reported devices come in
 * through processNewDevice, which drops those already known, adds the first unknown one to the
 * device list and then calls stop itself. stop releases the row, refills the slot combos and lets
 * the chosen slot take the find. The service list in manager_ and the index in state_ tell
 * processNewDevice which service is current.
 */
#include "app/connections/search_new.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/connection_buttons.h"
#include "app/connections/slot_connector.h"
#include "app/connections/ble_status_labels.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/my_bluetooth_le.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "platform/ble/ble_clock.h"

const QString TSearchNew::kSearchNew = QStringLiteral("Search New");
const QString TSearchNew::kStopSearchNew = QStringLiteral("Stop Search New");

namespace {

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The row number is the choice index. serviceList switches on it, start tests 4 to 7 and 8 to 9,
// and stop tests 5 and 7, so moving a row changes what is searched and which slot takes the find.
// Index 5, for example, is rider 1's powerII slot with devices of type POWER.
const TSearchChoice kChoiceTable[TSearchNew::kChoices] = {
    {"Heartbeat (BPM) 1", 1, TSlotKind::bpm, TDeviceType::HEARTBEAT},
    {"Heartbeat (BPM) 2", 2, TSlotKind::bpm, TDeviceType::HEARTBEAT},
    {"Cadence (RPM) 1", 1, TSlotKind::rpm, TDeviceType::RPM},
    {"Cadence (RPM) 2", 2, TSlotKind::rpm, TDeviceType::RPM},
    {"Power (Watt) 1", 1, TSlotKind::power, TDeviceType::POWER},
    {"Power (Watt) 1 (2nd)", 1, TSlotKind::powerII, TDeviceType::POWER},
    {"Power (Watt) 2", 2, TSlotKind::power, TDeviceType::POWER},
    {"Power (Watt) 2 (2nd)", 2, TSlotKind::powerII, TDeviceType::POWER},
    {"Trainer (Bike) 1", 1, TSlotKind::trainer, TDeviceType::TRAINER},
    {"Trainer (Bike) 2", 2, TSlotKind::trainer, TDeviceType::TRAINER},
    {"Speed (RPM) 1 (2nd)", 1, TSlotKind::rpmII, TDeviceType::RPM},
    {"Speed (RPM) 2 (2nd)", 2, TSlotKind::rpmII, TDeviceType::RPM},
};

// The trainer services a search for all of them reports by index.
QUuid serviceOfIndex(int index) {
  switch (index) {
    case 0: return TRAINER_SERVICE_STANDARD;
    case 1: return TRAINER_SERVICE_TACX;
    case 2: return TRAINER_SERVICE_CYCLEOPS;
    case 3: return TRAINER_SERVICE_BKOOL;
    case 4: return TRAINER_SERVICE_WAHOO;
  }
  // An index outside 0 to 4 gives a null UUID. It equals none of the trainer services, so the
  // marking in processNewDevice falls through to its last two branches.
  return {};
}

}  // namespace

TSearchNew::TSearchNew(TMyBluetoothManager& manager, TBleSearchState& searchState,
                       TDeviceList& deviceList, TUpdateLabelList& labels,
                       TEnableCheckBoxList& checkBoxes, TSlotConnector& connector, TBleClock& clock)
    : manager_(manager), state_(searchState), deviceList_(deviceList), labels_(labels),
      checkBoxes_(checkBoxes), connector_(connector), clock_(clock) {}

// The index is not checked here. With no choice made searchFor is -1, which would read in front of
// the table, so a caller has to test it first.
const TSearchChoice& TSearchNew::choice(int index) { return kChoiceTable[index]; }

// Works only from its arguments and changes nothing, so start can call it before it touches the
// row. The order of the services matters, because discovery begins with the first one.
TSearchServices TSearchNew::serviceList(int choice, const TBleSearchState& s,
                                        const TMyBluetoothManager& manager) {
  TSearchServices r;
  switch (choice) {
    case 0:
    case 1:
      r.services = {HR_SERVICE};
      r.logLines << "Discover HR-Service-Devices";
      r.kindText = translation::get(1162, "Heartbeat (BPM)");
      break;
    case 2:
    case 3:
    case 10:
    case 11:
      // The cadence choices also serve other sensors that sit in the rpm slots. The flags are
      // tested in order and the first match wins: with searchZwiftClick and searchShimano both
      // set, only the Click is searched. With no flag set the plain RPM service is used, so these
      // choices do not end with an empty list.
      if (manager.searchZwiftClick) {
        r.services = {ZWIFT_CLICK_SERVICE};
        r.logLines << "Discover ZwiftClick-Service-Devices";
        r.kindText = translation::get(1803, "Zwift Click");
      } else if (s.searchTrainRed || s.searchMoxy) {
        // These two flags are the only pair in this branch that can be combined; with both set,
        // Train Red comes first in the list and Moxy second.
        if (s.searchTrainRed) r.services.push_back(TRAIN_RED_SERVICE);
        if (s.searchMoxy) r.services.push_back(MOXY_SERVICE);
        r.logLines << "Discover SmO²-Service-Devices (" + flag(s.searchTrainRed) + "/" + flag(s.searchMoxy) + ")";
        r.kindText = translation::get(1807, "Muscle Oxygen Sensor");
      } else if (s.searchShimano) {
        r.services = {SHIMANO_SERVICE};
        r.logLines << "Discover Shimano-Service-Devices";
        r.kindText = translation::get(1792, "Shimano Di2");
      } else if (s.searchCore) {
        r.services = {CORE_SERVICE};
        r.logLines << "Discover Core-Service-Devices";
        r.kindText = translation::get(1736, "Core Body Temperature");
      } else {
        r.services = {RPM_SERVICE};
        r.logLines << "Discover RPM-Service-Devices";
        r.kindText = translation::get(1163, "Cadence/Speed");
      }
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      // With neither flag set the list stays empty although log line and kind text are filled in;
      // start then reports that there is nothing to search for.
      if (s.searchFitnessMachinePowerMeter) {
        r.services.push_back(POWER_SERVICE_FTMS);
        r.logLines << "Add PW-FTMS in SearchNew to search for";
      }
      if (s.searchCyclingPWPowerMeter) {
        r.services.push_back(POWER_SERVICE_CP);
        r.logLines << "Add PW-CP in SearchNew to search for";
      }
      r.logLines << QString(s.searchTreadmill ? "Discover Treadmill-PW-Service-Devices ("
                                               : "Discover PW-Service-Devices (") +
                        flag(s.searchFitnessMachinePowerMeter) + "/" + flag(s.searchCyclingPWPowerMeter) + ")";
      r.kindText = s.searchTreadmill ? translation::get(1778, "Treadmill")
                                     : translation::get(1161, "Power (Watt)");
      break;
    case 8:
    case 9:
      // The Wahoo flag outranks the other trainer flags and leaves one service in the list.
      // Without it, both flags together give three services in the order standard, Tacx, CycleOps.
      if (manager.searchWahooTrainer) {
        r.services = {TRAINER_SERVICE_WAHOO};
        r.infoLines << "Search for Trainer Wahoo";
      } else {
        if (s.searchFTMSTrainer) r.services.push_back(TRAINER_SERVICE_STANDARD);
        if (s.searchOtherTrainer) {
          r.services.push_back(TRAINER_SERVICE_TACX);
          r.services.push_back(TRAINER_SERVICE_CYCLEOPS);
        }
        r.infoLines << (s.searchTreadmill ? "Search for Thredmill (FTMS)"
                                          : "Search for Trainer Elite/Tacx/CycleOps/Saris/BKool/...");
      }
      r.logLines << "Discover TRAINER-Service-Devices";
      r.kindText = s.searchTreadmill ? translation::get(1778, "Treadmill")
                                     : translation::get(1159, "Trainer (Bike)");
      break;
    // Any other choice returns an empty result, which start treats as nothing to search for.
    default: break;
  }
  return r;
}

void TSearchNew::btConnectionsSearchNewClick(const TControlId& sender) {
  // start and stop both index the choice table with searchFor, so a click without a valid choice
  // must end here.
  if (searchFor < 0 || searchFor >= kChoices) return;
  if (searchTag == kSearchNew) start(sender);
  else stop(sender);
}

// Offers the devices the slot already lists before a new search is made. The offer comes at most
// once per choice for as long as checkedNewBLE keeps the mark of that choice.
bool TSearchNew::askUseListedDevice(const TControlId& sender, int index, int code) {
  // The blanks on both sides keep index 1 from being found inside the marks of 10 and 11.
  const QString mark = " " + QString::number(index) + " ";
  if (checkedNewBLE.contains(mark)) return true;
  // Marked before the question goes out, so a second click on the same choice starts the search
  // without asking again.
  checkedNewBLE += mark;
  if (searchNewQuestion != 0) {
    searchNewQuestion = 0;
    return true;
  }
  // A new heart-rate search never offers the listed straps.
  const TSearchChoice& c = choice(index);
  if (c.type == TDeviceType::HEARTBEAT && code != 51) return true;
  const QStringList items =
      view.comboItems ? view.comboItems(TDeviceSlots::controls(c.rider, c.kind).combo) : QStringList();
  // An empty combo, or no comboItems hook, leaves nothing to offer, and the search may start.
  if (items.isEmpty()) return true;
  mlog::info("ModalResultObject (20)");
  // The control travels with the question and is looked up at the answer.
  QString firstListed = items.first();
  // An item such as "Belt [id]" is cut to "Belt"; an item without a bracket goes out whole.
  if (firstListed.contains('[')) firstListed = firstListed.left(firstListed.indexOf('[')).trimmed();
  if (view.postQuestion)
    view.postQuestion(translation::get(3026, "Instead of searching for a new device, you can choose one of the "
                                             "following devices in the list left beside the \"New search\"-button:") +
                          "\r\n" + items.join("\r\n") + "\r\n\r\n" +
                          translation::get(3027, "Should I start a new search anyway?"),
                      code, sender, firstListed);
  // False makes start return with the row still idle. A yes comes back later through searchAnyway
  // with the same control.
  return false;
}

// Goes through the ordinary click, so searchFor must still name the choice that was asked about
// and the tag must still be "Search New"; with a search running, the same call would stop it.
void TSearchNew::searchAnyway(const TControlId& sender) {
  searchNewQuestion = 1;
  btConnectionsSearchNewClick(sender);
}

// Sleeps before each try, because start calls it right after a failed enableLE. When all tries
// fail the error is shown, and the false result makes start return before it locks the row or
// changes the tag.
bool TSearchNew::waitForBluetoothEnabled() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    clock_.sleepMs(1000);
    if (manager_.enableLE()) return true;
  }
  if (view.showError) view.showError(translation::get(2039, "You have to enable Bluetooth in OS first."));
  return false;
}

// Everything that can refuse the search comes first: the offer, Bluetooth and an empty service
// list. Once the choice is disabled the row counts as searching, and stop has to run to release
// it.
void TSearchNew::start(const TControlId& sender) {
  if (!askUseListedDevice(sender, searchFor, 26)) return;
  if (!manager_.enableLE() && !waitForBluetoothEnabled()) return;
  if (allKindsWhenNoneChosen) {
    // The flags are set in the shared state and not in a copy, so serviceList below and
    // processNewDevice later work with the same kinds. They stay set after this search.
    if ((searchFor == 8 || searchFor == 9) && !state_.searchFTMSTrainer && !state_.searchOtherTrainer)
      state_.searchFTMSTrainer = state_.searchOtherTrainer = true;
    if (searchFor >= 4 && searchFor <= 7 && !state_.searchFitnessMachinePowerMeter &&
        !state_.searchCyclingPWPowerMeter)
      state_.searchFitnessMachinePowerMeter = state_.searchCyclingPWPowerMeter = true;
  }
  const TSearchServices list = serviceList(searchFor, state_, manager_);
  // Nothing to search for: the row stays idle.
  if (list.services.empty()) {
    TBleLog::connectionsInfo("Nothing to search for " + choice(searchFor).item, false);
    return;
  }
  if (view.setChoiceEnabled) view.setChoiceEnabled(false);
  manager_.bleDiscoveredListStep.clear();
  // Index 0 belongs to the first service, the one handed to startDiscovery below; processNewDevice
  // finds the current service through this index.
  state_.searchBluetoothLEDeviceTypeIndex = 0;
  lockButtons(sender);
  // Every device found by this search discovers its services afresh.
  state_.resetSearchNumbers(true);
  TBleLog::connectionsInfo("BluetoothLE enabled - Start Search", false);
  state_.fromSearch = true;
  // Starting from zero makes the step of 10 below land on 10, whatever the last search left in the
  // bar.
  progress = 0;
  if (view.setProgress) view.setProgress(0);
  for (const QString& line : list.infoLines) TBleLog::connectionsInfo(line, false);
  for (const QString& line : list.logLines) TBleLog::connectionsInfo(line, false);
  // The list is filled before discovery starts, because a reported device is classified by the
  // entry at the current index.
  manager_.bluetoothLEDeviceTypeList.clear();
  for (const QUuid& service : list.services) manager_.bluetoothLEDeviceTypeList.append(service);
  // Set before discovery starts: processNewDevice ignores reports under any other tag.
  searchTag = kStopSearchNew;
  labels_.addNewElement("btConnectionsSearchNew", translation::get(1165, "Stop Search New"));
  manager_.startDiscovery(list.services.front());
  addConnectionsProgress(10, translation::get(2140, "BluetoothLE enabled - Search") + " " + list.kindText);
  if (links.periodStarted) links.periodStarted();
  if (links.bleTimer) links.bleTimer(true);
}

// The chosen slot's button stops the search; the other slot buttons, the
// remove buttons and Reconnect All wait.
void TSearchNew::lockButtons(const TControlId& sender) {
  (void)sender;
  if (!links.buttons) return;
  const TSearchChoice& c = choice(searchFor);
  // A powerII slot shares the reconnect button of the power slot. For choice 5 it is therefore
  // rider 1's power button that stays usable as the stop button, and the loop below needs no
  // powerII entry.
  const TSlotKind kind = c.kind == TSlotKind::powerII ? TSlotKind::power : c.kind;
  const TControlId own = TDeviceSlots::controls(c.rider, kind).reconnectButton;
  for (int rider : {1, 2})
    for (TSlotKind k : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::power, TSlotKind::trainer}) {
      const TSlotControls ctl = TDeviceSlots::controls(rider, k);
      // The own button is left out by comparing names. Its remove button is still disabled with
      // the others, so the slot cannot be emptied by it during the search.
      if (ctl.reconnectButton != own) links.buttons->setEnabled(ctl.reconnectButton, false);
      links.buttons->setEnabled(ctl.removeButton, false);
    }
  labels_.addNewElement(own, translation::get(1165, "Stop Search New"));
  links.buttons->setTag(own, kStopSearchNew);
  links.buttons->setEnabled(TConnectionButtons::kReconnectAll, false);
}

// Ends a search for a click and also for a find, since processNewDevice calls it with the name of
// the Search New button. The timer is switched off before discovery is cancelled.
void TSearchNew::stop(const TControlId& sender) {
  if (links.bleTimer) links.bleTimer(false);
  connector_.addNewDevice = false;
  state_.fromSearch = true;
  manager_.cancelDiscovery(false);
  if (links.enableReconnectRemoveButtons) links.enableReconnectRemoveButtons();
  // From here on processNewDevice drops late reports of the search that was just cancelled.
  searchTag = kSearchNew;
  labels_.addNewElement("btConnectionsSearchNew", translation::get(1164, "Search New"));
  if (view.setChoiceEnabled) view.setChoiceEnabled(true);
  TBleLog::connectionsInfo("Stop Search", false);
  addConnectionsProgress(100, translation::get(1287, "Stop Search"));
  // The combos must be refilled before takeLastListed reads them, or the device just added to the
  // device list would be missing there.
  if (view.fillConnectionsCombos) view.fillConnectionsCombos();
  // A stop by a slot's own button changes no slot.
  if (sender != "btConnectionsSearchNew" || searchFor == 5 || searchFor == 7) return;
  // Choices 5 and 7, the powerII slots, have already returned above: a device found for them is
  // listed but put into no slot here.
  if (links.useFound) links.useFound(sender);
  else takeLastListed();
}

// The slot of the choice takes the last device its combo lists and the
// connection thread connects it.
void TSearchNew::takeLastListed() {
  const TSearchChoice& c = choice(searchFor);
  const TSlotControls slot = TDeviceSlots::controls(c.rider, c.kind);
  const QStringList items = view.comboItems ? view.comboItems(slot.combo) : QStringList();
  // With nothing listed, the slot keeps its labels and the connector gets nothing.
  if (items.isEmpty()) return;
  // Relies on the newest device standing last in the combo.
  const QString text = items.last();
  const QString identifier = TDeviceList::parseDeviceIdentifier(text);
  labels_.addNewElement(slot.combo, text);
  labels_.addNewElement(slot.nameLabel, identifier);
  // Both the rider's box and the slot's box are posted: choice 3 gives cbConnectionsRider2 and the
  // check box of that rider's rpm slot.
  checkBoxes_.addNewElement("cbConnectionsRider" + QString::number(c.rider));
  checkBoxes_.addNewElement(slot.checkBox);
  connector_.handOver(identifier, text, true);
}

// Handles one report of the discovery. A known device is only logged and the search goes on; an
// unknown one is marked with the service it was found under, stored, shown in the row and ends the
// search.
void TSearchNew::processNewDevice(const QString& identifier, const QString& deviceName, int deviceIndex) {
  if (searchTag != kStopSearchNew || searchFor < 0) return;
  const QString display = deviceName.isEmpty() ? identifier : deviceName + " [" + identifier + "]";
  // Known by the kind this search stores its find as: the list of searched
  // services may change meanwhile (another connect run's count-down), and a
  // device known under another kind would be taken as new (rider 1's belt
  // for rider 2).
  const TDeviceType type = choice(searchFor).type;
  {
    // The lock covers the use of known as well as the lookup, since the pointer leads to an entry
    // of the list. It is released before the new device is built; adding it takes the lock again.
    auto lock = deviceList_.lock();
    if (const TDevice* known = deviceList_.getDevice(type, identifier, true)) {
      TBleLog::connectionsInfo("Know " + display + " as " + known->getDeviceDescription() + "/" +
                                   known->getDeviceTypeStr() + " yet.",
                               false);
      return;
    }
  }
  // The service being searched marks the device (by its UUID, not its place
  // in the list).
  const QList<QUuid> services = manager_.bluetoothLEDeviceTypeList.toList();
  int at = state_.searchBluetoothLEDeviceTypeIndex;
  // An index that no longer fits the copied list falls back to the first service; an empty list
  // gives a null UUID on the next line.
  if (at < 0 || at >= services.size()) at = 0;
  const QUuid current = services.isEmpty() ? QUuid() : services[at];
  // A deviceIndex of 0 or more refers to the fixed trainer table and not to the current list:
  // index 1 marks a Tacx even while another service is being scanned. A negative one falls back to
  // the current service.
  const QUuid marked = deviceIndex >= 0 ? serviceOfIndex(deviceIndex) : current;
  auto device = std::make_unique<TDevice>(choice(searchFor).type, display, "");
  switch (choice(searchFor).type) {
    case TDeviceType::RPM:
      device->isZwiftClickSensor = current == ZWIFT_CLICK_SERVICE;
      device->isTrainRedSensor = current == TRAIN_RED_SERVICE;
      device->isMoxySensor = current == MOXY_SERVICE;
      device->isShimanoSensor = current == SHIMANO_SERVICE;
      device->isCoreSensor = current == CORE_SERVICE;
      break;
    case TDeviceType::POWER:
      // When both kinds are searched, the service that found the device decides. When only one is,
      // its flag decides: FTMS alone gives true, CP alone gives false.
      device->useFitnessMachine = state_.searchFitnessMachinePowerMeter && state_.searchCyclingPWPowerMeter
                                      ? marked == POWER_SERVICE_FTMS
                                      : bool(state_.searchFitnessMachinePowerMeter);
      break;
    case TDeviceType::TRAINER:
      // Tacx, CycleOps and BKool are recognised by their service before the Wahoo flag is looked
      // at; what matches nothing is taken as a standard trainer.
      if (marked == TRAINER_SERVICE_TACX) {
        device->hasTrainerServiceTacx = true;
        TBleLog::connectionsInfo("new Trainer device marked as Tacx", false);
      } else if (marked == TRAINER_SERVICE_CYCLEOPS) {
        device->hasTrainerServiceCycleOps = true;
        TBleLog::connectionsInfo("new Trainer device marked as CycleOps", false);
      } else if (marked == TRAINER_SERVICE_BKOOL) {
        device->hasTrainerServiceBkool = true;
        TBleLog::connectionsInfo("new Trainer device marked as BKool", false);
      } else if (manager_.searchWahooTrainer || deviceIndex == 4) {
        device->hasTrainerServiceWahoo = true;
        TBleLog::connectionsInfo("new Trainer device marked as Wahoo", false);
      } else {
        device->hasTrainerServiceStandard = true;
        TBleLog::connectionsInfo("new Trainer device marked as FTMS", false);
      }
      break;
    default: break;
  }
  // Built before the device moves into the list, because the pointer is empty afterwards.
  const QString item = device->getDeviceTypeStr() + " (" + display + ")";
  {
    auto lock = deviceList_.lock();
    deviceList_.add(std::move(device));
  }
  if (view.addFound) view.addFound(item);
  TBleLog::connectionsInfo("Found new device: " + display, false);
  // The device must already be in the list, since stop refills the combos from it. The button name
  // makes the chosen slot take the find, even if a slot's own button started the search.
  stop("btConnectionsSearchNew");
}

void TSearchNew::addConnectionsProgress(int step, const QString& text) {
  int next = 100;
  // At 90 a step of 10 gives 100; at 95 it would give 105, so the bar starts over at 10. Exactly
  // 100 is allowed, and a step of 100 skips the sum.
  if (step != 100) next = progress + step > 100 ? step : progress + step;
  progress = next;
  if (view.setProgress) view.setProgress(next);
  if (!text.isEmpty()) labels_.addNewElement(TBleStatusLabels::connectionsStatusLabel, text);
}
