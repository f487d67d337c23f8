#pragma once
// A simulated backend with the queue, its clock and the manager, for the
// sensor drivers: decoders get a driver without a device (their clock is
// the queue's), discovery and rides a driver on a simulated peripheral.

#include "ble_fakes.h"
#include "devices/ble_bytes.h"
#include "devices/ble_uuids.h"
#include "devices/my_bluetooth_manager.h"
#include "platform/ble/sim_ble_backend.h"
#include "trainer_test_support.h"  // hex()

#include <memory>

// Records every entry and hands it, with its arrival time and sender, to
// the decoding a test installs, as the main window's processing does.
class TSensorConnections : public TFakeConnections {
public:
  std::function<void(TDateTime, TBleDevice*, const QString& uuid, const QByteArray&)> decode;

  void processBLECharacteristicRead(TDateTime date, TBleDevice* sender, const QString& identifier,
                                    const QString& uuid, const QString& name, const QString& status,
                                    const QByteArray& value, bool success) override {
    TFakeConnections::processBLECharacteristicRead(date, sender, identifier, uuid, name, status, value, success);
    if (decode) decode(date, sender, uuid, value);
  }
};

struct TSensorRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TSensorConnections connections;
  TBluetoothLEService service{clock, {&connections, nullptr, nullptr}};
  std::unique_ptr<TMyBluetoothManager> manager;

  TSensorRig() {
    TBleManagerPorts ports;
    ports.connections = &connections;
    manager = std::make_unique<TMyBluetoothManager>(&sim, &service, ports);
    sim.setEnabled(true);
    TMyBluetoothLE::clearDiscoveredServicesList();
    // A queued write waits for its result while the simulated world moves on.
    clock.setSleepHook([this](int) { sim.tick(); });
  }
  ~TSensorRig() {
    clock.setSleepHook({});
    service.stop();
  }
  // Delivers what is pending and processes the queue, every 250 ms for ms.
  void run(qint64 ms) {
    for (qint64 t = 0; t < ms; t += 250) {
      clock.advance(250);
      sim.tick();
      service.drain();
    }
  }

  // A driver whose decoders are called directly.
  template <class T>
  std::unique_ptr<T> bare() {
    return std::make_unique<T>(manager.get(), "000000000000", nullptr, QString(), TBleWindow{},
                               TProvider::STANDARD);
  }
  // A simulated peripheral, found by a scan and known to the manager.
  template <class T>
  T* add(std::unique_ptr<T> peripheral) {
    T* p = sim.addPeripheral(std::move(peripheral));
    sim.startScan(1000, {});
    manager->addDiscovered(p);
    return p;
  }
  // A driver connected to peripheral p (not yet set up).
  template <class T>
  std::unique_ptr<T> on(TSimPeripheral* p, const QString& label = QString(), IPendingLabels* labels = nullptr) {
    return std::make_unique<T>(manager.get(), p->identifier(), label, TBleWindow{labels, {}}, TProvider::STANDARD);
  }
  TDateTime now() const { return TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(clock.nowMs())); }
};
