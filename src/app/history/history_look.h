#pragma once
// The two looks of the training page's pictures: light (white ground, black
// text) when the grid colour is white, else dark.

#include <QColor>
#include <QtGlobal>

struct THistoryLook {
  bool light = true;
  QColor gridFontColor = QColor(0xFF000000u);

  // The look the grid colour selects (ARGB; white is the light look).
  static THistoryLook fromGridColor(quint32 gridStandardColor, quint32 gridFontColor) {
    return {gridStandardColor == 0xFFFFFFFFu, QColor::fromRgba(gridFontColor)};
  }
  QColor background() const { return light ? QColor(0xFFFFFFFFu) : QColor(0xFF272727u); }
  QColor outline() const { return light ? QColor(0xFF000000u) : QColor(0xFF272727u); }
  QColor text() const { return light ? QColor(0xFF000000u) : QColor(0xFFFFFFFFu); }
};
