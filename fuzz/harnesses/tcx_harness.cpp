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
#include <exception>
#include <limits>
#include <optional>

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

// The seconds the document's times move forward, summed in the order they
// stand: a filled gap lies between two of them, so it adds no more points
// than seconds, wherever laps begin and however the times jump. Every
// "<Time>...</Time>" with no "<" between counts; only the times are
// decoded, not the document (a rework may run to megabytes).
qint64 risingSeconds(const QByteArray& bytes) {
  static const QByteArray open = "<Time>", close = "</Time>";
  qint64 sum = 0;
  std::optional<qint64> previous;
  for (qsizetype at = bytes.indexOf(open); at >= 0; at = bytes.indexOf(open, at + 1)) {
    const qsizetype from = at + open.size();
    const qsizetype end = bytes.indexOf('<', from);
    if (end < 0) break;
    if (!QByteArrayView(bytes).sliced(end).startsWith(close)) continue;
    const QDateTime time =
        QDateTime::fromString(QString::fromUtf8(bytes.constData() + from, end - from), Qt::ISODateWithMs);
    at = end;
    if (!time.isValid()) continue;
    const qint64 seconds = time.toSecsSinceEpoch();
    if (previous && seconds > *previous) sum += seconds - *previous;
    previous = seconds;
  }
  return sum;
}

// The longest trackpoint of the input, to its closing tag: a filled point
// copies the closing lines of the one before it.
qint64 longestTrackpoint(const QByteArray& bytes) {
  qint64 longest = 0;
  for (qsizetype at = bytes.indexOf("<Trackpoint>"); at >= 0; at = bytes.indexOf("<Trackpoint>", at + 1)) {
    const qsizetype end = bytes.indexOf("</Trackpoint>", at);
    longest = std::max<qint64>(longest, (end < 0 ? bytes.size() : end) - at);
  }
  return longest;
}

// Gaps are filled with one point per second, so a rework grows with the
// seconds the ride spans, not with the bytes of the file: each gap between
// two times adds no more points than its seconds, and each point no more
// than the input's longest trackpoint.
void checkFilledSize(const QByteArray& input, const QByteArray& written) {
  // Most reworks stay below the part of the limit that needs no counting.
  if (written.size() <= 64 * qint64(input.size()) + 64 * 1024) return;
  const qint64 filledAtMost = risingSeconds(written) + input.count("<Trackpoint>");
  const qint64 limit =
      64 * qint64(input.size()) + 64 * 1024 + filledAtMost * (longestTrackpoint(input) + 256);
  if (written.size() > limit)
    fuzzFinding(QString("a rework of %1 bytes wrote %2 bytes").arg(input.size()).arg(written.size()));
}

void rework(const QStringList& lines, const QByteArray& input, bool inputWellFormed, int destination) {
  std::optional<QByteArray> out;
  try {
    out = TTcxExport::reworkedBytes(lines, TAppFormats::myFormatSettings(), destination);
  } catch (const std::exception&) {
    return;  // the caller keeps the file it had
  }
  if (!out) return;
  const QByteArray& written = *out;
  checkFilledSize(input, written);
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
