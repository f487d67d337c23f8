#pragma once
// The SDL view's drawing: SDL's software renderer into a surface of the
// view's size, each picture uploaded into a streaming texture in its own
// pixel format (sdl_pixel_formats.h) and scaled with the picture's colour
// range and space. Part of the media module. Main thread.

#include "media/engine/video_view.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

class TSDLFrameRenderer final : public IAVFrameRenderer {
public:
  TSDLFrameRenderer() = default;
  ~TSDLFrameRenderer() override;
  TSDLFrameRenderer(const TSDLFrameRenderer&) = delete;
  TSDLFrameRenderer& operator=(const TSDLFrameRenderer&) = delete;

  bool render(const TAVPicture& frame, int width, int height, int x, int y, int w, int h,
              TPicture& picture) override;
  int textureCreations() const override { return textureCreations_; }

private:
  bool ensureRenderer(int width, int height);
  void releaseRenderer();
  int uploadTexture(const TAVPicture& frame);
  int reallocTexture(uint32_t format, int width, int height, bool blend);

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureCreations_ = 0;
};
