// Writing route points as a GPX 1.1 track.

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"
#include "model/workout/gpx_list.h"
#include "model/workout/route_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

QString indent(int level) { return QString(level * 2, QLatin1Char(' ')); }

// value with 15 significant digits as QString::number(value, 'g', 15) gives
// it, when that has no exponent, into out (room for 32): its length; 0 when
// only Qt's formatting gives the same text. std::to_chars rounds the same
// exact binary value, and skips the locale machinery and its allocations (a
// track writes two numbers per point). Both round correctly, except that a
// value exactly halfway between two 15-digit texts goes to the even one
// here and away from zero in Qt: such a value has exactly 16 significant
// digits, the last a 5, and is left to Qt. Qt also writes -0 as "0".
int fifteenDigits(double value, char* out) {
  if (!std::isfinite(value)) return 0;
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  char shortest[32];
  const auto exact = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
  char* exponent = std::find(shortest, exact.ptr, 'e');
  const auto digits = std::count_if(shortest, exponent, [](char c) { return c >= '0' && c <= '9'; });
  if (digits == 16 && exponent[-1] == '5') return 0;
  const auto end = std::to_chars(out, out + 32, value, std::chars_format::general, 15);
  if (std::find(out, end.ptr, 'e') != end.ptr) return 0;
  return int(end.ptr - out);
}

// What fifteenDigits leaves to Qt, written out without an exponent.
QString coordinateByQt(double value) {
  QString text = QString::number(value, 'g', 15);
  if (!text.contains(QLatin1Char('e'))) return text;
  text = QString::number(value, 'f', 15);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

// text as UTF-8, as the text file writer encodes a line.
void appendText(QByteArray& bytes, const QString& text) {
  if (!QtPrivate::isAscii(QStringView(text))) {
    bytes += text.toUtf8();
    return;
  }
  const qsizetype at = bytes.size();
  bytes.resize(at + text.size());
  char* out = bytes.data() + at;
  for (const QChar c : text) *out++ = char(c.unicode());
}

// Up to 15 significant digits with "." whatever the locale, never in
// exponent form (the schema's decimal type has none).
void appendCoordinate(QByteArray& bytes, double value) {
  char text[32];
  if (const int length = fifteenDigits(value, text)) bytes.append(text, length);
  else appendText(bytes, coordinateByQt(value));
}

void appendTime(QByteArray& bytes, TDateTime time) {
  char text[24];
  if (const int length = isoUtcChars(time, true, text)) bytes.append(text, length);
  else appendText(bytes, isoUtcText(time, true));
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
  TFileUtils::writeBytes(filename, trackBytes(filename));
}

QByteArray TGPXRawList::trackBytes(const QString& filename) const {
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
  // The points go straight into the file's bytes, a line per element
  // (indented by 6 and 8 spaces): a track of thousands of points makes no
  // text per line first.
  QByteArray bytes = TFileUtils::bytesOfLines(lines);
  bytes.reserve(bytes.size() + 160 * qsizetype(size()) + 64);
  for (const auto& point : *this) {
    bytes += "      <trkpt lat=\"";
    appendCoordinate(bytes, point->lat);
    bytes += "\" lon=\"";
    appendCoordinate(bytes, point->lon);
    bytes += "\">\r\n";
    if (point->height > -9999 && !point->heightStr.isEmpty()) {
      bytes += "        <ele>";
      appendText(bytes, point->heightStr);
      bytes += "</ele>\r\n";
    }
    if (point->time > 0) {
      bytes += "        <time>";
      appendTime(bytes, point->time);
      bytes += "</time>\r\n";
    }
    bytes += "      </trkpt>\r\n";
  }
  bytes += "    </trkseg>\r\n  </trk>\r\n</gpx>\r\n";
  return bytes;
}
