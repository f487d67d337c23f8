/*
 * Paints a block with a sloping top. The setters only store and call update(), and paintEvent
 * later takes the corners from drawingRect and rampPoints.
 */
#include "ui/simple_polygon.h"

#include <QPainter>

TSimplePolygon::TSimplePolygon(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void TSimplePolygon::setFill(const QBrush& fill) {
  fill_ = fill;
  update();
}

void TSimplePolygon::setStroke(const QPen& stroke) {
  stroke_ = stroke;
  update();
}

void TSimplePolygon::setHeightEnd(double heightEnd) {
  heightEnd_ = heightEnd;
  update();
}

QPolygonF TSimplePolygon::rampPoints(const QRectF& rect, double controlHeight, double heightEnd) {
  // y grows downwards, so a lower right edge gets a larger y: top 0, controlHeight 50 and
  // heightEnd 30 give 20, which is 30 above the bottom.
  const double rightTop = rect.top() - (heightEnd - controlHeight);
  return QPolygonF({rect.bottomLeft(), rect.topLeft(), QPointF(rect.right(), rightTop),
                    rect.bottomRight(), rect.bottomLeft()});
}

QRectF TSimplePolygon::drawingRect() const {
  // A pen is centred on its line, so half its width has to stay free inside the widget.
  const double half = stroke_.style() == Qt::NoPen ? 0 : stroke_.widthF() / 2;
  return QRectF(rect()).adjusted(half, half, -half, -half);
}

void TSimplePolygon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPolygonF points = rampPoints(drawingRect(), height(), heightEnd_);
  // Filled first, then outlined, as one shape.
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_);
  painter.drawPolygon(points);
  painter.setPen(stroke_);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(points);
}
