#pragma once
// The race-event dialog as a window test works it: a click in the Choose
// column of a row of its grid, and whether its open button reads a caption.

#include "ride_window_rig.h"

#include <QPushButton>
#include <QTableView>

// Clicks the Choose column of a data row of the event dialog's grid.
inline void chooseEventRow(const TWindowView& view, int dataRow) {
  auto* grid = view.find<QTableView>("sgEvent");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->model()->rowCount() > dataRow; }));
  const QModelIndex cell = grid->model()->index(dataRow, grid->model()->columnCount() - 1);
  grid->scrollTo(cell);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

// The dialog's open button is shown, enabled and reads the caption.
inline bool eventButtonReads(const TWindowView& view, const QString& caption) {
  auto* button = view.find<QPushButton>("btEventOpen");
  return button && button->isVisible() && button->isEnabled() && button->text() == caption;
}
