/*
 * Converts metric values to the chosen unit and writes them as text. Non-finite input is turned
 * into 0 on every path, and distances are cut to the shown digit while the other values are
 * rounded.
 */
#include "app/display/unit_texts.h"

#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"

#include <cmath>

namespace {

// NaN and infinity must go before the casts to whole numbers, which are undefined for them.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

QString TUnitTexts::oneDecimal(double value) { return QString::number(finiteOrZero(value), 'f', 1); }

QString TUnitTexts::getDistanceNumber(double metres, bool metric) {
  metres = finiteOrZero(metres);
  // Cuts to tenths of a mile: 5000 m is 31.06 tenths, cut to 31 and shown as 3.1.
  if (!metric) return oneDecimal(std::trunc(metres / kKmPerMile / 100) / 10);
  if (metres < 3000) return TStringUtils::IntToStrFormated(static_cast<qint64>(std::trunc(metres)));
  return oneDecimal(std::trunc(metres / 100) / 10);  // 12345 m: 12.3 km
}

QString TUnitTexts::getDistanceText(double metres, bool metric) {
  const QString number = getDistanceNumber(metres, metric);
  if (!metric) return number + " mi";
  // The limit must match the one in getDistanceNumber, or the number gets the wrong unit.
  return number + (finiteOrZero(metres) < 3000 ? " m" : " km");
}

QString TUnitTexts::getSpeedText(double kmh, bool metric) {
  return oneDecimal(metric ? kmh : kmh / kKmPerMile);
}

QString TUnitTexts::getAltitudeText(double metres, bool metric) {
  const double value = finiteOrZero(metric ? metres : metres / kMetresPerFoot);
  return TStringUtils::IntToStrFormated(TIntegerUtils::roundEven(value));
}

QString TUnitTexts::getBodyHeightText(double millimetres, bool metric) {
  return oneDecimal(metric ? millimetres / 10 : millimetres / 25.4);
}
