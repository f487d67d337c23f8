#pragma once
// The clock of every timing rule of the Bluetooth LE layer and the drivers:
// arrival times of notifications, the write-pacing polls, simulated
// notification scripts. Tests inject TManualBleClock so that nothing sleeps.

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <mutex>

class TBleClock {
public:
  virtual ~TBleClock() = default;
  // Milliseconds since the Unix epoch.
  virtual qint64 nowMs() const = 0;
  // Waits ms milliseconds (a test clock only moves its time forward).
  virtual void sleepMs(int ms) = 0;
};

class TSystemBleClock : public TBleClock {
public:
  qint64 nowMs() const override;
  void sleepMs(int ms) override;
  // The one system clock of the program.
  static TSystemBleClock& instance();
};

// A clock that only moves when told: sleepMs advances the time at once and
// then calls the sleep hook, which tests use to let "the world" act during a
// wait (a write result arriving after the third poll, for instance).
class TManualBleClock : public TBleClock {
public:
  explicit TManualBleClock(qint64 startMs = 1'700'000'000'000) : now_(startMs) {}
  qint64 nowMs() const override { return now_.load(); }
  void sleepMs(int ms) override;
  void advance(qint64 ms) { now_ += ms; }
  void set(qint64 ms) { now_ = ms; }
  int sleepCount() const { return sleeps_.load(); }
  // Called after every sleepMs with the number of sleeps so far.
  void setSleepHook(std::function<void(int)> hook);

private:
  std::atomic<qint64> now_;
  std::atomic<int> sleeps_{0};
  std::mutex hookMutex_;
  std::function<void(int)> hook_;
};
