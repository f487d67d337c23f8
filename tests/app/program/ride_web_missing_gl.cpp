// The program without its web module (not installed, or a library of the
// web engine missing): the browser tab shows why it stays empty where the
// page would be, the log says it once, and the rest of the program goes
// on: the address is still kept and the workouts page opens.

#include "ride_window_rig.h"

#include <QLabel>
#include <QLineEdit>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_web_missing_window {

RIDE_WINDOW_SCREENS("web_missing");

namespace {

bool tabShows(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  return tabs && widget && tabs->isVisible() && tabs->isTabVisible(tabs->indexOf(widget));
}

void browseWithoutTheModule(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  if (!tabShows(view, "tiBrowser")) ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBrowser"));
  auto* address = view.find<QLineEdit>("eBrowserUrl");
  ASSERT_NE(address, nullptr);
  ASSERT_TRUE(waitUntil([address] { return address->isVisible(); }));
  address->setText("https://www.example.org/");
  QTest::keyClick(address, Qt::Key_Return);

  QLabel* notice = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    notice = qobject_cast<QLabel*>(view.find<QWidget>("browserView"));
    return notice && notice->isVisible();
  })) << QString::fromUtf8(fileBytes(mlog::filename())).right(4000).toStdString();
  EXPECT_TRUE(notice->text().contains("web module is missing")) << notice->text().toStdString();
  EXPECT_TRUE(notice->text().contains("spindora-web.so not found")) << notice->text().toStdString();
  EXPECT_GT(notice->width(), 100);
  EXPECT_GT(notice->height(), 100);
  screenshot(window, "browser");
  const QString log = QString::fromUtf8(fileBytes(mlog::filename()));
  EXPECT_EQ(log.count("Module spindora-web.so not loaded"), 1) << log.right(4000).toStdString();

  // The same address again loads nothing; another one keeps the notice.
  address->setText("https://www.example.com/");
  QTest::keyClick(address, Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return notice->isVisible(); }));

  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  EXPECT_TRUE(waitUntil([&] {
    auto* page = view.find<QWidget>("sgExercises");
    return page && page->isVisible();
  }));
  screenshot(window, "workouts");
}

}  // namespace

TEST(RideWebMissing, BrowserTabSaysWhyAndTheProgramGoesOn) {
  EXPECT_EQ(runRideProgram(browseWithoutTheModule), 0);
}

}  // namespace ride_web_missing_window
