/*
 * Shows a grid model as a table and turns mouse input into signals about its rows and columns. The
 * constructor installs a header class of its own, which shrinks wide captions, paints filter
 * arrows and reports presses on them through the view; the view's header functions cast back to
 * that class. Row heights and the filter are pulled from the model by applyRows(), which has to
 * run again after either changes. A row drag passes through press, move and release, sharing
 * dragRow, dragStart and dragging, and ends in a signal without touching the model.
 */
#include "ui/grid_view.h"

#include "ui/grid_model.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFilterButtonWidth = 16;

// The header row: sections with a filter drop-down draw a small arrow at
// their right end, and a press there asks for the drop-down, not a sort.
class TGridHeader : public QHeaderView {
public:
  explicit TGridHeader(TGridView& view) : QHeaderView(Qt::Horizontal, &view), view(view) {}

  // Decides per column whether there is a filter button; while it is unset, no column has one.
  std::function<bool(int column)> offered;
  QColor colour;

  // The one source of the button's place, for painting, hit tests and the drop-down's position.
  // The width is capped at a third of the section, so a narrow column keeps room to click for
  // sorting: a section of 30 gets a button of 10, one of 90 the full 16.
  QRect button(int column) const {
    if (!offered || column < 0 || !offered(column) || isSectionHidden(column)) return {};
    const int left = sectionViewportPosition(column);
    const int width = std::min(kFilterButtonWidth, sectionSize(column) / 3);
    return QRect(left + sectionSize(column) - width, 0, width, height());
  }

protected:
  // A caption wider than its section is drawn in a font small enough to
  // show it whole: clipped at the section's edge "%FTP" would read "%FTF".
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (!text.isEmpty() && rect.isValid()) {
      QStyleOptionHeader option;
      initStyleOption(&option);
      initStyleOptionForIndex(&option, logicalIndex);
      option.rect = rect;
      // A pixel of air either side, so the caption does not touch its neighbours'.
      const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).width() - 2;
      QFont font = painter->font();
      const qreal needed = QFontMetricsF(font).horizontalAdvance(text);
      if (room > 0 && needed > room) {
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        // Scales the size by the ratio of room to need: 12 pixels with a caption of 60 in a room
        // of 45 gives 9. Text width does not shrink exactly in step with the size, so the loop
        // measures again.
        qreal fitted = size * room / needed;
        // Whole pixels or points round up: a step down until the caption fits.
        for (int step = 0; step < 8; ++step) {
          if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::floor(fitted))));
          else font.setPointSizeF(std::max(1.0, fitted));
          if (QFontMetricsF(font).horizontalAdvance(text) <= room) break;
          // Half a unit less: from 9 pixels this gives 8.5, which the floor turns into 8, while
          // point sizes go down by a half. The lower bound of 1 keeps the size valid for Qt.
          fitted = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()) - 0.5;
        }
        painter->setFont(font);
      }
    }
    QHeaderView::paintSection(painter, rect, logicalIndex);
  }

  void paintEvent(QPaintEvent* event) override {
    // The sections are painted first, or they would cover the arrows.
    QHeaderView::paintEvent(event);
    if (!offered) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = colour.isValid() ? colour : palette().color(QPalette::ButtonText);
    painter.setPen(ink);
    painter.setBrush(ink);
    for (int column = 0; column < count(); ++column) {
      const QRect place = button(column);
      if (place.isEmpty() || !event->rect().intersects(place)) continue;
      const QPointF centre = QRectF(place).center() + QPointF(0, 1);
      // A triangle pointing down, 8 wide and 5 high around the centre.
      painter.drawPolygon(QPolygonF{centre + QPointF(-4, -2), centre + QPointF(4, -2), centre + QPointF(0, 3)});
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    const int column = logicalIndexAt(event->pos());
    const bool onButton = event->button() == Qt::LeftButton && button(column).contains(event->pos());
    // A left press counts only on the button, a right press anywhere in an offered section.
    // Outside the sections column is -1, for which button() is empty and offered is not asked.
    if (onButton || (event->button() == Qt::RightButton && offered && column >= 0 && offered(column))) {
      // The base class never saw this press, so the matching release is kept from it too.
      swallowRelease = true;
      // The point is the button's lower left corner, so a drop-down opened there hangs below the
      // header.
      emit view.headerFilterRequested(column, mapToGlobal(QPoint(button(column).left(), height())));
      event->accept();
      return;
    }
    QHeaderView::mousePressEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (swallowRelease) {
      swallowRelease = false;
      event->accept();
      return;
    }
    QHeaderView::mouseReleaseEvent(event);
  }

private:
  TGridView& view;
  bool swallowRelease = false;
};

}  // namespace

TGridView::TGridView(QWidget* parent) : QTableView(parent) {
  // The casts in setHeaderFilters(), setHeaderFilterColour() and headerFilterButton() depend on
  // this header staying in place.
  setHorizontalHeader(new TGridHeader(*this));
  // A header created by hand is not clickable by default, unlike the one QTableView makes for
  // itself.
  horizontalHeader()->setSectionsClickable(true);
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

void TGridView::setHeaderFilters(std::function<bool(int column)> offered) {
  static_cast<TGridHeader*>(horizontalHeader())->offered = std::move(offered);
  horizontalHeader()->viewport()->update();
}

void TGridView::setHeaderFilterColour(const QColor& colour) {
  static_cast<TGridHeader*>(horizontalHeader())->colour = colour;
  horizontalHeader()->viewport()->update();
}

QRect TGridView::headerFilterButton(int column) const {
  return static_cast<const TGridHeader*>(horizontalHeader())->button(column);
}

// grid and the base class's model must be the same object, so the model is to be set here and not
// through setModel(). The view does not take ownership.
void TGridView::setGridModel(TGridModel* model) {
  grid = model;
  setModel(model);
}

void TGridView::setGridColumnWidth(int column, int width) {
  // A width of 0 or less only hides the column, so the model's column numbers stay the same for
  // the signals.
  setColumnHidden(column, width <= 0);
  if (width > 0) setColumnWidth(column, width);
}

int TGridView::headerCaptionWidth(const QString& caption) const {
  QHeaderView* header = horizontalHeader();
  QStyleOptionHeader option;
  option.initFrom(header);
  option.orientation = Qt::Horizontal;
  option.text = caption;
  constexpr int kProbe = 1000;
  option.rect = QRect(0, 0, kProbe, std::max(1, header->height()));
  // The padding is what the style takes from a wide trial section. If 992 of 1000 are left for the
  // label, it is 8, and a caption measuring 41.3 needs 42 + 8 + 1 = 51.
  const int padding = kProbe - header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
  // A pixel more: the caption's outer letters reach past their advance.
  return int(std::ceil(QFontMetricsF(header->font()).horizontalAdvance(caption))) + std::max(0, padding) + 1;
}

int TGridView::applyRows(int defaultHeight) {
  if (!grid) return 0;
  int hidden = 0;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const bool shown = grid->passes(row);
    setRowHidden(row, !shown);
    if (!shown) ++hidden;
    const int height = grid->rowHeight(row);
    // Hidden rows get their height as well, so it is right once the filter lets them through.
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
  // There is no selection model until a model has been set.
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TGridView::mousePressEvent(QMouseEvent* event) {
  // rowAt() gives -1 below the last row, so a press on empty space starts no drag.
  dragRow = rowDrag && event->button() == Qt::LeftButton ? rowAt(event->pos().y()) : -1;
  dragStart = event->pos();
  dragging = false;
  QTableView::mousePressEvent(event);
}

void TGridView::mouseMoveEvent(QMouseEvent* event) {
  // A press becomes a drag only after the platform's drag distance, so a slightly shaky click
  // still counts as a click.
  if (dragRow >= 0 && (event->buttons() & Qt::LeftButton) &&
      (event->pos() - dragStart).manhattanLength() >= QApplication::startDragDistance()) {
    dragging = true;
    return;  // no rubber-band selection while a row is carried
  }
  QTableView::mouseMoveEvent(event);
}

void TGridView::mouseReleaseEvent(QMouseEvent* event) {
  // The drag state is copied and cleared before the base class handles the release, since that can
  // emit clicked and run handlers that should find no drag in progress.
  const int from = dragRow;
  const bool dropped = dragging && from >= 0;
  dragRow = -1;
  dragging = false;
  QTableView::mouseReleaseEvent(event);
  if (!dropped) return;
  // Above the first row (the header) counts as the header.
  const int to = event->pos().y() < 0 ? -1 : rowAt(event->pos().y());
  // A drop on the empty space below the rows means the last row: with five rows the target is 4.
  // Dropping row 4 there, or any row on itself, emits nothing.
  const int target = to < 0 && event->pos().y() >= 0 ? model()->rowCount() - 1 : to;
  if (target != from) emit rowDragged(from, target);
}
