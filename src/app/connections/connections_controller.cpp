#include "app/connections/connections_controller.h"

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_trainer.h"
#include "foundation/config_list.h"
#include "model/rider/rider_list.h"
#include "platform/ble/ble_clock.h"

#include <thread>

namespace {

TBleClock& clockOr(TBleClock* clock) { return clock ? *clock : TSystemBleClock::instance(); }

}  // namespace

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
  ports.window = slots_.window();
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

TConnectionsController::~TConnectionsController() { close(); }

void TConnectionsController::connectStoredSlots(const TRiderList& riders,
                                                const TConfigList& connections) {
  manager_->manufacturerList.readConfigValue(
      connections.getStringValue("ManufacturerList", "", false));
  std::vector<TStoredTrainer> trainers;
  for (int r : {1, 2}) {
    const QString n = QString::number(r);
    if (!connections.getBooleanValue(r == 1 ? "RiderOne" : "RiderTwo", false)) continue;
    const TRider* rider = riders.getRider(connections.getStringValue("Rider" + n, "", false));
    if (!rider) continue;
    processor_.rider(r).ftp = rider->getFTP(TDateTimeUtils::now());
    checkBoxes_.addNewElement("cbConnectionsRider" + n);
    // The box is ticked by the rider's flag and usable with an identifier.
    const auto store = [&](TSlotKind kind, const QString& id, bool wanted) {
      slots_.slot(r, kind).storedIdentifier.set(id);
      const TSlotControls c = TDeviceSlots::controls(r, kind);
      if (id.isEmpty()) return;
      labels_.addNewElement(c.nameLabel, id);
      if (kind != TSlotKind::powerII) checkBoxes_.addNewElementStatus2(c.checkBox, wanted, true);
    };
    store(TSlotKind::trainer, rider->trainerDeviceID, rider->trainerDevice);
    store(TSlotKind::power, rider->powerDeviceID, rider->powerDevice);
    store(TSlotKind::powerII, rider->power2ndDeviceID, rider->powerDevice);
    store(TSlotKind::rpm, rider->rpmDeviceID, rider->rpmDevice);
    store(TSlotKind::rpmII, rider->rpm2ndDeviceID, rider->rpm2ndDevice);
    store(TSlotKind::bpm, rider->bpmDeviceID, rider->bpmDevice);
    // A slot keeps "name [identifier]"; the radio knows the identifier.
    if (rider->trainerDevice && !rider->trainerDeviceID.isEmpty())
      trainers.push_back({r, TDeviceList::parseDeviceIdentifier(rider->trainerDeviceID)});
  }
  if (trainers.empty() || connectThread_) return;
  connecting_ = true;
  connectThread_ = std::make_unique<TWorkerThread>([this, trainers] {
    for (const TStoredTrainer& t : trainers) {
      if (closing_) break;
      try {
        connectTrainer(t);
      } catch (const std::exception& e) {
        labels_.addNewElement(TDeviceSlots::controls(t.rider, TSlotKind::trainer).statusLabel,
                              "Can´t connect");
        TBleLog::connectionsError("Can´t connect " + t.identifier + ": " + e.what());
      }
    }
    connecting_ = false;
  });
}

bool TConnectionsController::waitForDevice(const QString& identifier) {
  for (int waited = 0; waited < findTimeoutMs && !closing_; waited += 100) {
    if (manager_->discoveredDevice(identifier)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return manager_->discoveredDevice(identifier) != nullptr;
}

void TConnectionsController::connectTrainer(const TStoredTrainer& stored) {
  if (!manager_->enableLE()) {
    TBleLog::connectionsError("Bluetooth is off: " + stored.identifier + " not connected");
    return;
  }
  service_.startWork();
  manager_->startDiscovery(TRAINER_SERVICE_STANDARD);
  if (!waitForDevice(stored.identifier)) {
    TBleLog::connectionsInfo("Stored trainer not found: " + stored.identifier);
    return;
  }
  const TSlotControls trainerSlot = TDeviceSlots::controls(stored.rider, TSlotKind::trainer);
  auto trainer = std::make_unique<TBluetoothLETrainer>(manager_.get(), stored.identifier,
                                                       trainerSlot.statusLabel, slots_.window(),
                                                       TProvider::STANDARD);
  if (!trainer->GetServiceAndCharacteristics()) return;
  TBluetoothLETrainer* t = trainer.get();
  labels_.addNewElement(trainerSlot.nameLabel, t->getDeviceName());
  slots_.setDevice(stored.rider, TSlotKind::trainer, std::move(trainer));
  // The Power slot reads the trainer's own power data over the same link.
  const TSlotControls powerSlot = TDeviceSlots::controls(stored.rider, TSlotKind::power);
  auto power = std::make_unique<TBluetoothLEPower>(manager_.get(), stored.identifier, t,
                                                   powerSlot.statusLabel, slots_.window(),
                                                   TProvider::STANDARD);
  power->sportType = "Road";
  power->speedCalculator = std::make_unique<TMySpeedCalculator>();
  power->speedCalculator->setRider(0, 0, true, false, false, processor_.rider(stored.rider).ftp);
  // The flat road at sea level until the route says otherwise.
  power->speedCalculator->setGradeHeight(0, 0);
  if (!power->GetServiceAndCharacteristics()) return;
  slots_.setDevice(stored.rider, TSlotKind::power, std::move(power), true);
  labels_.addNewElement(powerSlot.statusLabel, "connected to " + stored.identifier);
  // A trainer takes targets only once it is in its start state (FTMS: the
  // control requested); no ride runs at this connect, so it holds 0 W.
  if (t->finishedInitialisation) {
    t->init();
    t->setWatt(0, true, false, false, false, false);
  }
}

void TConnectionsController::processNewDevice(const QString& identifier, const QString& deviceName,
                                              int deviceIndex) {
  const QString display = deviceName.isEmpty() ? identifier : deviceName + " [" + identifier + "]";
  if (searchState_->bleReconnectList.count() > 0) {
    for (const QString& entry : searchState_->bleReconnectList.toList()) {
      if (!entry.contains(identifier)) continue;
      TBleLog::connectionsInfo("set processNewDeviceRunning to true for processNewDevice", false);
      searchState_->processNewDeviceRunning = true;
      manager_->cancelDiscovery(false);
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

void TConnectionsController::close() {
  closing_ = true;
  connector_->close();
  connectThread_.reset();  // joins
  service_.stop();
  slots_.releaseAll();
  manager_->waitForServiceLogs();
}
