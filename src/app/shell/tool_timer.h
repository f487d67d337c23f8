#pragma once
// The tool timer: the one clock of the main window. Each tick runs the
// dispatcher toolTimerTimer on the main thread; its steps run in a fixed
// order and never overlap. The jobs of other subsystems (ride clock, player,
// deferred-action worker, Bluetooth timer, workout grid, countdown box) are
// reached through IToolTimerJobs, so the dispatcher runs and tests without
// them. Time comes from an injectable clock.

#include "foundation/performance_info.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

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

// What the dispatcher runs of other subsystems. Every job does nothing until
// its owner overrides it.
class IToolTimerJobs {
public:
  virtual ~IToolTimerJobs() = default;
  // Workout grid: the deferred button-cell and info-cell clicks.
  virtual void sgExercisesCellButtonClickInner(int /*row*/, bool /*fromTimer*/) {}
  virtual void sgExercisesCellClickInner(int /*row*/) {}
  // The next-info box over the workout chart.
  virtual bool nextInfoVisible() { return false; }
  virtual void hideNextInfo() {}
  virtual void resizeNextInfo() {}
  // The countdown label and its box.
  virtual QString countdownText() { return {}; }
  virtual void setCountdownText(const QString& /*text*/) {}
  virtual bool countdownVisible() { return false; }
  virtual void showCountdown(int /*width*/) {}
  // Training record of rider 1 or 2 (1-based); prestart before the ride.
  virtual bool trainingRiderSet(int /*rider*/) { return false; }
  virtual void prestartTraining(int /*rider*/, bool /*workoutHasRoute*/) {}
  virtual bool workoutHasRouteParts() { return false; }
  // Starts the ride as the Play button does (btPlayClickInner(btPlay)).
  virtual void btPlayClickInner() {}
  // The group-session clock label.
  virtual QString groupSessionTimeText() { return {}; }
  virtual void setGroupSessionTimeText(const QString& /*text*/) {}
  virtual void displayExerciseProgress() {}
  // The host entity's session status of a participant's group session.
  virtual void setHostSessionStatus(int /*status*/) {}
  // The periodic jobs behind the enabling flags.
  virtual void timerTimer() {}
  virtual void playerTimerTimer() {}
  virtual void riderDisplayTimer() {}
  virtual void bleTimerTimer() {}
  // The discovery manager's period (discoveryMs + discoveryMsWait).
  virtual int discoveryPeriodMs() { return 4000 + 2000; }
  virtual bool playListsContainVideo() { return false; }
  // The Bluetooth queue worker's pause between two passes.
  virtual void setBleQueueSleepTime(int /*ms*/) {}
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
  TToolTimerDispatcher(TToolTimerState& state, IToolTimerJobs& jobs, IToolTimerClock& clock,
                       TPerformanceInfo* performanceInfo);

  void toolTimerTimer();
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
  void runStep(const char* name, const std::function<void()>& step);

  TToolTimerState& state;
  IToolTimerJobs& jobs;
  IToolTimerClock& clock;
  TPerformanceInfo* performanceInfo;
};

// Runs the dispatcher on the main thread: a single-shot timer re-armed after
// each tick, so a late tick never queues up behind another one.
class TToolTimer : public QObject {
  Q_OBJECT
public:
  TToolTimer(std::function<void()> tick, int interval, QObject* parent = nullptr);
  ~TToolTimer() override;

  void start();
  // The loop ends; a tick that already runs completes.
  void stop();
  void setInterval(int ms);
  int interval() const { return interval_.load(); }
  bool finished() const { return finished_.load(); }

private:
  void onTimeout();

  std::function<void()> tick_;
  std::atomic<int> interval_;
  std::atomic<bool> finished_{false};
  QTimer* timer_ = nullptr;
};
