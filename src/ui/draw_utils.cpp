/*
 * Draws lines, rectangles and plain, wrapped or rotated text with a QPainter, colours given as
 * ARGB numbers. The text calls measure with the painter's font, compute a box around an anchor
 * point from the two alignments, then draw into it. Pen, brush, opacity and font changes stay on
 * the painter afterwards, so the order of calls matters.
 */
#include "ui/draw_utils.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

int hFlag(TTextAlign align) {
  switch (align) {
    case TTextAlign::Leading: return Qt::AlignLeft;
    case TTextAlign::Trailing: return Qt::AlignRight;
    case TTextAlign::Center: break;
  }
  return Qt::AlignHCenter;
}

int vFlag(TTextAlign align) {
  switch (align) {
    case TTextAlign::Leading: return Qt::AlignTop;
    case TTextAlign::Trailing: return Qt::AlignBottom;
    case TTextAlign::Center: break;
  }
  return Qt::AlignVCenter;
}

// Start of a span of length size placed at anchor; before/after name where
// Leading and Trailing put the span's start relative to the anchor.
double spanStart(double anchor, double size, TTextAlign align, double leading, double trailing) {
  switch (align) {
    case TTextAlign::Leading: return anchor + leading * size;
    case TTextAlign::Trailing: return anchor + trailing * size;
    case TTextAlign::Center: break;
  }
  return anchor - size / 2;
}

// Pen and brush for filling text: solid, 1 wide, full opacity.
void textColours(QPainter& canvas, quint32 color) {
  // fromRgba keeps the alpha byte, which a QColor built straight from the number would drop.
  const QColor c = QColor::fromRgba(color);
  canvas.setPen(QPen(c, 1, Qt::SolidLine));
  canvas.setBrush(c);
  canvas.setOpacity(1.0);
}

void fillText(QPainter& canvas, double x, double y, double w, double maxWidth, quint32 color,
              TTextAlign hAlign, TTextAlign vAlign, const QString& S) {
  const QFontMetricsF metrics(canvas.font());
  // A width of -1 means measure the text; any other value is taken as given.
  const double width = w == -1 ? metrics.horizontalAdvance(S) : w;
  const auto box = TDrawUtils::placeText(x, y, width, metrics.height(), maxWidth, hAlign, vAlign);
  textColours(canvas, color);
  const int flags = hFlag(hAlign) | vFlag(vAlign) | (box.wrapped ? Qt::TextWordWrap : 0);
  canvas.drawText(box.rect, flags, S);
}

}  // namespace

// Example: w 250, h 20 and maxWidth 100 make ceil(2.5) = 3 lines, so h becomes 3 * 1.25 * 20 = 75
// and w 100. With y 200 and vertical Leading the box runs from 125 to 200. A maxWidth of 0 turns
// wrapping off.
TDrawUtils::TTextBox TDrawUtils::placeText(double x, double y, double w, double h,
                                           double maxWidth, TTextAlign hAlign,
                                           TTextAlign vAlign) {
  TTextBox box;
  if (maxWidth > 0 && w > maxWidth) {
    h = std::ceil(w / maxWidth) * 1.25 * h;
    w = maxWidth;
    box.wrapped = true;
  }
  // Leading: right of the anchor but above it; Trailing: left of it but below.
  box.rect = QRectF(spanStart(x, w, hAlign, 0, -1), spanStart(y, h, vAlign, -1, 0), w, h);
  return box;
}

// The anchor is the origin, because drawRotatedText moves the painter there. Leading runs below
// the anchor here and Trailing above it, the reverse of placeText's vertical rule.
QRectF TDrawUtils::rotatedTextBox(double tw, double th, TTextAlign hAlign, TTextAlign vAlign) {
  return QRectF(spanStart(0, tw, hAlign, 0, -1), spanStart(0, th, vAlign, 0, -1), tw, th);
}

void TDrawUtils::drawLine(QPainter& canvas, double x1, double y1, double x2, double y2,
                          double thickness, quint32 color, Qt::PenStyle dash, bool withGlow) {
  canvas.setPen(QPen(QColor::fromRgba(color), withGlow ? thickness * 2 : thickness, dash));
  canvas.setOpacity(1.0);
  canvas.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void TDrawUtils::drawRect(QPainter& canvas, double x, double y, double w, double h,
                          quint32 color, quint32 fillColor, Qt::PenStyle dash) {
  // The outline keeps the width of the pen last set, so an earlier drawLine or text call decides
  // it.
  QPen pen(QColor::fromRgba(color), canvas.pen().widthF(), dash);
  pen.setJoinStyle(Qt::MiterJoin);  // square corners
  canvas.setPen(pen);
  canvas.setBrush(QColor::fromRgba(fillColor));
  canvas.setOpacity(1.0);
  canvas.drawRect(QRectF(x, y, w, h));
}

void TDrawUtils::drawText(QPainter& canvas, double x, double y, double w, quint32 color,
                          TTextAlign hAlign, TTextAlign vAlign, const QString& S) {
  fillText(canvas, x, y, w, 0, color, hAlign, vAlign, S);
}

void TDrawUtils::drawText2(QPainter& canvas, double x, double y, double w, double maxWidth,
                           double fontSize, quint32 color, TTextAlign hAlign, TTextAlign vAlign,
                           const QString& S) {
  QFont font = canvas.font();
  // At least 1, as QFont refuses a pixel size of 0 or less; 12.5 gives 13.
  font.setPixelSize(std::max(1, int(std::lround(fontSize))));
  canvas.setFont(font);
  fillText(canvas, x, y, w, maxWidth, color, hAlign, vAlign, S);
}

void TDrawUtils::drawRotatedText(QPainter& canvas, double x, double y, double xw, double angle,
                                 quint32 color, TTextAlign hAlign, TTextAlign vAlign,
                                 const QString& S) {
  const QFontMetricsF metrics(canvas.font());
  const double tw = metrics.horizontalAdvance(S);
  const double th = metrics.height();
  // For text reading upwards, x moves into a strip xw wide: xw 40 and th 20 add (40 - 20 * 0.25) *
  // 0.5 = 17.5.
  if (angle == 270) x += (xw - th * 0.25) * 0.5;
  const QRectF box = rotatedTextBox(tw, th, hAlign, vAlign);
  const QTransform saved = canvas.worldTransform();
  // Move first, then turn, so that the text turns about the anchor and not about the painter's
  // origin.
  canvas.translate(x, y);
  canvas.rotate(angle);
  textColours(canvas, color);
  canvas.drawText(box, hFlag(hAlign) | vFlag(vAlign), S);
  canvas.setWorldTransform(saved);
}
