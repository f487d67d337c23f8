#pragma once
// Serves the event loop (and the main-thread hand-overs) until done() or a
// generous bound passes; the web engine answers on later turns of the loop.

#include "event_waits.h"
#include "foundation/main_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

inline bool serveWebUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done() && !deadline.hasExpired()) {
    sptest::serveEventsOrRest();
    TMainThread::checkSynchronize();
  }
  return done();
}
