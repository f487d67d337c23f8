#pragma once
// A grid's content as plain data: texts with fill, bold, alignment and word
// wrap per cell, merged cells, fixed rows, column widths and row heights,
// the grid's place and whether it scrolls. The performance page builds one
// of four views into it; TCellTableView draws it.

#include <QString>
#include <QtGlobal>

#include <map>
#include <utility>
#include <vector>

enum class TCellAlign { left, centre, right };

struct TCell {
  QString text;
  quint32 fill = 0;  // ARGB; 0: the grid's background
  bool bold = false;
  TCellAlign align = TCellAlign::left;
  bool wrap = false;
};

struct TCellSpan {
  int columns = 1;
  int rows = 1;
};

class TCellTable {
public:
  // Empties the table to rows × columns with default sizes.
  void reset(int rows, int columns);
  int rowCount() const { return rows_; }
  int columnCount() const { return columns_; }
  // (column, row), as the grid's own notation has it.
  TCell& at(int column, int row) { return cells_[size_t(row * columns_ + column)]; }
  const TCell& at(int column, int row) const { return cells_[size_t(row * columns_ + column)]; }
  QString text(int column, int row) const { return valid(column, row) ? at(column, row).text : QString(); }
  void set(int column, int row, const QString& text) {
    if (valid(column, row)) at(column, row).text = text;
  }
  bool valid(int column, int row) const {
    return column >= 0 && row >= 0 && column < columns_ && row < rows_;
  }
  void merge(int column, int row, int spanColumns, int spanRows) {
    spans_[{column, row}] = {spanColumns, spanRows};
  }
  const std::map<std::pair<int, int>, TCellSpan>& spans() const { return spans_; }

  int fixedRows = 0;
  quint32 background = 0xFF707070;
  bool verticalScrollBar = false;
  float x = 0, y = 0, width = 0, height = 0;
  float defaultRowHeight = 25;
  float defaultColumnWidth = 64;
  std::vector<float> columnWidths;  // per column; starts at the default
  std::vector<float> rowHeights;    // per row; starts at the default
  void setDefaultRowHeight(float height);
  void setDefaultColumnWidth(float width);
  float columnsWidth() const;
  // A row the view scrolls into sight; -1: none.
  int scrollToRow = -1;

private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<TCell> cells_;
  std::map<std::pair<int, int>, TCellSpan> spans_;
};
