// The TrainingPeaks download against the fake platform: sign-in without
// tokens, the list of a range, the workout download, and how a refused or
// broken answer ends each mode.

#include "fake_platforms.h"

#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "online/platforms/trainingpeaks_download.h"

#include <QDateTime>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Drives TTrainingPeaksDownload against a local fake platform and records what it reports through
// its ports, so a test can compare those calls with what the platform answered. A test builds a
// job with job(), hands it to run() and reads the recordings straight after, which relies on run()
// finishing its work before it returns. What lasts from one run to the next lives in riders, the
// fake and the recordings, since the download object is new each time. A sign-in is played in two
// runs: the first records the job, the second gets it back with a code.
class TrainingPeaksDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(fake.port(), 0);
    endpoints = fake.endpoints();
    auto owned = std::make_unique<TRider>();
    owned->riderID = "r1";
    owned->name = "Anna";
    owned->typeStr = "Road";
    owned->useTrainingDataPlatform = 0x4;
    // The list takes the rider over; the raw pointer stays usable only as long as riders keeps it.
    rider = riders.add(std::move(owned));
    ports.label = [this](const QString& text) { labels << text; };
    ports.showError = [this](const QString& text) { errors << text; };
    ports.showInformation = [this](const QString& text) { infos << text; };
    // Recorded together with showError: an empty errors list rules out both, but an entry does not
    // tell which port it came from.
    ports.failure = [this](const QString& text) { errors << text; };
    ports.signIn = [this](const QUrl& url, const QString&, const QString& hint, const TPlannedDownloadJob& job) {
      signIns << url;
      hints << hint;
      resumed = job;
    };
    ports.queueLogin = [this](const QString& text, TRider*) { logins << text; };
    ports.saveConnections = [this] { ++saves; };
    ports.sendLogs = [this](const QString& marker) { mails << marker; };
    ports.zones = [this](const QString& body, TRider*) { zones << body; };
    ports.showList = [this](std::shared_ptr<const TTrainingPeaksExerciseList> list, const QString& range) {
      shown = std::move(list);
      ranges << range;
    };
    ports.importWorkout = [this](const QString& body, const TPlannedDownloadJob& job) {
      imported << job.workoutId + ":" + body.left(20);
    };
    ports.importWorkoutOfTheDay = [this](const QString& body, const TPlannedDownloadJob& job,
                                         const QString& description) {
      // Eight characters are exactly {"Title", enough to show that the body is the workout's JSON.
      ofTheDay << job.workoutId + ":" + description + ":" + body.left(8);
    };
  }

  // Both sides need the token: the rider to send it, the fake to accept it. No access token is
  // set, so a run has to refresh before it can ask for data.
  void signedIn() {
    riders.setTPRefreshToken("refresh-known", rider);
    fake.acceptRefreshToken("refresh-known");
  }

  // The first day lies three days back and rangeItem counts the days added to it, so the default 7
  // lists from three days ago to four days ahead and includes today.
  TPlannedDownloadJob job(int mode, const QString& id = {}, int rangeItem = 7) {
    TPlannedDownloadJob j;
    j.rider = rider;
    j.riderName = rider->name;
    j.riderID = rider->riderID;
    j.riderType = rider->typeStr;
    j.readZones = true;
    j.workoutId = id;
    j.mode = mode;
    j.state = "st1";
    j.first = QDate::currentDate().addDays(-3);
    j.rangeItem = rangeItem;
    j.now = TDateTimeUtils::now();
    return j;
  }

  void run(const TPlannedDownloadJob& j) {
    TTrainingPeaksDownload download(endpoints, riders, ports);
    download.run(j);
  }

  QString refreshToken() {
    // Held until the return value has been copied, so the token is not read while another holder
    // of the mutex changes it.
    TRiderGuard guard(TRiderLock::mutex());
    return rider->tpPlatformRefreshToken;
  }

  TFakePlatforms fake;
  TPlatformEndpoints endpoints;
  TRiderList riders;
  TRider* rider = nullptr;
  TPlannedDownloadPorts ports;
  QStringList labels, errors, infos, hints, logins, mails, zones, ranges, imported, ofTheDay;
  QList<QUrl> signIns;
  TPlannedDownloadJob resumed;
  std::shared_ptr<const TTrainingPeaksExerciseList> shown;
  int saves = 0;
};

}  // namespace

TEST_F(TrainingPeaksDownloadTest, WithoutTokensTheSignInOpensAndItsCodeLists) {
  run(job(kPlannedInteractive));
  ASSERT_EQ(signIns.size(), 1);
  EXPECT_TRUE(fake.requests().isEmpty());
  const QUrlQuery query(signIns[0]);
  EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), "file:write workouts:read workouts:wod athlete:profile");
  EXPECT_EQ(query.queryItemValue("state"), "st1");
  EXPECT_EQ(hints[0], "Anna, you have to log in to TrainingPeaks in Spindora-Browser-Dialog once and "
                      "confirm that Spindora is allowed to upload data.");
  EXPECT_EQ(resumed.mode, kPlannedInteractive);

  // The redirect's code: tokens stored, zones, then the list of the range.
  TPlannedDownloadJob withCode = resumed;
  withCode.code = fake.issueCode();
  run(withCode);
  // The fake notes a breach of the platform's contract with the request itself, so path and reason
  // are printed for each bad call.
  for (const TFakeRequest& r : fake.requests()) EXPECT_TRUE(r.contractError.isEmpty()) << r.path.toStdString() << r.contractError.toStdString();
  EXPECT_FALSE(refreshToken().isEmpty());
  EXPECT_GE(saves, 1);
  ASSERT_EQ(zones.size(), 1);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->count(), 2);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  // The range text comes from the download's own rangeText, so this checks that the label carries
  // it, not how its dates are written.
  EXPECT_TRUE(labels.last().endsWith("2 entries found (" + TTrainingPeaksDownload::rangeText(withCode.first, 7) + ")"))
      << labels.last().toStdString();
}

TEST_F(TrainingPeaksDownloadTest, TheRangeOfTheList) {
  signedIn();
  const QDate first = QDate::currentDate().addDays(-3);
  const struct {
    int item;
    QString path;
    QString range;
  } cases[] = {
      {0, first.toString("yyyy-MM-dd") + "/" + first.toString("yyyy-MM-dd"), first.toString("dd.MM.yyyy")},
      {7, first.toString("yyyy-MM-dd") + "/" + first.addDays(7).toString("yyyy-MM-dd"),
       first.toString("dd.MM.yyyy") + "-" + first.addDays(7).toString("dd.MM.yyyy")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Both cases share one fixture; without the clearing the second round would count two requests
    // and two ranges.
    fake.clearRequests();
    ranges.clear();
    run(job(kPlannedQuiet, {}, c.item));
    // The last 2 is the first digit of the year: it picks the dated list requests and not paths
    // such as /tp/v2/workouts/wod/.
    const QList<TFakeRequest> lists = fake.requestsTo("/tp/v2/workouts/2");
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].path, "/tp/v2/workouts/" + c.path);
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0], c.range);
  }
}

// How the list request ends when the platform refuses or fails.
TEST_F(TrainingPeaksDownloadTest, ListFailures) {
  // A 401 costs the stored token and opens the sign-in, a 500 does neither. The label is set in
  // both cases; only the 500 is also told as information.
  const struct {
    const char* name;
    TFakeScenario scenario;
    bool tokenKept;
    int signIns;
    QString label;
    bool information;
  } cases[] = {
      {"401: sign in again once", TFakeScenario::unauthorized401, false, 1, "New authorization necessary.", false},
      {"500: told, login kept", TFakeScenario::error500, true, 0,
       "Download from TrainingPeaks-Workout not successful - 500 Internal Server Error: {\"message\":\"error\"}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Repeated in each round because the 401 case leaves the rider without a token.
    signedIn();
    signIns.clear();
    labels.clear();
    infos.clear();
    fake.setScenario("tpList", c.scenario);
    run(job(kPlannedInteractive));
    EXPECT_EQ(!refreshToken().isEmpty(), c.tokenKept);
    EXPECT_EQ(signIns.size(), c.signIns);
    EXPECT_TRUE(labels.contains(c.label)) << labels.join("\n").toStdString();
    EXPECT_EQ(infos.contains(c.label), c.information);
    EXPECT_FALSE(shown);
  }
}

// A refused refresh signs in again; a passing trouble keeps the login.
TEST_F(TrainingPeaksDownloadTest, RefreshFailures) {
  const struct {
    TFakeScenario scenario;
    bool tokenKept;
    int signIns;
  } cases[] = {
      {TFakeScenario::invalidGrant400, false, 1},
      {TFakeScenario::error500, true, 0},
      {TFakeScenario::tooMany429, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.scenario));
    signedIn();
    signIns.clear();
    fake.setScenario("tpRefresh", c.scenario);
    run(job(kPlannedInteractive));
    EXPECT_EQ(!refreshToken().isEmpty(), c.tokenKept);
    EXPECT_EQ(signIns.size(), c.signIns);
    // Requests are not cleared between the rounds, so this covers the earlier rounds too: a failed
    // refresh stops the run before workout data is asked for.
    EXPECT_TRUE(fake.requestsTo("/tp/v2/").isEmpty());
  }
}

TEST_F(TrainingPeaksDownloadTest, WorkoutDownload) {
  signedIn();
  run(job(kPlannedInteractive, "101"));
  ASSERT_EQ(imported.size(), 1);
  EXPECT_TRUE(imported[0].startsWith("101:{\"Title\""));
  EXPECT_EQ(fake.requestsTo("/tp/v2/workouts/wod/file/101/").size(), 1);
  EXPECT_TRUE(fake.requestsTo("/tp/v1/").isEmpty());  // no zones for a single workout

  imported.clear();
  // At this endpoint a 400 is taken as a workout without structure, not as a lost login, so it
  // ends in an information.
  fake.setScenario("tpWorkout", TFakeScenario::invalidGrant400);
  run(job(kPlannedInteractive, "101"));
  EXPECT_TRUE(imported.isEmpty());
  EXPECT_EQ(infos, QStringList{"TrainingPeaks-Workout has no structure to import"});
}

TEST_F(TrainingPeaksDownloadTest, ABrokenEntryMailsTheLogAndKeepsTheOthers) {
  signedIn();
  fake.setTrainingPeaksList(
      R"([{"Id":1,"Title":"a","WorkoutDay":"2026-12-13T00:00:00","WorkoutType":"Bike","LastModifiedDate":"2026-12-01T00:00:00Z"},)"
      R"({"Id":2,"Title":"b","WorkoutDay":"2026-12-14T00:00:00","WorkoutType":"Bike","LastModifiedDate":"2026-12-01T00:00:00Z"},)"
      R"({"Id":3,"Title":"c","WorkoutDay":"later","WorkoutType":"Bike","LastModifiedDate":"2026-12-01T00:00:00Z"}])");
  run(job(kPlannedInteractive));
  // Only the third entry is bad, its day "later" being no date; the list arrives with the other
  // two, and the mail and the error come once each.
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->count(), 2);
  EXPECT_EQ(mails, QStringList{"(readTrainingPeaks-Error)"});
  EXPECT_EQ(errors, QStringList{"Spindora can\u00B4t read all entries, we will clarify to fix this"});
}

TEST_F(TrainingPeaksDownloadTest, WorkoutOfTheDayInTheBackground) {
  // Without a login the question is queued once.
  run(job(kPlannedWorkoutRider1));
  // Nothing of the first run's download object is left, so the note that the question was asked
  // has to survive outside it.
  run(job(kPlannedWorkoutRider1));
  EXPECT_EQ(logins, QStringList{"Anna: You need to login once for TrainingPeaks .|Should we do this now?"});
  EXPECT_TRUE(signIns.isEmpty());

  // Signed in: today's open workout is fetched with its listed description.
  signedIn();
  run(job(kPlannedWorkoutRider1));
  EXPECT_EQ(ofTheDay, QStringList{"101:Two blocks at sweet spot:{\"Title\""});
  // Never cleared in this test, so the two runs without a login count here as well.
  EXPECT_TRUE(labels.isEmpty());
  EXPECT_TRUE(infos.isEmpty());

  // A failing platform shows nothing in the background.
  ofTheDay.clear();
  fake.setScenario("tpList", TFakeScenario::error500);
  run(job(kPlannedWorkoutRider1));
  EXPECT_TRUE(ofTheDay.isEmpty());
  EXPECT_TRUE(infos.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
}
