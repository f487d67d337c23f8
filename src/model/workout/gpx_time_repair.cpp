#include "model/workout/gpx_time_repair.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>

namespace {

constexpr qint64 kGapSeconds = 31;

// "_NN" before the extension: the next number after the file name's own, or
// "_01" when the name carries none.
QString nextNumberedName(const QString& filename) {
  const QString extension = filename.right(4);
  const QString stem = filename.left(filename.size() - 4);
  const qsizetype nameStart =
      std::max(filename.lastIndexOf(QLatin1Char('/')), filename.lastIndexOf(QLatin1Char('\\'))) + 1;
  const qsizetype underscore = stem.lastIndexOf(QLatin1Char('_'));
  if (underscore >= nameStart) {
    const QString tail = stem.mid(underscore + 1);
    if (TStringUtils::isIntNumber(tail) && !tail.startsWith(QLatin1Char('-')))
      return stem.left(underscore + 1) + TStringUtils::IntToStr2(TStringUtils::strToInt(tail) + 1) +
             extension;
  }
  return stem + QStringLiteral("_01") + extension;
}

bool exists(const QString& filename) {
  return QFileInfo::exists(TFileUtils::adjustFilenameToOS(filename));
}

// The next numbered name that no file has yet: a repaired track never
// replaces one written before.
QString numberedName(const QString& filename) {
  QString name = nextNumberedName(filename);
  while (exists(name)) name = nextNumberedName(name);
  return name;
}

QStringList readTrack(const QString& filename) {
  if (!filename.toLower().contains(QLatin1String(".zip"))) return TFileUtils::readFileUTF8(filename);
  const auto lines = TFileUtils::readFileUTF8FromZip(filename);
  if (!lines) throw EFileError(QStringLiteral("Can´t open archive ") + filename);
  return *lines;
}

QDateTime parseTime(const QString& text) {
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) throw EConvertError(QStringLiteral("'%1' is not an ISO 8601 time").arg(text));
  if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
  return time.toUTC();
}

// Where the time text of a line lies: after "<time>" up to the next tag.
struct TTimeText {
  qsizetype start;
  qsizetype length;
};

// The time whose "<time>" stands at tag (the line's first by default).
TTimeText timeTextOf(const QString& line, qsizetype tag = -1) {
  const qsizetype start = (tag < 0 ? line.indexOf(QLatin1String("<time>")) : tag) + 6;
  const qsizetype end = line.indexOf(QLatin1Char('<'), start);
  return {start, (end < 0 ? line.size() : end) - start};
}

// The repair rewrites a time within its line. A time whose text runs on to
// the next lines (line breaks inside the element) cannot be rewritten so:
// the rest of its text would stay behind the new one and the copy would not
// read. Such a track is refused as a time that does not read, before
// anything is written.
void refuseTimeRunningOverLines(const QStringList& lines, qsizetype at, qsizetype tag = -1) {
  const TTimeText where = timeTextOf(lines[at], tag);
  if (where.start + where.length < lines[at].size()) return;  // closes on its line
  QString text = lines[at].mid(where.start);
  for (qsizetype next = at + 1; next < lines.size(); ++next) {
    const qsizetype end = lines[next].indexOf(QLatin1Char('<'));
    const QString part = end < 0 ? lines[next] : lines[next].left(end);
    text += QLatin1Char('\n') + part;
    if (!part.trimmed().isEmpty())
      throw EConvertError(QStringLiteral("'%1' is not an ISO 8601 time").arg(text));
    if (end >= 0) return;
  }
}

// A time sharing its line with its point or elevation is copied as it
// stands, but it must read as a separate one must: once the separate times
// around it are repaired, the reader reads every time of the copy, and a
// copy holding one that does not read would not read at all (the original
// may still read, its times given up at an earlier one the repair mends).
// Only the times from `from` on are the track's.
void refuseSharedTimesThatDoNotRead(const QStringList& lines, qsizetype at, qsizetype from) {
  const QString& line = lines[at];
  for (qsizetype tag = line.indexOf(QLatin1String("<time>"), from); tag >= 0;
       tag = line.indexOf(QLatin1String("<time>"), tag + 6)) {
    refuseTimeRunningOverLines(lines, at, tag);
    const TTimeText where = timeTextOf(line, tag);
    parseTime(line.mid(where.start, where.length).trimmed());
  }
}

void letInterfaceBreathe() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

// Walks the time line. Each gap is measured on the original times: one of
// 31 s or more becomes one second after the previous written time (to the
// second), a shorter one keeps its length. Only the time text of a line is
// replaced, so whatever follows it on the line stays.
class TTimeLine {
public:
  QString repair(const QString& line) {
    const TTimeText where = timeTextOf(line);
    const QString text = line.mid(where.start, where.length);
    const QDateTime t = parseTime(text.trimmed());
    QDateTime written;
    QString writtenText;
    if (!previousOriginal_.isValid()) {
      written = t;
    } else if (std::llabs(previousOriginal_.secsTo(t)) >= kGapSeconds) {
      written = previousWritten_.addSecs(1);
      written = written.addMSecs(-written.time().msec());
      writtenText = written.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
    } else {
      written = previousWritten_.addMSecs(previousOriginal_.msecsTo(t));
      if (written != t) writtenText = isoText(written, text.contains(QLatin1Char('.')));
    }
    previousOriginal_ = t;
    previousWritten_ = written;
    if (writtenText.isEmpty()) return line;
    return QString(line).replace(where.start, where.length, writtenText);
  }

private:
  static QString isoText(const QDateTime& time, bool withMs) {
    return time.toString(withMs ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                : QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QLatin1Char('Z');
  }

  QDateTime previousOriginal_;
  QDateTime previousWritten_;
};

}  // namespace

QString TGPXTimeRepair::outputName(const QString& filename) {
  if (!filename.toLower().contains(QLatin1String(".zip"))) return numberedName(filename);
  const QString unpacked = filename.left(filename.size() - 4);
  // The unpacked name may be the user's own track: never write over it.
  return exists(unpacked) ? numberedName(unpacked) : unpacked;
}

QString TGPXTimeRepair::addElevationsToGPXFile(const QString& filename) {
  const QStringList lines = readTrack(filename);
  const QString output = outputName(filename);
  int pointCount = 0;
  for (const QString& line : lines)
    if (line.contains(QLatin1String("<trkpt "))) ++pointCount;
  mlog::info(QStringLiteral("Read elevation for ") + TStringUtils::IntToStrFormated(pointCount) +
             QStringLiteral(" Trk-PT"));
  QStringList result;
  result.reserve(lines.size());
  TTimeLine timeLine;
  int point = 0;
  for (qsizetype at = 0; at < lines.size(); ++at) {
    const QString& line = lines[at];
    if (const qsizetype trackPoint = line.indexOf(QLatin1String("<trkpt ")); trackPoint >= 0) {
      refuseSharedTimesThatDoNotRead(lines, at, point > 0 ? 0 : trackPoint);
      result << line;
      if (++point % 100 == 0) {
        mlog::info(QStringLiteral("Read elevation for Trk-PT ") + QString::number(point) +
                   QStringLiteral(" from ") + QString::number(pointCount));
        letInterfaceBreathe();
      }
    } else if (line.contains(QLatin1String("<ele>"))) {
      if (point > 0) refuseSharedTimesThatDoNotRead(lines, at, 0);
      result << line;
    } else if (point > 0 && line.contains(QLatin1String("<time>"))) {
      refuseTimeRunningOverLines(lines, at);
      result << timeLine.repair(line);
    } else {
      result << line;
    }
  }
  TFileUtils::writeFile2(output, result);
  mlog::info(QStringLiteral("Write new gpx-file: ") + output);
  return output;
}
