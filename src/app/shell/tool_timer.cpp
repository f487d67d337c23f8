/*
 * Drives the periodic work of a window from one timer: TToolTimer decides when a tick happens,
 * TToolTimerDispatcher what it does. A tick walks its steps over the shared TToolTimerState and
 * calls out through registered functions; flags and times in that state carry work from one tick
 * to a later one. After a tick the timer either re-arms itself or rests until an event, a wake or
 * a due time. The two classes do not refer to each other: tick, quiet check and rest delay are
 * handed to the timer as functions.
 */
#include "app/shell/tool_timer.h"

#include "foundation/mlog.h"

#include <QDateTime>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
constexpr int kCountdownWidth = 120;
constexpr qint64 kGroupStartFarMs = 925;
constexpr qint64 kGroupStartSleepMs = 300;
constexpr qint64 kHideCountdownAfterMs = 3000;
constexpr int kDefaultDiscoveryPeriodMs = 4000 + 2000;

// Runs what an owner registered; nothing while nobody did.
template <class F, class... A>
void call(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

// The registered answer, or fallback while nobody registered one.
template <class R, class F, class... A>
R ask(const F& f, R fallback, A&&... args) {
  // The result type R is taken from the fallback, so callers pass QString() for a text and not a
  // literal.
  return f ? f(std::forward<A>(args)...) : fallback;
}
}  // namespace

qint64 TSystemToolTimerClock::nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void TSystemToolTimerClock::sleepMs(qint64 ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Without video, useOfGPXData has no influence. The display period is a multiple of the already
// scaled interval: video with useOfGPXData 0 on slow hardware gives an interval of 200 * 1.5 =
// 300, a queue pause of 150 and a display period of 3 * 300 = 900 ms.
TToolTimerPeriods toolTimerPeriods(bool video, int useOfGPXData, bool slowHardware) {
  const double f = slowHardware ? 1.5 : 1.0;
  int interval = 50;
  int queue = 50;
  int factor = 5;
  if (video && useOfGPXData < 0) {
    interval = 100;
    queue = 100;
  } else if (video && useOfGPXData == 0) {
    interval = 200;
    queue = 100;
    factor = 3;
  } else if (video) {
    interval = 300;
    queue = 200;
    factor = 2;
  }
  const int scaled = static_cast<int>(std::lround(interval * f));
  return {scaled, static_cast<int>(std::lround(queue * f)), factor * scaled};
}

// With the default rounding mode 2500 gives 2 and 3500 gives 4.
int roundedSeconds(qint64 ms) { return static_cast<int>(std::nearbyint(ms / 1000.0)); }

TToolTimerDispatcher::TToolTimerDispatcher(TToolTimerState& state, IToolTimerClock& clock,
                                           TPerformanceInfo* performanceInfo)
    : state(state), clock(clock), performanceInfo(performanceInfo) {}

void TToolTimerDispatcher::setJob(TToolTimerJob job, std::function<void()> run) {
  jobs[static_cast<size_t>(job)] = std::move(run);
}

void TToolTimerDispatcher::runJob(TToolTimerJob job) const { call(jobs[static_cast<size_t>(job)]); }

// A step that throws is abandoned where it stands and its earlier state changes remain, so steps
// that clear a request do so before calling out.
void TToolTimerDispatcher::runStep(const char* name, const std::function<void()>& step) {
  // A failing job must not stop the clock; the other steps of the tick run.
  try {
    step();
  } catch (const std::exception& e) {
    mlog::exception(QString("Error in ToolTimer step ") + name, e);
  }
}

void TToolTimerDispatcher::toolTimerTimer() {
  runStep("selection", [this] { selectGridRows(); });
  runStep("nextInfo", [this] { hideNextInfo(); });
  runStep("resizeInfo", [this] { resizeNextInfo(); });
  runStep("preRestart", [this] { preRestartCountdown(); });
  runStep("groupClock", [this] { groupSessionClock(); });
  // Stays true when groupStart throws, so a failed group start does not cut off the steps below.
  bool goOn = true;
  runStep("groupStart", [this, &goOn] { goOn = groupStart(); });
  if (!goOn) return;
  // Must precede riderDisplay and the duration record, because both read the lastTimerToolTimer it
  // sets. It guards only its job with runStep, so that time is already stored when the job fails.
  rideClock();
  runStep("player", [this] {
    if (state.playerTimerEnabled) runJob(TToolTimerJob::player);
  });
  runStep("riderDisplay", [this] { riderDisplay(); });
  runStep("ble", [this] { bleTimer(); });
  if (performanceInfo)
    performanceInfo->addToolTimerTimeDur(clock.nowMs() - state.lastTimerToolTimer);
}

// The rider display and Bluetooth flags are left out on purpose of the result: the display alone
// does not keep the clock awake, and the Bluetooth job is covered by msUntilDue.
bool TToolTimerDispatcher::needsTicks() const {
  const TGroupStartState& gs = state.gs;
  return state.exerciseTimerEnabled || state.playerTimerEnabled ||
         state.selectSGExercisesRow >= 0 || state.selectSGExercisesInfoRow >= 0 ||
         state.resizeInfoMemo == 1 || state.inPreRestartPhase1 || state.inPreRestartPhase2 ||
         state.hideCountDown || gs.isGroupSession || gs.isGroupSessionUserReady ||
         gs.isGroupSessionHostReady || ask(nextInfo.nextInfoVisible, false);
}

qint64 TToolTimerDispatcher::msUntilDue() const {
  if (!state.bleTimerEnabled) return -1;
  const qint64 due = state.lastBleTimer + ask(periods.discoveryPeriodMs, kDefaultDiscoveryPeriodMs);
  // With lastBleTimer 10000, a period of 6000 and the clock at 12500 this gives 3500. An overdue
  // job gives 0, which keeps it distinct from the -1 for a disabled one.
  return std::max<qint64>(0, due - clock.nowMs());
}

void TToolTimerDispatcher::selectGridRows() {
  // One click per tick: a pending button click goes first and an info click waits for the next
  // tick. The row is cleared before the call, so a click that throws is not repeated and a row
  // deferred during the click is kept.
  if (state.selectSGExercisesRow >= 0) {
    const int row = state.selectSGExercisesRow;
    state.selectSGExercisesRow = -1;
    call(grid.sgExercisesCellButtonClickInner, row, true);
  } else if (state.selectSGExercisesInfoRow >= 0) {
    const int row = state.selectSGExercisesInfoRow;
    state.selectSGExercisesInfoRow = -1;
    call(grid.sgExercisesCellClickInner, row);
  }
}

void TToolTimerDispatcher::hideNextInfo() {
  if (ask(nextInfo.nextInfoVisible, false) && clock.nowMs() > state.showNextInfoTTL) {
    state.showNextInfoTTL = 0;
    call(nextInfo.hideNextInfo);
  }
}

void TToolTimerDispatcher::resizeNextInfo() {
  if (state.resizeInfoMemo != 1) return;
  // Set before the call, so a new request (1) made by the callback survives.
  state.resizeInfoMemo = 2;
  call(nextInfo.resizeNextInfo);
}

void TToolTimerDispatcher::showCountdownText(const QString& text) {
  // Ticks come far more often than the text changes. An equal text also skips the visibility
  // check, so a box hidden meanwhile returns only with the next different text.
  if (ask(countdown.countdownText, QString()) == text) return;
  call(countdown.setCountdownText, text);
  if (!ask(countdown.countdownVisible, false)) call(countdown.showCountdown, kCountdownWidth);
}

void TToolTimerDispatcher::preRestartCountdown() {
  const qint64 now = clock.nowMs();
  if (state.inPreRestartPhase1) {
    // Both phases count down to the end of phase 2, so the number runs on across the change. With
    // ends at 5000 and 8000, the clock at 2000 shows 6; the first tick after 5000 prestarts the
    // riders that are set and switches phase.
    showCountdownText(QString::number(roundedSeconds(state.inPreRestartPhase2End - now)));
    if (now > state.inPreRestartPhase1End) {
      const bool route = ask(rideStart.workoutHasRouteParts, false);
      for (int rider = 1; rider <= 2; ++rider)
        if (ask(rideStart.trainingRiderSet, false, rider))
          call(rideStart.prestartTraining, rider, route);
      state.inPreRestartPhase1 = false;
      state.inPreRestartPhase2 = true;
    }
  } else if (state.inPreRestartPhase2) {
    // Once the end is reached, this step leaves inPreRestartPhase2 set, so the start is called on
    // each tick until the flag is cleared elsewhere.
    if (state.inPreRestartPhase2End > now)
      showCountdownText(QString::number(roundedSeconds(state.inPreRestartPhase2End - now)));
    else
      call(rideStart.btPlayClickInner);
  }
}

QString TToolTimerDispatcher::syncTimeText(qint64 syncTimeDiff) {
  if (syncTimeDiff == 0) return "+/-0.000";
  // A negative number brings its own sign: 1234 becomes "+1.234" and -50 becomes "-0.050".
  const QString number = QString::number(syncTimeDiff / 1000.0, 'f', 3);
  return syncTimeDiff > 0 ? "+" + number : number;
}

void TToolTimerDispatcher::groupSessionClock() {
  if (!state.gs.isGroupSession) return;
  QString text = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toString("hh:mm:ss");
  if (state.gs.displaySyncTime) text += "\r\n" + syncTimeText(state.gs.syncTimeDiff);
  // The label is set only on a change, since several ticks can fall into the same second.
  if (ask(groupSession.groupSessionTimeText, QString()) != text)
    call(groupSession.setGroupSessionTimeText, text);
}

// Sorts the remaining time into ranges: above 925 ms the tick ends and waiting goes on; from 301
// to 925 the text becomes "GO!" and the start follows in this tick; from 1 to 300 the thread
// sleeps out the rest; at 0 or below the start follows at once.
bool TToolTimerDispatcher::groupStart() {
  TGroupStartState& gs = state.gs;
  const bool participantWaits = !gs.isGroupSessionHost && gs.isGroupSessionUserReady &&
                                !gs.isGroupSessionWaitForStart && gs.groupSessionStartAt > 0;
  const bool hostWaits =
      gs.isGroupSessionHost && gs.isGroupSessionHostReady && !gs.isGroupSessionStarted;
  if (!participantWaits && !hostWaits) return true;
  mlog::info("Wait for GroupSessionStart");
  const qint64 ms = gs.groupSessionStartAt - clock.nowMs();
  if (ms > kGroupStartFarMs) {
    // Updates only near a full second: 3040 and 2950 both show 3, while 2500 leaves the text
    // alone.
    if (ms % 1000 > kGroupStartFarMs || ms % 1000 < 75)
      showCountdownText(QString::number(roundedSeconds(ms)));
    return false;
  }
  if (ms > kGroupStartSleepMs)
    showCountdownText("GO!");
  else if (ms > 0)
    clock.sleepMs(ms);
  gs.isGroupSessionWaitForStart = true;
  state.hideCountDownAt = clock.nowMs() + kHideCountdownAfterMs;
  state.hideCountDown = true;
  call(groupSession.displayExerciseProgress);
  mlog::info("Start for GroupSession via ToolTimer");
  // Host and participant leave the waiting state through different flags. Both are changed before
  // btPlayClickInner, so a throw there does not make the next tick start the ride again.
  if (gs.isGroupSessionHost) {
    gs.isGroupSessionStarted = true;
  } else {
    gs.isGroupSessionUserReady = false;
    gs.isGroupSessionWaitForStart = false;
    call(groupSession.setHostSessionStatus, 3);
  }
  call(rideStart.btPlayClickInner);
  return true;
}

void TToolTimerDispatcher::rideClock() {
  const qint64 now = clock.nowMs();
  if (!state.exerciseTimerEnabled) {
    // Kept fresh, so the first difference after a long pause is one tick.
    state.lastTimerToolTimer = now;
    return;
  }
  const qint64 d = now - state.lastTimerToolTimer;
  if (performanceInfo) {
    performanceInfo->addToolTimerDiffDur(d);
    if (d > 1000) performanceInfo->addEntryDur("toolTimerTimeDiff-Timer-Long", d);
  }
  // Stored before the job runs, so the time the job takes counts towards the next difference.
  state.lastTimerToolTimer = now;
  runStep("timer", [this] { runJob(TToolTimerJob::timer); });
}

void TToolTimerDispatcher::riderDisplay() {
  if (!state.riderDisplayEnabled) return;
  if (state.lastTimerToolTimer - state.lastRiderDisplayTimer < state.maxRiderDisplayTime) return;
  runJob(TToolTimerJob::riderDisplay);
  // Set after the job, so a run that throws is tried again on the next tick.
  state.lastRiderDisplayTimer = state.lastTimerToolTimer;
}

void TToolTimerDispatcher::bleTimer() {
  if (!state.bleTimerEnabled) return;
  const qint64 now = clock.nowMs();
  if (now - state.lastBleTimer < ask(periods.discoveryPeriodMs, kDefaultDiscoveryPeriodMs)) return;
  // Set before the job, unlike in riderDisplay: a failed run waits a full period before the next
  // try.
  state.lastBleTimer = now;
  runJob(TToolTimerJob::ble);
}

// Has to be called again when the video answer, useOfGPXData or slowHardware changes, as the ticks
// do not recompute the periods.
void TToolTimerDispatcher::setToolTimerInterval() {
  const TToolTimerPeriods chosen =
      toolTimerPeriods(ask(periods.playListsContainVideo, false), state.useOfGPXData,
                       state.slowHardware);
  state.bleQueueSleepTime = chosen.bleQueueSleepTime;
  state.maxRiderDisplayTime = chosen.maxRiderDisplayTime;
  call(periods.setBleQueueSleepTime, chosen.bleQueueSleepTime);
  if (onIntervalChanged) onIntervalChanged(chosen.interval);
}

TToolTimer::TToolTimer(std::function<void()> tick, int interval, QObject* parent)
    : QObject(parent), tick_(std::move(tick)), interval_(interval), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &TToolTimer::onTimeout);
}

TToolTimer::~TToolTimer() {
  wakeOnEvents(nullptr);
  stop();
}

void TToolTimer::start() {
  finished_ = false;
  resting_ = false;
  quietTicks_ = 0;
  timer_->start(interval_.load());
}

void TToolTimer::stop() {
  // Stopping timer_ is not enough when the tick itself calls stop, because onTimeout would re-arm
  // it afterwards; it checks this flag first.
  finished_ = true;
  timer_->stop();
}

// Only stores the value: a timeout already pending keeps its old length.
void TToolTimer::setInterval(int ms) { interval_ = ms; }

void TToolTimer::wakeOnEvents(QObject* application) {
  // The stored pointer is used again here and from the destructor, so the application object must
  // outlive this timer or be detached earlier with nullptr.
  if (application_) application_->removeEventFilter(this);
  application_ = application;
  if (application_) application_->installEventFilter(this);
}

void TToolTimer::wake() {
  if (QThread::currentThread() == thread()) wakeHere();
  else {
    // A running clock sees the work on its next tick: no hand-over per
    // value. The flag and the resting state are checked crosswise, so that
    // a clock that comes to rest right now never misses it.
    wokenElsewhere_ = true;
    if (resting_) QMetaObject::invokeMethod(this, [this] { wakeHere(); }, Qt::QueuedConnection);
  }
}

void TToolTimer::wakeHere() {
  // Reset even while the clock is running, so each event that brings work starts the count of
  // quiet ticks afresh.
  quietTicks_ = 0;
  ranWhileQuiet_ = false;
  wokenElsewhere_ = false;
  if (!resting_ || finished_) return;
  resting_ = false;
  // The filter sees an event before its target does. A zero timeout lets the tick run from the
  // event loop instead of inside the filter, and replaces a pending rest delay.
  timer_->start(0);
}

bool TToolTimer::bringsWork(QObject* watched, const QEvent* event) const {
  switch (event->type()) {
    // If the clock's own timer counted, each timeout would zero quietTicks_ and the count could
    // never reach the resting limit.
    case QEvent::Timer:
      // The clock's own timer and the widgets' own (a blinking cursor, an
      // animation step) bring no work; any other timer may.
      return watched != timer_ && !watched->isWidgetType();
    // A window moved, sized, shown or activated by the rider (the layout
    // follows on the clock); the same on the controls inside is what the
    // tick's own changes cause.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
      return watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow();
    // What painting, laying out and restyling do.
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::DeferredDelete:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ToolTipChange:
    case QEvent::ParentChange:
    case QEvent::ParentAboutToChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::PlatformSurface:
    case QEvent::ZOrderChange:
    case QEvent::ModifiedChange:
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
      return false;
    // Unlisted types count as work: a needless wake costs some ticks, while a type wrongly denied
    // could leave work waiting.
    default:
      return true;
  }
}

bool TToolTimer::eventFilter(QObject* watched, QEvent* event) {
  if (bringsWork(watched, event)) wakeHere();
  return false;
}

void TToolTimer::onTimeout() {
  if (finished_) return;
  // An exception leaving here would skip the re-arming below and end the clock.
  try {
    tick_();
  } catch (const std::exception& e) {
    mlog::exception("Error in ToolTimer", e);
  }
  if (finished_) return;
  // A tick after an event or with work resets the count; the events the
  // tick itself caused are in the filter's deny list.
  const bool ran = periodicRan_ && periodicRan_();
  // The exchange is reached only when quiet_ answers true, so a wake during a busy stretch is kept
  // and cancels the first quiet tick after it.
  if (quiet_ && quiet_() && !wokenElsewhere_.exchange(false)) {
    ++quietTicks_;
    ranWhileQuiet_ = ranWhileQuiet_ || ran;
  } else {
    quietTicks_ = 0;
    ranWhileQuiet_ = false;
  }
  if (quietTicks_ >= kQuietTicksToRest || ranWhileQuiet_) {
    // Resting as if the quiet ticks were counted out: a due tick rests again.
    quietTicks_ = std::max(quietTicks_, kQuietTicksToRest);
    ranWhileQuiet_ = false;
    // Set before wokenElsewhere_ is read, while wake sets that flag before it reads resting_. At
    // least one side therefore sees the other: either the rest is undone below or wake posts
    // wakeHere.
    resting_ = true;
    if (!wokenElsewhere_) {
      // A job on its own time (the Bluetooth discovery periods) gets its one
      // tick when it comes due.
      const qint64 delay = restDelay_ ? restDelay_() : -1;
      // At least one interval, so an overdue job cannot make the clock spin: with an interval of
      // 50, a delay of 3500 stays 3500 and 0 becomes 50. A negative delay arms nothing.
      if (delay >= 0) timer_->start(int(std::max<qint64>(delay, interval_.load())));
      return;
    }
    resting_ = false;
    quietTicks_ = 0;
  }
  // Re-armed after the tick: the pause follows the work, as the thread slept
  // after each hand-over.
  timer_->start(interval_.load());
}
