/*
 * Carries Bluetooth work from many callers to one worker thread through a single queue. Producers
 * wrap writes, notifications and route steps as entries and append them; the worker alternates
 * between draining the queue and a short wait, and hands each entry to the device connections, the
 * route stepper or the trainer it names. A command write first waits for the trainer's flag that
 * the previous write is done. Removals delete entries not yet begun and then wait for the one in
 * work, which lets the caller free the device. Work begins with startWork() and ends with stop().
 */
#include "devices/bluetooth_le_service.h"

#include "devices/ble_log.h"
#include "devices/my_bluetooth_le.h"
#include "foundation/string_utils.h"

#include <QDateTime>
#include <algorithm>

namespace {
QString boolText(bool value) { return TStringUtils::BoolToStr(value); }

// Rethrows the exception to find its type. The pointer must not be null, so call this only from
// inside a catch block with the current exception.
QString messageOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
}  // namespace

// ---------------------------------------------------------------- the list

TBleNotification TBluetoothLEValue::takeNotification() {
  TBleNotification n;
  n.device = sender;
  // The texts stay for the log line of a failed processing; copies of them
  // share their data.
  n.identifier = identifier;
  n.characteristic = serviceUUID;
  n.characteristicName = serviceUUIDName;
  // The bytes are moved out, so the entry's own value must not be used after this call. The
  // failure line in process() prints only the texts, the UUID and the status.
  n.bytes = std::move(aValue);
  n.status = status;
  n.timeMs = timeMs;
  return n;
}

void TBluetoothLEValueList::append(std::unique_ptr<TBluetoothLEValue> entry) {
  entry->inWork = false;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Notified after the lock is released, so the woken worker does not run straight into a held
  // mutex.
  changed_.notify_all();
}

int TBluetoothLEValueList::count() const {
  std::lock_guard lock(mutex_);
  return int(entries_.size());
}

TBluetoothLEValue* TBluetoothLEValueList::startHead() {
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return nullptr;
  TBluetoothLEValue* head = entries_.front().get();
  // A head already in work is returned again without being counted twice. The pointer stays valid
  // after the lock is released, because removeWhere() spares an entry in work and only
  // finishHead() deletes it.
  if (!head->inWork) {
    head->inWork = true;
    ++started_;
  }
  return head;
}

void TBluetoothLEValueList::finishHead() {
  std::unique_ptr<TBluetoothLEValue> done;  // freed outside the lock
  {
    std::lock_guard lock(mutex_);
    if (!entries_.empty() && entries_.front()->inWork) {
      done = std::move(entries_.front());
      entries_.pop_front();
    }
    // Only the head is ever in work, so finishing it means that everything started is finished.
    // With 7 entries started, finished_ goes from 6 to 7 and ends a wait for number 7.
    finished_ = started_;
  }
  changed_.notify_all();
}

int TBluetoothLEValueList::removeWhere(const std::function<bool(const TBluetoothLEValue&)>& match) {
  std::vector<std::unique_ptr<TBluetoothLEValue>> removed;  // freed outside the lock
  {
    std::lock_guard lock(mutex_);
    // The index is tested before it is decremented, so the unsigned value cannot wrap in the body:
    // three entries give 2, 1, 0. Going backwards also means that an erase does not shift entries
    // still to be visited.
    for (auto i = entries_.size(); i-- > 0;) {
      if (entries_[i]->inWork) break;
      // The predicate runs under the list's lock, so it must not call back into the list; the
      // mutex is not recursive.
      if (match(*entries_[i])) {
        removed.push_back(std::move(entries_[i]));
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
      }
    }
  }
  return int(removed.size());
}

bool TBluetoothLEValueList::waitWhileInWork(
    const std::function<bool(const TBluetoothLEValue&)>& match, int timeoutMs) {
  quint64 busy = 0;
  {
    std::lock_guard lock(mutex_);
    if (entries_.empty() || !entries_.front()->inWork || !match(*entries_.front())) return true;
    // Remembers the entry by its number instead of its address. If number 5 is in work, the wait
    // ends once finished_ reaches 5, even when number 6 has already begun.
    busy = started_;
  }
  // Serving the main thread's hand-overs meanwhile, in case the entry in
  // work waits for the main thread.
  return TMainThread::waitFor(
      [this, busy] {
        std::lock_guard lock(mutex_);
        return finished_ >= busy;
      },
      std::chrono::milliseconds(timeoutMs));
}

void TBluetoothLEValueList::waitForEntries(int ms) {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping, so an entry appended or a wake() made while the
  // worker was busy ends the wait at once. Entries in work do not count as new work.
  changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
    return wakeUp_ || std::any_of(entries_.begin(), entries_.end(),
                                  [](const auto& e) { return !e->inWork; });
  });
  wakeUp_ = false;
}

void TBluetoothLEValueList::wake() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock: otherwise a wake between the worker's check and its sleep would be
    // missed, and stop() would have to sit out the full period.
    wakeUp_ = true;
  }
  changed_.notify_all();
}

QStringList TBluetoothLEValueList::describe() const {
  std::lock_guard lock(mutex_);
  QStringList r;
  for (const auto& e : entries_) r << QString::number(e->queueType) + " " + e->identifier;
  return r;
}

// ------------------------------------------------------------- the service

TBluetoothLEService::TBluetoothLEService(TBleClock& clock, TBluetoothLEServicePorts ports)
    : clock_(clock), ports_(ports) {}

TBluetoothLEService::~TBluetoothLEService() { stop(); }

TDateTime TBluetoothLEService::now() const { return TLocalTime::dateOf(clock_.nowMs()); }

void TBluetoothLEService::appendWrite(int queueType, const QByteArray& aValue, bool setWritePossible,
                                      IBluetoothLETrainer* trainer) {
  try {
    auto e = std::make_unique<TBluetoothLEValue>();
    e->queueType = queueType;
    e->aValue = aValue;
    e->setWritePossible = setWritePossible;
    // Held without ownership, so removeForTrainer() has to run before the trainer is freed. A null
    // trainer is accepted here, and process() then does nothing with the entry.
    e->trainer = trainer;
    list_.append(std::move(e));
  } catch (...) {
    TBleLog::info("Ignore write-error: " + messageOf(std::current_exception()));
  }
}

void TBluetoothLEService::writeValue(const QByteArray& aValue, bool setWritePossible,
                                     IBluetoothLETrainer* trainer) {
  appendWrite(TBluetoothLEValue::write, aValue, setWritePossible, trainer);
}

void TBluetoothLEService::writeValueInit(const QByteArray& aValue, bool setWritePossible,
                                         IBluetoothLETrainer* trainer) {
  appendWrite(TBluetoothLEValue::writeInit, aValue, setWritePossible, trainer);
}

void TBluetoothLEService::readValue(TBleDevice* sender, const QString& identifier,
                                    const QUuid& serviceUUID, const QString& serviceUUIDName,
                                    int status, const QByteArray& value, bool success) {
  try {
    auto e = std::make_unique<TBluetoothLEValue>();
    e->queueType = TBluetoothLEValue::read;
    // Taken on arrival, so time spent in the queue does not shift the notification's date.
    e->timeMs = clock_.nowMs();
    e->sender = sender;
    e->identifier = identifier;
    e->serviceUUID = serviceUUID;
    e->serviceUUIDName = serviceUUIDName;
    e->status = status;
    e->aValue = value;
    e->success = success;
    list_.append(std::move(e));
  } catch (...) {
    TBleLog::info("Ignore read-error: " + messageOf(std::current_exception()));
  }
}

void TBluetoothLEService::addGpxCheck() {
  auto e = std::make_unique<TBluetoothLEValue>();
  // Carries no time of its own; process() uses the time at which the step is carried out.
  e->queueType = TBluetoothLEValue::gpxStep;
  list_.append(std::move(e));
}

void TBluetoothLEService::setRouteStepper(IRouteStepper* stepper) {
  // Stored before the wait: a step that begins later no longer loads the old stepper, and one that
  // has already loaded it is covered by the wait.
  routeStepper_.store(stepper);
  // The worker would be waiting for its own entry here. Setting another stepper returns without
  // waiting as well.
  if (stepper || isWorkerThread()) return;
  const auto routeStep = [](const TBluetoothLEValue& e) {
    return e.queueType == TBluetoothLEValue::gpxStep;
  };
  if (!list_.waitWhileInWork(routeStep, removalWaitMs()))
    TBleLog::error("setRouteStepper: route step still in work after " +
                   QString::number(removalWaitMs()) + " ms");
}

void TBluetoothLEService::startWork() {
  // The exchange lets only one of several simultaneous callers create the thread. stop() does not
  // reset started_, so a stopped service is not started again by a later call.
  if (started_.exchange(true)) return;
  forceTerminate_ = false;
  thread_ = std::make_unique<TWorkerThread>([this] { execute(); });
}

void TBluetoothLEService::stop() {
  // The flag must be set before the wake, so the woken worker finds it and leaves its loop. The
  // entry in work is still finished, while entries behind it stay unprocessed.
  forceTerminate_ = true;
  list_.wake();
  thread_.reset();  // joins, serving the main thread's hand-overs meanwhile
}

bool TBluetoothLEService::isWorkerThread() const {
  // True only on the thread that is inside drain(), which need not be the service's own thread.
  return workerId_.load() == std::this_thread::get_id();
}

void TBluetoothLEService::execute() {
  while (!forceTerminate_) {
    try {
      drain();
    } catch (...) {
      TBleLog::info("Ignore error in queue.loop: " + messageOf(std::current_exception()));
    }
    try {
      // Woken at once by an append; otherwise the tool-timer period.
      list_.waitForEntries(bleServiceSleepMs);
    } catch (...) {
      TBleLog::info("Ignore error in sleep: " + messageOf(std::current_exception()));
    }
  }
}

void TBluetoothLEService::drain() {
  // The thread that drains is the worker for as long as it drains, so that a
  // removal it makes from inside an entry does not wait for itself.
  const std::thread::id previous = workerId_.exchange(std::this_thread::get_id());
  struct TRestore {
    std::atomic<std::thread::id>& id;
    std::thread::id previous;
    // Runs on every way out of drain(), exceptions included, so no thread stays marked as the
    // worker after it has stopped draining.
    ~TRestore() { id = previous; }
  } restore{workerId_, previous};
  while (!forceTerminate_) {
    TBluetoothLEValue* entry = list_.startHead();
    if (!entry) break;
    try {
      process(*entry);
    } catch (...) {
      const QString message = messageOf(std::current_exception());
      // Building the detailed line can itself fail, for example on memory, so the fallback logs
      // less.
      try {
        TBleLog::info("Can´t execute: " + message + " " + QString::number(entry->queueType) + " " +
                      boolText(entry->trainer != nullptr));
      } catch (...) {
        TBleLog::info("Can´t execute and log: " + message);
      }
    }
    try {
      // Has to run after a failed entry too: startHead() would return an entry left at the head
      // again, and the loop would repeat it without end.
      list_.finishHead();
    } catch (...) {
      TBleLog::info("Ignore queue.delete(0)-error: " + messageOf(std::current_exception()));
    }
  }
}

void TBluetoothLEService::process(TBluetoothLEValue& entry) {
  switch (entry.queueType) {
    case TBluetoothLEValue::read:
      try {
        // This inner catch can still name the characteristic, because takeNotification() copies
        // the texts. Without connections the notification is dropped without a line.
        if (ports_.connections) ports_.connections->processBLECharacteristicRead(entry.takeNotification());
      } catch (...) {
        TBleLog::info("Can´t process processBLECharacteristicRead for " + entry.identifier + "/" +
                      bleBracedUuid(entry.serviceUUID) + "/" + entry.serviceUUIDName + "/" +
                      QString::number(entry.status) + ": " + messageOf(std::current_exception()));
      }
      break;
    case TBluetoothLEValue::gpxStep: {
      IRouteStepper* route = routeStepper_.load();
      if (!route) route = ports_.route;
      if (route) route->setCurrentGPXStep(now());
      break;
    }
    case TBluetoothLEValue::write:
      if (entry.trainer) processWrite(entry);
      break;
    case TBluetoothLEValue::writeInit:
      if (entry.trainer) processWriteInit(entry);
      break;
    default: break;
  }
}

void TBluetoothLEService::trail(const QString& text, int n) {
  if (!ports_.sendLogs) return;
  // A failing trail must not stop the write it reports on. The number n appears only in the
  // failure line and helps to find the calling place.
  try {
    ports_.sendLogs->addSendLogsEntry(text);
  } catch (...) {
    TBleLog::info("can´t use addSendLogsInfo (" + QString::number(n) + "): " +
                  messageOf(std::current_exception()));
  }
}

void TBluetoothLEService::waitForNextWrite(IBluetoothLETrainer& writer, bool power) {
  std::atomic<bool>& possible = writer.nextWritePossible();
  if (possible) return;
  trail(power ? "Wait for nextWritePossible (power): start" : "Wait for nextWritePossible: start", power ? 2 : 0);
  int polls = 0;
  for (;;) {
    // The write result arrives on the flag while the worker polls, so no later entry is processed
    // meanwhile. With the default 20 polls of 50 ms a missing result holds up the queue for about
    // one second.
    clock_.sleepMs(kPollMs);
    ++polls;
    if (possible) break;
    // Checked after the flag, so a result that arrives during the last poll still counts. On
    // giving up or stopping, the flag is set here and the write goes ahead.
    if (polls >= bleMaxWaitLoops || forceTerminate_) {
      trail(power ? "Wait for nextWritePossible(power): ignore next write possible"
                  : "Wait for nextWritePossible: ignore next write possible",
            power ? 3 : 1);
      TBleLog::info(power ? "ignore next write possible (power)" : "ignore next write possible");
      possible = true;
      break;
    }
  }
  trail(power ? "Wait for nextWritePossible (power): end" : "Wait for nextWritePossible: end", 2);
}

namespace {
bool acceptsWrites(const TBleCharacteristic* c) {
  return c && (c->has(bpWrite) || c->has(bpWriteNoResponse));
}
}  // namespace

void TBluetoothLEService::prepareWrite(IBluetoothLETrainer& writer, TBleCharacteristic& c,
                                       const TBluetoothLEValue& entry, bool keepText) {
  c.setValue(entry.aValue);
  // Skipped for power devices on the command path, as only a trainer keeps the text of its last
  // write.
  if (keepText) writer.setLastWriteStr(TMyBluetoothLE::getValueString(entry.aValue));
  // Only a write that the device confirms may hold back the next one.
  if (entry.setWritePossible && c.has(bpWrite) && bleMaxWaitLoops > 0) writer.nextWritePossible() = false;
}

bool TBluetoothLEService::mayWrite(const IBluetoothLETrainer& writer, const TBluetoothLEValue& entry) const {
  if (writer.linkUp()) return true;
  TBleLog::info("Write skipped, the link of " + writer.writerClassName() + " is lost: " +
                TMyBluetoothLE::getValueString(entry.aValue));
  return false;
}

void TBluetoothLEService::processWrite(TBluetoothLEValue& entry) {
  IBluetoothLETrainer& writer = *entry.trainer;
  const auto kind = writer.writerKind();
  if (kind == IBluetoothLETrainer::TWriterKind::other) {
    sendWrongEntryLogs("BluetoothLEService.Queue-entry 0 but " + writer.writerClassName() +
                       " instead of TBluetoothLETrainer");
    return;
  }
  // Tested before the wait, so a lost link does not cost the queue a full round of polls.
  if (!mayWrite(writer, entry)) return;
  const bool power = kind == IBluetoothLETrainer::TWriterKind::power;
  waitForNextWrite(writer, power);
  TBleCharacteristic* c = writer.writeCharacteristic();
  if (!acceptsWrites(c)) return;  // no write characteristic: dropped without a line
  // Clears nextWritePossible before the bytes are sent. Cleared afterwards, it could overwrite a
  // quick confirmation, and the next command would wait to the limit for nothing.
  prepareWrite(writer, *c, entry, !power);
  writer.writeValue(entry.aValue);
}

void TBluetoothLEService::processWriteInit(TBluetoothLEValue& entry) {
  IBluetoothLETrainer& writer = *entry.trainer;
  // Stricter than processWrite(): a power device is rejected here as well, and the entry is
  // dropped after the report.
  if (writer.writerKind() != IBluetoothLETrainer::TWriterKind::trainer) {
    sendWrongEntryLogs("BluetoothLEService.Queue-entry 0 but " + writer.writerClassName() +
                       " instead of TBluetoothLETrainer/TBluetoothLEPower");
    return;
  }
  TBleCharacteristic* c = writer.writeInitCharacteristic();
  if (!acceptsWrites(c) || !mayWrite(writer, entry)) return;
  TBleLog::info("execute write (Init)");
  // No wait comes before an initialisation write, but this call can clear nextWritePossible, so a
  // command that follows waits for its result.
  prepareWrite(writer, *c, entry, true);
  writer.writeValueInit(entry.aValue);
}

void TBluetoothLEService::sendWrongEntryLogs(const QString& logText) {
  TBleLog::info(logText);
  static const QString addOn = QStringLiteral("(ClassCastException)");
  {
    // One report per cause and run is enough for support; a wrong entry
    // repeats with every command.
    std::lock_guard lock(sentLogsMutex_);
    // The insert fails when the cause is already recorded, so the second wrong entry is still
    // logged above but not reported again. The lock is released before the report is sent.
    if (!sentLogs_.insert(addOn).second) return;
  }
  if (ports_.sendLogs) ports_.sendLogs->sendLogs(addOn);
}

int TBluetoothLEService::removalWaitMs() const {
  // Longer than the longest write wait, so a finished entry is never
  // mistaken for a hanging one.
  return std::max(10000, bleMaxWaitLoops * kPollMs + 5000);
}

int TBluetoothLEService::removeAndWait(const std::function<bool(const TBluetoothLEValue&)>& match) {
  // Removing comes first, so no matching entry already queued can move into work during the wait.
  // The count leaves out the entry in work.
  const int removed = list_.removeWhere(match);
  // Whatever is in work may use the device: a route step sets the trainer's
  // grade, another device's notification may change its target (power
  // matching). So the caller, who frees the device next, waits for any.
  const auto anyEntry = [](const TBluetoothLEValue&) { return true; };
  if (!isWorkerThread() && !list_.waitWhileInWork(anyEntry, removalWaitMs()))
    TBleLog::error("removeFromQueue: entry still in work after " + QString::number(removalWaitMs()) + " ms");
  return removed;
}

int TBluetoothLEService::removeForSender(TBleDevice* bleDevice) {
  return removeAndWait([bleDevice](const TBluetoothLEValue& e) {
    // The null test matters because writes and route steps have no sender: without it, a null
    // device would match them all.
    return e.sender != nullptr && e.sender == bleDevice;
  });
}

int TBluetoothLEService::removeForTrainer(TBleDevice* bleDevice, IBluetoothLETrainer* bleTrainer) {
  return removeAndWait([bleDevice, bleTrainer](const TBluetoothLEValue& e) {
    // Covers both directions: notifications that came from the device and writes still queued for
    // its trainer object.
    if (e.sender != nullptr && e.sender == bleDevice) return true;
    return e.trainer != nullptr && e.trainer == bleTrainer;
  });
}
