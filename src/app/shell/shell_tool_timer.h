#pragma once
// The program's tool timer: the dispatcher on the system clock over the
// window's timer fields, with the deferred-action worker as its ride display
// job. The ride clock, player and Bluetooth jobs stay empty until their
// subsystems register them; the shell registers its rows of the worker:
// 1 (the second part of the set-up), 14 (deferred button actions), 16 (the
// next queued question), 31 (the waiting information or question) and 61
// (an information that closes itself).
//
// The clock rests while nothing needs it (see TToolTimer): the dispatcher's
// steps are quiet, the panel and the deferred actions hold nothing and no
// owner's keep-awake check holds; posts to the panel and the deferred
// actions wake it from any thread.

#include "app/shell/rider_display_worker.h"
#include "app/shell/tool_timer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDeferredActions;
class TEnableCheckBoxList;
class TPerformanceInfo;
class TQuestionPanel;
class TUpdateLabelList;

class TShellToolTimer {
public:
  // clock: null for the system clock.
  TShellToolTimer(TToolTimerState& state, TQuestionPanel& questions,
                  TDeferredActions& deferredActions, IToolTimerClock* clock = nullptr);
  ~TShellToolTimer();
  TShellToolTimer(const TShellToolTimer&) = delete;
  TShellToolTimer& operator=(const TShellToolTimer&) = delete;

  // The initialisation routine's port: starts the clock; the tick's
  // durations go to performanceInfo (the statistics exist by then).
  void start(int intervalMs, TPerformanceInfo* performanceInfo);
  void stop();
  TToolTimerDispatcher& dispatcher() { return dispatcher_; }
  TToolTimer* timer() const { return timer_.get(); }

  // One run of the deferred-action worker.
  void riderDisplayTimer() { worker_.riderDisplayTimer(); }
  TRiderDisplayWorker& worker() { return worker_; }
  // Row 1 of the worker, before every other row: the second part of the
  // set-up (it runs it once itself).
  void setFirstRow(std::function<void()> row) { worker_.setRow(1, std::move(row)); }

  // An owner whose rows work on their own time (a step that waits for a
  // time, a box that closes itself) keeps the clock going while busy is
  // true. Main thread.
  void keepAwakeWhile(std::function<bool()> busy) { keepAwake_.push_back(std::move(busy)); }
  // An owner whose row comes due at a time of its own (the side menu's
  // clock at the next minute) needs no ticks before: msUntilDue gives the
  // milliseconds until then on the clock's time, -1 while nothing is due,
  // and a resting clock ticks once then. Main thread.
  void wakeWhenDue(std::function<qint64(qint64 nowMs)> msUntilDue) {
    dueTimes_.push_back(std::move(msUntilDue));
  }
  // The milliseconds until the first job or owner comes due; -1: none.
  qint64 msUntilDue() const;
  // The pending control updates other threads post (a device's status, a
  // lost link's button): each post wakes the clock, which runs until the
  // worker has applied them. Main thread, before other threads post; the
  // lists must outlive this object.
  void wakeOnPosts(TUpdateLabelList& labels, TEnableCheckBoxList& checkBoxes);
  // Work for the clock has come: a resting clock ticks again. Any thread.
  void wake();
  // Whether nothing needs the clock now.
  bool quiet() const;

private:
  TSystemToolTimerClock systemClock;
  IToolTimerClock& clock;
  TToolTimerDispatcher dispatcher_;
  TRiderDisplayWorker worker_;
  TQuestionPanel& questions_;
  TDeferredActions& deferredActions_;
  TUpdateLabelList* labels_ = nullptr;
  TEnableCheckBoxList* checkBoxes_ = nullptr;
  std::vector<std::function<bool()>> keepAwake_;
  std::vector<std::function<qint64(qint64 nowMs)>> dueTimes_;
  // The worker ran in the tick just done.
  bool workerRan_ = false;
  std::unique_ptr<TToolTimer> timer_;
  // What other threads wake; null until the clock starts and after it ends.
  std::atomic<TToolTimer*> live_{nullptr};
};
