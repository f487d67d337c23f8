#include "platform/ble/ble_clock.h"

#include <QDateTime>
#include <chrono>
#include <thread>

qint64 TSystemBleClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

void TSystemBleClock::sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TSystemBleClock& TSystemBleClock::instance() {
  static TSystemBleClock clock;
  return clock;
}

void TManualBleClock::sleepMs(int ms) {
  now_ += ms;
  const int count = ++sleeps_;
  std::function<void(int)> hook;
  {
    std::lock_guard lock(hookMutex_);
    hook = hook_;
  }
  if (hook) hook(count);
}

void TManualBleClock::setSleepHook(std::function<void(int)> hook) {
  std::lock_guard lock(hookMutex_);
  hook_ = std::move(hook);
}
