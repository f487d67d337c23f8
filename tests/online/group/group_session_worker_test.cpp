// One pass of the group-session worker over rows given to it: the table
// model it builds, the rider updates it sends and how it follows the host,
// on an injected clock.

#include "foundation/main_thread.h"
#include "online/group/group_session_codec.h"
#include "online/group/group_session_worker.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kNow = 1710072000000;  // 2024-03-10 12:00:00 UTC

// Runs the worker's steps without a cloud: rows are handed in directly, and helper and answers are
// null. gs lives as long as the fixture, so a second pass in a test starts from what the first one
// left there.
class GroupWorkerTest : public ::testing::Test {
protected:
  // A row of the session written ageMs before now.
  static TCloudRow row(qint64 id, const QString& name, int userStatus, qint64 ageMs, QJsonObject more = {}) {
    QJsonObject values{{"ID", QString::number(id)},
                       {"sessionCode", "qab12"},
                       {"isHost", "false"},
                       {"userName", name},
                       {"userStatus", QString::number(userStatus)},
                       {"currentTimeStampZulu", TGroupSessionCodec::zuluText(kNow - ageMs)},
                       {"currentDuration", "0"},
                       {"sessionStatus", "0"}};
    for (auto it = more.begin(); it != more.end(); ++it) values.insert(it.key(), it.value());
    return TCloudRow(values);
  }
  // The last argument is the host's position in milliseconds as text; a negative one is the time
  // left in a count-down.
  static TCloudRow hostRow(qint64 id, int sessionStatus, qint64 ageMs, const QString& durationMs) {
    return row(id, "Host", 3, ageMs,
               {{"isHost", "true"}, {"sessionStatus", QString::number(sessionStatus)}, {"currentDuration", durationMs}});
  }

  // The worker is constructed but not started, so the rows are processed on the calling thread and
  // the results can be read right after it returns.
  void pass(const std::vector<TCloudRow>& rows) {
    TGroupSessionWorkingThread worker(gs, nullptr, nullptr, input, ports());
    worker.processGroupSessionEntriesX(rows);
  }
  TGroupWorkerPorts ports() {
    // Reads now at each call, so a test moves the worker's clock by changing the member.
    return {[this] { return now; }, [this](bool enabled) { wardButtons.push_back(enabled); }, nullptr, 10000};
  }
  const TGroupGridRow& gridRow(size_t i) const { return gs.model()->grid.rows.at(i); }
  // Local rider 1 owns the row id.
  void riderOwns(qint64 id) {
    auto mine = std::make_shared<TGroupSessionEntity>();
    mine->ID = id;
    // The arguments are rider 1, rider 2 and the host. An entity with nothing but its ID is enough
    // for the pass to recognise the rider's row.
    gs.setEntities(mine, nullptr, nullptr);
  }

  LogCapture log;
  TGroupSessionInfo gs;
  TGroupPassInput input;
  qint64 now = kNow;
  std::vector<bool> wardButtons;
};

TEST_F(GroupWorkerTest, RowsOlderThanAMinuteAreGreyWhateverTheirStatus) {
  // Anna and Ben both send status 1 and lie one second on either side of the minute: 59000 ms
  // keeps the colour and the status, 61000 ms turns grey and counts as status 0.
  pass({row(1, "Anna", 1, 59000), row(2, "Ben", 1, 61000), row(3, "Cleo", 3, 0), row(4, "Dan", 3, 0)});
  ASSERT_EQ(gs.model()->grid.rows.size(), 6u);  // four riders, separator, status
  EXPECT_EQ(gridRow(0).cells[0].color, 0xFF90EE90);
  EXPECT_EQ(gridRow(0).userStatus, 1);
  EXPECT_EQ(gridRow(1).cells[0].color, 0xFFC0C0C0);
  EXPECT_EQ(gridRow(1).userStatus, 0);
  // Riding rows alternate by their place in the result.
  EXPECT_EQ(gridRow(2).cells[0].color, 0xFFFFFFE0);
  EXPECT_EQ(gridRow(3).cells[0].color, -1);
  EXPECT_TRUE(gs.readyToPaint);
}

TEST_F(GroupWorkerTest, ValuesShowByTheSendersDisplayMode) {
  // Four pairs of text and colour, then the display mode each case appends. Mode 0 shows the
  // values to everyone, 1 shows them to the host and stars to others, 2 shows stars even to the
  // host. A text that is empty or has too few fields gives dashes.
  const QString values = "150|-7278960|90|-1|130|9474192|32,5|-1|";
  struct TCase {
    QString userInfo;
    bool iAmHost;
    QStringList texts;
  };
  const std::vector<TCase> cases{
      {values + "0", false, {"150", "90", "130", "32,5"}},
      {values + "1", false, {"*", "*", "*", "*"}},
      {values + "1", true, {"150", "90", "130", "32,5"}},
      {values + "2", true, {"*", "*", "*", "*"}},
      {"", false, {"-", "-", "-", "-"}},
      {"150|1|2", false, {"-", "-", "-", "-"}}};
  for (const TCase& c : cases) {
    gs.isGroupSessionHost = c.iAmHost;
    pass({row(1, "Anna", 1, 0, {{"userInfo", c.userInfo}})});
    QStringList texts;
    // Cell 0 holds the name, so the four values are in cells 1 to 4.
    for (size_t i = 1; i < 5; ++i) texts << gridRow(0).cells[i].text;
    EXPECT_EQ(texts, c.texts) << c.userInfo.toStdString() << " host " << c.iAmHost;
  }
  gs.isGroupSessionHost = false;
  pass({row(1, "Anna", 1, 0, {{"userInfo", values + "0"}})});
  // Colours travel as signed 32-bit numbers: -7278960 in the text is 0xFF90EE90.
  EXPECT_EQ(gridRow(0).cells[1].color, 0xFF90EE90);
  EXPECT_EQ(gridRow(0).cells[3].color, TGroupSessionCodec::kNoColourValue);
}

TEST_F(GroupWorkerTest, DistanceSessionsShowTheLapDistanceOrTheFinishTime) {
  gs.hasTargetDistance = true;
  const QString riding = "150|-1|90|-1|130|-1|1:45|-1|0";
  // The host row comes first and takes grid row 0, so Anna is row 1 and Ben row 2.
  pass({hostRow(9, 3, 0, "0"),
        row(1, "Anna", 3, 0, {{"distance", "1234567"}, {"userInfo", riding}}),
        row(2, "Ben", 3, 0, {{"distance", "-2"}, {"distanceTime", "65432"}})});
  const TGroupGridCell& lap = gridRow(1).cells[3];
  EXPECT_EQ(lap.text, "1.234m");
  // 1234567 divided by 1000 with the rest dropped gives 1234, shown with a thousands point.
  EXPECT_EQ(lap.value, 1234);
  EXPECT_EQ(lap.value2, 8);  // 1:45 is 105 s a cycle
  const TGroupGridCell& finish = gridRow(2).cells[3];
  // A distance of -2 switches the cell to the finish time: 65432 ms are 1 minute, 5 seconds and
  // 432 ms. The -2 stays in value and the time goes to value2.
  EXPECT_EQ(finish.text, "1:05,432");
  EXPECT_EQ(finish.value, -2);
  EXPECT_EQ(finish.value2, 65432);
}

TEST_F(GroupWorkerTest, FollowingTheHost) {
  // Count-down written 4 s ago: the start lies 6 s ahead, and stays there.
  pass({hostRow(9, 2, 4000, "-10000")});
  EXPECT_EQ(gs.groupSessionStartAt, kNow + 6000);
  now += 3000;
  // row() counts ageMs back from kNow, not from now, so this stamp is kNow - 7000 and taken alone
  // would give a start at kNow + 3000. The start found by the first pass is expected to hold.
  pass({hostRow(9, 2, 7000, "-10000")});
  EXPECT_EQ(gs.groupSessionStartAt, kNow + 6000);

  struct TCase {
    int status;
    QString hostMs;
    qint64 ageMs;
    bool pauseEnabled, clockRuns;
    double step;
    int todo;
  };
  // The host's position is its duration plus the age of the row, compared with our 100 s. 97500 +
  // 400 ms is 97.9 s, 2.1 s behind, and gives no step; 104200 + 100 ms is 104.3 s and gives a step
  // of 4.3.
  const std::vector<TCase> cases{
      {3, "97500", 400, true, true, 0, 0},         // 2.1 s behind: within the margin
      {3, "104200", 100, true, true, 4.3, 0},      // 4.3 s ahead: corrected
      {4, "50000", 0, true, false, 0, 0},          // paused host, our clock already stopped
      {4, "50000", 0, true, true, 0, 4},           // paused host: pause
      {5, "50000", 0, true, true, 0, 5}};          // stopped host: stop
  now = kNow;
  for (const TCase& c : cases) {
    // These fields outlive a pass, so without the reset a case could succeed on the result of the
    // one before.
    gs.nextGroupSessionTimeStep = 0;
    gs.nextGroupSessionTodo = 0;
    gs.inPause = false;
    input = {};
    input.exerciseDurationGonePlanned = 100.0;
    input.pauseEnabled = c.pauseEnabled;
    input.stopEnabled = true;
    input.exerciseTimerEnabled = c.clockRuns;
    pass({hostRow(9, c.status, c.ageMs, c.hostMs)});
    EXPECT_NEAR(gs.nextGroupSessionTimeStep, c.step, 1e-6) << c.status << " " << c.hostMs.toStdString();
    EXPECT_EQ(gs.nextGroupSessionTodo, c.todo) << c.status << " " << c.hostMs.toStdString();
  }
  // A paused follower resumes when the host rides again.
  gs.inPause = true;
  // The input is still that of the stop case, with its position of 100 s equal to the host's.
  // nextGroupSessionTodo holds 5 from there, so the 3 can come from this pass alone.
  pass({hostRow(9, 3, 0, "100000")});
  EXPECT_EQ(gs.nextGroupSessionTodo, 3);
  EXPECT_FALSE(gs.inPause);
}

// Our rider owns row 1 while the host row has ID 9, so the session has another host. The pass
// gives up our role, and the button port is called exactly once, with false.
TEST_F(GroupWorkerTest, AForeignHostRowEndsOurHostRole) {
  riderOwns(1);
  gs.isGroupSessionHost = true;
  // The main thread is this thread: the synchronous call runs at once.
  pass({row(1, "Anna", 3, 0), hostRow(9, 3, 0, "1000")});
  EXPECT_FALSE(gs.isGroupSessionHost);
  EXPECT_EQ(wardButtons, std::vector<bool>{false});
  EXPECT_TRUE(log.messages().contains("Overwrite isGroupSessionHost"));
  const auto model = gs.model();
  EXPECT_EQ(model->hostID, 9);
  EXPECT_EQ(model->rider1Entity->ID, 1);
  EXPECT_EQ(gridRow(0).cells[0].text, QString::fromUtf8("Anna¹"));
  EXPECT_EQ(gridRow(1).cells[0].text, "Host*");
  // The status row shows the host's state.
  EXPECT_EQ(gridRow(3).cells[1].text, "started");
  EXPECT_EQ(gridRow(3).cells[1].color, 0xFF32CD32);
}

TEST_F(GroupWorkerTest, OurOwnHostRowKeepsTheRoleAndIsNotFollowed) {
  riderOwns(9);
  gs.isGroupSessionHost = true;
  pass({hostRow(9, 2, 4000, "-10000")});
  EXPECT_TRUE(gs.isGroupSessionHost);
  EXPECT_TRUE(wardButtons.empty());
  // The same row sets a start of kNow + 6000 in FollowingTheHost; as our own row it leaves the
  // start at 0.
  EXPECT_EQ(gs.groupSessionStartAt, 0);
  // One row, one entity: host and rider 1 share the same object, and the name carries both marks,
  // ¹ for rider 1 and * for the host.
  EXPECT_EQ(gs.model()->hostEntity, gs.model()->rider1Entity);
  EXPECT_EQ(gridRow(0).cells[0].text, QString::fromUtf8("Host¹*"));
}

TEST_F(GroupWorkerTest, RiderUpdatesCarryValuesStatusAndTheHostsPosition) {
  riderOwns(9);
  gs.isGroupSessionHost = true;
  // Makes rider 1's entity the host's as well, which riderOwns() leaves null.
  gs.setEntities(gs.model()->rider1Entity, nullptr, gs.model()->rider1Entity);
  // Added to the clock for the stamp that is sent: 12:00:00 plus 2300 ms gives 12:00:02.300 below.
  gs.syncTimeDiff = 2300;
  // Seconds here, rounded milliseconds in the row: 12.3456 s is 12345.6 ms and is sent as 12346.
  input.exerciseDurationGonePlanned = 12.3456;
  input.riders[0].cells = {{{"150", 0xFF90EE90}, {"90", -1}, {"130", -1}, {"32,5", -1}}};
  input.riders[0].trainingSet = true;
  input.riders[0].trainingStatus = 3;
  input.hostSessionStatus = 3;
  const auto text = [](const TUpdateEntry& e) {
    QStringList parts;
    for (const TCloudValue& v : e.valueList) parts << v.column + "=" + v.value;
    return parts.join(" ");
  };
  {
    TGroupSessionWorkingThread worker(gs, nullptr, nullptr, input, ports());
    const auto updates = worker.riderUpdates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].id, 9);
    EXPECT_EQ(updates[0].sessionEntryType, TCSSessionTable::GROUP_SESSION_UPDATE_RIDER);
    // The green goes out as a signed number, and a cell colour of -1 is sent as 9474192. The
    // closing 0 is the display mode.
    EXPECT_EQ(text(updates[0]), "userInfo=150|" + QString::number(qint32(0xFF90EE90)) +
                                    "|90|9474192|130|9474192|32,5|9474192|0 userStatus=3 currentDuration=12346 "
                                    "currentTimeStampZulu=2024-03-10T12:00:02.300Z");
  }
  // During the count-down the host row keeps its start values.
  input.hostSessionStatus = 2;
  TGroupSessionWorkingThread worker(gs, nullptr, nullptr, input, ports());
  // "current" matches both currentDuration and currentTimeStampZulu. Overwriting either would move
  // the start that the participants work out from the two together.
  EXPECT_FALSE(text(worker.riderUpdates().at(0)).contains("current"));
}

}  // namespace
