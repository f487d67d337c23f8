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

// The shortest decimal digits of value (that read back as it) and the
// decimal exponent of the first.
struct TShortestDigits {
  char digits[20];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

TShortestDigits shortestDigits(double value) {
  TShortestDigits d;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* at = text;
  d.negative = *at == '-';
  if (d.negative) ++at;
  for (; at < end && *at != 'e'; ++at)
    if (*at != '.') d.digits[d.count++] = *at;
  if (at < end && at[1] == '+') ++at;  // from_chars takes a minus only
  std::from_chars(at + 1, end, d.exponent);
  return d;
}

// Rounds d to 15 digits, half up, carrying into the next decade.
void roundToFifteen(TShortestDigits& d) {
  if (d.count <= 15) return;
  const bool up = d.digits[15] >= '5';
  d.count = 15;
  if (!up) return;
  int at = 14;
  while (at >= 0 && d.digits[at] == '9') d.digits[at--] = '0';
  if (at >= 0) {
    ++d.digits[at];
    return;
  }
  d.digits[0] = '1';
  d.count = 1;
  ++d.exponent;
}

// value with 15 significant digits as QString::number(value, 'g', 15) gives
// it, when that has no exponent, into out (room for 32): its length; 0 when
// only Qt's formatting gives the same text. Qt rounds the exact binary
// value; so does rounding its shortest digits (std::to_chars, one call, no
// locale machinery or allocation: a track writes two numbers per point):
// a value whose shortest text has 17 digits has no 16-digit text, so no
// halfway point between two 15-digit texts, within half a unit of its last
// place, and one of 16 digits is the nearest of that length. That leaves
// the 16-digit texts ending in 5, where the exact value decides (Qt rounds
// a true tie away from zero): those are left to Qt. Qt also writes -0 as
// "0", and uses an exponent from 1e15 up and below 1e-4.
int fifteenDigits(double value, char* out) {
  if (!std::isfinite(value)) return 0;
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  TShortestDigits d = shortestDigits(value);
  if (d.count == 16 && d.digits[15] == '5') return 0;
  roundToFifteen(d);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  if (d.exponent < -4 || d.exponent >= 15) return 0;
  char* at = out;
  if (d.negative) *at++ = '-';
  if (d.exponent < 0) {
    *at++ = '0';
    *at++ = '.';
    for (int zero = -1; zero > d.exponent; --zero) *at++ = '0';
    for (int i = 0; i < d.count; ++i) *at++ = d.digits[i];
    return int(at - out);
  }
  const int whole = d.exponent + 1;
  for (int i = 0; i < whole; ++i) *at++ = i < d.count ? d.digits[i] : '0';
  if (d.count > whole) {
    *at++ = '.';
    for (int i = whole; i < d.count; ++i) *at++ = d.digits[i];
  }
  return int(at - out);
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

// Copies Size characters in pieces of a word or less, which the compiler
// copies in place: a call to the library's copy per tag (eight a point)
// costs more than the copying, most of all where every call is checked.
template <std::size_t Size>
void copyPieces(char* out, const char* text) {
  if constexpr (Size >= 8) {
    std::memcpy(out, text, 8);
    copyPieces<Size - 8>(out + 8, text + 8);
  } else if constexpr (Size >= 4) {
    std::memcpy(out, text, 4);
    copyPieces<Size - 4>(out + 4, text + 4);
  } else if constexpr (Size >= 1) {
    *out = *text;
    copyPieces<Size - 1>(out + 1, text + 1);
  }
}

// Copies the characters of a literal to out; the end of them.
template <std::size_t N>
char* put(char* out, const char (&text)[N]) {
  copyPieces<N - 1>(out, text);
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
  return 96 + coordinate(point.lat) + coordinate(point.lon) + 3 * point.heightStr.size() + 40;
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
    out = putText(out, point.heightStr);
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
