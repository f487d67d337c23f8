// The downloads page in the real program's window: the loaded workout
// uploaded from the editor under a Cloud-Key and an Admin-Key into the
// program's embedded cloud store, listed from the start page's cloud
// button as a new workout (at two window sizes), then listed by the
// Admin-Key and deleted.

#include "contrast_checks.h"
#include "ride_layout_checks.h"
#include "ride_window_rig.h"

#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_downloads_window {

RIDE_WINDOW_SCREENS("ride_downloads");

namespace {

QTableView* downloadsGrid(const TWindowView& view) { return view.find<QTableView>("sgDownloads"); }

void uploadListAndDelete(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));

  // The editor's Upload opens the page with both keys.
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(view.find<QWidget>("tiEditor"));
  auto* upload = view.find<QWidget>("btEditorUpload");
  ASSERT_NE(upload, nullptr);
  ASSERT_TRUE(waitUntil([&] { return upload->isVisible() && upload->isEnabled(); }, 20000))
      << upload->isVisible() << upload->isEnabled() << " " << upload->geometry().x() << ","
      << upload->geometry().width() << " in " << upload->parentWidget()->width() << " "
      << view.find<QWidget>("tiEditor")->isVisible();
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorUpload"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("tiDownload")->isVisible(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(view.type("eDownloadsCloudKey", "Club-Key 1"));
  ASSERT_NO_FATAL_FAILURE(view.type("eDownloadsAdminKey", "Admin1Admin"));
  EXPECT_EQ(view.find<QLineEdit>("eDownloadsCloudKey")->text(), "**********");
  ASSERT_NO_FATAL_FAILURE(view.click("btDownloadUploadToCloud"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lDownloadStep") == "Workout stored in Spindora-Cloud"; }))
      << view.text("lDownloadStep").toStdString();
  EXPECT_EQ(view.find<QProgressBar>("pbDownloadStep")->value(), 100);
  EXPECT_TRUE(QString::fromUtf8(fileBytes(mlog::filename())).contains("Workout inserted in Spindora-Cloud"));
  screenshot(window, "uploaded");

  // The start page's cloud button lists the key's workouts. The listed
  // entry names no file of the workout's own: its text is in the row.
  const auto logText = [] { return QString::fromUtf8(fileBytes(mlog::filename())); };
  const qsizetype refusedBefore = logText().count("Download refused");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_NO_FATAL_FAILURE(view.click("btWizardDownloadCloud"));
  QTableView* grid = downloadsGrid(view);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->model()->rowCount() == 1; }))
      << view.text("lDownloadAll").toStdString();
  EXPECT_EQ(view.text("lDownloadAll"), "Check cloud for news: one new workout found.");
  EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "New");
  // The key row keeps its captions whole at both sizes.
  window.resize(1920, 1080);
  waitUntil([] { return false; }, 500);
  screenshot(window, "cloud_list_1920x1080");
  ride_layout::expectNothingCoveredOrCut(view, view.find<QWidget>("pDownload3"));
  window.resize(1280, 720);
  waitUntil([] { return false; }, 500);
  screenshot(window, "cloud_list_1280x720");
  ride_layout::expectNothingCoveredOrCut(view, view.find<QWidget>("pDownload3"));
  // The page's texts are readable in the look the program starts with.
  for (const char* label : {"lDownloadAll", "lDownloadsCloudInfo", "lDownloadsCloudKey"})
    EXPECT_GE(labelContrastOnPage(view, "tiDownload", label), 4.5) << label;

  // Its download writes the workout into the rider's folder. The workout's
  // text came with the cloud row: nothing of it is looked for on the
  // content host, and the download ends without an error.
  const qsizetype failedBefore = logText().count("Can´t download file");
  const qsizetype endedBefore = logText().count("Download workout with");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(0, 13)).center());
  ASSERT_TRUE(waitUntil([&] { return logText().contains("Write "); }));
  ASSERT_TRUE(waitUntil([&] { return logText().count("Download workout with") > endedBefore; }, 30000))
      << qPrintable(logText().right(3000));
  const QString log = logText();
  const QString summary = log.mid(log.lastIndexOf("Download workout with")).section('\n', 0, 0).trimmed();
  EXPECT_FALSE(summary.endsWith(": error")) << qPrintable(summary);
  EXPECT_EQ(log.count("Can´t download file"), failedBefore) << qPrintable(log.right(3000));
  EXPECT_EQ(log.count("Download refused"), refusedBefore) << qPrintable(log.right(3000));
  QString written;
  for (const QRegularExpressionMatch& m : QRegularExpression("Write (.+\\.sptx) (true|false)").globalMatch(log))
    written = m.captured(1);
  EXPECT_TRUE(written.endsWith("Ramp-And-Climb.sptx") && QFileInfo(written).isFile()) << qPrintable(written);

  // The uploader's list by the Admin-Key, and the deletion.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  tabs->setCurrentWidget(view.find<QWidget>("tiEditor"));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorUpload"));
  ASSERT_NO_FATAL_FAILURE(view.click("btDownloadsInfo"));
  ASSERT_TRUE(waitUntil([&] { return grid->model()->columnCount() == 9 && grid->model()->rowCount() == 1; }));
  screenshot(window, "cloud_info");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(0, 6)).center());
  ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == 0; }));
  EXPECT_TRUE(QString::fromUtf8(fileBytes(mlog::filename())).contains("Delete Exericse from Cloud"));
}

}  // namespace

TEST(RideDownloads, AWorkoutGoesToTheCloudIsListedDownloadedAndDeleted) {
  EXPECT_EQ(runRideProgram(uploadListAndDelete), 0);
}

}  // namespace ride_downloads_window
