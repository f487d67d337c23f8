#pragma once
// Lines, rectangles and aligned, wrapped or rotated texts on a painter (the
// training chart, media drawings). Each function sets the painter's pen and
// brush as it needs and leaves them so. Main thread only.
//
// Text boxes are placed around an anchor point (x, y):
//   horizontal Center: x - w/2 .. x + w/2, Leading: x .. x + w,
//              Trailing: x - w .. x;
//   vertical   Center: y - h/2 .. y + h/2, Leading: y - h .. y (above),
//              Trailing: y .. y + h (below).

#include <QRectF>
#include <QString>
#include <Qt>

class QPainter;

enum class TTextAlign { Center, Leading, Trailing };

class TDrawUtils {
public:
  TDrawUtils() = delete;

  // color and fillColor are 32-bit ARGB values (0xAARRGGBB).
  static void drawLine(QPainter& canvas, double x1, double y1, double x2, double y2,
                       double thickness, quint32 color, Qt::PenStyle dash, bool withGlow);
  static void drawRect(QPainter& canvas, double x, double y, double w, double h, quint32 color,
                       quint32 fillColor, Qt::PenStyle dash);
  // w = -1: the measured width of S.
  static void drawText(QPainter& canvas, double x, double y, double w, quint32 color,
                       TTextAlign hAlign, TTextAlign vAlign, const QString& S);
  // Sets the painter's font size (pixels) first and leaves it so; a text
  // wider than maxWidth wraps into Ceil(w / maxWidth) lines of 1.25 times
  // the text height, maxWidth wide.
  static void drawText2(QPainter& canvas, double x, double y, double w, double maxWidth,
                        double fontSize, quint32 color, TTextAlign hAlign, TTextAlign vAlign,
                        const QString& S);
  // S rotated by angle degrees around (x, y); at exactly 270 degrees x moves
  // right by (xw - text height * 0.25) / 2, xw being the width of the area
  // the vertical text belongs to.
  static void drawRotatedText(QPainter& canvas, double x, double y, double xw, double angle,
                              quint32 color, TTextAlign hAlign, TTextAlign vAlign,
                              const QString& S);

  struct TTextBox {
    QRectF rect;
    bool wrapped = false;
  };
  // The box of a text w wide and h high around (x, y); with maxWidth above 0
  // and w above it, the wrapped box.
  static TTextBox placeText(double x, double y, double w, double h, double maxWidth,
                            TTextAlign hAlign, TTextAlign vAlign);
  // The box drawRotatedText fills, around the origin before rotating.
  static QRectF rotatedTextBox(double tw, double th, TTextAlign hAlign, TTextAlign vAlign);
};
