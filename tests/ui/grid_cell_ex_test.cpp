// The indented grid cell.

#include "ui/grid_cell_ex.h"

#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

TEST(GridCellEx, TextRectStartsFivePixelsFurtherRight) {
  struct TCase {
    QRectF rect;
    QRectF moved;
  };
  const std::vector<TCase> cases = {
      {QRectF(0, 0, 100, 20), QRectF(5, 0, 95, 20)},
      {QRectF(40, 3, 60, 18), QRectF(45, 3, 55, 18)},
      // Narrower than 5: the left edge ends beyond the right one (no clamping).
      {QRectF(10, 0, 3, 20), QRectF(15, 0, -2, 20)},
  };
  for (const TCase& c : cases) EXPECT_EQ(TGridCellEx::GetTextRect(c.rect), c.moved);
}

// Left edge of the text drawn in a cell: its first column that differs from
// the cell's own background.
int textLeft(QTableView& view, const QModelIndex& index) {
  const QImage image = view.viewport()->grab().toImage();
  const QRect cell = view.visualRect(index).adjusted(1, 1, -1, -1);
  const QRgb background = image.pixel(cell.topLeft());
  for (int x = cell.left(); x <= cell.right(); ++x) {
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      if (image.pixel(x, y) != background) return x;
    }
  }
  return -1;
}

TEST(GridCellEx, PaintsTheTextIndentedInTheChosenCellsOnly) {
  QStandardItemModel model(1, 2);
  model.setItem(0, 0, new QStandardItem("Sweet Spot"));
  model.setItem(0, 1, new QStandardItem("Sweet Spot"));
  QTableView view;
  view.setModel(&model);
  view.resize(400, 120);
  view.setColumnWidth(0, 150);
  view.setColumnWidth(1, 150);
  const int plain0 = textLeft(view, model.index(0, 0));
  const int plain1 = textLeft(view, model.index(0, 1));
  ASSERT_GT(plain0, 0);

  TGridCellEx delegate(&view, [](const QModelIndex& index) { return index.column() == 0; });
  view.setItemDelegate(&delegate);
  EXPECT_EQ(textLeft(view, model.index(0, 0)), plain0 + 5);
  EXPECT_EQ(textLeft(view, model.index(0, 1)), plain1);  // not chosen: as the style draws it
  view.setItemDelegate(nullptr);
}

}  // namespace
