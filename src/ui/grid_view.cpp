#include "ui/grid_view.h"

#include "ui/grid_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

TGridView::TGridView(QWidget* parent) : QTableView(parent) {
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(true);
  setIconSize(QSize(160, 60));
  connect(this, &QTableView::clicked, this,
          [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
  connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    emit cellDoubleClicked(index.row(), index.column());
  });
}

void TGridView::setGridModel(TGridModel* model) {
  grid = model;
  setModel(model);
}

void TGridView::setGridColumnWidth(int column, int width) {
  setColumnHidden(column, width <= 0);
  if (width > 0) setColumnWidth(column, width);
}

int TGridView::applyRows(int defaultHeight) {
  if (!grid) return 0;
  int hidden = 0;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const bool shown = grid->passes(row);
    setRowHidden(row, !shown);
    if (!shown) ++hidden;
    const int height = grid->rowHeight(row);
    setRowHeight(row, height > 0 ? height : defaultHeight);
  }
  return hidden;
}

void TGridView::selectRow(int row) {
  if (row < 0 || !grid || row >= grid->rowCount()) {
    clearSelection();
    return;
  }
  QTableView::selectRow(row);
}

int TGridView::selectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TGridView::mousePressEvent(QMouseEvent* event) {
  dragRow = rowDrag && event->button() == Qt::LeftButton ? rowAt(event->pos().y()) : -1;
  dragStart = event->pos();
  dragging = false;
  QTableView::mousePressEvent(event);
}

void TGridView::mouseMoveEvent(QMouseEvent* event) {
  if (dragRow >= 0 && (event->buttons() & Qt::LeftButton) &&
      (event->pos() - dragStart).manhattanLength() >= QApplication::startDragDistance()) {
    dragging = true;
    return;  // no rubber-band selection while a row is carried
  }
  QTableView::mouseMoveEvent(event);
}

void TGridView::mouseReleaseEvent(QMouseEvent* event) {
  const int from = dragRow;
  const bool dropped = dragging && from >= 0;
  dragRow = -1;
  dragging = false;
  QTableView::mouseReleaseEvent(event);
  if (!dropped) return;
  // Above the first row (the header) counts as the header.
  const int to = event->pos().y() < 0 ? -1 : rowAt(event->pos().y());
  const int target = to < 0 && event->pos().y() >= 0 ? model()->rowCount() - 1 : to;
  if (target != from) emit rowDragged(from, target);
}
