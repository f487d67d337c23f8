/*
 * Computes a clock's value on demand from its last update, so nothing has to tick. setAt stores a
 * value with its time and serial, get runs it on to the given moment, and the other setters build
 * on these two. The methods lock lock_ one call at a time, as the mutex is not recursive.
 */
#include "media/engine/av_clock.h"

#include "media/engine/ff_compat.h"

namespace {
std::atomic<TAVNowSource> nowSource{nullptr};
}

double avNowSeconds() {
  if (const TAVNowSource source = nowSource.load(std::memory_order_relaxed)) return source();
  return double(av_gettime_relative()) / 1000000.0;
}

void setAvNowSource(TAVNowSource source) { nowSource.store(source); }

void TClock::init(const std::atomic<int>* queueSerial) {
  std::lock_guard guard(lock_);
  speed_ = 1.0;
  paused_ = false;
  // A clock without a queue follows its own serial, which setAt keeps equal to serial_, so it
  // never counts as outdated.
  queue_serial_ = queueSerial ? queueSerial : &own_serial_;
  const double now = avNowSeconds();
  pts_ = NAN;
  last_updated_ = now;
  pts_drift_ = NAN;
  serial_ = -1;
  own_serial_.store(-1);
}

double TClock::get(double now) const {
  std::lock_guard guard(lock_);
  if (paused_) return pts_;
  if (!queue_serial_ || queue_serial_->load() != serial_) return NAN;
  // Equals pts_ + (now - last_updated_) * speed_: set to 10 at time 100 with speed 2, it gives 16
  // at 103.
  return pts_drift_ + now - (now - last_updated_) * (1.0 - speed_);
}

void TClock::setAt(double pts, int serial, double time) {
  std::lock_guard guard(lock_);
  pts_ = pts;
  last_updated_ = time;
  pts_drift_ = pts - time;
  serial_ = serial;
  if (queue_serial_ == &own_serial_) own_serial_.store(serial);
}

void TClock::setSpeed(double speed) {
  const double now = avNowSeconds();
  const double value = get(now);
  const int serial = this->serial();
  // Rebases first, so the time already run keeps the old speed. A clock set to 10 that ran 4
  // seconds stays at 14 when the speed becomes 2, instead of jumping to 18.
  setAt(value, serial, now);
  std::lock_guard guard(lock_);
  speed_ = speed;
}

double TClock::speed() const {
  std::lock_guard guard(lock_);
  return speed_;
}

int TClock::serial() const {
  std::lock_guard guard(lock_);
  return serial_;
}

bool TClock::paused() const {
  std::lock_guard guard(lock_);
  return paused_;
}

void TClock::setPaused(bool paused) {
  std::lock_guard guard(lock_);
  paused_ = paused;
}

double TClock::lastUpdated() const {
  std::lock_guard guard(lock_);
  return last_updated_;
}

double TClock::lastPts() const {
  std::lock_guard guard(lock_);
  return pts_;
}

void TClock::syncToSlave(const TClock& slave) {
  const double now = avNowSeconds();
  const double clock = get(now);
  const double slaveClock = slave.get(now);
  // A clock at 5 takes over a slave at 16 but ignores one at 12.
  if (!std::isnan(slaveClock) &&
      (std::isnan(clock) || std::fabs(clock - slaveClock) > kNoSyncThreshold))
    setAt(slaveClock, slave.serial(), now);
}
