#include "ui/grid_look.h"

#include "ui/grid_view.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// The least size a cell's text shrinks to (as small as a narrow header's
// caption gets and still readable).
constexpr qreal kLeastFitPixels = 8, kLeastFitPoints = 6;

}  // namespace

QRect TGridLook::pictureRect(const QRect& cell, const QSize& size) {
  if (size.isEmpty() || cell.isEmpty()) return {};
  const QSize fitted = size.scaled(cell.size(), Qt::KeepAspectRatio);
  const QPoint topLeft(cell.x() + (cell.width() - fitted.width()) / 2,
                       cell.y() + (cell.height() - fitted.height()) / 2);
  return {topLeft, fitted};
}

QString TGridLook::headerStyleSheet(const TStyleColours& colours, bool fromHeaderColor) {
  const QColor& start = fromHeaderColor ? colours.gridHeaderColor : colours.gridHeaderColor1;
  const QColor& end = fromHeaderColor ? colours.gridHeaderColor1 : colours.gridHeaderColor;
  // The header's own fill shows right of the last section.
  return QStringLiteral(
             "QHeaderView { background: %3; border: 0px; } "
             "QHeaderView::section { color: %1; border: 0px; padding: 2px; "
             "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }")
      .arg(colours.gridHeaderFontColor.name(QColor::HexArgb), start.name(QColor::HexArgb),
           end.name(QColor::HexArgb));
}

QString TGridLook::viewStyleSheet(const TStyleColours& colours, bool selection) {
  // The area below the last row and right of the last column: a palette set
  // on the view does not survive the application's style sheet.
  const QString background = colours.gridBackgroundColor.name(QColor::HexArgb);
  if (!selection) return QStringLiteral("QTableView { background: %1; border: 0px; }").arg(background);
  return QStringLiteral(
             "QTableView { background: %1; border: 0px; selection-background-color: %2; "
             "selection-color: #FFFFFFFF; }")
      .arg(background, colours.gridSelectionColor.name(QColor::HexArgb));
}

void TGridLook::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (cellColours) {
    // Model rows count from 0; the designer's row 0 is the header, so the
    // first data row is row 1 and takes the standard colour.
    const TCellLook look = standardCellLook(index.row() + 1, false, *cellColours);
    if (!index.data(Qt::BackgroundRole).isValid()) option->backgroundBrush = look.fill;
    if (!index.data(Qt::ForegroundRole).isValid())
      option->palette.setColor(QPalette::Text, look.fontColor);
  }
  if (textFont) option->font = *textFont;
  if (stretch && !index.data(Qt::DecorationRole).value<QPixmap>().isNull()) {
    // The picture is painted over the cell below, not as the item's icon.
    option->features &= ~QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon();
    option->decorationSize = QSize();
  }
}

QFont TGridLook::fittedFont(const QFont& font, const QString& text, int room) {
  if (room <= 0 || QFontMetricsF(font).horizontalAdvance(text) <= room) return font;
  const bool pixels = font.pixelSize() > 0;
  const qreal size = pixels ? font.pixelSize() : font.pointSizeF();
  const qreal least = std::min(size, pixels ? kLeastFitPixels : kLeastFitPoints);
  QFont fitted = font;
  // A pixel (half a point) a step, from the size down to the least.
  const qreal step = pixels ? 1 : 0.5;
  for (qreal next = size - step; next >= least; next -= step) {
    if (pixels) fitted.setPixelSize(int(next));
    else fitted.setPointSizeF(next);
    if (QFontMetricsF(fitted).horizontalAdvance(text) <= room) return fitted;
  }
  if (pixels) fitted.setPixelSize(int(least));
  else fitted.setPointSizeF(least);
  return fitted;
}

void TGridLook::paint(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  if (!stretch) return;
  const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
  if (picture.isNull()) return;
  const QRect target = pictureRect(option.rect, picture.deviceIndependentSize().toSize());
  if (target.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawPixmap(target, picture);
  painter->restore();
}

TGridLook* gridLookOf(QTableView* grid) {
  if (!grid) return nullptr;
  QAbstractItemDelegate* current = grid->itemDelegate();
  if (auto* look = qobject_cast<TGridLook*>(current)) return look;
  // A grid that paints its cells itself keeps its own delegate.
  if (current && typeid(*current) != typeid(QStyledItemDelegate)) return nullptr;
  auto* look = new TGridLook(grid);
  grid->setItemDelegate(look);
  return look;
}

namespace {

// Setting a style sheet polishes the widget and all on it again, even when
// it is the one it has: the re-layout binds the looks on every pass. The
// polish gives everything on it back the palette it had at its first
// polish: the colours set since (the fill of the workout library's info
// panel on its grid) are put back.
void setStyleSheetOnChange(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() == sheet) return;
  std::vector<std::pair<QPointer<QWidget>, QPalette>> ownColours;
  for (QWidget* on : widget->findChildren<QWidget*>())
    if (on->testAttribute(Qt::WA_SetPalette)) ownColours.emplace_back(on, on->palette());
  widget->setStyleSheet(sheet);
  for (const auto& [on, palette] : ownColours)
    if (on) on->setPalette(palette);
}

}  // namespace

void sgStandardGetCellLayout(QTableView* grid, const TStyleColours& colours, bool headerFromHeaderColor,
                             bool selection) {
  TGridLook* look = gridLookOf(grid);
  if (!look) return;
  look->setColours(colours);
  grid->setShowGrid(false);
  applyGridFrame(grid, colours, headerFromHeaderColor, selection);
}

void applyGridFrame(QTableView* grid, const TStyleColours& colours, bool headerFromHeaderColor,
                    bool selection) {
  if (!grid) return;
  setStyleSheetOnChange(grid, TGridLook::viewStyleSheet(colours, selection));
  setStyleSheetOnChange(grid->horizontalHeader(), TGridLook::headerStyleSheet(colours, headerFromHeaderColor));
  if (auto* view = qobject_cast<TGridView*>(grid)) view->setHeaderFilterColour(colours.gridHeaderFontColor);
  grid->viewport()->update();
}

void sgStandardGetCellProperties(QTableView* grid) {
  TGridLook* look = gridLookOf(grid);
  if (!look) return;
  look->setStretchPictures(true);
  grid->viewport()->update();
}
