/*
 * Puts a Bluetooth LE backend and an ANT+ transport in front of implementations that live in
 * shared libraries, loading each library when something first needs it. TDeviceModuleAccess gets
 * the library's entry function from a TModuleLoader, calls it with the program's interface version
 * and keeps the module object it returns. TModuleBleBackend and TModuleAntTransport take their
 * module from such an access, let it make the real backend or transport, and forward calls to
 * that. Bluetooth events travel the other way: the wrapper is the inner backend's listener and
 * passes them to its own.
 */
#include "platform/modules/device_modules.h"

#include "foundation/mlog.h"
#include "platform/modules/module_loader.h"

#include <stdexcept>

template <class Module>
TDeviceModuleAccess<Module>::TDeviceModuleAccess(QString fileName, const char* entry, int version,
                                                 QStringList folders)
    : loader_(std::make_unique<TModuleLoader>(std::move(fileName), std::move(folders))),
      entry_(entry),
      version_(version) {}

// Defined here because the header only forward-declares TModuleLoader, and unique_ptr needs the
// complete type to delete it.
template <class Module>
TDeviceModuleAccess<Module>::~TDeviceModuleAccess() = default;

template <class Module>
Module* TDeviceModuleAccess<Module>::module() {
  // Held through the whole load: TModuleLoader has no lock of its own, and a second thread waits
  // here until the first one's result is known.
  std::lock_guard lock(mutex_);
  if (tried_) return module_;
  // Set before the attempt, so that the early return for a missing entry function also counts as
  // the one try.
  tried_ = true;
  using TEntry = Module* (*)(int);
  // The loader returns an untyped address and nothing checks the signature: TEntry must keep
  // matching the entry types declared in the header.
  auto entry = reinterpret_cast<TEntry>(loader_->resolve(entry_));
  if (!entry) return nullptr;
  module_ = entry(version_);
  if (!module_) mlog::error("Module " + loader_->path() + " was built for another version of the program");
  return module_;
}

template <class Module>
QString TDeviceModuleAccess<Module>::error() {
  std::lock_guard lock(mutex_);
  // Empty before the first attempt too, so a caller asks for the reason only after module() has
  // returned nullptr.
  if (!tried_ || module_) return {};
  // A module that refuses the version was itself loaded and resolved without trouble, so the
  // loader has no error to give; its empty text stands for that case.
  return loader_->error().isEmpty() ? QStringLiteral("built for another version of the program")
                                    : loader_->error();
}

// The member templates are defined in this file only, so other files link against these two
// instantiations. Another module type needs its own line here.
template class TDeviceModuleAccess<IBluetoothModule>;
template class TDeviceModuleAccess<IAntModule>;

TBluetoothModuleAccess& programBluetoothModule() {
  // Built at the first call, with the folders of that moment: defaultFolders() includes the
  // installation's folder only when a QCoreApplication already exists.
  static TBluetoothModuleAccess access("spindora-bluetooth.so", kBluetoothModuleEntry, kBluetoothModuleVersion,
                                       TModuleLoader::defaultFolders());
  return access;
}

TAntModuleAccess& programAntModule() {
  static TAntModuleAccess access("spindora-ant.so", kAntModuleEntry, kAntModuleVersion,
                                 TModuleLoader::defaultFolders());
  return access;
}

// Has its own loader and its own single attempt, so a failure here leaves programBluetoothModule()
// unaffected.
std::unique_ptr<TBluetoothModuleAccess> bluetoothModuleIn(QStringList folders) {
  return std::make_unique<TBluetoothModuleAccess>("spindora-bluetooth.so", kBluetoothModuleEntry,
                                                  kBluetoothModuleVersion, std::move(folders));
}

std::unique_ptr<TAntModuleAccess> antModuleIn(QStringList folders) {
  return std::make_unique<TAntModuleAccess>("spindora-ant.so", kAntModuleEntry, kAntModuleVersion,
                                            std::move(folders));
}

// --- Bluetooth ---

TModuleBleBackend::TModuleBleBackend(TBluetoothModuleAccess& access, int timeoutMs)
    : access_(access), timeoutMs_(timeoutMs) {}

TModuleBleBackend::~TModuleBleBackend() {
  // No event of the module's backend may reach this one while it goes.
  if (inner_) inner_->setListener(nullptr);
}

bool TModuleBleBackend::loaded() {
  std::lock_guard lock(mutex_);
  return inner_ != nullptr;
}

// Makes the module's backend on the first call and returns the kept result afterwards. Callers use
// the raw pointer after the lock is released; that works because inner_ is set at most once and
// stays until destruction.
TBleBackend* TModuleBleBackend::inner() {
  std::lock_guard lock(mutex_);
  if (!tried_) {
    tried_ = true;
    if (IBluetoothModule* module = access_.module()) {
      inner_ = module->createBackend(timeoutMs_);
      inner_->setListener(this);
    } else {
      // Logged once for this backend, since tried_ is already set; later calls just get nullptr.
      mlog::connectionsError("Bluetooth LE: no adapter can be used, the Bluetooth module is missing or broken (" +
                             access_.error() + ")");
    }
  }
  return inner_.get();
}

TBleAdapterState TModuleBleBackend::adapterState() {
  TBleBackend* b = inner();
  return b ? b->adapterState() : TBleAdapterState::noAdapter;
}

bool TModuleBleBackend::isEnabled() {
  TBleBackend* b = inner();
  return b && b->isEnabled();
}

bool TModuleBleBackend::setEnabled(bool enabled) {
  TBleBackend* b = inner();
  return b && b->setEnabled(enabled);
}

bool TModuleBleBackend::startScan(int timeoutMs, const QList<QUuid>& serviceFilter) {
  TBleBackend* b = inner();
  return b && b->startScan(timeoutMs, serviceFilter);
}

// Goes through inner() like the requests above, so even a cancel with no scan before it loads the
// module.
void TModuleBleBackend::cancelScan() {
  if (TBleBackend* b = inner()) b->cancelScan();
}

void TModuleBleBackend::refreshCache() {
  if (TBleBackend* b = inner()) b->refreshCache();
}

TBleDevice* TModuleBleBackend::device(const QString& identifier) {
  TBleBackend* b = inner();
  return b ? b->device(identifier) : nullptr;
}

bool TModuleBleBackend::subscribe(TBleDevice* device, TBleCharacteristic* charact) {
  TBleBackend* b = inner();
  return b && b->subscribe(device, charact);
}

bool TModuleBleBackend::unsubscribe(TBleDevice* device, TBleCharacteristic* charact) {
  TBleBackend* b = inner();
  return b && b->unsubscribe(device, charact);
}

bool TModuleBleBackend::read(TBleDevice* device, TBleCharacteristic* charact) {
  TBleBackend* b = inner();
  return b && b->read(device, charact);
}

bool TModuleBleBackend::write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
                              bool withResponse) {
  TBleBackend* b = inner();
  return b && b->write(device, charact, value, withResponse);
}

void TModuleBleBackend::onDeviceDiscovered(TBleDevice* device) {
  deliverEvent([device](IBleListener& l) { l.onDeviceDiscovered(device); });
}

void TModuleBleBackend::onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact, int gattStatus,
                                             const QByteArray& value) {
  // The lambda refers to this method's parameters, so it is valid only until the method returns
  // and must not be kept for later. The same holds for the other events that capture by reference.
  deliverEvent([&](IBleListener& l) { l.onCharacteristicRead(device, charact, gattStatus, value); });
}

void TModuleBleBackend::onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact, int gattStatus) {
  deliverEvent([&](IBleListener& l) { l.onCharacteristicWrite(device, charact, gattStatus); });
}

void TModuleBleBackend::onDescriptorRead(TBleDevice* device, TBleDescriptor* descriptor, int gattStatus,
                                         const QByteArray& value) {
  deliverEvent([&](IBleListener& l) { l.onDescriptorRead(device, descriptor, gattStatus, value); });
}

void TModuleBleBackend::onDisconnected(TBleDevice* device) {
  deliverEvent([device](IBleListener& l) { l.onDisconnected(device); });
}

void TModuleBleBackend::onServicesDiscovered(TBleDevice* device, const std::vector<TBleService*>& services) {
  deliverEvent([&](IBleListener& l) { l.onServicesDiscovered(device, services); });
}

// --- ANT+ ---

bool TModuleAntTransport::open() {
  // Made once and kept across close(), so a later open() reuses the same transport.
  if (!inner_) {
    IAntModule* module = access_.module();
    if (!module) {
      // No flag is kept here: each open() without a module asks the access again, which repeats
      // its answer without a new load, and writes this line again.
      mlog::connectionsError("ANT+: no ANT USB stick can be used, the ANT module is missing or broken (" +
                             access_.error() + ")");
      return false;
    }
    inner_ = module->createUsbTransport();
  }
  return inner_->open();
}

void TModuleAntTransport::close() {
  if (inner_) inner_->close();
}

void TModuleAntTransport::write(const QByteArray& frame) {
  // Catches only a write before the module made its transport. After a close() or a failed inner
  // open(), inner_ is still set and the call goes through to it.
  if (!inner_) throw std::runtime_error("ANT+: the stick is not open");
  inner_->write(frame);
}

QByteArray TModuleAntTransport::read(int timeoutMs) {
  if (!inner_) throw std::runtime_error("ANT+: the stick is not open");
  return inner_->read(timeoutMs);
}
