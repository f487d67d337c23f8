// The player page's grids: the play files and the two playlists take the
// small font of a narrow window and the window's font again when it is
// wide, both at the window's zoom, in rows that hold a line of that font.

#include "media/views/player_page.h"

#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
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
    // Room for every column: the name and group yield only where the
    // list is narrower than its texts.
    page.findChild<QTableView*>("sgPlayFiles")->resize(800, 300);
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
  grid->resize(1000, 300);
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
  grid->resize(1000, 300);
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
    // "B" keeps 30 at the least.
    const int least = c == TPlayFileRow::bpm ? 30 : 0;
    EXPECT_EQ(grid->columnWidth(c), std::max(least, grid->horizontalHeader()->sectionSizeHint(c)))
        << header.toStdString();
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
  grid->resize(1000, 300);
  QHeaderView* header = grid->horizontalHeader();
  QFont larger = header->font();
  larger.setPixelSize(2 * QFontMetrics(grid->font()).height());
  header->setFont(larger);
  for (int c = TPlayFileRow::name; c < TPlayFileRow::filename; ++c) {
    const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(grid->columnWidth(c), grid->headerCaptionWidth(caption)) << caption.toStdString();
  }
}

namespace {

// A list narrower than its texts (a quarter of a small window at zoom 150)
// keeps every column in sight: B, T and D fit their texts (B 30 at the
// least), the group takes at most a third of what they leave less 25, the
// name the rest less 20, neither less than its header's caption; the list
// never scrolls sideways at the least width the page gives it for that.
// Wide again, the columns fit their texts whole.
TEST(PlayerPagePlayFiles, NameAndGroupYieldTheRoomANarrowListLacks) {
  QWidget window;
  window.resize(1200, 600);
  TGeometryStore store;
  TGeometryAdapter adapter(store);
  TPlayerPage page(&window, store, adapter, {});
  auto* grid = window.findChild<TGridView*>("sgPlayFiles");
  ASSERT_NE(grid, nullptr);
  QFont font = window.font();
  font.setPixelSize(20);
  window.setFont(font);
  page.setZoom(1.5);
  std::vector<TPlayFileRow> rows = playFiles();
  rows[0].cells[TPlayFileRow::name] = "A long song name of the morning ride";
  rows[0].cells[TPlayFileRow::group] = "Rock\\Classics\\Seventies";
  rows[0].cells[TPlayFileRow::bpm] = "";
  window.show();
  grid->resize(420, 300);
  page.showPlayFiles(rows, false);
  const auto width = [grid](int column) { return grid->columnWidth(column); };
  // What a column's cells need (the view's own measure).
  const auto needs = [grid](int column) { return static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column); };
  const auto caption = [grid](int column) {
    return grid->headerCaptionWidth(grid->model()->headerData(column, Qt::Horizontal).toString());
  };
  for (int c : {TPlayFileRow::bpm, TPlayFileRow::type, TPlayFileRow::duration})
    EXPECT_GE(width(c), needs(c)) << c;
  EXPECT_GE(width(TPlayFileRow::bpm), 45);
  const int tail = width(TPlayFileRow::bpm) + width(TPlayFileRow::type) + width(TPlayFileRow::duration);
  EXPECT_NEAR(width(TPlayFileRow::group), (420 - tail - 38) / 3, 1);
  EXPECT_NEAR(width(TPlayFileRow::name), 420 - tail - width(TPlayFileRow::group) - 30, 1);
  EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
  // At the least width the page gives the list: the captions whole, every
  // column in sight.
  grid->resize(page.playFilesLeastWidth(), 300);
  QApplication::processEvents();
  for (int c : {TPlayFileRow::name, TPlayFileRow::group}) {
    EXPECT_GE(width(c), caption(c)) << c;
    EXPECT_LT(width(c), needs(c)) << c;
  }
  EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  // Narrower than that (a page without the room): the name and then the
  // group give up their captions' room, the list still shows every column.
  grid->resize(243, 300);
  QApplication::processEvents();
  EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
  EXPECT_GE(width(TPlayFileRow::name), 30);
  // The list grows: the name and the group show whole again.
  grid->resize(1400, 300);
  QApplication::processEvents();
  EXPECT_GE(width(TPlayFileRow::name), needs(TPlayFileRow::name));
  EXPECT_GE(width(TPlayFileRow::group), needs(TPlayFileRow::group));
}

}  // namespace
