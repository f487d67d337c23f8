// After a ride through the real program's window, its Strava upload against
// the fake platforms: Save asks the upload question, Yes opens the fake's
// sign-in page in the browser tab, "Allow" brings the rider back and the
// stored training's FIT file reaches the platform byte for byte. No token
// reaches the log.

#include "fake_platforms.h"
#include "platform_window_support.h"
#include "ride_window_rig.h"

#include "app/ride/ride_state.h"
#include "model/rider/rider.h"

#include <QWebEnginePage>
#include <QWebEngineView>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace platform_upload_window {

RIDE_WINDOW_SCREENS("platform_upload");

namespace {

// A minute's ride stopped and saved; Yes to the Strava question brings the
// sign-in page into the browser tab with its hint. The stored training's
// name (without extension) lands in stored.
void rideToTheSignIn(TSpindoraF& window, TRideState* rideState, QString& stored,
                     QPointer<QWebEngineView>& signIn) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(rideAMinute(view));
  // The rider sends his trainings to Strava (the platform chooser is not on
  // the Rider tab yet).
  ASSERT_NE(rideState, nullptr);
  ASSERT_NE(rideState->riders[0].rider, nullptr);
  rideState->riders[0].rider->useTrainingDataPlatform = 0x1;
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Anna: Upload Training-Results to Strava ?", "btQuestionYes"));
  QWebEngineView* shown = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (shown = window.findChild<QWebEngineView*>("browser")) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return question.text().contains("log in to Strava"); }))
      << question.text().toStdString();
  signIn = shown;
}

TEST(PlatformUploadWindow, SaveAsksThenSignInAndUploadToStrava) {
  TFakePlatforms fake;
  ASSERT_NE(fake.port(), 0);
  QTemporaryDir configDir;
  ASSERT_NO_FATAL_FAILURE(usePlatformConfig(fake.endpoints().toJson(), configDir));
  TRideState* rideState = nullptr;
  const int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        const TQuestionView question{window};
        QString stored;
        QPointer<QWebEngineView> live;
        ASSERT_NO_FATAL_FAILURE(rideToTheSignIn(window, rideState, stored, live));
        // The sign-in page in the browser tab; the rider signs in and allows.
        screenshot(window, "sign_in");
        auto uploads = [&fake] {
          int n = 0;
          for (const TFakeRequest& r : fake.requests()) n += r.path == "/api/v3/uploads";
          return n;
        };
        ASSERT_TRUE(waitUntil([&] {
          if (live)
            live->page()->runJavaScript(
                "var b = document.getElementById('signin') || document.getElementById('authorize');"
                "if (b) { b.id = 'pressed'; b.click(); }");
          return uploads() == 1;
        }, 60000));
        const QList<TFakeRequest> sent = fake.requestsTo("/api/v3/uploads");
        EXPECT_EQ(sent[0].field("file")->value, fileBytes(stored + ".fit"));
        EXPECT_TRUE(sent[0].contractError.isEmpty()) << sent[0].contractError.toStdString();
        // Back on the trainings page; the hint went and the view with it.
        EXPECT_TRUE(waitUntil([&] { return !question.text().contains("log in to Strava") || !question.shown(); }));
        EXPECT_TRUE(waitUntil([&] { return live.isNull(); }));
        EXPECT_TRUE(waitUntil([&] { return standsOn(view, "sgTrainingLaps", "tiTrainings"); }));
        screenshot(window, "uploaded");
        const QByteArray bearer = sent[0].headers.value("authorization").mid(7);
        ASSERT_FALSE(bearer.isEmpty());
        EXPECT_FALSE(fileBytes(mlog::filename()).contains(bearer));
      },
      {}, [&](TProgramHooks& hooks) { hooks.rideWired = [&](TRideState& s) { rideState = &s; }; });
  EXPECT_EQ(code, 0);
}

// A rider who leaves the browser tab for another page while the sign-in
// waits gives it up: the view and its hint go, and the upload button is his
// again, so the next upload is not stuck behind a sign-in nobody finishes.
TEST(PlatformUploadWindow, LeavingTheBrowserTabGivesTheSignInUp) {
  TFakePlatforms fake;
  ASSERT_NE(fake.port(), 0);
  QTemporaryDir configDir;
  ASSERT_NO_FATAL_FAILURE(usePlatformConfig(fake.endpoints().toJson(), configDir));
  TRideState* rideState = nullptr;
  const int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        const TQuestionView question{window};
        QString stored;
        QPointer<QWebEngineView> live;
        ASSERT_NO_FATAL_FAILURE(rideToTheSignIn(window, rideState, stored, live));
        ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
        EXPECT_TRUE(waitUntil([&] { return live.isNull(); }));
        EXPECT_TRUE(waitUntil([&] { return !question.shown() || !question.text().contains("log in to Strava"); }));
        EXPECT_TRUE(fileBytes(mlog::filename()).contains("Sign-in given up"));
        EXPECT_TRUE(fake.requestsTo("/api/v3/uploads").isEmpty());
      },
      {}, [&](TProgramHooks& hooks) { hooks.rideWired = [&](TRideState& s) { rideState = &s; }; });
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace platform_upload_window
