/*
 * Puts the three kinds of video view behind one control interface and supplies the second-screen
 * window. TMediaViewHost::createView makes the widget, forwards its double click to the host's
 * callback and hands it to a TMediaControl, which owns it from then on. The control holds the
 * widget in a QPointer, because a Qt parent may delete it first, and tests that pointer before it
 * moves, shows or binds the view.
 */
#include "media/views/media_control.h"

#include "media/engine/media_engine.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

void TMediaViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (onDoubleClick) onDoubleClick();
}

void TMediaGLViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (onDoubleClick) onDoubleClick();
}

void TMediaSDLViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (onDoubleClick) onDoubleClick();
}

// The lambdas keep the view's own type, which view_ as a plain QWidget pointer has lost. They
// capture a raw pointer, so they may run only while view_ is still set. This view has no
// interpolation switch, hence the empty call.
TMediaControl::TMediaControl(TMediaSDLViewWidget* view)
    : view_(view),
      playerOf_([view] { return view->Player(); }),
      bind_([view](TAVPlayer* player) { view->setPlayer(player); }),
      interpolation_([](bool) {}) {}

TMediaControl::TMediaControl(TMediaViewWidget* view)
    : view_(view),
      playerOf_([view] { return view->Player(); }),
      bind_([view](TAVPlayer* player) { view->setPlayer(player); }),
      interpolation_([view](bool off) { view->setDisableInterpolation(off); }) {}

TMediaControl::TMediaControl(TMediaGLViewWidget* view)
    : view_(view),
      playerOf_([view] { return view->Player(); }),
      bind_([view](TAVPlayer* player) { view->setPlayer(player); }),
      interpolation_([](bool) {}) {}

TMediaControl::~TMediaControl() {
  if (view_) {
    bind_(nullptr);
    // The control deletes the widget even when a panel is its parent; Qt takes a deleted child out
    // of its parent, so the panel will not delete it a second time.
    delete view_.data();
  }
}

TAVPlayer* TMediaControl::player() const { return view_ ? playerOf_() : nullptr; }

void TMediaControl::setPlayer(TAVPlayer* player) {
  if (!view_) return;
  bind_(player);
  if (player) showMissingEngine(mediaEngineError());
}

// Without the media engine no picture ever comes: the view says why where
// the video would be, once a player is bound to it.
void TMediaControl::showMissingEngine(const QString& error) {
  // The label is found again by its object name, so repeated binding reuses it and the layout is
  // made just once; a widget can hold only one.
  auto* notice = view_->findChild<QLabel*>("mediaModuleMissing");
  if (error.isEmpty()) {
    if (notice) notice->hide();
    return;
  }
  if (!notice) {
    notice = new QLabel(view_);
    notice->setObjectName("mediaModuleMissing");
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet("color: white; background: transparent;");
    auto* layout = new QVBoxLayout(view_);
    layout->addWidget(notice);
  }
  notice->setText(error);
  notice->show();
}

double TMediaControl::x() const { return view_ ? view_->x() : 0; }
double TMediaControl::y() const { return view_ ? view_->y() : 0; }
double TMediaControl::width() const { return view_ ? view_->width() : 0; }
double TMediaControl::height() const { return view_ ? view_->height() : 0; }

void TMediaControl::setPosition(double x, double y) {
  if (view_) view_->move(int(std::lround(x)), int(std::lround(y)));
}

void TMediaControl::setWidth(double width) {
  if (view_) view_->resize(int(std::lround(width)), view_->height());
}

void TMediaControl::setHeight(double height) {
  if (view_) view_->resize(view_->width(), int(std::lround(height)));
}

bool TMediaControl::hasParent() const { return view_ && view_->parentWidget(); }

void TMediaControl::setParentPanel(QObject* panel) {
  auto* widget = qobject_cast<QWidget*>(panel);
  if (!view_ || !widget) return;
  // setParent hides a widget, so its visibility is read first and restored afterwards. Asking
  // relative to the parent makes a view inside a hidden panel still count as shown.
  const bool shown = view_->isVisibleTo(view_->parentWidget() ? view_->parentWidget() : view_.data());
  view_->setParent(widget);
  view_->setVisible(shown);
}

// Tells whether the view itself was hidden, so it can be true while a parent keeps it off the
// screen.
bool TMediaControl::visible() const { return view_ && !view_->isHidden(); }

void TMediaControl::setVisible(bool visible) {
  if (view_) view_->setVisible(visible);
}

void TMediaControl::bringToFront() {
  if (view_) view_->raise();
}

void TMediaControl::setInterpolationOff(bool off) {
  if (view_) interpolation_(off);
}

void TMediaControl::beginUpdate() {
  if (view_) view_->setUpdatesEnabled(false);
}

void TMediaControl::endUpdate() {
  if (view_) view_->setUpdatesEnabled(true);
}

std::unique_ptr<IMediaControl> TMediaViewHost::createView(TMediaViewKind kind) {
  if (kind == TMediaViewKind::OpenGL) {
    auto* view = new TMediaGLViewWidget();
    view->setObjectName("MediaPlayerControl");
    // The host's callback is looked up at the click, so it may be set after the view was made. The
    // lambda captures the host, which therefore has to outlive the view.
    view->onDoubleClick = [this] {
      if (onDoubleClick) onDoubleClick();
    };
    return std::make_unique<TMediaControl>(view);
  }
  if (kind == TMediaViewKind::SDL) {
    auto* view = new TMediaSDLViewWidget();
    view->setObjectName("MediaPlayerControl");
    view->onDoubleClick = [this] {
      if (onDoubleClick) onDoubleClick();
    };
    return std::make_unique<TMediaControl>(view);
  }
  auto* view = new TMediaViewWidget();
  view->setObjectName("MediaPlayerControl");
  view->setWrapMode(TImageWrapMode::Fit);
  view->onDoubleClick = [this] {
    if (onDoubleClick) onDoubleClick();
  };
  return std::make_unique<TMediaControl>(view);
}

TSecond::TSecond() : QWidget(nullptr, Qt::Window) {
  setWindowTitle("Spindora-Video");
  // Closing the window merely hides it, so the same object can be shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The main window's close ends the program even while the video shows here.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
}

void TSecond::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClose) onClose();
}

void TSecond::keyReleaseEvent(QKeyEvent* event) {
  if (onKeyUp) onKeyUp(event->key(), event->modifiers());
  QWidget::keyReleaseEvent(event);
}

void TSecond::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // noResize starts out true: onResize stays silent until the owner clears it, and again whenever
  // the owner sets it.
  if (!noResize && onResize) onResize();
}
