#pragma once
// FFmpeg's pixel formats as SDL's texture formats, and SDL's YUV conversion
// for a picture: constants of both libraries' headers only, no calls. The
// media module's side (the SDL view's drawing, TSDLFrameRenderer).

#include "media/engine/video_view.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <SDL.h>

#include <cstdint>

namespace sdl_formats {

struct TSdlFormatRow {
  AVPixelFormat av;
  uint32_t sdl;
};

// FFmpeg's formats as named for little-endian machines.
inline constexpr TSdlFormatRow kSdlFormatTable[] = {
    {AV_PIX_FMT_RGB8, SDL_PIXELFORMAT_RGB332},     {AV_PIX_FMT_RGB444LE, SDL_PIXELFORMAT_RGB444},
    {AV_PIX_FMT_RGB555LE, SDL_PIXELFORMAT_RGB555}, {AV_PIX_FMT_BGR555LE, SDL_PIXELFORMAT_BGR555},
    {AV_PIX_FMT_RGB565LE, SDL_PIXELFORMAT_RGB565}, {AV_PIX_FMT_BGR565LE, SDL_PIXELFORMAT_BGR565},
    {AV_PIX_FMT_RGB24, SDL_PIXELFORMAT_RGB24},     {AV_PIX_FMT_BGR24, SDL_PIXELFORMAT_BGR24},
    {AV_PIX_FMT_BGR0, SDL_PIXELFORMAT_RGB888},     {AV_PIX_FMT_RGB0, SDL_PIXELFORMAT_BGR888},
    {AV_PIX_FMT_0BGR, SDL_PIXELFORMAT_RGBX8888},   {AV_PIX_FMT_0RGB, SDL_PIXELFORMAT_BGRX8888},
    {AV_PIX_FMT_BGRA, SDL_PIXELFORMAT_ARGB8888},   {AV_PIX_FMT_ABGR, SDL_PIXELFORMAT_RGBA8888},
    {AV_PIX_FMT_RGBA, SDL_PIXELFORMAT_ABGR8888},   {AV_PIX_FMT_ARGB, SDL_PIXELFORMAT_BGRA8888},
    {AV_PIX_FMT_YUV420P, SDL_PIXELFORMAT_IYUV},    {AV_PIX_FMT_YUYV422, SDL_PIXELFORMAT_YUY2},
    {AV_PIX_FMT_UYVY422, SDL_PIXELFORMAT_UYVY},
};

// SDL's texture format for an FFmpeg pixel format (SDL_PixelFormatEnum),
// SDL_PIXELFORMAT_UNKNOWN when the table has none; blend: drawn with alpha
// blending.
inline uint32_t pixelFormat(int avFormat, bool& blend) {
  blend = avFormat == AV_PIX_FMT_RGB32 || avFormat == AV_PIX_FMT_RGB32_1 ||
          avFormat == AV_PIX_FMT_BGR32 || avFormat == AV_PIX_FMT_BGR32_1;
  for (const TSdlFormatRow& row : kSdlFormatTable)
    if (row.av == avFormat) return row.sdl;
  blend = false;
  return SDL_PIXELFORMAT_UNKNOWN;
}
// SDL's YUV conversion mode for the picture (SDL_YUV_CONVERSION_MODE).
inline int yuvConversionMode(const TAVPicture& frame) {
  if (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUYV422 ||
      frame.format == AV_PIX_FMT_UYVY422) {
    if (frame.colorRange == AVCOL_RANGE_JPEG) return SDL_YUV_CONVERSION_JPEG;
    if (frame.colorSpace == AVCOL_SPC_BT709) return SDL_YUV_CONVERSION_BT709;
    if (frame.colorSpace == AVCOL_SPC_BT470BG || frame.colorSpace == AVCOL_SPC_SMPTE170M)
      return SDL_YUV_CONVERSION_BT601;
  }
  return SDL_YUV_CONVERSION_AUTOMATIC;
}

}  // namespace sdl_formats
