#include "app/shell/shell_tool_timer.h"

#include "app/shell/app_context.h"

TShellToolTimer::TShellToolTimer(TAppContext& context)
    : context(context),
      dispatcher_(context.toolTimer, *this, clock, nullptr) {
  dispatcher_.onIntervalChanged = [this](int ms) {
    if (timer_) timer_->setInterval(ms);
  };
}

TShellToolTimer::~TShellToolTimer() { stop(); }

void TShellToolTimer::start(int intervalMs) {
  // The statistics exist once the initialisation routine has made them.
  dispatcher_.setPerformanceInfo(context.performanceInfo.get());
  timer_ = std::make_unique<TToolTimer>([this] { dispatcher_.toolTimerTimer(); }, intervalMs);
  timer_->start();
}

void TShellToolTimer::stop() {
  if (timer_) timer_->stop();
}

void TShellToolTimer::riderDisplayTimer() {
  context.questions.processPending();
  context.deferredActions.process();
}
