// The module's factory: the one function the program looks up after loading
// "spindora-ant.so" (platform/modules/device_modules.h).

#include "platform/ant/libusb_ant_transport.h"
#include "platform/modules/device_modules.h"

namespace {

class TLibusbAntModule final : public IAntModule {
public:
  std::unique_ptr<TAntTransport> createUsbTransport() override { return std::make_unique<TLibusbAntTransport>(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IAntModule* spindoraAntModule(int version) {
  if (version != kAntModuleVersion) return nullptr;
  static TLibusbAntModule module;
  return &module;
}
