// Writing route points as a GPX 1.1 track.

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"
#include "model/workout/gpx_list.h"
#include "model/workout/route_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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

// Copies the characters of a literal to out; the end of them.
template <std::size_t N>
char* put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// Up to 15 significant digits with "." whatever the locale, never in
// exponent form (the schema's decimal type has none).
char* putCoordinate(char* out, double value) {
  if (const int length = fifteenDigits(value, out)) return out + length;
  const QByteArray text = coordinateByQt(value).toUtf8();
  std::memcpy(out, text.constData(), std::size_t(text.size()));
  return out + text.size();
}

// text as UTF-8, as the text file writer encodes a line (at most three
// bytes per character of text).
char* putText(char* out, const QString& text) {
  if (!QtPrivate::isAscii(QStringView(text))) {
    const QByteArray utf8 = text.toUtf8();
    std::memcpy(out, utf8.constData(), std::size_t(utf8.size()));
    return out + utf8.size();
  }
  for (const QChar c : text) *out++ = char(c.unicode());
  return out;
}

char* putTime(char* out, TDateTime time) {
  if (const int length = isoUtcChars(time, true, out)) return out + length;
  const QString text = isoUtcText(time, true);
  return putText(out, text);
}

// The most a point's lines can take: the tags, two coordinates (at most 32
// characters, or up to 330 for a value Qt writes out in full), the height's
// text in UTF-8 and a time.
qsizetype longestPointBytes(const TGPXRawData& point) {
  const auto coordinate = [](double value) -> qsizetype {
    return std::isfinite(value) && std::fabs(value) < 1e15 ? 32 : 330;
  };
  return 96 + coordinate(point.lat) + coordinate(point.lon) + point.heightStr.utf8Room() + 40;
}

// One point's lines into out; their length.
qsizetype writePoint(const TGPXRawData& point, char* out) {
  char* const start = out;
  out = put(out, "      <trkpt lat=\"");
  out = putCoordinate(out, point.lat);
  out = put(out, "\" lon=\"");
  out = putCoordinate(out, point.lon);
  out = put(out, "\">\r\n");
  if (point.height > -9999 && !point.heightStr.isEmpty()) {
    out = put(out, "        <ele>");
    out = point.heightStr.putUtf8(out);
    out = put(out, "</ele>\r\n");
  }
  if (point.time > 0) {
    out = put(out, "        <time>");
    out = putTime(out, point.time);
    out = put(out, "</time>\r\n");
  }
  out = put(out, "      </trkpt>\r\n");
  return out - start;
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
  // text per line, and no number a text of its own. Room for the longest
  // lines every point can take is made once, and what they did not take is
  // given back at the end.
  QByteArray bytes = TFileUtils::bytesOfLines(lines);
  static constexpr char kEnd[] = "    </trkseg>\r\n  </trk>\r\n</gpx>\r\n";
  const qsizetype head = bytes.size();
  qsizetype room = head + qsizetype(sizeof kEnd);
  for (const auto& point : *this) room += longestPointBytes(*point);
  bytes.resize(room);
  char* out = bytes.data() + head;
  for (const auto& point : *this) out += writePoint(*point, out);
  out = put(out, kEnd);
  bytes.resize(out - bytes.constData());
  return bytes;
}
