#pragma once
// The device connections over simulated devices: the backend, the queue, the
// manager, the deviceSlots with their pending labels, the riders' grids and the
// notification processing. Power devices are set up against simulated
// peripherals and put into deviceSlots; notifications are handed in directly or
// come from the peripherals through the queue.

#include "app/connections/device_connections.h"
#include "app/connections/device_slots.h"
#include "app/connections/ble_search_state.h"
#include "app/connections/notification_processor.h"
#include "ble_fakes.h"
#include "devices/ble_bytes.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/my_bluetooth_manager.h"
#include "platform/ble/sim_ble_backend.h"
#include "platform/ble/sim_peripherals.h"
#include "platform/ble/sim_trainers.h"

#include <gtest/gtest.h>

#include <memory>

struct TSlotsRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TUpdateLabelList labels;
  TRiderGrid grid1, grid2;
  TDeviceSlots deviceSlots{labels, [](int, const QString& text) { return text; }};
  TNotificationProcessor processor{deviceSlots, labels, grid1, grid2};
  TDeviceConnections connections{processor};
  TFakeSendLogs sendLogs;
  TBluetoothLEService service{clock, {&connections, nullptr, &sendLogs}};
  std::unique_ptr<TMyBluetoothManager> manager;
  std::unique_ptr<TBleSearchState> searchState;

  TSlotsRig() {
    TBleManagerPorts ports;
    ports.connections = &connections;
    ports.sendLogs = &sendLogs;
    ports.status = deviceSlots.statusSink();
    manager = std::make_unique<TMyBluetoothManager>(&sim, &service, ports);
    sim.setEnabled(true);
    TMyBluetoothLE::clearDiscoveredServicesList();
    searchState = std::make_unique<TBleSearchState>(*manager);
    processor.manager = manager.get();
    processor.searchState = searchState.get();
    deviceSlots.setManager(manager.get());
  }
  ~TSlotsRig() {
    service.stop();
    deviceSlots.releaseAll();
  }

  template <class T>
  T* add(std::unique_ptr<T> peripheral) {
    T* p = sim.addPeripheral(std::move(peripheral));
    sim.startScan(1000, {});
    manager->addDiscovered(p);
    return p;
  }
  // A power device object set up on p and put into the slot.
  TBluetoothLEPower* connect(int rider, TSlotKind kind, TSimPeripheral* p) {
    auto device = std::make_unique<TBluetoothLEPower>(manager.get(), p->identifier(),
                                                      TDeviceSlots::controls(rider, kind).statusLabel,
                                                      deviceSlots.statusSink(), TProvider::STANDARD);
    device->sportType = "Road";
    device->speedCalculator = std::make_unique<TMySpeedCalculator>();
    device->speedCalculator->setRider(750, 1800, true, false, false, 250);
    device->speedCalculator->setGradeHeight(0, 0);
    EXPECT_TRUE(device->GetServiceAndCharacteristics());
    TBluetoothLEPower* raw = device.get();
    deviceSlots.setDevice(rider, kind, std::move(device));
    return raw;
  }
  // A device object of any driver set up on p and put into the slot.
  template <class T>
  T* connectAs(int rider, TSlotKind kind, TSimPeripheral* p) {
    auto device = std::make_unique<T>(manager.get(), p->identifier(),
                                      TDeviceSlots::controls(rider, kind).statusLabel,
                                      deviceSlots.statusSink(), TProvider::STANDARD);
    EXPECT_TRUE(device->GetServiceAndCharacteristics());
    T* raw = device.get();
    deviceSlots.setDevice(rider, kind, std::move(device));
    return raw;
  }
  // One notification of p as the queue hands it over; the clock moves 1 s.
  void notify(TBleDevice* p, const QUuid& characteristic, const QByteArray& bytes, int status = 0) {
    TBleNotification n;
    n.device = p;
    n.identifier = p ? p->identifier() : QString("0000000000FF");
    n.characteristic = characteristic;
    n.characteristicName = "Characteristic";
    n.bytes = bytes;
    n.status = status;
    n.timeMs = clock.nowMs();
    processor.processBLECharacteristicRead(n);
    clock.advance(1000);
  }
  QString cellText(int rider, TRiderGrid::TColumn column, TRiderGrid::TRow row = TRiderGrid::current) {
    return (rider == 1 ? grid1 : grid2).get(column, row).textX;
  }
};

// Records as the devices send them.
inline QByteArray cyclingPower(int watt, int balance = -1, int cranks = -1, int time = 0) {
  QByteArray b;
  TBleBytes::putU16(b, (balance >= 0 ? 0x01 : 0) | (cranks >= 0 ? 0x20 : 0));
  TBleBytes::putU16(b, watt);
  if (balance >= 0) TBleBytes::putU8(b, balance);
  if (cranks >= 0) {
    TBleBytes::putU16(b, cranks);
    TBleBytes::putU16(b, time);
  }
  return b;
}
// Indoor Bike Data: speed (0.01 km/h), cadence (0.5 rpm) when given, power when given.
inline QByteArray indoorBike(int watt, int rpm, double kmh = 30) {
  QByteArray b;
  TBleBytes::putU16(b, (rpm >= 0 ? 0x04 : 0) | (watt >= 0 ? 0x40 : 0));
  TBleBytes::putU16(b, int(kmh * 100));
  if (rpm >= 0) TBleBytes::putU16(b, rpm * 2);
  if (watt >= 0) TBleBytes::putU16(b, watt);
  return b;
}
// Rower Data with stroke rate and count, pace (s per 500 m) and power.
inline QByteArray rowerRecord(int paceSeconds, int watt) {
  QByteArray b;
  TBleBytes::putU16(b, 0x28);
  TBleBytes::putU8(b, 52);
  TBleBytes::putU16(b, 10);
  TBleBytes::putU16(b, paceSeconds);
  TBleBytes::putU16(b, watt);
  return b;
}
// Treadmill Data with the belt speed (0.01 km/h).
inline QByteArray treadmillRecord(double kmh) {
  QByteArray b;
  TBleBytes::putU16(b, 0x00);
  TBleBytes::putU16(b, int(kmh * 100));
  return b;
}
