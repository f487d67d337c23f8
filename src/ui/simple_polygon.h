#pragma once
// A ramp block of a workout chart: a shape whose left edge is the widget's
// full height and whose right edge is heightEnd high, both standing on the
// bottom line (a leg that ramps from one power to another). Callers set its
// geometry, fill, stroke and heightEnd.

#include <QBrush>
#include <QPen>
#include <QPolygonF>
#include <QWidget>

class TSimplePolygon : public QWidget {
public:
  explicit TSimplePolygon(QWidget* parent = nullptr);

  void setFill(const QBrush& fill);
  void setStroke(const QPen& stroke);
  void setHeightEnd(double heightEnd);
  double heightEnd() const { return heightEnd_; }

  // The five points within rect (the drawing rectangle) for a widget of
  // height controlHeight: (left, bottom), (left, top),
  // (right, top - (heightEnd - controlHeight)), (right, bottom), (left, bottom).
  static QPolygonF rampPoints(const QRectF& rect, double controlHeight, double heightEnd);

  // The drawing rectangle: the widget inset by half the stroke width.
  QRectF drawingRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QBrush fill_{Qt::white};
  QPen stroke_{Qt::black};
  double heightEnd_ = 0;
};
