// The crash journal: its file, its records and the writers of TTraining.
// Positions move only after a successful write, so a failed append is
// written again by the next one and no record is ever lost.

#include "model/training/crash_journal.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

// ---- File and field helpers -----------------------------------------------------------

QString TCrashJournal::journalFilename(const QString& trainingsDir, const QString& riderID) {
  QString safe;
  for (const QChar c : riderID) {
    if (c == '{' || c == '}') continue;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_' || c == '-';
    safe += plain ? c : QChar('_');
  }
  if (safe.isEmpty()) safe = QStringLiteral("_");
  QString dir = trainingsDir;
  if (!dir.isEmpty() && !dir.endsWith('/') && !dir.endsWith('\\')) dir += '/';
  return dir + safe + kSuffix;
}

QString TCrashJournal::field(const QString& text) {
  QString result = text;
  for (QChar& c : result)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return result;
}

QString TCrashJournal::real(double value) { return QString::number(value, 'g', 15); }

QString TCrashJournal::dateTime(TDateTime value, const TFormatSettings& settings) {
  return TStringUtils::myDatetimeToStr(value, settings);
}

namespace {
// The text of a field without its tag letter; a view, as fields are read
// by the thousand when a ride is rebuilt.
template <class TList>
QStringView numberText(const TList& fields, int index, bool tagged) {
  if (index < 0 || index >= fields.size())
    throw EConvertError("missing field " + QString::number(index));
  return tagged ? QStringView(fields[index]).mid(1) : QStringView(fields[index]);
}
}  // namespace

qint32 TCrashJournal::intAt(const QStringList& fields, int index, bool tagged) {
  return TStringUtils::strToInt(numberText(fields, index, tagged));
}

qint64 TCrashJournal::int64At(const QStringList& fields, int index, bool tagged) {
  return TStringUtils::strToInt64(numberText(fields, index, tagged));
}

namespace {
double realOf(QStringView text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok) throw EConvertError("'" + text.toString() + "' is not a valid number");
  return value;
}
}  // namespace

double TCrashJournal::realAt(const QStringList& fields, int index, bool tagged) {
  return realOf(numberText(fields, index, tagged));
}

qint32 TCrashJournal::intAt(const TFields& fields, int index, bool tagged) {
  return TStringUtils::strToInt(numberText(fields, index, tagged));
}

qint64 TCrashJournal::int64At(const TFields& fields, int index, bool tagged) {
  return TStringUtils::strToInt64(numberText(fields, index, tagged));
}

double TCrashJournal::realAt(const TFields& fields, int index, bool tagged) {
  return realOf(numberText(fields, index, tagged));
}

namespace {
// A last line without its line end was cut by the crash.
void dropCutLastLine(QStringList& lines, char lastByte) {
  if (lines.isEmpty() || lastByte == '\n' || lastByte == '\r') return;
  mlog::info("Skip cut last crash-file line: " + lines.last());
  lines.removeLast();
}
}  // namespace

QStringList TCrashJournal::readLines(const QString& filename) {
  // The lines and the last byte from one read of the file. A name the file
  // helpers would change (a backslash) is read by them and checked after.
  QFile file(filename);
  if (!filename.contains(u'\\') && file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    QStringList lines = TFileUtils::linesOfBytes(bytes);
    if (!bytes.isEmpty()) dropCutLastLine(lines, bytes.back());
    return lines;
  }
  QStringList lines = TFileUtils::readFileUTF8(filename);
  if (lines.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() == 0) return lines;
  char last = 0;
  if (file.seek(file.size() - 1) && file.getChar(&last)) dropCutLastLine(lines, last);
  return lines;
}

bool TCrashJournal::writeHead(const QString& filename, const QString& text, QString& error) {
  QSaveFile file(filename);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

namespace {
// Every write ends on a line end, so a journal that does not was cut by a
// crash inside a record. The recovery left that record out; it is cut off
// before anything is appended, or the next record would be glued to it and
// both would be lost at the next recovery. Without a line end near the end,
// the record is closed instead, so that the next one starts a line. A last
// carriage return alone ends a line for the recovery (a crash between the
// two bytes of a line end): that record stays. file is open for reading and
// writing; on success it stands at its end.
bool cutTornRecord(QFile& file, QString& error) {
  constexpr qint64 kLongestTail = 65536;
  const qint64 size = file.size();
  if (size == 0) return true;
  char last = 0;
  if (!file.seek(size - 1) || !file.getChar(&last)) {
    error = file.errorString();
    return false;
  }
  if (last == '\n' || last == '\r') return true;
  const qint64 from = std::max<qint64>(0, size - kLongestTail);
  if (!file.seek(from)) {
    error = file.errorString();
    return false;
  }
  const QByteArray tail = file.read(size - from);
  const qsizetype lineEnd = std::max(tail.lastIndexOf('\n'), tail.lastIndexOf('\r'));
  mlog::info("Cut torn crash-file record before appending: " +
             QString::fromUtf8(tail.mid(lineEnd + 1)));
  const bool done = lineEnd >= 0
                        ? file.resize(from + lineEnd + 1) && file.seek(from + lineEnd + 1)
                        : file.seek(size) && file.write("\r\n") == 2 && file.flush();
  if (!done) error = file.errorString();
  return done;
}
}  // namespace

bool TCrashJournal::append(const QString& filename, const QString& text, QString& error,
                           bool sync) {
  // One open for the check of the last record and the append. A journal
  // that vanished is not made again: it would be a file without its head.
  QFile file(filename);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
    error = file.exists() ? file.errorString() : QStringLiteral("journal missing");
    return false;
  }
  if (!cutTornRecord(file, error)) return false;
  const qint64 oldSize = file.pos();
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) == bytes.size() && file.flush()) {
    if (!sync) return true;
    if (::fsync(file.handle()) == 0) {
      ++syncedAppends;
      return true;
    }
    error = QString::fromLocal8Bit(std::strerror(errno));
    file.resize(oldSize);
    return false;
  }
  error = file.errorString();
  // A torn write is cut back so that the retry starts on a clean line.
  file.resize(oldSize);
  return false;
}

// ---- Workout position -----------------------------------------------------------------

QString TWorkoutInfo::getWorkoutInfoLine(const TFormatSettings& /*settings*/) const {
  QStringList f{QStringLiteral("I")};
  for (qint32 v : {curLegNr, curSeqNr, curLoopNr, nextLegNr, nextSeqNr, nextLoopNr})
    f << QString::number(v);
  for (double v : {legDurationGone, legDurationGoneReal, legDurationRest, legDuration,
                   exerciseDurationGonePlanned, exerciseDurationReal, exerciseDurationGoneReal,
                   exerciseDurationRest})
    f << TCrashJournal::real(v);
  return f.join('|');
}

bool TWorkoutInfo::parseWorkoutInfoLine(const QString& line, const TFormatSettings& /*settings*/) {
  const QStringList f = line.split('|');
  if (f.size() < 14) return false;
  TWorkoutInfo r;
  try {
    qint32* ints[] = {&r.curLegNr, &r.curSeqNr, &r.curLoopNr, &r.nextLegNr, &r.nextSeqNr,
                      &r.nextLoopNr};
    for (int i = 0; i < 6; ++i) *ints[i] = TCrashJournal::intAt(f, i + 1, false);
    int i = 7;
    if (f.size() == 14) {
      r.legDurationGone = r.legDurationGoneReal = TCrashJournal::realAt(f, i++, false);
    } else {
      r.legDurationGone = TCrashJournal::realAt(f, i++, false);
      r.legDurationGoneReal = TCrashJournal::realAt(f, i++, false);
    }
    double* reals[] = {&r.legDurationRest, &r.legDuration, &r.exerciseDurationGonePlanned,
                       &r.exerciseDurationReal, &r.exerciseDurationGoneReal,
                       &r.exerciseDurationRest};
    for (double* v : reals) *v = TCrashJournal::realAt(f, i++, false);
  } catch (const EConvertError&) {
    return false;
  }
  if (r.legDurationRest > -0.5 && r.legDurationRest < 0) r.legDurationRest = 0;
  *this = r;
  return true;
}

// ---- Records --------------------------------------------------------------------------

namespace {

const QString kSep = QStringLiteral("|");

QString tagged(const char* tag, qint64 value) {
  return kSep + QLatin1String(tag) + QString::number(value);
}

QString sampleRecord(const TTrainingValue& v) {
  if (v.isTarget)
    return "T" + tagged("W", v.watt) + tagged("W", v.wattEnd) + tagged("R", v.rpm) +
           tagged("B", v.bpm) + tagged("C", v.climb) + tagged("M", v.milliseconds) +
           tagged("E", v.millisecondsEnd) + tagged("D", v.durationPlanned) +
           tagged("D", roundEven(v.distance)) + kSep + TCrashJournal::field(v.reason);
  const QString values = tagged("W", v.watt) + tagged("R", v.rpm) + tagged("B", v.bpm) +
                         tagged("L", v.balance) + tagged("C", v.core) + tagged("H", v.coreHsi) +
                         tagged("S", v.smo2);
  if (v.isPause)
    return "P" + values + "|D" + TCrashJournal::real(v.distance) + tagged("M", v.milliseconds) +
           tagged("E", v.millisecondsEnd) + kSep + TCrashJournal::field(v.reason);
  const qint32 end = v.millisecondsEnd == 0 ? v.milliseconds : v.millisecondsEnd;
  return "V" + values + tagged("C", v.climb) + "|D" + TCrashJournal::real(v.distance) +
         tagged("M", v.milliseconds) + tagged("E", end) + kSep + TCrashJournal::field(v.reason);
}

QString pointRecord(int part, const TTrainingGPXValue& p, const TFormatSettings& settings) {
  return "G|" + QString::number(part) + kSep + TCrashJournal::field(p.lat) + kSep +
         TCrashJournal::field(p.lon) + kSep + TCrashJournal::field(p.eleStr) +
         tagged("W", p.power) + tagged("R", p.cadence) + tagged("B", p.heartrate) +
         tagged("L", p.balance) + tagged("C", p.core) + tagged("H", p.coreHsi) +
         tagged("S", p.smo2) + kSep + TCrashJournal::dateTime(p.time, settings) + "|D" +
         TCrashJournal::real(p.distance);
}

// Raw entries and the provisional sample: not journaled yet.
bool isOpenEntry(const TTrainingValue& v) {
  return !v.toDisplay || v.reason == QLatin1String("Prov");
}

// Index of the last sample that folding has closed; -1 when there is none.
int lastClosedSample(const TTrainingValueList& list) {
  for (int i = int(list.size()) - 1; i >= 0; --i) {
    const TTrainingValue* v = list[size_t(i)].get();
    if (v != nullptr && !isOpenEntry(*v) && !v->isTarget && !v->isEmptyMark()) return i;
  }
  return -1;
}

}  // namespace

// ---- Writers of the training ----------------------------------------------------------

bool TTraining::initCrashFile(bool doCrashFileStoring, bool simpleExercise, const QString& path,
                              int useOfGPXData, std::unique_ptr<TWorkoutInfo> workoutInfo,
                              const QString& appPath, const QString& programData,
                              const QString& externalDevice1, const QString& externalDevice2) {
  TTrainingGuard guard(mutex_);
  crashFilename.clear();
  crashFilePending.clear();
  if (!doCrashFileStoring) return false;
  TFileUtils::checkDirSequence(path);
  const QString name = TCrashJournal::journalFilename(path, riderID);
  auto stored = [&](const QString& file) {
    return TStringUtils::getSaveFilename(file, appPath, programData, externalDevice1,
                                         externalDevice2)
        .replace('/', '\\');
  };
  const QString head = TCrashJournal::field(stored(name)) + TCrashJournal::kLineEnd +
                       (simpleExercise ? QString() : TCrashJournal::field(stored(exerciseFilename))) +
                       TCrashJournal::kLineEnd + "S|" +
                       TCrashJournal::dateTime(started, myFormatSettings) + kSep +
                       QString::number(useOfGPXData) + TCrashJournal::kLineEnd;
  QString error;
  if (!TCrashJournal::writeHead(name, head, error)) {
    mlog::error("initCrashFile-Error: " + error);
    return false;
  }
  crashFilename = name;
  crashFilePending = crashFilePartsBefore;
  crashFilePartsBefore.clear();
  crashFileLastStoredLap = crashFileLastStoredValue = 0;
  crashFileLastStoredGPXList = crashFileLastStoredGPXEntry = 0;
  crashFileLastStoredEntry = nullptr;
  appendToCrashFile(workoutInfo.get());
  return true;
}

bool TTraining::appendToCrashFile(const TWorkoutInfo* workoutInfo) {
  TTrainingGuard guard(mutex_);
  if (crashFilename.isEmpty()) return false;
  QString text;
  resyncCrashFilePosition();
  int lapIndex = crashFileLastStoredLap, valueIndex = crashFileLastStoredValue;
  const TTrainingValue* lastEntry = crashFileLastStoredEntry;
  for (int l = std::max(0, crashFileLastStoredLap); l < int(lapList.size()); ++l) {
    const TLap* lap = lapList[size_t(l)].get();
    if (lap == nullptr || lap->trainingValueList == nullptr) continue;
    const TTrainingValueList& list = *lap->trainingValueList;
    const int lastClosed = lap == currentLap ? lastClosedSample(list) : int(list.size());
    for (int i = l == crashFileLastStoredLap ? crashFileLastStoredValue : 0; i < int(list.size());
         ++i) {
      const TTrainingValue* v = list[size_t(i)].get();
      const bool open = v != nullptr && isOpenEntry(*v);
      // In the lap being ridden the journal stops at the newest open sample:
      // marks appended after it wait, so that the sample, once closed, is not
      // passed over by the resume position. An open entry with closed samples
      // behind it is never folded again and holds nothing back.
      if (open && i > lastClosed) break;
      if (v == nullptr || open) continue;
      if (lapIndex < l || valueIndex == 0)
        text += "L|M" + QString::number(lap->started) + TCrashJournal::kLineEnd;
      text += sampleRecord(*v) + TCrashJournal::kLineEnd;
      lapIndex = l;
      valueIndex = i + 1;
      lastEntry = v;
    }
  }
  int partIndex = crashFileLastStoredGPXList, pointIndex = crashFileLastStoredGPXEntry;
  if (gpxValueListList != nullptr) {
    const TTrainingGPXValueListList& parts = *gpxValueListList;
    for (int p = std::max(0, crashFileLastStoredGPXList); p < int(parts.size()); ++p) {
      const TTrainingGPXValueList& part = *parts[size_t(p)];
      for (int i = p == crashFileLastStoredGPXList ? crashFileLastStoredGPXEntry : 0;
           i < int(part.size()); ++i) {
        text += pointRecord(p, *part[size_t(i)], myFormatSettings) + TCrashJournal::kLineEnd;
        partIndex = p;
        pointIndex = i + 1;
      }
    }
    if (!parts.empty())
      text += parts.back()->getValuesString(parts.running, myFormatSettings) +
              TCrashJournal::kLineEnd;
  }
  if (exerciseDoneList != nullptr && exerciseDoneList->count() > 0) {
    QStringList done{QStringLiteral("D")};
    for (int i = 0; i < exerciseDoneList->count(); ++i)
      done << TCrashJournal::real(exerciseDoneList->getValue(i));
    text += done.join('|') + TCrashJournal::kLineEnd;
  }
  if (workoutInfo != nullptr)
    text += workoutInfo->getWorkoutInfoLine(myFormatSettings) + TCrashJournal::kLineEnd;
  QString error;
  if (!TCrashJournal::append(crashFilename, crashFilePending + text, error)) {
    // The positions stay: the next append writes these records again.
    mlog::error("ignore crash file write error: " + error + " " + crashFilename);
    return false;
  }
  crashFilePending.clear();
  crashFileLastStoredLap = lapIndex;
  crashFileLastStoredValue = valueIndex;
  crashFileLastStoredEntry = lastEntry;
  crashFileLastStoredGPXList = partIndex;
  crashFileLastStoredGPXEntry = pointIndex;
  return true;
}

void TTraining::resyncCrashFilePosition() {
  if (crashFileLastStoredEntry == nullptr || crashFileLastStoredLap < 0 ||
      crashFileLastStoredLap >= int(lapList.size()))
    return;
  const TTrainingValueList& list = *lapList[size_t(crashFileLastStoredLap)]->trainingValueList;
  const int size = int(list.size());
  const auto at = [&](int i) { return list[size_t(i)].get() == crashFileLastStoredEntry; };
  // Entries are mostly added behind it: the stored entry is where it was,
  // or near there when entries before it came or went. Look there first,
  // then outwards.
  const int expected = std::clamp(crashFileLastStoredValue - 1, 0, std::max(size - 1, 0));
  for (int d = 0; expected - d >= 0 || expected + d < size; ++d) {
    for (int i : {expected - d, expected + d}) {
      if (i >= 0 && i < size && at(i)) {
        crashFileLastStoredValue = i + 1;
        return;
      }
    }
  }
}

namespace {
// Appends text, or keeps it for the next write of the journal.
void appendOrKeep(TTraining& training, const QString& text) {
  if (training.crashFilename.isEmpty()) return;
  QString error;
  if (TCrashJournal::append(training.crashFilename, training.crashFilePending + text, error)) {
    training.crashFilePending.clear();
    return;
  }
  training.crashFilePending += text;
  mlog::error("ignore crash file write error: " + error + " " + training.crashFilename);
}
}  // namespace

void TTraining::wardInCrashFile(double seconds, int useOfGPXData,
                                std::unique_ptr<TWorkoutInfo> workoutInfo) {
  TTrainingGuard guard(mutex_);
  if (crashFilename.isEmpty() || workoutInfo == nullptr) return;
  combineValues(true, 9);
  workoutInfo->exerciseDurationGonePlanned -= seconds;
  appendToCrashFile(workoutInfo.get());
  workoutInfo->exerciseDurationGonePlanned += seconds;
  QString text = "W|" + TCrashJournal::real(seconds) + kSep +
                 TCrashJournal::real(workoutInfo->exerciseDurationGonePlanned) +
                 TCrashJournal::kLineEnd + workoutInfo->getWorkoutInfoLine(myFormatSettings) +
                 TCrashJournal::kLineEnd;
  if (useOfGPXData >= 0) text += "Q|" + TCrashJournal::real(distanceInSeq) + TCrashJournal::kLineEnd;
  appendOrKeep(*this, text);
}

void TTraining::addGPXDistanceToCrashFile(double dist) {
  TTrainingGuard guard(mutex_);
  appendOrKeep(*this, "Q|" + TCrashJournal::real(dist) + TCrashJournal::kLineEnd);
}

void TTraining::writeFirstTimeInMillisToCrashFile(TDateTime startTime, qint64 firstTimeInMillis) {
  TTrainingGuard guard(mutex_);
  const QString record = "R|" + TCrashJournal::dateTime(startTime, myFormatSettings) + kSep +
                         QString::number(firstTimeInMillis) + TCrashJournal::kLineEnd;
  if (crashFilename.isEmpty()) crashFilePartsBefore += record;
  else appendOrKeep(*this, record);
}

void TTraining::stopCrashFile() {
  TTrainingGuard guard(mutex_);
  if (crashFilename.isEmpty()) return;
  combineValues(true, 10);
  appendToCrashFile(nullptr);
  appendOrKeep(*this, "X|" + TCrashJournal::kLineEnd);
}

void TTraining::addEmptyLineCrashFile() {
  TTrainingGuard guard(mutex_);
  appendOrKeep(*this, TCrashJournal::kLineEnd);
}

void TTraining::deleteCrashFile() {
  TTrainingGuard guard(mutex_);
  if (!crashFilename.isEmpty() && QFile::exists(crashFilename) && !QFile::remove(crashFilename))
    mlog::error("deleteCrashFile-Error: cannot remove " + crashFilename);
  crashFilename.clear();
  crashFilePending.clear();
}

void TTraining::addNewPart(double minlat, double maxlat, double minlon, double maxlon,
                           int pGpxRatio, double offset, const TGPXList* gpxList,
                           TGPXRawList* gpxRawList, qint64 firstTimeInMillis, TDateTime startTime,
                           bool addInitial) {
  TTrainingGuard guard(mutex_);
  if (gpxValueListList == nullptr) return;
  const TTrainingGPXValueList* part = gpxValueListList->addNewPartX(
      minlat, maxlat, minlon, maxlon, pGpxRatio, offset, gpxList, gpxRawList, firstTimeInMillis,
      startTime, myFormatSettings, addInitial);
  if (part != nullptr) writeFirstTimeInMillisToCrashFile(part->startTime, firstTimeInMillis);
}
