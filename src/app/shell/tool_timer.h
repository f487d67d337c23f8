#pragma once
// The tool timer: the one clock of the main window. Each tick runs the
// dispatcher toolTimerTimer on the main thread; its steps run in a fixed
// order and never overlap. The subsystems that own a job (ride clock,
// player, deferred-action worker, Bluetooth timer, workout grid, countdown
// box, group session) register it with the dispatcher, the way answer rows
// register with TAnswerRouter: the dispatcher knows none of them, and a step
// without an owner does nothing. Time comes from an injectable clock.

#include "foundation/performance_info.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QEvent;
class QTimer;

// Milliseconds since the epoch and a pause on the calling thread; tests give
// a fake that only moves when told.
class IToolTimerClock {
public:
  virtual ~IToolTimerClock() = default;
  virtual qint64 nowMs() = 0;
  virtual void sleepMs(qint64 ms) = 0;
};

// The system clock.
class TSystemToolTimerClock : public IToolTimerClock {
public:
  qint64 nowMs() override;
  void sleepMs(qint64 ms) override;
};

// The periodic jobs behind the enabling flags, in the order a tick runs them.
enum class TToolTimerJob { timer, player, riderDisplay, ble };

// What the tick asks of the workout grid: the deferred button-cell and
// info-cell clicks.
struct TToolTimerGrid {
  std::function<void(int row, bool fromTimer)> sgExercisesCellButtonClickInner;
  std::function<void(int row)> sgExercisesCellClickInner;
};

// The next-info box over the workout chart.
struct TToolTimerNextInfo {
  std::function<bool()> nextInfoVisible;
  std::function<void()> hideNextInfo;
  std::function<void()> resizeNextInfo;
};

// The countdown label and its box.
struct TToolTimerCountdown {
  std::function<QString()> countdownText;
  std::function<void(const QString& text)> setCountdownText;
  std::function<bool()> countdownVisible;
  std::function<void(int width)> showCountdown;
};

// The ride start after the pre-restart countdown and at the group start:
// the training records of rider 1 or 2 (1-based), prestarted before the
// ride, and the start as the Play button does it (btPlayClickInner(btPlay)).
struct TToolTimerRideStart {
  std::function<bool(int rider)> trainingRiderSet;
  std::function<void(int rider, bool workoutHasRoute)> prestartTraining;
  std::function<bool()> workoutHasRouteParts;
  std::function<void()> btPlayClickInner;
};

// The group-session clock label, the progress display at the group start
// and the host entity's session status of a participant's group session.
struct TToolTimerGroupSession {
  std::function<QString()> groupSessionTimeText;
  std::function<void(const QString& text)> setGroupSessionTimeText;
  std::function<void()> displayExerciseProgress;
  std::function<void(int status)> setHostSessionStatus;
};

// What the interval rule reads and sets beyond the state: the discovery
// manager's period (discoveryMs + discoveryMsWait), whether the play lists
// hold a video, and the Bluetooth queue worker's pause between two passes.
struct TToolTimerPeriodSources {
  std::function<int()> discoveryPeriodMs;
  std::function<bool()> playListsContainVideo;
  std::function<void(int ms)> setBleQueueSleepTime;
};

// The group-session fields the tick reads and writes. Times are epoch ms,
// 0 = none.
struct TGroupStartState {
  bool isGroupSession = false;
  bool isGroupSessionHost = false;
  bool isGroupSessionHostReady = false;
  bool isGroupSessionUserReady = false;
  bool isGroupSessionWaitForStart = false;
  bool isGroupSessionStarted = false;
  qint64 groupSessionStartAt = 0;
  bool displaySyncTime = false;
  qint64 syncTimeDiff = 0;
};

// The window's fields of the tool timer. The enabling flags are switched by
// other threads too (the sensor path enables the display worker).
struct TToolTimerState {
  std::atomic<bool> exerciseTimerEnabled{false};
  std::atomic<bool> playerTimerEnabled{false};
  std::atomic<bool> riderDisplayEnabled{false};
  std::atomic<bool> bleTimerEnabled{false};
  int maxRiderDisplayTime = 0;  // set with the interval: 5, 3 or 2 times it
  int bleQueueSleepTime = 50;
  qint64 lastRiderDisplayTimer = 0;
  qint64 lastBleTimer = 0;
  qint64 lastTimerToolTimer = 0;  // clock time of the current tick
  int selectSGExercisesRow = -1;
  int selectSGExercisesInfoRow = -1;
  qint64 showNextInfoTTL = 0;
  int resizeInfoMemo = 0;  // 1 = one more sizing pass requested, 2 = done
  bool inPreRestartPhase1 = false;
  bool inPreRestartPhase2 = false;
  qint64 inPreRestartPhase1End = 0;
  qint64 inPreRestartPhase2End = 0;
  bool hideCountDown = false;
  qint64 hideCountDownAt = 0;
  TGroupStartState gs;
  // -1 no route, 0 driven by time, 1 and 2 by rider distance.
  int useOfGPXData = -1;
  bool slowHardware = false;  // the "SlowHardware" setting
};

// One period choice of setToolTimerInterval.
struct TToolTimerPeriods {
  int interval;
  int bleQueueSleepTime;
  int maxRiderDisplayTime;
};

// The period for what the ride plays.
TToolTimerPeriods toolTimerPeriods(bool video, int useOfGPXData, bool slowHardware);

// Whole seconds of ms, rounded to the nearest, halves to even.
int roundedSeconds(qint64 ms);

// The dispatcher of one tick and the interval rule.
class TToolTimerDispatcher {
public:
  TToolTimerDispatcher(TToolTimerState& state, IToolTimerClock& clock,
                       TPerformanceInfo* performanceInfo);

  // Registration by the owners; a later call replaces the earlier one. Until
  // then a job does nothing, a question answers false or an empty text, and
  // the discovery period is 4000 + 2000 ms.
  void setJob(TToolTimerJob job, std::function<void()> run);
  void setGrid(TToolTimerGrid grid) { this->grid = std::move(grid); }
  void setNextInfo(TToolTimerNextInfo nextInfo) { this->nextInfo = std::move(nextInfo); }
  void setCountdown(TToolTimerCountdown countdown) { this->countdown = std::move(countdown); }
  void setRideStart(TToolTimerRideStart rideStart) { this->rideStart = std::move(rideStart); }
  void setGroupSession(TToolTimerGroupSession groupSession) {
    this->groupSession = std::move(groupSession);
  }
  void setPeriodSources(TToolTimerPeriodSources periods) { this->periods = std::move(periods); }
  // The media's answer alone (the playlists hold a video).
  void setPlayListsContainVideo(std::function<bool()> ask) {
    periods.playListsContainVideo = std::move(ask);
  }

  void toolTimerTimer();
  // Whether a step of the tick has something to do or to watch (a ride, the
  // player, a countdown, a group session, a box that closes at its time, a
  // deferred grid click). False: ticks may rest.
  bool needsTicks() const;
  // Milliseconds until the Bluetooth job comes due on the clock; -1 while it
  // is off. A resting clock ticks once then.
  qint64 msUntilDue() const;
  // A discovery period starts now: the next Bluetooth job runs one period
  // later on this dispatcher's clock (the one the ticks compare with).
  void blePeriodStarted() { state.lastBleTimer = clock.nowMs(); }
  void setPerformanceInfo(TPerformanceInfo* info) { performanceInfo = info; }
  // Chooses interval, Bluetooth queue pause and worker period; the new
  // interval reaches the timer through onIntervalChanged.
  void setToolTimerInterval();
  std::function<void(int intervalMs)> onIntervalChanged;

  static QString syncTimeText(qint64 syncTimeDiff);

private:
  void selectGridRows();
  void hideNextInfo();
  void resizeNextInfo();
  void preRestartCountdown();
  void groupSessionClock();
  // False when the tick ends here (the group start is still far away).
  bool groupStart();
  void rideClock();
  void riderDisplay();
  void bleTimer();
  void showCountdownText(const QString& text);
  void runJob(TToolTimerJob job) const;
  void runStep(const char* name, const std::function<void()>& step);

  TToolTimerState& state;
  IToolTimerClock& clock;
  TPerformanceInfo* performanceInfo;
  std::array<std::function<void()>, 4> jobs;
  TToolTimerGrid grid;
  TToolTimerNextInfo nextInfo;
  TToolTimerCountdown countdown;
  TToolTimerRideStart rideStart;
  TToolTimerGroupSession groupSession;
  TToolTimerPeriodSources periods;
};

// Runs the dispatcher on the main thread: a single-shot timer re-armed after
// each tick, so a late tick never queues up behind another one.
//
// An idle program must not wake ten times a second for nothing: with a
// quiet check, the timer rests once kQuietTicksToRest ticks in a row found
// nothing to do and nothing else happened in the program (or sooner, once
// the periodic work ran on a quiet tick: setPeriodicRan), and it ticks again
// on the next event that can bring work (input, a hand-over from another
// thread, a network or device event, another timer) or on wake().
class TToolTimer : public QObject {
  Q_OBJECT
public:
  // A second of the program's interval: the deferred-action worker has run
  // at least once after the last event before the clock rests.
  static constexpr int kQuietTicksToRest = 10;

  TToolTimer(std::function<void()> tick, int interval, QObject* parent = nullptr);
  ~TToolTimer() override;

  void start();
  // The loop ends; a tick that already runs completes.
  void stop();
  void setInterval(int ms);
  int interval() const { return interval_.load(); }
  bool finished() const { return finished_.load(); }

  // True while nothing needs the clock; none: the timer never rests.
  void setQuietCheck(std::function<bool()> quiet) { quiet_ = std::move(quiet); }
  // Whether the periodic work ran in the tick just done (the deferred-action
  // worker): a quiet run of it after the last event is all the waiting the
  // rest needs, so the timer rests then without counting out its quiet
  // ticks. A timer woken from a long rest runs the worker on its first tick.
  void setPeriodicRan(std::function<bool()> ran) { periodicRan_ = std::move(ran); }
  // While resting, the milliseconds until a job comes due on its own time
  // (-1: none): the timer ticks once then and rests again.
  void setRestDelay(std::function<qint64()> delay) { restDelay_ = std::move(delay); }
  // The events of the objects of the main thread wake a resting timer
  // (installed on the application object).
  void wakeOnEvents(QObject* application);
  // Something has work for the clock: a resting timer ticks again at once.
  // Any thread.
  void wake();
  bool resting() const { return resting_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void onTimeout();
  void wakeHere();
  bool bringsWork(QObject* watched, const QEvent* event) const;

  std::function<void()> tick_;
  std::atomic<int> interval_;
  std::atomic<bool> finished_{false};
  QTimer* timer_ = nullptr;
  std::function<bool()> quiet_;
  std::function<qint64()> restDelay_;
  std::function<bool()> periodicRan_;
  int quietTicks_ = 0;
  // The periodic work ran in the current streak of quiet ticks.
  bool ranWhileQuiet_ = false;
  std::atomic<bool> resting_{false};
  // A wake of another thread since the last tick.
  std::atomic<bool> wokenElsewhere_{false};
  QObject* application_ = nullptr;
};
