/*
 * Supplies the program's media engine and microphone from one shared module, loaded at the first
 * demand. Engine requests and microphone calls both go through mediaModule(), so whichever comes
 * first does the loading and the other gets the same result. A failed load leaves a null module:
 * the engine source then returns null with an error text beside it, and the microphone answers
 * with false, zero or empty lists.
 */
#include "app/program/media_module_wiring.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"
#include "media/module/media_module.h"
#include "platform/audio/mic_backend.h"
#include "platform/audio/sim_mic_backend.h"
#include "platform/modules/module_loader.h"

#include <mutex>

namespace {

struct TLoadedMediaModule {
  TModuleLoader loader{"spindora-media.so", TModuleLoader::defaultFolders()};
  std::once_flag once;
  IMediaModule* module = nullptr;
};

// The local static is built at the first call, and the language makes that safe when several
// threads arrive together.
TLoadedMediaModule& loaded() {
  static TLoadedMediaModule instance;
  return instance;
}

// Loads the module once, from whichever thread asks first.
IMediaModule* mediaModule() {
  TLoadedMediaModule& media = loaded();
  // Threads that arrive during the load wait here until it is done. A null result is kept as well,
  // so a failed load is neither repeated nor logged again.
  std::call_once(media.once, [&media] { media.module = mediaModuleFrom(media.loader); });
  return media.module;
}

// An empty loader error is taken to mean that the file was loaded but its entry refused the
// version.
QString mediaModuleError() {
  const TModuleLoader& loader = loaded().loader;
  return loader.error().isEmpty() ? QStringLiteral("built for another version of the program")
                                  : loader.error();
}

// SDL2's microphone, taken from the module at the first call; without the
// module the sound library counts as missing.
class TModuleMicBackend final : public IMicBackend {
public:
  // backend() has to stand first in these conditions, because it is the call that fills backend_.
  bool available() override { return backend() && backend_->available(); }
  std::vector<TMicDevice> outputDevices() override {
    return backend() ? backend_->outputDevices() : std::vector<TMicDevice>{};
  }
  bool init(int outputDevice) override { return backend() && backend_->init(outputDevice); }
  // free, recordFree and stop test backend_ itself instead of calling backend(), so cleaning up
  // never loads the module.
  void free() override {
    if (backend_) backend_->free();
  }
  std::vector<TMicDevice> recordingDevices() override {
    return backend() ? backend_->recordingDevices() : std::vector<TMicDevice>{};
  }
  bool recordInit(int source) override { return backend() && backend_->recordInit(source); }
  bool recordStart() override { return backend() && backend_->recordStart(); }
  void recordFree() override {
    if (backend_) backend_->recordFree();
  }
  double inputVolume() override { return backend() ? backend_->inputVolume() : 0.0; }
  bool setInputVolume(double volume) override { return backend() && backend_->setInputVolume(volume); }
  bool play() override { return backend() && backend_->play(); }
  void stop() override {
    if (backend_) backend_->stop();
  }

private:
  IMicBackend* backend() {
    if (!tried_) {
      // Set before the attempt, so that a module without a microphone is asked only once.
      tried_ = true;
      if (IMediaModule* module = mediaModule()) backend_ = module->createMicBackend();
    }
    return backend_.get();
  }

  bool tried_ = false;
  std::unique_ptr<IMicBackend> backend_;
};

}  // namespace

IMediaModule* mediaModuleFrom(TModuleLoader& loader) {
  auto entry = reinterpret_cast<TMediaModuleEntry>(loader.resolve(kMediaModuleEntry));
  if (!entry) return nullptr;
  // The entry gets the version this program was built with and answers null if it does not fit.
  IMediaModule* module = entry(kMediaModuleVersion);
  if (!module) mlog::error("Module " + loader.path() + " was built for another version of the program");
  return module;
}

void installMediaModule(IMediaEngine::TKeepAwakeFactory keepAwake) {
  installMediaEngineSource(
      [keepAwake]() -> IMediaEngine* {
        IMediaModule* module = mediaModule();
        if (!module) return nullptr;
        IMediaEngine& engine = module->engine();
        // Set before the engine is handed out, so no caller gets it without the keep-awake
        // factory.
        engine.setKeepAwakeFactory(keepAwake);
        return &engine;
      },
      [] { return mediaModuleError(); });
}

std::unique_ptr<IMicBackend> createProgramMicBackend(bool simulated) {
  if (simulated) return std::make_unique<TSimMicBackend>();
  return std::make_unique<TModuleMicBackend>();
}
