/*
 * Joins the tool timer to its work and lets it rest when there is none. A tick enters the
 * dispatcher, whose riderDisplay job runs the worker and its rows for button presses and
 * questions. Posts to the queues call wake(), while quiet() and msUntilDue() tell the timer
 * whether it may rest and for how long.
 */
#include "app/shell/shell_tool_timer.h"

#include "app/shell/deferred_actions.h"
#include "app/shell/question_panel.h"
#include "app/shell/update_label_list.h"

#include <QCoreApplication>

#include <utility>

TShellToolTimer::TShellToolTimer(TToolTimerState& state, TQuestionPanel& questions,
                                 TDeferredActions& deferredActions, IToolTimerClock* clock)
    : clock(clock ? *clock : systemClock),
      dispatcher_(state, this->clock, nullptr),
      worker_([this] { return this->clock.nowMs(); }),
      questions_(questions),
      deferredActions_(deferredActions) {
  dispatcher_.onIntervalChanged = [this](int ms) {
    // The interval may change before start() has made the timer.
    if (timer_) timer_->setInterval(ms);
    // A new interval comes with new work (a ride, a video).
    wake();
  };
  dispatcher_.setJob(TToolTimerJob::riderDisplay, [this] {
    worker_.riderDisplayTimer();
    workerRan_ = true;
  });
  worker_.setRow(14, [&deferredActions] { deferredActions.process(); });
  worker_.setRow(16, [&questions] { questions.processQueue(); });
  worker_.setRow(31, [&questions] { questions.processShowPending(); });
  worker_.setRow(61, [&questions] { questions.processInfoTimeOut(); });
  questions.posted = [this] { wake(); };
  deferredActions.posted = [this] { wake(); };
}

// The callbacks hold this object's address, so they are removed from the queues, which it only
// refers to, before it goes.
TShellToolTimer::~TShellToolTimer() {
  questions_.posted = nullptr;
  deferredActions_.posted = nullptr;
  if (labels_) labels_->setPosted(nullptr);
  if (checkBoxes_) checkBoxes_->setPosted(nullptr);
  stop();
}

void TShellToolTimer::wake() {
  // Loaded once, so the test and the call use the same pointer; before start() and after stop() it
  // is null and a wake does nothing.
  if (TToolTimer* timer = live_.load()) timer->wake();
}

void TShellToolTimer::wakeOnPosts(TUpdateLabelList& labels, TEnableCheckBoxList& checkBoxes) {
  labels_ = &labels;
  checkBoxes_ = &checkBoxes;
  labels.setPosted([this] { wake(); });
  checkBoxes.setPosted([this] { wake(); });
}

bool TShellToolTimer::quiet() const {
  if (dispatcher_.needsTicks() || questions_.busy() || deferredActions_.doButtonClickProcess())
    return false;
  // Combo-edit texts wait while a found device is connected, which keeps the
  // clock going by itself.
  if ((labels_ && labels_->count() > 0) || (checkBoxes_ && checkBoxes_->count() > 0)) return false;
  for (const auto& busy : keepAwake_)
    if (busy()) return false;
  return true;
}

qint64 TShellToolTimer::msUntilDue() const {
  qint64 first = dispatcher_.msUntilDue();
  const qint64 now = clock.nowMs();
  for (const auto& due : dueTimes_) {
    const qint64 ms = due(now);
    // A negative value means nothing is due: -1 from the dispatcher with 400 and 250 here gives
    // 250.
    if (ms >= 0 && (first < 0 || ms < first)) first = ms;
  }
  return first;
}

void TShellToolTimer::start(int intervalMs, TPerformanceInfo* performanceInfo) {
  dispatcher_.setPerformanceInfo(performanceInfo);
  worker_.setPerformanceInfo(performanceInfo);
  // On a repeated start the next line destroys the former timer, so wake() must lose sight of it
  // first.
  live_ = nullptr;
  timer_ = std::make_unique<TToolTimer>([this] { dispatcher_.toolTimerTimer(); }, intervalMs);
  timer_->setQuietCheck([this] { return quiet(); });
  // Reading the mark also clears it, so one worker run is reported once.
  timer_->setRestDelay([this] { return msUntilDue(); });
  // A quiet run of the worker after the last event: nothing waits for it.
  timer_->setPeriodicRan([this] { return std::exchange(workerRan_, false); });
  timer_->wakeOnEvents(QCoreApplication::instance());
  timer_->start();
  // Set last, so that wake() reaches only a timer that is configured and started.
  live_ = timer_.get();
}

void TShellToolTimer::stop() {
  live_ = nullptr;
  if (timer_) timer_->stop();
}
