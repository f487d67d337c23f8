// Creating a group session over the embedded cloud store: the free code,
// the host row a creation inserts, a race's re-creation over old rows, and
// a video-chat room that could not be booked.

#include "online/cloud/cloud_workouts.h"
#include "online/group/group_session_creation.h"
#include "group_session_rig.h"
#include "log_capture.h"
#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

// One creating installation over the rig's store.
struct TCreatingInstallation {
  // stellar is built from *helper, so helper has to stay declared before it. The port lambdas
  // below hold this, so an installation must stay at the address where it was constructed.
  explicit TCreatingInstallation(TSessionStoreRig& rig, std::array<TGroupJoinRider, 2> riders = {})
      : helper(rig.helper()), stellar(*helper) {
    answers = std::make_unique<TSessionTableAnswers>(
        *helper, TSessionTableAnswerPorts{[] { return qint64(0); }, [this](const QString& t) { shown << t; }});
    TGroupCreationPorts ports;
    ports.now = [] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); };
    ports.computerName = [] { return QString("pc-a"); };
    ports.riders = [riders] { return riders; };
    // Ports that report an outcome append to calls, while message texts go to shown. create()
    // waits on calls alone, so a shown text by itself does not end the wait.
    ports.showGroupSessionInvitation = [this](const QString& code) { calls << "invite " + code; };
    ports.showError = [this](const QString& t) { shown << t; };
    ports.displayGroupSessionError = [this](const QString& t) { calls << "error " + t; };
    ports.processInvitationMails = [this] { calls << "mails"; };
    ports.raceSessionCreated = [this] { calls << "race"; };
    // Reads the member when asked, so a test can set videoChat after the constructor has run.
    ports.videoChatChecked = [this] { return videoChat; };
    ports.meetingUrl = [] { return QString("https://meet.spindora.test/"); };
    creation = std::make_unique<TGroupSessionCreation>(*helper, stellar, *answers, ports);
  }
  // Sends the request and serves the main thread until the outcome is in. calls is not cleared
  // here, so a second create() on the same installation would pass the first wait at once on the
  // old entry.
  bool create(const QString& code, bool withVideoChat = false) {
    TGroupCreationRequest request;
    request.code = code;
    request.withVideoChat = withVideoChat;
    request.invitor = "anna@spindora.test";
    request.start = QDateTime(QDate(2024, 3, 11), QTime(18, 0));
    request.workoutName = "Tempo";
    request.durationSeconds = 3600;
    creation->createGroupSessionX(request);
    // Two waits in this order: first for a port to report, then for the session table's flow to
    // end, so that the test reads rows no longer being worked on. A timeout in the first skips the
    // second and gives false.
    return TSessionStoreRig::serve([this] { return !calls.isEmpty(); }) &&
           TSessionStoreRig::serve([this] { return !helper->csSessionTable().flowRunning(); });
  }

  // answers and creation are built from *helper. Members are destroyed in reverse order, so both
  // are gone before helper is.
  std::unique_ptr<TMyCloudHelper> helper;
  TStellarDSHandlers stellar;
  std::unique_ptr<TSessionTableAnswers> answers;
  std::unique_ptr<TGroupSessionCreation> creation;
  bool videoChat = false;
  QStringList calls, shown;
};

const TGroupJoinRider kCreatorAnna{true, "Anna", "anna@spindora.test"};
// The empty address makes a host row fall back to the rider's name.
const TGroupJoinRider kCreatorBen{true, "Ben", ""};

class GroupCreationTest : public ::testing::Test {
protected:
  // An upload kept in the cloud workouts under key.
  bool storeUpload(const QString& key) {
    auto writer = rig.helper();
    TCloudDataStore& ds = writer->csStellarDS();
    bool done = false, ok = false;
    // The handler writes to the locals done and ok by reference. The wait at the end keeps them
    // alive until the answer has arrived, and the handler is set before the insert is sent so that
    // the answer cannot be missed.
    ds.events.onInsert = [&](const TCloudResult& r) { done = true, ok = r.success; };
    TCloudValues values;
    values.add("uploadDownloadKey", key).add("adminKey", "GROUP_SESSION").add("sptxFilename", "GP_" + key + ".sptx");
    writer->callTable(ds, 0, "cloudExercises", [&ds, values] { ds.insert(values); });
    return TSessionStoreRig::serve([&] { return done; }) && ok;
  }

  LogCapture log;
  TSessionStoreRig rig;
};

TEST_F(GroupCreationTest, CodesAreQAndFourLettersOrDigits) {
  const QRegularExpression form("^q[0-9a-z]{4}$");
  // Fixed seeds draw the same 200 codes in each run, so a code that breaks the form can be
  // reproduced.
  for (quint32 seed = 0; seed < 200; ++seed) {
    QRandomGenerator generator(seed);
    const QString code = TGroupSessionCreation::drawCode(generator);
    EXPECT_TRUE(form.match(code).hasMatch()) << code.toStdString();
  }
}

// A generator with the same seed foretells the codes the creation will draw. The first one is
// occupied by an upload beforehand, so the creation has to reject it and go on to the second.
TEST_F(GroupCreationTest, ATakenCodeIsDrawnAgain) {
  QRandomGenerator preview(42);
  const QString first = TGroupSessionCreation::drawCode(preview);
  const QString second = TGroupSessionCreation::drawCode(preview);
  // With two equal draws the second code would be taken as well, and the test could not tell a new
  // draw from the old one.
  ASSERT_NE(first, second);
  ASSERT_TRUE(storeUpload(first));

  TCreatingInstallation a(rig);
  QRandomGenerator generator(42);
  // The creation is handed a pointer, so generator has to stay alive while the click's check for a
  // free code is answered. Seed 42 repeats the sequence preview has shown.
  a.creation->setGenerator(&generator);
  a.creation->btExercisesCreateGroupSessionClick();
  ASSERT_TRUE(TSessionStoreRig::serve([&] { return !a.calls.isEmpty(); }));
  EXPECT_EQ(a.calls, QStringList{"invite " + second});
  EXPECT_EQ(a.creation->qcode(), second);
  EXPECT_TRUE(log.text().contains("Check for free qcode again: " + second));
}

// The host row takes its names from the first active rider: hostName is the address, or the name
// if the address is empty, and userName is the name. With Ben before Anna the host is "Ben",
// although Anna has an address. Without an active rider both stay empty.
TEST_F(GroupCreationTest, TheHostRowNamesTheFirstActiveRider) {
  struct TCase {
    const char* what;
    std::array<TGroupJoinRider, 2> riders;
    QString hostName, userName;
  };
  const std::vector<TCase> cases{{"no active rider", {}, "", ""},
                                 {"rider 1 with an address", {kCreatorAnna, kCreatorBen}, "anna@spindora.test", "Anna"},
                                 {"rider 1 without an address", {kCreatorBen, kCreatorAnna}, "Ben", "Ben"},
                                 {"only rider 2", {TGroupJoinRider{}, kCreatorAnna}, "anna@spindora.test", "Anna"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each case, since they all create "qxy12" and the check below expects exactly
    // one row under that code.
    TSessionStoreRig store;
    TCreatingInstallation a(store, c.riders);
    ASSERT_TRUE(a.create("qxy12"));
    // An ordinary session reports through the invitation mails and nothing else; the race below
    // reports "race" instead.
    EXPECT_EQ(a.calls, QStringList{"mails"});
    const std::vector<TCloudRow> rows = store.rows("qxy12");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("isHost"), "true");
    EXPECT_EQ(rows[0].text("hostName"), c.hostName);
    EXPECT_EQ(rows[0].text("userName"), c.userName);
    EXPECT_EQ(rows[0].text("computerName"), "pc-a");
    EXPECT_EQ(rows[0].text("startTime"), "2024-03-11 18:00:00.000");
    EXPECT_EQ(rows[0].text("distance"), "-1");
  }
}

// Creating a race again keeps the three riders' rows but sets their progress back, and puts a new
// host row in place of the old one. The seeded values all differ from the expected ones, so a
// column left untouched shows up.
TEST_F(GroupCreationTest, ARaceResetsItsRiders) {
  const QJsonObject race{{"sessionCode", "RACE-7"}, {"sessionStatus", "3"}, {"userInfo", "1;2"},
                         {"currentDuration", "90000"}, {"distance", "1200"}, {"distanceTime", "95000"}};
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-b", "Ben", false, race),
                        TSessionStoreRig::row("pc-c", "Cleo", false, race),
                        TSessionStoreRig::row("pc-d", "Dan", false, race),
                        TSessionStoreRig::row("pc-old", "0", true, race)}));
  // The host is seeded last and rows() asks for the rows by ID, so back() is the old host row. Its
  // id is kept to prove later that the row was replaced and not just updated.
  const qint64 oldHost = rig.rows("RACE-7").back().id();

  TCreatingInstallation a(rig, {kCreatorAnna, {}});
  ASSERT_TRUE(a.create("RACE-7"));
  EXPECT_EQ(a.calls, QStringList{"race"});
  const std::vector<TCloudRow> rows = rig.rows("RACE-7");
  // Three rider rows and one host row: a leftover old host would make five.
  ASSERT_EQ(rows.size(), 4u);
  int hosts = 0;
  for (const TCloudRow& row : rows) {
    if (row.text("isHost") == "true") {
      ++hosts;
      EXPECT_NE(row.id(), oldHost);
      // Both names are "0" although Anna is an active rider of this installation, unlike the host
      // row of an ordinary session.
      EXPECT_EQ(row.text("hostName"), "0");
      EXPECT_EQ(row.text("userName"), "0");
      continue;
    }
    EXPECT_EQ(row.text("sessionStatus"), "0");
    EXPECT_EQ(row.text("userInfo"), "");
    EXPECT_EQ(row.text("currentDuration"), "0");
    EXPECT_EQ(row.text("distance"), "-1");
    EXPECT_EQ(row.text("distanceTime"), "0");
  }
  EXPECT_EQ(hosts, 1);
}

TEST_F(GroupCreationTest, VideoChatRoomOrItsFailure) {
  {
    // No booking service: the configured meeting room plus the code.
    TSessionStoreRig store;
    TCreatingInstallation a(store, {kCreatorAnna, {}});
    a.videoChat = true;
    ASSERT_TRUE(a.create("qvc01", true));
    const std::vector<TCloudRow> rows = store.rows("qvc01");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("videoChat"), "https://meet.spindora.test/qvc01");
  }
  {
    // The service refuses: no row, the form shows why.
    TSessionStoreRig store;
    TCreatingInstallation a(store, {kCreatorAnna, {}});
    a.videoChat = true;
    TGroupCreationPorts ports;
    // Drops the first creation before the second is built on the same helper, stellar and answers.
    // Assigning alone would construct the new one while the old one still existed.
    a.creation.reset();
    ports.videoChatChecked = [] { return true; };
    ports.displayGroupSessionError = [&a](const QString& t) { a.calls << "error " + t; };
    ports.processInvitationMails = [&a] { a.calls << "mails"; };
    // Answers within the call itself, so the creation has to cope with a booking that is decided
    // before createVideoChatRoom returns.
    ports.createVideoChatRoom = [](const TVideoChatRoomRequest&, TVideoChatRoomBooker::TDone done) {
      done({"401"});
    };
    a.creation = std::make_unique<TGroupSessionCreation>(*a.helper, a.stellar, *a.answers, ports);
    ASSERT_TRUE(a.create("qvc02", true));
    // The booker's text ends up in the brackets. "mails" would stand in calls as well if the
    // creation had gone on after the refusal.
    EXPECT_EQ(a.calls, QStringList{"error Error creating the video-chat (401)"});
    EXPECT_TRUE(store.rows("qvc02").empty());
  }
}

}  // namespace
