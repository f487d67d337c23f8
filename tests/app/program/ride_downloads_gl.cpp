// The downloads page in the real program's window: the loaded workout
// uploaded from the editor under a Cloud-Key and an Admin-Key into the
// program's embedded cloud store, listed from the start page's cloud
// button as a new workout (at two window sizes), then listed by the
// Admin-Key and deleted.

#include "ride_layout_checks.h"
#include "ride_window_rig.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QImage>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_downloads_window {

RIDE_WINDOW_SCREENS("ride_downloads");

namespace {

QTableView* downloadsGrid(const TWindowView& view) { return view.find<QTableView>("sgDownloads"); }

// Luminance as the contrast rule defines it, from 0 (black) to 1 (white).
double luminanceOf(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The contrast of a label's text on the page as the rider sees it: the
// page drawn with its children, cut to the label; the most frequent colour
// there is the background, the one farthest from it the text.
double labelContrastOnPage(const TWindowView& view, const char* page, const char* label) {
  auto* pageWidget = view.find<QWidget>(page);
  auto* labelWidget = view.find<QWidget>(label);
  if (!pageWidget || !labelWidget) return 0;
  const QRect place(labelWidget->mapTo(pageWidget, QPoint(0, 0)), labelWidget->size());
  const QImage shot = pageWidget->grab(place).toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first;
  const double lb = luminanceOf(background);
  double best = 1;
  for (const auto& entry : counts) {
    const double lc = luminanceOf(entry.first);
    best = std::max(best, (std::max(lb, lc) + 0.05) / (std::min(lb, lc) + 0.05));
  }
  return best;
}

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
