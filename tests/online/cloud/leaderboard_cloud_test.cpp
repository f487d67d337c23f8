// Leaderboard results against the service's handler: the checks before a
// result is queued, the row and mail of each result in queue order, and a
// chain stopped by a missing table starting again with the next result.

#include "foundation/main_thread.h"
#include "foundation/string_utils.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "online/cloud/fake_table_backend.h"
#include "online/cloud/leaderboard_cloud.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Runs TLeaderboardCloud against a fake table service and records what it hands out through its
// ports: mails, error texts and saved trainings. Through the shared control a test reads the calls
// that reached the service and sets failures or missing tables. The upload call answers whether a
// result was accepted; the insert and the mail belong to a flow that runs on, so tests wait with
// idle() before they check its outcome. The constructor builds helper, handlers and board in that
// order, because the later ones are given references to the earlier.
class LeaderboardCloudTest : public ::testing::Test {
protected:
  LeaderboardCloudTest() {
    // The factory holds its own copy of the shared pointer, so each backend it makes reports to
    // the control the test looks at.
    helper = std::make_unique<TMyCloudHelper>([f = control] { return std::make_unique<TFakeTableBackend>(f); },
                                              TCloudSettings{},
                                              TCloudHelperPorts{[this](const QString& t) { errors << t; }});
    handlers = std::make_unique<TStellarDSHandlers>(*helper);
    auto rider = std::make_unique<TRider>();
    rider->riderID = "R1";
    rider->name = "Ann";
    rider->gender = "female";
    rider->email = "ann@example.org";
    riders.add(std::move(rider));
    TLeaderboardPorts p;
    p.riders = [this] { return &riders; };
    p.showError = [this](const QString& t) { errors << t; };
    // Calls sent() straight away, so a mail counts as delivered as soon as it has been recorded.
    p.sendMail = [this](const TLeaderboardMail& m, const std::function<void()>& sent) {
      mails.push_back(m);
      sent();
    };
    p.saveTraining = [this](TTraining& t) {
      saved << t.exercise;
      return true;
    };
    // Reads a fixed text while setDateInfo writes to the member, so finding "kept" there shows
    // that the text read was put back.
    p.dateInfo = [] { return QString("kept"); };
    p.setDateInfo = [this](const QString& t) { dateInfo = t; };
    board = std::make_unique<TLeaderboardCloud>(*helper, *handlers, std::move(p));
  }

  // The gpx file lies beside the sptt file under the same base name, which is where the upload
  // looks for its attachment. Without it the result is refused.
  std::shared_ptr<TTraining> training(const QString& name, bool withGpx = true) {
    const QString file = dir.path() + "/" + name + ".sptt";
    if (withGpx) {
      QFile gpx(dir.path() + "/" + name + ".gpx");
      EXPECT_TRUE(gpx.open(QIODevice::WriteOnly));
      gpx.write("<gpx/>");
    }
    auto t = std::make_shared<TTraining>(file);
    t->filename = file;
    t->riderID = "R1";
    t->exercise = name;
    t->leaderboard = "Hill climb";
    t->sendResultTo = "board@example.org";
    // Milliseconds: 3600 s net and 3900 s gross, the two durations the mail text is checked
    // against.
    t->durationNetto = 3600000;
    t->durationBrutto = 3900000;
    t->ended = TDateTimeUtils::encodeDateTime(2024, 6, 1, 9, 30, 5);
    return t;
  }
  bool idle() {
    // The limit turns a flow that never ends into a failed assertion instead of a hanging test
    // run.
    return TMainThread::waitFor([this] { return !helper->csStellarDS().flowRunning(); }, 120s);
  }
  int inserts() const {
    return int(control->calls().filter("POST /v1/tables/SpindoraLeaderboard/rows").size());
  }

  LogCapture log;
  QTemporaryDir dir;
  std::shared_ptr<TFakeTableControl> control = std::make_shared<TFakeTableControl>();
  std::unique_ptr<TMyCloudHelper> helper;
  std::unique_ptr<TStellarDSHandlers> handlers;
  std::unique_ptr<TLeaderboardCloud> board;
  TRiderList riders;
  std::vector<TLeaderboardMail> mails;
  QStringList errors, saved;
  QString dateInfo;
};

TEST_F(LeaderboardCloudTest, ResultsThatCannotGoAreNotQueued) {
  auto sent = training("sent");
  // Bit 0x2 marks a result as sent to the leaderboard. The high bit beside it makes sure the mark
  // is found among others and in the full 64 bits; the cast is needed because an int cannot be
  // shifted by 40.
  sent->uploadedToPlatform = 0x2 | (qint64(1) << 40);
  EXPECT_FALSE(board->uploadTrainingToLeaderboard(sent));
  EXPECT_FALSE(board->uploadTrainingToLeaderboard(training("nogpx", false)));
  EXPECT_TRUE(log.messages().contains("gpx-File don´t exists"));
  auto stranger = training("stranger");
  stranger->riderID = "R9";
  EXPECT_FALSE(board->uploadTrainingToLeaderboard(stranger));
  // The whole list is compared, so it also shows that the result without a gpx file was reported
  // in the log and not to the user.
  EXPECT_EQ(errors, QStringList{"Rider unknown: R9"});
  EXPECT_FALSE(board->uploadTrainingToLeaderboard(nullptr));
  ASSERT_TRUE(idle());
  EXPECT_EQ(inserts(), 0);
  EXPECT_TRUE(mails.empty());
}

TEST_F(LeaderboardCloudTest, TwoQuickResultsAreInsertedAndMailedInOrder) {
  auto first = training("First");
  auto second = training("Second");
  // With equal net and gross times the mail names one duration instead of two parted by a slash.
  second->durationBrutto = second->durationNetto;
  ASSERT_TRUE(board->uploadTrainingToLeaderboard(first));
  ASSERT_TRUE(board->uploadTrainingToLeaderboard(second));
  EXPECT_EQ(dateInfo, "kept");
  ASSERT_TRUE(idle());
  EXPECT_EQ(inserts(), 2);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].subject, "First");
  EXPECT_EQ(mails[1].subject, "Second");
  const QString hour = TStringUtils::getDurationStr(3600, true, true, false);
  const QString more = TStringUtils::getDurationStr(3900, true, true, false);
  EXPECT_EQ(mails[0].body, "Ann / ann@example.org (female) needs " + hour + "/" + more);
  EXPECT_EQ(mails[1].body, "Ann / ann@example.org (female) needs " + hour);
  EXPECT_EQ(mails[0].receiver, "board@example.org");
  EXPECT_EQ(mails[0].replyTo, "ann@example.org");
  EXPECT_EQ(mails[0].attachment, dir.path() + "/First.gpx");
  EXPECT_TRUE(mails[0].okText.isEmpty());
  EXPECT_EQ(saved, (QStringList{"First", "Second"}));
  EXPECT_EQ(first->uploadedToPlatform & 0x2, 0x2);
  // Marked: the same result is not sent again.
  EXPECT_FALSE(board->uploadTrainingToLeaderboard(first));
}

TEST_F(LeaderboardCloudTest, AFailedInsertStillMailsAndLeavesTheTrainingUnmarked) {
  auto t = training("Fails");
  ASSERT_TRUE(board->uploadTrainingToLeaderboard(training("Warm")));  // connects and selects
  ASSERT_TRUE(idle());
  // The failure is meant for the insert. The Warm result has already made the connection, so no
  // connecting call uses it up, and its own mail is mails[0].
  control->failNext(500, "disk full");
  ASSERT_TRUE(board->uploadTrainingToLeaderboard(t));
  ASSERT_TRUE(idle());
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[1].errorText, "Result cannot be send to Leaderboard:|disk full");
  EXPECT_EQ(mails[1].okText, mails[1].errorText);
  // Left unmarked, the training passes the check for results already sent and can be uploaded
  // again.
  EXPECT_EQ(t->uploadedToPlatform & 0x2, 0);
  EXPECT_TRUE(errors.contains("Result cannot be send to Leaderboard:|disk full"));
}

TEST_F(LeaderboardCloudTest, AMissingTableStopsTheChainButTheNextResultStillGoes) {
  control->setMissingTables({"SpindoraLeaderboard"});
  ASSERT_TRUE(board->uploadTrainingToLeaderboard(training("Lost")));
  ASSERT_TRUE(idle());
  EXPECT_TRUE(errors.contains("Can´t connect to Spindora-Cloud (SpindoraLeaderboard)"));
  // The result whose chain stopped stays in the queue rather than being dropped.
  EXPECT_EQ(board->queued(), 1);
  control->setMissingTables({});
  // The service knows the table again after the next connect.
  helper->csStellarDS().connect();
  ASSERT_TRUE(idle());
  // Lost is still ahead in the queue, so this upload sets off both: two inserts, with the mail for
  // Lost first.
  ASSERT_TRUE(board->uploadTrainingToLeaderboard(training("Next")));
  ASSERT_TRUE(idle());
  EXPECT_EQ(inserts(), 2);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].subject, "Lost");
  EXPECT_EQ(mails[1].subject, "Next");
  EXPECT_EQ(board->queued(), 0);
}

}  // namespace
