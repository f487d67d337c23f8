// Writing route points as a GPX 1.1 track.

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"
#include "model/workout/gpx_list.h"
#include "model/workout/route_math.h"

namespace {

QString indent(int level) { return QString(level * 2, QLatin1Char(' ')); }

// Up to 15 significant digits with "." whatever the locale, never in
// exponent form (the schema's decimal type has none).
QString coordinate(double value) {
  QString text = QString::number(value, 'g', 15);
  if (!text.contains(QLatin1Char('e'))) return text;
  text = QString::number(value, 'f', 15);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

QString gpxStartTag() {
  return QStringLiteral(
      "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns=\"http://www.topografix.com/GPX/1/1\""
      " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd"
      " http://www.garmin.com/xmlschemas/GpxExtensions/v3 http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd"
      " http://www.garmin.com/xmlschemas/TrackPointExtension/v1 http://www.garmin.com/xmlschemas/TrackPointExtensionv1.xsd"
      " http://www.topografix.com/GPX/gpx_style/0/2 http://www.topografix.com/GPX/gpx_style/0/2/gpx_style.xsd\""
      " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\""
      " xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
      " xmlns:gpx_style=\"http://www.topografix.com/GPX/gpx_style/0/2\""
      " version=\"1.1\" creator=\"Spindora\">");
}

}  // namespace

void TGPXRawList::writeFile(const QString& filename) const {
  // The track is named after its file.
  QString base = TFileUtils::removePath(filename);
  if (base.contains(QLatin1Char('.'))) base = TFileUtils::removeSuffix(base);
  const QString name = TStringUtils::replaceSpecialCharactersForXML(base);
  QStringList lines;
  lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << gpxStartTag();
  lines << indent(1) + QStringLiteral("<metadata>")
        << indent(2) + QStringLiteral("<name>") + name + QStringLiteral("</name>")
        << indent(2) + QStringLiteral("<author>")
        << indent(3) + QStringLiteral("<name>Spindora</name>")
        << indent(2) + QStringLiteral("</author>") << indent(1) + QStringLiteral("</metadata>");
  lines << indent(1) + QStringLiteral("<trk>")
        << indent(2) + QStringLiteral("<name>") + name + QStringLiteral("</name>")
        << indent(2) + QStringLiteral("<type>Cycling</type>") << indent(2) + QStringLiteral("<trkseg>");
  for (const auto& point : *this) {
    lines << indent(3) + QStringLiteral("<trkpt lat=\"") + coordinate(point->lat) +
                 QStringLiteral("\" lon=\"") + coordinate(point->lon) + QStringLiteral("\">");
    if (point->height > -9999 && !point->heightStr.isEmpty())
      lines << indent(4) + QStringLiteral("<ele>") + point->heightStr + QStringLiteral("</ele>");
    if (point->time > 0)
      lines << indent(4) + QStringLiteral("<time>") + isoUtcText(point->time, true) +
                   QStringLiteral("</time>");
    lines << indent(3) + QStringLiteral("</trkpt>");
  }
  lines << indent(2) + QStringLiteral("</trkseg>") << indent(1) + QStringLiteral("</trk>")
        << QStringLiteral("</gpx>");
  TFileUtils::writeFile2(filename, lines);
}
