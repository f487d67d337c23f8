// Platform variants of a stored TCX file, worked on its text lines, and the
// speed diagnostics of a TCX file.

#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"
#include "model/training/tcx_export.h"
#include "model/training/training.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// ISO 8601 UTC text as milliseconds since the Unix epoch; -1 when unreadable.
qint64 parseUtc(const QString& text) {
  QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!dt.isValid()) return -1;
  return dt.toMSecsSinceEpoch();
}

// A filled gap writes one time per second: built from the digits, not by a
// date-time and a format pattern per point.
QString utcText(qint64 ms) { return TDateTimeUtils::isoUtcText(ms, true); }

QString replaceFirst(const QString& text, const QString& from, const QString& to) {
  QString out = text;
  const int at = out.indexOf(from);
  if (at >= 0) out.replace(at, from.size(), to);
  return out;
}

// The line with the text between its first ">" and the next "<" replaced.
QString withValue(const QString& line, const QString& value) {
  const int gt = line.indexOf('>');
  const int lt = line.indexOf('<', gt + 1);
  if (gt < 0 || lt < 0) return line;
  return line.left(gt + 1) + value + line.mid(lt);
}

double distanceOf(const QString& line, const TFormatSettings& fs) {
  try {
    return TStringUtils::strToFloat(TStringUtils::getXMLValue(line), fs);
  } catch (const std::exception&) {
    return -9999;
  }
}

}  // namespace

QStringList TTcxExport::trainingPeaksLines(const QStringList& lines) {
  QStringList out;
  bool resting = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.contains(u"<Intensity>")) resting = line.contains(u"<Intensity>Resting</Intensity>");
    // A resting trackpoint that holds only its time says nothing.
    if (resting && line.contains(u"<Trackpoint>") && i + 2 < lines.size() &&
        lines[i + 2].contains(u"</Trackpoint>")) {
      i += 2;
      continue;
    }
    out << line;
  }
  return out;
}

namespace {
// Gaps up to ten minutes are filled second by second; a longer one (a day
// between two points) would give millions of trackpoints and stays open.
constexpr qint64 kLongestFilledGapMs = 10 * 60 * 1000;
// A time a little before the previous one moves the later points behind it;
// one further back is a damaged stamp.
constexpr qint64 kLargestShiftMs = 2000;
}  // namespace

namespace {

// The gap filling, into out: a list of lines (TLineOut) or the bytes of the
// file (TByteOut), which a filled gap of ten minutes needs no text per
// second for.
template <class TOut>
void fillTimeGapsInto(const QStringList& lines, const TFormatSettings& fs, bool& filled, TOut& out) {
  filled = false;
  double a = -9999;
  qint64 c = 0;       // time of the last trackpoint, ms since the epoch
  qint64 shift = 0;   // ms that later times are moved by
  bool active = true;
  QStringList templ;  // the closing lines of the previous trackpoint
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.contains(u"<Intensity>Active</Intensity>")) active = true;
    if (line.contains(u"<Intensity>Resting</Intensity>")) active = false;
    if (line.contains(u"<Lap>")) {
      a = -9999;
      c = 0;
      templ.clear();
    }
    if (line.contains(u"<Lap ") && line.contains(u"StartTime") && shift > 0) {
      const QString start = TStringUtils::getXMLAttr(line, "StartTime");
      const qint64 ms = parseUtc(start);
      if (ms >= 0) line.replace(start, utcText(ms + shift));
    }
    out.line(line);
    if (!line.contains(u"<Trackpoint>")) continue;

    qint64 time = 0;
    bool collecting = false;
    QStringList next;
    for (++i; i < lines.size(); ++i) {
      QString inner = lines[i];
      if (inner.contains(u"<DistanceMeters>")) a = distanceOf(inner, fs);
      if (!collecting && (inner.contains(u"<Cadence>") || inner.contains(u"<HeartRateBpm>") ||
                          inner.contains(u"<Extensions>")))
        collecting = true;
      if (collecting) next << inner;
      if (inner.contains(u"<Time>")) {
        time = parseUtc(TStringUtils::getXMLValue(inner));
        if (time >= 0) {
          if (shift > 0) time += shift;
          if (time < c && c - time > kLargestShiftMs) {
            // A stamp far before the previous one is damaged: it stays as
            // it is, and neither moves the later points nor opens a gap.
            time = -1;
          } else {
            if (time < c) {
              shift = c - time;
              time = c;
            }
            inner = withValue(inner, utcText(time));
          }
        }
        if (c > 0 && time - c >= 2000 && time - c <= kLongestFilledGapMs) {
          double o = -9999;
          for (int j = i + 1; j < lines.size() && !lines[j].contains(u"</Trackpoint>"); ++j)
            if (lines[j].contains(u"<DistanceMeters>")) o = distanceOf(lines[j], fs);
          const qint64 gap = time - c;
          const double step = std::nearbyint(double(gap) / double(gap / 1000));
          const double increment =
              a > -1 && o > -1 && o > a && gap > 0 ? step / double(gap) * (o - a) : 0;
          // Every filled point ends with the same lines.
          const auto closing = out.closingOf(templ);
          while (time - c > 1999) {
            c += qint64(step);
            // Each filled line is built in one piece.
            out.filledTime(c);
            if (active && a > -1) {
              a += increment;
              out.filledDistance(a, fs);
            }
            out.closing(closing);
          }
          filled = true;
        }
        templ.clear();
      }
      out.line(inner);
      if (inner.contains(u"</Trackpoint>")) {
        if (time > 0) c = time;
        break;
      }
    }
    templ = next;
  }
}

// The filled lines as the list of lines holds them.
struct TLineOut {
  QStringList lines;
  void line(const QString& text) { lines << text; }
  void literal(const char* text) { lines << QString::fromLatin1(text); }
  void filledTime(qint64 ms) {
    lines << QLatin1String("              <Time>") % utcText(ms) % QLatin1String("</Time>");
  }
  void filledDistance(double metres, const TFormatSettings& fs) {
    lines << QLatin1String("              <DistanceMeters>") % TStringUtils::formatShortDouble(metres, fs) %
                 QLatin1String("</DistanceMeters>");
  }
  // The closing lines of a filled point (those of the point before it, or
  // its end tag) and the start of the next.
  QStringList closingOf(const QStringList& templ) const {
    QStringList closing = templ.isEmpty() ? QStringList{"            </Trackpoint>"} : templ;
    closing << "            <Trackpoint>";
    return closing;
  }
  void closing(const QStringList& closing) { lines << closing; }
};

}  // namespace

QStringList TTcxExport::fillTimeGaps(const QStringList& lines, const TFormatSettings& fs,
                                     bool& filled) {
  TLineOut out;
  out.lines.reserve(lines.size());  // every stored line stays, filled ones come on top
  fillTimeGapsInto(lines, fs, filled, out);
  return std::move(out.lines);
}

namespace {

// A variant is written in UTF-8 with a byte-order mark: a declaration of
// another encoding would contradict the mark, and XML readers refuse such
// a file. The declaration is the first line that holds anything.
QString withUtf8Declared(const QString& line) {
  static const QRegularExpression encoding(R"(^(\s*<\?xml[^>]*?encoding\s*=\s*)(["'])([^"']*)\2)");
  const QRegularExpressionMatch match = encoding.match(line);
  if (!match.hasMatch() || match.captured(3).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
    return line;
  return QString(line).replace(match.capturedStart(3), match.capturedLength(3), QStringLiteral("UTF-8"));
}

QStringList declaredUtf8(QStringList lines) {
  for (QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    line = withUtf8Declared(line);
    break;
  }
  return lines;
}

// The bytes of a variant as TFileUtils::bytesOfLines gives them for its
// lines (byte-order mark, UTF-8, "\r\n" after each line), with the first
// line that holds anything declaring UTF-8; filled lines are written
// straight into them, into room taken once for all of them (TSizeOut) or
// the room of a buffer used again: a buffer of megabytes grown as a gap is
// filled, or gathered in pieces and put together at the end, would be
// copied again.
class TByteOut {
public:
  // Into bytes, whose room is used again when it is large enough.
  TByteOut(QByteArray& bytes, qsizetype room) : bytes_(bytes) {
    // Room that must grow is taken anew: growing would copy the old bytes.
    if (room > bytes_.capacity()) bytes_ = QByteArray();
    bytes_.resize(0);
    bytes_.reserve(room);
    bytes_ += "\xEF\xBB\xBF";
  }
  void line(const QString& text) {
    if (!declared_ && !text.trimmed().isEmpty()) {
      declared_ = true;
      append(withUtf8Declared(text));
    } else {
      append(text);
    }
    bytes_ += "\r\n";
  }
  void literal(const char* text) {
    declared_ = true;
    bytes_ += text;
    bytes_ += "\r\n";
  }
  void filledTime(qint64 ms) {
    declared_ = true;
    char text[24];
    bytes_ += "              <Time>";
    if (const int length = TDateTimeUtils::isoUtcChars(ms, true, text)) bytes_ += QByteArrayView(text, length);
    else append(utcText(ms));
    bytes_ += "</Time>\r\n";
  }
  void filledDistance(double metres, const TFormatSettings& fs) {
    declared_ = true;
    bytes_ += "              <DistanceMeters>";
    // A distance that does not move (no later distance to reach, or one of
    // hundreds of digits that a second's step leaves as it is) repeats the
    // text of the second before.
    if (distanceLength_ == 0 || std::bit_cast<quint64>(metres) != std::bit_cast<quint64>(distance_)) {
      distance_ = metres;
      distanceLength_ = TStringUtils::formatShortDoubleChars(metres, fs, distanceText_);
    }
    if (distanceLength_ > 0)
      bytes_ += QByteArrayView(distanceText_, distanceLength_);
    else
      append(TStringUtils::formatShortDouble(metres, fs));
    bytes_ += "</DistanceMeters>\r\n";
  }
  // The bytes that end each filled point of a gap (the closing lines of the
  // point before it, or its end tag, and the start of the next), encoded
  // once for the gap rather than once per second. The trackpoint's own
  // start was written before, so the declaration is behind them.
  QByteArray closingOf(const QStringList& templ) const {
    QByteArray bytes;
    if (templ.isEmpty()) bytes += "            </Trackpoint>\r\n";
    for (const QString& line : templ) bytes += line.toUtf8() + "\r\n";
    bytes += "            <Trackpoint>\r\n";
    return bytes;
  }
  void closing(const QByteArray& bytes) {
    declared_ = true;
    bytes_ += bytes;
  }
private:
  void append(const QString& text) {
    if (!QtPrivate::isAscii(QStringView(text))) {
      bytes_ += text.toUtf8();
      return;
    }
    const qsizetype at = bytes_.size();
    bytes_.resize(at + text.size());
    char* out = bytes_.data() + at;
    for (const QChar c : text) *out++ = char(c.unicode());
  }

  QByteArray& bytes_;
  bool declared_ = false;
  double distance_ = 0;  // the last filled distance and its text
  int distanceLength_ = 0;
  char distanceText_[TStringUtils::kShortDoubleRoom];
};

// The room the bytes of a variant take at most, and whether any gap is
// filled at all (when none is, no variant is written): the gap filling run
// once more without writing. A line beyond ASCII counts three bytes a
// character, the declaration a few more, a filled distance the longest
// text of its size.
class TSizeOut {
public:
  void line(const QString& text) {
    size_ += (QtPrivate::isAscii(QStringView(text)) ? text.size() : 3 * text.size()) + 2;
  }
  void literal(const char* text) { size_ += qsizetype(std::strlen(text)) + 2; }
  void filledTime(qint64) { size_ += 64; }
  void filledDistance(double metres, const TFormatSettings&) {
    // Up to 1e15 at most 16 digits, a sign, a separator and 3 decimals;
    // beyond, up to 309 digits.
    size_ += 48 + (std::fabs(metres) < 1e15 ? 24 : 320);
  }
  qsizetype closingOf(const QStringList& templ) const {
    qsizetype size = 64;
    for (const QString& line : templ) size += 3 * line.size() + 2;
    return size;
  }
  void closing(qsizetype size) { size_ += size; }
  qsizetype size() const { return size_ + 64; }  // the mark and the declaration's encoding

private:
  qsizetype size_ = 0;
};

// XML holds no control character but tab, line feed and carriage return,
// nor U+FFFE and U+FFFF. A damaged stored file (a run of NULs where a crash
// cut a block) would make the variant a file no XML reader takes.
bool xmlCannotHold(QChar c) {
  const char16_t u = c.unicode();
  return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

// The lines without those characters; dropped counts what was left out.
QStringList withXmlCharactersOnly(QStringList lines, qsizetype& dropped) {
  dropped = 0;
  for (QString& line : lines) {
    if (std::none_of(line.cbegin(), line.cend(), xmlCannotHold)) continue;
    const qsizetype before = line.size();
    line.removeIf(xmlCannotHold);
    dropped += before - line.size();
  }
  return lines;
}

void logDropped(qsizetype dropped) {
  if (dropped > 0)
    mlog::info(QStringLiteral("Characters XML cannot hold left out of the TCX variant: ") +
               QString::number(dropped));
}

}  // namespace

// The stored lines lose those characters before they are worked on: what a
// variant adds (filled times and distances, the declaration's encoding) is
// digits and tags, so the variant holds none either, and the megabytes of a
// filled one need no second look.
std::optional<QStringList> TTcxExport::reworkedLines(const QStringList& lines,
                                                     const TFormatSettings& settings, int destination) {
  qsizetype dropped = 0;
  const QStringList stored = withXmlCharactersOnly(lines, dropped);
  QStringList out;
  if (destination == kTrainingPeaks) {
    out = trainingPeaksLines(stored);
  } else {
    bool filled = false;
    out = fillTimeGaps(stored, settings, filled);
    if (!filled) return std::nullopt;
  }
  logDropped(dropped);
  return declaredUtf8(std::move(out));
}

std::optional<QByteArray> TTcxExport::reworkedBytes(const QStringList& lines,
                                                    const TFormatSettings& settings, int destination) {
  QByteArray bytes;
  if (!reworkedBytesInto(lines, settings, destination, bytes)) return std::nullopt;
  return bytes;
}

bool TTcxExport::reworkedBytesInto(const QStringList& lines, const TFormatSettings& settings,
                                   int destination, QByteArray& bytes) {
  if (destination == kTrainingPeaks) {
    const QByteArray peaks = TFileUtils::bytesOfLines(*reworkedLines(lines, settings, destination));
    bytes.resize(0);
    bytes.append(QByteArrayView(peaks));
    return true;
  }
  qsizetype dropped = 0;
  const QStringList stored = withXmlCharactersOnly(lines, dropped);
  bool filled = false;
  // Fresh bytes are sized first, so that megabytes are not copied as they
  // grow; bytes used again mostly have the room already, and are written
  // at once (their filling says whether there is a variant at all).
  qsizetype room = 0;
  if (bytes.capacity() == 0) {
    TSizeOut size;
    fillTimeGapsInto(stored, settings, filled, size);
    if (!filled) return false;
    room = size.size();
  }
  TByteOut out(bytes, room);
  fillTimeGapsInto(stored, settings, filled, out);
  if (!filled) {
    bytes.resize(0);
    return false;
  }
  logDropped(dropped);
  return true;
}

QString TTraining::reworkTcxFile(const QString& filename, const QString& newfilename,
                                 const TFormatSettings& settings, int destination) {
  mlog::info("Start reworkTCXFile");
  QString result = newfilename.isEmpty() ? filename : newfilename;
  const std::optional<QByteArray> out =
      TTcxExport::reworkedBytes(TFileUtils::readFileUTF8(filename), settings, destination);
  if (destination == TTcxExport::kTrainingPeaks) {
    if (newfilename.isEmpty()) result = replaceFirst(filename, ".tcx", "_tp.tcx");
    TFileUtils::writeBytes(result, *out);
    mlog::info("Finished reworkTCXFile (4)");
    return result;
  }
  if (out) {
    result = newfilename.isEmpty() ? replaceFirst(filename, ".tcx", "_td.tcx") : newfilename;
    mlog::info("Ready to write " + result);
    try {
      TFileUtils::writeBytes(result, *out);
    } catch (const std::exception& e) {
      mlog::info(QStringLiteral("Can´t write file:") + e.what());
      result.clear();
    }
    mlog::info("Wrote " + result);
  } else {
    mlog::info("Can´t find one");
    result = filename;
  }
  mlog::info("Finished reworkTCXFile");
  return result;
}

namespace {

// A distance the diagnostics cannot read counts as none, as a missing one
// does (the gap filling takes it the same way): they only log, and must not
// stop the caller.
double trackpointDistance(const TMyXMLNode& point, const TFormatSettings& settings) {
  try {
    return point.findDoubleProperty("DistanceMeters", 0, settings);
  } catch (const std::exception&) {
    return 0;
  }
}

// The speed statistics of a loaded TCX document, written to the log.
void logTcxSpeeds(const TXMLUtils& xml, const TFormatSettings& settings) {
  const TMyXMLNode* root = xml.DocumentElement();
  if (!root) return;
  const auto activities = root->findNode("Activities");
  if (!activities) return;
  struct TPoint {
    double distance;
    qint64 time;
  };
  // Trackpoints per lap, in document order, with the lap's index in its activity.
  std::vector<std::pair<int, std::vector<TPoint>>> laps;
  const auto activityList = activities->findNodes("Activity");
  for (const auto& activity : *activityList) {
    const auto lapNodes = activity->findNodes("Lap");
    for (int index = 0; index < lapNodes->count(); ++index) {
      const auto& lap = (*lapNodes)[index];
      laps.emplace_back(index, std::vector<TPoint>());
      for (const auto trackList = lap->findNodes("Track"); const auto& track : *trackList)
        for (const auto points = track->findNodes("Trackpoint"); const auto& point : *points)
          laps.back().second.push_back(
              {trackpointDistance(*point, settings),
               parseUtc(point->findStringProperty("Time", ""))});
    }
  }
  double minSpeed = 99, maxSpeed = 0, sum = 0;
  int count = 0;
  // Speeds between trackpoints whose distance grew.
  const auto speeds = [&](auto&& onSpeed) {
    double lastDistance = 0;
    qint64 lastTime = -1;
    for (const auto& [index, points] : laps) {
      mlog::info("Lap " + QString::number(index));
      for (const TPoint& p : points) {
        if (p.distance > lastDistance && lastTime >= 0 && p.time > lastTime)
          onSpeed((p.distance - lastDistance) / ((p.time - lastTime) / 1000.0), p.time);
        if (p.distance > lastDistance) lastDistance = p.distance;
        lastTime = p.time;
      }
    }
  };
  speeds([&](double speed, qint64) {
    minSpeed = std::min(minSpeed, speed);
    maxSpeed = std::max(maxSpeed, speed);
    sum += speed;
    ++count;
  });
  const double avg = count > 0 ? sum / count : 0;
  const auto diff = [avg](double speed) { return avg > 0 ? (speed - avg) * 100 / avg : 0; };
  double sumDiff = 0, sumAbs = 0;
  // A line per trackpoint: formatted only when the log takes it (a filled
  // file holds one point a second).
  const bool logged = mlog::infoTaken();
  speeds([&](double speed, qint64 time) {
    sumDiff += diff(speed);
    sumAbs += std::fabs(diff(speed));
    if (logged)
      mlog::info("m/s: " + utcText(time) + " " + QString::number(speed) + " " +
                 QString::number(diff(speed)));
  });
  mlog::info(QStringLiteral("avg %1m/s %2%   min: %3ms/s %4%   max m/s: %5m/s %6%  sumDiff:%7 "
                            "Promille")
                 .arg(avg)
                 .arg(count > 0 ? sumAbs / count : 0)
                 .arg(minSpeed)
                 .arg(diff(minSpeed))
                 .arg(maxSpeed)
                 .arg(diff(maxSpeed))
                 .arg(TStringUtils::IntToStrFormated(std::llrint(sumDiff * 1000))));
}

}  // namespace

void TTraining::readTCXFile(const QString& filename, const TFormatSettings& settings) {
  TXMLUtils xml;
  try {
    xml.LoadFromFile(filename);
  } catch (const EXMLError& e) {
    mlog::info("can´t read tcx-file: " + e.message());
    return;
  }
  logTcxSpeeds(xml, settings);
}

void TTraining::readTCXBytes(const QByteArray& bytes, const TFormatSettings& settings) {
  TXMLUtils xml;
  try {
    xml.LoadFromBytes(bytes, QStringLiteral("TCX document"));
  } catch (const EXMLError& e) {
    mlog::info("can´t read tcx-file: " + e.message());
    return;
  }
  logTcxSpeeds(xml, settings);
}
