/*
 * Holds one fixed colour set per mode and picks a grid cell's colours from the set it is given.
 */
#include "ui/style_colours.h"

TStyleColours TStyleColours::forMode(bool dark) {
  auto c = [](QRgb argb) { return QColor::fromRgba(argb); };
  if (dark) {
    // The values are matched to the members by position, so reordering the struct would swap
    // colours without a compile error.
    return {c(0xFFFFFFFF), c(0xFF272727), c(0xFF343638), c(0xFF272727), c(0xFFFFFFFF),
            c(0xFF41484F), c(0xFF272727), c(0xFF343638), QStringLiteral("_Dark")};
  }
  return {c(0xFF000000), c(0xFFFFFFFF), c(0xFFF0FFF0), c(0xFFFFFFFF), c(0xFFEBEBEB),
          c(0xFFA0A0A0), c(0xFF41484F), c(0xFFA0A0A0), QString()};
}

TCellLook standardCellLook(int row, bool fixedCell, const TStyleColours& colours) {
  TCellLook look;
  if (fixedCell) {
    look.fontColor = colours.gridHeaderFontColor;
    look.fill = colours.gridHeaderColor1;
    look.fillEnd = colours.gridHeaderColor;
    return look;
  }
  look.fontColor = colours.gridFontColor;
  // Row 1 gets the standard colour, row 2 the alternate one.
  look.fill = row % 2 == 1 ? colours.gridStandardColor : colours.gridAlternateColor;
  return look;
}
