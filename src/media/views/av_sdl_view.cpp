#include "media/views/av_sdl_view.h"

#include "foundation/mlog.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <SDL.h>

#include <QPainter>

#include <cmath>

namespace {

struct TSdlFormatRow {
  AVPixelFormat av;
  uint32_t sdl;
};

// FFmpeg's formats as named for little-endian machines.
const TSdlFormatRow kSdlFormatTable[] = {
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

}  // namespace

TAVSDLView::TAVSDLView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TAVSDLView::~TAVSDLView() {
  setPlayer(nullptr);
  releaseRenderer();
}

void TAVSDLView::setPlayer(TAVPlayer* player) {
  if (player == FPlayer) return;
  if (FPlayer) FPlayer->UnRegisterView(this);
  FPlayer = player;
  if (FPlayer) FPlayer->RegisterView(this);
}

void TAVSDLView::playerDestroyed(TAVPlayer* player) {
  if (player == FPlayer) FPlayer = nullptr;
}

uint32_t TAVSDLView::GetSDLPixelFormat(int avFormat, bool& blend) {
  blend = avFormat == AV_PIX_FMT_RGB32 || avFormat == AV_PIX_FMT_RGB32_1 ||
          avFormat == AV_PIX_FMT_BGR32 || avFormat == AV_PIX_FMT_BGR32_1;
  for (const TSdlFormatRow& row : kSdlFormatTable)
    if (row.av == avFormat) return row.sdl;
  blend = false;
  return SDL_PIXELFORMAT_UNKNOWN;
}

int TAVSDLView::YUVConversionModeFor(const AVFrame* frame) {
  if (frame && (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUYV422 ||
                frame->format == AV_PIX_FMT_UYVY422)) {
    if (frame->color_range == AVCOL_RANGE_JPEG) return SDL_YUV_CONVERSION_JPEG;
    if (frame->colorspace == AVCOL_SPC_BT709) return SDL_YUV_CONVERSION_BT709;
    if (frame->colorspace == AVCOL_SPC_BT470BG || frame->colorspace == AVCOL_SPC_SMPTE170M)
      return SDL_YUV_CONVERSION_BT601;
  }
  return SDL_YUV_CONVERSION_AUTOMATIC;
}

QRect TAVSDLView::CalcDisplayRect(const AVFrame* frame, QSize control) {
  const double a = frame->sample_aspect_ratio.num == 0 ? 0.0 : av_q2d(frame->sample_aspect_ratio);
  const double aspect = frame->width * (a > 0 ? a : 1.0) / std::max(frame->height, 1);
  int height = control.height();
  int width = int(std::lround(height * aspect)) & ~1;
  if (width > control.width()) {
    width = control.width();
    height = int(std::lround(width / aspect)) & ~1;
  }
  const int x = (control.width() - width) / 2;
  const int y = (control.height() - height) / 2;
  return {x, y, std::max(width, 1), std::max(height, 1)};
}

bool TAVSDLView::ensureRenderer() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (surface_ && surface_->w == size.width() && surface_->h == size.height()) return true;
  releaseRenderer();
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.width(), size.height(), 32,
                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!surface_ || !renderer_) {
    mlog::error(QString("Initialize SDL Error: ") + SDL_GetError());
    releaseRenderer();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  image_ = QImage(static_cast<const uchar*>(surface_->pixels), surface_->w, surface_->h,
                  surface_->pitch, QImage::Format_RGB32);
  return true;
}

void TAVSDLView::releaseRenderer() {
  image_ = QImage();
  if (Fvid_texture) SDL_DestroyTexture(Fvid_texture);
  Fvid_texture = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
}

int TAVSDLView::ReallocTexture(uint32_t format, int width, int height, bool blend) {
  if (Fvid_texture) {
    Uint32 current = 0;
    int w = 0, h = 0;
    if (SDL_QueryTexture(Fvid_texture, &current, nullptr, &w, &h) == 0 && current == format &&
        w == width && h == height)
      return 0;
    SDL_DestroyTexture(Fvid_texture);
  }
  Fvid_texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!Fvid_texture) {
    mlog::error(QString("SDL texture: ") + SDL_GetError());
    return -1;
  }
  ++textureCreations_;
  return SDL_SetTextureBlendMode(Fvid_texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE) < 0
             ? -1
             : 0;
}

int TAVSDLView::UploadTexture(const AVFrame* frame) {
  bool blend = false;
  uint32_t format = GetSDLPixelFormat(frame->format, blend);
  if (format == SDL_PIXELFORMAT_UNKNOWN) format = SDL_PIXELFORMAT_ARGB8888;
  if (ReallocTexture(format, frame->width, frame->height, blend) < 0) return -1;
  if (format == SDL_PIXELFORMAT_IYUV) {
    const int* l = frame->linesize;
    if (l[0] > 0 && l[1] > 0 && l[2] > 0)
      return SDL_UpdateYUVTexture(Fvid_texture, nullptr, frame->data[0], l[0], frame->data[1], l[1],
                                  frame->data[2], l[2]);
    if (l[0] < 0 && l[1] < 0 && l[2] < 0) {
      // Bottom-up planes: from each plane's last line, flipped when drawn.
      const int chroma = (frame->height + 1) / 2;
      return SDL_UpdateYUVTexture(Fvid_texture, nullptr,
                                  frame->data[0] + l[0] * (frame->height - 1), -l[0],
                                  frame->data[1] + l[1] * (chroma - 1), -l[1],
                                  frame->data[2] + l[2] * (chroma - 1), -l[2]);
    }
    return -1;
  }
  if (frame->linesize[0] < 0)
    return SDL_UpdateTexture(Fvid_texture, nullptr,
                             frame->data[0] + frame->linesize[0] * (frame->height - 1),
                             -frame->linesize[0]);
  return SDL_UpdateTexture(Fvid_texture, nullptr, frame->data[0], frame->linesize[0]);
}

void TAVSDLView::showFrame(const AVFrame* frame) {
  if (!frame || frame->width <= 0 || frame->height <= 0 || !ensureRenderer()) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const QRect target = CalcDisplayRect(frame, QSize(surface_->w, surface_->h));
  SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_MODE(YUVConversionModeFor(frame)));
  if (UploadTexture(frame) < 0) {
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_AUTOMATIC);
    update();
    return;
  }
  const SDL_Rect rect{target.x(), target.y(), target.width(), target.height()};
  SDL_RenderCopyEx(renderer_, Fvid_texture, nullptr, &rect, 0, nullptr,
                   frame->linesize[0] < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  SDL_RenderPresent(renderer_);
  update();
}

void TAVSDLView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawImage(QPoint(0, 0), image_);
  // A widget grown since the last picture: the rest stays black.
  if (image_.width() < width()) painter.fillRect(image_.width(), 0, width() - image_.width(), height(), Qt::black);
  if (image_.height() < height()) painter.fillRect(0, image_.height(), width(), height() - image_.height(), Qt::black);
}
