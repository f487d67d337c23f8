#pragma once
// The grid layer's view: a QTableView over a TGridModel with the looks the
// window's grids share: a fixed header row, no row numbers, whole-row
// selection, zero-width columns hidden, per-row heights from the model and
// rows hidden by the model's filter; a header caption wider than its
// section shows whole in a smaller font. Clicks arrive as (row, column) of the
// model's data rows. The form layout places the view like any control.

#include <QColor>
#include <QTableView>

#include <functional>

class TGridModel;

class TGridView : public QTableView {
  Q_OBJECT
public:
  explicit TGridView(QWidget* parent = nullptr);

  void setGridModel(TGridModel* model);
  TGridModel* gridModel() const { return grid; }

  // Width 0 hides the column (it still holds its texts).
  void setGridColumnWidth(int column, int width);
  // The width in pixels a header section needs to show the caption whole
  // in the header's font, with the padding its style puts around it.
  int headerCaptionWidth(const QString& caption) const;
  // Applies the model's row heights (default for 0) and its filter; returns
  // the number of rows the filter hides.
  int applyRows(int defaultHeight = 25);
  // Selects a data row (-1 clears) without scrolling it out of view.
  void selectRow(int row);
  int selectedRow() const;
  // Rows can be dragged onto other rows; the model is not changed, the
  // view reports the drag (rowDragged) and its owner moves what it shows.
  void setRowDragEnabled(bool enabled) { rowDrag = enabled; }
  // Columns whose header offers a filter drop-down: they show its button at
  // their right end, and a click there asks for the drop-down
  // (headerFilterRequested) instead of sorting. A right click anywhere in
  // such a header asks too.
  void setHeaderFilters(std::function<bool(int column)> offered);
  // Where a header's filter button lies, in the header's coordinates; empty
  // for a column without one.
  QRect headerFilterButton(int column) const;
  // The buttons' colour: the header's text colour of the style (the
  // palette's button text until a style sets it).
  void setHeaderFilterColour(const QColor& colour);

signals:
  void cellClicked(int row, int column);
  void cellDoubleClicked(int row, int column);
  // A data row was dropped on another one; to is -1 for the header.
  void rowDragged(int from, int to);
  // The filter drop-down of a column's header, to open at a global point.
  void headerFilterRequested(int column, const QPoint& globalAt);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TGridModel* grid = nullptr;
  bool rowDrag = false;
  int dragRow = -1;
  QPoint dragStart;
  bool dragging = false;
};
