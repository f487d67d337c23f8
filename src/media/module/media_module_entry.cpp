/*
 * Implements the module's exported entry, which checks the interface version before it hands out
 * the engine and new microphone backends.
 */
#include "media/engine/ff_media_engine.h"
#include "media/module/media_module.h"
#include "platform/audio/sdl_mic_backend.h"

namespace {

class TMediaModule final : public IMediaModule {
public:
  IMediaEngine& engine() override { return ffmpegMediaEngine(); }
  std::unique_ptr<IMicBackend> createMicBackend() override { return std::make_unique<TSdlMicBackend>(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IMediaModule* spindoraMediaModule(int version) {
  if (version != kMediaModuleVersion) return nullptr;
  // Built on the first matching call and kept as a static, so callers must not delete it.
  static TMediaModule module;
  return &module;
}
