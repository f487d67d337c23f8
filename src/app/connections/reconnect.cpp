/*
 * Searches for the sensors named in the slots of two riders and brings them back, for all ticked
 * slots at once or for the slot of one button. A run collects services, wanted devices and
 * counters in the shared state, starts discovery with the first service and leaves the rest to the
 * period timer. handOverDone, on the connection thread, either lets the timer go on or has the
 * main thread call finishConnectionsReconnect, the common end that stop clicks use too. Button
 * tags hold what the next click means. The pre-search is a Reconnect All run started without a
 * click.
 */
#include "app/connections/reconnect.h"

#include "app/connections/ant_heart_rate.h"
#include "app/connections/ble_search_state.h"
#include "app/connections/ble_status_labels.h"
#include "app/connections/connect_first.h"
#include "app/connections/device_hints.h"
#include "app/connections/discovery_periods.h"
#include "app/connections/notification_processor.h"
#include "app/connections/search_new.h"
#include "app/connections/slot_connector.h"
#include "app/connections/slot_release.h"
#include "app/connections/slot_worker_rows.h"
#include "app/shell/rider_display_worker.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/main_thread.h"
#include "foundation/translation.h"
#include "platform/ble/ble_clock.h"
#include "app/connections/connections_common.h"

namespace {

// Tags are compared as plain text to decide what a click does, apart from the translated captions.
// The word "Some" is looked for in a tag as well, so rewording a tag changes behaviour.
const QString kTagReconnect = QStringLiteral("Reconnect");
const QString kTagSearchNew = QStringLiteral("Search New");
const QString kTagStopSearchNew = QStringLiteral("Stop Search New");
const QString kTagStopReconnect = QStringLiteral("Stop Reconnect");
const QString kTagReconnectAll = QStringLiteral("Reconnect All");
const QString kTagStopReconnectAll = QStringLiteral("Stop Reconnect All");

// The ten slots with buttons, in the order the buttons are set.
constexpr TSlotKind kButtonKinds[] = {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII,
                                      TSlotKind::power, TSlotKind::trainer};

using connections_common::riderBox;

// "Search New" hints by slot kind.
QString searchHint(TSlotKind kind) {
  switch (kind) {
    case TSlotKind::trainer: return translation::get(7232, "Search a new smart turbo trainer/indoor trainer");
    case TSlotKind::power:
    case TSlotKind::powerII:
      return translation::get(7233, "Search for a new powermeter (this can be also a non smart turbo "
                                    "traineras Elite Turno or Elite Turbo Muin)");
    case TSlotKind::rpm:
    case TSlotKind::rpmII: return translation::get(7234, "Search for a new cadence/speed sensor");
    case TSlotKind::bpm: return translation::get(7235, "Search for a new heart rate sensor");
  }
  return {};
}

}  // namespace

// ------------------------------------------------------------------ the core

bool TReconnectCore::riderTicked(int rider) const { return boxes.getCurrentState(riderBox(rider)); }

bool TReconnectCore::ticked(int rider, TSlotKind kind) const {
  return riderTicked(rider) && boxes.getCurrentState(TDeviceSlots::controls(rider, kind).checkBox);
}

QString TReconnectCore::label(int rider, TSlotKind kind) const {
  return labels.getCurrentText(TDeviceSlots::controls(rider, kind).nameLabel);
}

bool TReconnectCore::hasDevice(int rider, TSlotKind kind) const {
  const auto lock = deviceSlots.readLock();
  return deviceSlots.device(rider, kind) != nullptr;
}

QString TReconnectCore::slotSuffix(int rider, TSlotKind kind) {
  const bool second = kind == TSlotKind::powerII || kind == TSlotKind::rpmII;
  return "(" + QString::number(rider) + (second ? "II" : "") + ")";
}

// ------------------------------------------------------------ Reconnect All

struct TReconnect::TCollect {
  QString names;
  // Counts services added to the search list, not slots: two heart rate belts add one.
  int services = 0;
};

// periods is used without a null test, so it must be set in the core before the first click or
// row; ant, antHeartRate and connectFirst may be null and are tested.
TReconnect::TReconnect(TReconnectCore& core) : c_(core) {}

void TReconnect::setProgressZero() {
  c_.search.progress = 0;
  if (c_.search.view.setProgress) c_.search.view.setProgress(0);
}

bool TReconnect::enableBluetooth() {
  return c_.manager.enableLE() || c_.search.waitForBluetoothEnabled();
}

void TReconnect::postHint113() {
  hideConnectionInfoThisRun = true;
  if (c_.hooks.showQuestion)
    c_.hooks.showQuestion(translation::get(3135, "Hint: The connection is established automatically as soon "
                                                 "as you select and start a workout.|You don't have to do "
                                                 "this in advance via this dialog itself."),
                          113, 0);
}

// The sender and the button's tag together choose between start and stop. The Reconnect All button
// toggles: the tag "Reconnect All" starts, any other stops. kReconnectSome starts whenever it gets
// as far as that choice. The remaining senders, kWindow among them, start only while preBLESearch
// is set and otherwise run the stop branch. Discovery begins only after the slots have been
// collected, and not at all if they bring no new service.
void TReconnect::btConnectionsReconnectAllClick(const TControlId& sender) {
  const bool byButton = sender == TConnectionButtons::kReconnectAll;
  const bool bySome = sender == TConnectionButtons::kReconnectSome;
  c_.state.lastConCounter = 0;
  bool stoppedPreSearch = false;
  if (sender != kWindow && c_.state.inPreBLESearch) {
    // The tag has to be read before stopPreBLESearch, because finishConnectionsReconnect sets it
    // back to "Reconnect All". Read afterwards, a click meant to stop would start a new run.
    const QString tag = byButton ? c_.buttons.tag(TConnectionButtons::kReconnectAll) : QString();
    stopPreBLESearch();
    stoppedPreSearch = true;
    const bool ctrl = c_.hooks.controlKeyPressed && c_.hooks.controlKeyPressed();
    if (ctrl || sender == kStop || tag == kTagStopReconnectAll) return;
  }
  if (byButton && c_.buttons.tag(TConnectionButtons::kReconnectAll) == kTagReconnectAll &&
      c_.hooks.connectionsPageActive && c_.hooks.connectionsPageActive() &&
      !(c_.hooks.hideReconnectInfo && c_.hooks.hideReconnectInfo()) && !hideConnectionInfoThisRun)
    postHint113();
  const bool start = (!byButton && c_.state.preBLESearch) ||
                     (byButton && c_.buttons.tag(TConnectionButtons::kReconnectAll) == kTagReconnectAll) ||
                     bySome;
  if (!start) {
    c_.periods->disableBLETimer();
    c_.state.inPreBLESearch = false;
    c_.manager.cancelDiscovery(byButton);
    finishConnectionsReconnect(translation::get(1170, "Stop Reconnect All!"));
    return;
  }
  setProgressZero();
  // A failure leaves here before any button is disabled or any device released.
  if (!enableBluetooth()) return;
  // Only a full run lets go of the connected devices. Reconnect Some and the pre-search keep them,
  // and collect then passes over the slots that still have one.
  if (!bySome && !c_.state.preBLESearch) {
    if (c_.hooks.clearConnectionLog) c_.hooks.clearConnectionLog();
    disconnectDevices(QString());
  }
  c_.state.resetSearchNumbers(!stoppedPreSearch);
  // Reconnect All stays enabled, since it serves as the stop button of this run.
  disableSearchButtons(false);

  TCollect c;
  // The order counts: discovery starts with the first service in the list, so trainers come before
  // power, cadence and heart rate.
  for (int rider : {1, 2}) collect(c, rider, TSlotKind::trainer);
  for (int rider : {1, 2}) {
    collect(c, rider, TSlotKind::power);
    collect(c, rider, TSlotKind::powerII);
  }
  for (int rider : {1, 2}) {
    collect(c, rider, TSlotKind::rpm);
    collect(c, rider, TSlotKind::rpmII);
  }
  for (int rider : {1, 2}) collectBpm(c, rider);
  if (c.names.endsWith(", ")) c.names.chop(2);
  TBleLog::info("btConnectionsReconnectAll " + QString::number(c.services));
  // Read only now, because startAnt sets these flags while collectBpm runs.
  const bool antSearch = c_.ant && (c_.ant->searchHRM1() || c_.ant->searchHRM2());
  const QString count = c_.state.getSearchNumbersAsString(true);
  // No new service: either only ANT+ belts are awaited, and the timer runs without a Bluetooth
  // scan, or there is nothing to search and just the caption shows four zeros.
  if (c.services == 0) {
    if (antSearch) {
      TBleLog::connectionsInfo("ANT+ - Start Reconnect All for " + c.names);
      c_.search.addConnectionsProgress(20, translation::get(1408, "ANT+ - Reconnect All for") + " " +
                                               c.names + " - " + count);
      reconnectButtonsTexts(count);
      doResizeConnectionsProgressBar = true;
      c_.requests.setShowReconnectInfo(true);
      if (c_.hooks.periodStarted) c_.hooks.periodStarted();
      c_.periods->enableBLETimer();
    } else {
      const bool some = c_.buttons.tag(TConnectionButtons::kReconnectSome).contains("Some");
      c_.labels.addNewElement(TConnectionButtons::kReconnectSome,
                              " " + (some ? translation::get(1172, "Reconnect Some")
                                          : translation::get(1168, "Reconnect All")) +
                                  " (0/0/0/0)");
    }
    return;
  }
  TBleLog::connectionsInfo("BluetoothLE enabled - Start Reconnect All for " + c.names);
  c_.search.addConnectionsProgress(20, translation::get(1171, "BluetoothLE enabled - Reconnect All for") + " " +
                                           c.names + " - " + count);
  reconnectButtonsTexts(count);
  c_.requests.setShowReconnectSome(false);
  doResizeConnectionsProgressBar = true;
  c_.manager.refreshCache();
  c_.manager.bleDiscoveredListStep.clear();
  c_.state.fromSearch = false;
  c_.state.inReconnectAll = true;
  if (!c_.state.preBLESearch) c_.requests.setShowReconnectInfo(true);
  // The manager hands scans to the main thread anyway: started here.
  startDiscovery(c_.manager.bluetoothLEDeviceTypeList.first());
}

void TReconnect::startDiscovery(const QUuid& first) {
  c_.state.lastReconnectUUID.set(first);
  c_.manager.startDiscovery(first);
  if (c_.hooks.periodStarted) c_.hooks.periodStarted();
  c_.periods->enableBLETimer();
}

// The two buttons change roles for the run: Reconnect All becomes the stop button, and Reconnect
// Some shows the counts with moving dots.
void TReconnect::reconnectButtonsTexts(const QString& count) {
  c_.labels.addNewElement(TConnectionButtons::kReconnectAll,
                          translation::get(1169, "Stop Reconnect All") + " (" + count + ")");
  c_.buttons.setTag(TConnectionButtons::kReconnectAll, kTagStopReconnectAll);
  animateButtonDots(TConnectionButtons::kReconnectSome,
                    " " + translation::get(1168, "Reconnect All") + " (" + count + ")");
  c_.buttons.setTag(TConnectionButtons::kReconnectSome, kTagReconnectAll);
}

// Fills the three out parameters for one trainer; each branch sets all of them, so callers may
// dereference counter. Vendor services are asked for first, and the FTMS standard service is what
// remains when none matches. The lock covers all the questions, so they are answered from one
// state of the list. reconnectAll changes only the log text, but startOneSlot looks for the words
// "in Reconnect" in it to decide whether to log, so that wording matters.
void TReconnect::trainerService(int rider, const QString& identifier, bool reconnectAll,
                                QUuid& service, std::atomic<int>*& counter, QString& log) const {
  TBleSearchState& s = c_.state;
  const QString n = QString::number(rider);
  auto lock = c_.devices.lock();
  if (c_.devices.hasTrainerServiceTacx(identifier)) {
    service = TRAINER_SERVICE_TACX;
    counter = &s.searchTrainerDevicesTacx;
    log = "Add Trainer-Service-Tacx (" + n + ") to search for";
  } else if (c_.devices.hasTrainerServiceCycleOps(identifier)) {
    service = TRAINER_SERVICE_CYCLEOPS;
    counter = &s.searchTrainerDevicesCycleOps;
    log = "Add Trainer-Service-CycleOps (" + n + ") to search for";
  } else if (c_.devices.hasTrainerServiceBkool(identifier)) {
    service = POWER_SERVICE_CP;
    counter = &s.searchTrainerDevicesBkool;
    log = reconnectAll ? "Add Trainer-Service-PW (" + n + ") to search for"
                       : "Add Trainer-Bkool in Reconnect (" + n + ") to search for";
  } else if (c_.devices.hasTrainerServiceWahoo(identifier)) {
    service = TRAINER_SERVICE_WAHOO;
    counter = &s.searchTrainerDevicesWahoo;
    log = reconnectAll ? "Add Trainer-Service-Wahoo (" + n + ") to search for"
                       : "Add Trainer-Wahoo in Reconnect (" + n + ") to search for";
  } else {
    service = TRAINER_SERVICE_STANDARD;
    counter = &s.searchTrainerDevicesStandard;
    log = "Add Trainer-Service-FTMS (" + n + ") to search for";
  }
}

// The cadence slots also hold other sensors, and the flags of the listed device say which service
// to scan for. The first flag set wins; a device that is not in the list falls through to
// RPM_SERVICE. log comes back as one word, which collect builds into a sentence and startOneSlot
// ignores.
void TReconnect::cadenceService(const QString& identifier, QUuid& service, std::atomic<int>*& counter,
                                QString& log) const {
  TBleSearchState& s = c_.state;
  auto lock = c_.devices.lock();
  const TDevice* d = c_.devices.getDevice(TDeviceType::RPM, identifier, false);
  if (d && d->isZwiftClickSensor) {
    service = ZWIFT_CLICK_SERVICE, counter = &s.searchZwiftClickDevices, log = "RemoteClick";
  } else if (d && d->isTrainRedSensor) {
    service = TRAIN_RED_SERVICE, counter = &s.searchTrainRedDevices, log = "TrainRed";
  } else if (d && d->isMoxySensor) {
    service = MOXY_SERVICE, counter = &s.searchMoxyDevices, log = "Moxy";
  } else if (d && d->isShimanoSensor) {
    service = SHIMANO_SERVICE, counter = &s.searchShimanoDevices, log = "Shimano";
  } else if (d && d->isCoreSensor) {
    service = CORE_SERVICE, counter = &s.searchCoreDevices, log = "Core";
  } else {
    service = RPM_SERVICE, counter = &s.searchRPMDevices, log = "RPM";
  }
}

// Counts every call but lists a service once. Two riders with Bluetooth belts raise
// searchBPMDevices to 2, while HR_SERVICE stands once in the list, services rises by 1 and one
// line is logged. With the increment below the return, the second belt would not be counted.
void TReconnect::addService(TCollect& c, const QUuid& service, std::atomic<int>& counter,
                            const QString& log) {
  ++counter;
  const QList<QUuid> list = c_.manager.bluetoothLEDeviceTypeList.toList();
  if (list.contains(service)) return;
  c_.manager.bluetoothLEDeviceTypeList.append(service);
  ++c.services;
  TBleLog::connectionsInfo(log);
}

bool TReconnect::heartRateOverFtms(const QString& label) const {
  return c_.devices.isUseFitnessMachineHeartRateDevice(label);
}

// Adds one slot to the run if it is ticked, names a device and has none connected. The identifier
// goes to the list of wanted devices, the label to the text shown, and the service with its
// counter to addService. Each kind sets counter in the switch; a new kind that did not would end
// in a null dereference below.
void TReconnect::collect(TCollect& c, int rider, TSlotKind kind) {
  // The second power slot follows the Power slot's box.
  if (!c_.ticked(rider, kind)) return;
  const QString label = c_.label(rider, kind);
  if (label.isEmpty() || c_.hasDevice(rider, kind)) return;
  const QString identifier = TDeviceList::parseDeviceIdentifier(label);
  c_.state.bleReconnectList.addNew(identifier);
  if (!c.names.contains(label)) c.names += label + ", ";
  QUuid service;
  std::atomic<int>* counter = nullptr;
  QString log;
  const QString suffix = TReconnectCore::slotSuffix(rider, kind);
  switch (kind) {
    case TSlotKind::trainer: trainerService(rider, identifier, true, service, counter, log); break;
    case TSlotKind::power: {
      bool ftms = false;
      {
        auto lock = c_.devices.lock();
        ftms = c_.devices.isUseFitnessMachinePowerDevice(label);
      }
      // The fitness-machine power meters are counted apart on both reconnect paths.
      service = ftms ? POWER_SERVICE_FTMS : POWER_SERVICE_CP;
      counter = ftms ? &c_.state.searchPowerDevicesFTMS : &c_.state.searchPowerDevices;
      log = QString(ftms ? "Add Power-Service-FTMS " : "Add Power-Service-CP ") + suffix + " to search for";
      break;
    }
    case TSlotKind::powerII:
      service = POWER_SERVICE_CP, counter = &c_.state.searchPowerDevices;
      log = "Add Power-Service-CP " + suffix + " to search for";
      break;
    case TSlotKind::rpm:
    case TSlotKind::rpmII: {
      cadenceService(identifier, service, counter, log);
      // The suffix is left out only for a plain sensor in rider 1's second slot; in rider 2's it
      // logs "Add RPM (2II) to search for".
      const bool plain = log == "RPM" && rider == 1 && kind == TSlotKind::rpmII;
      log = plain ? QStringLiteral("Add RPM to search for") : "Add " + log + " " + suffix + " to search for";
      break;
    }
    case TSlotKind::bpm:
      service = HR_SERVICE, counter = &c_.state.searchBPMDevices;
      log = "Add BPM " + suffix + " to search for";
      break;
  }
  addService(c, service, *counter, log);
}

// A belt can come three ways: over ANT+, over a link that another device has, or by its own
// Bluetooth search, and only the last goes on to collect. With a receiver, the rider's ANT+ id is
// rewritten on every pass. It is emptied when the slot takes no part or the belt is not ANT+, so
// an earlier belt does not stay set.
void TReconnect::collectBpm(TCollect& c, int rider) {
  const QString label = c_.label(rider, TSlotKind::bpm);
  const bool takesPart = c_.ticked(rider, TSlotKind::bpm) && !label.isEmpty() &&
                         !c_.hasDevice(rider, TSlotKind::bpm);
  const auto setAntId = [&](const QString& id) {
    // Without a receiver the id counts as accepted, so an ANT+ label starts no search.
    if (!c_.ant) return true;
    return rider == 1 ? c_.ant->setHRMRider1ID(id) : c_.ant->setHRMRider2ID(id);
  };
  if (!takesPart) {
    setAntId(QString());
    return;
  }
  if (!label.contains("ANT+")) {
    setAntId(QString());
    // A heart rate read over the trainer's or power meter's link is never searched alone.
    if (heartRateOverFtms(label)) {
      TBleLog::connectionsInfo("Connect for BPM " + label + " via FTMS-Power/Trainer");
      return;
    }
    collect(c, rider, TSlotKind::bpm);
    return;
  }
  if (setAntId(label)) return;
  startAnt(rider, label, rider == 1 ? "5" : "6");
  if (!c.names.contains(label)) c.names += label + ", ";
}

// The rider's ANT+ monitor is not heard yet: the receiver searches it.
void TReconnect::startAnt(int rider, const QString& label, const QString& logNumber) {
  (void)label;
  if (c_.processor.enableRiderDisplay) c_.processor.enableRiderDisplay();
  TBleLog::connectionsInfo("startOrResetAntPlus (" + logNumber + ")");
  if (c_.antHeartRate) c_.antHeartRate->startOrResetAntPlus();
  ++c_.state.searchBPMDevices;
  // These flags keep a run alive that waits for nothing but ANT+: the start of Reconnect All and
  // handOverDone both ask for them.
  if (c_.ant) rider == 1 ? c_.ant->setSearchHRM1(true) : c_.ant->setSearchHRM2(true);
}

// ---------------------------------------------------------------- pre-search

void TReconnect::checkStartPreBLESearch() {
  if (c_.state.inPreBLESearch) return;
  TBleLog::connectionsInfo("CheckStartPreBLESearch");
  if (!c_.connectFirst || c_.connectFirst->listDevicesToConnectFirst(true).isEmpty()) {
    TBleLog::connectionsInfo("StartPreBLESearch not necessary/possible");
    return;
  }
  TBleLog::connectionsInfo("Checked-StartPreBLESearch");
  if (c_.hooks.disablePreBLESearch && c_.hooks.disablePreBLESearch()) {
    TBleLog::connectionsInfo("StartPreBLESearch disabled");
    return;
  }
  TBleLog::connectionsInfo("Start StartPreBLESearch");
  // Must be set before the call: with kWindow as sender, preBLESearch alone makes it a start, and
  // without it the stop branch would run.
  c_.state.preBLESearch = true;
  btConnectionsReconnectAllClick(kWindow);
  // Set even if the call came back early, for instance without Bluetooth; row 42 then ends the
  // state once its time is over.
  c_.state.inPreBLESearch = true;
  c_.state.startPreBLESearchEmpty = c_.clock.nowMs();
}

// May be called in any state. With a pre-search running it clears both flags, stops the timer and
// the scan, and only then ends the run, so that finishConnectionsReconnect works on a search that
// is already over. The info panel is closed in either case, as another run may have opened it.
void TReconnect::stopPreBLESearch() {
  if (c_.state.inPreBLESearch) {
    TBleLog::connectionsInfo("Stop BLE-Presearch");
    TBleLog::info("Stop BLE-Presearch");
    c_.state.preBLESearch = false;
    c_.state.inPreBLESearch = false;
    c_.periods->disableBLETimer();
    TBleLog::connectionsInfo("Cancel Discovery");
    c_.manager.cancelDiscovery(false);
    finishConnectionsReconnect(translation::get(1184, "Stop Reconnect!"));
    TBleLog::connectionsInfo("Cancelled Discovery");
    // Identifiers not found yet are dropped, or handOverDone would still count them as wanted.
    c_.state.bleReconnectList.clear();
    enableReconnectRemoveButtons();
    TBleLog::connectionsInfo("Finished Stop BLE-Presearch");
  } else {
    TBleLog::connectionsInfo("Stop BLE-Presearch: stopped before yet");
  }
  if (c_.requests.reconnectInfoShown) {
    TBleLog::connectionsInfo("Stop BLE-Presearch: change visiblity");
    c_.requests.setShowReconnectInfo(false);
  }
  TBleLog::connectionsInfo("Finished Stop BLE-Presearch at all");
}

void TReconnect::restartPreBLESearch(const QString& reason) {
  if (c_.boxes.skipRestartPreBLESearch || !c_.state.inPreBLESearch) return;
  c_.connector.waitForProcessNewDevice("restartPreBLESearch");
  c_.state.inPreBLESearch = true;
  TBleLog::connectionsInfo("Restart BLE-Presearch " + reason);
  c_.periods->disableBLETimer();
  c_.manager.cancelDiscovery(false);
  disconnectUncheckedDevices();
  // kWindow avoids the block that would stop a pre-search, and with preBLESearch set the call is a
  // start that keeps the connected devices.
  btConnectionsReconnectAllClick(kWindow);
}

void TReconnect::stopReconnectAll() {
  if (c_.buttons.tag(TConnectionButtons::kReconnectAll) != kTagStopReconnectAll) return;
  c_.periods->disableBLETimer();
  c_.state.inPreBLESearch = false;
  c_.manager.cancelDiscovery(true);
  finishConnectionsReconnect(translation::get(1170, "Stop Reconnect All!"));
}

// Hands work to the display worker as numbered rows. Requests come in as flags, and
// exchange(false) takes and clears one in a single step, so a flag set right afterwards is kept
// for the next pass. The ending rows return false when there was nothing for them to do.
void TReconnect::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(6, [this] {
    if (doCheckStartPreBLESearch.exchange(false)) checkStartPreBLESearch();
  });
  worker.setRow(18, [this] {
    if (doResizeConnectionsProgressBar.exchange(false) && c_.hooks.positionConnectionsProgress)
      c_.hooks.positionConnectionsProgress();
  });
  worker.setRow(38, [this] {
    if (!c_.state.inReconnectAll) return;
    if (c_.state.inPreBLESearch && c_.state.remainSearchNumber() < 1) {
      stopPreBLESearch();
      return;
    }
    animateButtonDots(TConnectionButtons::kReconnectSome, " " + translation::get(1168, "Reconnect All") + " (" +
                                                              c_.state.getSearchNumbersAsString(true) + ")");
  });
  // A wrong device was taken for a Wahoo trainer: the search starts again
  // without offering the listed devices first.
  worker.setEndingRow(43, [this] {
    if (!c_.state.repeatSearchWahooTrainer.exchange(false)) return false;
    // A search that runs already is not stopped by it.
    if (c_.search.searchTag != TSearchNew::kSearchNew) return true;
    c_.search.searchNewQuestion = 1;
    c_.search.btConnectionsSearchNewClick(TConnectionButtons::kSearchNew);
    return true;
  });
  worker.setEndingRow(42, [this] {
    // The start time is copied once, so that all comparisons see the same value. The limit is
    // exclusive: a pre-search exactly kPreSearchMs old goes on, and so does one whose clock has
    // stood still or gone back.
    const qint64 since = c_.state.startPreBLESearchEmpty;
    const qint64 now = c_.clock.nowMs();
    if (!c_.state.inPreBLESearch || since <= 0 || now <= since || now - since <= kPreSearchMs) return false;
    TBleLog::info("Stop PreBLESearch because of time");
    stopPreBLESearch();
    return true;
  });
}

// ------------------------------------------------------------ one-slot reconnect

std::optional<TSlotRef> TReconnect::slotOfButton(const TControlId& button) const {
  // powerII has no button of its own, so a power button comes back as TSlotKind::power. A control
  // that belongs to no slot gives none, and the click handler then returns.
  for (int rider : {1, 2})
    for (TSlotKind kind : kButtonKinds)
      if (TDeviceSlots::controls(rider, kind).reconnectButton == button) return TSlotRef{rider, kind};
  return std::nullopt;
}

void TReconnect::oneSlotHint(const TControlId& sender) {
  if (c_.buttons.tag(sender) == kTagReconnect && c_.hooks.connectionsPageActive &&
      c_.hooks.connectionsPageActive() && !(c_.hooks.hideReconnectInfo && c_.hooks.hideReconnectInfo()) &&
      !hideConnectionInfoThisRun)
    postHint113();
}

// Handles the reconnect buttons of all ten slots; rider and kind come from the sender. A running
// ANT+ search is stopped first and ends the click. Otherwise the tag decides: "Reconnect" releases
// the slot and searches for its device, "Search New" looks for another one, "Stop Search New"
// hands over to the search, and whatever remains stops the run. A heart rate button with "Search
// New" first passes through the choice held in modalResultGiven.
void TReconnect::btConnectionsBPM1ReconnectClick(const TControlId& sender) {
  const std::optional<TSlotRef> slot = slotOfButton(sender);
  if (!slot) return;
  const auto [rider, kind] = *slot;
  oneSlotHint(sender);
  if (c_.state.antPlusSearchActivated.exchange(false)) {
    // The choice is forgotten, so the next click on Search New does not start ANT+ again at once.
    modalResultGiven = 0;
    c_.labels.addNewElementAndHint(sender, translation::get(1164, "Search New"),
                                   translation::get(7235, "Search new heart rate sensor"));
    c_.buttons.setTag(sender, kTagSearchNew);
    c_.periods->disableBLETimer();
    enableReconnectRemoveButtons();
    c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                            translation::get(1407, "Stopped ANT+ search"));
    c_.search.addConnectionsProgress(100, QString());
    return;
  }
  const QString tag = c_.buttons.tag(sender);
  if (kind == TSlotKind::bpm && tag == kTagSearchNew) {
    if (c_.hooks.pressSaveIfEnabled) c_.hooks.pressSaveIfEnabled();
    // 11 starts an ANT+ search here, 10 goes on to the Bluetooth search below, and any other value
    // offers the listed belts before the sensor selector.
    if (modalResultGiven == 11) {
      TBleLog::connectionsInfo("startOrResetAntPlus (9)");
      if (c_.antHeartRate) c_.antHeartRate->startOrResetAntPlus();
      c_.state.antPlusSearchActivated = true;
      // All slot controls but the clicked button are locked, even the remove button and the combo
      // of the same slot, which leaves that button to stop the search.
      for (int r : {1, 2})
        for (TSlotKind k : kButtonKinds) {
          const TSlotControls ctl = TDeviceSlots::controls(r, k);
          if (ctl.reconnectButton != sender) c_.buttons.setEnabled(ctl.reconnectButton, false);
          c_.buttons.setEnabled(ctl.removeButton, false);
          c_.buttons.setEnabled(ctl.combo, false);
        }
      c_.buttons.setEnabled(TConnectionButtons::kReconnectAll, false);
      c_.labels.addNewElement(sender, translation::get(1165, "Stop Search New"));
      c_.buttons.setTag(sender, kTagStopSearchNew);
      c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                              translation::get(1406, "Search for ANT+ device"));
      c_.periods->enableBLETimer();
      return;
    }
    if (modalResultGiven != 10) {
      // The belts the slot already lists are offered first, once a run;
      // the clicked button's rider is the one whose belts are offered.
      if (!c_.search.askUseListedDevice(sender, TDeviceSlots::controls(rider, kind).searchFor, 51)) return;
      searchNewForSlot(rider, kind, sender);
      return;
    }
  }
  c_.state.lastConCounter = 0;
  if (c_.state.preBLESearch.exchange(false)) {
    c_.periods->disableBLETimer();
    c_.manager.cancelDiscovery(false);
  }
  // Besides blocking a second run, the disabled button tells handOverDone that this is not a
  // Reconnect All run, which decides the closing caption.
  c_.buttons.setEnabled(TConnectionButtons::kReconnectAll, false);
  const TSlotControls ctl = TDeviceSlots::controls(rider, kind);
  if (tag == kTagReconnect) {
    const QString label = c_.label(rider, kind);
    // Such a heart rate comes with the link of the trainer or power meter, so nothing is searched.
    // No run will end later and enable Reconnect All again, hence it is done here.
    if (kind == TSlotKind::bpm && heartRateOverFtms(label)) {
      TBleLog::connectionsInfo("Connect for BPM " + label + " via FTMS-Power/Trainer");
      c_.labels.addNewElement(ctl.statusLabel, QString());
      c_.buttons.setEnabled(TConnectionButtons::kReconnectAll, true);
      return;
    }
    // The Power slot's label releases both power slots of the rider.
    if (kind == TSlotKind::power) checkOverwriteWithFTMS(c_.labels.getCurrentText(ctl.combo), label);
    disconnectDevices(ctl.nameLabel);
    for (int r : {1, 2})
      for (TSlotKind k : kButtonKinds)
        if (TDeviceSlots::controls(r, k).reconnectButton != sender)
          c_.buttons.setEnabled(TDeviceSlots::controls(r, k).reconnectButton, false);
    startOneSlot(rider, kind, sender);
  } else if (tag == kTagSearchNew) {
    searchNewForSlot(rider, kind, sender);
  } else if (tag == kTagStopSearchNew) {
    c_.search.btConnectionsSearchNewClick(TConnectionButtons::kSearchNew);
  } else {
    c_.periods->disableBLETimer();
    c_.manager.cancelDiscovery(true);
    finishConnectionsReconnect(translation::get(1184, "Stop Reconnect!"));
  }
}

// The sensor selector chooses the kinds; without one the slot's kind
// searches with its defaults through Search New.
void TReconnect::searchNewForSlot(int rider, TSlotKind kind, const TControlId& sender) {
  if (c_.hooks.pressSaveIfEnabled) c_.hooks.pressSaveIfEnabled();
  // A trainer slot asks the selector for 6 if the rider's sport has index 7 and for 1 otherwise;
  // heart rate ends in the last branch with 5.
  const int selectorKind = kind == TSlotKind::trainer ? (sportIndex && sportIndex(rider) == 7 ? 6 : 1)
                           : kind == TSlotKind::power ? 2
                           : kind == TSlotKind::rpm   ? 0
                           : kind == TSlotKind::rpmII ? 3
                                                      : 5;
  // A Bluetooth belt chosen in the selector searches at once.
  const bool chosen = kind == TSlotKind::bpm && modalResultGiven.exchange(0) == 10;
  if (!chosen && c_.hooks.showSensorSelector && c_.hooks.showSensorSelector(selectorKind, rider, false, false))
    return;
  c_.search.searchFor = TDeviceSlots::controls(rider, kind).searchFor;
  if (c_.search.view.setChoice) c_.search.view.setChoice(c_.search.searchFor);
  c_.search.btConnectionsSearchNewClick(sender);
}

// Searches for the device of one slot through the same list, counters and timer as Reconnect All,
// but without collect: the click handler has already released the slot. The wanted list gets the
// full label here, where collect adds the parsed identifier. The counters have to be reset before
// add raises them, and fromSearch cleared before the scan starts.
void TReconnect::startOneSlot(int rider, TSlotKind kind, const TControlId& sender) {
  if (!enableBluetooth()) return;
  c_.state.resetSearchNumbers(true);
  if (c_.hooks.clearConnectionLog) c_.hooks.clearConnectionLog();
  c_.buttons.setEnabled(TConnectionButtons::kSearchNew, false);
  c_.buttons.setEnabled(TConnectionButtons::kSearchFor, false);
  c_.labels.addNewElement(sender, kTagStopReconnect);
  c_.buttons.setTag(sender, kTagStopReconnect);
  TBleSearchState& s = c_.state;
  const QString label = c_.label(rider, kind);
  const QString identifier = TDeviceList::parseDeviceIdentifier(label);
  const QString n = QString::number(rider);
  const auto drop = [&](TSlotKind k) { c_.deviceSlots.setDevice(rider, k, nullptr); };
  const auto choose = [&](TSlotKind k) { c_.search.searchFor = TDeviceSlots::controls(rider, k).searchFor; };
  const auto add = [&](const QUuid& service, std::atomic<int>& counter, const QString& log) {
    // The list was emptied just before: each service is added as it comes.
    c_.manager.bluetoothLEDeviceTypeList.append(service);
    ++counter;
    if (!log.isEmpty()) TBleLog::connectionsInfo(log);
  };
  switch (kind) {
    case TSlotKind::bpm:
      if (!label.contains("ANT+")) {
        TBleLog::connectionsInfo(QString("Start Reconnect (") + (rider == 1 ? "2" : "4") + ") for " + label);
        drop(kind);
        // A heart rate read over FTMS stays out of the list for both riders.
        if (!heartRateOverFtms(label)) {
          s.bleReconnectList.append(label);
          choose(kind);
          add(HR_SERVICE, s.searchBPMDevices, QString());
        }
      } else {
        // Without a receiver the belt counts as known; then neither ANT+ nor Bluetooth is searched
        // and only the timer starts.
        const bool known = !c_.ant || (rider == 1 ? c_.ant->setHRMRider1ID(label) : c_.ant->setHRMRider2ID(label));
        if (!known) {
          startAnt(rider, label, rider == 1 ? "3" : "4");
          TBleLog::connectionsInfo(QString("Start Reconnect (") + (rider == 1 ? "1" : "3") + ") for " + label);
        }
      }
      break;
    case TSlotKind::rpm:
    case TSlotKind::rpmII: {
      const int number = (kind == TSlotKind::rpm ? 5 : 7) + (rider - 1);
      TBleLog::connectionsInfo("Start Reconnect (" + QString::number(number) + ") for " + label);
      drop(kind);
      s.bleReconnectList.append(label);
      choose(kind);
      QUuid service;
      std::atomic<int>* counter = nullptr;
      QString log;
      cadenceService(identifier, service, counter, log);
      add(service, *counter, QString());
      break;
    }
    case TSlotKind::power: {
      const QString second = c_.label(rider, TSlotKind::powerII);
      // Rider 1 logs 9 for both power slots, 10 for the first alone and 11 for the second; rider 2
      // logs 12 to 14.
      const int base = rider == 1 ? 9 : 12;
      if (!label.isEmpty() && !second.isEmpty())
        TBleLog::connectionsInfo("Start Reconnect (" + QString::number(base) + ") for " + label + ", " + second);
      else if (!label.isEmpty())
        TBleLog::connectionsInfo("Start Reconnect (" + QString::number(base + 1) + ") for " + label);
      else
        TBleLog::connectionsInfo("Start Reconnect (" + QString::number(base + 2) + ") for " + second);
      // One button serves both power slots, so both labels are wanted again and both slots are
      // emptied. The first slot's device alone decides the service below.
      if (!label.isEmpty()) s.bleReconnectList.append(label);
      if (!second.isEmpty()) s.bleReconnectList.append(second);
      drop(TSlotKind::power);
      drop(TSlotKind::powerII);
      choose(kind);
      bool ftms = false;
      {
        auto lock = c_.devices.lock();
        const TDevice* d = c_.devices.getDevice(TDeviceType::POWER, identifier, false);
        ftms = d && d->useFitnessMachine;
      }
      // Counted as Reconnect All counts it, so that the connect counts it down.
      if (ftms) add(POWER_SERVICE_FTMS, s.searchPowerDevicesFTMS, "Add PW-FTMS in Reconnect (" + n + ") to search for");
      else add(POWER_SERVICE_CP, s.searchPowerDevices, "Add PW-CP in Reconnect (" + n + ") to search for");
      break;
    }
    case TSlotKind::trainer: {
      TBleLog::connectionsInfo(QString("Start Reconnect (") + (rider == 1 ? "15" : "16") + ") for " + label);
      s.bleReconnectList.append(label);
      drop(kind);
      choose(kind);
      QUuid service;
      std::atomic<int>* counter = nullptr;
      QString log;
      trainerService(rider, identifier, false, service, counter, log);
      const bool vendor = log.contains("in Reconnect");
      add(service, *counter, vendor ? log : QString());
      break;
    }
    case TSlotKind::powerII: break;
  }
  c_.manager.bleDiscoveredListStep.clear();
  s.fromSearch = false;
  // An ANT+ belt, or a heart rate read over another link, adds no service. There is no scan then,
  // but the timer starts all the same, as it does for the other ANT+ searches here.
  if (c_.manager.bluetoothLEDeviceTypeList.count() > 0) {
    const QUuid first = c_.manager.bluetoothLEDeviceTypeList.first();
    s.lastReconnectUUID.set(first);
    c_.manager.startDiscovery(first);
  }
  if (c_.hooks.periodStarted) c_.hooks.periodStarted();
  c_.periods->enableBLETimer();
}

// Moves a power meter from Cycling Power to FTMS if it offers both and the first gave neither
// balance nor RPM. checkedRPMBalance must be true, since otherwise those two flags would only mean
// that nobody had looked yet, and forceCyclingPower rules the change out. The click handler calls
// this before startOneSlot, which reads useFitnessMachine, so the same click already searches for
// the new service.
void TReconnect::checkOverwriteWithFTMS(const QString& comboText, const QString& labelText) {
  const QString identifier = TDeviceList::parseDeviceIdentifier(labelText);
  TBleLog::connectionsInfo("Start check for overwrite: " + comboText + "/" + identifier);
  auto lock = c_.devices.lock();
  TDevice* d = c_.devices.getDevice(TDeviceType::POWER, identifier, true);
  if (!d) {
    TBleLog::connectionsInfo("Check for overwrite with FTMS: not found power");
    return;
  }
  const auto b = [](bool v) { return QString(v ? "true" : "false"); };
  TBleLog::connectionsInfo("Check for overwrite with FTMS: " + b(d->hasPowerReadServiceCP) + "/" +
                           b(d->hasPowerReadServiceFTMS) + " " + b(d->useFitnessMachine) + "/" +
                           b(d->forceCyclingPower) + " " + b(d->checkedRPMBalance) + "/" + b(d->hasBalance) +
                           "/" + b(d->hasCPRPM));
  if (d->hasPowerReadServiceCP && d->hasPowerReadServiceFTMS && !d->useFitnessMachine &&
      !d->forceCyclingPower && d->checkedRPMBalance && !d->hasBalance && !d->hasCPRPM) {
    TBleLog::connectionsInfo("Overwrite " + comboText + " with FTMS");
    d->useFitnessMachine = true;
    if (c_.hooks.enableConnectionsSave) c_.hooks.enableConnectionsSave();
  }
}

// ------------------------------------------------------------------ buttons

void TReconnect::setSlotButtons(int rider, TSlotKind kind, bool enable) {
  const TSlotControls ctl = TDeviceSlots::controls(rider, kind);
  // A power button also counts as filled when only the second slot has a label.
  const bool hasDevice = !c_.label(rider, kind).isEmpty() ||
                         (kind == TSlotKind::power && !c_.label(rider, TSlotKind::powerII).isEmpty());
  if (hasDevice) {
    // The tick alone decides for Reconnect; enable, which reflects the sport, applies to removing
    // and choosing.
    c_.buttons.setEnabled(ctl.reconnectButton, c_.ticked(rider, kind));
    c_.labels.addNewElementWithColorAndHint(ctl.reconnectButton, translation::get(1166, "Reconnect"),
                                            TUpdateLabel::kStyleColor,
                                            translation::get(7236, "Reconnect this device again"));
    c_.buttons.setTag(ctl.reconnectButton, kTagReconnect);
    c_.buttons.setEnabled(ctl.removeButton, enable);
    c_.buttons.setEnabled(ctl.combo, enable);
    return;
  }
  const bool exists = !riderExists || riderExists(rider);
  c_.buttons.setEnabled(ctl.reconnectButton, exists && enable);
  c_.labels.addNewElementAndHint(ctl.reconnectButton, translation::get(1164, "Search New"), searchHint(kind));
  c_.buttons.setTag(ctl.reconnectButton, kTagSearchNew);
  c_.buttons.setEnabled(ctl.removeButton, false);
  const bool comboItems = c_.search.view.comboItems && !c_.search.view.comboItems(ctl.combo).isEmpty();
  c_.buttons.setEnabled(ctl.combo, comboItems && enable);
}

// Works out the buttons anew from labels, ticks, sports and riders, without looking at what was
// enabled before. That makes it the way back from disableSearchButtons, and repeating it does no
// harm.
void TReconnect::enableReconnectRemoveButtons() {
  for (int rider : {1, 2})
    for (TSlotKind kind : kButtonKinds) {
      bool enable = true;
      if (kind != TSlotKind::bpm && kind != TSlotKind::power) {
        const int sport = sportIndex ? sportIndex(rider) : 1;
        // Sports 3 to 6 switch off the trainer and cadence slots: 2 and 7 pass, 4 does not. This
        // is the range that usesNoTrainer tests.
        enable = sport < 3 || sport == 7;
      }
      setSlotButtons(rider, kind, enable);
    }
  bool any = false;
  for (int rider : {1, 2})
    for (TSlotKind kind : kButtonKinds)
      if (c_.ticked(rider, kind)) any = true;
  c_.buttons.setEnabled(TConnectionButtons::kReconnectAll, any);
  c_.buttons.setEnabled(TConnectionButtons::kBatteryStatus, any);
  c_.buttons.setEnabled(TConnectionButtons::kClearAll, c_.devices.count() > 0);
  const bool riders = !riderExists || riderExists(1) || riderExists(2);
  c_.buttons.setEnabled(TConnectionButtons::kSearchNew, riders);
  c_.buttons.setEnabled(TConnectionButtons::kSearchFor, riders);
}

void TReconnect::disableSearchButtons(bool withReconnectAll) {
  c_.buttons.setEnabled(TConnectionButtons::kSearchNew, false);
  c_.buttons.setEnabled(TConnectionButtons::kSearchFor, false);
  for (int rider : {1, 2})
    for (TSlotKind kind : kButtonKinds)
      c_.buttons.setEnabled(TDeviceSlots::controls(rider, kind).reconnectButton, false);
  c_.buttons.setEnabled(TConnectionButtons::kBatteryStatus, false);
  c_.buttons.setEnabled(TConnectionButtons::kClearAll, false);
  c_.requests.setShowReconnectSome(false);
  if (withReconnectAll) c_.buttons.setEnabled(TConnectionButtons::kReconnectAll, false);
}

void TReconnect::animateButtonDots(const TControlId& button, const QString& text) {
  // The caption itself holds the step: one dot is followed by two, then three, then the bare text.
  // The longest run is tested first, because "..." also contains the shorter ones. A full stop
  // inside the text would be taken for a dot.
  const QString current = c_.labels.getCurrentText(button);
  QString next = text;
  if (current.contains("...")) next = text;
  else if (current.contains("..")) next = text + " ...";
  else if (current.contains(".")) next = text + " ..";
  else next = text + " .";
  c_.labels.addNewElement(button, next);
}

// ---------------------------------------------------------- the end of a run

void TReconnect::finishConnectionsReconnect(const QString& caption) {
  // Common end of a run, whether stopped, out of time or complete. Tags, flags and buttons go back
  // to rest before the report is made, so a message shown by it meets controls that can be used
  // again.
  c_.state.resetSearchNumbers(true);
  TBleLog::connectionsInfo("start finishConnectionsReconnect for " + caption);
  c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel, caption);
  enableReconnectRemoveButtons();
  c_.labels.addNewElement(TConnectionButtons::kReconnectAll, translation::get(1168, "Reconnect All"));
  c_.buttons.setTag(TConnectionButtons::kReconnectAll, kTagReconnectAll);
  c_.requests.setShowReconnectInfo(false);
  c_.labels.addNewElementWithColorX(TConnectionButtons::kReconnectSome,
                                    c_.labels.getCurrentText(TConnectionButtons::kReconnectSome), true, true,
                                    TFontStyles{}, TUpdateLabel::kStyleColor, QString(), QString());
  c_.state.inReconnectAll = false;
  // Only a result of 0 puts the button back and hides it; otherwise caption and tag stay as the
  // run left them.
  if (c_.state.isReconnectSome() == 0) {
    c_.labels.addNewElement(TConnectionButtons::kReconnectSome, " " + translation::get(1172, "Reconnect Some"));
    c_.buttons.setTag(TConnectionButtons::kReconnectSome, QStringLiteral("Reconnect Some"));
    c_.requests.setShowReconnectSome(false);
    doResizeConnectionsProgressBar = true;
  }
  c_.buttons.setEnabled(TConnectionButtons::kSearchNew, true);
  c_.buttons.setEnabled(TConnectionButtons::kSearchFor, true);
  // Both search buttons were just enabled without a condition; this second pass disables them
  // again when neither rider exists.
  enableReconnectRemoveButtons();
  const QString unfinished = reportUnfinishedDevices();
  TBleLog::connectionsInfo("Finished finishConnectionsReconnect");
  c_.search.addConnectionsProgress(
      100, unfinished.isEmpty() ? translation::get(2141, "Finished Bluetooth-LE-Connect")
                                : translation::get(2142, "Finished Bluetooth-LE-Connect") + ": " + unfinished);
  if (c_.connectFirst) c_.connectFirst->connectRunFinished();
}

// Collected in one pass under the read lock and returned by value, so that reportUnfinishedDevices
// shows its messages after the lock is gone.
struct TReconnect::TUnfinished {
  QString list;
  TDeviceHints hints;
  // A trainer without a write characteristic in the running display.
  bool readOnlyTreadmill = false;
};

TReconnect::TUnfinished TReconnect::unfinishedDevices() {
  TUnfinished u;
  const bool runDisplay =
      c_.connectFirst && c_.connectFirst->hooks.runDisplay && c_.connectFirst->hooks.runDisplay();
  const auto lock = c_.deviceSlots.readLock();
  // The order of this table is the order in the text. A device in several slots is named once,
  // with the word of the first slot that reaches it: a trainer that also gives power is listed as
  // "(TRAINER)".
  const std::pair<TSlotKind, const char*> order[] = {
      {TSlotKind::trainer, " (TRAINER)"}, {TSlotKind::power, " (POWER)"}, {TSlotKind::powerII, " (POWER)"},
      {TSlotKind::rpm, " (RPM/SPEED)"},   {TSlotKind::rpmII, " (RPM/SPEED)"}, {TSlotKind::bpm, " (BPM)"}};
  for (const auto& [kind, word] : order)
    for (int rider : {1, 2}) {
      TMyBluetoothLE* d = c_.deviceSlots.device(rider, kind);
      // An empty slot is passed over, so the report covers devices that were found but have not
      // finished starting up.
      if (!d || d->finishedInitialisation) continue;
      const QString name = d->getDeviceName();
      if (u.list.isEmpty() || !u.list.contains(name)) {
        if (!u.list.isEmpty()) u.list += ", ";
        u.list += name + word;
      }
      const auto* trainer = dynamic_cast<const TBluetoothLETrainer*>(d);
      // In the running display a trainer that can only be read gets its own message; elsewhere it
      // adds a hint like any other unfinished device.
      if (trainer && trainer->noWriteServiceFound && runDisplay) u.readOnlyTreadmill = true;
      else u.hints.add(c_.connector.getWrongDeviceHint(*d, trainer && c_.manager.searchWahooTrainer));
    }
  return u;
}

QString TReconnect::reportUnfinishedDevices() {
  const TUnfinished u = unfinishedDevices();
  if (c_.state.closing) return u.list;
  // Tested before cancelledManual, so this message also appears after a stop by hand.
  if (u.readOnlyTreadmill) {
    const QString text = u.hints.appendedTo(
        translation::get(2588, "Unfortunately, the device is not controllable, but can only be read.|Therefore, "
                               "please only tick the treadmill (read) line:") +
        " " + u.list);
    TBleLog::connectionsError(text);
    if (c_.hooks.showInfo) c_.hooks.showInfo(text, TReconnectInfo::error, 0);
    return u.list;
  }
  if (u.list.isEmpty() || c_.manager.cancelledManual) return u.list;
  TBleLog::connectionsInfo("Can´t connect to all devices: " + u.list);
  const bool raceEvent = c_.connectFirst && c_.connectFirst->hooks.eventRaceCode &&
                         !c_.connectFirst->hooks.eventRaceCode().isEmpty();
  // In a race event the info panel, which finishConnectionsReconnect has just closed, is opened
  // again in place of a message.
  if (raceEvent) c_.requests.setShowReconnectInfo(true);
  else if (c_.hooks.showInfo)
    c_.hooks.showInfo(u.hints.appendedTo(translation::get(2093, "Can´t connect all devices:") + u.list),
                      TReconnectInfo::error, 1);
  return u.list;
}

// -------------------------------------------------------- connection thread

void TReconnect::handOverDone() {
  // The run goes on while a Bluetooth device is wanted or an ANT+ belt is searched, and the timer
  // is then enabled for it.
  const bool antSearch = c_.ant && (c_.ant->searchHRM1() || c_.ant->searchHRM2());
  const int wanted = c_.state.bleReconnectList.count();
  if (wanted > 0 || antSearch) {
    TBleLog::connectionsInfo("Need " + QString::number(wanted) + " more BLE-Connection(s)");
    animateButtonDots(TConnectionButtons::kReconnectSome,
                      " Reconnect All (" + c_.state.getSearchNumbersAsString(true) + ")");
    c_.periods->enableBLETimer();
    return;
  }
  TBleLog::connectionsInfo("Found all BLE-Connection(s)");
  // The end of the run belongs to the main thread; the thread waits for it.
  TMainThread::synchronize([this] {
    if (c_.hooks.closeInfo) c_.hooks.closeInfo(1);
    if (c_.state.preBLESearch.exchange(false)) TBleLog::connectionsInfo("Stop BLE-PreSearch");
    // The pre-search has found everything: it ends here, or its time limit
    // would end the run once more and forget losses counted meanwhile.
    c_.state.inPreBLESearch = false;
    c_.periods->disableBLETimer();
    // The button has to be read before finishConnectionsReconnect enables it again. A slot's
    // search disables it, so an enabled one stands for Reconnect All.
    const QString caption = c_.buttons.enabled(TConnectionButtons::kReconnectAll)
                                ? translation::get(1183, "Stop Reconnect All!")
                            : c_.state.fromSearch ? translation::get(1287, "Finished search")
                                                  : translation::get(1184, "Stop Reconnect!");
    finishConnectionsReconnect(caption);
  });
}

// ------------------------------------------------------------------ releases

void TReconnect::disconnectDevices(const QString& label) { TSlotRelease::disconnectDevices(c_, label); }

void TReconnect::disconnectUncheckedDevices() { TSlotRelease::disconnectUncheckedDevices(c_); }
