// Rebuilding a training from its crash journal after the program ended
// without saving it. Older record layouts are told apart by their field
// count and checked by their tags; a line too short for its letter, a line
// whose tags do not fit its layout (cut by the crash right after a
// separator), a field that is not a number and a time out of range make
// that line skipped with a log line, so that the rest of the ride is kept.

#include "foundation/convert_error.h"
#include "foundation/mlog.h"
#include "model/training/crash_journal.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"
#include "foundation/string_utils.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

using TJ = TCrashJournal;
using TFields = TCrashJournal::TFields;

// The letter of a record: its first field when that is one ASCII character
// (0 otherwise: no record of any layout).
char letterOf(QStringView first) {
  return first.size() == 1 && first[0].unicode() < 128 ? char(first[0].unicode()) : 0;
}

// The fewest fields a record of each letter has in any layout.
int minimumFields(char letter) {
  switch (letter) {
    case 'L': case 'Q': return 2;
    case 'R': return 3;
    case 'T': return 9;
    case 'G': return 13;
    case 'H': return 17;
    case 'I': return 14;
    case 'D': return 1;
    case 'P': return 11;
    case 'V': return 12;
    default: return 0;
  }
}

// The tags of the fields of each record layout, by letter and field count
// ("." for an untagged field; null for none). A line cut by the crash can
// have the field count of an older layout; its tags then stand in the wrong
// places, and the line is refused instead of being read with shifted fields.
const char* layoutTags(char letter, qsizetype fields) {
  switch (letter) {
    case 'T': return fields == 11 ? ".WWRBCMEDD." : fields == 10 ? ".WWRBCMED." : fields == 9 ? ".WWRBMED." : nullptr;
    case 'P': return fields == 12 ? ".WRBLCHSDME." : fields == 11 ? ".WRBLCSDME." : nullptr;
    case 'V': return fields == 13 ? ".WRBLCHSCDME." : fields == 12 ? ".WRBLCSCDME." : nullptr;
    case 'G': return fields == 14 ? ".....WRBLCHS.D" : fields == 13 ? ".....WRBLCS.D" : nullptr;
    case 'L': return fields == 2 ? ".M" : nullptr;
    default: return nullptr;
  }
}

void checkTags(char letter, const TFields& f) {
  const char* tags = layoutTags(letter, f.size());
  if (tags == nullptr) {
    if (letter == 'T' || letter == 'P' || letter == 'V' || letter == 'G')
      throw EConvertError("no layout of " + QString::number(f.size()) + " fields");
    return;
  }
  for (int i = 1; tags[i] != 0; ++i)
    if (tags[i] != '.' && !f[i].startsWith(QLatin1Char(tags[i])))
      throw EConvertError("field " + QString::number(i) + " is not tagged " + QLatin1Char(tags[i]));
}

// A clock set back by hours since the ride is no reason to lose it.
constexpr double kClockSlackDays = 1;

// The ride lasted at most from its start until the clock that rebuilds it,
// and its times fit the entries' 32-bit fields.
qint64 longestRideMs(const TTraining& t) {
  const double days = t.now() - t.started + kClockSlackDays;
  return std::clamp<qint64>(qint64(days * 86400000.0), 0, std::numeric_limits<qint32>::max());
}

// Turns a lap's sums into averages with count 1, as a stored lap keeps them.
void averageLap(TLap& lap) {
  auto settle = [](qint64& sum, qint64& count) {
    if (count <= 0) return;
    sum = roundEven(double(sum) / double(count));
    count = 1;
  };
  settle(lap.bpm, lap.bpmCount);
  settle(lap.rpm, lap.rpmCount);
  settle(lap.watt, lap.wattCount);
}

class TJournalReader {
public:
  TJournalReader(TTraining& training, QList<qint64>& firstTimes, QStringList& startTimes,
                 TTrainingGPXValueListList& gpx, QString& lastGpxInfo, const TFormatSettings& fs)
      : t_(training), firstTimes_(firstTimes), startTimes_(startTimes), gpx_(gpx),
        lastGpxInfo_(lastGpxInfo), fs_(fs), longestMs_(longestRideMs(training)) {}

  QString workoutLine, doneLine;

  // f: the fields of line, views into it.
  void read(char letter, const TFields& f, const QString& line) {
    switch (letter) {
      case 'L': {
        if (t_.currentLap != nullptr) averageLap(*t_.currentLap);
        const qint64 ms = rideTime(f, 1);
        t_.lapList.push_back(std::make_unique<TLap>(qint32(ms), ms));
        t_.currentLap = t_.lapList.back().get();
        lapLast_ = ms;
        break;
      }
      case 'Q': t_.distanceInSeq = TJ::realAt(f, 1, false); break;
      case 'R': {
        const qint32 first = TJ::intAt(f, 2, false);
        startTimes_ << f[1].toString();
        firstTimes_ << first;
        break;
      }
      case 'T': readTarget(f); break;
      case 'G': readPoint(f); break;
      case 'H': lastGpxInfo_ = line; break;
      case 'I': {
        // The last position that reads wins; a damaged one leaves the one before.
        TWorkoutInfo position;
        if (f[1] != QLatin1String("-1") && f[2] != QLatin1String("-1") &&
            position.parseWorkoutInfoLine(line, fs_))
          workoutLine = line;
        break;
      }
      // A "D" without values (the line cut right after its letter) means no done list.
      case 'D': doneLine = hasValues(f) ? line : QString(); break;
      case 'P': readSample(f, true); break;
      case 'V': readSample(f, false); break;
      default: break;
    }
  }

private:
  // Times inside a ride are milliseconds since its start; one beyond the
  // longest the ride can have lasted comes from a damaged line (kept, it
  // would make a ride of weeks whose exports hold a record per second).
  qint64 rideTime(const TFields& f, int index) const {
    const qint64 ms = TCrashJournal::int64At(f, index, true);
    if (ms < 0 || ms > longestMs_) throw EConvertError("time out of range: " + QString::number(ms));
    return ms;
  }

  static bool hasValues(const TFields& f) {
    for (int i = 1; i < f.size(); ++i)
      if (!f[i].trimmed().isEmpty()) return true;
    return false;
  }

  TLap& lap() {
    if (t_.currentLap == nullptr) throw std::runtime_error("sample before the first lap");
    return *t_.currentLap;
  }

  void readTarget(const TFields& f) {
    TLap& l = lap();
    const int n = f.size();
    const qint32 watt = TJ::intAt(f, 1, true), wattEnd = TJ::intAt(f, 2, true),
                 rpm = TJ::intAt(f, 3, true), bpm = TJ::intAt(f, 4, true);
    qint32 climb = -1, ms = 0, planned = -1, distanceTarget = -1;
    if (n >= 10) {
      climb = TJ::intAt(f, 5, true);
      ms = qint32(rideTime(f, 6));
      planned = TJ::intAt(f, 8, true);
      if (n >= 11) distanceTarget = TJ::intAt(f, 9, true);
    } else {
      ms = qint32(rideTime(f, 5));
      planned = TJ::intAt(f, 7, true);
    }
    // Entries stand in the order journaled: a short list must not fold a
    // journaled target into an earlier one, or the rebuilt lap would differ
    // from the ride.
    TTrainingValue* target = l.trainingValueList->addValues(
        ms, 0, watt, bpm, rpm, -1, -1, -1, -1, climb, distanceTarget > 0 ? distanceTarget : -1.0,
        false, QStringLiteral("Target"));
    target->isTarget = true;
    target->wattEnd = wattEnd;
    target->durationPlanned = planned;
  }

  void readPoint(const TFields& f) {
    const int part = TJ::intAt(f, 1, false);
    // Each route start ("R") opened a part, which may have got no point (a
    // stretch ridden without a position): the next part's points then name
    // a part beyond those read. The parts between stay empty, so that on
    // resuming every point goes back to its own route start.
    while (int(gpx_.size()) < part && gpx_.size() < size_t(firstTimes_.size()))
      gpx_.push_back(std::make_unique<TTrainingGPXValueList>());
    if (part == int(gpx_.size())) gpx_.push_back(std::make_unique<TTrainingGPXValueList>());
    if (gpx_.empty()) throw std::runtime_error("GPS point without a part");
    auto p = std::make_unique<TTrainingGPXValue>();
    p->lat = f[2].toString();
    p->lon = f[3].toString();
    p->eleStr = f[4].toString();
    p->ele = TJ::realAt(f, 4, false);
    p->power = TJ::intAt(f, 5, true);
    p->cadence = TJ::intAt(f, 6, true);
    p->heartrate = TJ::intAt(f, 7, true);
    p->balance = TJ::intAt(f, 8, true);
    p->core = TJ::intAt(f, 9, true);
    int i = 10;
    p->coreHsi = f.size() >= 14 ? TJ::intAt(f, i++, true) : -1;
    p->smo2 = TJ::intAt(f, i++, true);
    p->time = TStringUtils::myStrToDatetime(f[i++].toString(), fs_);
    p->distance = TJ::realAt(f, i, true);
    gpx_.back()->push_back(std::move(p));
  }

  void readSample(const TFields& f, bool isPause) {
    TLap& l = lap();
    const bool withHsi = f.size() >= (isPause ? 12 : 13);
    int i = 1;
    const qint32 watt = TJ::intAt(f, i++, true), rpm = TJ::intAt(f, i++, true),
                 bpm = TJ::intAt(f, i++, true), balance = TJ::intAt(f, i++, true),
                 core = TJ::intAt(f, i++, true);
    const qint32 hsi = withHsi ? TJ::intAt(f, i++, true) : -1;
    const qint32 smo2 = TJ::intAt(f, i++, true);
    const qint32 climb = isPause ? -1 : TJ::intAt(f, i++, true);
    const double distance = TJ::realAt(f, i++, true);
    const qint64 ms = rideTime(f, i++), end = rideTime(f, i++);
    const QString reason = i < f.size() ? f[i].toString() : QString();
    l.trainingValueList->addValues(qint32(ms), qint32(end), watt, bpm, rpm, balance, core, hsi,
                                   smo2, climb, distance, isPause, reason);
    if (isPause) {
      const bool start = reason == QLatin1String("PauseStart");
      const qint64 until = start ? ms : end;
      l.durationBrutto += until - lapLast_;
      t_.durationBrutto += until - last_;
      lapLast_ = last_ = until;
      if (start) t_.isPause = true;
      return;
    }
    const qint64 d = end - last_, lapD = end - lapLast_;
    // The end of a pause counts only as gross time, as it did while riding.
    const bool pauseEnd = reason == QLatin1String("PauseEnd");
    t_.distanceInSeq += distance;
    l.durationNetto += pauseEnd ? 0 : lapD;
    l.durationBrutto += lapD;
    t_.durationNetto += pauseEnd ? 0 : d;
    t_.durationBrutto += d;
    const qint64 n = readingsIn(ms, end);
    addSum(watt, n, t_.watt, t_.wattCount, l.watt, l.wattCount);
    addSum(rpm, n, t_.rpm, t_.rpmCount, l.rpm, l.rpmCount);
    addSum(bpm, n, t_.bpm, t_.bpmCount, l.bpm, l.bpmCount);
    addSum(balance, n, t_.balance, t_.balanceCount, l.balance, l.balanceCount);
    addSum(core, n, t_.core, t_.coreCount, l.core, l.coreCount);
    addSum(hsi, n, t_.coreHsi, t_.coreHsiCount, l.coreHSI, l.coreHSICount);
    addSum(smo2, n, t_.smo2, t_.smo2Count, l.smo2, l.smo2Count);
    addSum(climb, n, t_.climb, t_.climbCount, l.climb, l.climbCount);
    if (distance > 0) {
      l.distance += distance;
      t_.distance += distance;
    }
    lapLast_ = last_ = end;
    if (pauseEnd) t_.isPause = false;
  }

  // While riding, the sums count every reading, about one a second; a
  // sample folds the readings of its seconds into one average. Counted once
  // per sample, the ride before the crash would weigh a third of the ride
  // after it in every average of the resumed training.
  // A fold never spans an hour; a damaged or crafted span must not push the
  // 64-bit sums past their range.
  static qint64 readingsIn(qint64 from, qint64 to) {
    constexpr qint64 kMostReadings = 3600;
    return std::clamp<qint64>(qRound64(double(to - from) / 1000.0) + 1, 1, kMostReadings);
  }

  static void addSum(qint32 value, qint64 readings, qint64& sum, qint64& count, qint64& lapSum,
                     qint64& lapCount) {
    if (value <= 0) return;
    sum += value * readings;
    count += readings;
    lapSum += value * readings;
    lapCount += readings;
  }

  TTraining& t_;
  QList<qint64>& firstTimes_;
  QStringList& startTimes_;
  TTrainingGPXValueListList& gpx_;
  QString& lastGpxInfo_;
  const TFormatSettings& fs_;
  const qint64 longestMs_;
  // The end of the entry before, in the ride and in its lap: a lap may
  // start before or after it, and the ride's time still runs on from it.
  qint64 last_ = 0, lapLast_ = 0;
};

// The done intervals with the open one closed at the restored position.
std::unique_ptr<TDoubleList> doneIntervals(const QString& doneLine, double position) {
  QList<double> values;
  if (doneLine.isEmpty()) {
    values << 0;
  } else {
    const QStringList f = doneLine.split('|');
    for (int i = 1; i < f.size(); ++i) values << TJ::realAt(f, i, false);
  }
  if (values.size() % 2 == 1)
    values << position;
  else
    values.last() = position;
  auto list = std::make_unique<TDoubleList>();
  for (double v : values) list->addValue(v);
  return list;
}

}  // namespace

int TTraining::initTrainingFromCrashFile(const QStringList& list, const TFormatSettings& settings,
                                         TWorkoutInfo& workoutInfo,
                                         QList<qint64>& firstTimeMilliList,
                                         QStringList& startTimeList,
                                         TTrainingGPXValueListList& gpxList, QString& lastGpxInfo,
                                         int riderNr) {
  TTrainingGuard guard(mutex_);
  int stage = 1;
  try {
    if (lapList.size() == 1) {
      stage = 2;
      lapList.clear();
      currentLap = nullptr;
    }
    stage = 3;
    durationBrutto = durationNetto = 0;
    distanceInSeq = 0;
    lastGpxInfo.clear();
    stage = 4;
    if (list.size() < 3) throw std::runtime_error("journal without its start line");
    const QStringList head = list[2].split('|');
    stage = 5;
    if (head.size() < 3 || head[0] != QLatin1String("S"))
      throw std::runtime_error("journal without its start line");
    startTicks(TStringUtils::myStrToDatetime(head[1], settings), true);
    // A journal starts before the clock that rebuilds it. A start days
    // ahead comes from a damaged line: every later reading of the clock
    // would lie before it, and the resumed ride's times would be nonsense
    // (clamped to the longest a record holds, a ride of weeks).
    if (started > now() + kClockSlackDays) throw std::runtime_error("journal started in the future");
    markStarted();
    stage = 6;
    const int useOfGPXData = TJ::intAt(head, 2, false);
    mlog::info("Start to read crash-file");
    TJournalReader reader(*this, firstTimeMilliList, startTimeList, gpxList, lastGpxInfo,
                          settings);
    for (int n = 3; n < list.size(); ++n) {
      stage = 7;
      const QString line = list[n].trimmed();
      if (line.isEmpty()) continue;
      stage = 8;
      const TFields f = QStringView(line).split(u'|');
      const char letter = letterOf(f[0]);
      if (f.size() < minimumFields(letter)) {
        if (mlog::infoTaken())
          mlog::info("Skip short crash-file line " + QString::number(n + 1) + ": " + line);
        continue;
      }
      try {
        checkTags(letter, f);
        reader.read(letter, f, line);
      } catch (const EConvertError& e) {
        // One damaged line costs that line, not the ride.
        if (mlog::infoTaken())
          mlog::info("Skip unreadable crash-file line " + QString::number(n + 1) + " (" +
                     e.message() + "): " + line);
      }
    }
    if (lapList.empty()) throw std::runtime_error("journal without any lap");
    mlog::info("File read finished");
    isPause = true;
    isCrashed = true;
    setMaxValues(false);
    if (!reader.workoutLine.isEmpty()) workoutInfo.parseWorkoutInfoLine(reader.workoutLine, settings);
    stage = 20;
    exerciseDoneList = doneIntervals(reader.doneLine, workoutInfo.exerciseDurationGonePlanned);
    stage = 21;
    mlog::info("Init next crashfile infos");
    crashFileLastStoredLap = int(lapList.size()) - 1;
    crashFileLastStoredValue = int(lapList.back()->trainingValueList->size());
    crashFileLastStoredEntry = lapList.back()->trainingValueList->empty()
                                   ? nullptr
                                   : lapList.back()->trainingValueList->back().get();
    crashFileLastStoredGPXList = crashFileLastStoredGPXEntry = 0;
    if (riderNr == useOfGPXData && !gpxList.empty()) {
      crashFileLastStoredGPXList = int(gpxList.size()) - 1;
      crashFileLastStoredGPXEntry = int(gpxList.back()->size());
    }
    // The clock reading at the end of what was journaled, from the instants.
    lastTick = TTrainingTime::localDateTime(startedUtc() + durationBrutto);
    return useOfGPXData;
  } catch (const std::exception& e) {
    mlog::error("ErrorNo: " + QString::number(stage) + " " + QString::fromUtf8(e.what()));
    throw;
  }
}
