#include "app/shell/shell_tool_timer.h"

#include "app/shell/deferred_actions.h"
#include "app/shell/question_panel.h"

TShellToolTimer::TShellToolTimer(TToolTimerState& state, TQuestionPanel& questions,
                                 TDeferredActions& deferredActions)
    : questions(questions), deferredActions(deferredActions), dispatcher_(state, clock, nullptr) {
  dispatcher_.onIntervalChanged = [this](int ms) {
    if (timer_) timer_->setInterval(ms);
  };
  dispatcher_.setJob(TToolTimerJob::riderDisplay, [this] { riderDisplayTimer(); });
}

TShellToolTimer::~TShellToolTimer() { stop(); }

void TShellToolTimer::start(int intervalMs, TPerformanceInfo* performanceInfo) {
  dispatcher_.setPerformanceInfo(performanceInfo);
  timer_ = std::make_unique<TToolTimer>([this] { dispatcher_.toolTimerTimer(); }, intervalMs);
  timer_->start();
}

void TShellToolTimer::stop() {
  if (timer_) timer_->stop();
}

void TShellToolTimer::riderDisplayTimer() {
  if (firstRow) firstRow();
  questions.processPending();
  deferredActions.process();
}
