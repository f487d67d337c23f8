// The storage page's widgets: the layout's bottom alignment, the hidden
// columns, and the controls locked while a run is busy.

#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_page.h"
#include "app/settings/storage/storage_transfer.h"
#include "app/settings/storage/volume_provider.h"
#include "ui/grid_view.h"

#include <QDir>
#include <QPushButton>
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
