#include "platform/ble/ble_clock.h"

#include <QDateTime>
#include <chrono>
#include <thread>

qint64 TSystemBleClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

void TSystemBleClock::sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TSystemBleClock& TSystemBleClock::instance() {
  // Never destroyed: the simulated devices' tick thread and the Bluetooth
  // service thread may still read it while the process exits (Qt ends the
  // process with exit() when the X server goes away).
  static TSystemBleClock* const clock = new TSystemBleClock;
  return *clock;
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
