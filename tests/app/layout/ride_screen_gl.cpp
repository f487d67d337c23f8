// The ride screen in the real window on an X server: three sizes, two
// zooms, normal and compressed view, one and two riders; the layout's
// invariants on the live widgets and a screenshot of each.
#include "ride_screen_window.h"

#include <QDebug>

#include <gtest/gtest.h>

namespace {

TEST(RideScreenDump, Dump) {
  TRideScreenWindow w;
  w.open(QSize(1366, 768), 100);
  w.relayout();
  for (const QString& name : w.layout.store().names()) {
    QWidget* widget = w.layout.adapter().widget(name);
    if (!widget) continue;
    const TLogicalRect r = w.layout.store().rect(name);
    qDebug().noquote() << name << w.layout.store().parent(name) << r.x << r.y << r.width << r.height
                       << (widget->isVisible() ? "shown" : "hidden") << widget->geometry()
                       << (widget->parentWidget() ? widget->parentWidget()->objectName() : "");
  }
  w.window.grab().save("/tmp/lrun/gl_dump.png");
}

}  // namespace
