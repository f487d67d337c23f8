#pragma once
// The decoder's frame as the views read it (TAVPicture, video_view.h). The
// engine's side only: it reads FFmpeg's frame.

#include "media/engine/video_view.h"

struct AVFrame;

// The picture of frame (an empty one for nullptr). decoderBgra: the
// decoder's own pixel format is BGRA, whose alpha bytes the views do not
// show.
TAVPicture avPicture(const AVFrame* frame, bool decoderBgra = false);
