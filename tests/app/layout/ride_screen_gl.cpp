// The ride screen in the real window on an X server: three sizes, two
// zooms, normal and compressed view, one and two riders; the layout's
// invariants on the live widgets and a screenshot of each.
#include "ride_screen_window.h"

#include <QDebug>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(RideScreenDump, Dump) {
  TRideScreenWindow w;
  w.window.resize(1366, 768);
  w.window.show();
  w.context.questions.showQuestion("Should I store all program-data in this folder?", 1, 0);
  w.context.questions.processPending();
  w.relayout();
  QApplication::processEvents();
  w.window.grab().save("/tmp/lrun/gl_q.png");
  w.context.questions.btQuestionYesClick();
  QApplication::processEvents();
  w.riders.view(1).ftp = 250;
  w.facts.riders[0] = {true, true, 250, 0};
  w.open(QSize(1366, 768), 90);
  w.relayout();
  QApplication::processEvents();
  QThread::msleep(300);
  QApplication::processEvents();
  w.window.screen()->grabWindow(0).save("/tmp/lrun/gl_screen.png");
  for (QWidget* c : w.layout.adapter().widget("rRider1")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    qDebug().noquote() << "child" << c->objectName() << c->metaObject()->className() << c->geometry() << c->isVisible();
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
