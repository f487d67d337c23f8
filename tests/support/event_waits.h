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

#include <algorithm>
#include <functional>

namespace sptest {

// How long a waiting thread sleeps at most between two looks at its
// condition: one that another thread changes without posting to it (a
// counter, a simulated device's state) is seen this late at worst.
constexpr int kLookAgainMs = 2;
// While nothing but its own timer wakes a waiting thread, it looks less and
// less often, up to this: a condition of the window (a search of its whole
// tree of widgets) costs far more than the wake-up, and what the program
// does on this thread (its events) wakes the wait at once whatever the rest.
constexpr int kLookAgainLongestMs = 16;

// Serves the thread's pending events, or sleeps until one comes and at most
// ms; tells whether something other than the rest's end woke it.
inline bool serveEventsOrRestFor(int ms) {
  QTimer lookAgain;
  lookAgain.setSingleShot(true);
  lookAgain.setTimerType(Qt::PreciseTimer);
  lookAgain.start(ms);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return lookAgain.isActive();
}

// Serves the thread's pending events, or sleeps until one comes and at most
// kLookAgainMs.
inline void serveEventsOrRest() { serveEventsOrRestFor(kLookAgainMs); }

// The rests of one wait: each rest that only its timer ended doubles the
// next (up to kLookAgainLongestMs), anything else that wakes the thread
// makes it short again.
class TRests {
 public:
  void serveEventsOrRest() {
    restMs_ = serveEventsOrRestFor(restMs_) ? kLookAgainMs : std::min(2 * restMs_, kLookAgainLongestMs);
  }
  int restMs() const { return restMs_; }

 private:
  int restMs_ = kLookAgainMs;
};

// Serves the thread's events until done() holds or ms have passed; tells
// whether done() holds. each() runs after every round (a hand-over to the
// main thread, say).
inline bool waitUntil(const std::function<bool()>& done, int ms,
                      const std::function<void()>& each = {}) {
  QDeadlineTimer deadline(ms);
  TRests rests;
  while (!done() && !deadline.hasExpired()) {
    rests.serveEventsOrRest();
    if (each) each();
  }
  return done();
}

}  // namespace sptest
