// The deferred-action worker as the program wires it: the tool timer's ride
// display job runs the worker, whose rows carry out the requests; here on an
// injected clock.

#include "app/shell/rider_display_worker.h"
#include "app/shell/deferred_actions.h"
#include "app/shell/question_panel.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/update_label_list.h"
#include "foundation/performance_info.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

class TFakeClock : public IToolTimerClock {
public:
  qint64 now = 1'700'000'000'000;
  qint64 nowMs() override { return now; }
  void sleepMs(qint64 ms) override { now += ms; }
};

struct TWorkerRig {
  TFakeClock clock;
  TToolTimerState state;
  TQuestionPanel questions{[this] { return clock.now; }};
  TDeferredActions deferredActions;
  TShellToolTimer toolTimer{state, questions, deferredActions, &clock};
  TRiderDisplayWorker& worker = toolTimer.worker();

  // One tool-timer tick after ms.
  void tick(qint64 ms) {
    clock.now += ms;
    toolTimer.dispatcher().toolTimerTimer();
  }
};

}  // namespace

TEST(RiderDisplayWorker, RunsAtThePeriodOfWhatThePlaylistsAndRoutePlay) {
  struct Row {
    bool video;
    int useOfGPXData;
    bool slow;
    int period;
  };
  const Row rows[] = {{false, -1, false, 250}, {false, -1, true, 375}, {true, -1, false, 500},
                      {true, 0, false, 600},   {true, 1, true, 900}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.period);
    TWorkerRig rig;
    int interval = 0;
    rig.toolTimer.dispatcher().setPeriodSources(
        {{}, [&] { return row.video; }, {}});
    rig.toolTimer.dispatcher().onIntervalChanged = [&](int ms) { interval = ms; };
    rig.state.useOfGPXData = row.useOfGPXData;
    rig.state.slowHardware = row.slow;
    rig.toolTimer.dispatcher().setToolTimerInterval();
    std::vector<qint64> runs;
    rig.worker.setRow(39, [&] { runs.push_back(rig.worker.runTime()); });
    rig.state.riderDisplayEnabled = true;
    rig.state.lastRiderDisplayTimer = rig.clock.now;
    for (int i = 0; i < 30; ++i) rig.tick(interval);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[1] - runs[0], row.period);
    EXPECT_EQ(runs[2] - runs[1], row.period);
  }
}

TEST(RiderDisplayWorker, RowsRunInOrderAFailingRowIsLoggedAndOnlyTheEndingRowsEndTheRun) {
  TWorkerRig rig;
  QStringList order, errors;
  TPerformanceInfo performance;
  rig.worker.setPerformanceInfo(&performance);
  rig.worker.logError = [&](const QString& line) { errors << line; };
  bool endAt42 = false;
  rig.worker.setRow(40, [&] { order << "40"; });
  rig.worker.setRow(25, [&] {
    order << "25";
    throw std::runtime_error("broken request");
  });
  rig.worker.setRow(39, [&] { order << "39"; });
  rig.worker.setEndingRow(42, [&] {
    order << "42";
    return endAt42;
  });
  // Row 44 may not end a run: its result is ignored.
  rig.worker.setEndingRow(44, [&] {
    order << "44";
    return true;
  });
  rig.worker.setRow(64, [&] { order << "64"; });
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(order, (QStringList{"25", "39", "40", "42", "44", "64"}));
  EXPECT_EQ(errors, QStringList{"riderDisplayTimer row 25: broken request"});
  order.clear();
  endAt42 = true;
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(order, (QStringList{"25", "39", "40", "42"}));
  EXPECT_EQ(performance.entry("RiderDisplay-Timer")->counter, 2);
}

// Each row has one owner: a second registration is an error in the log
// (the later row runs, as before); releasing a row, or the program's
// deliberate takeover of a shell default, is not.
TEST(RiderDisplayWorker, ARowRegisteredTwiceIsLoggedWithItsNumber) {
  TWorkerRig rig;
  QStringList errors, ran;
  rig.worker.logError = [&](const QString& line) { errors << line; };
  rig.worker.setRow(56, [&] { ran << "first"; });
  EXPECT_TRUE(errors.isEmpty());
  rig.worker.setRow(56, [&] { ran << "second"; });
  ASSERT_EQ(errors, QStringList{"riderDisplayTimer row 56 registered twice: the later registration replaces the "
                                "earlier"});
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(ran, QStringList{"second"});
  // The ending rows have one owner too.
  rig.worker.setEndingRow(57, [] { return false; });
  rig.worker.setEndingRow(57, [] { return false; });
  EXPECT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors.last().startsWith("riderDisplayTimer row 57 registered twice"));
  errors.clear();
  // An owner that goes releases its row; the next owner is the only one.
  rig.worker.setRow(11, [] {});
  rig.worker.setRow(11, {});
  EXPECT_FALSE(rig.worker.hasRow(11));
  rig.worker.setRow(11, [] {});
  // The shell's own row 31 taken over on purpose.
  ASSERT_TRUE(rig.worker.hasRow(31));
  rig.worker.replaceRow(31, [&] { ran << "31"; });
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  ran.clear();
  rig.worker.riderDisplayTimer();
  EXPECT_TRUE(ran.contains("31"));
}

TEST(RiderDisplayWorker, DeferredActionsAndQueuedQuestionsRunOneAtATime) {
  TWorkerRig rig;
  QStringList pressed;
  rig.deferredActions.setHandler(6, [&](const TControlId& sender) { pressed << sender; });
  rig.deferredActions.post(6, "btPlay");
  for (const auto& [text, yes] : {std::pair{"First question .", 201}, std::pair{"Second question", 203}}) {
    TQuestionEntry entry;
    entry.text = text;
    entry.modalResultYes = yes;
    entry.modalResultNo = yes + 1;
    rig.questions.appendToQueue(std::move(entry));
  }
  // The answer's row lets the queue go on.
  rig.questions.router().setYes(201, [&](TAnswer&) { rig.questions.setInQuestionQueue(false); });
  rig.state.riderDisplayEnabled = true;
  rig.tick(250);
  EXPECT_EQ(pressed, QStringList{"btPlay"});
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 201);
  rig.tick(250);
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 201);
  EXPECT_EQ(rig.questions.queueLength(), 1);
  rig.questions.btQuestionYesClick();
  rig.tick(250);
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 203);
  EXPECT_EQ(rig.questions.queueLength(), 0);
  EXPECT_EQ(pressed.size(), 1);
}

TEST(RiderDisplayWorker, AnInformationClosesItselfAtItsTime) {
  TWorkerRig rig;
  rig.state.riderDisplayEnabled = true;
  rig.questions.showInfo("Saved", TInfoType::information);
  rig.questions.setHideInfoAt(rig.clock.now + 1000);
  rig.tick(250);
  EXPECT_EQ(rig.questions.display(), TQuestionPanel::TDisplay::information);
  rig.tick(750);
  EXPECT_EQ(rig.questions.display(), TQuestionPanel::TDisplay::hidden);
}

TEST(RiderDisplayWorker, TheClockIsQuietOnlyWhileNothingWaitsForTheWorker) {
  TWorkerRig rig;
  rig.state.riderDisplayEnabled = true;
  EXPECT_TRUE(rig.toolTimer.quiet());
  rig.deferredActions.post(6, "btPlay");
  EXPECT_FALSE(rig.toolTimer.quiet());
  rig.tick(250);
  EXPECT_TRUE(rig.toolTimer.quiet());
  // An information that closes itself needs the clock until it closed.
  rig.questions.showInfo("Saved", TInfoType::information);
  rig.questions.setHideInfoAt(rig.clock.now + 1000);
  EXPECT_FALSE(rig.toolTimer.quiet());
  rig.tick(250);
  EXPECT_FALSE(rig.toolTimer.quiet());
  rig.tick(750);
  EXPECT_TRUE(rig.toolTimer.quiet());
  // An owner's own time.
  bool waiting = true;
  rig.toolTimer.keepAwakeWhile([&] { return waiting; });
  EXPECT_FALSE(rig.toolTimer.quiet());
  waiting = false;
  EXPECT_TRUE(rig.toolTimer.quiet());
  rig.state.exerciseTimerEnabled = true;
  EXPECT_FALSE(rig.toolTimer.quiet());
}

TEST(RiderDisplayWorker, AQuestionPostedByAnotherThreadWakesTheRestingClock) {
  TWorkerRig rig;
  rig.state.riderDisplayEnabled = true;
  rig.toolTimer.start(0, nullptr);
  const auto serveUntil = [](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) QCoreApplication::processEvents();
    return done();
  };
  ASSERT_TRUE(serveUntil([&] { return rig.toolTimer.timer()->resting(); }));
  std::thread sender([&] { rig.questions.showQuestion("Upload the training?", 301, 302); });
  sender.join();
  ASSERT_TRUE(serveUntil([&] { return rig.questions.display() == TQuestionPanel::TDisplay::question; }));
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 301);
  rig.toolTimer.stop();
}

// What another thread leaves for the worker's rows while the clock rests: a
// control update (a device's status text), a check box's state, or a flag
// of its own with a wake. Each must bring the clock back, and the row must
// carry it out, without any event of the window.
TEST(RiderDisplayWorker, WorkAnotherThreadLeavesForARowWakesTheRestingClock) {
  struct Case {
    const char* what;
    std::function<void(TWorkerRig&, TUpdateLabelList&, TEnableCheckBoxList&, std::atomic<bool>&)>
        leave;
  };
  const Case cases[] = {
      {"control update",
       [](TWorkerRig&, TUpdateLabelList& labels, TEnableCheckBoxList&, std::atomic<bool>&) {
         labels.addNewElement("lStatus", "disconnected");
       }},
      {"check box",
       [](TWorkerRig&, TUpdateLabelList&, TEnableCheckBoxList& boxes, std::atomic<bool>&) {
         boxes.addNewElementUnchecked("cbBox");
       }},
      {"flag and wake",
       [](TWorkerRig& rig, TUpdateLabelList&, TEnableCheckBoxList&, std::atomic<bool>& flag) {
         flag = true;
         rig.toolTimer.wake();
       }},
  };
  const auto serveUntil = [](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) QCoreApplication::processEvents();
    return done();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lists outlive the rig, as the program's context outlives its tool timer.
    TUpdateLabelList labels;
    TEnableCheckBoxList boxes;
    TWorkerRig rig;
    QLabel status;
    QCheckBox box;
    box.setChecked(true);
    labels.setLookup([&](const TControlId& id) -> QWidget* { return id == "lStatus" ? &status : nullptr; });
    boxes.setLookup([&](const TControlId& id) -> QWidget* { return id == "cbBox" ? &box : nullptr; });
    rig.toolTimer.wakeOnPosts(labels, boxes);
    std::atomic<bool> flag{false};
    bool flagServed = false;
    rig.worker.setRow(9, [&] { flagServed = flag.exchange(false) || flagServed; });
    rig.worker.setRow(25, [&] { labels.applyUpdateLabelList(false); });
    rig.worker.setRow(40, [&] { boxes.applyEnableCheckBoxList(); });
    rig.state.riderDisplayEnabled = true;
    rig.toolTimer.start(0, nullptr);
    ASSERT_TRUE(serveUntil([&] { return rig.toolTimer.timer()->resting(); }));
    std::thread device([&] { c.leave(rig, labels, boxes, flag); });
    device.join();
    EXPECT_TRUE(serveUntil([&] {
      return status.text() == "disconnected" || !box.isChecked() || flagServed;
    }));
    EXPECT_EQ(labels.count() + boxes.count(), 0);
    // Served, it comes to rest again.
    EXPECT_TRUE(serveUntil([&] { return rig.toolTimer.timer()->resting(); }));
    rig.toolTimer.stop();
  }
}

TEST(RiderDisplayWorker, PendingControlUpdatesKeepTheClockGoing) {
  TUpdateLabelList labels;
  TEnableCheckBoxList boxes;
  TWorkerRig rig;
  rig.toolTimer.wakeOnPosts(labels, boxes);
  EXPECT_TRUE(rig.toolTimer.quiet());
  labels.addNewElement("lNowhere", "text");
  EXPECT_FALSE(rig.toolTimer.quiet());
  labels.applyUpdateLabelList(false);
  EXPECT_TRUE(rig.toolTimer.quiet());
  boxes.addNewElement("cbNowhere");
  EXPECT_FALSE(rig.toolTimer.quiet());
  boxes.applyEnableCheckBoxList();
  EXPECT_TRUE(rig.toolTimer.quiet());
}

// An owner whose row comes due at a time of its own (the side menu's clock
// at the next minute) lets the clock rest until then; the first due time of
// the owners and the Bluetooth job counts, -1 when none is due.
TEST(RiderDisplayWorker, TheRestingClockTicksWhenTheFirstOwnersTimeComesDue) {
  TWorkerRig rig;
  EXPECT_EQ(rig.toolTimer.msUntilDue(), -1);
  qint64 menuDue = -1;
  rig.toolTimer.wakeWhenDue([&](qint64 nowMs) {
    EXPECT_EQ(nowMs, rig.clock.now) << "the due time is on the worker's clock";
    return menuDue;
  });
  rig.toolTimer.wakeWhenDue([](qint64) { return qint64(-1); });
  EXPECT_EQ(rig.toolTimer.msUntilDue(), -1);
  EXPECT_TRUE(rig.toolTimer.quiet()) << "a due time is no reason to tick before it";
  menuDue = 40'000;
  EXPECT_EQ(rig.toolTimer.msUntilDue(), 40'000);
  // The Bluetooth job's period ends first.
  rig.state.bleTimerEnabled = true;
  rig.toolTimer.dispatcher().blePeriodStarted();
  EXPECT_EQ(rig.toolTimer.msUntilDue(), 6'000);
  menuDue = 0;
  EXPECT_EQ(rig.toolTimer.msUntilDue(), 0);
}

// Resting, the worker's row that waits for a time runs once that time has
// come, without any event: the clock ticks once for it and rests again.
TEST(RiderDisplayWorker, ARowWaitingForItsTimeRunsWhileTheClockRests) {
  TWorkerRig rig;
  rig.state.riderDisplayEnabled = true;
  int runs = 0;
  qint64 dueAt = rig.clock.now + 5;
  rig.worker.setRow(62, [&] {
    if (dueAt < 0 || rig.worker.runTime() < dueAt) return;
    ++runs;
    dueAt = -1;
  });
  rig.toolTimer.wakeWhenDue([&](qint64 nowMs) { return dueAt < 0 ? -1 : std::max<qint64>(0, dueAt - nowMs); });
  rig.toolTimer.start(0, nullptr);
  // The worker's clock stands still: the row waits, the clock comes to rest.
  const auto serveUntil = [](const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      QCoreApplication::processEvents();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(serveUntil([&] { return rig.toolTimer.timer()->resting(); }));
  EXPECT_EQ(runs, 0);
  // Its time comes while nothing else happens: one tick carries it out.
  rig.clock.now += 5;
  ASSERT_TRUE(serveUntil([&] { return runs == 1; }));
  EXPECT_TRUE(rig.toolTimer.timer()->resting());
  EXPECT_EQ(rig.toolTimer.msUntilDue(), -1);
  rig.toolTimer.stop();
}
