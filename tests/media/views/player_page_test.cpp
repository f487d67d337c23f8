// The player page's play-files list keeps its columns wide enough for their
// headers and cells when the window's zoom gives the list a larger font
// after it was filled, as it does on Zoom-In; the file name column stays
// hidden.
#include "media/views/player_page.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QWidget>

#include <gtest/gtest.h>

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

}  // namespace
