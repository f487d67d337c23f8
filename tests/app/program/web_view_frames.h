#pragma once
// The web views of a window drawn at their own size before a screenshot.
// A web view hidden while the window took a new size (the route map's tab
// while the rider was on another) hands the new size to its page only
// when it shows again, and the page draws a frame at it some time later,
// the later the busier the machine: a grab before that shows the page's
// last frame, of the old size, in the view's top left corner and the rest
// of the view empty.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdlib>
#include <functional>
#include <memory>

namespace web_view_frames {

// The page's size as its script sees it, and whether two frames were
// drawn at that size (counted in a world of the test's own, the page's
// script does not see it).
struct TPageFrames {
  QSize size;
  bool drawn = false;
  bool asked = false;
  bool answered = false;
};

inline const char* const kFramesScript = R"JS(
(function() {
  var size = window.innerWidth + 'x' + window.innerHeight;
  if (window.framesSize !== size) {
    window.framesSize = size;
    window.framesDrawn = false;
    requestAnimationFrame(function() {
      requestAnimationFrame(function() { if (window.framesSize === size) window.framesDrawn = true; });
    });
  }
  return [window.innerWidth, window.innerHeight, window.framesDrawn];
})()
)JS";

// Asks the view's page once; the answer arrives while the event loop runs
// (also after the wait gave up: the answer's place lives on with it).
inline void askPage(QWebEngineView& view, const std::shared_ptr<TPageFrames>& frames) {
  frames->asked = true;
  frames->answered = false;
  view.page()->runJavaScript(QString::fromUtf8(kFramesScript), QWebEngineScript::ApplicationWorld,
                             [frames](const QVariant& answer) {
                               const QVariantList list = answer.toList();
                               frames->answered = true;
                               if (list.size() != 3) return;
                               frames->size = QSize(list[0].toInt(), list[1].toInt());
                               frames->drawn = list[2].toBool();
                             });
}

// The view's size in the page's pixels.
inline QSize pageSizeOf(const QWebEngineView& view) {
  return (QSizeF(view.size()) / view.zoomFactor()).toSize();
}

inline bool sameSize(QSize a, QSize b) {
  return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

// Each shown web view of the window has drawn its page at the view's size
// (waitUntil serves the event loop up to its limit). Returns the views that
// did not, as "<name> draws its page at WxH, the view is WxH" lines.
inline QString viewsDrawnAtTheirSize(QWidget& window, const std::function<bool(const std::function<bool()>&)>& wait) {
  QString late;
  for (QWebEngineView* view : window.findChildren<QWebEngineView*>()) {
    if (!view->isVisible() || view->size().isEmpty()) continue;
    QPointer<QWebEngineView> guard(view);
    const auto frames = std::make_shared<TPageFrames>();
    const bool done = wait([&] {
      if (!guard) return true;
      if (frames->answered && frames->drawn && sameSize(frames->size, pageSizeOf(*guard))) return true;
      // One question at a time: the next goes out once the last is answered.
      if (!frames->asked || frames->answered) askPage(*guard, frames);
      return false;
    });
    if (!done && guard)
      late += QString("%1 draws its page at %2x%3, the view is %4x%5\n")
                  .arg(guard->objectName())
                  .arg(frames->size.width())
                  .arg(frames->size.height())
                  .arg(pageSizeOf(*guard).width())
                  .arg(pageSizeOf(*guard).height());
  }
  return late;
}

}  // namespace web_view_frames
