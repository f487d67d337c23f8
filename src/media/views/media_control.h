#pragma once
// The media center's view on the Qt side: the standard view (TAVView), the
// OpenGL view (TAVGLView) or the SDL view (TAVSDLView) as the center moves
// and binds it, the host
// that makes them with their double click bound, and the second-screen
// window "Spindora-Video".

#include "media/media_ports.h"
#include "media/views/av_gl_view.h"
#include "media/views/av_sdl_view.h"
#include "media/views/av_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The standard view with the double click the main window handles.
class TMediaViewWidget : public TAVView {
public:
  explicit TMediaViewWidget(QWidget* parent = nullptr) : TAVView(parent) {}
  std::function<void()> onDoubleClick;

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The OpenGL view with the double click.
class TMediaGLViewWidget : public TAVGLView {
public:
  explicit TMediaGLViewWidget(QWidget* parent = nullptr) : TAVGLView(parent) {}
  std::function<void()> onDoubleClick;

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The SDL view with the double click.
class TMediaSDLViewWidget : public TAVSDLView {
public:
  explicit TMediaSDLViewWidget(QWidget* parent = nullptr) : TAVSDLView(parent) {}
  std::function<void()> onDoubleClick;

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// One view widget as the media center moves and binds it.
class TMediaControl : public IMediaControl {
public:
  explicit TMediaControl(TMediaViewWidget* view);
  explicit TMediaControl(TMediaGLViewWidget* view);
  explicit TMediaControl(TMediaSDLViewWidget* view);
  ~TMediaControl() override;
  QWidget* widget() const { return view_; }

  TAVPlayer* player() const override;
  void setPlayer(TAVPlayer* player) override;
  double x() const override;
  double y() const override;
  double width() const override;
  double height() const override;
  void setPosition(double x, double y) override;
  void setWidth(double width) override;
  void setHeight(double height) override;
  bool hasParent() const override;
  void setParentPanel(QObject* panel) override;
  bool visible() const override;
  void setVisible(bool visible) override;
  void bringToFront() override;
  void setInterpolationOff(bool off) override;
  void beginUpdate() override;
  void endUpdate() override;

private:
  void showMissingEngine(const QString& error);

  QPointer<QWidget> view_;
  // The kind's own calls; the standard view alone knows interpolation.
  std::function<TAVPlayer*()> playerOf_;
  std::function<void(TAVPlayer*)> bind_;
  std::function<void(bool)> interpolation_;
};

class TMediaViewHost : public IMediaViewHost {
public:
  // The double click on the view (the main window's pVideoDblClick).
  std::function<void()> onDoubleClick;
  std::unique_ptr<IMediaControl> createView(TMediaViewKind kind) override;
};

// The second-screen window: no child controls of its own; the video panel
// is placed into it.
class TSecond : public QWidget {
public:
  TSecond();
  bool noResize = true;
  std::function<void()> onClose;
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> onKeyUp;
  std::function<void()> onResize;

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
