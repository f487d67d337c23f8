/*
 * Draws a player's pictures through the media engine's frame renderer and paints the result. After
 * setPlayer registers the view, showFrame works out the target rectangle, lets the renderer draw
 * and calls update(); paintEvent then paints image_. That image wraps the renderer's pixels
 * without copying them, so it must not be used once renderer_ is gone.
 */
#include "media/views/av_sdl_view.h"

#include "foundation/mlog.h"

#include "media/engine/media_engine.h"

#include <QPainter>

#include <cmath>


TAVSDLView::TAVSDLView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TAVSDLView::~TAVSDLView() {
  setPlayer(nullptr);
  image_ = QImage();  // it may point into the renderer's surface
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

QRect TAVSDLView::CalcDisplayRect(const TAVPicture& picture, QSize control) {
  const TAVRatio sar = picture.sampleAspect;
  const double a = sar.num == 0 || sar.den == 0 ? 0.0 : double(sar.num) / sar.den;
  const double aspect = picture.width * (a > 0 ? a : 1.0) / std::max(picture.height, 1);
  int height = control.height();
  // Clearing the lowest bit makes the derived side even. A 1920x1080 picture in an 801x601 control
  // gives a width of 1068, which is too wide, so the width becomes 801 and the height 451, cut to
  // 450.
  int width = int(std::lround(height * aspect)) & ~1;
  if (width > control.width()) {
    width = control.width();
    height = int(std::lround(width / aspect)) & ~1;
  }
  const int x = (control.width() - width) / 2;
  const int y = (control.height() - height) / 2;
  return {x, y, std::max(width, 1), std::max(height, 1)};
}

void TAVSDLView::showFrame(const TAVPicture& frame) {
  if (frame.width <= 0 || frame.height <= 0) return;
  if (!rendererTried_) {
    // Set before the attempt, so a null renderer is remembered and later pictures return early
    // without asking the engine again.
    rendererTried_ = true;
    renderer_ = mediaEngine().createFrameRenderer();
  }
  if (!renderer_) return;
  const QSize size = this->size().expandedTo(QSize(1, 1));
  const QRect target = CalcDisplayRect(frame, size);
  IAVFrameRenderer::TPicture picture;
  renderer_->render(frame, size.width(), size.height(), target.x(), target.y(), target.width(),
                    target.height(), picture);
  image_ = picture.pixels ? QImage(picture.pixels, picture.width, picture.height, picture.pitch,
                                   QImage::Format_RGB32)
                          : QImage();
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
