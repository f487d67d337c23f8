#pragma once
// Serves the event loop (and the main-thread hand-overs) until done() or a
// generous bound passes; the web engine answers on later turns of the loop.
// The bound is two minutes: a process's first page starts the engine and its
// software renderer, which took over 30 s with four tests sharing two cores
// (CI), and a wait that is met returns at once.

#include "event_waits.h"
#include "foundation/main_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

inline bool serveWebUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(120000);
  while (!done() && !deadline.hasExpired()) {
    sptest::serveEventsOrRest();
    TMainThread::checkSynchronize();
  }
  return done();
}
