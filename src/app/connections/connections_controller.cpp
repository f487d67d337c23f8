/*
 * Builds the connection side from the given parts, wires the pieces together and takes them down
 * again. Found devices come in through connections_.onNewDevice, move to the main thread and end
 * in processNewDevice, which passes them to the slot connector or to the search list. Device
 * values run through service_ and connections_ to processor_, whose otherKind hook feeds sensors_.
 * The closing_ flag goes up first in close, and the callbacks that come from other threads read it
 * before they start new work.
 */
#include "app/connections/connections_controller.h"

#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_trainer.h"
#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "model/rider/rider_list.h"
#include "platform/ble/ble_clock.h"


namespace {

TBleClock& clockOr(TBleClock* clock) { return clock ? *clock : TSystemBleClock::instance(); }

}  // namespace

// The search, reconnect and choice pieces are made only with a device list. Without one their
// pointers stay null, which is why the methods below test reconnect_ and periods_ before use. The
// hooks look pieces up when they are called, some of them pieces made further down, so none may be
// called before this body has finished.
TConnectionsController::TConnectionsController(TParts parts, TBleClock* clock)
    : clock_(clockOr(clock)),
      labels_(parts.labels),
      checkBoxes_(parts.checkBoxes),
      slots_(parts.labels),
      processor_(slots_, parts.labels, parts.grid1, parts.grid2),
      connections_(processor_),
      service_(clock_, {&connections_, nullptr, nullptr}),
      sensors_(processor_, slots_, parts.labels, requests_),
      rows_(slots_, parts.labels, parts.checkBoxes, requests_) {
  TBleManagerPorts ports;
  ports.connections = &connections_;
  ports.status = slots_.statusSink();
  // One read lock spans all four reads, so the pointers belong to the same state of the slots.
  ports.writeResultDevices = [this] {
    const auto lock = slots_.readLock();
    return std::vector<TMyBluetoothLE*>{slots_.device(1, TSlotKind::trainer),
                                        slots_.device(2, TSlotKind::trainer),
                                        slots_.device(1, TSlotKind::power),
                                        slots_.device(2, TSlotKind::power)};
  };
  manager_ = std::make_unique<TMyBluetoothManager>(&parts.backend, &service_, ports);
  manager_->services.deviceList = parts.deviceList;
  manager_->services.clock = clock;
  slots_.setManager(manager_.get());
  searchState_ = std::make_unique<TBleSearchState>(*manager_);
  processor_.manager = manager_.get();
  processor_.searchState = searchState_.get();
  processor_.deviceList = parts.deviceList;
  processor_.setShowReconnectSome = [this](bool show) { requests_.setShowReconnectSome(show); };
  rows_.searchState = searchState_.get();
  connector_ = std::make_unique<TSlotConnector>(slots_, parts.labels, parts.checkBoxes, *manager_,
                                                *searchState_, processor_, sensors_, clock_);
  // Looked up at each call instead of copied, because ride.training may be set after this
  // constructor; until then the answer is null.
  connector_->hooks.training = [this](int rider) {
    return processor_.ride.training ? processor_.ride.training(rider) : nullptr;
  };
  rows_.connector = connector_.get();
  if (parts.deviceList) {
    search_ = std::make_unique<TSearchNew>(*manager_, *searchState_, *parts.deviceList, parts.labels,
                                           parts.checkBoxes, *connector_, clock_);
    connector_->hooks.addConnectionsProgress = [this](int step, const QString& text) {
      search_->addConnectionsProgress(step, text);
    };
    onFound = [this](const QString& identifier, const QString& name, int index) {
      search_->processNewDevice(identifier, name, index);
    };
    if (parts.antReceiver) antConnector_ = std::make_unique<TAntPlusConnector>(*parts.antReceiver, clock_);
    core_.reset(new TReconnectCore{*manager_, *searchState_, slots_, parts.labels, parts.checkBoxes,
                                   *parts.deviceList, *connector_, *search_, processor_, sensors_,
                                   requests_, clock_, {}, {}, antConnector_.get()});
    // Each piece is built on the core first and entered in it by pointer afterwards, since the
    // pieces reach one another through it. While one is being constructed, the pointers to it and
    // to later ones are not set yet, so a constructor must not use them.
    reconnect_ = std::make_unique<TReconnect>(*core_);
    periods_ = std::make_unique<TDiscoveryPeriods>(*core_);
    lost_ = std::make_unique<TLostConnections>(*core_);
    antHeartRate_ = std::make_unique<TAntHeartRate>(*core_);
    core_->reconnect = reconnect_.get();
    core_->periods = periods_.get();
    core_->lost = lost_.get();
    core_->antHeartRate = antHeartRate_.get();
    connectFirst_ = std::make_unique<TConnectFirst>(*core_);
    core_->connectFirst = connectFirst_.get();
    choice_ = std::make_unique<TDeviceChoice>(*core_);
    offer_ = std::make_unique<TListedDeviceOffer>(*core_, *choice_);
    search_->links.useFound = [this](const TControlId& sender) {
      choice_->btConnectionsSearchUseClickProc(sender, 0);
    };
    search_->links.buttons = &core_->buttons;
    search_->links.bleTimer = [this](bool on) { on ? periods_->enableBLETimer() : periods_->disableBLETimer(); };
    search_->links.periodStarted = [this] {
      if (core_->hooks.periodStarted) core_->hooks.periodStarted();
    };
    search_->links.enableReconnectRemoveButtons = [this] { reconnect_->enableReconnectRemoveButtons(); };
    // Every hand-over, a Search New's too, either waits for more stored
    // devices or ends the connect run ("Finished search" after a search).
    connector_->hooks.handOverDone = [this] { reconnect_->handOverDone(); };
    // Lost links arrive on the Bluetooth layer's event thread.
    connections_.onLastCon = [this](int step, TBleDevice* device) {
      // A negative step is passed on as -1.0, any other as the same number: 3 becomes 3.0.
      if (!closing_) lost_->checkLastCon(device, step < 0 ? -1.0 : double(step));
    };
  }
  // Found devices arrive on the platform's thread: handled on the main thread.
  connections_.onNewDevice = [this](const QString& identifier, const QString& name, int index) {
    if (closing_) return;
    TMainThread::queue([this, identifier, name, index] {
      if (!closing_) processNewDevice(identifier, name, index);
    });
  };
  processor_.otherKind = [this](TNotificationKind kind, const TBleNotification& n) {
    sensors_.process(kind, n);
  };
  // Refused once closing began: the main thread then waits for this thread.
  sensors_.hooks.displayGearRect = [this](const TIntegerList& gears) {
    if (closing_) return;
    TMainThread::synchronize([this, &gears] {
      // Without an overlay the gears are only logged, joined by slashes: values 2 and 11 give "Di2
      // gears: 2/11".
      if (gearOverlay) {
        gearOverlay(gears);
        return;
      }
      QStringList values;
      for (qint64 v : gears.values()) values << QString::number(v);
      TBleLog::connectionsInfo("Di2 gears: " + values.join('/'), false);
    });
  };
}

// An owner that has already called close gets a second pass here, so every step in close has to
// bear being repeated.
TConnectionsController::~TConnectionsController() { close(); }

void TConnectionsController::registerRows(TRiderDisplayWorker& worker) {
  rows_.registerRows(worker);
  // The slot rows work without a device list; the rows below belong to pieces that exist only with
  // one.
  if (!reconnect_) return;
  reconnect_->registerRows(worker);
  lost_->registerRows(worker);
  antHeartRate_->registerRows(worker);
  connectFirst_->registerRows(worker);
}

// Fills the slots from the stored riders without connecting anything. A rider who is switched off
// in the configuration or missing from the rider list is skipped whole, so that rider's slots,
// labels and boxes stay as they were.
void TConnectionsController::displayStoredSlots(const TRiderList& riders,
                                                const TConfigList& connections) {
  manager_->manufacturerList.readConfigValue(
      connections.getStringValue("ManufacturerList", "", false));
  for (int r : {1, 2}) {
    const QString n = QString::number(r);
    if (!connections.getBooleanValue(r == 1 ? "RiderOne" : "RiderTwo", false)) continue;
    const TRider* rider = riders.getRider(connections.getStringValue("Rider" + n, "", false));
    if (!rider) continue;
    processor_.rider(r).ftp = rider->getFTP(TDateTimeUtils::now());
    checkBoxes_.addNewElement("cbConnectionsRider" + n);
    // The box is ticked by the rider's flag and usable with an identifier.
    const auto store = [&](TSlotKind kind, const QString& id, bool wanted) {
      // Stored even when empty, so an identifier left from an earlier call is cleared; the labels
      // and boxes are touched only when there is one.
      slots_.slot(r, kind).storedIdentifier.set(id);
      const TSlotControls c = TDeviceSlots::controls(r, kind);
      if (id.isEmpty()) return;
      labels_.addNewElement(c.nameLabel, id);
      // The second power slot shares the Power slot's combo. Writing its identifier there would
      // replace the first device's, so it fills its name label alone and its wanted flag has no
      // effect.
      if (kind != TSlotKind::powerII) {
        checkBoxes_.addNewElementStatus2(c.checkBox, wanted, true);
        labels_.addNewElement(c.combo, id);
      }
    };
    store(TSlotKind::trainer, rider->trainerDeviceID, rider->trainerDevice);
    store(TSlotKind::power, rider->powerDeviceID, rider->powerDevice);
    store(TSlotKind::powerII, rider->power2ndDeviceID, rider->powerDevice);
    store(TSlotKind::rpm, rider->rpmDeviceID, rider->rpmDevice);
    store(TSlotKind::rpmII, rider->rpm2ndDeviceID, rider->rpm2ndDevice);
    store(TSlotKind::bpm, rider->bpmDeviceID, rider->bpmDevice);
  }
  if (!reconnect_) return;
  // Both steps come after the slots are filled, because the buttons and the pre-search check
  // depend on which devices are remembered.
  reconnect_->enableReconnectRemoveButtons();
  reconnect_->doCheckStartPreBLESearch = true;
}

// While stored devices are being looked for, a match is handed to the connector and any other
// device is only remembered as the last one seen. With an empty reconnect list the device goes to
// onFound, the list of Search New. Runs on the main thread.
void TConnectionsController::processNewDevice(const QString& identifier, const QString& deviceName,
                                              int deviceIndex) {
  // Name "Strap" with identifier "id7" becomes "Strap [id7]"; a device without a name shows its
  // identifier alone.
  const QString display = deviceName.isEmpty() ? identifier : deviceName + " [" + identifier + "]";
  if (searchState_->bleReconnectList.count() > 0) {
    for (const QString& entry : searchState_->bleReconnectList.toList()) {
      if (!entry.contains(identifier)) continue;
      // One hand-over at a time: a second device of the same scan stays
      // wanted and is found again in the next period.
      if (connector_->addNewDevice || searchState_->processNewDeviceRunning) {
        TBleLog::connectionsInfo("Wait with " + display + " until the found device is connected", false);
        const int seen = manager_->bleDiscoveredListStep.indexOf(identifier);
        if (seen >= 0) manager_->bleDiscoveredListStep.removeAtIf(seen, identifier);
        return;
      }
      TBleLog::connectionsInfo("set processNewDeviceRunning to true for processNewDevice", false);
      // Set before the hand-over begins, so that finds still queued for the main thread take the
      // waiting branch above. Discovery and the timer are then stopped and the entry leaves the
      // wanted list before the connector takes over.
      searchState_->processNewDeviceRunning = true;
      manager_->cancelDiscovery(false);
      if (periods_) periods_->disableBLETimer();
      const int at = searchState_->bleReconnectList.indexOf(entry);
      if (at >= 0) searchState_->bleReconnectList.removeAtIf(at, entry);
      connector_->handOver(identifier, display, false);
      return;
    }
    searchState_->lastDeviceIdentifier.set(identifier);
    return;
  }
  if (onFound) onFound(identifier, deviceName, deviceIndex);
}

// The order matters. The flags go up first so that callbacks refuse new work, then the timer, the
// connector and the service are stopped. The service's worker has to end before the slots release
// their devices, because it still processes those devices' values.
void TConnectionsController::close() {
  closing_ = true;
  searchState_->closing = true;
  if (periods_) periods_->disableBLETimer();
  connector_->close();
  service_.stop();
  if (antConnector_) antConnector_->closeAntPlusConnector();
  slots_.releaseAll();
  // Notifications that came in between the worker's end and the slots'
  // release have nobody left to read them.
  const int dropped = service_.list().removeWhere([](const TBluetoothLEValue&) { return true; });
  if (dropped > 0) mlog::info("Close: " + QString::number(dropped) + " device values left unread");
  manager_->waitForServiceLogs();
}
