// A rider with TrainingPeaks fetches his planned workouts from the start
// page: the downloads page opens and the sign-in shows in the browser tab.
// He goes back to the start page and fetches again; once the fresh sign-in
// is done the downloads page shows over the tab headers the window had
// before, not over the browser's alone.

#include "fake_platforms.h"
#include "platform_window_support.h"
#include "ride_window_rig.h"


#include <QCheckBox>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace platform_planned_sign_in_window {

RIDE_WINDOW_SCREENS("platform_planned_sign_in");

namespace {

std::string visibleTabs(QTabWidget& tabs) {
  QStringList names;
  for (int i = 0; i < tabs.count(); ++i)
    if (tabs.isTabVisible(i)) names << tabs.widget(i)->objectName();
  return names.join(",").toStdString();
}

void chooseTrainingPeaks(const TWindowView& view) {
  QComboBox* field = nullptr;
  QWidget* chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPlatformChooser(view, field, chooser));
  auto* box = view.find<QCheckBox>("cbConnectionsStravaX1");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isVisible());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  EXPECT_TRUE(waitUntil([chooser] { return !chooser->isVisible(); }));
  ASSERT_TRUE(waitUntil([] { return storedPlatforms() == 0x4; })) << storedPlatforms();
}

// The fake's sign-in and "Allow" pressed in the view until it closes.
void signIn(TSpindoraF& window) {
  QWebEngineView* view = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (view = window.findChild<QWebEngineView*>("browser")) != nullptr; }))
      << QString::fromUtf8(fileBytes(mlog::filename())).right(6000).toStdString();
  QPointer<QWebEngineView> live(view);
  ASSERT_TRUE(waitUntil([&] {
    if (live)
      live->page()->runJavaScript(
          "var b = document.getElementById('signin') || document.getElementById('authorize');"
          "if (b) { b.id = 'pressed'; b.click(); }");
    return live.isNull();
  }, 60000)) << QString::fromUtf8(fileBytes(mlog::filename())).right(6000).toStdString();
}

TEST(PlannedSignInWindow, TheDownloadsPageComesBackOverTheTabsItWasOver) {
  TFakePlatforms fake;
  ASSERT_NE(fake.port(), 0);
  QTemporaryDir configDir;
  ASSERT_NO_FATAL_FAILURE(usePlatformConfig(fake.endpoints().toJson(), configDir));
  const int code = runRideProgram([&](TSpindoraF& window) {
    const TWindowView view{window};
    ASSERT_NO_FATAL_FAILURE(firstStart(view));
    ASSERT_NO_FATAL_FAILURE(chooseTrainingPeaks(view));
    auto* tabs = view.find<QTabWidget>("TabControl");
    ASSERT_NE(tabs, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
    const std::string before = visibleTabs(*tabs);
    ASSERT_FALSE(before.empty());
    ASSERT_NO_FATAL_FAILURE(view.click("btWizardDownloadRider1TP"));
    auto* downloads = view.find<QWidget>("tiDownload");
    ASSERT_NE(downloads, nullptr);
    // The rider leaves the sign-in for the start page and fetches again: a
    // fresh sign-in over the downloads page.
    QPointer<QWebEngineView> first;
    ASSERT_TRUE(waitUntil([&] { return (first = window.findChild<QWebEngineView*>("browser")) != nullptr; }));
    // The background fetch's login question, before or after the rider
    // leaves (the menu waits while it stands): not now.
    const TQuestionView question{window};
    const QString login = "You need to login once for TrainingPeaks";
    ASSERT_NO_FATAL_FAILURE(clickMenuPastQuestion(view, question, "Startpage", login, "btQuestionNo"));
    if (waitUntil([&] { return question.shown(); }, 3000)) {
      ASSERT_NO_FATAL_FAILURE(answer(question, login, "btQuestionNo"));
    }
    ASSERT_NO_FATAL_FAILURE(view.click("btWizardDownloadRider1TP"));
    // The first view goes with deleteLater, posted at this test's own event
    // level when the sign-in opens from a synchronized call: waiting here
    // never returns to the level that deletes it, so the wait flushes it.
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return first.isNull();
    }));
    ASSERT_NO_FATAL_FAILURE(signIn(window));
    ASSERT_TRUE(waitUntil([&] { return downloads->isVisible(); }));
    screenshot(window, "after_sign_in");
    // Behind the downloads page the tab headers of before wait for the
    // next time the tab control shows.
    EXPECT_EQ(visibleTabs(*tabs), before);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace platform_planned_sign_in_window
