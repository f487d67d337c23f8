/*
 * Holds a table of cells in memory and answers a Qt view's questions about it. The rows of cells,
 * the row colours and the row heights are parallel lists, so inserting, moving, removing or
 * sorting rows applies the same change to all three. The headers and column looks are sized to the
 * column count in the same way. reset() gives the table its size and the setters then fill it,
 * ignoring positions outside it. Cell and header edits are signalled to the views, while row
 * heights and the filter are only stored, to be read through rowHeight() and passes().
 */
#include "ui/grid_model.h"

#include <algorithm>
#include <numeric>

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Negative sizes become 0, so reset(-1, 3) leaves no rows and three columns. The picture source,
// row filter and text colour survive, so they need setting only once per model.
void TGridModel::reset(int rows, int columnCount) {
  beginResetModel();
  columns = std::max(0, columnCount);
  rows = std::max(0, rows);
  cells = QVector<QVector<TCell>>(rows, QVector<TCell>(columns));
  headers = QVector<QString>(columns);
  rowColours = QVector<QColor>(rows);
  rowHeights = QVector<int>(rows, 0);
  columnLooks = QVector<std::optional<TColumnLook>>(columns);
  endResetModel();
}

// Relies on each row holding exactly columns cells, which reset() sets up and the row operations
// keep by handling whole rows.
bool TGridModel::valid(int row, int column) const {
  return row >= 0 && row < cells.size() && column >= 0 && column < columns;
}

void TGridModel::setHeader(int column, const QString& text) {
  if (column < 0 || column >= columns) return;
  headers[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TGridModel::header(int column) const {
  return column >= 0 && column < columns ? headers[column] : QString();
}

void TGridModel::setCell(int row, int column, const QString& text) {
  if (!valid(row, column)) return;
  cells[row][column].text = text;
  emit dataChanged(index(row, column), index(row, column));
}

QString TGridModel::cell(int row, int column) const {
  return valid(row, column) ? cells[row][column].text : QString();
}

void TGridModel::setPicture(int row, int column, const QString& name) {
  if (!valid(row, column)) return;
  cells[row][column].picture = name;
  emit dataChanged(index(row, column), index(row, column));
}

QString TGridModel::picture(int row, int column) const {
  return valid(row, column) ? cells[row][column].picture : QString();
}

void TGridModel::setRowColour(int row, const QColor& colour) {
  if (row < 0 || row >= rowColours.size()) return;
  rowColours[row] = colour;
  emit dataChanged(index(row, 0), index(row, std::max(0, columns - 1)));
}

void TGridModel::setCellColour(int row, int column, const QColor& colour) {
  if (!valid(row, column)) return;
  cells[row][column].colour = colour;
  emit dataChanged(index(row, column), index(row, column));
}

QColor TGridModel::cellColour(int row, int column) const {
  return valid(row, column) ? cells[row][column].colour : QColor();
}

void TGridModel::setColumnLook(int column, const TColumnLook& look) {
  if (column < 0 || column >= columns) return;
  columnLooks[column] = look;
  // Without rows there is no last index to name, so the look is stored without a signal.
  if (!cells.isEmpty()) emit dataChanged(index(0, column), index(int(cells.size()) - 1, column));
}

// Emits nothing: a grid on show takes the new height at the next TGridView::applyRows().
void TGridModel::setRowHeight(int row, int height) {
  if (row >= 0 && row < rowHeights.size()) rowHeights[row] = height;
}

int TGridModel::rowHeight(int row) const {
  return row >= 0 && row < rowHeights.size() ? rowHeights[row] : 0;
}

// Asks the filter afresh for each row, so the count follows whatever state the filter reads;
// without a filter it is 0.
int TGridModel::hiddenCount() const {
  int hidden = 0;
  for (int row = 0; row < cells.size(); ++row)
    if (!passes(row)) ++hidden;
  return hidden;
}

// A valid parent is a cell, and cells of a table have no children, so Qt expects 0 here.
int TGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!valid(index.row(), index.column())) return {};
  const TCell& item = cells[index.row()][index.column()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // A picture cell's text is a key for sorting and filters, not shown.
      return item.picture.isEmpty() ? QVariant(item.text) : QVariant();
    case Qt::DecorationRole: {
      if (item.picture.isEmpty() || !pictures) return {};
      // A stored height of 0 stands for the view's default, so the picture is asked for at 25, the
      // default argument of TGridView::applyRows().
      const int height = rowHeights[index.row()] > 0 ? rowHeights[index.row()] : 25;
      const QPixmap pixmap = pictures(item.picture, height);
      return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    case Qt::BackgroundRole: {
      const QColor& own = cells[index.row()][index.column()].colour;
      if (own.isValid()) return own;
      const QColor& colour = rowColours[index.row()];
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
      const auto& look = columnLooks[index.column()];
      if (look && look->colour.isValid()) return look->colour;
      return textColour.isValid() ? QVariant(textColour) : QVariant();
    }
    case Qt::TextAlignmentRole: {
      const auto& look = columnLooks[index.column()];
      return look ? QVariant(int(look->alignment)) : QVariant();
    }
    case Qt::FontRole: {
      const auto& look = columnLooks[index.column()];
      const bool styled = look && (look->bold || look->underline);
      // With four rows, column 0 of every row and all of row 3 are edge cells. If edge is 14 and
      // body 0, cell (3, 2) gets 14 pixels, while an unstyled cell (1, 2) returns nothing and
      // keeps the view's font.
      const bool edge = index.column() == 0 || index.row() == cells.size() - 1;
      const int pixels = edge ? frameFonts.edge : frameFonts.body;
      if (!styled && pixels <= 0) return {};
      // Only what is set here overrides the view's font.
      QFont font;
      if (styled) {
        font.setBold(look->bold);
        font.setUnderline(look->underline);
      }
      if (pixels > 0) font.setPixelSize(pixels);
      return font;
    }
    default:
      return {};
  }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return header(section);
  if (role != Qt::FontRole || frameFonts.edge <= 0) return {};
  QFont font;
  font.setPixelSize(frameFonts.edge);
  return font;
}

bool TGridModel::setFrameFontSizes(TFrameFontSizes sizes) {
  if (sizes == frameFonts) return false;
  frameFonts = sizes;
  // The header takes the edge size through headerData(), and dataChanged() does not reach header
  // sections, so they need a signal of their own.
  if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
  if (!cells.isEmpty() && columns > 0)
    emit dataChanged(index(0, 0), index(int(cells.size()) - 1, columns - 1), {Qt::FontRole});
  return true;
}

void TGridModel::insertRowCopies(int row, int count) {
  if (row < 0 || row >= cells.size() || count <= 0) return;
  // Qt wants the first and last index the new rows will have: three copies of row 2 become rows 3
  // to 5.
  beginInsertRows(QModelIndex(), row + 1, row + count);
  // Each copy goes in right behind the source, so the source keeps its index and cells[row] stays
  // the row to copy in every round.
  for (int i = 0; i < count; ++i) {
    cells.insert(row + 1, cells[row]);
    rowColours.insert(row + 1, rowColours[row]);
    rowHeights.insert(row + 1, rowHeights[row]);
  }
  endInsertRows();
}

bool TGridModel::moveRowTo(int from, int to) {
  const int rows = int(cells.size());
  if (from < 0 || to < 0 || from >= rows || to >= rows || from == to) return false;
  // Qt names the row before which the moved one lands.
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
  // The list's move() takes the final index, unlike beginMoveRows(). Moving row 1 to 3 announces
  // destination 4 but moves to 3; moving row 3 to 1 uses 1 for both.
  cells.move(from, to);
  rowColours.move(from, to);
  rowHeights.move(from, to);
  endMoveRows();
  return true;
}

void TGridModel::removeRowsAt(int row, int count) {
  // Cuts the count at the end of the table: with five rows, removing 10 from row 3 removes rows 3
  // and 4. A row past the end gives a count of 0 or less and returns below.
  count = std::min<int>(count, int(cells.size()) - row);
  if (row < 0 || count <= 0) return;
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  cells.remove(row, count);
  rowColours.remove(row, count);
  rowHeights.remove(row, count);
  endRemoveRows();
}

void TGridModel::sortRows(int keyColumn, Qt::SortOrder order,
                          const std::function<bool(const QString&, const QString&)>& less) {
  if (keyColumn < 0 || keyColumn >= columns) return;
  std::vector<int> order_(size_t(cells.size()));
  std::iota(order_.begin(), order_.end(), 0);
  // Descending order swaps the arguments instead of reversing the result, so equal keys keep their
  // order in both directions. less must be a strict ordering, false for equal keys, as
  // std::stable_sort requires.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    const QString& x = cells[a][keyColumn].text;
    const QString& y = cells[b][keyColumn].text;
    return order == Qt::AscendingOrder ? less(x, y) : less(y, x);
  });
  emit layoutAboutToBeChanged();
  QVector<QVector<TCell>> sortedCells;
  QVector<QColor> sortedColours;
  QVector<int> sortedHeights;
  // order_ holds old row numbers, so the rows are gathered into new lists while the old ones stay
  // intact: an order_ of 2, 0, 1 puts old row 2 first.
  for (int i : order_) {
    sortedCells << cells[i];
    sortedColours << rowColours[i];
    sortedHeights << rowHeights[i];
  }
  cells = std::move(sortedCells);
  rowColours = std::move(sortedColours);
  rowHeights = std::move(sortedHeights);
  emit layoutChanged();
}
