/*
 * Checks a queue of numbered actions: post() takes a number and a sender text, also from worker
 * threads, and process() later runs the matching handlers on the main thread.
 * doButtonClickProcess() tells whether posts are still waiting. Some actions name a control that
 * is enabled just before their handler runs; a recorder writes both steps into one list, so their
 * order can be compared. The last test goes through the shell context, where actions 1 and 3
 * answer the question on show.
 */
#include "app/shell/shell_context.h"
#include "app/shell/deferred_actions.h"

#include "foundation/main_thread.h"

#include <QStringList>
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every action handler and every enabled control, in the order they ran.
struct Recorder {
  QStringList steps;
  bool allOnMainThread = true;

  void attach(TDeferredActions& actions) {
    actions.enableControl = [this](const TControlId& control) { steps << "enable " + control; };
    for (int number = 1; number <= TDeferredActions::kActionCount; ++number) {
      // The number is captured by value because the loop variable is gone by the time process()
      // calls the handler. The recorder is captured by address, so it must stay alive and in place
      // while actions are processed.
      actions.setHandler(number, [this, number](const TControlId& sender) {
        // Once false the flag stays false, so a single handler on a wrong thread fails the test
        // however many correct ones follow.
        allOnMainThread = allOnMainThread && TMainThread::isMainThread();
        steps << QString("run %1 %2").arg(number).arg(sender);
      });
    }
  }
};

}  // namespace

TEST(DeferredActions, PostsFromAWorkerRunOnceOnTheMainThreadInOrder) {
  TDeferredActions actions;
  Recorder recorder;
  recorder.attach(actions);
  TWorkerThread worker([&] {
    for (int number = 1; number <= 16; ++number) actions.post(number, "sender" + QString::number(number));
  });
  // All 16 posts must be made before the queue is checked, otherwise the expected list would
  // depend on timing.
  worker.waitFor();
  EXPECT_TRUE(actions.doButtonClickProcess());
  actions.process();
  EXPECT_FALSE(actions.doButtonClickProcess());

  QStringList expected;
  for (const auto& row : TDeferredActions::actionRows()) {
    // An action without a control has an empty string here, not a null pointer, so looking at the
    // first character is enough.
    if (*row.controlEnabledFirst) expected << QString("enable ") + row.controlEnabledFirst;
    // The single arg() fills both %1 places, so row 4 gives "run 4 sender4", matching the sender
    // posted above.
    expected << QString("run %1 sender%1").arg(row.number);
  }
  EXPECT_EQ(recorder.steps, expected);
  EXPECT_TRUE(recorder.allOnMainThread);
  recorder.steps.clear();
  actions.process();
  EXPECT_TRUE(recorder.steps.isEmpty());  // each ran once
}

TEST(DeferredActions, ControlsEnabledBeforeTheRideAndPlayerActions) {
  const std::pair<int, const char*> rows[] = {{1, ""},
                                              {3, ""},
                                              {4, "pPlay"},
                                              {6, "pPlay"},
                                              {10, "pPlay"},
                                              {11, "btRider1Play"},
                                              {12, "btRider2Play"},
                                              {13, "btPlayerStepBackward"},
                                              {16, "btPlayerPause"}};
  // Action numbers start at 1 and the table at 0, so action 13 is read from index 12.
  for (const auto& [number, control] : rows)
    EXPECT_STREQ(TDeferredActions::actionRows()[number - 1].controlEnabledFirst, control);
}

TEST(DeferredActions, ManyThreadsPostingLoseNoPress) {
  TDeferredActions actions;
  // One slot more than there are actions lets the number be the index; slot 0 stays unused.
  std::vector<int> counts(TDeferredActions::kActionCount + 1, 0);
  for (int number = 1; number <= TDeferredActions::kActionCount; ++number)
    actions.setHandler(number, [&counts, number](const TControlId&) { ++counts[number]; });
  {
    std::vector<std::unique_ptr<TWorkerThread>> workers;
    for (int t = 0; t < 4; ++t)
      workers.push_back(std::make_unique<TWorkerThread>([&actions, t] {
        // The sender texts all differ because equal posts count as one press. Thread 2 posts
        // action 6 with "thread2-0" to "thread2-49", which must give 50 runs.
        for (int i = 0; i < 50; ++i) actions.post(4 + t, "thread" + QString::number(t) + "-" + QString::number(i));
      }));
  }
  actions.process();
  EXPECT_EQ(counts[4], 50);
  EXPECT_EQ(counts[5], 50);
  EXPECT_EQ(counts[6], 50);
  EXPECT_EQ(counts[7], 50);
}

TEST(DeferredActions, RepeatedPressIsOneAndUnknownNumbersDoNothing) {
  TDeferredActions actions;
  Recorder recorder;
  recorder.attach(actions);
  // The sensor path posts Play with every power value until the ride runs.
  actions.post(6, "btPlay");
  actions.post(6, "btPlay");
  actions.post(0, "btPlay");
  // 0 and 17 lie just outside the valid numbers 1 to 16.
  actions.post(17, "btPlay");
  actions.process();
  EXPECT_EQ(recorder.steps, (QStringList{"enable pPlay", "run 6 btPlay"}));
  EXPECT_FALSE(actions.doButtonClickProcess());
}

TEST(DeferredActions, ActionPostedByAnActionRunsInTheNextRun) {
  TDeferredActions actions;
  QStringList ran;
  actions.setHandler(7, [&](const TControlId&) {
    ran << "pause";
    actions.post(10, "btStop");
  });
  actions.setHandler(10, [&](const TControlId&) { ran << "stop"; });
  actions.post(7, "btPause");
  actions.process();
  // The stop posted from inside the pause handler waits for the next process() call, so an action
  // that posts another cannot keep one run going.
  EXPECT_EQ(ran, QStringList{"pause"});
  actions.process();
  EXPECT_EQ(ran, (QStringList{"pause", "stop"}));
}

TEST(DeferredActions, AnswerActionsRunTheQuestionDispatchers) {
  TShellContext context;
  QStringList ran;
  context.questions.router().setYes(57, [&](TAnswer& a) { ran << "yes " + a.sender; });
  context.questions.router().setNo(58, [&](TAnswer& a) { ran << "no " + a.sender; });
  context.questions.showQuestion("Rate?", 57, 58);
  context.questions.processPending();
  context.deferredActions.post(1, "remote");
  context.deferredActions.post(3, "remote");  // the question is answered by then
  context.deferredActions.process();
  EXPECT_EQ(ran, (QStringList{"yes remote"}));
  // The yes answer leaves 1 here and the no answer further down leaves 0.
  EXPECT_EQ(context.questions.modalResultGiven(), 1);
  context.questions.showQuestion("Rate?", 57, 58);
  context.questions.processPending();
  context.deferredActions.post(3, "remote");
  context.deferredActions.process();
  EXPECT_EQ(ran, (QStringList{"yes remote", "no remote"}));
  EXPECT_EQ(context.questions.modalResultGiven(), 0);
}
