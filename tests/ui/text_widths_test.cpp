#include "ui/text_widths.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

float measured(const QFont& font, const QString& text) {
  return static_cast<float>(QFontMetricsF(font).horizontalAdvance(text));
}

// What is remembered is what the font draws: the same caption again, at
// another size, in another weight or family, always the font's own width.
TEST(TextWidths, EveryAnswerIsTheFontsOwnWidth) {
  TTextWidths widths;
  QFont font;
  font.setPixelSize(12);
  QFont larger = font;
  larger.setPixelSize(20);
  QFont bold = font;
  bold.setBold(true);
  QFont mono = font;
  mono.setFamily("monospace");
  mono.setStyleHint(QFont::Monospace);
  const QString caption = "Video-Fullscreen on";
  for (int pass = 0; pass < 2; ++pass)
    for (const QFont& f : {font, larger, bold, font, mono, bold})
      for (const QString& text : {caption, QString("Workouts"), QString()})
        EXPECT_EQ(widths.width(f, text), measured(f, text))
            << text.toStdString() << " at " << f.toString().toStdString() << " pass " << pass;
  EXPECT_GT(widths.width(larger, caption), widths.width(font, caption));
}

}  // namespace
