/*
 * Merges the heights of one GPX recording into another as plain text lines, without parsing the
 * XML. The file entry point reads both inputs, passes them through the line copier and writes the
 * result under a name derived from the first.
 */
#include "media/gpx_elevation_tools.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"

#include <stdexcept>

QStringList TGpxElevationTools::copyHeights(const QStringList& first, const QStringList& second) {
  QStringList out = first;
  int next = 0;
  for (QString& line : out) {
    if (!line.contains("<ele>")) continue;
    while (next < second.size() && !second[next].contains("<ele>")) ++next;
    if (next >= second.size()) break;
    line = second[next++];
  }
  return out;
}

QString TGpxElevationTools::recalcName(const QString& first) {
  QString name = first;
  if (name.endsWith(".zip", Qt::CaseInsensitive)) name.chop(4);
  // The search ignores case and the ending is written anew: "ride.GPX.zip" becomes "ride.GPX",
  // then "ride_recalc.gpx". A name without ".gpx" gets the ending appended, so "tour.zip" gives
  // "tour_recalc.gpx".
  const int at = name.indexOf(".gpx", 0, Qt::CaseInsensitive);
  if (at >= 0) name.replace(at, 4, "_recalc.gpx");
  else name += "_recalc.gpx";
  return name;
}

namespace {

QStringList gpxToolLines(const QString& filename) {
  // Archives are unpacked with the reader's size limit.
  const std::optional<QStringList> lines = TFileUtils::readFileUTF8FromZip(filename);
  if (!lines) throw std::runtime_error(("cannot read " + filename).toStdString());
  return *lines;
}

}  // namespace

QString TGpxElevationTools::copyHeightsFile(const QString& first, const QString& second) {
  const QStringList result = copyHeights(gpxToolLines(first), gpxToolLines(second));
  const QString target = recalcName(first);
  TFileUtils::writeFile2(target, result);
  mlog::info("GPX heights copied to " + target);
  return target;
}
