// Drawing helpers: where text boxes go around their anchor, wrapping, the
// state they leave on the painter, rotated text, and the ramp block.

#include "ui/draw_utils.h"
#include "ui/simple_polygon.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Colours are 0xAARRGGBB. The alpha byte must be FF, because ink() compares whole pixel values.
constexpr quint32 kWhite = 0xFFFFFFFF;
constexpr quint32 kBlack = 0xFF000000;

// The fill is needed because a new QImage starts with undefined pixels, which ink() would count as
// drawn.
QImage canvasImage(int w = 800, int h = 600) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

// The smallest rectangle holding every pixel that is not white.
QRect ink(const QImage& image) {
  // Starts null, and uniting a null rectangle with a pixel gives that pixel. An image with nothing
  // drawn therefore returns a null rectangle.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kWhite) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// A size in pixels, not points, keeps the text height independent of the screen's resolution.
QFont testFont() {
  QFont font;
  font.setPixelSize(20);
  return font;
}

TEST(DrawUtils, TextBoxesAroundTheAnchor) {
  using A = TTextAlign;
  struct TCase {
    A h;
    A v;
    QRectF box;
  };
  // Anchor (500, 300), a text 100 wide and 20 high.
  const std::vector<TCase> cases = {
      {A::Center, A::Center, QRectF(450, 290, 100, 20)},
      {A::Leading, A::Center, QRectF(500, 290, 100, 20)},
      {A::Trailing, A::Center, QRectF(400, 290, 100, 20)},
      {A::Center, A::Leading, QRectF(450, 280, 100, 20)},   // above the anchor
      {A::Center, A::Trailing, QRectF(450, 300, 100, 20)},  // below it
      {A::Leading, A::Leading, QRectF(500, 280, 100, 20)},
      {A::Trailing, A::Trailing, QRectF(400, 300, 100, 20)},
  };
  for (const TCase& c : cases) {
    // The fifth argument is the width limit, and 0 means none, so a text 100 wide stays on one
    // line. Horizontal Leading starts the box at the anchor, while vertical Leading ends it there:
    // 300 - 20 = 280.
    const auto placed = TDrawUtils::placeText(500, 300, 100, 20, 0, c.h, c.v);
    EXPECT_EQ(placed.rect, c.box) << int(c.h) << "/" << int(c.v);
    EXPECT_FALSE(placed.wrapped);
  }
}

TEST(DrawUtils, WideTextWrapsIntoLinesOfOneAndAQuarterHeight) {
  // 250 / 100 = 2.5 is rounded up to 3 lines, and the box takes the limit as its width.
  const auto wrapped =
      TDrawUtils::placeText(0, 0, 250, 20, 100, TTextAlign::Leading, TTextAlign::Trailing);
  EXPECT_TRUE(wrapped.wrapped);
  EXPECT_EQ(wrapped.rect, QRectF(0, 0, 100, 75));  // 3 lines * 1.25 * 20
  // A text exactly as wide as the limit still fits, and its height stays 20 without the 1.25 line
  // factor.
  const auto fits =
      TDrawUtils::placeText(0, 0, 100, 20, 100, TTextAlign::Leading, TTextAlign::Trailing);
  EXPECT_FALSE(fits.wrapped);
  EXPECT_EQ(fits.rect, QRectF(0, 0, 100, 20));
}

TEST(DrawUtils, DrawnTextStaysInsideItsBox) {
  QImage image = canvasImage();
  {
    // The inner block ends the painter before ink() reads the image.
    QPainter canvas(&image);
    canvas.setFont(testFont());
    TDrawUtils::drawText(canvas, 500, 300, 100, kBlack, TTextAlign::Trailing,
                         TTextAlign::Trailing, "Watt");
    EXPECT_EQ(canvas.pen().color(), QColor(Qt::black));
    EXPECT_EQ(canvas.brush().color(), QColor(Qt::black));
  }
  const QRect drawn = ink(image);
  ASSERT_FALSE(drawn.isNull());
  // Trailing puts the right edge of the box on the anchor, so it runs from 500 - 100 = 400 to 500.
  EXPECT_GE(drawn.left(), 400);
  EXPECT_LE(drawn.right(), 500);
  EXPECT_GE(drawn.top(), 300);  // Trailing: below the anchor
  EXPECT_GE(drawn.right(), 490);  // right-aligned in its box

  // w = -1 measures the text: centred on x, its ink spans about its width.
  QImage measured = canvasImage();
  {
    QPainter canvas(&measured);
    canvas.setFont(testFont());
    TDrawUtils::drawText(canvas, 400, 300, -1, kBlack, TTextAlign::Center, TTextAlign::Leading,
                         "Heart rate");
  }
  const QRect centred = ink(measured);
  const double width = QFontMetricsF(testFont()).horizontalAdvance("Heart rate");
  // The tolerances allow for the blank space beside the outer glyphs, which belongs to the advance
  // width but leaves no ink.
  EXPECT_NEAR(centred.center().x(), 400, 3);
  EXPECT_NEAR(centred.width(), width, 4);
  EXPECT_LE(centred.bottom(), 300);  // Leading: above the anchor
}

TEST(DrawUtils, DrawText2WrapsAndKeepsItsFontSize) {
  QImage image = canvasImage();
  QPainter canvas(&image);
  canvas.setFont(testFont());
  const QString text = "one two three four five six seven eight";
  // The -1 has the text measured, 120 limits its width and 16 replaces the painter's font size of
  // 20. The new size is still set after the call.
  TDrawUtils::drawText2(canvas, 100, 100, -1, 120, 16, kBlack, TTextAlign::Leading,
                        TTextAlign::Trailing, text);
  EXPECT_EQ(canvas.font().pixelSize(), 16);
  canvas.end();
  const QRect drawn = ink(image);
  EXPECT_GE(drawn.left(), 100);
  // 100 + 120 = 220, the anchor plus the width limit.
  EXPECT_LE(drawn.right(), 220);  // no wider than maxWidth
  EXPECT_GT(drawn.height(), 2 * QFontMetricsF(canvas.font()).height() - 1);  // several lines
}

TEST(DrawUtils, LinesAndRectangles) {
  QImage image = canvasImage(100, 100);
  {
    QPainter canvas(&image);
    TDrawUtils::drawLine(canvas, 10, 50, 90, 50, 2, 0xFFFF0000, Qt::SolidLine, true);
    EXPECT_DOUBLE_EQ(canvas.pen().widthF(), 4);  // glow doubles the thickness
    EXPECT_EQ(canvas.pen().color(), QColor(Qt::red));
  }
  int thick = 0;
  // Counts down the column through the middle of the line. Only pure red counts, so a blended edge
  // pixel would lower the sum.
  for (int y = 0; y < 100; ++y) thick += image.pixel(50, y) == 0xFFFF0000 ? 1 : 0;
  EXPECT_EQ(thick, 4);

  QImage rect = canvasImage(100, 100);
  {
    QPainter canvas(&rect);
    // The outline colour comes before the fill. The rectangle spans x 20 to 60 and y 20 to 50, so
    // the probe at x = 70 lies outside it.
    TDrawUtils::drawRect(canvas, 20, 20, 40, 30, 0xFF0000FF, 0xFF00FF00, Qt::SolidLine);
    EXPECT_EQ(canvas.brush().color(), QColor(Qt::green));  // left as set
    EXPECT_EQ(canvas.pen().color(), QColor(Qt::blue));
  }
  EXPECT_EQ(rect.pixel(40, 35), 0xFF00FF00u);  // filled
  EXPECT_EQ(rect.pixel(20, 35), 0xFF0000FFu);  // outlined
  EXPECT_EQ(rect.pixel(70, 35), kWhite);
}

TEST(DrawUtils, RotatedText) {
  using A = TTextAlign;
  // The box is relative to the anchor as origin. Unlike in placeText, vertical Leading here starts
  // at the anchor and runs down, and Trailing ends at it.
  EXPECT_EQ(TDrawUtils::rotatedTextBox(80, 20, A::Center, A::Center), QRectF(-40, -10, 80, 20));
  EXPECT_EQ(TDrawUtils::rotatedTextBox(80, 20, A::Leading, A::Leading), QRectF(0, 0, 80, 20));
  EXPECT_EQ(TDrawUtils::rotatedTextBox(80, 20, A::Trailing, A::Trailing),
            QRectF(-80, -20, 80, 20));

  // Each call draws on a fresh image, so the ink of one angle never mixes with that of another.
  const auto draw = [](double angle, double xw) {
    QImage image = canvasImage(600, 600);
    QPainter canvas(&image);
    canvas.setFont(testFont());
    TDrawUtils::drawRotatedText(canvas, 200, 300, xw, angle, kBlack, A::Center, A::Center,
                                "Cadence 90");
    EXPECT_TRUE(canvas.worldTransform().isIdentity());  // restored
    canvas.end();
    return ink(image);
  };
  const QRect flat = draw(0, 0);
  const QRect upright = draw(90, 0);
  EXPECT_GT(flat.width(), flat.height());
  EXPECT_GT(upright.height(), upright.width());  // turned on its side
  EXPECT_NEAR(upright.center().y(), 300, 3);     // around the anchor
  // At exactly 270 degrees the text moves right by half the area's width.
  const QRect narrow = draw(270, 0);
  const QRect wide = draw(270, 200);
  // Text and angle are the same in both, so only the shift differs: 200 / 2 - 0 = 100.
  EXPECT_EQ(wide.left() - narrow.left(), 100);
}

TEST(SimplePolygon, RampPoints) {
  // The outline runs from the bottom left corner up, across and down, then repeats its first point
  // to close. An end height of 50 puts the right corner at y = 100 - 50 = 50.
  const QRectF rect(0, 0, 100, 100);
  EXPECT_EQ(TSimplePolygon::rampPoints(rect, 100, 100),
            QPolygonF({{0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}}));  // a rectangle
  EXPECT_EQ(TSimplePolygon::rampPoints(rect, 100, 50),
            QPolygonF({{0, 100}, {0, 0}, {100, 50}, {100, 100}, {0, 100}}));  // half as high
}

TEST(SimplePolygon, PaintsARampStandingOnTheBottomLine) {
  TSimplePolygon ramp;
  ramp.resize(100, 100);
  ramp.setFill(QColor(Qt::red));
  // Without a pen the probed pixels can only hold the fill colour.
  ramp.setStroke(Qt::NoPen);
  ramp.setHeightEnd(50);
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  ramp.render(&image);
  // The slope falls from y = 0 on the left to 50 on the right. At x = 5 it is at about 2.5, so y =
  // 5 is just inside; at x = 95 it is at about 47.5, so 75 is inside and 30 is above.
  EXPECT_EQ(image.pixel(5, 5), 0xFFFF0000u);    // left edge: full height
  EXPECT_EQ(image.pixel(95, 75), 0xFFFF0000u);  // right edge: lower half
  EXPECT_EQ(qAlpha(image.pixel(95, 30)), 0);    // above the ramp: nothing
}

}  // namespace
