#pragma once
// The program's tool timer: the dispatcher on the system clock over the
// window's timer fields, and the jobs the shell itself provides. The ride
// clock, player and Bluetooth jobs stay empty until their subsystems take
// them over; the deferred-action worker's shell part (questions and
// information, deferred button actions) runs here until the ride display
// brings the whole worker.

#include "app/shell/tool_timer.h"

#include <memory>

class TAppContext;

class TShellToolTimer : public IToolTimerJobs {
public:
  explicit TShellToolTimer(TAppContext& context);
  ~TShellToolTimer() override;

  // The initialisation routine's port: starts the clock.
  void start(int intervalMs);
  void stop();
  TToolTimerDispatcher& dispatcher() { return dispatcher_; }
  TToolTimer* timer() const { return timer_.get(); }

  void riderDisplayTimer() override;

private:
  TAppContext& context;
  TSystemToolTimerClock clock;
  TToolTimerDispatcher dispatcher_;
  std::unique_ptr<TToolTimer> timer_;
};
