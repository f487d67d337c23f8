#include "app/shell/tool_timer.h"

#include "foundation/mlog.h"

#include <QDateTime>
#include <QTimer>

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
  return f ? f(std::forward<A>(args)...) : fallback;
}
}  // namespace

qint64 TSystemToolTimerClock::nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void TSystemToolTimerClock::sleepMs(qint64 ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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

int roundedSeconds(qint64 ms) { return static_cast<int>(std::nearbyint(ms / 1000.0)); }

TToolTimerDispatcher::TToolTimerDispatcher(TToolTimerState& state, IToolTimerClock& clock,
                                           TPerformanceInfo* performanceInfo)
    : state(state), clock(clock), performanceInfo(performanceInfo) {}

void TToolTimerDispatcher::setJob(TToolTimerJob job, std::function<void()> run) {
  jobs[static_cast<size_t>(job)] = std::move(run);
}

void TToolTimerDispatcher::runJob(TToolTimerJob job) const { call(jobs[static_cast<size_t>(job)]); }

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
  bool goOn = true;
  runStep("groupStart", [this, &goOn] { goOn = groupStart(); });
  if (!goOn) return;
  rideClock();
  runStep("player", [this] {
    if (state.playerTimerEnabled) runJob(TToolTimerJob::player);
  });
  runStep("riderDisplay", [this] { riderDisplay(); });
  runStep("ble", [this] { bleTimer(); });
  if (performanceInfo)
    performanceInfo->addToolTimerTimeDur(clock.nowMs() - state.lastTimerToolTimer);
}

void TToolTimerDispatcher::selectGridRows() {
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
  state.resizeInfoMemo = 2;
  call(nextInfo.resizeNextInfo);
}

void TToolTimerDispatcher::showCountdownText(const QString& text) {
  if (ask(countdown.countdownText, QString()) == text) return;
  call(countdown.setCountdownText, text);
  if (!ask(countdown.countdownVisible, false)) call(countdown.showCountdown, kCountdownWidth);
}

void TToolTimerDispatcher::preRestartCountdown() {
  const qint64 now = clock.nowMs();
  if (state.inPreRestartPhase1) {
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
    if (state.inPreRestartPhase2End > now)
      showCountdownText(QString::number(roundedSeconds(state.inPreRestartPhase2End - now)));
    else
      call(rideStart.btPlayClickInner);
  }
}

QString TToolTimerDispatcher::syncTimeText(qint64 syncTimeDiff) {
  if (syncTimeDiff == 0) return "+/-0.000";
  const QString number = QString::number(syncTimeDiff / 1000.0, 'f', 3);
  return syncTimeDiff > 0 ? "+" + number : number;
}

void TToolTimerDispatcher::groupSessionClock() {
  if (!state.gs.isGroupSession) return;
  QString text = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toString("hh:mm:ss");
  if (state.gs.displaySyncTime) text += "\r\n" + syncTimeText(state.gs.syncTimeDiff);
  if (ask(groupSession.groupSessionTimeText, QString()) != text)
    call(groupSession.setGroupSessionTimeText, text);
}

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
  state.lastTimerToolTimer = now;
  runStep("timer", [this] { runJob(TToolTimerJob::timer); });
}

void TToolTimerDispatcher::riderDisplay() {
  if (!state.riderDisplayEnabled) return;
  if (state.lastTimerToolTimer - state.lastRiderDisplayTimer < state.maxRiderDisplayTime) return;
  runJob(TToolTimerJob::riderDisplay);
  state.lastRiderDisplayTimer = state.lastTimerToolTimer;
}

void TToolTimerDispatcher::bleTimer() {
  if (!state.bleTimerEnabled) return;
  const qint64 now = clock.nowMs();
  if (now - state.lastBleTimer < ask(periods.discoveryPeriodMs, kDefaultDiscoveryPeriodMs)) return;
  state.lastBleTimer = now;
  runJob(TToolTimerJob::ble);
}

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

TToolTimer::~TToolTimer() { stop(); }

void TToolTimer::start() {
  finished_ = false;
  timer_->start(interval_.load());
}

void TToolTimer::stop() {
  finished_ = true;
  timer_->stop();
}

void TToolTimer::setInterval(int ms) { interval_ = ms; }

void TToolTimer::onTimeout() {
  if (finished_) return;
  try {
    tick_();
  } catch (const std::exception& e) {
    mlog::exception("Error in ToolTimer", e);
  }
  // Re-armed after the tick: the pause follows the work, as the thread slept
  // after each hand-over.
  if (!finished_) timer_->start(interval_.load());
}
