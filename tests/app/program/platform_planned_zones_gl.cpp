// A rider with TrainingPeaks answers the start page's login question, signs
// in on the browser tab, and takes the platform's zones over: no question
// about inputting the zones anew follows, the Rider tab shows the platform's
// FTP and maximum heart rate, and the open top zones stay the top zones.

#include "fake_platforms.h"
#include "platform_window_support.h"
#include "ride_window_rig.h"


#include <QCheckBox>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace platform_planned_zones_window {

RIDE_WINDOW_SCREENS("platform_planned_zones");

namespace {

void chooseTrainingPeaks(const TWindowView& view) {
  QComboBox* field = nullptr;
  QWidget* chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPlatformChooser(view, field, chooser));
  auto* box = view.find<QCheckBox>("cbConnectionsStravaX1");
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  EXPECT_TRUE(waitUntil([chooser] { return !chooser->isVisible(); }));
  ASSERT_TRUE(waitUntil([] { return storedPlatforms() == 0x4; })) << storedPlatforms();
}

// The fake's "Allow" pressed in the sign-in view until it closes.
void signIn(TSpindoraF& window) {
  QWebEngineView* view = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (view = window.findChild<QWebEngineView*>("browser")) != nullptr; }));
  QPointer<QWebEngineView> live(view);
  ASSERT_TRUE(waitUntil([&] {
    if (live)
      live->page()->runJavaScript(
          "var b = document.getElementById('signin') || document.getElementById('authorize');"
          "if (b) { b.id = 'pressed'; b.click(); }");
    return live.isNull();
  }, 60000)) << QString::fromUtf8(fileBytes(mlog::filename())).right(6000).toStdString();
}

}  // namespace

TEST(PlannedZonesWindow, ThePlatformsZonesTakenOverAskNothingMore) {
  TFakePlatforms fake;
  ASSERT_NE(fake.port(), 0);
  QTemporaryDir configDir;
  ASSERT_NO_FATAL_FAILURE(usePlatformConfig(fake.endpoints().toJson(), configDir));
  const int code = runRideProgram([&](TSpindoraF& window) {
    const TWindowView view{window};
    const TQuestionView question{window};
    ASSERT_NO_FATAL_FAILURE(firstStart(view));
    ASSERT_NO_FATAL_FAILURE(chooseTrainingPeaks(view));
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
    // The start page's background fetch asks for the sign-in: now.
    ASSERT_NO_FATAL_FAILURE(answer(question, "You need to login once for TrainingPeaks", "btQuestionYes"));
    ASSERT_NO_FATAL_FAILURE(signIn(window));
    ASSERT_NO_FATAL_FAILURE(answer(question, "Should we import your Power-/Heartrate-Zones?", "btQuestionYes"));
    // The new FTP and maximum heart rate came with the zones: not questioned.
    EXPECT_FALSE(waitUntil([&] { return question.shown() && question.text().contains("new again"); }, 3000))
        << question.text().toStdString();
    auto* ftp = view.find<QLineEdit>("eConnectionsFTP1");
    auto* maxBPM = view.find<QLineEdit>("eConnectionsMaxBPM1");
    ASSERT_TRUE(ftp && maxBPM);
    EXPECT_EQ(ftp->text(), "250");
    EXPECT_EQ(maxBPM->text(), "185");
    // The connections file keeps the zones with their open top.
    ASSERT_TRUE(waitUntil([] {
      const QString stored = QString::fromUtf8(fileBytes(dataRoot() + "Spindora.spcc"));
      return stored.contains("<maxAbs>9999</maxAbs>") && stored.contains("<maxAbs>999</maxAbs>");
    })) << QString::fromUtf8(fileBytes(dataRoot() + "Spindora.spcc")).left(3000).toStdString();
    screenshot(window, "zones_taken_over");
  });
  EXPECT_EQ(code, 0);
}

}  // namespace platform_planned_zones_window
