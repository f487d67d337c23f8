/*
 * Starts a heart-rate receiver, polls it from a background thread and answers per-rider questions
 * from a table of its slots. A round reads the receiver into local arrays, then copies them into
 * slots_ under mutex_, so callers asking for a rider's state do not wait for receiver reads. Each
 * rider holds an index into that table; -1 means unmatched and makes the next round try again if
 * the rider has an ID. Where both locks are needed, roundMutex_ is taken before mutex_.
 */
#include "devices/ant_plus_connector.h"

#include "devices/ble_log.h"
#include "devices/driver_clock.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

TAntPlusConnector::TAntPlusConnector(TAntHrReceiver& receiver, TBleClock& clock)
    : receiver_(receiver), clock_(clock) {
  initValues();
}

// Both branches join the poll thread, because destroying a joinable std::thread ends the process.
// The second one covers a thread started through startAntPlusThread without a successful init.
TAntPlusConnector::~TAntPlusConnector() {
  if (isInitialised_)
    closeAntPlusConnector();
  else
    stopPollThread();
}

void TAntPlusConnector::initValues() {
  std::lock_guard lock(mutex_);
  hrmCount_ = 0;
  for (TSlot& s : slots_) {
    s.value = 0;
    // With -1 stored, the first count the receiver reports differs and is taken as a new beat.
    s.beatCount = -1;
  }
  for (TRiderHrm& r : riders_) {
    r.index = -1;
    r.search = false;
  }
  isStopped_ = false;
  isInitialised_ = false;
  hasHRMRiderID_ = false;
  rqCount_ = 0;
  roundsDone_ = 0;
}

// A failed start leaves isInitialised_ false and no new thread, so the next call tries the full
// start again instead of a reset.
bool TAntPlusConnector::startOrResetAntPlus() {
  if (isInitialised_) return resetAntPlusConnector();
  const bool started = initAntPlusConnector();
  if (started) startAntPlusThread();
  return started;
}

bool TAntPlusConnector::initAntPlusConnector() {
  if (isInitialised_) return true;
  TBleLog::connectionsInfo("try to initANTplus");
  bool r = false;
  try {
    r = receiver_.initANTplus();
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QString("initAntPlus-Error: ") + e.what());
    return false;
  }
  TBleLog::connectionsInfo(r ? "initANTplus done" : "initANTplus not successful");
  std::lock_guard lock(mutex_);
  for (TRiderHrm& rider : riders_) rider.index = -1;
  // Set even when the receiver answered false, so lastInit tells the last attempt that did not
  // throw, not the last success.
  lastInitMs_ = clock_.nowMs();
  isInitialised_ = r;
  return r;
}

bool TAntPlusConnector::resetAntPlusConnector() {
  TBleLog::connectionsInfo("try to resetANTplus");
  bool r = false;
  try {
    r = receiver_.resetANTplus();
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QString("resetANTplusError: ") + e.what());
    return false;
  }
  TBleLog::connectionsInfo("resetANTplus done");
  std::lock_guard lock(mutex_);
  // Reached only if the reset did not throw; after an exception the riders keep their slots.
  lastInitMs_ = clock_.nowMs();
  // The poll thread matches the IDs again against the new search's slots.
  for (TRiderHrm& rider : riders_) rider.index = -1;
  return r;
}

bool TAntPlusConnector::startAntPlusThread() {
  // Assigning a new thread over a joinable one would end the process, so a repeated start just
  // reports success.
  if (pollThread_.joinable()) return true;
  // Must be set before the thread exists: pollLoop tests it first and would leave at once.
  isRunning_ = true;
  isStopped_ = false;
  pollThread_ = std::thread([this] { pollLoop(); });
  return true;
}

void TAntPlusConnector::stopPollThread() {
  {
    // Changing the flag under waitMutex_ closes the gap between the poll thread's test and its
    // sleep. Without the lock the notification could fall into that gap and the join would wait
    // out the full round time.
    std::lock_guard lock(waitMutex_);
    isRunning_ = false;
  }
  wake_.notify_all();
  if (pollThread_.joinable()) pollThread_.join();
}

bool TAntPlusConnector::closeAntPlusConnector() {
  if (!isInitialised_) return false;
  // The receiver must not be read after its close: stop the poll first.
  stopPollThread();
  bool r = false;
  try {
    r = receiver_.closeANTplus();
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QString("closeAntPlusConnector-Error: ") + e.what());
  }
  TBleLog::connectionsInfo(QString("closeAntPlusConnector ") + (r ? "true" : "false"));
  // Runs even when the receiver's close threw, so the connector counts as uninitialised and
  // startOrResetAntPlus begins afresh.
  initValues();
  return r;
}

void TAntPlusConnector::pollLoop() {
  while (isRunning_) {
    pollRound();
    // Also after a failed round, so that a broken receiver is not polled in
    // a tight loop.
    std::unique_lock lock(waitMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(kRoundMs), [this] { return !isRunning_; });
  }
  isStopped_ = true;
}

void TAntPlusConnector::pollRound() {
  std::unique_lock round(roundMutex_);
  bool needMatch = false;
  {
    std::lock_guard lock(mutex_);
    ++rqCount_;
    // A rider without an ID does not ask for matching, otherwise every round would search and log
    // for nothing.
    for (const TRiderHrm& r : riders_) needMatch = needMatch || (r.index < 0 && !r.id.isEmpty());
  }
  try {
    if (needMatch) TBleLog::connectionsDebug("ANTPlusThread.isRunning");
    // Read the receiver without the lock, then apply what it gave.
    const int n = receiver_.getHRMCount();
    std::array<quint16, kSlots> ids{};
    std::array<int, kSlots> beats{}, values{};
    // hrmCount_ keeps the receiver's full number, which may exceed the table, so each loop over
    // slots limits it to kSlots again.
    const int used = std::min(n, kSlots);
    for (int i = 0; i < used; ++i) {
      ids[size_t(i)] = receiver_.getHRMID(i);
      beats[size_t(i)] = receiver_.getHRMBeatCount(i);
      values[size_t(i)] = receiver_.getHRMValue(i);
    }
    const qint64 now = clock_.nowMs();
    std::lock_guard lock(mutex_);
    hrmCount_ = n;
    for (int i = 0; i < used; ++i) {
      TSlot& s = slots_[size_t(i)];
      s.id = ids[size_t(i)];
      if (beats[size_t(i)] == s.beatCount) {
        // Whole seconds are compared: 10,999 ms after the last beat gives 10 and keeps the value,
        // 11,000 ms gives 11 and clears it. lastBeatMs stays as it is, so the connected time goes
        // on running out.
        if ((now - s.lastBeatMs) / 1000 > kValueHoldSeconds) s.value = 0;
      } else {
        // Any different count is a new beat, also a smaller one, so a counter that wraps around
        // needs no special case.
        s.value = values[size_t(i)];
        s.beatCount = beats[size_t(i)];
        s.lastBeatMs = now;
      }
    }
    if (needMatch) matchRiders();
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QString("startAntPlusThread: ") + e.what());
  }
  {
    std::lock_guard lock(mutex_);
    // Counted after the slots are written and the earlier lock has ended with its block, so
    // whoever sees the new count also sees that round's data.
    ++roundsDone_;
  }
  round.unlock();
  roundDone_.notify_all();
}

// The caller holds mutex_, which is not recursive, so nothing here may lock it. The lowest
// matching slot wins for each rider, and both riders may get the same slot.
void TAntPlusConnector::matchRiders() {
  const TRiderHrm& r1 = riders_[0];
  const TRiderHrm& r2 = riders_[1];
  TBleLog::connectionsDebug("Check for ANT+-IDs " + r1.id + " | " + QString::number(r1.index) +
                            "/" + r2.id + " | " + QString::number(r2.index) + "/" +
                            QString::number(hrmCount_));
  const int used = std::min(hrmCount_, kSlots);
  for (int i = 0; i < used; ++i) {
    const quint16 id = slots_[size_t(i)].id;
    TBleLog::connectionsDebug("Check " + QString::number(id));
    for (TRiderHrm& rider : riders_) {
      if (rider.index == -1 && idMatchesDeviceNumber(rider.id, id)) {
        TBleLog::connectionsDebug("Matched");
        rider.index = i;
      }
    }
  }
}

// Compares digit runs as text, so a run of any length cannot overflow. For "HRM 00123-7" the runs
// become "123" and "7"; device numbers 123 and 7 match, 12 does not.
bool TAntPlusConnector::idMatchesDeviceNumber(const QString& id, quint16 deviceNumber) {
  const QString wanted = QString::number(deviceNumber);
  qsizetype i = 0;
  while (i < id.size()) {
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    if (!id[i].isDigit() || id[i].unicode() > 127) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < id.size() && id[end].isDigit() && id[end].unicode() <= 127) ++end;
    QString run = id.mid(i, end - i);
    while (run.size() > 1 && run.startsWith('0')) run.remove(0, 1);
    if (run == wanted) return true;
    i = end;
  }
  return false;
}

TAntPlusConnector::TRiderHrm TAntPlusConnector::riderField(int rider) const {
  std::lock_guard lock(mutex_);
  return riders_[size_t(rider)];
}

void TAntPlusConnector::setSearch(int rider, bool value) {
  std::lock_guard lock(mutex_);
  riders_[size_t(rider)].search = value;
}

// True means the ID was cleared or found in the current table; false means no slot fits yet, and
// later poll rounds keep looking.
bool TAntPlusConnector::setRiderID(int rider, const QString& value) {
  std::lock_guard lock(mutex_);
  TRiderHrm& r = riders_[size_t(rider)];
  r.id = value;
  r.index = -1;
  r.lastBeatCount = -1;
  if (value.isEmpty()) {
    // 1 - rider is the other rider (0 gives 1, 1 gives 0); the shared flag falls only when neither
    // has an ID.
    if (riders_[size_t(1 - rider)].id.isEmpty()) hasHRMRiderID_ = false;
    return true;
  }
  hasHRMRiderID_ = true;
  const int used = std::min(hrmCount_, kSlots);
  for (int i = 0; i < used; ++i) {
    if (idMatchesDeviceNumber(value, slots_[size_t(i)].id)) {
      r.index = i;
      return true;
    }
  }
  return false;
}

bool TAntPlusConnector::isRiderConnected(int rider) const {
  const qint64 now = clock_.nowMs();
  std::lock_guard lock(mutex_);
  const int index = riders_[size_t(rider)].index;
  if (index < 0) return false;
  // 59,999 ms gives 59 and still counts as connected, 60,000 ms does not. A rider can thus be
  // connected while the held value has already gone to 0.
  return (now - slots_[size_t(index)].lastBeatMs) / 1000 < kConnectedSeconds;
}

qint16 TAntPlusConnector::getRiderHeartRate(int rider) {
  std::lock_guard lock(mutex_);
  TRiderHrm& r = riders_[size_t(rider)];
  if (r.index < 0) return -1;
  const TSlot& s = slots_[size_t(r.index)];
  if (s.beatCount == r.lastBeatCount) return -2;
  // Asking uses up the beat: a second call before the next one gets -2, so two callers polling the
  // same rider would take beats from each other.
  r.lastBeatCount = s.beatCount;
  return qint16(s.value);
}

TDateTime TAntPlusConnector::riderLastBeat(int rider) const {
  std::lock_guard lock(mutex_);
  const int index = riders_[size_t(rider)].index;
  if (index < 0) return 0;
  return TDriverClock::dateOf(slots_[size_t(index)].lastBeatMs);
}

void TAntPlusConnector::switchDevices() {
  std::lock_guard lock(mutex_);
  std::swap(riders_[0], riders_[1]);
}

int TAntPlusConnector::hrmCount() const {
  std::lock_guard lock(mutex_);
  return hrmCount_;
}
int TAntPlusConnector::hrmValue(int slot) const {
  std::lock_guard lock(mutex_);
  // at() throws std::out_of_range for a slot outside the table; a negative slot turns into a huge
  // index and throws too.
  return slots_.at(size_t(slot)).value;
}
int TAntPlusConnector::hrmBeatCount(int slot) const {
  std::lock_guard lock(mutex_);
  return slots_.at(size_t(slot)).beatCount;
}
int TAntPlusConnector::hrmID(int slot) const {
  std::lock_guard lock(mutex_);
  return slots_.at(size_t(slot)).id;
}
int TAntPlusConnector::rqCount() const {
  std::lock_guard lock(mutex_);
  return rqCount_;
}
bool TAntPlusConnector::hasHRMRiderID() const {
  std::lock_guard lock(mutex_);
  return hasHRMRiderID_;
}
TDateTime TAntPlusConnector::lastInit() const {
  std::lock_guard lock(mutex_);
  // 0 stands for no attempt yet. initValues leaves the time alone, so it survives a close.
  return lastInitMs_ == 0 ? 0 : TDriverClock::dateOf(lastInitMs_);
}

bool TAntPlusConnector::waitForRounds(int count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The wait releases mutex_ while sleeping, which lets the poll thread finish its rounds; a
  // timeout gives false.
  return roundDone_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return roundsDone_ >= count; });
}
