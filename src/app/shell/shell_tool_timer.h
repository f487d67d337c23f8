#pragma once
// The program's tool timer: the dispatcher on the system clock over the
// window's timer fields, with the job the shell itself owns registered. The
// ride clock, player and Bluetooth jobs stay empty until their subsystems
// register them; the deferred-action worker's shell part (questions and
// information, deferred button actions) runs here until the ride display
// brings the whole worker.

#include "app/shell/tool_timer.h"

#include <functional>
#include <memory>

class TDeferredActions;
class TPerformanceInfo;
class TQuestionPanel;

class TShellToolTimer {
public:
  TShellToolTimer(TToolTimerState& state, TQuestionPanel& questions,
                  TDeferredActions& deferredActions);
  ~TShellToolTimer();
  TShellToolTimer(const TShellToolTimer&) = delete;
  TShellToolTimer& operator=(const TShellToolTimer&) = delete;

  // The initialisation routine's port: starts the clock; the tick's
  // durations go to performanceInfo (the statistics exist by then).
  void start(int intervalMs, TPerformanceInfo* performanceInfo);
  void stop();
  TToolTimerDispatcher& dispatcher() { return dispatcher_; }
  TToolTimer* timer() const { return timer_.get(); }

  // The shell's part of the deferred-action worker.
  void riderDisplayTimer();
  // Row 1 of the worker, before every other row: the second part of the
  // set-up (it runs it once itself).
  void setFirstRow(std::function<void()> row) { firstRow = std::move(row); }

private:
  TQuestionPanel& questions;
  TDeferredActions& deferredActions;
  std::function<void()> firstRow;
  TSystemToolTimerClock clock;
  TToolTimerDispatcher dispatcher_;
  std::unique_ptr<TToolTimer> timer_;
};
