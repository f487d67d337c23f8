#pragma once
// The colours the program sets itself for a light or a dark style: the
// grids' colours and the suffix of the pictures that have a dark variant.
// A style is dark unless its name is empty or "light" in any case.

#include <QColor>
#include <QString>

struct TStyleColours {
  QColor gridFontColor;
  QColor gridStandardColor;
  QColor gridAlternateColor;
  QColor gridBackgroundColor;
  QColor gridHeaderFontColor;
  QColor gridSelectionColor;
  QColor gridHeaderColor;
  QColor gridHeaderColor1;
  QString bitmapSuffix;

  static TStyleColours forMode(bool dark);
};

// The look of one cell of a plain grid: header cells a gradient, data rows
// alternating from the standard colour (row 0 is the header).
struct TCellLook {
  QColor fontColor;
  QColor fill;       // solid fill, or the gradient's start for a header cell
  QColor fillEnd;    // the gradient's end; invalid for a solid fill
  int borderWidth = 0;
};
TCellLook standardCellLook(int row, bool fixedCell, const TStyleColours& colours);

// The standard row height of the window's grids.
constexpr int getGridRowHeight() { return 25; }
