#pragma once
// Distances, speeds, heights and body heights as the ride screen writes them,
// metric or imperial. Pure functions of their arguments: the notification
// processing calls them on the Bluetooth service thread, so they read no
// shared state and no locale ("." is both the decimal mark and, in the whole
// numbers, the thousands separator, as the stored texts have it).

#include <QString>

struct TUnitTexts {
  // The mile the rest of the program converts with (paces, FTP entry).
  static constexpr double kKmPerMile = 1.60973;
  static constexpr double kMetresPerFoot = 0.3048;

  // Cut, not rounded: 2999.9 m is "2.999 m"; from 3000 m "3.0 km"; "3.1 mi".
  static QString getDistanceText(double metres, bool metric);
  static QString getDistanceNumber(double metres, bool metric);
  // km/h, or mph: one decimal.
  static QString getSpeedText(double kmh, bool metric);
  // Whole metres or feet with "." thousands separators.
  static QString getAltitudeText(double metres, bool metric);
  // cm or inches with one decimal.
  static QString getBodyHeightText(double millimetres, bool metric);
  // A number with one decimal, "." as the decimal mark.
  static QString oneDecimal(double value);
};
