#include "app/shell/shell_tool_timer.h"

#include "app/shell/deferred_actions.h"
#include "app/shell/question_panel.h"

TShellToolTimer::TShellToolTimer(TToolTimerState& state, TQuestionPanel& questions,
                                 TDeferredActions& deferredActions, IToolTimerClock* clock)
    : clock(clock ? *clock : systemClock),
      dispatcher_(state, this->clock, nullptr),
      worker_([this] { return this->clock.nowMs(); }) {
  dispatcher_.onIntervalChanged = [this](int ms) {
    if (timer_) timer_->setInterval(ms);
  };
  dispatcher_.setJob(TToolTimerJob::riderDisplay, [this] { worker_.riderDisplayTimer(); });
  worker_.setRow(14, [&deferredActions] { deferredActions.process(); });
  worker_.setRow(16, [&questions] { questions.processQueue(); });
  worker_.setRow(31, [&questions] { questions.processShowPending(); });
  worker_.setRow(61, [&questions] { questions.processInfoTimeOut(); });
}

TShellToolTimer::~TShellToolTimer() { stop(); }

void TShellToolTimer::start(int intervalMs, TPerformanceInfo* performanceInfo) {
  dispatcher_.setPerformanceInfo(performanceInfo);
  worker_.setPerformanceInfo(performanceInfo);
  timer_ = std::make_unique<TToolTimer>([this] { dispatcher_.toolTimerTimer(); }, intervalMs);
  timer_->start();
}

void TShellToolTimer::stop() {
  if (timer_) timer_->stop();
}
