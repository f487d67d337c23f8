#pragma once
// The lanes' wait for the next run: a worker that asks for the event row
// every 3 s while polling is on (the answer comes back through the event
// tables on the main thread), and the reading of each answer. The worker
// only sends the request; everything the answer changes happens on the
// main thread. stop() ends the wait at once and joins the worker.

#include "foundation/main_thread.h"
#include "online/group/race/race_event.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// What a lane does with one answer "nextRunID|lastRefresh".
struct TNextRunDecision {
  enum class TKind { wait, refreshEvent, openRun, error };
  TKind kind = TKind::wait;
  QString nextRunStr;  // the answer's last refresh
  qint64 runID = 0;
  int runIndex = -1;
  QString raceCode;       // the run's workout
  QString eventRaceCode;  // "RACE-" + run id
  QString errorText;

  // event: the loaded event (null: nothing is known yet).
  static TNextRunDecision of(const QString& answer, const TRaceEvent* event);
};

class TRaceLanePoll {
public:
  static constexpr std::chrono::milliseconds kInterval{3000};
  // Waits up to the interval unless woken; false when polling was stopped.
  using TWait = std::function<bool(std::chrono::milliseconds)>;

  // request: sends one poll (TRaceEventTables::getNextRunID); runs on the
  // worker. wait: the pause between polls (a test's clock); by default a
  // timed wait that stop() ends.
  explicit TRaceLanePoll(std::function<void()> request, TWait wait = {});
  ~TRaceLanePoll();
  TRaceLanePoll(const TRaceLanePoll&) = delete;
  TRaceLanePoll& operator=(const TRaceLanePoll&) = delete;

  // Starts the worker unless it runs (laneWaitTimer).
  void start();
  // Clears the flag, wakes the wait and joins the worker.
  void stop();
  bool running() const { return running_.load(); }

private:
  bool waitInterval(std::chrono::milliseconds interval);

  std::function<void()> request_;
  TWait wait_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  TWorkerThread worker_;
};
