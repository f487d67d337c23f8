/*
 * Copies each picture into FBitmap and paints that bitmap by the wrap mode. setFrameSize makes the
 * bitmap and has to run before showFrame, which skips pictures while there is none. Changes are
 * drawn through update(), so paintEvent works later from the bitmap and asks the player just for
 * its sample aspect ratio.
 */
#include "media/views/av_view.h"

#include "media/engine/av_error.h"

#include <QPainter>
#include <qdrawutil.h>

#include <cmath>

TAVView::TAVView(QWidget* parent) : QWidget(parent) {}

TAVView::~TAVView() { setPlayer(nullptr); }

void TAVView::setPlayer(TAVPlayer* player) {
  if (player == FPlayer) return;
  if (FPlayer) FPlayer->UnRegisterView(this);
  FPlayer = player;
  if (FPlayer) FPlayer->RegisterView(this);
}

void TAVView::playerDestroyed(TAVPlayer* player) {
  if (player == FPlayer) FPlayer = nullptr;
}

void TAVView::setWrapMode(TImageWrapMode mode) {
  wrapMode_ = mode;
  update();
}

void TAVView::setDisableInterpolation(bool value) {
  disableInterpolation_ = value;
  update();
}

void TAVView::setBitmapMargins(const QMargins& margins) {
  margins_ = margins;
  update();
}

void TAVView::showFrame(const TAVPicture& picture) {
  if (FPlayer && !FPlayer->RGBMode()) throw EAVError("TAVView only support RGB Mode");
  // A bitmap that cannot take the picture skips it.
  if (FBitmap.isNull() || picture.empty()) return;
  copyBgraFrame(picture, FBitmap.bits(), int(FBitmap.bytesPerLine()), FBitmap.width(), FBitmap.height());
  update();
}

void TAVView::setFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    FBitmap = QImage();
  } else if (FBitmap.width() != width || FBitmap.height() != height) {
    // A new QImage holds undefined pixels, hence the black fill. With an unchanged size the bitmap
    // and its last picture stay.
    FBitmap = QImage(width, height, QImage::Format_RGB32);
    FBitmap.fill(Qt::black);
  }
  update();
}

void TAVView::clearView(uint32_t argb) {
  if (!FBitmap.isNull()) FBitmap.fill(QColor::fromRgba(argb));
  update();
}

double TAVView::CalcDisplayRect(TAVRatio sar, const QSize& picture, QRect& area) {
  const double a = sar.num == 0 || sar.den == 0 ? 0.0 : double(sar.num) / sar.den;
  if (area.width() * area.height() == 0 || picture.height() <= 0) return 1.0;
  // A 720x576 picture with a sample aspect of 16:15 has the aspect 1.3333. In an 800x500 area that
  // gives a width of 667, cut to the even 666, and x moves in by 67.
  const double aspect = picture.width() * (a > 0 ? a : 1.0) / picture.height();
  int height = area.height();
  int width = int(std::lround(height * aspect)) & ~1;
  if (width > area.width()) {
    width = area.width();
    height = int(std::lround(width / aspect)) & ~1;
  }
  const int x = area.x() + (area.width() - width) / 2;
  const int y = area.y() + (area.height() - height) / 2;
  area = QRect(x, y, width, height);
  return aspect;
}

void TAVView::paintEvent(QPaintEvent*) {
  if (FBitmap.isNull()) return;
  QPainter painter(this);
  const QRect control = rect();
  // Margins take precedence: the background colour, the wrap mode and the interpolation setting
  // play no part in this branch.
  if (!margins_.isNull()) {
    const QPixmap pixmap = QPixmap::fromImage(FBitmap);
    qDrawBorderPixmap(&painter, control, margins_, pixmap);
    return;
  }
  painter.fillRect(control, FBackgroundColor);
  const bool smooth = !disableInterpolation_;
  switch (wrapMode_) {
    case TImageWrapMode::Original:
      painter.drawImage(QPoint(0, 0), FBitmap);
      break;
    case TImageWrapMode::Fit: {
      // The sample aspect ratio comes from the player, so without one just the background is
      // painted.
      if (!FPlayer) break;
      QRect target = control;
      CalcDisplayRect(FPlayer->SAR(), FBitmap.size(), target);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
      painter.drawImage(target, FBitmap);
      break;
    }
    case TImageWrapMode::Stretch:
      painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
      painter.drawImage(control, FBitmap);
      break;
    case TImageWrapMode::Tile: {
      // The added column covers what rounding down leaves open: a control 240 wide and a bitmap
      // 100 wide give 2 + 1 = 3 columns. The rows follow the same rule.
      const int columns = int(std::lround(double(control.width()) / FBitmap.width())) + 1;
      const int rows = int(std::lround(double(control.height()) / FBitmap.height())) + 1;
      for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
          painter.drawImage(QPoint(column * FBitmap.width(), row * FBitmap.height()), FBitmap);
      break;
    }
    case TImageWrapMode::Center:
      painter.drawImage(QPoint((control.width() - FBitmap.width()) / 2,
                               (control.height() - FBitmap.height()) / 2),
                        FBitmap);
      break;
    case TImageWrapMode::Place:
      break;
  }
}
