#pragma once
// Driving the whole headless window through its form layout: zoom, one
// re-layout 2 s after the last (the chain skips earlier ones), and the
// placed widgets' rectangles to compare two passes.

#include "app/layout/main_layout.h"

#include <QApplication>
#include <QRect>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <map>

// A fixture derives from it, owns its TMainLayout with nowMs as the clock
// and names it in drivenLayout().
class TWindowDriving {
protected:
  virtual ~TWindowDriving() = default;
  virtual TMainLayout& drivenLayout() = 0;

  void zoomTo(int percent) {
    drivenLayout().scale().loadTrackBarValue(percent);
    drivenLayout().scale().SetScaleValue();
    relayout();
  }
  void relayout() {
    nowMs += 2000;
    drivenLayout().chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
  }
  std::map<QString, QRect> snapshot() {
    std::map<QString, QRect> rects;
    for (const QString& name : drivenLayout().store().names())
      if (QWidget* widget = drivenLayout().adapter().widget(name)) rects[name] = widget->geometry();
    return rects;
  }

  // The window at size and zoom, laid out; a second pass moves nothing.
  void settleAt(QWidget& window, QSize size, int zoom) {
    window.resize(size);
    QApplication::processEvents();
    zoomTo(zoom);
    relayout();
    const std::map<QString, QRect> second = snapshot();
    relayout();
    EXPECT_EQ(snapshot(), second) << size.width() << " " << zoom;
  }

  qint64 nowMs = 1'700'000'000'000;
};
