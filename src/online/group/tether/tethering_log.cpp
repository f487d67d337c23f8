/*
 * Filters trace items through an atomic bit mask and passes messages to one sink on the main
 * thread. Log appends to a locked queue and posts one deliverOldest call, which takes one message
 * off the front.
 */
#include "online/group/tether/tethering_log.h"

#include "foundation/main_thread.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {

std::atomic<unsigned> gItems{0};

struct TTraceState {
  std::mutex lock;
  TTetheringLog::TDoLog sink;
  std::deque<QString> pending;
};

TTraceState& trace() {
  static TTraceState state;
  return state;
}

// The enumerator's value is the shift: Adapter, value 1, gives mask 2.
unsigned bit(TTetheringLogItem item) { return 1u << static_cast<unsigned>(item); }

// Main thread: the oldest pending message to the sink.
void deliverOldest() {
  TTraceState& t = trace();
  TTetheringLog::TDoLog sink;
  QString msg;
  {
    std::lock_guard guard(t.lock);
    if (t.pending.empty()) return;
    msg = t.pending.front();
    t.pending.pop_front();
    // Copied so the sink runs without the lock and may itself call Log or RegisterLog.
    sink = t.sink;
  }
  if (sink) sink(msg);
}

}  // namespace

void TTetheringLog::AddLogItem(TTetheringLogItem item) { gItems.fetch_or(bit(item)); }
void TTetheringLog::RemoveLogItem(TTetheringLogItem item) { gItems.fetch_and(~bit(item)); }
bool TTetheringLog::IsLoggingItem(TTetheringLogItem item) { return (gItems.load() & bit(item)) != 0; }

void TTetheringLog::RegisterLog(TDoLog doLog) {
  std::lock_guard guard(trace().lock);
  trace().sink = std::move(doLog);
}

void TTetheringLog::Log(const QString& msg) {
  {
    std::lock_guard guard(trace().lock);
    if (!trace().sink) return;
    trace().pending.push_back(msg);
  }
  TMainThread::queue(deliverOldest);
}
