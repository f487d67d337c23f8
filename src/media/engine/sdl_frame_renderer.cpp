/*
 * Draws one picture at a time into a memory surface with SDL's software renderer. render() makes
 * the surface and renderer fit the area, clears it to black, uploads the picture into the texture
 * and copies that to the target rectangle. Surface, renderer and texture are kept between calls
 * and rebuilt when the size changes; the texture also follows the pixel format.
 */
#include "media/engine/sdl_frame_renderer.h"

#include "foundation/mlog.h"
#include "media/engine/sdl_pixel_formats.h"

TSDLFrameRenderer::~TSDLFrameRenderer() { releaseRenderer(); }

bool TSDLFrameRenderer::ensureRenderer(int width, int height) {
  // Testing the surface is enough: the failure path below releases both, so a surface left from an
  // earlier call has its renderer.
  if (surface_ && surface_->w == width && surface_->h == height) return true;
  // A texture belongs to the renderer that made it, so a new area size discards the texture too.
  releaseRenderer();
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!surface_ || !renderer_) {
    mlog::error(QString("Initialize SDL Error: ") + SDL_GetError());
    releaseRenderer();
    return false;
  }
  // SDL reads this hint when a texture is created, so it has to be set before reallocTexture runs.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  return true;
}

void TSDLFrameRenderer::releaseRenderer() {
  // The order matters: destroying the renderer also frees its textures, and the renderer draws
  // into the surface until it is gone.
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
}

int TSDLFrameRenderer::reallocTexture(uint32_t format, int width, int height, bool blend) {
  if (texture_) {
    Uint32 current = 0;
    int w = 0, h = 0;
    // A steady stream of equal pictures reuses one texture; only its contents are replaced.
    if (SDL_QueryTexture(texture_, &current, nullptr, &w, &h) == 0 && current == format &&
        w == width && h == height)
      return 0;
    SDL_DestroyTexture(texture_);
  }
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) {
    mlog::error(QString("SDL texture: ") + SDL_GetError());
    return -1;
  }
  ++textureCreations_;
  return SDL_SetTextureBlendMode(texture_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE) < 0 ? -1 : 0;
}

int TSDLFrameRenderer::uploadTexture(const TAVPicture& frame) {
  bool blend = false;
  uint32_t format = sdl_formats::pixelFormat(frame.format, blend);
  if (format == SDL_PIXELFORMAT_UNKNOWN) format = SDL_PIXELFORMAT_ARGB8888;
  if (reallocTexture(format, frame.width, frame.height, blend) < 0) return -1;
  if (format == SDL_PIXELFORMAT_IYUV) {
    const int* l = frame.linesize;
    // All three planes must run the same way, because render() flips the whole texture by the sign
    // of the first line size.
    if (l[0] > 0 && l[1] > 0 && l[2] > 0)
      return SDL_UpdateYUVTexture(texture_, nullptr, frame.data[0], l[0], frame.data[1], l[1],
                                  frame.data[2], l[2]);
    if (l[0] < 0 && l[1] < 0 && l[2] < 0) {
      // Bottom-up planes: from each plane's last line, flipped when drawn.
      const int chroma = (frame.height + 1) / 2;
      // The last line has the lowest address. With height 5 and line size -8, luma starts at data
      // - 32 with pitch 8, and the 3 chroma lines start two lines back.
      return SDL_UpdateYUVTexture(texture_, nullptr, frame.data[0] + l[0] * (frame.height - 1), -l[0],
                                  frame.data[1] + l[1] * (chroma - 1), -l[1],
                                  frame.data[2] + l[2] * (chroma - 1), -l[2]);
    }
    return -1;
  }
  if (frame.linesize[0] < 0)
    return SDL_UpdateTexture(texture_, nullptr, frame.data[0] + frame.linesize[0] * (frame.height - 1),
                             -frame.linesize[0]);
  return SDL_UpdateTexture(texture_, nullptr, frame.data[0], frame.linesize[0]);
}

bool TSDLFrameRenderer::render(const TAVPicture& frame, int width, int height, int x, int y, int w, int h,
                               TPicture& picture) {
  if (!ensureRenderer(width, height)) return false;
  // Filled in before the upload, so a failed upload still leaves the caller the cleared area. The
  // pixels are the surface's own memory, which the next call draws over.
  picture = {static_cast<const uint8_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // The mode is global in SDL, so it is set for each picture before its planes are uploaded.
  SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_MODE(sdl_formats::yuvConversionMode(frame)));
  if (uploadTexture(frame) < 0) {
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_AUTOMATIC);
    return false;
  }
  const SDL_Rect rect{x, y, w, h};
  SDL_RenderCopyEx(renderer_, texture_, nullptr, &rect, 0, nullptr,
                   frame.linesize[0] < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  // Completes the drawing, so the surface holds the finished picture on return.
  SDL_RenderPresent(renderer_);
  return true;
}
