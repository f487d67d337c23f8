/*
 * Measures a text once per pixel size and answers repeated requests from a map.
 */
#include "ui/text_widths.h"

#include <QFontMetricsF>

float TTextWidths::width(const QFont& font, const QString& text) {
  QFont same = font;
  // With the size levelled, fonts differing only in pixel size compare equal and share the map.
  same.setPixelSize(1);
  if (!(same == family)) {
    family = same;
    widths.clear();
  }
  const std::pair<int, QString> key{font.pixelSize(), text};
  if (const auto known = widths.find(key); known != widths.end()) return known->second;
  const auto measured = static_cast<float>(QFontMetricsF(font).horizontalAdvance(text));
  widths.emplace(key, measured);
  return measured;
}
