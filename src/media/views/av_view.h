#pragma once
// The standard video view: each picture of its player is copied into a
// bitmap, which the widget paints by its wrap mode; with Fit the picture keeps
// the player's sample aspect ratio. Main thread only.

#include "media/engine/av_player.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>

enum class TImageWrapMode { Original, Fit, Stretch, Tile, Center, Place };

class TAVView : public QWidget, public IAVView {
public:
  explicit TAVView(QWidget* parent = nullptr);
  ~TAVView() override;

  TAVPlayer* Player() const { return FPlayer; }
  // Unregisters from the old player and registers with the new one.
  void setPlayer(TAVPlayer* player);
  int SlideshowTag() const { return FSlideTag; }
  void setSlideshowTag(int tag) { FSlideTag = tag; }
  QColor BackgroundColor() const { return FBackgroundColor; }
  void setBackgroundColor(const QColor& color) { FBackgroundColor = color; }
  TImageWrapMode WrapMode() const { return wrapMode_; }
  void setWrapMode(TImageWrapMode mode);
  bool DisableInterpolation() const { return disableInterpolation_; }
  void setDisableInterpolation(bool value);
  // With margins the bitmap is drawn in nine parts: corners at their size,
  // edges and centre stretched.
  QMargins BitmapMargins() const { return margins_; }
  void setBitmapMargins(const QMargins& margins);
  const QImage& bitmap() const { return FBitmap; }

  void showFrame(const TAVPicture& picture) override;
  void setFrameSize(int width, int height) override;
  void clearView(uint32_t argb) override;
  void playerDestroyed(TAVPlayer* player) override;

  // The picture's rectangle in area: as high as the area, or as wide when
  // it would be wider, even sizes, centred; the aspect is the picture's with
  // the sample aspect ratio (1 when it is 0). Returns the aspect; an area
  // without surface gives 1 and stays as it is.
  static double CalcDisplayRect(TAVRatio sar, const QSize& picture, QRect& area);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TAVPlayer* FPlayer = nullptr;
  int FSlideTag = 0;
  QColor FBackgroundColor = QColor::fromRgba(0xFF000000u);
  TImageWrapMode wrapMode_ = TImageWrapMode::Fit;
  bool disableInterpolation_ = true;
  QMargins margins_;
  QImage FBitmap;
};
