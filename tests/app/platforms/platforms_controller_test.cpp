// The platforms controller: the upload question, the Strava upload and the
// other platforms' uploads with the sign-in's redirect (the browser here a double), the flag that holds the
// upload queue, the hand-over and the platform pages.

#include "platforms_test_support.h"

#include <QUrlQuery>

namespace {

// Runs the platforms controller against fake platforms, with a browser double that notes the
// opened addresses and counts closes. An upload without usable tokens opens a sign-in address; the
// test reads the state from it, builds the matching redirect and hands it to browserDidFinishLoad,
// after which the upload resumes. The startUploadTraining flag is the thread through the tests:
// true means the queue is held, false lets the next upload begin. Uploads finish on a worker, so
// results are checked after settle().
class RecordingSignInBrowser : public ISignInBrowser {
public:
  QStringList opened;
  int closed = 0;
  void open(const QUrl& url) override { opened << url.toString(); }
  void close() override { ++closed; }
  // Takes the state from the latest address opened, which a redirect must repeat to be accepted;
  // empty when nothing was opened.
  QString state() const {
    return opened.isEmpty() ? QString()
                            : QUrlQuery(QUrl(opened.last())).queryItemValue("state");
  }
};

class PlatformsControllerTest : public ::testing::Test {
protected:
  // The browser comes before the rig because the rig passes its address on to the controller, and
  // c is bound last, once the controller exists.
  RecordingSignInBrowser browser;
  TPlatformsRig rig{&browser};
  TPlatformsController& c = *rig.controller;

  // The redirect the platform sends after "Allow".
  QString redirectWith(const QString& state, const QString& code) {
    return rig.fake.endpoints().redirect + "?state=" + state + "&code=" + code;
  }
};

// Two platform bits give two queue entries, and the question's Yes code differs between the first
// ask (36) and the second (37).
TEST_F(PlatformsControllerTest, QuestionCodeFollowsTheQueueAndTheNameIsOffered) {
  rig.rider->useTrainingDataPlatform = 0x1 | 0x4;
  rig.uploads.addTraining(rig.training, *rig.rider);
  ASSERT_EQ(rig.uploads.size(), 2u);
  // The duties take the first entry off the queue before asking.
  std::unique_ptr<TTrainingUpload> first = std::move(rig.uploads.front());
  // Moving the entry out leaves a null pointer at the front, so the slot has to go before front()
  // is used again.
  rig.uploads.erase(rig.uploads.begin());
  c.askForTrainingUpload(first->training, first->uploadType);
  EXPECT_TRUE(rig.startUploadTraining);
  EXPECT_EQ(rig.shown(), "Anna: Upload Training-Results to Strava ?");
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 36);  // TrainingPeaks still follows
  // The training's exercise is offered as the name to upload under.
  EXPECT_EQ(rig.view.layout.inputText, "Hill repeats");
  // The rig joins enabled, picture and tag with blanks; the empty tag leaves the one at the end.
  EXPECT_EQ(rig.button, "0 UploadD ");
  rig.questions.btQuestionNoClick();
  c.askForTrainingUpload(rig.uploads.front()->training, rig.uploads.front()->uploadType);
  EXPECT_EQ(rig.shown(), "Anna: Upload Training-Results to TrainingPeaks ?");
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 37);
}

TEST_F(PlatformsControllerTest, StravaForSpeedVilleIsAskedWithBothNames) {
  rig.rider->useTrainingDataPlatform = 0x200;
  c.askForTrainingUpload(rig.training, 0x1);
  EXPECT_EQ(rig.shown(), "Anna: Upload Training-Results to Strava+SpeedVille ?");
}

// Covers three reasons not to ask: no training, no ".fit" beside the ".sptt", and a rider who is
// not in the list. Each must release the flag, or the queue would stay held with no question to
// answer.
TEST_F(PlatformsControllerTest, NothingToAskFreesTheQueue) {
  // Built directly and not by makeTraining, so no ".fit" is written.
  const std::shared_ptr<TTraining> noFit = std::make_shared<TTraining>(rig.dir.filePath("x.sptt"));
  noFit->riderID = "r1";
  // Has its ".fit", which leaves the unknown rider as the sole reason to stop.
  const std::shared_ptr<TTraining> stranger = rig.makeTraining("other");
  stranger->riderID = "nobody";
  for (const auto& t : {std::shared_ptr<TTraining>(), noFit, stranger}) {
    // Set again in each round, since the round before left it false.
    rig.startUploadTraining = true;
    c.askForTrainingUpload(t, 0x1);
    EXPECT_FALSE(rig.startUploadTraining);
    EXPECT_EQ(rig.shown(), "");
  }
}

TEST_F(PlatformsControllerTest, SignInRedirectResumesTheUpload) {
  rig.startUploadTraining = true;
  c.upload(rig.training, 0x1);
  ASSERT_TRUE(rig.settle());
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_TRUE(c.waitForStravaLogin());
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 116);
  EXPECT_TRUE(rig.startUploadTraining);  // the queue waits for the sign-in
  const QString state = browser.state();
  ASSERT_FALSE(state.isEmpty());
  const QString code = rig.fake.issueCode();
  // Pages that are no redirect of this sign-in change nothing.
  c.browserDidFinishLoad(rig.fake.base() + "/oauth/authorize?state=" + state + "&code=" + code);
  c.browserDidFinishLoad(redirectWith("other-state", code));
  c.browserDidFinishLoad(rig.fake.endpoints().redirect + "?state=" + state);
  EXPECT_TRUE(c.waitForStravaLogin());
  EXPECT_EQ(browser.closed, 0);
  c.browserDidFinishLoad(redirectWith(state, code));
  // The waiting ends inside the call, whereas the upload itself needs the settle() below.
  EXPECT_FALSE(c.waitForStravaLogin());
  EXPECT_EQ(browser.closed, 1);
  EXPECT_EQ(rig.trainingsShown, 1);
  EXPECT_FALSE(rig.view.visible);  // the hint went with its OK
  ASSERT_TRUE(rig.settle());
  ASSERT_EQ(rig.requestsAt("/api/v3/uploads"), 1);
  // The bytes makeTraining wrote for "ride", so the file sent is the training's own ".fit".
  EXPECT_EQ(rig.fake.requestsTo("/api/v3/uploads")[0].field("file")->value, "FIT:ride");
  EXPECT_EQ(rig.training->uploadedToPlatform, 0x1);
  EXPECT_FALSE(rig.rider->stravaPlatformRefreshToken.isEmpty());
  EXPECT_GE(rig.connectionSaves, 1);
  EXPECT_EQ(rig.button, "1 Strava STRAVA");
  EXPECT_FALSE(rig.startUploadTraining);
  // The same redirect once more is no sign-in any longer.
  c.browserDidFinishLoad(redirectWith(state, code));
  // Settling again gives a wrongly started second upload time to show up in the count.
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.requestsAt("/api/v3/uploads"), 1);
}

// Giving up the sign-in must release the queue and also make its state worthless.
TEST_F(PlatformsControllerTest, ClosingTheHintWithoutACodeFreesTheQueue) {
  rig.startUploadTraining = true;
  c.upload(rig.training, 0x1);
  ASSERT_TRUE(rig.settle());
  const QString state = browser.state();
  c.signInHintClosed();
  EXPECT_FALSE(rig.startUploadTraining);
  EXPECT_FALSE(c.waitForStravaLogin());
  EXPECT_EQ(browser.closed, 1);
  // The state was valid a moment ago and the code is fresh, yet the late redirect must lead to no
  // API request.
  c.browserDidFinishLoad(redirectWith(state, rig.fake.issueCode()));
  ASSERT_TRUE(rig.settle());
  EXPECT_TRUE(rig.fake.requestsTo("/api/v3/").isEmpty());
}

TEST_F(PlatformsControllerTest, FailureHoldsTheQueueUntilItsOk) {
  // With a refresh token stored, the upload tries a refresh first and needs no browser. The fake
  // knows the token, so the failure comes from the error500 scenario alone.
  rig.rider->stravaPlatformRefreshToken = "refresh-1";
  rig.fake.acceptRefreshToken("refresh-1");
  rig.fake.setScenario("refresh", TFakeScenario::error500);
  rig.startUploadTraining = true;
  c.upload(rig.training, 0x1);
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 41);
  EXPECT_TRUE(rig.shown().startsWith("Strava-Communication not successful: 500")) << rig.shown().toStdString();
  // The flag stays true while the message is open, so the next upload can't start behind it;
  // endUpload releases it.
  EXPECT_TRUE(rig.startUploadTraining);
  c.endUpload();  // what OK on 41 runs
  EXPECT_FALSE(rig.startUploadTraining);
}

TEST_F(PlatformsControllerTest, TrainerDayFreesTheQueueAndSendsNothing) {
  rig.startUploadTraining = true;
  c.upload(rig.training, 0x8000);
  // Checked without settle(), because the flag is released before upload returns.
  EXPECT_FALSE(rig.startUploadTraining);
  EXPECT_TRUE(rig.fake.requests().isEmpty());
  EXPECT_EQ(rig.training->uploadedToPlatform, 0);
}

TEST_F(PlatformsControllerTest, OtherPlatformsSignInOnceAndResumeWithTheCode) {
  const struct {
    qint64 bit;
    const char* uploadPath;
    const char* tag;
  } platforms[] = {{0x4, "/tp/v3/file", "TP"},
                   {0x20000, "/pf/wahoo/v1/workout_file_uploads", "WA"},
                   {0x2000, "/pf/suunto/v2/upload/", "SU"},
                   {0x10000, "/pf/athletica/api/v1/athletes/57/sessions/logFiles", "AT"}};
  for (const auto& p : platforms) {
    SCOPED_TRACE(p.tag);
    rig.rider->useTrainingDataPlatform = p.bit;
    rig.startUploadTraining = true;
    // Emptied so that the count of one below is this platform's sign-in and not an earlier
    // round's.
    browser.opened.clear();
    c.upload(rig.training, int(p.bit));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(c.waitingPlatform(), p.bit);
    EXPECT_EQ(rig.questions.modalFollowUpYes(), 116);
    EXPECT_TRUE(rig.startUploadTraining);
    const QString state = browser.state();
    ASSERT_FALSE(state.isEmpty());
    // Another state is no redirect of this sign-in.
    c.browserDidFinishLoad(redirectWith("other-state", rig.fake.issueCode()));
    EXPECT_EQ(c.waitingPlatform(), p.bit);
    c.browserDidFinishLoad(redirectWith(state, rig.fake.issueCode()));
    EXPECT_EQ(c.waitingPlatform(), 0);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.requestsAt(p.uploadPath), 1);
    // One training goes through all the rounds and may keep earlier bits, so the check masks its
    // own: after TP and WA the field can hold 0x20004, and 0x20004 & 0x20000 is still 0x20000.
    EXPECT_EQ(rig.training->uploadedToPlatform & p.bit, p.bit);
    EXPECT_EQ(rig.button, QString("1 %1 %2").arg(TPlatformUpload::descriptorOf(p.bit)->bitmap, p.tag));
    EXPECT_FALSE(rig.startUploadTraining);
  }
  // Athletica's code went with the verifier of its own sign-in.
  const QString challenge = QUrlQuery(QUrl(browser.opened.last())).queryItemValue("code_challenge");
  const QList<TFakeRequest> exchanges = rig.fake.requestsTo("/pf/athletica/oauth/token");
  ASSERT_EQ(exchanges.size(), 1);
  EXPECT_EQ(TSignInProof::challengeOf(QString::fromUtf8(exchanges[0].field("code_verifier")->value)),
            challenge);
}

TEST_F(PlatformsControllerTest, ALeaderboardResultGoesToTheCloudsLeaderboardAndFreesTheQueue) {
  std::vector<std::shared_ptr<TTraining>> sent;
  // The hand-over is a replaceable callback, called before upload returns, so no settle() is
  // needed.
  c.uploadTrainingToLeaderboard = [&sent](const std::shared_ptr<TTraining>& t) { sent.push_back(t); };
  rig.startUploadTraining = true;
  c.upload(rig.training, 0x2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], rig.training);
  EXPECT_FALSE(rig.startUploadTraining);
}

TEST_F(PlatformsControllerTest, PlatformPagesOpenThroughTheUrlOpener) {
  c.openPlatformPage("STRAVA");
  // An unknown tag opens nothing: three calls leave two addresses.
  c.openPlatformPage("nonsense");
  c.openPlatformPage("RU");
  EXPECT_EQ(rig.urls.urls(),
            QStringList({rig.fake.base() + "/web/strava", rig.fake.base() + "/pf/runalyze/dashboard"}));
}

// Garmin gets a file instead of a request: the ".fit" is copied to the download folder, so the rig
// needs no browser.
TEST(PlatformsControllerHandOver, GarminAsks38AndHoldsTheQueue) {
  QTemporaryDir downloads;
  TPlatformsRig rig(nullptr, {downloads.path()});
  rig.rider->useTrainingDataPlatform = 0x8;
  rig.startUploadTraining = true;
  rig.controller->upload(rig.training, 0x8);
  ASSERT_TRUE(rig.settle());
  EXPECT_TRUE(QFile::exists(downloads.filePath("ride.fit")));
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 38);
  EXPECT_EQ(rig.questions.modalResultString(), downloads.path());
  EXPECT_EQ(rig.training->uploadedToPlatform, 0x8);
  EXPECT_EQ(rig.button, "1 GarminConnect GC");
  // Unlike a finished web upload this one keeps the queue held, though the training already
  // carries 0x8; question 38 is still open.
  EXPECT_TRUE(rig.startUploadTraining);
  // Names the original beside the training, not the copy in the download folder.
  EXPECT_EQ(rig.controller->dragDropFileName(), rig.dir.filePath("ride.fit"));
}

}  // namespace
