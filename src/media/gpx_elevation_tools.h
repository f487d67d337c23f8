#pragma once
// The debug page's GPX file tool: copies the heights of a second recording
// of the same route into a first one, line by line ("<ele>" lines in
// order), and writes the result beside the first file as "_recalc.gpx".

#include <QString>
#include <QStringList>

class TGpxElevationTools {
public:
  // Every "<ele>" line of first replaced by the next "<ele>" line of second;
  // once second has none left, the rest stay as they are.
  static QStringList copyHeights(const QStringList& first, const QStringList& second);
  // "ride.gpx" -> "ride_recalc.gpx"; an archive "ride.gpx.zip" is written
  // unpacked, as "ride_recalc.gpx".
  static QString recalcName(const QString& first);
  // Reads both files (".gpx" or ".gpx.zip"), writes the copy; the name
  // written. Throws std::exception when a file cannot be read or written.
  static QString copyHeightsFile(const QString& first, const QString& second);
};
