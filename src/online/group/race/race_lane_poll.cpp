/*
 * Turns a poll answer into one decision for the lane and runs the worker that repeats the poll.
 * TNextRunDecision::of changes nothing in the event, and it tests for a refresh before it reads
 * the run id. Caller and worker share running_, while lock_ and wake_ let stop cut a pause short.
 */
#include "online/group/race/race_lane_poll.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"

TNextRunDecision TNextRunDecision::of(const QString& answer, const TRaceEvent* event) {
  TNextRunDecision d;
  const qsizetype bar = answer.indexOf('|');
  const QString idText = bar < 0 ? answer : answer.left(bar);
  d.nextRunStr = bar < 0 ? QString() : answer.mid(bar + 1);
  // The organizer has refreshed the event since it was read: read it again.
  if (event && !d.nextRunStr.isEmpty() && event->lastRefresh < d.nextRunStr) {
    // Decided before the run id is looked up, because a new run may be missing from the outdated
    // event and would end as an error.
    d.kind = TKind::refreshEvent;
    return d;
  }
  bool ok = false;
  d.runID = idText.trimmed().toLongLong(&ok);
  const QString cant = translation::get(2741, "Can´t request next run.");
  if (!ok) {
    d.kind = TKind::error;
    d.errorText = cant + "(" + idText + ")";
    return d;
  }
  if (d.runID == 0 || d.runID == -99) return d;  // nothing published yet
  if (d.runID < 0) {
    d.kind = TKind::error;
    d.errorText = cant + "(" + QString::number(d.runID) + ")";
    return d;
  }
  // Without a loaded event the index is -1 and leads to the error below, so event is not null
  // further down.
  d.runIndex = event ? event->runIndex(d.runID) : -1;
  if (d.runIndex < 0) {
    d.kind = TKind::error;
    d.errorText = cant + "(ID: " + QString::number(d.runID) + ")";
    return d;
  }
  d.kind = TKind::openRun;
  d.raceCode = event->raceRunList[size_t(d.runIndex)]->raceCode;
  d.eventRaceCode = "RACE-" + QString::number(d.runID);
  return d;
}

TRaceLanePoll::TRaceLanePoll(std::function<void()> request, TWait wait)
    : request_(std::move(request)), wait_(std::move(wait)) {
  if (!wait_) wait_ = [this](std::chrono::milliseconds interval) { return waitInterval(interval); };
}

TRaceLanePoll::~TRaceLanePoll() { stop(); }

bool TRaceLanePoll::waitInterval(std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> guard(lock_);
  wake_.wait_for(guard, interval, [this] { return !running_.load(); });
  return running_.load();
}

void TRaceLanePoll::start() {
  // Tests and sets in one step, so a second start can't launch another worker.
  if (running_.exchange(true)) return;
  worker_.start([this] {
    while (running_.load()) {
      request_();
      if (!wait_(kInterval)) break;
    }
  });
}

void TRaceLanePoll::stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Changed under the lock, so it can't fall between the waiter's test and its sleep; the
    // wake-up would be lost and the join could take the full 3 s.
    running_.store(false);
  }
  wake_.notify_all();
  worker_.waitFor();
}
