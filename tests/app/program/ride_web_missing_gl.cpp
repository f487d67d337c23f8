// The program without its web module (not installed, or a library of the
// web engine missing): a platform's sign-in, the route map and the browser
// tab each say why where the page would be, the log says it once, nothing
// crashes and the ride goes on.

#include "fake_platforms.h"
#include "platform_window_support.h"
#include "ride_window_rig.h"
#include "route_setup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_web_missing_window {

RIDE_WINDOW_SCREENS("web_missing");

namespace {

QString programLog() { return QString::fromUtf8(fileBytes(mlog::filename())); }

// The notice the program shows instead of a web page: a label named as the
// view it stands for, visible, large enough to read, with the reason.
void expectNotice(const TWindowView& view, const char* name) {
  SCOPED_TRACE(name);
  QLabel* notice = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    notice = view.find<QLabel>(name);
    return notice && notice->isVisible();
  })) << programLog().right(4000).toStdString();
  EXPECT_TRUE(notice->text().contains("the web module is missing")) << notice->text().toStdString();
  EXPECT_TRUE(notice->text().contains("spindora-web.so not found")) << notice->text().toStdString();
  EXPECT_GT(notice->width(), 200);
  EXPECT_GT(notice->height(), 100);
}

// Rider 1 fetches his planned workouts from TrainingPeaks: the sign-in's
// place in the browser tab holds the notice; the start page again gives
// the sign-in up.
void signInWithoutTheModule(TSpindoraF& window, const TWindowView& view) {
  QComboBox* field = nullptr;
  QWidget* chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPlatformChooser(view, field, chooser));
  auto* box = view.find<QCheckBox>("cbConnectionsStravaX1");
  ASSERT_TRUE(box && box->isVisible());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(waitUntil([] { return storedPlatforms() == 0x4; })) << storedPlatforms();
  ASSERT_NO_FATAL_FAILURE(view.click("btWizardDownloadRider1TP"));
  ASSERT_NO_FATAL_FAILURE(expectNotice(view, "browser"));
  screenshot(window, "sign_in");
  // The fetch that waited for the sign-in asks again, before or after the
  // rider leaves (the menu waits while it stands): not now.
  const TQuestionView question{window};
  const QString login = "You need to login once for TrainingPeaks";
  ASSERT_NO_FATAL_FAILURE(clickMenuPastQuestion(view, question, "Startpage", login, "btQuestionNo"));
  ASSERT_TRUE(waitUntil([&] { return programLog().contains("Sign-in: the browser tab was left"); }))
      << programLog().right(4000).toStdString();
  if (waitUntil([&] { return question.shown(); }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(answer(question, login, "btQuestionNo"));
  }
}

// A route ridden: its map's tab shows the reason in the map's error line.
void routeMapWithoutTheModule(TSpindoraF& window, const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(route_setup::readFromStartPage(window, view, "NoWebClimb"));
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_TRUE(pedalUntil([&] {
    route_setup::answerImportQuestion(window);
    return view.find<QWidget>("btPause")->isEnabled();
  }));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiGPX"));
  QLabel* error = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    error = view.find<QLabel>("lMapError");
    return error && error->isVisible() && !error->text().isEmpty();
  })) << programLog().right(4000).toStdString();
  EXPECT_TRUE(error->text().contains("the web module is missing")) << error->text().toStdString();
  EXPECT_TRUE(error->text().contains("spindora-web.so not found")) << error->text().toStdString();
  screenshot(window, "route_map");
}

// The browser tab beside the ride: an address typed there brings the
// notice in the page's place; the bar stays usable.
void browserWithoutTheModule(TSpindoraF& window, const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBrowser"));
  // The rider types once the page shows, with the ride panel above the bar.
  ASSERT_TRUE(waitUntil([&] { return standsOn(view, "pExercise", "tiBrowser"); }));
  ASSERT_NO_FATAL_FAILURE(view.type("eBrowserUrl", "https://www.example.org/"));
  ASSERT_NO_FATAL_FAILURE(expectNotice(view, "browserView"));
  auto* address = view.find<QLineEdit>("eBrowserUrl");
  auto* notice = view.find<QWidget>("browserView");
  const auto top = [&](QWidget* w, int below) { return w->mapTo(&view.window, QPoint(0, below)).y(); };
  EXPECT_TRUE(waitUntil([&] { return address->isVisible() && top(address, address->height()) <= top(notice, 0); },
                        5000))
      << "the notice leaves the address bar free: " << top(address, address->height()) << " / "
      << top(notice, 0);
  screenshot(window, "browser");
  // Another address keeps the notice; nothing is loaded again.
  ASSERT_NO_FATAL_FAILURE(view.type("eBrowserUrl", "https://www.example.com/"));
  ASSERT_NO_FATAL_FAILURE(expectNotice(view, "browserView"));
}

void rideWithoutTheWebModule(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(signInWithoutTheModule(window, view));
  ASSERT_NO_FATAL_FAILURE(routeMapWithoutTheModule(window, view));
  ASSERT_NO_FATAL_FAILURE(browserWithoutTheModule(window, view));
  // The ride runs on, back on its map's tab as well.
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiGPX"));
  EXPECT_TRUE(view.find<QLabel>("lMapError")->isVisible());
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  // One attempt to load the module, one line with its reason.
  EXPECT_EQ(programLog().count("Module spindora-web.so not loaded"), 1) << programLog().right(4000).toStdString();
}

}  // namespace

TEST(RideWebMissing, SignInRouteMapAndBrowserSayWhyAndTheRideGoesOn) {
  TFakePlatforms fake;
  ASSERT_NE(fake.port(), 0);
  QTemporaryDir configDir;
  ASSERT_NO_FATAL_FAILURE(usePlatformConfig(fake.endpoints().toJson(), configDir));
  const QString noModules = homeFolder + "/no-modules";
  ASSERT_TRUE(QDir().mkpath(noModules));
  qputenv("SPINDORA_MODULE_DIR", noModules.toUtf8());
  EXPECT_EQ(runRideProgram(rideWithoutTheWebModule), 0);
  qunsetenv("SPINDORA_MODULE_DIR");
}

}  // namespace ride_web_missing_window
