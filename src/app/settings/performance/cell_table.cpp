/*
 * Sizes a grid's plain data; a change of a default size overwrites each column width or row height
 * set before it.
 */
#include "app/settings/performance/cell_table.h"

#include <numeric>

// fixedRows, background, place, scroll bar flag and default sizes outlive a reset.
void TCellTable::reset(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  cells_.assign(size_t(rows * columns), TCell{});
  spans_.clear();
  columnWidths.assign(size_t(columns), defaultColumnWidth);
  rowHeights.assign(size_t(rows), defaultRowHeight);
  scrollToRow = -1;
}

void TCellTable::setDefaultRowHeight(float height) {
  defaultRowHeight = height;
  rowHeights.assign(size_t(rows_), height);
}

void TCellTable::setDefaultColumnWidth(float width) {
  defaultColumnWidth = width;
  columnWidths.assign(size_t(columns_), width);
}

float TCellTable::columnsWidth() const {
  return std::accumulate(columnWidths.begin(), columnWidths.end(), 0.0F);
}
