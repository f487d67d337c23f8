// The storage page and the data-folder change through the real program's
// window: a folder standing in for a USB stick becomes alternative path 1,
// the downloads are copied onto it (a second run lists nothing), the
// clean-up lists a stray file and deletes it once ticked, and a new data
// folder on the configuration page takes the configuration.

#include "ride_window_rig.h"
#include "app/layout/main_layout.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QFileDialog>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_storage_window {

RIDE_WINDOW_SCREENS("ride_storage");

namespace {

// Answers the next folder dialog with folder.
void answerFolderDialog(const QString& chosen) {
  static std::function<void()> poll;
  // A trailing "/" would open the folder in the dialog instead of choosing it.
  const QString folder = chosen.endsWith('/') ? chosen.chopped(1) : chosen;
  poll = [folder] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      const QFileInfo info(folder);
      dialog->setDirectory(info.absolutePath());
      dialog->selectFile(info.fileName());
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
    QTimer::singleShot(50, poll);
  };
  QTimer::singleShot(50, poll);
}

void clickCell(TGridView& grid, int row, int column) {
  const QRect cell = grid.visualRect(grid.model()->index(row, column));
  ASSERT_TRUE(cell.isValid()) << row << "," << column;
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

QString cell(TGridView& grid, int row, int column) {
  return grid.gridModel()->cell(row, column);
}

void putFile(const QString& path, const QByteArray& bytes = "data") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

void storageThroughTheWindow(TSpindoraF& window) {
  const TWindowView view{window};
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  const QString usb = homeFolder + "/usb";
  QDir().mkpath(usb);
  putFile(dataRoot() + "downloads/media/Song.mp3");
  putFile(dataRoot() + "downloads/media/Song.en.txt");
  putFile(dataRoot() + "stray.mp3");

  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiStorage"));
  auto* grid = view.find<TGridView>("sgStorage");
  auto* files = view.find<TGridView>("sgStorageFiles");
  ASSERT_TRUE(grid && files);
  ASSERT_TRUE(waitUntil([&] { return cell(*grid, 0, 1) == dataRoot() && cell(*grid, 0, 4) != "???"; }));
  // Made on this first opening, the grids show the style's look at once,
  // with no re-layout since: the empty files grid in the style's grid
  // colour, not an unstyled grid's white.
  ASSERT_NE(rigLayout, nullptr);
  const QColor background = rigLayout->styles().colours().gridBackgroundColor;
  const QImage filesShown = files->grab().toImage();
  const QRect empty = files->viewport()->geometry();
  EXPECT_EQ(filesShown.pixelColor(empty.center()).name().toStdString(), background.name().toStdString());

  // The stick's root: "Spindora" is made below it.
  answerFolderDialog(usb);
  ASSERT_NO_FATAL_FAILURE(clickCell(*grid, 1, 3));
  const QString stick = usb + "/Spindora/";
  ASSERT_TRUE(waitUntil([&] { return cell(*grid, 1, 1) == stick; })) << cell(*grid, 1, 1).toStdString();
  EXPECT_EQ(cell(*grid, 0, 6), "Alt-Path 1");
  EXPECT_FALSE(cell(*grid, 1, 5).isEmpty());
  screenshot(window, "storage_locations");

  // Copy the downloads folder to the stick.
  ASSERT_NO_FATAL_FAILURE(clickCell(*grid, 0, 6));
  ASSERT_TRUE(waitUntil([&] { return gridRow(*files, "downloads") >= 0; }));
  ASSERT_NO_FATAL_FAILURE(clickCell(*files, gridRow(*files, "downloads"), 0));
  ASSERT_NO_FATAL_FAILURE(view.click("btStorageProcessCopy"));
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(stick + "downloads/media/Song.mp3"); }));
  EXPECT_TRUE(QFile::exists(stick + "downloads/media/Song.en.txt"));
  EXPECT_TRUE(QFile::exists(dataRoot() + "downloads/media/Song.mp3"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lStorage").endsWith("files copied."); }))
      << view.text("lStorage").toStdString();
  ASSERT_NO_FATAL_FAILURE(answer(question, "2 files copied.", "btQuestionOK"));
  // The list was built again: the downloads are on the stick now.
  EXPECT_EQ(gridRow(*files, "downloads"), -1);
  screenshot(window, "storage_copied");

  // The clean-up: the stray file is listed and deleted once ticked.
  ASSERT_NO_FATAL_FAILURE(view.click("btStorageCleanUp"));
  ASSERT_TRUE(waitUntil([&] { return gridRow(*files, "stray") >= 0; }))
      << view.text("lStorage").toStdString();
  // Neither the configuration nor the cloud service's database is listed.
  EXPECT_EQ(gridRow(*files, "Spindora"), -1);
  EXPECT_EQ(gridRow(*files, "SpindoraCloud"), -1);
  screenshot(window, "storage_cleanup");
  ASSERT_NO_FATAL_FAILURE(clickCell(*files, gridRow(*files, "stray"), 0));
  ASSERT_NO_FATAL_FAILURE(view.click("btStorageProcessCopy"));
  ASSERT_TRUE(waitUntil([&] { return !QFile::exists(dataRoot() + "stray.mp3"); }));
  EXPECT_TRUE(QFile::exists(dataRoot() + "Spindora.sptc"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "1 files deleted.", "btQuestionOK"));

  // A new data folder from the configuration page.
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiConfig"));
  const QString moved = homeFolder + "/NewData/";
  QDir().mkpath(moved);
  answerFolderDialog(moved);
  ASSERT_NO_FATAL_FAILURE(view.click("btConfigProgramDataDirectory"));
  // This run began as a first start and the new folder holds no files: the
  // configuration moves, no copy/move question follows (it would at a later
  // start).
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(moved + "Spindora.sptc"); }));
  EXPECT_FALSE(QFile::exists(dataRoot() + "Spindora.sptc"));
  EXPECT_FALSE(QFile::exists(moved + "Spindora.cfg"));
  ASSERT_TRUE(waitUntil([&] { return fileBytes(dataRoot() + "Spindora.cfg").contains(moved.toUtf8()); }))
      << fileBytes(dataRoot() + "Spindora.cfg").toStdString();
  EXPECT_EQ(view.find<QLineEdit>("eConfigProgramDataDirectory")->text(), moved);
  screenshot(window, "storage_data_folder");
}

TEST(StorageWindow, LocationsCopyCleanUpAndDataFolderThroughTheWindow) {
  EXPECT_EQ(runRideProgram(storageThroughTheWindow), 0);
}

}  // namespace

}  // namespace ride_storage_window
