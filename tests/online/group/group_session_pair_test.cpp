// Two installations in one process, each with its own helper, answers,
// join and workers, over one session table: the participant follows the
// host's start, pause and stop. Runs under ThreadSanitizer too.

#include "online/group/group_join.h"
#include "online/group/group_session_worker.h"
#include "group_session_rig.h"
#include "log_capture.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct TPairInstallation {
  TPairInstallation(TSessionStoreRig& rig, const QString& computer, const TGroupJoinRider& rider,
                    std::atomic<qint64>& clock)
      : helper(rig.helper()), clock(clock) {
    answers = std::make_unique<TSessionTableAnswers>(*helper, TSessionTableAnswerPorts{[&clock] { return clock.load(); }, {}});
    TGroupJoinPorts ports;
    ports.nowMs = [&clock] { return clock.load(); };
    ports.computerName = [computer] { return computer; };
    ports.riders = [rider] { return std::array<TGroupJoinRider, 2>{rider, {}}; };
    ports.workoutCode = [] { return QString("qab12"); };
    ports.after = [](int, std::function<void()>) {};
    join = std::make_unique<TGroupJoin>(gs, *helper, *answers, ports);
  }
  bool joinSession() {
    join->prepareGroupSessionX(false);
    return TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }) &&
           TSessionStoreRig::serve([this] { return !helper->csSessionTable().flowRunning(); });
  }
  // One worker pass on its own thread while this thread serves the answers.
  bool pass(const TGroupPassInput& input) {
    TGroupSessionWorkingThread worker(gs, helper.get(), answers.get(), input,
                                      {[this] { return clock.load(); }, {}, nullptr, 10000});
    worker.start();
    return TSessionStoreRig::serve([&] { return !worker.isGroupSessionWorking(); }) &&
           TSessionStoreRig::serve([this] { return !helper->csSessionTable().flowRunning(); });
  }

  std::unique_ptr<TMyCloudHelper> helper;
  std::atomic<qint64>& clock;
  TGroupSessionInfo gs;
  std::unique_ptr<TSessionTableAnswers> answers;
  std::unique_ptr<TGroupJoin> join;
};

TEST(GroupSessionPairTest, TheParticipantFollowsTheHostsStartPauseAndStop) {
  LogCapture log;
  TSessionStoreRig rig;
  std::atomic<qint64> clock{1710072000000};
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
  TPairInstallation a(rig, "pc-a", {true, "Anna", "anna@spindora.test"}, clock);
  TPairInstallation b(rig, "pc-b", {true, "Ben", ""}, clock);
  ASSERT_TRUE(a.joinSession());
  ASSERT_TRUE(b.joinSession());
  ASSERT_TRUE(a.gs.isGroupSessionHost);
  ASSERT_FALSE(b.gs.isGroupSessionHost);
  const qint64 hostID = a.gs.model()->hostID;

  // Both pass once: each sees both riders.
  TGroupPassInput idle;
  ASSERT_TRUE(a.pass(idle));
  ASSERT_TRUE(b.pass(idle));
  for (TPairInstallation* side : {&a, &b}) {
    const auto grid = side->gs.model()->grid;
    ASSERT_EQ(grid.rows.size(), 4u);  // two riders, separator, status
    EXPECT_EQ(grid.rows[3].cells.at(1).text, "connected");
  }
  EXPECT_EQ(b.gs.model()->grid.rows[0].cells[0].text, "Anna*");
  EXPECT_EQ(b.gs.model()->grid.rows[1].cells[0].text, QString::fromUtf8("Ben¹"));

  // The host confirms the start: ten seconds from its stamp.
  TCloudValues start;
  start.add("sessionStatus", "2").add("userStatus", "2").add("currentDuration", "-10000");
  start.add("currentTimeStampZulu", TGroupSessionCodec::zuluText(clock));
  ASSERT_TRUE(rig.update(hostID, start));
  const qint64 confirmed = clock;
  clock += 1500;
  TGroupPassInput countDown;
  countDown.hostSessionStatus = 2;
  ASSERT_TRUE(a.pass(countDown));  // the host's pass keeps the count-down values
  ASSERT_TRUE(b.pass(idle));
  EXPECT_EQ(b.gs.groupSessionStartAt, confirmed + 10000);

  // The host pauses; then stops.
  TGroupPassInput riding;
  riding.exerciseDurationGonePlanned = 20;
  riding.pauseEnabled = riding.stopEnabled = riding.exerciseTimerEnabled = true;
  clock += 30000;
  ASSERT_TRUE(rig.update(hostID, TCloudValues()
                                     .add("sessionStatus", "4")
                                     .add("currentDuration", "20000")
                                     .add("currentTimeStampZulu", TGroupSessionCodec::zuluText(clock))));
  ASSERT_TRUE(b.pass(riding));
  EXPECT_EQ(b.gs.nextGroupSessionTodo.exchange(0), 4);
  ASSERT_TRUE(rig.update(hostID, TCloudValues().add("sessionStatus", "5")));
  ASSERT_TRUE(b.pass(riding));
  EXPECT_EQ(b.gs.nextGroupSessionTodo.exchange(0), 5);
  // A's rider row carries the rider's state the passes wrote.
  const auto rows = rig.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text("userName"), "Ben");
  EXPECT_FALSE(rows[1].text("userInfo").isEmpty());
}

}  // namespace
