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

struct TSensorRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TFakeConnections connections;
  TBluetoothLEService service{clock, {&connections, nullptr, nullptr}};
  std::unique_ptr<TMyBluetoothManager> manager;

  TSensorRig() {
    TBleManagerPorts ports;
    ports.connections = &connections;
    manager = std::make_unique<TMyBluetoothManager>(&sim, &service, ports);
    sim.setEnabled(true);
    TMyBluetoothLE::clearDiscoveredServicesList();
  }
  ~TSensorRig() { service.stop(); }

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
