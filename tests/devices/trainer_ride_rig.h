#pragma once
// A simulated backend, the queue, the manager and device connections that
// hand every record to the driver of its device, as the main window's
// notification processing does: range records to the trainer's readers,
// power records to the power parsers. The queue is drained on the test
// thread, and every wait for a write result lets the simulated world move.

#include "ble_fakes.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/driver_clock.h"
#include "devices/my_bluetooth_manager.h"
#include "platform/ble/sim_trainers.h"

#include <memory>

// Hands records to the drivers and remembers what came out.
class TDispatchingConnections : public TFakeConnections {
public:
  TBluetoothLETrainer* trainer = nullptr;
  TBluetoothLEPower* power = nullptr;
  QStringList rangeTexts;
  std::vector<int> watts, cadences, balances;

  void processBLECharacteristicRead(const TBleNotification& n) override {
    TFakeConnections::processBLECharacteristicRead(n);
    TBleDevice* sender = n.device;
    const QByteArray& value = n.bytes;
    const TDateTime date = n.date();
    auto is = [&](const QUuid& u) { return n.characteristic == u; };
    if (trainer && trainer->isDevice(sender)) {
      if (is(POWER_RANGE_CHARACTERISTIC)) rangeTexts << trainer->readPowerRange(value);
      if (is(SPEED_RANGE_CHARACTERISTIC)) rangeTexts << trainer->readSpeedRange(value);
      if (is(RESISTANCE_RANGE_CHARACTERISTIC)) rangeTexts << trainer->readResistanceRange(value);
      if (is(INCLINATION_RANGE_CHARACTERISTIC)) rangeTexts << trainer->readInclinationRange(value);
    }
    if (power && power->isDevice(sender) &&
        (is(PW_MEASUREMENT_CHARACTERISTIC) || is(INDOOR_BIKE_DATA_CHARACTERISTIC) || is(ROWER_DATA_CHARACTERISTIC))) {
      watts.push_back(power->getWatt(date, value));
      cadences.push_back(power->getRPM(date, value, false));
      balances.push_back(power->getBalance(value));
    }
  }
};

// The simulated world, the queue and the manager over the given device
// connections (and send-logs trail, which may be null). The connections and
// the trail must outlive the rig.
struct TSimQueueRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TBluetoothLEService service;
  std::unique_ptr<TMyBluetoothManager> manager;

  // strict: the simulated backend keeps QtBluetooth's rules.
  TSimQueueRig(IBleDeviceConnections& connections, ISendLogs* sendLogs,
               std::function<std::vector<TMyBluetoothLE*>()> writeResultDevices, bool strict = false)
      : service(clock, {&connections, nullptr, sendLogs}) {
    sim.setStrict(strict);
    TBleManagerPorts ports;
    ports.connections = &connections;
    ports.sendLogs = sendLogs;
    ports.writeResultDevices = std::move(writeResultDevices);
    manager = std::make_unique<TMyBluetoothManager>(&sim, &service, ports);
    sim.setEnabled(true);
    TMyBluetoothLE::clearDiscoveredServicesList();
    // A write waits for its result while the simulated world moves on.
    clock.setSleepHook([this](int) { sim.tick(); });
  }
  ~TSimQueueRig() {
    clock.setSleepHook({});
    service.stop();
  }

  template <class T>
  T* add(std::unique_ptr<T> peripheral) {
    T* p = sim.addPeripheral(std::move(peripheral));
    sim.startScan(1000, {});
    manager->addDiscovered(p);
    return p;
  }
};

// Members the rig's base needs built first.
struct TRideRigPorts {
  TDispatchingConnections connections;
  TFakeSendLogs sendLogs;
};

struct TRideRig : TRideRigPorts, TSimQueueRig {
  explicit TRideRig(bool strict = false)
      : TSimQueueRig(
            connections, &sendLogs,
            [this] { return std::vector<TMyBluetoothLE*>{connections.trainer, connections.power}; }, strict) {}

  std::unique_ptr<TBluetoothLETrainer> trainer(TSimPeripheral* p, TProvider provider, const QString& sport = "Road") {
    auto t = std::make_unique<TBluetoothLETrainer>(manager.get(), p->identifier(), QString(), nullptr, provider);
    t->sportType = sport;
    t->riderWeight = 700;
    connections.trainer = t.get();
    return t;
  }
  std::unique_ptr<TBluetoothLEPower> power(TSimPeripheral* p, const QString& sport = "Road") {
    auto w = std::make_unique<TBluetoothLEPower>(manager.get(), p->identifier(), QString(), nullptr,
                                                 TProvider::STANDARD);
    w->sportType = sport;
    connections.power = w.get();
    return w;
  }
  // The link of p drops as the backend reports it.
  void drop(TSimPeripheral* p) {
    p->faults.disconnectAtMs = clock.nowMs();
    run();
  }
  // Delivers pending events and processes the queue, for ms of simulated time.
  void run(qint64 ms = 0) {
    for (qint64 t = 0; t <= ms; t += 250) {
      sim.tick();
      service.drain();
      if (t + 250 <= ms) clock.advance(250);
    }
  }
};

// A peripheral with exactly the GATT table a test names: each service with
// its characteristics (notifying ones get a configuration descriptor).
class TSimGattTable : public TSimPeripheral {
public:
  struct TChar {
    QUuid uuid;
    TBleProperties props;
    QByteArray value = QByteArray(6, '\0');  // what a read answers
  };
  struct TService {
    QUuid uuid;
    std::vector<TChar> chars;
  };
  TSimGattTable(quint64 address, const std::vector<TService>& table) : TSimPeripheral(address, "Table", {}) {
    for (const TService& s : table) {
      TBleService* service = addService(s.uuid);
      for (const TChar& c : s.chars) {
        if (c.props & (bpNotify | bpIndicate)) addNotifying(service, c.uuid, c.props);
        else service->addCharacteristic(c.uuid, c.props)->setValue(c.value);
      }
    }
  }

protected:
  void step(qint64, std::vector<TSimEvent>&) override {}
};
