#pragma once
// Device classes for tests: a sensor that subscribes one measurement (and
// optionally a second characteristic), and a trainer that also writes
// through the queue, in the shape of the real driver classes.

#include "devices/ble_uuids.h"
#include "devices/my_bluetooth_le.h"
#include "devices/my_bluetooth_manager.h"

class TTestSensor : public TMyBluetoothLE {
public:
  using TMyBluetoothLE::TMyBluetoothLE;

  QString kind = "HR";
  int minServices = 1;
  QUuid service = HR_SERVICE;
  QUuid measurement = HR_MEASUREMENT_CHARACTERISTIC;
  QUuid second;  // optional second subscription
  bool tacx = false;
  int reconnected = 0;

  bool GetServiceAndCharacteristics() override {
    if (!prepareServices(kind, kind + "-Device", minServices, skipDiscoverServices)) return false;
    FMeasurementGattCharact = bleDevice->findCharacteristic(service, measurement);
    FMeasurementGattCharact2nd = second.isNull() ? nullptr : bleDevice->findCharacteristic(service, second);
    FBatteryLevelGattCharact = bleDevice->findCharacteristic(BATTERY_SERVICE, BATTERY_LEVEL_CHARACTERISTIC);
    EnableMonitorize(true);
    return true;
  }
  bool skipsSubscription() const override { return tacx; }
  void onReconnected() override { ++reconnected; }
  // Lets tests reach the label helpers' results.
  using TMyBluetoothLE::prepareServices;
};

// An FTMS trainer: Indoor Bike Data as measurement, control-point
// indications as the second subscription, commands through the queue.
class TTestTrainer : public TTestSensor, public IBluetoothLETrainer {
public:
  TTestTrainer(TMyBluetoothManager* manager, const QString& identifier, const QString& label,
               IDeviceStatusSink* window)
      : TTestSensor(manager, identifier, label, window, TProvider::STANDARD) {
    kind = "Trainer";
    minServices = 2;
    service = TRAINER_SERVICE_STANDARD;
    measurement = INDOOR_BIKE_DATA_CHARACTERISTIC;
    second = POWER_WRITE_FTMS;
  }
  bool GetServiceAndCharacteristics() override {
    const bool ok = TTestSensor::GetServiceAndCharacteristics();
    FMeasurementGattCharactWrite = bleDevice->findCharacteristic(TRAINER_SERVICE_STANDARD, POWER_WRITE_FTMS);
    return ok;
  }
  IBluetoothLETrainer* writer() override { return this; }

  TWriterKind writerKind() const override { return TWriterKind::trainer; }
  QString writerClassName() const override { return "TBluetoothLETrainer"; }
  std::atomic<bool>& nextWritePossible() override { return possible_; }
  TBleCharacteristic* writeCharacteristic() const override { return FMeasurementGattCharactWrite; }
  void setLastWriteStr(const QString& s) override {
    std::lock_guard lock(mutex_);
    last_ = s;
  }
  QString lastWriteStr() const override {
    std::lock_guard lock(mutex_);
    return last_;
  }
  void writeValue(const QByteArray& bytes) override {
    if (onWrite) onWrite();
    TBleCharacteristic* c = FMeasurementGattCharactWrite;
    bleManager->ble->write(bleDevice, c, bytes, c->has(bpWrite));
    ++writes;
  }
  // Queues one command as the trainer driver does.
  void command(const QByteArray& bytes) { bleManager->bluetoothLEService->writeValue(bytes, true, this); }

  std::function<void()> onWrite;
  std::atomic<int> writes{0};

private:
  std::atomic<bool> possible_{true};
  mutable std::mutex mutex_;
  QString last_;
};
