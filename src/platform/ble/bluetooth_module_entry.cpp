// The module's factory: the one function the program looks up after loading
// "spindora-bluetooth.so" (platform/modules/device_modules.h).

#include "platform/ble/qt_ble_backend.h"
#include "platform/modules/device_modules.h"

namespace {

class TQtBluetoothModule final : public IBluetoothModule {
public:
  std::unique_ptr<TBleBackend> createBackend(int timeoutMs) override {
    return std::make_unique<TQtBleBackend>(timeoutMs);
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IBluetoothModule* spindoraBluetoothModule(int version) {
  if (version != kBluetoothModuleVersion) return nullptr;
  static TQtBluetoothModule module;
  return &module;
}
