#pragma once
// The window tests' waits and screenshots: the event loop and the
// main-thread hand-overs are served while a test waits for the window.

#include "event_waits.h"
#include "foundation/main_thread.h"
#include "test_shot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Serves the event loop until done() or ms have passed. The limit is
// generous: a search under the sanitizers beside a loaded test run takes
// far longer than alone, and a wait that is met ends at once.
inline bool waitUntil(const std::function<bool()>& done, int ms = 120000) {
  QDeadlineTimer deadline(ms);
  sptest::TRests rests;
  while (!done() && !deadline.hasExpired()) {
    rests.serveEventsOrRest();
    TMainThread::checkSynchronize();
  }
  return done();
}

// screens/<prefix><name>.png
inline void screenshot(QWidget& window, const QString& prefix, const QString& name) {
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(sptest::TTestShot::save(window.grab(), folder + "/" + prefix + name + ".png"));
}
