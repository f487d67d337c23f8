#pragma once
// Waiting in a test for what the program does in its own time: the test's
// thread serves its events meanwhile and sleeps while it has none. A wait
// that spun instead would take a whole processor from the very threads,
// child processes and X server it waits for; on a machine of two cores two
// such tests starve everything else of the run.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace sptest {

// How long a waiting thread sleeps at most between two looks at its
// condition: one that another thread changes without posting to it (a
// counter, a simulated device's state) is seen this late at worst.
constexpr int kLookAgainMs = 2;

// Serves the thread's pending events, or sleeps until one comes and at most
// kLookAgainMs.
inline void serveEventsOrRest() {
  QTimer lookAgain;
  lookAgain.setSingleShot(true);
  lookAgain.setTimerType(Qt::PreciseTimer);
  lookAgain.start(kLookAgainMs);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Serves the thread's events until done() holds or ms have passed; tells
// whether done() holds. each() runs after every round (a hand-over to the
// main thread, say).
inline bool waitUntil(const std::function<bool()>& done, int ms,
                      const std::function<void()>& each = {}) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    serveEventsOrRest();
    if (each) each();
  }
  return done();
}

}  // namespace sptest
