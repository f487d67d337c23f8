// The player page's grids: the play files and the two playlists take the
// small font of a narrow window and the window's font again when it is
// wide, both at the window's zoom, in rows that hold a line of that font.

#include "media/views/player_page.h"

#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct PlayerPageGrids : testing::Test {
  QWidget page;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TPlayerPage player{&page, store, adapter, {}};
  std::vector<TPlayFileRow> files{row("Morning ride"), row("Evening climb")};
  std::vector<TPlayListGridRow> entries{{{"", "mp3", "", "", "3:00", "a.mp3", "Morning ride"}}};

  static TPlayFileRow row(const QString& name) {
    TPlayFileRow file;
    file.cells[TPlayFileRow::name] = name;
    file.cells[TPlayFileRow::type] = "mp3";
    file.cells[TPlayFileRow::duration] = "3:00";
    return file;
  }
  void SetUp() override {
    page.resize(1200, 600);
    page.show();
  }
  // The page's font at the zoom, as the window gives it.
  void zoomTo(double zoom) {
    QFont font = page.font();
    font.setPixelSize(int(13 * zoom + 0.5));
    page.setFont(font);
    player.setZoom(zoom);
  }
  void show(bool narrow) {
    player.showPlayFiles(files, narrow);
    for (int list : {1, 2}) player.showPlayList(list, entries, {27, 35, 0, 50, 0, 0, 200}, narrow);
  }
  std::vector<QTableView*> grids() const {
    return {page.findChild<QTableView*>("sgPlayFiles"), page.findChild<QTableView*>("sgPlayList"),
            page.findChild<QTableView*>("sgPlayList2")};
  }
};

// Size 10 on a narrow window and 25 high rows are the design's at zoom 100;
// a wide window gives the grids the page's font back.
TEST_F(PlayerPageGrids, NarrowFontAndRowsFollowTheZoomAndTheWideWindowGivesThePagesFontBack) {
  struct TCase {
    double zoom;
    bool narrow;
    int pixels;  // the grids' font
    int rows;
  };
  for (const TCase c : {TCase{1.0, true, 10, 25}, TCase{1.5, true, 15, 38}, TCase{1.5, false, 20, 38},
                        TCase{1.0, false, 13, 25}, TCase{1.0, true, 10, 25}}) {
    SCOPED_TRACE(std::to_string(c.zoom) + (c.narrow ? " narrow" : " wide"));
    zoomTo(c.zoom);
    show(c.narrow);
    for (QTableView* grid : grids()) {
      ASSERT_NE(grid, nullptr);
      SCOPED_TRACE(grid->objectName().toStdString());
      EXPECT_EQ(QFontInfo(grid->font()).pixelSize(), c.pixels);
      ASSERT_GT(grid->model()->rowCount(), 0);
      EXPECT_EQ(grid->rowHeight(0), c.rows);
      EXPECT_LE(QFontMetricsF(grid->font()).height(), grid->rowHeight(0) - 1 + 0.5) << "a row cuts its line";
    }
  }
}

// The zoom changes while the lists stay: their font and rows follow it,
// and the play files' columns, fitted to their texts, hold them whole in
// the new size (the headers of an empty list too).
TEST_F(PlayerPageGrids, AZoomChangedLaterReachesTheShownLists) {
  zoomTo(1.0);
  show(true);
  zoomTo(1.5);
  for (QTableView* grid : grids()) {
    ASSERT_NE(grid, nullptr);
    SCOPED_TRACE(grid->objectName().toStdString());
    EXPECT_EQ(QFontInfo(grid->font()).pixelSize(), 15);
    EXPECT_EQ(grid->rowHeight(0), 38);
  }
  files.clear();
  zoomTo(1.0);
  show(false);
  zoomTo(1.5);
  QTableView* playFiles = grids().front();
  for (int column : {TPlayFileRow::name, TPlayFileRow::group}) {
    const QString header = playFiles->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_GE(playFiles->columnWidth(column), playFiles->horizontalHeader()->sectionSizeHint(column))
        << "the header \"" << header.toStdString() << "\" is cut";
  }
}

}  // namespace

// The play-files list keeps its columns wide enough for their headers and
// cells when the zoom gives the list a larger font after it was filled; the
// file name column stays hidden.
namespace {

std::vector<TPlayFileRow> playFiles() {
  TPlayFileRow row;
  row.cells[TPlayFileRow::name] = "Riff";
  row.cells[TPlayFileRow::group] = "Rock";
  row.cells[TPlayFileRow::bpm] = "120";
  row.cells[TPlayFileRow::type] = "A";
  row.cells[TPlayFileRow::duration] = "3:20";
  row.cells[TPlayFileRow::filename] = "/music/Rock/Riff.mp3";
  return {row};
}

TEST(PlayerPagePlayFiles, ColumnsFitTheirTextsAfterTheZoomGrowsTheFont) {
  QWidget window;
  TGeometryStore store;
  TGeometryAdapter adapter(store);
  TPlayerPage page(&window, store, adapter, {});
  page.showPlayFiles(playFiles(), false);
  auto* grid = window.findChild<TGridView*>("sgPlayFiles");
  ASSERT_NE(grid, nullptr);
  const QAbstractItemModel& model = *grid->model();

  // The zoom reaches the list as a new pixel size of its font.
  QFont larger = grid->font();
  larger.setPixelSize(2 * QFontMetrics(grid->font()).height());
  grid->setFont(larger);

  for (int c = TPlayFileRow::name; c < TPlayFileRow::filename; ++c) {
    const QString header = model.headerData(c, Qt::Horizontal).toString();
    const QString cell = model.index(0, c).data().toString();
    EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(header))
        << header.toStdString();
    EXPECT_GE(grid->columnWidth(c), QFontMetrics(larger).horizontalAdvance(cell)) << cell.toStdString();
  }
  EXPECT_EQ(grid->columnWidth(TPlayFileRow::filename), 0);
}

// The window's zoom reaches the list's font first and its header's after
// it (parents first): the columns fitted when the list's font changed are
// fitted again to the header's new font, so a smaller zoom leaves no
// columns as wide as the larger font's header needed.
TEST(PlayerPagePlayFiles, ColumnsFollowTheHeadersFontThatFollowsTheListsLater) {
  QWidget window;
  TGeometryStore store;
  TGeometryAdapter adapter(store);
  TPlayerPage page(&window, store, adapter, {});
  page.showPlayFiles({}, false);
  auto* grid = window.findChild<TGridView*>("sgPlayFiles");
  ASSERT_NE(grid, nullptr);
  const QFont normal = grid->font();
  QFont larger = normal;
  larger.setPixelSize(2 * QFontMetrics(normal).height());
  grid->setFont(larger);
  grid->horizontalHeader()->setFont(larger);
  // The zoom back: the list's font, then its header's.
  grid->setFont(normal);
  grid->horizontalHeader()->setFont(normal);
  const QAbstractItemModel& model = *grid->model();
  for (int c = TPlayFileRow::name; c < TPlayFileRow::filename; ++c) {
    const QString header = model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << header.toStdString();
  }
}

}  // namespace

// The zoom gives the play files' header a font of its own, larger than the
// list's (a narrow window keeps the list's smaller): the columns are fitted
// again, so that "Name" and "Group" show whole.
TEST(PlayerPagePlayFiles, ColumnsFitTheirHeadersAfterTheZoomGrowsTheHeadersFont) {
  QWidget window;
  TGeometryStore store;
  TGeometryAdapter adapter(store);
  TPlayerPage page(&window, store, adapter, {});
  page.showPlayFiles(playFiles(), true);
  auto* grid = window.findChild<TGridView*>("sgPlayFiles");
  ASSERT_NE(grid, nullptr);
  QHeaderView* header = grid->horizontalHeader();
  QFont larger = header->font();
  larger.setPixelSize(2 * QFontMetrics(grid->font()).height());
  header->setFont(larger);
  for (int c = TPlayFileRow::name; c < TPlayFileRow::filename; ++c) {
    const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(grid->columnWidth(c), grid->headerCaptionWidth(caption)) << caption.toStdString();
  }
}
