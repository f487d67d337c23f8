#pragma once
// The media module ("spindora-media.so"): the player engine over FFmpeg and
// SDL2/SDL2_mixer, the SDL view's drawing and the microphone over SDL2. The
// program links none of these libraries; it loads the module the first time
// a player, a measurement, a video view or the microphone is wanted, and
// reaches it only through these interfaces.

#include <memory>

class IMediaEngine;
class IMicBackend;

class IMediaModule {
public:
  virtual ~IMediaModule() = default;
  // The engine; it lives as long as the program.
  virtual IMediaEngine& engine() = 0;
  // The microphone over SDL2's capture and playback devices.
  virtual std::unique_ptr<IMicBackend> createMicBackend() = 0;
};

// The module's one exported function: the module when it was built against
// these interfaces (version), else nullptr.
constexpr int kMediaModuleVersion = 2;
constexpr const char* kMediaModuleEntry = "spindoraMediaModule";
using TMediaModuleEntry = IMediaModule* (*)(int version);
