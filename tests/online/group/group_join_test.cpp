// Joining a session over a shared session table: which rows a join adopts,
// writes or inserts, when it asks whether the rider is the host, and the
// time stamps it writes.

#include "online/group/group_join.h"
#include "group_session_rig.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr qint64 kJoinNow = 1710072000000;  // 2024-03-10 12:00:00 UTC

// One installation: its helper, session state, answers and join.
struct TJoiningInstallation {
  TJoiningInstallation(TSessionStoreRig& rig, const QString& computer, std::array<TGroupJoinRider, 2> riders,
                       qint64& clock)
      : helper(rig.helper()) {
    answers = std::make_unique<TSessionTableAnswers>(
        *helper, TSessionTableAnswerPorts{[&clock] { return clock; }, [this](const QString& t) { shown << t; }});
    TGroupJoinPorts ports;
    ports.nowMs = [&clock] { return clock; };
    ports.computerName = [computer] { return computer; };
    ports.riders = [riders] { return riders; };
    ports.workoutCode = [] { return QString("qab12"); };
    ports.askHostQuestion = [this] { calls << "askHostQuestion"; };
    ports.enterGroupMode = [this](const QString&) { calls << "enterGroupMode"; };
    ports.enablePlay = [this](bool on) { calls << QString("enablePlay %1").arg(on); };
    ports.showError = [this](const QString& t) { shown << t; };
    ports.after = [this](int, std::function<void()> fn) { limits.push_back(std::move(fn)); };
    join = std::make_unique<TGroupJoin>(gs, *helper, *answers, ports);
  }
  // Starts the join and serves the answers until it stops.
  bool run(bool check) {
    join->prepareGroupSessionX(check);
    return TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }) &&
           TSessionStoreRig::serve([this] { return !helper->csSessionTable().flowRunning(); });
  }

  std::unique_ptr<TMyCloudHelper> helper;
  TGroupSessionInfo gs;
  std::unique_ptr<TSessionTableAnswers> answers;
  std::unique_ptr<TGroupJoin> join;
  QStringList calls, shown;
  std::vector<std::function<void()>> limits;
};

const TGroupJoinRider kAnna{true, "Anna", "anna@spindora.test"};
const TGroupJoinRider kBen{true, "Ben", ""};

class GroupJoinTest : public ::testing::Test {
protected:
  LogCapture log;
  TSessionStoreRig rig;
  qint64 clock = kJoinNow;
};

TEST_F(GroupJoinTest, WhoseRowsAJoinWrites) {
  struct TCase {
    const char* what;
    std::array<TGroupJoinRider, 2> riders;
    bool host;
    // userName/computerName/isHost/userStatus/sessionStatus of each row after the join.
    QStringList rows;
  };
  const std::vector<TCase> cases{
      {"the host on his own computer", {kAnna, {}}, true, {"Anna/pc-a/true/1/1"}},
      {"two riders on the host's computer", {kAnna, kBen}, true,
       {"Anna/pc-a/true/1/1", "Ben/pc-a/false/1/1"}},
      {"a participant elsewhere", {kBen, {}}, false, {"Anna/pc-a/true/0/0", "Ben/pc-b/false/1/0"}}};
  for (const TCase& c : cases) {
    TSessionStoreRig store;
    ASSERT_TRUE(store.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
    const QString computer = c.host ? "pc-a" : "pc-b";
    TJoiningInstallation me(store, computer, c.riders, clock);
    ASSERT_TRUE(me.run(true)) << c.what;
    QStringList rows;
    for (const TCloudRow& r : store.rows())
      rows << QStringList{r.text("userName"), r.text("computerName"), r.text("isHost"), r.text("userStatus"),
                          r.text("sessionStatus")}
                  .join('/');
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_EQ(bool(me.gs.isGroupSessionHost), c.host) << c.what;
    EXPECT_TRUE(me.gs.isGroupSession) << c.what;
    EXPECT_EQ(me.calls, QStringList({"enterGroupMode", "enablePlay 1"})) << c.what;
    const auto model = me.gs.model();
    ASSERT_TRUE(model->rider1Entity) << c.what;
    EXPECT_EQ(model->hostEntity->isHost, true) << c.what;
  }
}

TEST_F(GroupJoinTest, TheSameAddressElsewhereAsksForTheHostAndYesMovesTheRow) {
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
  TJoiningInstallation me(rig, "pc-b", {kAnna, {}}, clock);
  ASSERT_TRUE(me.run(true));
  EXPECT_EQ(me.calls, QStringList{"askHostQuestion"});
  EXPECT_FALSE(me.gs.isGroupSession);

  // Yes: the host row moves here, then the join runs again without the question.
  me.calls.clear();
  me.join->takeOverGroupSessionHost();
  ASSERT_TRUE(TSessionStoreRig::serve([&] { return !me.helper->csSessionTable().flowRunning(); }));
  ASSERT_TRUE(me.run(false));
  EXPECT_EQ(me.calls, QStringList({"enterGroupMode", "enablePlay 1"}));
  EXPECT_TRUE(me.gs.isGroupSessionHost);
  EXPECT_TRUE(me.gs.deleteOldHostFalseEntries);
  const auto rows = rig.rows();
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("computerName"), "pc-b");
  EXPECT_EQ(rows[0].text("sessionStatus"), "1");
}

TEST_F(GroupJoinTest, ANameAloneDoesNotTakeTheHostWhenTheRiderHasAnAddress) {
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true, {{"hostName", "Anna"}})}));
  TJoiningInstallation me(rig, "pc-b", {kAnna, {}}, clock);
  ASSERT_TRUE(me.run(true));
  EXPECT_EQ(me.calls, QStringList({"enterGroupMode", "enablePlay 1"}));
  EXPECT_FALSE(me.gs.isGroupSessionHost);
}

TEST_F(GroupJoinTest, ACodeWithoutRowsEndsTheJoinWithPlayOff) {
  TJoiningInstallation me(rig, "pc-b", {kAnna, {}}, clock);
  ASSERT_TRUE(me.run(true));
  // Between two steps of its flow the table may look idle for a moment: the
  // empty answer is waited for, as the join's own time limit would.
  EXPECT_TRUE(TSessionStoreRig::serve([this] { return log.messages().contains("Group Session-Database not found"); }));
  EXPECT_TRUE(me.calls.isEmpty());
  EXPECT_FALSE(me.gs.isGroupSession);
  // The time limit of the ended join does nothing more.
  for (auto& limit : me.limits) limit();
  EXPECT_TRUE(me.shown.isEmpty());
}

TEST_F(GroupJoinTest, AJoinWithoutAnswerGivesPlayBack) {
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
  TJoiningInstallation me(rig, "pc-b", {kAnna, {}}, clock);
  me.join->prepareGroupSessionX(true);
  ASSERT_EQ(me.limits.size(), 1u);
  // The limit runs before the answer is served.
  me.limits.front()();
  EXPECT_FALSE(me.gs.checkForGroupSession);
  EXPECT_EQ(me.shown, QStringList{"Can´t connect to session database"});
  EXPECT_EQ(me.calls, QStringList{"enablePlay 1"});
  ASSERT_TRUE(TSessionStoreRig::serve([&] { return !me.helper->csSessionTable().flowRunning(); }));
}

// Stamps are the UTC of the instant, also across the switch to summer time.
TEST_F(GroupJoinTest, StampsAcrossTheSummerTimeSwitchStayRight) {
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  // 2024-03-31 01:59:59.500 CET, then 03:00:00.500 CEST one second later.
  const qint64 beforeSwitch = QDateTime(QDate(2024, 3, 31), QTime(0, 59, 59, 500), QTimeZone::utc()).toMSecsSinceEpoch();
  struct TCase {
    qint64 at;
    QString zulu, start;
  };
  const std::vector<TCase> cases{{beforeSwitch, "2024-03-31T00:59:59.500Z", "2024-03-31 01:59:59.500"},
                                 {beforeSwitch + 1000, "2024-03-31T01:00:00.500Z", "2024-03-31 03:00:00.500"}};
  for (const TCase& c : cases) {
    TSessionStoreRig store;
    // The host rides: a new row starts now.
    ASSERT_TRUE(store.seed({TSessionStoreRig::row("pc-a", "Anna", true, {{"sessionStatus", "3"}})}));
    clock = c.at;
    TJoiningInstallation me(store, "pc-b", {kBen, {}}, clock);
    ASSERT_TRUE(me.run(false));
    const auto rows = store.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].text("currentTimeStampZulu"), c.zulu);
    EXPECT_EQ(rows[1].text("startTime"), c.start);
  }
  if (oldTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
  tzset();
}

}  // namespace
