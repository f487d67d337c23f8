/*
 * Paints a grid cell in two steps: the style draws everything except the text, then the text is
 * drawn separately in a rectangle shifted right. The cell filter is asked first, and a cell it
 * rejects gets the stock delegate's painting instead. Painting works on a local copy of the option
 * and changes no member.
 */
#include "ui/grid_cell_ex.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

TGridCellEx::TGridCellEx(QObject* parent, TCellFilter indented)
    : QStyledItemDelegate(parent), indented_(std::move(indented)) {}

QRectF TGridCellEx::GetTextRect(const QRectF& rect) {
  QRectF moved = rect;
  moved.setLeft(rect.left() + 5);
  return moved;
}

void TGridCellEx::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  if (indented_ && !indented_(index)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The style draws the cell without its text; the text follows in the
  // moved rectangle, elided and coloured as the style would.
  const QString text = opt.text;
  // Measured before the text is cleared, because the style lays the cell out from the text opt
  // holds.
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  opt.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  if (text.isEmpty()) return;
  // The style keeps a margin inside its text rectangle; so does this cell.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRectF moved = GetTextRect(QRectF(textRect.adjusted(margin, 0, -margin, 0)));
  // Disabled outranks active: a disabled cell in the active window still takes the disabled
  // colours.
  const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                          : QPalette::Inactive;
  const QPalette::ColorRole role =
      (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(group, role));
  // A text rectangle 8 wide with margin 3 leaves 2, and the shift makes that -3, so the elision
  // width is held at 0.
  const int width = std::max(0, int(moved.width()));
  painter->drawText(moved, int(opt.displayAlignment),
                    opt.fontMetrics.elidedText(text, opt.textElideMode, width));
  painter->restore();
}
