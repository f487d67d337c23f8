#pragma once
// The engine over FFmpeg and SDL: what the media module hands the program,
// and what the engine's own tests use directly.

#include "media/engine/media_engine.h"

IMediaEngine& ffmpegMediaEngine();
