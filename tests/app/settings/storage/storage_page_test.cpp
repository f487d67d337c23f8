// The storage page's widgets: the layout's bottom alignment, the hidden
// columns, and the controls locked while a run is busy.

#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_page.h"
#include "app/settings/storage/storage_transfer.h"
#include "app/settings/storage/volume_provider.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(StoragePage, RefreshAndSearchSitAtTheFileGridsBottom) {
  // A tab 522 high puts the file grid's end at y 500.
  const TStorageGeometry g = storageGeometry(1000, 522);
  ASSERT_EQ(g.sgStorageFiles.y() + g.sgStorageFiles.height(), 500);
  EXPECT_EQ(g.btStorageRefresh.y() + g.btStorageRefresh.height(), 499);
  EXPECT_EQ(g.btStorageSearch.y() + g.btStorageSearch.height(), g.btStorageRefresh.y() - 8);
  // Both grids end at the same right edge.
  EXPECT_EQ(g.sgStorage.right(), g.sgStorageFiles.right());
}

TEST(StoragePage, OwnLengthsGrowWithTheZoom) {
  // At zoom 150 every length of the page is half as long again as at 100:
  // margins 12, the location grid 4 rows of 60 plus 6, buttons 180 x 48.
  const TStorageGeometry g = storageGeometry(1500, 900, 1.5);
  EXPECT_EQ(g.sgStorage, QRect(12, 12, 1500 - 24, 4 * 60 + 6));
  EXPECT_EQ(g.btStorageRefresh.size(), QSize(180, 48));
  EXPECT_EQ(g.btStorageSearch.size(), QSize(180, 48));
  EXPECT_EQ(g.sgStorageFiles.x(), 12 + 180 + 12);
  EXPECT_EQ(g.btStorageSearch.y() + g.btStorageSearch.height(), g.btStorageRefresh.y() - 12);
  EXPECT_EQ(g.sgStorage.right(), g.sgStorageFiles.right());
  // A horizontal scroll bar gets room of its own below the three rows.
  const TStorageGeometry scrolled = storageGeometry(1500, 900, 1.5, 17);
  EXPECT_EQ(scrolled.sgStorage.height(), g.sgStorage.height() + 17);
  EXPECT_EQ(scrolled.sgStorageFiles.y(), g.sgStorageFiles.y() + 17);
}

class StoragePageShown : public ::testing::Test {
protected:
  void SetUp() override {
    data = dir.path() + "/Spindora/";
    QDir().mkpath(data);
    locations = std::make_unique<TStorageLocations>(storage, dir.path() + "/install/", data, volumes,
                                                    TStorageLocationPorts{});
    transfer = std::make_unique<TStorageTransfer>(*locations, ops, TStorageTransferPorts{});
  }
  // Opens the page on a new host of that physical size at the zoom.
  TGridView* open(QSize size, double zoom) {
    host = std::make_unique<QWidget>();
    host->resize(size);
    host->show();
    page = new TStoragePage(host.get(), *locations, *transfer);
    page->setZoom(zoom);
    locations->tiStorageClick();
    page->layout();
    settle();
    return host->findChild<TGridView*>("sgStorage");
  }
  // The scroll bars show or hide on a queued call after a range changes.
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  QTemporaryDir dir;
  QString data;
  TStorageStartSettings storage;
  TFakeVolumeProvider volumes;
  TSafeFileOps ops;
  std::unique_ptr<TStorageLocations> locations;
  std::unique_ptr<TStorageTransfer> transfer;
  std::unique_ptr<QWidget> host;
  TStoragePage* page = nullptr;  // owned by the host
};

// The header and the three locations show whole, without a vertical scroll,
// also when the columns are too wide for the page and it scrolls across.
TEST_F(StoragePageShown, ThreeLocationsShowWholeAtEveryZoom) {
  storage.externalDevice1 = dir.path() + "/stick/";
  storage.externalDevice2 = dir.path() + "/card/";
  for (const auto& [size, zoom] : {std::pair{QSize(1500, 800), 1.0}, std::pair{QSize(1500, 800), 1.5},
                                   std::pair{QSize(700, 600), 1.5}}) {
    SCOPED_TRACE(QString("%1 wide at zoom %2").arg(size.width()).arg(zoom).toStdString());
    TGridView* grid = open(size, zoom);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowHeight(1), qRound(40 * zoom));
    // The narrow page's columns do not fit: it scrolls across.
    if (size.width() == 700) EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(grid->viewport()->height(), 3 * grid->rowHeight(1));
    EXPECT_EQ(host->findChild<QPushButton*>("btStorageRefresh")->height(), qRound(32 * zoom));
  }
}

// The page laid out before its grid is filled (its first opening lays it out
// first), then filled: the columns that do not fit get the scroll bar's
// room below the three rows; a path added later on a page whose columns
// fitted does the same, and the room goes again when the path is cleared.
TEST_F(StoragePageShown, TheScrollBarGetsItsRoomWhateverSetTheColumns) {
  storage.externalDevice1 = dir.path() + "/stick/";
  storage.externalDevice2 = dir.path() + "/card/";
  host = std::make_unique<QWidget>();
  host->resize(700, 600);
  host->show();
  page = new TStoragePage(host.get(), *locations, *transfer);
  page->setZoom(1.5);
  page->layout();
  locations->tiStorageClick();
  page->sync();
  settle();
  auto* grid = host->findChild<TGridView*>("sgStorage");
  ASSERT_NE(grid, nullptr);
  const auto showsThreeRows = [&grid] {
    return grid->verticalScrollBar()->maximum() == 0 && grid->viewport()->height() >= 3 * grid->rowHeight(1);
  };
  ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(showsThreeRows()) << grid->viewport()->height();

  // Wide enough for the standard path's columns alone; the second
  // alternative path brings two more.
  storage.externalDevice1.clear();
  storage.externalDevice2.clear();
  TGridView* wide = open(QSize(950, 700), 1.0);
  const int fitting = wide->height();
  ASSERT_EQ(wide->horizontalScrollBar()->maximum(), 0);
  QDir().mkpath(dir.path() + "/card");
  locations->setExternalStoragePath(true, 3, dir.path() + "/card/");
  page->sync();
  settle();
  grid = wide;
  ASSERT_GT(wide->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(showsThreeRows()) << wide->viewport()->height();
  locations->sgStorageCellClick(2, 3);
  page->sync();
  settle();
  EXPECT_EQ(wide->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(wide->height(), fitting);
}

// Every header of the location grid reads once, and whole in its column.
TEST_F(StoragePageShown, EachHeaderShowsOnceAndWhole) {
  storage.externalDevice1 = dir.path() + "/stick/";
  storage.externalDevice2 = dir.path() + "/card/";
  for (const auto& [size, zoom] : {std::pair{QSize(1500, 800), 1.0}, std::pair{QSize(700, 600), 1.5}}) {
    SCOPED_TRACE(QString("%1 wide at zoom %2").arg(size.width()).arg(zoom).toStdString());
    TGridView* grid = open(size, zoom);
    ASSERT_NE(grid, nullptr);
    const QHeaderView* header = grid->horizontalHeader();
    QStringList seen;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
      const QString text = grid->model()->headerData(column, Qt::Horizontal).toString();
      if (text.isEmpty() || grid->isColumnHidden(column) || grid->columnWidth(column) == 0) continue;
      EXPECT_FALSE(seen.contains(text)) << "\"" << text.toStdString() << "\" heads two columns";
      seen << text;
      EXPECT_GE(grid->columnWidth(column), header->sectionSizeHint(column))
          << "column " << column << " cuts its header \"" << text.toStdString() << "\"";
    }
    EXPECT_GE(seen.size(), 6);
  }
}

// Too narrow for the columns: the directory keeps its header and a bit of
// the path instead of shrinking to nothing; the grid scrolls across.
TEST_F(StoragePageShown, DirectoryKeepsItsHeaderWhenTheColumnsDoNotFit) {
  storage.externalDevice2 = dir.path() + "/card/";
  TGridView* grid = open(QSize(600, 600), 1.5);
  ASSERT_NE(grid, nullptr);
  const QString header = locations->grid.header(1);
  ASSERT_FALSE(header.isEmpty());
  EXPECT_GT(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(header));
  EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
}

TEST(StoragePage, HiddenColumnsAndLockedControls) {
  QTemporaryDir dir;
  const QString data = dir.path() + "/Spindora/";
  QDir().mkpath(data);
  TStorageStartSettings storage;
  TFakeVolumeProvider volumes;
  TSafeFileOps ops;
  TStorageLocations locations(storage, dir.path() + "/install/", data, volumes, {});
  TStorageTransfer transfer(locations, ops, {});
  QWidget host;
  host.resize(1200, 700);
  // The page is built on a host that shows already (its first opening).
  host.show();
  TStoragePage page(&host, locations, transfer);
  locations.tiStorageClick();
  page.layout();
  auto* grid = host.findChild<TGridView*>("sgStorage");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columnWidth(7), 0);
  EXPECT_EQ(grid->columnWidth(2), 0);
  EXPECT_GT(grid->columnWidth(1), 0);
  auto* search = host.findChild<QPushButton*>("btStorageSearch");
  auto* copy = host.findChild<QPushButton*>("btStorageProcessCopy");
  EXPECT_TRUE(search->isVisible());
  EXPECT_TRUE(grid->isVisible());
  EXPECT_TRUE(search->isEnabled());
  EXPECT_FALSE(copy->isEnabled());
  page.setBusy(true);
  EXPECT_FALSE(search->isEnabled());
  EXPECT_FALSE(grid->isEnabled());
  page.setBusy(false);
  EXPECT_TRUE(grid->isEnabled());
}

}  // namespace
