#pragma once
// Whether a text is readable where it stands, as the rider sees it: the
// page drawn with its children, cut to the text's place; the most frequent
// colour there is the background, the one farthest from it the text.

#include "ride_window_rig.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>

// Luminance as the contrast rule defines it, from 0 (black) to 1 (white).
inline double luminanceOf(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The contrast within place (in the page's coordinates) of the page drawn.
inline double contrastOnPage(QWidget& page, const QRect& place) {
  const QImage shot = page.grab(place).toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first;
  const double lb = luminanceOf(background);
  double best = 1;
  for (const auto& entry : counts) {
    const double lc = luminanceOf(entry.first);
    best = std::max(best, (std::max(lb, lc) + 0.05) / (std::min(lb, lc) + 0.05));
  }
  return best;
}

// The contrast of a label's text on the page.
inline double labelContrastOnPage(const TWindowView& view, const char* page, const char* label) {
  auto* pageWidget = view.find<QWidget>(page);
  auto* labelWidget = view.find<QWidget>(label);
  if (!pageWidget || !labelWidget) return 0;
  return contrastOnPage(*pageWidget, QRect(labelWidget->mapTo(pageWidget, QPoint(0, 0)), labelWidget->size()));
}
