/*
 * Draws a two-part ring and an optional number from a handful of properties. Each setter compares
 * first, stores the new value and calls changed, which either asks Qt for a repaint or notes one
 * for the outermost endUpdate. paintEvent works out the geometry afresh from the stored properties
 * and the widget's size, so nothing needs recalculating on a resize.
 */
#include "app/display/widget_progress.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TWidgetProgress::TWidgetProgress(QWidget* parent) : QWidget(parent) {
  // Only the arc is painted: gauges stacked on one another show through.
  setAttribute(Qt::WA_TranslucentBackground);
}

// Calls may nest; each needs its own endUpdate, as repaints wait until the depth is back at 0.
void TWidgetProgress::beginUpdate() { ++updateDepth_; }

void TWidgetProgress::endUpdate() {
  // An endUpdate without a beginUpdate is ignored, which keeps the depth from going negative.
  if (updateDepth_ > 0 && --updateDepth_ == 0 && pending_) {
    pending_ = false;
    update();
  }
}

// A setter that changes nothing does not come here: the gauges lie
// translucent over the zone rings, so each repaint of one repaints the
// rings below it, and the ride display sets the same colours and values
// many times a second.
void TWidgetProgress::changed() {
  if (updateDepth_ == 0) update();
  else pending_ = true;
}

void TWidgetProgress::setAngles(int startAngle, int endAngle) {
  if (startAngle == startAngle_ && endAngle == endAngle_) return;
  startAngle_ = startAngle;
  endAngle_ = endAngle;
  changed();
}
void TWidgetProgress::setThickness(int value) {
  // The limited value is compared, so setting -5 again and again on a ring of thickness 0 causes
  // no repaint.
  if (std::max(0, value) == thickness_) return;
  thickness_ = std::max(0, value);
  changed();
}
void TWidgetProgress::setUnfinishedThickness(int value) {
  if (std::max(0, value) == unfinishedThickness_) return;
  unfinishedThickness_ = std::max(0, value);
  changed();
}
void TWidgetProgress::setCircleMargin(int value) {
  if (std::max(0, value) == circleMargin_) return;
  circleMargin_ = std::max(0, value);
  changed();
}
void TWidgetProgress::setCircleFillColor(const QColor& color) {
  if (color == circleFillColor_) return;
  circleFillColor_ = color;
  changed();
}
void TWidgetProgress::setUnfinishedColor(const QColor& color) {
  if (color == unfinishedColor_) return;
  unfinishedColor_ = color;
  changed();
}
void TWidgetProgress::setFillColor(const QColor& color) {
  if (color == fillColor_) return;
  fillColor_ = color;
  changed();
}
void TWidgetProgress::setValue(double value) {
  if (std::clamp(value, 0.0, 100.0) == value_) return;
  value_ = std::clamp(value, 0.0, 100.0);
  changed();
}
void TWidgetProgress::setValueIndicator(bool on) {
  if (on == valueIndicator_) return;
  valueIndicator_ = on;
  changed();
}

void TWidgetProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (fillColor_.isValid()) painter.fillRect(rect(), fillColor_);
  const int side = std::min(width(), height());
  // A pen is centred on its path, so half the thicker arc's width is kept free. Both arcs share
  // this centre line: thicknesses 10 and 6 with margin 2 give an inset of 7.
  const int inset = circleMargin_ + std::max(thickness_, unfinishedThickness_) / 2;
  const QRectF circle((width() - side) / 2.0 + inset, (height() - side) / 2.0 + inset,
                      side - 2.0 * inset, side - 2.0 * inset);
  // A widget too small for the ring shows no number either.
  if (circle.width() <= 0) return;
  // Qt counts angles counter-clockwise in sixteenths of a degree.
  const auto drawArc = [&](double from, double to, int width, const QColor& color) {
    if (width <= 0 || color.alpha() == 0 || to == from) return;
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    // Negated because angles here grow clockwise. The default arc from -220 to 40 starts at 3520
    // and spans -4160 sixteenths.
    painter.drawArc(circle, int(std::lround(-from * 16)), int(std::lround(-(to - from) * 16)));
  };
  // At value 50 the default arc splits at -220 + 260 * 0.5 = -90, the top of the ring.
  const double valueEnd = startAngle_ + (endAngle_ - startAngle_) * value_ / 100.0;
  // Drawn first, so that the finished part lies on top where the two meet.
  drawArc(valueEnd, endAngle_, unfinishedThickness_, unfinishedColor_);
  drawArc(startAngle_, valueEnd, thickness_, circleFillColor_);
  // The font's size and colour are plain fields without a setter, so a change to them shows only
  // with the next repaint. A size of 0 or less hides the number, as setPixelSize needs a positive
  // one.
  if (valueIndicator_ && valueFontSize > 0) {
    QFont font = painter.font();
    font.setPixelSize(valueFontSize);
    painter.setFont(font);
    painter.setPen(valueFontColor);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(value_, 'f', 0));
  }
}
