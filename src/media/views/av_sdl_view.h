#pragma once
// The SDL video view: each picture goes into an SDL streaming texture in its
// own pixel format (YUV 4:2:0 or the RGB layouts of the table) and SDL's
// renderer scales it into the view, keeping the picture's aspect ratio and
// converting YUV with the picture's colour range and space. The renderer is
// SDL's software one drawing into a surface of the widget's size, which the
// widget paints: it works on X11, Wayland and without a screen alike, and
// the view never takes the keyboard focus. The drawing is the media
// engine's (IAVFrameRenderer, made at the first picture): without the
// engine the view stays black. Main thread only.

#include "media/engine/av_player.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>

class TAVSDLView : public QWidget, public IAVView {
public:
  explicit TAVSDLView(QWidget* parent = nullptr);
  ~TAVSDLView() override;

  TAVPlayer* Player() const { return FPlayer; }
  // Unregisters from the old player and registers with the new one.
  void setPlayer(TAVPlayer* player);

  // Uploads and draws the picture; the texture follows each picture's size.
  void showFrame(const TAVPicture& picture) override;
  void setFrameSize(int, int) override {}
  void clearView(uint32_t) override {}
  void playerDestroyed(TAVPlayer* player) override;

  // The picture's rectangle in a control of that size: as high as the
  // control, or as wide when it would be wider, even sizes, centred; the
  // aspect is the picture's with its sample aspect ratio (1 when 0).
  static QRect CalcDisplayRect(const TAVPicture& picture, QSize control);

  // What the renderer drew last, and how often a texture was made.
  const QImage& rendered() const { return image_; }
  int textureCreations() const { return renderer_ ? renderer_->textureCreations() : 0; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TAVPlayer* FPlayer = nullptr;
  std::unique_ptr<IAVFrameRenderer> renderer_;
  bool rendererTried_ = false;
  QImage image_;
};
