/*
 * Turns a stored training into the messages of a FIT activity file and writes that file to disk.
 * TTraining::writeFitFile calls TFitExport::build, which locks and tidies the training and then
 * lets fitFileOf create the messages. There a TFitRecordBuilder goes through the laps in order and
 * supplies the records along with running values such as top speed, climb and route points, which
 * the lap and session summaries take over. The order matters: a lap's values are read straight
 * after its addLap, and the session is filled only after finish, when total distance and sub-sport
 * are settled. Small helpers convert units, averages, climbs, sport codes and device identity.
 */
#include "model/training/fit_export.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/fit_records.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_tidy.h"
#include "model/training/training_time.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

using fit_numbers::rnd;

// Semicircles per degree, 2^31 / 180, the FIT unit for positions. 45 degrees become 536870912, a
// quarter of the full 32-bit circle.
constexpr double kSemicircles = 11930464.7111;

// Round(ms / 1000) * 1000: whole seconds in the FIT millisecond unit.
qint64 nearestSecond(qint64 ms) { return qint64(rnd(ms / 1000.0)) * 1000; }

// Used for durations, not for points in time; 90499 ms become 90000 and 90501 ms become 91000.
quint32 wholeSecondsMs(qint64 ms) { return quint32(nearestSecond(ms)); }

// The timer stops in pauses, the elapsed time runs on: a timer longer than
// the elapsed time (a training stored before its stop kept them in step)
// is written as the elapsed time.
quint32 timerSecondsMs(qint64 netMs, qint64 grossMs) {
  // Both values are rounded before they are compared, so the rule holds for the numbers actually
  // written: 3599600 net and 3599400 gross give 3600000 and 3599000, and 3599000 is returned.
  return std::min(wholeSecondsMs(netMs), wholeSecondsMs(grossMs));
}

// Average speed in 1/1000 m/s over the net time: 10000 m in 1200000 ms is 8.333 m/s and gives
// 8333.
quint16 avgSpeed(double metres, qint64 netMs) {
  // A training or lap without net time has no speed; returning here also avoids the division by
  // zero.
  if (netMs <= 0) return 0;
  return quint16(rnd(metres / (netMs / 1000.0) * 1000.0));
}

// Sums and counts of a lap or of the training.
struct TSums {
  // Filled by position from brace lists in fitFileOf, for a lap and for the session, so a change
  // of the order here must be made in both lists. A sum means something only when its count is
  // above 0.
  qint64 bpm, bpmCount, watt, wattCount, rpm, rpmCount, balance, balanceCount, core, coreCount,
      smo2, smo2Count;
};

// Also filled by position. The values are used only where the matching count in TSums is above 0,
// so what they hold without samples never reaches the file.
struct TExtremes {
  int maxBPM, maxWatt, maxRPM, minCore, maxCore, minSmo2, maxSmo2;
};

// Fills the part that lap and session share. A quantity without samples is skipped and keeps the
// default from TFITSummary (0xFF or 0xFFFF), which FIT readers take as no value; writing 0 instead
// would claim a measured zero.
void fillAverages(TFITSummary& s, const TSums& sums, const TExtremes& ex, bool isRun) {
  // The top bit (32768) marks the value as the right side's share, in 1/100 percent. The sum
  // counts half percents of the other side, hence the division by 0.02 and the subtraction from
  // 10000: an average of 104 gives 5200, leaves 4800 (48 % right) and is written as 37568.
  if (sums.balanceCount > 0)
    s.leftRightBalance =
        quint16(32768 + 10000 - rnd(double(sums.balance) / sums.balanceCount / 0.02));
  if (sums.bpmCount > 0) {
    s.avgHeartRate = quint8(rnd(double(sums.bpm) / sums.bpmCount));
    s.maxHeartRate = quint8(ex.maxBPM);
  }
  // Runs leave average and maximum power unset even when watt samples were counted.
  if (sums.wattCount > 0 && !isRun) {
    s.avgPower = quint16(rnd(double(sums.watt) / sums.wattCount));
    s.maxPower = quint16(ex.maxWatt);
  }
  if (sums.rpmCount > 0) {
    s.avgCadence = quint8(rnd(double(sums.rpm) / sums.rpmCount));
    s.maxCadence = quint8(ex.maxRPM);
  }
  if (sums.coreCount > 0) {
    s.avgCore = quint16(rnd(double(sums.core) / sums.coreCount));
    s.minCore = quint16(ex.minCore);
    s.maxCore = quint16(ex.maxCore);
  }
  if (sums.smo2Count > 0) {
    // The samples are ten times finer than the field, which counts 1/10 percent: an average of
    // 6543 is written as 654. The core values above need no such step.
    s.avgSaturatedHemoglobinPercent = quint16(rnd(double(sums.smo2) / sums.smo2Count / 10.0));
    s.minSaturatedHemoglobinPercent = quint16(rnd(ex.minSmo2 / 10.0));
    s.maxSaturatedHemoglobinPercent = quint16(rnd(ex.maxSmo2 / 10.0));
  }
}

// Ascent and descent over the used points, counting changes of at least 3 m
// at local turning points.
void ascentDescent(const TTrainingGPXValueListList& parts, TFitRecordBuilder::TPointRef first,
                   TFitRecordBuilder::TPointRef last, double& ascent, double& descent) {
  // Both points are inclusive, and first must be a valid reference because its height is read
  // before the loop. The heights 100, 102, 105, 104, 100 give 5 m of ascent, counted at 105, and 5
  // m of descent, counted at the final 100.
  ascent = descent = 0;
  // climbRef is the lowest height since the last counted change and dropRef the highest. Both
  // carry over from one part to the next, so a step in height between two parts counts as well.
  double climbRef = parts[first.part]->at(first.index)->ele;
  double dropRef = climbRef;
  for (int p = first.part; p <= last.part; ++p) {
    const TTrainingGPXValueList& part = *parts[p];
    const int from = p == first.part ? first.index : 0;
    const int to = p == last.part ? last.index : int(part.size()) - 1;
    for (int k = from; k <= to; ++k) {
      const double ele = part[k]->ele;
      // The last point of a part has no successor to compare with, so a change of 3 m or more
      // still open there is counted at once.
      const bool lastInPart = k == to;
      const double next = lastInPart ? ele : part[k + 1]->ele;
      // Waiting for the turning point adds a climb as one amount at its top. The comparison with
      // the next point is strict, so on a flat top the last of the equal points counts.
      if (ele >= climbRef + 3 && (lastInPart || ele > next)) {
        ascent += ele - climbRef;
        climbRef = dropRef = ele;
      } else if (ele <= dropRef - 3 && (lastInPart || ele < next)) {
        descent += dropRef - ele;
        climbRef = dropRef = ele;
      } else {
        // Nothing was counted: the references widen to the lowest and highest height seen, so
        // small waves below 3 m add nothing while a slow climb still adds up from its lowest
        // point.
        climbRef = std::min(climbRef, ele);
        dropRef = std::max(dropRef, ele);
      }
    }
  }
}

}  // namespace

QString TFitExport::fitFilename(const QString& filename, bool isGarmin) {
  const QString ending = isGarmin ? QStringLiteral("_garmin.fit") : QStringLiteral(".fit");
  QString name = filename;
  // Case is ignored and the first match is replaced: ride.SPTT becomes ride_garmin.fit or
  // ride.fit. A name with neither ending comes back unchanged.
  for (const QString& from : {QStringLiteral(".sptt"), QStringLiteral(".tcx")}) {
    const int at = name.indexOf(from, 0, Qt::CaseInsensitive);
    if (at >= 0) name.replace(at, from.size(), ending);
  }
  return name;
}

// The type must match a table entry as a whole, in any case. Everything else, an empty type
// included, gets the pair 2 and 6 set at the end.
void TFitExport::sportCodes(const QString& sportType, quint8& sport, quint8& subSport) {
  const QString upper = sportType.toUpper();
  struct Code {
    const char* type;
    quint8 sport, subSport;
  };
  static const Code codes[] = {
      {"SWIM", 5, 0}, {"ROWER", 15, 14}, {"KAYAK", 41, 14}, {"SKI", 12, 25}, {"RUN", 1, 45}};
  for (const Code& code : codes) {
    if (upper == QLatin1String(code.type)) {
      sport = code.sport;
      subSport = code.subSport;
      return;
    }
  }
  sport = 2;
  subSport = 6;
}

TFitIdentity TFitExport::identity(bool isGarmin, int majorVersion, int minorVersion,
                                  int riderFitProductId) {
  TFitIdentity id;
  // Only the low 16 bits count, as the FIT product field is 16 bits wide.
  const quint16 product = quint16(riderFitProductId & 0xFFFF);
  // Major version times 100 plus minor: 3 and 7 give 307.
  const quint16 version = quint16(majorVersion * 100 + minorVersion);
  // A product id set for the rider wins over isGarmin. 0 counts as not set, and 65535 is the FIT
  // marker for an invalid 16-bit value, so both fall through to the branches below.
  if (product >= 1 && product <= 65534) {
    id = {1, product, version, 255, 17, 255, 0, QString(), true};
  } else if (isGarmin) {
    // Garmin Edge 500, as Garmin Connect expects from a head unit.
    id = {1, 1036, 330, 4, 17, 255, 3365445889u, QString(), false};
  } else {
    id = {kOwnManufacturer, product, version, 255, 27, 3, 0, QStringLiteral("Spindora"), true};
  }
  return id;
}

std::unique_ptr<TFITFile> TFitExport::build(TTraining& training, const QString& filename,
                                            bool isGarmin, bool ignoreRoute, int majorVersion,
                                            int minorVersion, int riderFitProductId,
                                            double gpxEle) {
  // Held over tidying and building, so nobody can change the training between the two. fitFileOf
  // takes a guard on the same mutex again, which therefore has to allow nested locking by one
  // thread.
  TTrainingGuard guard(training.mutex());
  // Changes the training itself, which is why build needs it non-const.
  TTrainingTidy::tidyForExport(training);
  return fitFileOf(training, filename, isGarmin, ignoreRoute, majorVersion, minorVersion,
                   riderFitProductId, gpxEle);
}

// Builds the messages from the training as it stands, without tidying; a caller that needs it
// tidied goes through build. The list order is the file's order: start event, the laps, session,
// stop event, activity.
std::unique_ptr<TFITFile> fitFileOf(const TTraining& training, const QString& filename,
                                    bool isGarmin, bool ignoreRoute, int majorVersion,
                                    int minorVersion, int riderFitProductId,
                                    double gpxEle) {
  TTrainingGuard guard(training.mutex());
  const QString name = TFitExport::fitFilename(filename, isGarmin);
  mlog::info("Save training (fit) to " + name);
  auto file = std::make_unique<TFITFile>(name);
  quint8 sport = 2, subSport = 6;
  TFitExport::sportCodes(training.sportType, sport, subSport);
  const TFitIdentity id = TFitExport::identity(isGarmin, majorVersion, minorVersion, riderFitProductId);
  // Time stamps are instants: the start's plus the milliseconds ridden, so
  // a change of summer time during the ride moves nothing.
  const qint64 startUtc = training.startedUtc();
  const quint32 startTime = TFITTool::ConvertUtcMs(startUtc);
  const quint32 endTime = TFITTool::ConvertUtcMs(training.utcOf(training.ended));
  file->fitFileIdMesg = std::make_unique<TFITFileIdMesg>(
      0, TFitTime{startTime}, id.productName, id.manufacturer, id.product, 65535, 4);
  file->fitSportMesg = std::make_unique<TFITSportMesg>(sport, subSport);
  if (id.withFileCreator)
    file->fitFileCreatorMesg =
        std::make_unique<TFITFileCreatorMesg>(id.softwareVersion, id.hardwareVersion);
  file->fitDeviceInfoMesg = std::make_unique<TFITDeviceInfoMesg>(
      TFitTime{startTime}, id.manufacturer, id.softwareVersion, id.hardwareVersion, id.deviceType,
      id.sourceType, id.product, id.serialNumber);
  // The reservation below is only a hint for speed. Its clamp keeps a negative duration from
  // becoming a huge size and caps the records at 1048576, about 12 days; a longer training just
  // lets the list grow.
  TFITMessageList& out = file->fitMessages;
  // One record a second, a lap message each, a few around them.
  out.reserve(size_t(std::clamp<qint64>(training.durationBrutto / 1000, 0, 1 << 20)) +
              training.lapList.size() + 8);
  out.push_back(std::make_unique<TFITEventMesg>(TFitTime{startTime}, 0, 0, 1, 1));

  const bool isRun = training.isRun;
  const TTrainingGPXValueListList* parts = training.gpxValueListList.get();
  const bool hasParts = parts && !parts->empty();
  TLocalInstants instants;  // route point times: the zone asked once per quarter hour
  // With ignoreRoute the point times get no route at all, and no lap is treated as a route lap.
  const TRoutePointTimes pointTimes(ignoreRoute ? nullptr : parts, startUtc, instants);
  TFitRecordBuilder records(training, out, file->recordStore, gpxEle, sport, subSport,
                            pointTimes);
  qint64 lapStartMs = 0;  // sum of the brutto durations before the lap
  // The session holds at least its laps' distance, which the records may
  // lack some of (the folding of a lap's first samples, a dropped glitch
  // sample); the last record is raised to it. Laps without a counted
  // distance leave it to the records.
  double lapsDistance = 0;
  // Kept because the final sub-sport is known only after the last lap. The pointers stay valid
  // while the list grows, since only the unique_ptrs move, not the messages.
  std::vector<TFITLapMesg*> lapMessages;  // owned by the message list
  for (int i = 0; i < int(training.lapList.size()); ++i) {
    const TLap& lap = *training.lapList[i];
    const qint64 from = lap.started, to = lap.started + lap.durationBrutto;
    const bool routeLap = !ignoreRoute && hasParts && pointTimes.anyInside(from, to);
    if (routeLap && mlog::infoTaken())
      mlog::info(QStringLiteral("Store fit for LapList %1 with GpxData %2 %3")
                     .arg(i)
                     .arg(TStringUtils::myDatetimeToStr(
                              TTrainingTime::localDateTime(startUtc + from),
                              training.myFormatSettings),
                          TStringUtils::myDatetimeToStr(
                              TTrainingTime::localDateTime(startUtc + to),
                              training.myFormatSettings)));
    // Must come before the lap message is filled: lapTopSpeed, lapClimb and the lap's first and
    // last point are read below and belong to the lap added last.
    records.addLap(i, routeLap);

    // A lap closed by the ride is 1 ms shorter than the time that passed;
    // its times are taken on the whole seconds, or the file time (which
    // drops the milliseconds) would put them a second early.
    const qint64 startMs = lap.started >= 0 ? lap.started : lapStartMs;
    // Advanced after startMs took the old value, and for laps with a known start too. After laps
    // of 300000 and 299999 ms, a lap with a negative start begins at 599999, which nearestSecond
    // turns into 600000.
    lapStartMs += lap.durationBrutto;
    auto msg = std::make_unique<TFITLapMesg>(
        TFitTime{TFITTool::ConvertUtcMs(startUtc + nearestSecond(startMs + lap.durationBrutto))},
        TFitTime{TFITTool::ConvertUtcMs(startUtc + nearestSecond(startMs))}, quint16(i), 9, 1, 1,
        sport, subSport);
    lapMessages.push_back(msg.get());
    msg->totalElapsedTime = wholeSecondsMs(lap.durationBrutto);
    msg->totalTimerTime = msg->totalMovingTime = timerSecondsMs(lap.durationNetto, lap.durationBrutto);
    // A lap read back from the training file without distance holds -1.
    const double lapDistance = std::max(0.0, lap.distance);
    lapsDistance += lapDistance;
    // Distance in 1/100 m: 1234.567 m become 123457.
    msg->totalDistance = quint32(rnd(lapDistance * 100));
    msg->avgSpeed = avgSpeed(lapDistance, lap.durationNetto);
    // The builder's top speed is in km/s and the field in 1/1000 m/s: 0.0125 becomes 12500, which
    // is 12.5 m/s.
    msg->maxSpeed = quint16(rnd(records.lapTopSpeed * 1000000.0));
    msg->totalCalories = isRun ? 0 : quint16(lap.getKCAL());
    fillAverages(*msg,
                 {lap.bpm, lap.bpmCount, lap.watt, lap.wattCount, lap.rpm, lap.rpmCount,
                  lap.balance, lap.balanceCount, lap.core, lap.coreCount, lap.smo2,
                  lap.smo2Count},
                 {lap.getMaxBPM(), lap.getMaxWatt(), lap.getMaxRPM(), lap.getMinCore(),
                  lap.getMaxCore(), lap.getMinSmo2(), lap.getMaxSmo2()},
                 isRun);
    // The valid check is needed besides routeLap, because ascentDescent and the position lines
    // read the points without checking them again.
    if (routeLap && records.lapFirstPoint.valid()) {
      double ascent = 0, descent = 0;
      ascentDescent(*parts, records.lapFirstPoint, records.lapLastPoint, ascent, descent);
      msg->totalAscent = quint16(rnd(ascent));
      msg->totalDescent = quint16(rnd(descent));
      const TFormatSettings& fs = training.myFormatSettings;
      const auto& p0 = *(*parts)[records.lapFirstPoint.part]->at(records.lapFirstPoint.index);
      const auto& p1 = *(*parts)[records.lapLastPoint.part]->at(records.lapLastPoint.index);
      // The coordinates are stored as text, so they must be read with the training's own format
      // settings.
      msg->startPositionLat = qint32(rnd(TStringUtils::strToFloat(p0.lat, fs) * kSemicircles));
      msg->startPositionLong = qint32(rnd(TStringUtils::strToFloat(p0.lon, fs) * kSemicircles));
      msg->endPositionLat = qint32(rnd(TStringUtils::strToFloat(p1.lat, fs) * kSemicircles));
      msg->endPositionLong = qint32(rnd(TStringUtils::strToFloat(p1.lon, fs) * kSemicircles));
    } else if (isRun) {
      // A run without route points takes its climb from the records; other laps without them keep
      // 0 for ascent and descent.
      msg->totalAscent = quint16(rnd(records.lapClimb));
    }
    if (!isRun) msg->normalizedPower = quint16(rnd(lap.calcNP()));
    msg->lapTrigger = i == int(training.lapList.size()) - 1 ? 7 : 0;
    out.push_back(std::move(msg));
  }

  // Needs the sum over all laps, so it follows the loop; subSport, totalDistance, topSpeed and
  // climbTotal are read only after it.
  records.finish(lapsDistance);
  // The sport message was made with the code from sportCodes, which the builder may have replaced
  // since.
  file->fitSportMesg->subSport = records.subSport;
  // Every lap carries the session's sport, as devices write it.
  for (TFITLapMesg* lapMessage : lapMessages) lapMessage->subSport = records.subSport;
  auto session = std::make_unique<TFITSessionMesg>(TFitTime{endTime}, TFitTime{startTime}, 0, 9,
                                                   1, sport, records.subSport);
  session->totalElapsedTime = wholeSecondsMs(training.durationBrutto);
  session->totalTimerTime = session->totalMovingTime =
      timerSecondsMs(training.durationNetto, training.durationBrutto);
  // The larger of the two keeps the session from being shorter than its laps: 10000 m in the laps
  // and 9998.5 m in the records give 10000.
  const double sessionDistance = std::max(lapsDistance, records.totalDistance);
  session->totalDistance = quint32(rnd(sessionDistance * 100));
  session->avgSpeed = avgSpeed(sessionDistance, training.durationNetto);
  session->maxSpeed = quint16(rnd(records.topSpeed * 1000000.0));
  session->totalCalories = quint16(training.getKCAL());
  session->firstLapIndex = 0;
  session->numLaps = quint16(training.lapList.size());
  fillAverages(*session,
               {training.bpm, training.bpmCount, training.watt, training.wattCount, training.rpm,
                training.rpmCount, training.balance, training.balanceCount, training.core,
                training.coreCount, training.smo2, training.smo2Count},
               {training.getMaxBPM(false), training.getMaxWatt(false), training.getMaxRPM(false),
                training.getMinCore(), training.getMaxCore(), training.getMinSmo2(),
                training.getMaxSmo2()},
               isRun);
  if (hasParts) {
    double ascent = 0, descent = 0;
    // The session adds up the climb kept with each part instead of calling ascentDescent, so it
    // need not equal the sum of the laps.
    for (const auto& part : *parts) {
      ascent += part->doneAsc;
      descent += part->doneDsc;
    }
    session->totalAscent = quint16(rnd(ascent));
    session->totalDescent = quint16(rnd(descent));
    // The list has at least one part here, but that part may be empty; the start position then
    // keeps its unset default.
    if (!parts->front()->empty()) {
      const TTrainingGPXValue& p0 = *parts->front()->front();
      const TFormatSettings& fs = training.myFormatSettings;
      session->startPositionLat = qint32(rnd(TStringUtils::strToFloat(p0.lat, fs) * kSemicircles));
      session->startPositionLong =
          qint32(rnd(TStringUtils::strToFloat(p0.lon, fs) * kSemicircles));
    }
  } else if (isRun) {
    session->totalAscent = quint16(rnd(records.climbTotal));
  }
  if (!isRun) {
    const double np = training.calcNP();
    // Without a normalized power the stress score and intensity factor stay unset at 0xFFFF.
    if (np > 0) {
      session->normalizedPower = quint16(rnd(np));
      // The stress score is written in tenths, so 75.4 becomes 754.
      session->trainingStressScore = quint16(rnd(training.calcTSS(np) * 10.0));
      // Written in thousandths: 200 W against an ftp of 250 gives 800. An ftp of 0 gives 0 instead
      // of a division by zero.
      session->intensityFactor = training.ftp > 0 ? quint16(rnd(np / training.ftp * 1000)) : 0;
    }
  }
  out.push_back(std::move(session));
  out.push_back(std::make_unique<TFITEventMesg>(TFitTime{endTime}, 0, 4, 1, 1));
  auto activity = std::make_unique<TFITActivityMesg>(TFitTime{endTime}, 0, 26, 1, 0);
  activity->numSessions = 1;
  activity->totalTimerTime = timerSecondsMs(training.durationNetto, training.durationBrutto);
  // The local wall clock, unlike the UTC-based timestamp of the same message; the difference tells
  // a reader the zone offset, for example 3600 at UTC+1.
  activity->localTimestamp = TFITTool::ConvertLocalClock(training.ended);
  out.push_back(std::move(activity));
  return file;
}

bool TTraining::writeFitFile(const QString& filename, bool isGarmin, bool ignoreRoute,
                             int majorVersion, int minorVersion, int riderFitProductId,
                             double gpxEle) {
  // build's lock ends with its return, so the slow write below does not block other users of the
  // training; the messages hold their own values by then.
  auto file = TFitExport::build(*this, filename, isGarmin, ignoreRoute, majorVersion,
                                minorVersion, riderFitProductId, gpxEle);  // tidies first
  mlog::info("Write fit-file");
  // A failed write leaves as EFileError, so the result is true whenever this method returns, and
  // the second log line appears only after success.
  file->writeFile();
  mlog::info("Written fit-file");
  return true;
}
