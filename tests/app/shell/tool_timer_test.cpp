/*
 * Exercises the tick dispatcher and the timer that drives it without waiting for real time. The
 * dispatcher tests move a fake clock, run one tick and compare the recorded job names, so both the
 * choice of jobs and their order are checked; state shared with the dispatcher carries requests in
 * and bookkeeping out. The driver tests run the timer at a zero interval and serve the Qt event
 * loop by hand, counting ticks to see when it rests, wakes and stops. Jobs have to be registered
 * before a tick can reach them.
 */
#include "app/shell/tool_timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// Time stands still until a test moves it. Sleeping advances the clock at once and is noted, so
// code that reads the time after a wait sees the wait as passed.
class FakeClock : public IToolTimerClock {
public:
  // Far from zero, so a last-run time that a test leaves unset lies more than a period back and
  // the periodic jobs are due on the first tick.
  qint64 now = 1'700'000'000'000;
  QList<qint64> sleeps;
  qint64 nowMs() override { return now; }
  void sleepMs(qint64 ms) override {
    sleeps << ms;
    now += ms;
  }
};

// Records every job in the order the dispatcher runs it.
class RecordingJobs {
public:
  QStringList calls;
  bool nextInfoShown = false;
  QString countdown;
  bool countdownShown = false;
  bool rider1 = false, rider2 = false;
  QString groupClock;
  // Counted apart from calls: writes of the group clock would otherwise turn up in the job lists
  // that other tests compare as a whole.
  int groupClockWrites = 0;
  bool video = false;
  bool throwInTimer = false;

  void sgExercisesCellButtonClickInner(int row, bool fromTimer) {
    // The flag is formatted as a number, so "button 0 1" means row 0, clicked from the timer.
    calls << QString("button %1 %2").arg(row).arg(fromTimer);
  }
  void sgExercisesCellClickInner(int row) { calls << QString("info %1").arg(row); }
  bool nextInfoVisible() { return nextInfoShown; }
  void hideNextInfo() {
    // Clearing the flag makes the next tick see the box as hidden, as the real one would be, so it
    // is not hidden twice.
    nextInfoShown = false;
    calls << "hideNextInfo";
  }
  void resizeNextInfo() { calls << "resizeNextInfo"; }
  QString countdownText() { return countdown; }
  void setCountdownText(const QString& text) {
    // The text is kept as well as logged because the dispatcher reads it back through
    // countdownText() and skips a write that would change nothing.
    countdown = text;
    calls << "countdown " + text;
  }
  bool countdownVisible() { return countdownShown; }
  void showCountdown(int width) {
    // Remembered so that later ticks find the countdown visible; "showCountdown" is therefore
    // logged on the first tick of a countdown but not on those that follow.
    countdownShown = true;
    calls << QString("showCountdown %1").arg(width);
  }
  bool trainingRiderSet(int rider) { return rider == 1 ? rider1 : rider2; }
  void prestartTraining(int rider, bool route) {
    calls << QString("prestart %1 %2").arg(rider).arg(route);
  }
  bool workoutHasRouteParts() { return true; }
  void btPlayClickInner() { calls << "play"; }
  QString groupSessionTimeText() { return groupClock; }
  void setGroupSessionTimeText(const QString& text) {
    groupClock = text;
    ++groupClockWrites;
  }
  void displayExerciseProgress() { calls << "progress"; }
  void setHostSessionStatus(int status) { calls << QString("hostStatus %1").arg(status); }
  void timerTimer() {
    calls << "timerTimer";
    // Thrown after the call is logged, so a failing job still shows up in the recorded order.
    if (throwInTimer) throw std::runtime_error("ride clock failed");
  }
  void playerTimerTimer() { calls << "playerTimerTimer"; }
  void riderDisplayTimer() { calls << "riderDisplayTimer"; }
  void bleTimerTimer() { calls << "bleTimerTimer"; }
  bool playListsContainVideo() { return video; }
  void setBleQueueSleepTime(int ms) { calls << QString("bleQueue %1").arg(ms); }

  // Registers every job the way their owners do.
  void registerWith(TToolTimerDispatcher& dispatcher) {
    dispatcher.setJob(TToolTimerJob::timer, [this] { timerTimer(); });
    dispatcher.setJob(TToolTimerJob::player, [this] { playerTimerTimer(); });
    dispatcher.setJob(TToolTimerJob::riderDisplay, [this] { riderDisplayTimer(); });
    dispatcher.setJob(TToolTimerJob::ble, [this] { bleTimerTimer(); });
    dispatcher.setGrid({
        .sgExercisesCellButtonClickInner =
            [this](int row, bool fromTimer) { sgExercisesCellButtonClickInner(row, fromTimer); },
        .sgExercisesCellClickInner = [this](int row) { sgExercisesCellClickInner(row); },
    });
    dispatcher.setNextInfo({
        .nextInfoVisible = [this] { return nextInfoVisible(); },
        .hideNextInfo = [this] { hideNextInfo(); },
        .resizeNextInfo = [this] { resizeNextInfo(); },
    });
    dispatcher.setCountdown({
        .countdownText = [this] { return countdownText(); },
        .setCountdownText = [this](const QString& text) { setCountdownText(text); },
        .countdownVisible = [this] { return countdownVisible(); },
        .showCountdown = [this](int width) { showCountdown(width); },
    });
    dispatcher.setRideStart({
        .trainingRiderSet = [this](int rider) { return trainingRiderSet(rider); },
        .prestartTraining = [this](int rider, bool route) { prestartTraining(rider, route); },
        .workoutHasRouteParts = [this] { return workoutHasRouteParts(); },
        .btPlayClickInner = [this] { btPlayClickInner(); },
    });
    dispatcher.setGroupSession({
        .groupSessionTimeText = [this] { return groupSessionTimeText(); },
        .setGroupSessionTimeText = [this](const QString& text) { setGroupSessionTimeText(text); },
        .displayExerciseProgress = [this] { displayExerciseProgress(); },
        .setHostSessionStatus = [this](int status) { setHostSessionStatus(status); },
    });
    // No discovery period is supplied here; the Bluetooth tests rely on the 6,000 ms that result
    // without one.
    dispatcher.setPeriodSources({
        .discoveryPeriodMs = {},
        .playListsContainVideo = [this] { return playListsContainVideo(); },
        .setBleQueueSleepTime = [this](int ms) { setBleQueueSleepTime(ms); },
    });
  }
};

class ToolTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // With ticks of 100 ms this makes the display worker due on every fifth tick.
    state.maxRiderDisplayTime = 500;
    jobs.registerWith(dispatcher);
  }
  // One tick after the clock moved on by ms; returns the jobs it ran.
  QStringList tickAfter(qint64 ms) {
    clock.now += ms;
    // Emptied before the tick so that entries from earlier calls, such as the "bleQueue" one of
    // setToolTimerInterval(), do not mix with what this tick ran.
    jobs.calls.clear();
    dispatcher.toolTimerTimer();
    return jobs.calls;
  }
  // Switches on the four timed jobs; the clicks, the info box and the countdowns have their own
  // triggers in the state.
  void enableAll() {
    state.exerciseTimerEnabled = true;
    state.playerTimerEnabled = true;
    state.riderDisplayEnabled = true;
    state.bleTimerEnabled = true;
  }

  // The order of these members matters: the dispatcher works on the state, clock, performance
  // record and jobs above it, so it has to be built after them and destroyed before them.
  FakeClock clock;
  RecordingJobs jobs;
  TToolTimerState state;
  TPerformanceInfo performance;
  TToolTimerDispatcher dispatcher{state, clock, &performance};
};

}  // namespace

// Both clicks, the info box, its sizing and the four timed jobs are requested together, so a
// single tick shows how they are ordered and which of them has to wait.
TEST_F(ToolTimerTest, OneTickRunsItsStepsInTheFixedOrder) {
  enableAll();
  state.selectSGExercisesRow = 0;  // row 0 is a row
  state.selectSGExercisesInfoRow = 3;
  jobs.nextInfoShown = true;  // made visible without a time: hidden at once
  // 1 asks for the sizing and the dispatcher turns it into 2 once done, which is why the second
  // tick below does not size again.
  state.resizeInfoMemo = 1;
  EXPECT_EQ(tickAfter(100), (QStringList{"button 0 1", "hideNextInfo", "resizeNextInfo",
                                         "timerTimer", "playerTimerTimer", "riderDisplayTimer",
                                         "bleTimerTimer"}));
  EXPECT_EQ(state.resizeInfoMemo, 2);
  // -1 means no row is selected. Resetting it makes the click happen once; 0 could not serve as
  // the empty value because it is a valid row.
  EXPECT_EQ(state.selectSGExercisesRow, -1);
  // The info-cell click waited for the next tick; worker and Bluetooth timer
  // are not due yet.
  EXPECT_EQ(tickAfter(100), (QStringList{"info 3", "timerTimer", "playerTimerTimer"}));
  EXPECT_EQ(state.selectSGExercisesInfoRow, -1);
}

// With a time set 10,000 ms ahead, the box survives the tick at 9,000 ms and goes at 10,001 ms.
// The time is then reset to 0, so it cannot apply to a box shown later.
TEST_F(ToolTimerTest, NextInfoStaysUntilItsTimeHasPassed) {
  jobs.nextInfoShown = true;
  state.showNextInfoTTL = clock.now + 10'000;
  EXPECT_TRUE(tickAfter(9'000).isEmpty());
  EXPECT_EQ(tickAfter(1'001), QStringList{"hideNextInfo"});
  EXPECT_EQ(state.showNextInfoTTL, 0);
}

TEST_F(ToolTimerTest, WorkerAndBluetoothTimerRunAtTheirPeriods) {
  state.riderDisplayEnabled = true;
  state.bleTimerEnabled = true;
  // Both periods start now; without this the two jobs would be overdue and run on the first tick.
  state.lastRiderDisplayTimer = clock.now;
  state.lastBleTimer = clock.now;
  QList<int> workerTicks, bleTicks;
  // 70 ticks of 100 ms cover 7,000 ms: enough for one Bluetooth run at 6,000 ms, too short for a
  // second at 12,000 ms.
  for (int tick = 1; tick <= 70; ++tick) {
    const QStringList calls = tickAfter(100);
    if (calls.contains("riderDisplayTimer")) workerTicks << tick;
    if (calls.contains("bleTimerTimer")) bleTicks << tick;
  }
  EXPECT_EQ(workerTicks.mid(0, 3), (QList<int>{5, 10, 15}));
  EXPECT_EQ(bleTicks, (QList<int>{60}));  // 4,000 + 2,000 ms discovery period
}

// The devices' clock may run elsewhere (a test's ride clock ahead of the
// system's): a period started in the middle of it is still timed on the
// ticks' clock.
TEST_F(ToolTimerTest, ADiscoveryPeriodStartedLaterRunsOnePeriodLater) {
  state.bleTimerEnabled = true;
  state.lastBleTimer = clock.now;
  EXPECT_TRUE(tickAfter(3'000).isEmpty());
  dispatcher.blePeriodStarted();
  // 8,900 ms have passed since the first period began but 5,900 ms since the restart, so nothing
  // is due; the 100 ms that follow complete the 6,000 ms.
  EXPECT_TRUE(tickAfter(5'900).isEmpty());
  EXPECT_EQ(tickAfter(100), QStringList{"bleTimerTimer"});
}

TEST_F(ToolTimerTest, IntervalRuleForPlaylistsAndRoutes) {
  struct Row {
    bool video;
    int useOfGPXData;
    bool slow;
    TToolTimerPeriods expected;
  };
  // The expected numbers are the tick interval, the Bluetooth queue's sleep time and the longest
  // time between worker runs. Without video the route setting changes nothing. Slow hardware
  // stretches all three by half: {200, 100, 600} becomes {300, 150, 900}.
  const Row rows[] = {
      {false, -1, false, {50, 50, 250}},   {false, 1, false, {50, 50, 250}},
      {true, -1, false, {100, 100, 500}},  {true, 0, false, {200, 100, 600}},
      {true, 1, false, {300, 200, 600}},   {true, 2, false, {300, 200, 600}},
      {false, -1, true, {75, 75, 375}},    {true, -1, true, {150, 150, 750}},
      {true, 0, true, {300, 150, 900}},    {true, 2, true, {450, 300, 900}},
  };
  for (const Row& row : rows) {
    const TToolTimerPeriods p = toolTimerPeriods(row.video, row.useOfGPXData, row.slow);
    // Names the row in a failure message, since the checks below are the same lines for each row.
    SCOPED_TRACE(testing::Message() << row.video << " " << row.useOfGPXData << " " << row.slow);
    EXPECT_EQ(p.interval, row.expected.interval);
    EXPECT_EQ(p.bleQueueSleepTime, row.expected.bleQueueSleepTime);
    EXPECT_EQ(p.maxRiderDisplayTime, row.expected.maxRiderDisplayTime);
  }
}

TEST_F(ToolTimerTest, VideoRouteRideRunsTheWorkerEveryThirdTick) {
  int interval = 0;
  // The dispatcher does not set the timer itself; it reports the new interval through this hook
  // and whoever owns the timer applies it.
  dispatcher.onIntervalChanged = [&](int ms) { interval = ms; };
  jobs.video = true;
  state.useOfGPXData = 0;
  dispatcher.setToolTimerInterval();
  EXPECT_EQ(interval, 200);
  EXPECT_EQ(state.bleQueueSleepTime, 100);
  EXPECT_EQ(state.maxRiderDisplayTime, 600);
  EXPECT_TRUE(jobs.calls.contains("bleQueue 100"));

  state.riderDisplayEnabled = true;
  state.lastRiderDisplayTimer = clock.now;
  QList<int> workerTicks;
  // Ticks follow at the reported interval, so the worker's limit of 600 ms is reached after 600 /
  // 200 = 3 ticks.
  for (int tick = 1; tick <= 9; ++tick)
    if (tickAfter(interval).contains("riderDisplayTimer")) workerTicks << tick;
  EXPECT_EQ(workerTicks, (QList<int>{3, 6, 9}));
}

TEST_F(ToolTimerTest, RideClockRecordsTheGapSinceTheLastTick) {
  // Minutes with the ride clock off: the first gap is one tick, not minutes.
  tickAfter(180'000);
  // Switched on after the long pause, so the tick that follows is the first with a gap to measure.
  state.exerciseTimerEnabled = true;
  EXPECT_EQ(tickAfter(100), QStringList{"timerTimer"});
  // No entry means no gap was taken as long. Had the pause been counted, 180,100 ms would have
  // been recorded here, as the 2,000 ms below are.
  EXPECT_EQ(performance.entry("toolTimerTimeDiff-Timer-Long"), nullptr);
  // A main thread that was busy for 2 s: recorded, not corrected.
  tickAfter(2'000);
  const auto longGaps = performance.entry("toolTimerTimeDiff-Timer-Long");
  // Stops the test here if the entry is missing, because the next lines dereference it.
  ASSERT_TRUE(longGaps);
  EXPECT_EQ(longGaps->counter, 1);
  EXPECT_EQ(longGaps->millisecondsMax, 2'000);
}

TEST_F(ToolTimerTest, FailingJobDoesNotStopTheOtherSteps) {
  enableAll();
  jobs.throwInTimer = true;
  // 10,000 ms is past both the worker's 500 ms and the Bluetooth job's 6,000 ms, so all four jobs
  // are due. The exception from the first has to be caught around that job alone; if it left the
  // tick, the other three would be missing from the list.
  const QStringList calls = tickAfter(10'000);
  EXPECT_EQ(calls, (QStringList{"timerTimer", "playerTimerTimer", "riderDisplayTimer",
                                "bleTimerTimer"}));
}

TEST_F(ToolTimerTest, TreadmillPreStartCountsDownAndStartsTheRide) {
  // Rider 2 stays unset, so the end of phase 1 prepares a training for rider 1 and for nobody
  // else.
  jobs.rider1 = true;
  const qint64 t0 = clock.now;
  state.inPreRestartPhase1 = true;
  // Both ends are fixed times on the tick clock. The countdown shown runs towards the end of phase
  // 2, which is why it starts at 10 and not at 3.
  state.inPreRestartPhase1End = t0 + 3'000;
  state.inPreRestartPhase2End = t0 + 10'000;
  EXPECT_EQ(tickAfter(0), (QStringList{"countdown 10", "showCountdown 120"}));
  EXPECT_TRUE(tickAfter(100).isEmpty());  // 9.9 s: still "10", nothing written
  // 1,400 ms in, 8.6 s are left and round to 9. The countdown is already visible, so just its text
  // changes.
  EXPECT_EQ(tickAfter(1'300), QStringList{"countdown 9"});
  // Phase 1 ends: rider 1's training (with route parts) is prepared.
  EXPECT_EQ(tickAfter(1'601), (QStringList{"countdown 7", "prestart 1 1"}));
  EXPECT_FALSE(state.inPreRestartPhase1);
  EXPECT_TRUE(state.inPreRestartPhase2);
  clock.now = t0 + 5'500;  // 4.5 s: halves go to the even neighbour
  EXPECT_EQ(tickAfter(0), QStringList{"countdown 4"});
  clock.now = t0 + 10'000;
  // At the exact end the ride starts and no "countdown 0" is written.
  EXPECT_EQ(tickAfter(0), QStringList{"play"});
  EXPECT_EQ(tickAfter(100), QStringList{"play"});  // until the start clears the phase
}

// Each row places the group start at a different distance from now and runs a single tick, to show
// when the countdown is written, when the ride starts and when the tick waits for the start.
TEST_F(ToolTimerTest, GroupStartCountdownAndStart) {
  struct Row {
    qint64 msAhead;
    QStringList calls;
    QList<qint64> sleeps;
  };
  const Row rows[] = {
      // Far away: the countdown, and the tick ends before the ride clock.
      {1'930, {"countdown 2", "showCountdown 120"}, {}},
      {1'500, {}, {}},
      {600, {"countdown GO!", "showCountdown 120", "progress", "hostStatus 3", "play"}, {}},
      {200, {"progress", "hostStatus 3", "play"}, {200}},
      {-50, {"progress", "hostStatus 3", "play"}, {}},  // already passed: at once
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.msAhead);
    // Everything is fresh for each row because a start changes flags and a wait moves the clock.
    // The fixture's own clock stays put, so each distance is measured from the same moment.
    TToolTimerState fresh;
    fresh.exerciseTimerEnabled = true;
    fresh.gs.isGroupSession = false;
    // The start clears this flag, so the following ticks do not start the ride again.
    fresh.gs.isGroupSessionUserReady = true;
    fresh.gs.groupSessionStartAt = clock.now + row.msAhead;
    RecordingJobs rowJobs;
    FakeClock rowClock;
    rowClock.now = clock.now;
    // The performance record is optional; without one the tick runs the same steps.
    TToolTimerDispatcher rowDispatcher(fresh, rowClock, nullptr);
    rowJobs.registerWith(rowDispatcher);
    rowDispatcher.toolTimerTimer();
    // The rows at 600, 200 and -50 ms start in this tick, those at 1,930 and 1,500 ms do not. At
    // 200 ms the tick sleeps exactly the time that is left, while a start already passed needs no
    // sleep.
    const bool started = row.msAhead <= 925;
    QStringList expected = row.calls;
    // A tick that starts the ride goes on to the ride clock, so its job comes last in the same
    // list.
    if (started) expected << "timerTimer";
    EXPECT_EQ(rowJobs.calls, expected);
    EXPECT_EQ(rowClock.sleeps, row.sleeps);
    EXPECT_EQ(fresh.gs.isGroupSessionUserReady, !started);
    EXPECT_EQ(fresh.hideCountDown, started);
  }
}

TEST_F(ToolTimerTest, HostStartsTheGroupSessionOnce) {
  state.gs.isGroupSessionHost = true;
  state.gs.isGroupSessionHostReady = true;
  state.gs.groupSessionStartAt = clock.now + 500;
  // Unlike the ready user above, the host gets no "hostStatus 3" step; the progress display still
  // comes before play.
  EXPECT_EQ(tickAfter(0), (QStringList{"countdown GO!", "showCountdown 120", "progress", "play"}));
  EXPECT_TRUE(state.gs.isGroupSessionStarted);
  EXPECT_TRUE(state.gs.isGroupSessionWaitForStart);
  // The countdown is given three more seconds on screen, counted from the clock as it stands after
  // the tick.
  EXPECT_EQ(state.hideCountDownAt, clock.now + 3'000);
  // The started flag keeps the next tick from starting the session a second time, though the start
  // time is still near.
  EXPECT_TRUE(tickAfter(100).isEmpty());
}

TEST_F(ToolTimerTest, GroupClockShowsTheOffsetAndWritesOnlyChanges) {
  // Offsets in milliseconds become signed seconds with three decimals, padded with zeros: 12 gives
  // "+0.012". Zero has a sign form of its own.
  const std::pair<qint64, const char*> offsets[] = {
      {1'500, "+1.500"}, {-250, "-0.250"}, {0, "+/-0.000"}, {12, "+0.012"}};
  for (const auto& [ms, text] : offsets) EXPECT_EQ(TToolTimerDispatcher::syncTimeText(ms), text);

  state.gs.isGroupSession = true;
  state.gs.displaySyncTime = true;
  state.gs.syncTimeDiff = -250;
  // A whole second in local time: 100 ms later the display still reads 09:30:12 and is not written
  // again, and 900 ms after that it reaches 09:30:13.
  clock.now = QDateTime(QDate(2024, 1, 15), QTime(9, 30, 12)).toMSecsSinceEpoch();
  tickAfter(0);
  EXPECT_EQ(jobs.groupClock, "09:30:12\r\n-0.250");
  tickAfter(100);
  EXPECT_EQ(jobs.groupClockWrites, 1);
  tickAfter(900);
  EXPECT_EQ(jobs.groupClock, "09:30:13\r\n-0.250");
}

// The dispatcher knows no owner: a step nobody registered does nothing, the
// tick's own bookkeeping still happens, and a later registration replaces an
// earlier one.
TEST(ToolTimerRegistration, StepsWithoutAnOwnerKeepTheirBookkeeping) {
  FakeClock clock;
  TToolTimerState state;
  state.exerciseTimerEnabled = state.playerTimerEnabled = true;
  state.riderDisplayEnabled = state.bleTimerEnabled = true;
  state.selectSGExercisesRow = 2;
  state.resizeInfoMemo = 1;
  state.inPreRestartPhase2 = true;  // ended: the ride would start
  // Nothing is registered yet, so the first tick meets an empty slot at each step that is due and
  // has to pass over it.
  TToolTimerDispatcher dispatcher(state, clock, nullptr);
  int intervalMs = 0;
  dispatcher.onIntervalChanged = [&](int ms) { intervalMs = ms; };
  clock.now += 100;
  dispatcher.toolTimerTimer();
  EXPECT_EQ(state.selectSGExercisesRow, -1);
  EXPECT_EQ(state.resizeInfoMemo, 2);
  EXPECT_EQ(state.lastTimerToolTimer, clock.now);
  dispatcher.setToolTimerInterval();
  // With nobody to ask about the playlists the rule falls back to the one without video, 50 ms.
  EXPECT_EQ(intervalMs, 50);

  // Without a discovery period the Bluetooth timer runs every 6 s.
  QStringList calls;
  dispatcher.setJob(TToolTimerJob::ble, [&] { calls << "first"; });
  dispatcher.setJob(TToolTimerJob::ble, [&] { calls << "ble"; });
  // Starts a fresh period, so the two ticks below fall just before and exactly on its end: 5,999
  // ms is too early, 6,000 ms is due.
  state.lastBleTimer = clock.now;
  clock.now += 5'999;
  dispatcher.toolTimerTimer();
  EXPECT_TRUE(calls.isEmpty());
  clock.now += 1;
  dispatcher.toolTimerTimer();
  EXPECT_EQ(calls, QStringList{"ble"});
}

TEST(ToolTimerDriver, TicksUntilStoppedAndStartsEachTickAfterThePrevious) {
  int ticks = 0;
  int running = 0;
  int overlaps = 0;
  // The callback has to stop a timer that does not exist yet when the callback is written, so it
  // goes through this pointer, which must be set before start().
  TToolTimer* self = nullptr;
  TToolTimer timer(
      [&] {
        // Adds 0 as long as no other tick is in progress; a tick begun inside another would add 1
        // or more.
        overlaps += running;
        ++running;
        // Stopping from within the callback must let this tick finish and allow no fourth one.
        if (++ticks == 3) self->stop();
        // A tick that serves events must not let the next tick start inside it.
        QCoreApplication::processEvents();
        --running;
      },
      0);
  self = &timer;
  timer.start();
  // The bound on the rounds turns a timer that does not finish into a failed check instead of a
  // test that hangs.
  for (int i = 0; i < 1000 && !timer.finished(); ++i) QCoreApplication::processEvents();
  // Extra rounds give a tick left in the event queue the chance to show itself before the count is
  // checked.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(overlaps, 0);
  EXPECT_TRUE(timer.finished());
}

TEST_F(ToolTimerTest, NeedsTicksOnlyWhileAStepHasWorkOrAWatch) {
  struct Case {
    const char* what;
    std::function<void(TToolTimerState&, RecordingJobs&)> set;
  };
  // Each case sets a single reason on an otherwise idle state, so a reason that needsTicks()
  // leaves out fails under its own name.
  const Case cases[] = {
      {"ride clock", [](TToolTimerState& s, RecordingJobs&) { s.exerciseTimerEnabled = true; }},
      {"player", [](TToolTimerState& s, RecordingJobs&) { s.playerTimerEnabled = true; }},
      {"grid click", [](TToolTimerState& s, RecordingJobs&) { s.selectSGExercisesRow = 2; }},
      {"grid info click", [](TToolTimerState& s, RecordingJobs&) { s.selectSGExercisesInfoRow = 0; }},
      {"info sizing", [](TToolTimerState& s, RecordingJobs&) { s.resizeInfoMemo = 1; }},
      {"pre-start 1", [](TToolTimerState& s, RecordingJobs&) { s.inPreRestartPhase1 = true; }},
      {"pre-start 2", [](TToolTimerState& s, RecordingJobs&) { s.inPreRestartPhase2 = true; }},
      {"group session", [](TToolTimerState& s, RecordingJobs&) { s.gs.isGroupSession = true; }},
      {"next info", [](TToolTimerState&, RecordingJobs& j) { j.nextInfoShown = true; }},
  };
  // The display worker alone is no reason: its requests come with events.
  state.riderDisplayEnabled = true;
  // 2 marks a sizing that is already done, so it is no longer work, unlike the 1 in the cases
  // above.
  state.resizeInfoMemo = 2;
  EXPECT_FALSE(dispatcher.needsTicks());
  for (const Case& c : cases) {
    TToolTimerState fresh;
    RecordingJobs freshJobs;
    TToolTimerDispatcher d{fresh, clock, nullptr};
    freshJobs.registerWith(d);
    c.set(fresh, freshJobs);
    EXPECT_TRUE(d.needsTicks()) << c.what;
  }
}

namespace {

// Serves the event loop until done or a generous number of rounds passed;
// the timer runs with a zero interval, so rounds stand in for time.
bool serveUntil(const std::function<bool()>& done, int rounds = 2000) {
  for (int i = 0; i < rounds && !done(); ++i) QCoreApplication::processEvents();
  // Asked once more because the last round may have been the one that met the condition.
  return done();
}

}  // namespace

TEST(ToolTimerDriver, RestsAfterQuietTicksAndTicksAgainWhenWoken) {
  int ticks = 0;
  bool quiet = true;
  TToolTimer timer([&] { ++ticks; }, 0);
  // The check reads the test's variable on each call, so a test can make the timer busy or quiet
  // while it runs.
  timer.setQuietCheck([&] { return quiet; });
  timer.start();
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));
  EXPECT_EQ(ticks, TToolTimer::kQuietTicksToRest);
  // Resting, the loop has nothing of it to serve.
  serveUntil([] { return false; }, 200);
  EXPECT_EQ(ticks, TToolTimer::kQuietTicksToRest);

  // Work comes (a training starts): ticks until quiet again.
  quiet = false;
  timer.wake();
  // This needs twice as many further ticks as it takes to rest, so a timer that counted busy ticks
  // as quiet would have rested on the way.
  ASSERT_TRUE(serveUntil([&] { return ticks >= 3 * TToolTimer::kQuietTicksToRest; }));
  EXPECT_FALSE(timer.resting());
  quiet = true;
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));
  timer.stop();
}

TEST_F(ToolTimerTest, TheBluetoothJobNeedsOneTickWhenItComesDue) {
  // -1 says no timed job is waiting. With the Bluetooth timer on, the answer is the time left in
  // its period.
  EXPECT_EQ(dispatcher.msUntilDue(), -1);
  state.bleTimerEnabled = true;
  // The Bluetooth job is no reason to keep ticking; a resting timer can sleep until msUntilDue()
  // has passed.
  EXPECT_FALSE(dispatcher.needsTicks());
  dispatcher.blePeriodStarted();
  EXPECT_EQ(dispatcher.msUntilDue(), 6000);
  clock.now += 5000;
  EXPECT_EQ(dispatcher.msUntilDue(), 1000);
  clock.now += 2000;
  // 7,000 ms into a period of 6,000 ms the result is 0: an overdue job is due now, and a negative
  // number would read as nothing waiting.
  EXPECT_EQ(dispatcher.msUntilDue(), 0);
}

TEST(ToolTimerDriver, ARestingTimerTicksOnceWhenAJobComesDue) {
  int ticks = 0;
  qint64 due = -1;
  TToolTimer timer([&] { ++ticks; }, 0);
  timer.setQuietCheck([] { return true; });
  // The job comes due once (its tick starts its next period).
  timer.setRestDelay([&] { return std::exchange(due, qint64(-1)); });
  timer.start();
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));
  EXPECT_EQ(ticks, TToolTimer::kQuietTicksToRest);
  due = 0;
  timer.wake();
  ASSERT_TRUE(serveUntil([&] { return ticks > 2 * TToolTimer::kQuietTicksToRest; }));
  serveUntil([] { return false; }, 200);
  // One set of quiet ticks leads to the first rest, a second set follows wake(), and the due job
  // adds one tick. After that tick the timer rests again without counting out a third set.
  EXPECT_EQ(ticks, 2 * TToolTimer::kQuietTicksToRest + 1);
  EXPECT_TRUE(timer.resting());
  timer.stop();
}

TEST(ToolTimerDriver, NeverRestsWithoutAQuietCheckNorOnceStopped) {
  int ticks = 0;
  TToolTimer timer([&] { ++ticks; }, 0);
  timer.start();
  ASSERT_TRUE(serveUntil([&] { return ticks >= 3 * TToolTimer::kQuietTicksToRest; }));
  EXPECT_FALSE(timer.resting());
  timer.stop();
  // Waking a stopped timer must not bring it back; the rounds that follow let a tick still under
  // way pass before the count is taken.
  timer.wake();
  serveUntil([] { return false; }, 100);
  const int stopped = ticks;
  serveUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stopped);
}

TEST(ToolTimerDriver, EventsThatBringWorkWakeItAndPaintingDoesNot) {
  int ticks = 0;
  TToolTimer timer([&] { ++ticks; }, 0);
  timer.setQuietCheck([] { return true; });
  // Watching the application object lets the timer see events sent to other objects, such as the
  // target below, without knowing them.
  timer.wakeOnEvents(QCoreApplication::instance());
  timer.start();
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));

  QObject target;
  // What painting and laying out post leaves it resting.
  for (QEvent::Type type : {QEvent::UpdateRequest, QEvent::LayoutRequest, QEvent::PolishRequest})
    QCoreApplication::postEvent(&target, new QEvent(type));
  serveUntil([] { return false; }, 50);
  EXPECT_TRUE(timer.resting());

  // A hand-over from another thread (a queued call) wakes it.
  const int rested = ticks;
  std::thread other([&] {
    // The queued call does nothing itself, so it is the event carrying it to the target's thread
    // that wakes the timer.
    QMetaObject::invokeMethod(&target, [] {}, Qt::QueuedConnection);
  });
  // Joining before the loop is served is fine because a queued call does not wait for its
  // receiver.
  other.join();
  ASSERT_TRUE(serveUntil([&] { return ticks > rested; }));
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));

  // So does a wake from another thread.
  const int restedAgain = ticks;
  std::thread waker([&] { timer.wake(); });
  waker.join();
  ASSERT_TRUE(serveUntil([&] { return ticks > restedAgain; }));
  timer.stop();
}

// Woken by an event, the timer needs no second of quiet ticks: once the
// periodic work (the deferred-action worker) has run on a quiet tick, it
// rests again, and a tick with work starts the count over.
TEST(ToolTimerDriver, RestsAsSoonAsThePeriodicWorkRanOnAQuietTick) {
  int ticks = 0;
  bool quiet = true;
  bool ran = false;
  TToolTimer timer([&] { ++ticks; }, 0);
  timer.setQuietCheck([&] { return quiet; });
  // Reports a run once and then forgets it, so each run set below counts for a single tick.
  timer.setPeriodicRan([&] { return std::exchange(ran, false); });
  timer.start();
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));
  EXPECT_EQ(ticks, TToolTimer::kQuietTicksToRest) << "without a run the quiet ticks are counted out";

  // Woken: the worker runs on the first tick, which is quiet.
  const int rested = ticks;
  ran = true;
  timer.wake();
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));
  // One tick is enough: the worker's run on a quiet tick replaces the whole count of quiet ticks.
  EXPECT_EQ(ticks, rested + 1);

  // A run on a tick with work does not count: the next quiet run does.
  const int restedAgain = ticks;
  quiet = false;
  ran = true;
  timer.wake();
  ASSERT_TRUE(serveUntil([&] { return ticks >= restedAgain + 3; }));
  EXPECT_FALSE(timer.resting());
  quiet = true;
  const int quietFrom = ticks;
  // Two quiet ticks are fewer than the count needed for a rest, and the earlier run, made while
  // there was work, must not shorten it.
  ASSERT_TRUE(serveUntil([&] { return ticks >= quietFrom + 2; }));
  EXPECT_FALSE(timer.resting()) << "quiet ticks without a run of the worker";
  ran = true;
  ASSERT_TRUE(serveUntil([&] { return timer.resting(); }));
  // Fewer ticks than a full quiet count shows that the worker's run ended the wait.
  EXPECT_LT(ticks, quietFrom + TToolTimer::kQuietTicksToRest);
  timer.stop();
}
