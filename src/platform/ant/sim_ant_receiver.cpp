/*
 * Imitates the stick with a list of monitors in memory, where a monitor's position is its slot.
 * One mutex guards all state, so a test can change monitors while another thread polls. Calls of
 * the receiver interface pass through checkFailing and throw while a fault is set, but the methods
 * that set up and inspect the simulation keep working. Closing or resetting does not remove
 * monitors, so they are back in the same slots after the next start.
 */
#include "platform/ant/sim_ant_receiver.h"

#include <algorithm>
#include <stdexcept>

TSimAntReceiver::TSimAntReceiver(std::optional<TAntNetworkKey> networkKey)
    : networkKey_(networkKey) {}

void TSimAntReceiver::checkFailing() const {
  if (failing_) throw std::runtime_error("simulated receiver fault");
}

bool TSimAntReceiver::initANTplus() {
  std::lock_guard lock(mutex_);
  // Counted before the fault check, so attempts that throw are included. Reset and close do the
  // same.
  ++initCount_;
  checkFailing();
  // A real stick cannot join the ANT+ network without its key.
  started_ = initResult_ && networkKey_.has_value();
  return started_;
}

bool TSimAntReceiver::resetANTplus() {
  std::lock_guard lock(mutex_);
  ++resetCount_;
  checkFailing();
  return started_;
}

bool TSimAntReceiver::closeANTplus() {
  std::lock_guard lock(mutex_);
  ++closeCount_;
  checkFailing();
  const bool wasStarted = started_;
  started_ = false;
  return wasStarted;
}

// Shared by the three slot readings. The pointer leads into monitors_, so it may be used only
// while the caller still holds the lock.
const TSimAntReceiver::TMonitor* TSimAntReceiver::readable(int slot) {
  checkFailing();
  if (!started_) {
    ++readsWhileStopped_;
    return nullptr;
  }
  if (slot < 0 || slot >= int(monitors_.size())) return nullptr;
  TMonitor& m = monitors_[size_t(slot)];
  // Only a live monitor has a clock. Its values are worked out anew at each reading and replace
  // anything set through beat().
  if (m.nowMs) {
    // With a base of 60, a reading after 300.5 s uses 300 whole seconds: the beat count is 300 %
    // 256 = 44 and the heart rate 60 + 300 % 7 = 66.
    const qint64 seconds = (m.nowMs() - m.startMs) / 1000;
    m.beatCount = quint8(seconds % 256);
    m.value = quint8(m.baseBpm + seconds % 7);
  }
  return &m;
}

quint8 TSimAntReceiver::getHRMCount() {
  std::lock_guard lock(mutex_);
  checkFailing();
  if (!started_) {
    ++readsWhileStopped_;
    return 0;
  }
  // Capped because a plain cast would wrap, turning 300 monitors into 44.
  return quint8(std::min<size_t>(monitors_.size(), 255));
}

quint16 TSimAntReceiver::getHRMID(int slot) {
  std::lock_guard lock(mutex_);
  const TMonitor* m = readable(slot);
  return m ? m->deviceNumber : 0;
}

quint8 TSimAntReceiver::getHRMBeatCount(int slot) {
  std::lock_guard lock(mutex_);
  const TMonitor* m = readable(slot);
  return m ? m->beatCount : 0;
}

quint8 TSimAntReceiver::getHRMValue(int slot) {
  std::lock_guard lock(mutex_);
  const TMonitor* m = readable(slot);
  return m ? m->value : 0;
}

int TSimAntReceiver::addLiveMonitor(quint16 deviceNumber, quint8 bpm, std::function<qint64()> nowMs) {
  std::lock_guard lock(mutex_);
  TMonitor m;
  m.deviceNumber = deviceNumber;
  // The clock is called with the mutex held, here and in readable, so it must not call back into
  // this receiver. It is read before the move below empties nowMs.
  m.startMs = nowMs();
  m.baseBpm = bpm;
  m.nowMs = std::move(nowMs);
  monitors_.push_back(std::move(m));
  return int(monitors_.size()) - 1;
}

int TSimAntReceiver::addMonitor(quint16 deviceNumber) {
  std::lock_guard lock(mutex_);
  monitors_.push_back({deviceNumber, 0, 0, {}, 0, 0});
  return int(monitors_.size()) - 1;
}

void TSimAntReceiver::beat(int slot, quint8 bpm) {
  std::lock_guard lock(mutex_);
  // at() throws std::out_of_range for an unknown slot, and also for a negative one, which becomes
  // a huge index.
  TMonitor& m = monitors_.at(size_t(slot));
  m.beatCount = quint8(m.beatCount + 1);
  m.value = bpm;
}

void TSimAntReceiver::setFailing(bool failing) {
  std::lock_guard lock(mutex_);
  failing_ = failing;
}

void TSimAntReceiver::setInitResult(bool result) {
  std::lock_guard lock(mutex_);
  initResult_ = result;
}

bool TSimAntReceiver::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}
int TSimAntReceiver::initCount() const {
  std::lock_guard lock(mutex_);
  return initCount_;
}
int TSimAntReceiver::resetCount() const {
  std::lock_guard lock(mutex_);
  return resetCount_;
}
int TSimAntReceiver::closeCount() const {
  std::lock_guard lock(mutex_);
  return closeCount_;
}
int TSimAntReceiver::readsWhileStopped() const {
  std::lock_guard lock(mutex_);
  return readsWhileStopped_;
}
