// The Strava upload against the fake platform: the token path (code
// exchange, refresh, refusals and passing troubles), the upload request and
// its answers, the marks of a success, the photo step, and a real FIT file
// arriving byte for byte.

#include "fake_platforms.h"
#include "log_capture.h"
#include "../../model/training/fit_check_support.h"
#include "../../model/training/fit_export_support.h"

#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/fit_export.h"
#include "model/training/training.h"
#include "online/platforms/platform_bits.h"
#include "online/platforms/strava_upload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own fake platform, rider, training and folder. The ports only record what
// the upload asks of its surroundings, so a test can read messages, sign-ins, saves and button
// marks afterwards. Every runUpload builds a new TStravaUpload, so whatever carries over between
// two runs lies in the rider, the training and the fake.
class StravaUploadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test goes on against a fake
    // without a port.
    ASSERT_NE(fake.port(), 0);
    endpoints = fake.endpoints();
    auto owned = std::make_unique<TRider>();
    owned->riderID = "r1";
    owned->name = "Anna";
    owned->useTrainingDataPlatform = 0x1;
    // The list takes over the rider; the plain pointer kept here is only for looking at it and
    // changing it, and must not be deleted.
    rider = riders.add(std::move(owned));
    training = std::make_shared<TTraining>(dir.filePath("ride.sptt"));
    training->riderID = "r1";
    training->exercise = "Hill repeats";
    training->sportType = "Road";
    // The length is given because the bytes contain a zero: 9 letters and signs plus 3 bytes make
    // 12. Without it the array would end after "FIT-BYTES", and the test could not show that a
    // zero byte survives the upload.
    fitBytes = QByteArray("FIT-BYTES\x00\x01\x02", 12);
    writeFile(dir.filePath("ride.fit"), fitBytes);
    ports.failure = [this](const QString& text) { failures << text; };
    ports.signIn = [this](const QUrl& url, const QString&, const QString& hint) {
      signIns << url.toString();
      hints << hint;
    };
    ports.saveConnections = [this] { ++connectionSaves; };
    ports.saveTraining = [this](TTraining&) {
      ++trainingSaves;
      return true;
    };
    ports.markUploadButton = [this](const QString& tag, const QString& bitmap) {
      marks << tag + "/" + bitmap;
    };
  }

  // Returns void because ASSERT_TRUE needs that. A failed open ends only this helper, marking the
  // test as failed while the caller carries on. The file is closed, and so fully written, when the
  // function returns.
  static void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Copies name, sport, route flag and platforms out of the training and rider at the moment of
  // the call. A test that wants other values must set them before it calls this or runUpload. The
  // picture is named in every job, though only the photo tests create that file.
  TStravaJob job(const QString& code = {}) {
    TStravaJob j;
    j.training = training;
    j.rider = rider;
    j.code = code;
    j.state = "st1";
    j.fitFile = dir.filePath("ride.fit");
    j.pictureFile = dir.filePath("ride.jpeg");
    j.name = training->exercise;
    j.sportType = training->sportType;
    j.startedUtc = "2024-05-01T07:42:00Z";
    j.externalId = "ride";
    j.dynamicGPXIncluded = training->dynamicGPXIncluded;
    j.riderPlatforms = rider->useTrainingDataPlatform;
    return j;
  }

  TUploadOutcome runUpload(const QString& code = {}, TStravaPhotoJob* photo = nullptr) {
    TStravaUpload strava(endpoints, riders, ports);
    return strava.run(job(code), photo);
  }

  // Makes the login known on both sides: the fake accepts the tokens and the rider holds them.
  // With only a refresh token the rider has no bearer from here, so a run must first fetch one;
  // with a bearer the run can go straight to the upload.
  void giveLogin(const QString& refresh, const QString& bearer = {}) {
    fake.acceptRefreshToken(refresh);
    rider->stravaPlatformRefreshToken = refresh;
    if (!bearer.isEmpty()) {
      fake.acceptBearer(bearer);
      riders.setStravaBearer(bearer, 3600, 0, rider);
    }
  }

  // The folder is deleted with its contents when the fixture goes away, so the files of one test
  // never reach the next.
  QTemporaryDir dir;
  TFakePlatforms fake;
  TPlatformEndpoints endpoints;
  TRiderList riders;
  TRider* rider = nullptr;
  std::shared_ptr<TTraining> training;
  QByteArray fitBytes;
  TPlatformRunPorts ports;
  QStringList failures, signIns, hints, marks;
  int connectionSaves = 0, trainingSaves = 0;
};

// Follows a first login from the one-time code to the finished upload. The sport "Road" goes out
// as "VirtualRide", and as the ride has no route of its own it is sent as a trainer ride.
TEST_F(StravaUploadTest, CodeExchangeThenUploadInTheContractsOrder) {
  LogCapture log;
  const QString code = fake.issueCode();
  ASSERT_EQ(runUpload(code), TUploadOutcome::done);
  const QList<TFakeRequest> token = fake.requestsTo("/api/v3/oauth/token");
  ASSERT_EQ(token.size(), 1);
  EXPECT_TRUE(token[0].contractError.isEmpty()) << token[0].contractError.toStdString();
  // The code exchange goes out as multipart, unlike the refresh, which sends an URL-encoded form.
  EXPECT_TRUE(token[0].contentType.startsWith("multipart/form-data"));
  const QList<TFakeRequest> uploads = fake.requestsTo("/api/v3/uploads");
  ASSERT_EQ(uploads.size(), 1);
  const TFakeRequest& up = uploads[0];
  EXPECT_TRUE(up.contractError.isEmpty()) << up.contractError.toStdString();
  EXPECT_EQ(up.field("sport_type")->value, "VirtualRide");
  EXPECT_EQ(up.field("trainer")->value, "1");
  EXPECT_EQ(up.field("name")->value, "Hill repeats");
  EXPECT_EQ(up.field("start_date")->value, "2024-05-01T07:42:00Z");
  EXPECT_EQ(up.field("description")->value, "powered by Spindora");
  EXPECT_EQ(up.field("external_id")->value, "ride");
  EXPECT_EQ(up.field("file")->fileName, "ride.fit");
  EXPECT_EQ(up.field("file")->value, fitBytes);
  // Tokens kept and saved; the training marked, saved, the button marked.
  EXPECT_FALSE(rider->stravaPlatformRefreshToken.isEmpty());
  EXPECT_FALSE(rider->getStravaBearer().isEmpty());
  // At least one save is asked for, not an exact number: what counts is that the new tokens were
  // saved at all.
  EXPECT_GE(connectionSaves, 1);
  EXPECT_EQ(training->uploadedToPlatform, 0x1);
  EXPECT_EQ(trainingSaves, 1);
  EXPECT_EQ(marks, QStringList{"STRAVA/Strava"});
  EXPECT_TRUE(failures.isEmpty());
  // The log never shows a token or the code whole.
  const QString text = log.text();
  EXPECT_TRUE(text.contains("Auth-Response: new Refresh-Token"));
  // The checks above that both tokens are filled matter here too, as a QString contains the empty
  // string in any case.
  EXPECT_FALSE(text.contains(rider->stravaPlatformRefreshToken));
  EXPECT_FALSE(text.contains(rider->stravaPlatformBearer));
  EXPECT_FALSE(text.contains(code));
  EXPECT_FALSE(text.contains(TFakePlatforms::kClientSecret));
}

TEST_F(StravaUploadTest, ValidBearerNeedsNoTokenRequest) {
  giveLogin("refresh-1", "bearer-1");
  ASSERT_EQ(runUpload(), TUploadOutcome::done);
  EXPECT_TRUE(fake.requestsTo("/api/v3/oauth/token").isEmpty());
  EXPECT_EQ(fake.requestsTo("/api/v3/uploads")[0].headers.value("authorization"), "Bearer bearer-1");
}

// The token has +, / and = in it on purpose. In a form a bare + is read as a space, so the token
// must go out as refresh%2B1%2F%3D to arrive unchanged.
TEST_F(StravaUploadTest, ExpiredBearerIsRefreshedWithAnUrlEncodedForm) {
  LogCapture log;
  giveLogin("refresh+1/=");
  ASSERT_EQ(runUpload(), TUploadOutcome::done);
  const QList<TFakeRequest> token = fake.requestsTo("/api/v3/oauth/token");
  ASSERT_EQ(token.size(), 1);
  EXPECT_TRUE(token[0].contractError.isEmpty()) << token[0].contractError.toStdString();
  EXPECT_TRUE(token[0].body.contains("refresh_token=refresh%2B1%2F%3D"));
  // The fake hands the same refresh token back: nothing new is stored.
  EXPECT_TRUE(log.text().contains("Auth-Response: same Refresh-Token again"));
  EXPECT_EQ(rider->stravaPlatformRefreshToken, "refresh+1/=");
  EXPECT_EQ(fake.requestsTo("/api/v3/uploads").size(), 1);
}

// A 400 with an invalid grant and a 401 both mean that the login is lost. The token is dropped and
// the rider is sent to the sign-in once, without a failure message and without trying the upload.
TEST_F(StravaUploadTest, RefusedRefreshClearsTheLoginAndSignsInOnce) {
  for (TFakeScenario refusal : {TFakeScenario::invalidGrant400, TFakeScenario::unauthorized401}) {
    SCOPED_TRACE(int(refusal));
    signIns.clear();
    fake.clearRequests();
    // The pass before has cleared the rider's token, so each pass needs its login again. Otherwise
    // the second one would start the sign-in without any refresh being refused.
    giveLogin("refresh-2");
    fake.setScenario("refresh", refusal);
    EXPECT_EQ(runUpload(), TUploadOutcome::signInStarted);
    EXPECT_TRUE(rider->stravaPlatformRefreshToken.isEmpty());
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_TRUE(signIns[0].contains("/oauth/authorize?client_id=12345&response_type=code&redirect_uri="));
    // The state at the end comes from the job, so the answer to the sign-in can be matched to it.
    // The comma between the two scopes is encoded as %2C.
    EXPECT_TRUE(signIns[0].endsWith("&approval_prompt=auto&scope=activity:write%2Cactivity:read&state=st1"));
    EXPECT_TRUE(hints[0].startsWith("Anna, you have to log in to Strava"));
    EXPECT_TRUE(fake.requestsTo("/api/v3/uploads").isEmpty());
    EXPECT_TRUE(failures.isEmpty());
  }
}

// A server error, too many requests, an HTML page or unreadable JSON say nothing about the login
// itself. So the refresh token stays, no sign-in starts, and the rider gets one message and can
// try again later.
TEST_F(StravaUploadTest, PassingTroublesKeepTheLoginAndAsk41) {
  for (TFakeScenario trouble : {TFakeScenario::error500, TFakeScenario::tooMany429,
                                TFakeScenario::html, TFakeScenario::malformed}) {
    SCOPED_TRACE(int(trouble));
    failures.clear();
    signIns.clear();
    giveLogin("refresh-3");
    fake.setScenario("refresh", trouble);
    EXPECT_EQ(runUpload(), TUploadOutcome::failed);
    EXPECT_EQ(rider->stravaPlatformRefreshToken, "refresh-3");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("Strava-Communication not successful"));
    EXPECT_TRUE(signIns.isEmpty());
    EXPECT_EQ(training->uploadedToPlatform, 0);
  }
}

TEST_F(StravaUploadTest, WithoutLoginTheSignInStarts) {
  EXPECT_EQ(runUpload(), TUploadOutcome::signInStarted);
  EXPECT_EQ(signIns.size(), 1);
  // With neither a code nor a token there is nothing to send, so the decision falls without a
  // request to the platform.
  EXPECT_TRUE(fake.requests().isEmpty());
}

// A code can be exchanged only once. The second run fails at the exchange, although the refresh
// token from the first run is still with the rider.
TEST_F(StravaUploadTest, UsedCodeIsRefused) {
  const QString code = fake.issueCode();
  ASSERT_EQ(runUpload(code), TUploadOutcome::done);
  // Takes back the mark and the bearer of the first run, so that the second one cannot lean on a
  // bearer that is still valid and has to use the code.
  training->uploadedToPlatform = 0;
  rider->stravaPlatformBearer.clear();
  EXPECT_EQ(runUpload(code), TUploadOutcome::failed);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("Strava-Auth not successful"));
}

// Each row sets the fake's answer to the upload; a null failureStart stands for success. The
// message carries the status and the platform's answer, and the hint about data permissions
// belongs to the 500 alone, not to the 403 or the 409.
TEST_F(StravaUploadTest, UploadAnswers) {
  const struct {
    TFakeScenario scenario;
    TUploadOutcome outcome;
    const char* failureStart;
    bool permissionHint;
  } cases[] = {
      {TFakeScenario::ok, TUploadOutcome::done, nullptr, false},
      {TFakeScenario::error500, TUploadOutcome::failed, "Strava-Upload not successful: 500 - ", true},
      {TFakeScenario::conflict409, TUploadOutcome::failed,
       "Strava-Upload not successful: 409 - {\"message\":\"Conflict\"}", false},
      {TFakeScenario::forbidden403, TUploadOutcome::failed, "Strava-Upload not successful: 403", false},
  };
  giveLogin("refresh-4", "bearer-4");
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.scenario));
    failures.clear();
    // The successful first row sets the mark, so without this reset the later rows would find 0x1
    // and fail.
    training->uploadedToPlatform = 0;
    fake.setScenario("upload", c.scenario);
    EXPECT_EQ(runUpload(), c.outcome);
    if (!c.failureStart) {
      EXPECT_TRUE(failures.isEmpty());
      EXPECT_EQ(training->uploadedToPlatform, 0x1);
      continue;
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(c.failureStart)) << failures[0].toStdString();
    EXPECT_EQ(failures[0].contains("Data Permissions"), c.permissionHint);
    EXPECT_EQ(training->uploadedToPlatform, 0);
  }
}

TEST_F(StravaUploadTest, SpeedVilleRidesAlongAndARouteRideIsNoTrainerRide) {
  giveLogin("refresh-5", "bearer-5");
  // Both bits are set before the job is built, because the job copies them. The single Strava run
  // then marks both, 0x1 | 0x200.
  rider->useTrainingDataPlatform = 0x1 | 0x200;
  training->dynamicGPXIncluded = true;
  training->sportType = "Run";
  ASSERT_EQ(runUpload(), TUploadOutcome::done);
  EXPECT_EQ(training->uploadedToPlatform, 0x1 | 0x200);
  // A copy, not a reference, because the list it comes from is gone at the end of this line.
  const TFakeRequest up = fake.requestsTo("/api/v3/uploads")[0];
  // For a ride with a route the trainer field is left out altogether instead of being sent as 0.
  EXPECT_EQ(up.field("trainer"), nullptr);
  EXPECT_EQ(up.field("sport_type")->value, "VirtualRun");
  EXPECT_TRUE(up.contractError.isEmpty()) << up.contractError.toStdString();
}

// The photo goes in two steps: run fills the photo job, and sendPhoto then waits for the activity
// id, registers the photo and puts the bytes to the /media/ path. Both steps use the same
// TStravaUpload.
TEST_F(StravaUploadTest, PhotoIsRegisteredAndPutAsJpeg) {
  giveLogin("refresh-6", "bearer-6");
  writeFile(dir.filePath("ride.jpeg"), "JPEGDATA");
  fake.setProcessingPolls(2);
  int waits = 0;
  // Counts the pauses instead of sleeping, which keeps the test fast. It must be set before the
  // upload object is built from the ports.
  ports.wait = [&waits](int) { ++waits; };
  TStravaUpload strava(endpoints, riders, ports);
  TStravaPhotoJob photo;
  ASSERT_EQ(strava.run(job(), &photo), TUploadOutcome::done);
  strava.sendPhoto(photo);
  // The closing slash picks the questions about the upload's progress; the upload itself goes to
  // the path without it. One pause belongs to each question, hence 3 and 3.
  EXPECT_EQ(fake.requestsTo("/api/v3/uploads/").size(), 3);  // two "null" answers, then the id
  EXPECT_EQ(waits, 3);
  const QList<TFakeRequest> media = fake.requestsTo("/api/v3/activities/");
  ASSERT_EQ(media.size(), 1);
  EXPECT_TRUE(media[0].contractError.isEmpty()) << media[0].contractError.toStdString();
  const QList<TFakeRequest> put = fake.requestsTo("/media/");
  ASSERT_EQ(put.size(), 1);
  EXPECT_EQ(put[0].method, "PUT");
  EXPECT_EQ(put[0].contentType, "image/jpeg");
  EXPECT_EQ(put[0].body, "JPEGDATA");
  EXPECT_TRUE(put[0].contractError.isEmpty()) << put[0].contractError.toStdString();
}

// The platform takes the file at first, so run ends as done, and the duplicate shows up as a
// failure message. Without an activity id there is nothing to attach a photo to, so neither the
// registration nor the put may happen.
TEST_F(StravaUploadTest, DuplicateActivityEndsWith41AndNoPhoto) {
  giveLogin("refresh-7", "bearer-7");
  writeFile(dir.filePath("ride.jpeg"), "JPEGDATA");
  fake.setScenario("upload", TFakeScenario::duplicate);
  ports.wait = [](int) {};
  TStravaUpload strava(endpoints, riders, ports);
  TStravaPhotoJob photo;
  ASSERT_EQ(strava.run(job(), &photo), TUploadOutcome::done);
  strava.sendPhoto(photo);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("Strava upload not successful: same workout result"));
  EXPECT_TRUE(failures[0].contains("|201 - "));
  EXPECT_TRUE(fake.requestsTo("/api/v3/activities/").isEmpty());
  EXPECT_TRUE(fake.requestsTo("/media/").isEmpty());
}

TEST_F(StravaUploadTest, UnconfiguredPlatformStopsWithoutARequest) {
  LogCapture log;
  // Empty endpoints stand for a platform that was never set up. Even with a code in hand the run
  // stops before the exchange, and only the log tells why.
  endpoints = TPlatformEndpoints();
  EXPECT_EQ(runUpload(fake.issueCode()), TUploadOutcome::stopped);
  EXPECT_TRUE(log.text().contains("Strava: not configured"));
  EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(StravaUploadTest, ARealFitFileArrivesWholeAndDecodes) {
  giveLogin("refresh-8", "bearer-8");
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 20000);
  // Twenty steps of one second each cover the 20000 ms of the lap. The file holds 21 records,
  // since both the start at 0 s and the end at 20 s count.
  for (int ms = 0; ms < 20000; ms += 1000) ride(*t, lap, ms, ms + 1000, 210, 8, 90, 140);
  finish(*t);
  const QString sptt = dir.filePath("ride.sptt");
  ASSERT_TRUE(t->writeFitFile(sptt, false, false, 1, 5, -1, 0));
  QFile fit(TFitExport::fitFilename(sptt, false));
  ASSERT_TRUE(fit.open(QIODevice::ReadOnly));
  const QByteArray bytes = fit.readAll();
  ASSERT_EQ(runUpload(), TUploadOutcome::done);
  const QByteArray received = fake.requestsTo("/api/v3/uploads")[0].field("file")->value;
  EXPECT_EQ(received, bytes);
  // The check reads from a path, so the received bytes go into a file of their own. That way it
  // decodes what arrived, not what was sent.
  const QString copy = dir.filePath("received.fit");
  writeFile(copy, received);
  const TFitCheckResult check = runFitCheck(copy);
  ASSERT_TRUE(intact(check)) << check.error.toStdString();
  EXPECT_EQ(check.list("recordMesgs").size(), 21);
}

}  // namespace
