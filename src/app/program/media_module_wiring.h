#pragma once
// Where the program's media engine comes from: the media module
// ("spindora-media.so"), loaded the first time a player, a measurement, a
// video view or the microphone is wanted. A missing or broken module is
// logged once; the players then fail their openings with the reason, the
// video panel shows it, the microphone is reported as unavailable, and the
// rest of the program runs on.

#include "media/engine/media_engine.h"

#include <memory>

class IMicBackend;
class IMediaModule;
class TModuleLoader;

// Fills the media engine's port with the module of this program; factory is
// handed to the engine once it is loaded.
void installMediaModule(IMediaEngine::TKeepAwakeFactory keepAwake);

// The module from loader (tests hand in a loader of their own); nullptr with
// a log line when the module is missing, has no entry or was built for
// another version.
IMediaModule* mediaModuleFrom(TModuleLoader& loader);

// The microphone: the simulated backend, or SDL2's through the module, which
// is loaded at the backend's first call.
std::unique_ptr<IMicBackend> createProgramMicBackend(bool simulated);
