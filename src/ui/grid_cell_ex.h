#pragma once
// A grid cell whose text starts 5 pixels further right than the style puts
// it (the right edge stays), for the workout library, the race events and
// the profile synchronisation grids. Which cells use it is the grid's
// choice: a predicate on the index (all cells without one).

#include <QStyledItemDelegate>

#include <functional>

class TGridCellEx : public QStyledItemDelegate {
public:
  using TCellFilter = std::function<bool(const QModelIndex& index)>;

  explicit TGridCellEx(QObject* parent = nullptr, TCellFilter indented = {});

  // rect with its left edge moved 5 pixels right; not clamped, so a rect
  // narrower than 5 pixels ends with its left edge beyond its right edge.
  static QRectF GetTextRect(const QRectF& rect);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

private:
  TCellFilter indented_;
};
