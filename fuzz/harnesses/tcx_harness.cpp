// The TCX readers: the diagnostics reader and the two reworks (the
// TrainingPeaks variant and the gap filling). A rework must stay in
// proportion to its input, keep a well-formed document well-formed, and
// give a file the diagnostics reader takes.
#include "foundation/file_utils.h"
#include "fuzz_harness.h"
#include "foundation/format_settings.h"
#include "model/training/tcx_export.h"
#include "model/training/training.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

// The harness's own checks of a variant's megabytes are no code under test:
// left out of the coverage the fuzzer steers by, and out of the comparisons
// it traces (a filled variant holds a time a second).
#if defined(__clang__)
#define SPINDORA_HARNESS_CHECK __attribute__((no_sanitize("coverage")))
#else
#define SPINDORA_HARNESS_CHECK
#endif

namespace {

bool wellFormed(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) xml.readNext();
  return !xml.hasError();
}

void readDiagnostics(const QByteArray& bytes, const QString& what) {
  try {
    TTraining::readTCXBytes(bytes, TAppFormats::myFormatSettings());
  } catch (const std::exception& e) {
    fuzzFinding(what + ": the TCX diagnostics let an error escape: " + QString::fromUtf8(e.what()));
  }
}

// Milliseconds since the epoch of "YYYY-MM-DDThh:mm:ss.zzzZ" (years 1000 to
// 9999), the form the rework writes every time it read in; nullopt for any
// other text, which QDateTime reads. A filled rework holds one a second.
// The value of length digits; -1 when one is none.
SPINDORA_HARNESS_CHECK int digitsValue(const char* digits, int length) {
  int value = 0;
  for (const char* c = digits; c != digits + length; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
  }
  return value;
}

SPINDORA_HARNESS_CHECK std::optional<qint64> utcMilliseconds(QByteArrayView view) {
  if (view.size() != 24) return std::nullopt;
  const char* text = view.data();
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.' || text[23] != 'Z')
    return std::nullopt;
  const auto number = [text](int from, int length) { return digitsValue(text + from, length); };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
            minute = number(14, 2), second = number(17, 2), ms = number(20, 3);
  if (year < 1000 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || ms < 0 || !QDate::isValid(year, month, day))
    return std::nullopt;
  // Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400, yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const qint64 days = qint64(era) * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
  return ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
}

// The seconds the document's times move forward, summed in the order they
// stand: a filled gap lies between two of them, so it adds no more points
// than seconds, wherever laps begin and however the times jump. Every
// "<Time>...</Time>" with no "<" between counts; only the times are
// decoded, not the document (a rework may run to megabytes).
SPINDORA_HARNESS_CHECK qint64 risingSeconds(const QByteArray& bytes) {
  static constexpr char open[] = "<Time>", close[] = "</Time>";
  const char* const begin = bytes.constData();
  const char* const stop = begin + bytes.size();
  // Searched by the C library, a window at a time (the sanitizer checks the
  // whole window of each search, and a time stands every few lines).
  const auto find = [stop](const char* from, const char* what, std::size_t length) {
    constexpr std::ptrdiff_t kWindow = 512;
    for (; stop - from >= std::ptrdiff_t(length); from += kWindow - std::ptrdiff_t(length) + 1) {
      const std::ptrdiff_t window = std::min(stop - from, kWindow);
      if (const void* at = memmem(from, std::size_t(window), what, length)) return static_cast<const char*>(at);
      if (window < kWindow) break;
    }
    return static_cast<const char*>(nullptr);
  };
  qint64 sum = 0;
  std::optional<qint64> previous;
  for (const char* at = find(begin, open, 6); at; at = find(at + 1, open, 6)) {
    const char* const from = at + 6;
    const char* const end = static_cast<const char*>(std::memchr(from, '<', std::size_t(stop - from)));
    if (!end) break;
    if (stop - end < 7 || std::memcmp(end, close, 7) != 0) continue;
    const QByteArrayView text(from, end - from);
    at = end;
    qint64 seconds = 0;
    if (const std::optional<qint64> ms = utcMilliseconds(text)) {
      seconds = *ms / 1000;
    } else {
      const QDateTime time = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODateWithMs);
      if (!time.isValid()) continue;
      seconds = time.toSecsSinceEpoch();
    }
    if (previous && seconds > *previous) sum += seconds - *previous;
    previous = seconds;
  }
  return sum;
}

// What a variant leaves out of the stored lines before it works on them:
// characters XML cannot hold.
SPINDORA_HARNESS_CHECK bool xmlCannotHold(QChar c) {
  const char16_t u = c.unicode();
  return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

// The longest trackpoint as the gap filling reads it, in the bytes it
// writes: the lines after a "<Trackpoint>" line up to and including the
// one holding "</Trackpoint>" (or the end), each in UTF-8 with its line
// break. A filled point copies the closing lines of the point before it,
// which are some of these. Measured on the lines, not the input's bytes:
// once the characters XML cannot hold are gone, "<Track\x06point>" opens a
// trackpoint too, a tag sharing its line with others takes the whole line,
// and an invalid byte is a replacement character of three bytes.
SPINDORA_HARNESS_CHECK qint64 longestTrackpoint(const QStringList& lines) {
  qint64 longest = 0;
  const auto cleaned = [](QString line) { return line.removeIf(xmlCannotHold); };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!cleaned(lines[i]).contains(u"<Trackpoint>")) continue;
    qint64 length = 0;
    while (++i < lines.size()) {
      const QString line = cleaned(lines[i]);
      length += line.toUtf8().size() + 2;
      if (line.contains(u"</Trackpoint>")) break;
    }
    longest = std::max(longest, length);
  }
  return longest;
}

// Besides the copied lines, a filled point writes its time, a distance and
// the tags closing and opening a trackpoint. The distance is in metres
// with up to three decimals, not shortened: a stored distance of 1e307
// fills with texts of 308 digits.
constexpr qint64 kFilledPointLines = 512;

// Gaps are filled with one point per second, so a rework grows with the
// seconds the ride spans, not with the bytes of the file: each gap between
// two times adds no more points than its seconds, and each point no more
// than the longest trackpoint's lines and its own.
void checkFilledSize(const QByteArray& input, const QStringList& lines, const QByteArray& written) {
  // Most reworks stay below the part of the limit that needs no counting.
  if (written.size() <= 64 * qint64(input.size()) + 64 * 1024) return;
  const qint64 filledAtMost = risingSeconds(written) + input.count("<Trackpoint>");
  const qint64 limit = 64 * qint64(input.size()) + 64 * 1024 +
                       filledAtMost * (longestTrackpoint(lines) + kFilledPointLines);
  if (written.size() > limit)
    fuzzFinding(QString("a rework of %1 bytes wrote %2 bytes").arg(input.size()).arg(written.size()));
}

void rework(const QStringList& lines, const QByteArray& input, bool inputWellFormed, int destination) {
  // One buffer for every input: a filled variant of megabytes is written
  // into pages the last one used.
  static QByteArray written;
  try {
    if (!TTcxExport::reworkedBytesInto(lines, TAppFormats::myFormatSettings(), destination, written)) return;
  } catch (const std::exception&) {
    return;  // the caller keeps the file it had
  }
  checkFilledSize(input, lines, written);
  if (inputWellFormed && !wellFormed(written))
    fuzzFinding(QString("rework %1 broke a well-formed document").arg(destination));
  readDiagnostics(written, "reworked file");
}

}  // namespace

// In memory: the lines are what TTraining::reworkTcxFile reads from a file
// of the input's bytes, and the bytes what it writes for a rework.
// No file is read or written, so no sandbox is needed.
SPINDORA_FUZZ_HARNESS(tcx) {
  const bool inputWellFormed = wellFormed(input);
  readDiagnostics(input, "input");
  const QStringList lines = TFileUtils::linesOfBytes(input);
  for (int destination : {TTcxExport::kTrainingPeaks, 1}) rework(lines, input, inputWellFormed, destination);
}
