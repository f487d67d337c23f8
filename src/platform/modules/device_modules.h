#pragma once
// The device back ends the program loads on first use instead of linking
// them: the Bluetooth LE adapter over Qt Bluetooth (BlueZ over D-Bus,
// "spindora-bluetooth.so", src/platform/ble) and the ANT+ USB stick over
// libusb ("spindora-ant.so", src/platform/ant). A start that connects no
// device loads neither. Without a module the log says why once, the
// adapter counts as absent (no adapter, no stick) and the rest of the
// program runs: simulated devices and the other back end stay usable.

#include "platform/ant/ant_transport.h"
#include "platform/ble/ble_backend.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class TModuleLoader;

class IBluetoothModule {
public:
  virtual ~IBluetoothModule() = default;
  // The adapter's backend; timeoutMs bounds every hand-over and wait.
  virtual std::unique_ptr<TBleBackend> createBackend(int timeoutMs) = 0;
};

class IAntModule {
public:
  virtual ~IAntModule() = default;
  // The pipe to the first ANT USB stick, claimed by open().
  virtual std::unique_ptr<TAntTransport> createUsbTransport() = 0;
};

constexpr int kBluetoothModuleVersion = 1;
constexpr const char* kBluetoothModuleEntry = "spindoraBluetoothModule";
using TBluetoothModuleEntry = IBluetoothModule* (*)(int version);
constexpr int kAntModuleVersion = 1;
constexpr const char* kAntModuleEntry = "spindoraAntModule";
using TAntModuleEntry = IAntModule* (*)(int version);

// A module as the program reaches it: loaded at the first call from any
// thread (the Bluetooth service thread, the ANT connector), not tried again
// after a failure.
template <class Module>
class TDeviceModuleAccess {
public:
  TDeviceModuleAccess(QString fileName, const char* entry, int version, QStringList folders);
  ~TDeviceModuleAccess();
  Module* module();
  // Why module() gave nullptr, as the rider reads it.
  QString error();

private:
  std::mutex mutex_;
  std::unique_ptr<TModuleLoader> loader_;
  const char* entry_;
  int version_;
  bool tried_ = false;
  Module* module_ = nullptr;
};

using TBluetoothModuleAccess = TDeviceModuleAccess<IBluetoothModule>;
using TAntModuleAccess = TDeviceModuleAccess<IAntModule>;
// The program's, over the module folders of a program started now.
TBluetoothModuleAccess& programBluetoothModule();
TAntModuleAccess& programAntModule();
// Accesses over other folders (tests).
std::unique_ptr<TBluetoothModuleAccess> bluetoothModuleIn(QStringList folders);
std::unique_ptr<TAntModuleAccess> antModuleIn(QStringList folders);

// The adapter's backend, made by the module at the first call that needs
// the adapter (setListener does not). Without the module: no adapter,
// every request refused. Events of the module's backend reach this
// backend's listener.
class TModuleBleBackend final : public TBleBackend, private IBleListener {
public:
  explicit TModuleBleBackend(TBluetoothModuleAccess& access = programBluetoothModule(), int timeoutMs = 10000);
  ~TModuleBleBackend() override;

  QString backendName() const override { return QStringLiteral("QtBluetooth"); }
  TBleAdapterState adapterState() override;
  bool isEnabled() override;
  bool setEnabled(bool enabled) override;
  bool startScan(int timeoutMs, const QList<QUuid>& serviceFilter) override;
  void cancelScan() override;
  void refreshCache() override;
  TBleDevice* device(const QString& identifier) override;
  bool subscribe(TBleDevice* device, TBleCharacteristic* charact) override;
  bool unsubscribe(TBleDevice* device, TBleCharacteristic* charact) override;
  bool read(TBleDevice* device, TBleCharacteristic* charact) override;
  bool write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
             bool withResponse) override;

  // Whether the module's backend has been made (tests: the start made none).
  bool loaded();

private:
  TBleBackend* inner();

  void onDeviceDiscovered(TBleDevice* device) override;
  void onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact, int gattStatus,
                            const QByteArray& value) override;
  void onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact, int gattStatus) override;
  void onDescriptorRead(TBleDevice* device, TBleDescriptor* descriptor, int gattStatus,
                        const QByteArray& value) override;
  void onDisconnected(TBleDevice* device) override;
  void onServicesDiscovered(TBleDevice* device, const std::vector<TBleService*>& services) override;

  TBluetoothModuleAccess& access_;
  int timeoutMs_;
  std::mutex mutex_;
  bool tried_ = false;
  std::unique_ptr<TBleBackend> inner_;
};

// The ANT USB stick's pipe from the module, made at the first open();
// without the module open() fails with the module's reason in the log.
class TModuleAntTransport final : public TAntTransport {
public:
  explicit TModuleAntTransport(TAntModuleAccess& access = programAntModule()) : access_(access) {}
  bool open() override;
  void close() override;
  void write(const QByteArray& frame) override;
  QByteArray read(int timeoutMs) override;

private:
  TAntModuleAccess& access_;
  std::unique_ptr<TAntTransport> inner_;
};
