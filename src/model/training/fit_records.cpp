/*
 * Spreads a training's samples or route points over whole seconds and makes a FIT record for each
 * second. Samples are walked in order; on a route lap a sample only sets the time window from
 * which route points are taken. Both ways fill the seconds that are complete, then carry the rest:
 * its time, distance and averaged values wait until a later input completes the second. This state
 * runs on from lap to lap, so laps must be added in ride order. The finish step comes last,
 * because it writes the final distance into the last record made.
 */
#include "model/training/fit_records.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_tidy.h"
#include "model/training/training_time.h"
#include "model/workout/gpx_list.h"

#include <algorithm>
#include <cmath>

namespace {

using fit_numbers::rnd;

// Zero counts as not present, just like the -1 default, so a reading of 0 is never mixed in as a
// value of its own.
bool present(int value) { return value >= 1; }

constexpr double kMaxFirstSpeed = 0.015;  // m/ms = 54 km/h

QString num(double value) { return QString::number(value, 'g', 10); }

// A route point's number text with the training's decimal separator. Plain
// decimals of up to 15 digits are read directly: the digits as a whole
// number divided by a power of ten is then exactly the nearest double, the
// value the general reader gives. Anything else goes to that reader.
double readNumber(const QString& text, const TFormatSettings& settings) {
  // The index is the number of decimals. The limit of 15 digits in the loop keeps it within these
  // 16 entries.
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const qsizetype n = text.size();
  qsizetype i = 0;
  const bool negative = n > 0 && text[0] == QLatin1Char('-');
  if (n > 0 && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) ++i;
  qint64 digits = 0;
  int count = 0, decimals = 0, before = 0;
  bool separator = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      if (++count > 15) return TStringUtils::strToFloat(text, settings);
      digits = digits * 10 + (c.unicode() - '0');
      if (separator) ++decimals; else ++before;
    } else if (c == settings.decimalSeparator && !separator) {
      separator = true;
    } else {
      return TStringUtils::strToFloat(text, settings);
    }
  }
  // Empty text, a lone sign, ".5" and "5." end up here and are left to the general reader.
  if (before == 0 || (separator && decimals == 0)) return TStringUtils::strToFloat(text, settings);
  // "-12.50" gives digits 1250 and 2 decimals, so 1250 / 100 = 12.5, and the sign is put back
  // last.
  const double value = double(digits) / kPowers[decimals];
  return negative ? -value : value;
}

}  // namespace

// Without parts the table stays empty, so at() and of() must not be called then. Part and point
// indexes match those of the training's lists.
TRoutePointTimes::TRoutePointTimes(const TTrainingGPXValueListList* parts, qint64 startedUtcMs,
                                   TLocalInstants& instants) {
  if (!parts) return;
  times_.reserve(parts->size());
  // Runs on across parts, so the first point of a part is resolved against the last point of the
  // part before it; only the very first uses the start.
  qint64 previous = startedUtcMs;
  for (const auto& part : *parts) {
    std::vector<qint64>& times = times_.emplace_back();
    times.reserve(part->size());
    for (const auto& point : *part) {
      previous = instants.utcMs(point->time, previous);
      times.push_back(previous - startedUtcMs);
    }
  }
}

bool TRoutePointTimes::anyInside(qint64 from, qint64 to) const {
  if (to - from < 2) return false;  // no whole millisecond between them
  // Points are in time order: the first one after from is found by halving
  // each part; only when none of those lies inside is every point looked
  // at, which a part out of order needs.
  for (const auto& times : times_) {
    // upper_bound passes over points at from itself, and the test below leaves out to, so both
    // ends are open: between 1000 and 1002 only 1001 counts.
    const auto after = std::upper_bound(times.begin(), times.end(), from);
    if (after != times.end() && *after < to) return true;
  }
  for (const auto& times : times_)
    for (const qint64 t : times)
      if (t > from && t < to) return true;
  return false;
}

// Keeps references to the training, the list, the store and the point times, so all four must
// outlive the builder.
TFitRecordBuilder::TFitRecordBuilder(const TTraining& training, TFITMessageList& out,
                                     TFITRecordStore& store, double gpxEle, quint8 sport, quint8 subSport,
                                     const TRoutePointTimes& pointTimes)
    : sport(sport), subSport(subSport), training_(training), out_(out), store_(store),
      isRun_(training.isRun), isBike_(training.isBike),
      startedUtcMs_(training.startedUtc()), ele_(gpxEle), pointTimes_(pointTimes) {}

TFitRecordBuilder::TValues TFitRecordBuilder::valuesOf(const TTrainingValue& sample) {
  return TValues{sample.watt, sample.climb, sample.rpm,  sample.bpm,
                 sample.balance, sample.core, sample.coreHsi, sample.smo2};
}

// A route point brings no climb, hence the -1. The route rules therefore keep the climb already
// carried instead of overwriting it.
TFitRecordBuilder::TValues TFitRecordBuilder::valuesOf(const TTrainingGPXValue& point) {
  return TValues{point.power, -1, point.cadence, point.heartrate,
                 point.balance, point.core, point.coreHsi, point.smo2};
}

// The last sample of a lap may have its end settled by the next lap's samples; any other sample
// uses its own end. The lap's list and the sample must not be null.
qint64 TFitRecordBuilder::sampleEnd(int lapIndex, int sampleIndex) const {
  const TLapList& laps = training_.lapList;
  const TTrainingValueList& list = *laps[lapIndex]->trainingValueList;
  const bool lastOfLap = sampleIndex == int(list.size()) - 1;
  const int own = list[sampleIndex]->millisecondsEnd;
  if (lastOfLap && lapIndex + 1 < int(laps.size()))
    return TTrainingTidy::lastSampleEnd(own, laps[lapIndex + 1]->trainingValueList.get());
  return own;
}

// The lap results are reset here, so the caller has to read them before adding the next lap. The
// carried second is kept, because it may span two laps.
void TFitRecordBuilder::addLap(int lapIndex, bool routeLap) {
  lapTopSpeed = 0;
  lapClimb = 0;
  lapFirstPoint = {};
  lapLastPoint = {};
  const TTrainingValueList* list = training_.lapList[lapIndex]->trainingValueList.get();
  if (!list) return;
  for (int i = 0; i < int(list->size()); ++i) addSample(lapIndex, i, routeLap);
}

void TFitRecordBuilder::finish(double lapsDistance) {
  if (lastRecordMsg_ == nullptr) return;
  // Adds the distance of the unfinished second. With 1000 m recorded and 4 m carried the total is
  // 1004 m, raised further if lapsDistance is larger, and stored as 100400 cm.
  if (carriedTime_ > 0 && carriedDistance_ > 0) totalDistance += carriedDistance_;
  carriedDistance_ = 0;
  totalDistance = std::max(totalDistance, lapsDistance);
  lastRecordMsg_->distance = quint32(rnd(totalDistance * 100));
}

void TFitRecordBuilder::addSample(int lapIndex, int sampleIndex, bool routeLap) {
  const TTrainingValue* sample =
      (*training_.lapList[lapIndex]->trainingValueList)[sampleIndex].get();
  // The null test must come before sampleEnd, which reads the sample. Skipped samples leave
  // prevSampleEnd_ as it was, so the next route window reaches back over their time.
  if (!sample || sample->isTarget || sample->reason == QLatin1String("PauseStart") ||
      sample->reason == QLatin1String("PauseEnd"))
    return;
  const qint64 end = sampleEnd(lapIndex, sampleIndex);
  if (routeLap)
    addSampleByRoute(*sample, prevSampleEnd_.value_or(0), end);
  else
    addSampleBySamples(*sample, end);
  // Set on both kinds of lap, so a route lap after a sample lap starts its first window where the
  // samples ended.
  prevSampleEnd_ = end;
}

// ---- Sample rules -------------------------------------------------------------------------

void TFitRecordBuilder::addSampleBySamples(const TTrainingValue& sample, qint64 end) {
  lastRouteTime_.reset();
  const double d = sample.distance;
  // A bike sample ending within 500 ms of the last one at an implausible
  // speed is a glitch of the speed source: it makes nothing.
  if (!sample.isPause && d > 0 && testEnd_) {
    const qint64 interval = end - *testEnd_;
    const double speed = interval < 1 ? 0 : d / double(interval);
    // With a last speed of 0.010 m/ms, 5 m in 200 ms gives 0.025, more than double, and is
    // dropped. Only testEnd_ moves on; the record grid does not, so the next accepted sample also
    // covers the dropped time.
    if (isBike_ && prevSpeed_ > 0 && interval < 500 &&
        (speed > 2 * prevSpeed_ || speed * 1.5 < prevSpeed_)) {
      testEnd_ = end;
      return;
    }
  }
  // The time this sample adds beyond what is already carried. It is taken before the loop, which
  // changes both lastRecord_ and carriedTime_.
  const double L = double(end - lastRecord_ - carriedTime_);
  const TValues values = valuesOf(sample);
  // With 400 ms carried, lastRecord_ 0, end 2500 and d 21 m, L is 2100: the first second gets the
  // carried distance plus 6 m, the second 10 m, and 5 m are carried on. The parts add up to the 21
  // m.
  while (end >= lastRecord_ + 1000) {
    double x;
    if (carriedTime_ > 0) {
      const double t = 1.0 - carriedTime_ / 1000.0;
      x = carriedDistance_ + (d > 0 && L > 0 ? t * d / (L / 1000.0) : 0);
      if (x < 0) {
        if (mlog::infoTaken())
          mlog::info("DistanceFix(2): " + num(x) + " " + num(carriedDistance_) + " " + num(d));
        x = 0;
      }
    } else {
      x = d > 0 && L > 0 ? d / (L / 1000.0) : 0;
    }
    fillRecord(values, x, sample.isPause, TRules::samples);
  }
  if (end > lastRecord_) carry(values, end - lastRecord_, d, L, false);
  testEnd_ = end;
}

// R is the whole time since the last record, including what was carried before; L is the time that
// d covers. Only R and the carried state tell how far the current second is filled.
void TFitRecordBuilder::carry(const TValues& values, qint64 R, double d, double L,
                              bool keepClimb) {
  const double dist = d > 0 ? d : 0;
  if (carriedTime_ == 0) {
    const int climb = carried_.climb;
    carried_ = values;
    if (keepClimb) carried_.climb = climb;
    // Records may already have taken part of d, so only the share R / L is left for this second.
    carriedDistance_ = L > 0 ? dist * double(R) / L : 0;
  } else {
    // The carried part and this input share the second by their times.
    const double W = double(carriedTime_);
    const double h = double(R) - W;
    // Average weighted by time: 200 over 400 ms and then 300 over 200 ms give 233. A value missing
    // from the carried part is taken over whole, one missing from the new input is thinned out
    // over R.
    auto merge = [&](int C, int v) -> int {
      if (!present(C)) return v;
      if (!present(v)) return int(rnd(C * W / double(R)));
      return int(rnd((C * W + v * h) / double(R)));
    };
    carried_.power = merge(carried_.power, values.power);
    if (!keepClimb) carried_.climb = merge(carried_.climb, values.climb);
    carried_.cadence = merge(carried_.cadence, values.cadence);
    carried_.heartRate = merge(carried_.heartRate, values.heartRate);
    carried_.balance = merge(carried_.balance, values.balance);
    carried_.core = merge(carried_.core, values.core);
    carried_.coreHsi = merge(carried_.coreHsi, values.coreHsi);
    carried_.smo2 = merge(carried_.smo2, values.smo2);
    // A second still being carried means this input has filled no record, so its whole distance
    // belongs here.
    if (carriedDistance_ > 0 && dist > 0)
      carriedDistance_ += dist;
    else if (carriedDistance_ <= 0)
      carriedDistance_ = dist;
  }
  carriedTime_ = R;
}

// ---- Route rules --------------------------------------------------------------------------

void TFitRecordBuilder::addSampleByRoute(const TTrainingValue& sample, qint64 start,
                                         qint64 end) {
  const TTrainingGPXValueListList* parts = training_.gpxValueListList.get();
  if (!parts) return;
  for (int p = 0; p < int(parts->size()); ++p) {
    const TTrainingGPXValueList& part = *(*parts)[p];
    // The loop starts at index 1 at the earliest, because usePoint looks at the point before; a
    // single point has none.
    if (part.size() < 2) continue;
    // Points are in time order: start at the first one inside the window.
    const std::vector<qint64>& times = pointTimes_.of(p);
    for (int i = firstPointFrom(p, start); i < int(times.size()) && times[size_t(i)] <= end;
         ++i) {
      // Both ends of a window are included, so a point exactly on the border between two samples
      // turns up twice. The second time it is skipped.
      if (lastRouteTime_ && *lastRouteTime_ == times[size_t(i)]) continue;
      usePoint(sample, p, i);
    }
  }
}

int TFitRecordBuilder::firstPointFrom(int partIndex, qint64 start) {
  const std::vector<qint64>& times = pointTimes_.of(partIndex);
  const auto from = times.begin() + 1;
  const auto isFirst = [&](std::vector<qint64>::const_iterator it) {
    return (it == from || *(it - 1) < start) && (it == times.end() || *it >= start);
  };
  // Windows follow each other: the answer lies at or just after the last
  // one, which is checked before searching the whole part.
  if (size_t(partIndex) >= routeCursors_.size()) routeCursors_.resize(size_t(partIndex) + 1, 1);
  qsizetype& cursor = routeCursors_[size_t(partIndex)];
  auto it = times.begin() + std::min<qsizetype>(cursor, qsizetype(times.size()));
  // A few steps are enough when windows and points advance together. After a longer gap, or when
  // the cursor is already past start, the binary search takes over.
  for (int step = 0; step < 4 && it != times.end() && !isFirst(it); ++step) ++it;
  if (it < from || !isFirst(it)) it = std::lower_bound(from, times.end(), start);
  cursor = it - times.begin();
  return int(cursor);
}

void TFitRecordBuilder::usePoint(const TTrainingValue& sample, int partIndex, int index) {
  const TTrainingGPXValueList& part = *(*training_.gpxValueListList)[partIndex];
  const TTrainingGPXValue& point = *part[index];
  const TFormatSettings& fs = training_.myFormatSettings;
  const qint64 time = pointTimes_.at(partIndex, index);
  if (sport == 2 && subSport == 6) subSport = 58;
  // The route bookkeeping is done before the early return below, so a point too early to add
  // anything still counts as a lap's first or last point.
  lastRouteTime_ = time;
  lapLastPoint = {partIndex, index};
  if (!lapFirstPoint.valid()) lapFirstPoint = lapLastPoint;
  ele_ = TStringUtils::shortDoubleValue(point.ele);
  const double lat = readNumber(point.lat, fs);
  const double lon = readNumber(point.lon, fs);
  const double ele = ele_;
  // Interpolation needs a place to start from. Without a usable raw route position it is the point
  // itself, so the steps to it are zero.
  if (!hasRoutePos_) {
    const TGPXRawList* raw = part.gpxRawList;
    if (raw && part.firstPos >= 0 && part.firstPos < raw->count()) {
      const TGPXRawData& r = *(*raw)[part.firstPos];
      routeLat_ = r.lat;
      routeLon_ = r.lon;
      routeEle_ = r.height;
    } else {
      routeLat_ = lat;
      routeLon_ = lon;
      routeEle_ = ele;
    }
    hasRoutePos_ = true;
  }
  const qint64 P = time - lastRecord_;
  if (P <= 0) return;  // at or before the last record: nothing to add
  const TValues values = valuesOf(point);
  // The second is not full yet, so the route position stays at the last record. The next point is
  // then interpolated from there, not from this point.
  if (P < 1000) {
    carry(values, P, point.distance, double(P), true);
    return;
  }
  // The point's distance belongs to the time since the point before it, which can differ from the
  // time since the last record.
  const qint64 G = time - pointTimes_.at(partIndex, index - 1);
  const qint64 W = carriedTime_;
  const double seconds = P / 1000.0;
  // Steps per second from the last record to this point. For a point 2500 ms ahead the records lie
  // at 40% and 80% of the way, and 500 ms are carried.
  const double stepLat = (lat - routeLat_) / seconds, stepLon = (lon - routeLon_) / seconds,
               stepEle = (ele - routeEle_) / seconds;
  while (time >= lastRecord_ + 1000) {
    routeLat_ += stepLat;
    routeLon_ += stepLon;
    routeEle_ += stepEle;
    double x;
    if (carriedTime_ > 0) {
      const double t = 1.0 - carriedTime_ / 1000.0;
      x = carriedDistance_ +
          (point.distance > 0 && P - W > 0 ? t * point.distance / ((P - W) / 1000.0) : 0);
      if (x < 0) {
        if (mlog::infoTaken()) mlog::info("DistanceFix(1): " + num(x) + " " + num(carriedDistance_));
        x = 0;
      }
    } else {
      x = G >= 1 ? point.distance / (G / 1000.0) : 0;
    }
    fillRecord(values, x, sample.isPause, TRules::route);
    if (time < lastRecord_ + 1000) {
      // The new values replace what was carried, except the climb, which route points do not have.
      const int climb = carried_.climb;
      carried_ = values;
      carried_.climb = climb;
      carriedTime_ = time - lastRecord_;
      carriedDistance_ = G >= 1 ? point.distance * double(carriedTime_) / double(G) : 0;
      break;
    }
    carriedDistance_ = 0;
    carriedTime_ = 0;
    if (testEnd_) *testEnd_ += 1000;
  }
}

// ---- One record ---------------------------------------------------------------------------

void TFitRecordBuilder::makeFirstRecord(TRules rules) {
  firstRecord_ = false;
  TFITRecordMesg* const record = store_.make();
  record->timestamp = TFITTool::ConvertUtcMs(startedUtcMs_);
  record->distance = 0;
  const bool onRoute = rules == TRules::route && hasRoutePos_;
  // Altitude is stored in fifths of a metre with an offset of 500 m: 100 m becomes 500 + 2500 =
  // 3000.
  record->altitude = quint16(rnd((onRoute ? routeEle_ : ele_) * 5) + 2500);
  if (onRoute) {
    // Degrees become semicircles, 2^31 to 180 degrees, so 90 degrees is 1073741824.
    record->positionLat = qint32(rnd(routeLat_ * 11930464.7111));
    record->positionLong = qint32(rnd(routeLon_ * 11930464.7111));
  }
  out_.emplace_back(record);
}

// Returns the speed to report, in m/ms; the distance x is left alone. The result becomes the next
// prevSpeed_ unless the second is a pause, so each correction also affects the next comparison.
double TFitRecordBuilder::correctSpeed(double m, bool shared, TRules rules, bool isPause,
                                       double x) {
  const int code = rules == TRules::samples ? (shared ? 5 : 7) : (shared ? 1 : 3);
  // A line per corrected record: built only when the log takes it.
  const auto log = [&](int n, double fixed) {
    if (!mlog::infoTaken()) return;
    mlog::info(QStringLiteral("SpeedFix(%1): pause=%2 x=%3 m=%4 prev=%5 -> %6")
                   .arg(n)
                   .arg(TStringUtils::BoolToStr(isPause), num(x), num(m), num(prevSpeed_),
                        num(fixed)));
  };
  // From a standstill, or after a pause, 16 m/s is over the limit and gives 0.
  if (prevSpeed_ == 0 && m > kMaxFirstSpeed) {
    log(code, 0);
    return 0;
  }
  // After 0.010 a speed of 0.021 is more than double and over the limit, so 0.010 is kept; 0.016
  // passes.
  if (prevSpeed_ > 0 && m > kMaxFirstSpeed && m > 2 * prevSpeed_) {
    log(code + 1, prevSpeed_);
    return prevSpeed_;
  }
  return m;
}

void TFitRecordBuilder::fillRecord(const TValues& source, double x, bool isPause,
                                   TRules rules) {
  if (firstRecord_) makeFirstRecord(rules);
  // Read before the carried state is cleared at the end, since the mixing below depends on it.
  const bool shared = carriedTime_ > 0;
  const double c = carriedTime_ / 1000.0;
  const double t = 1.0 - c;
  lastRecord_ += 1000;
  // Records lie on whole seconds of the ride, counted from the start's instant.
  TFITRecordMesg* const record = store_.make();
  record->timestamp = TFITTool::ConvertUtcMs(startedUtcMs_ + lastRecord_);

  totalDistance += x;
  double m = x / 1000.0;
  // The climb is a percentage of the distance: 5 m at 4% add 0.2 m. Descents add nothing.
  if (isRun_ && rules == TRules::samples && source.climb > 0) {
    const double up = x * source.climb / 100.0;
    climbTotal += up;
    lapClimb += up;
    ele_ = TStringUtils::shortDoubleValue(climbTotal);
  }
  m = correctSpeed(m, shared, rules, isPause, x);
  lapTopSpeed = std::max(lapTopSpeed, m);
  topSpeed = std::max(topSpeed, m);

  if (rules == TRules::route) {
    record->altitude = quint16(rnd(routeEle_ * 5) + 2500);
    record->positionLat = qint32(rnd(routeLat_ * 11930464.7111));
    record->positionLong = qint32(rnd(routeLon_ * 11930464.7111));
  } else {
    record->altitude = quint16(rnd(ele_ * 5) + 2500);
  }
  record->distance = quint32(rnd(totalDistance * 100));

  // The value of a field for this second; below 0 = not set.
  const auto mix = [&](int v, int C) -> double {
    if (!shared) return present(v) ? v : -1;
    if (present(v) && present(C)) return t * v + c * C;
    if (present(C)) return c * C;
    if (present(v)) return t * v;
    return -1;
  };
  if (isPause) {
    // The first second after a pause is then judged as a start from standstill.
    prevSpeed_ = 0;
  } else {
    if (const double v = mix(source.cadence, carried_.cadence); v >= 0)
      record->cadence = quint8(rnd(v));
    prevSpeed_ = m;
  }
  if (const double v = mix(source.heartRate, carried_.heartRate); v >= 0)
    record->heartRate = quint8(rnd(v));
  if (const double v = mix(source.core, carried_.core); v >= 0) record->core = quint16(rnd(v));
  if (const double v = mix(source.smo2, carried_.smo2); v >= 0)
    record->saturatedHemoglobinPercent = quint16(rnd(v / 10.0));
  // The total hemoglobin concentration is never measured: it stays invalid.

  if (!isPause && source.power > 0) {
    if (isRun_ && rules == TRules::samples) {
      const double climb = std::max(source.climb, 0);
      const double grade = shared ? t * climb + c * std::max(carried_.climb, 0) : climb;
      record->grade = qint16(rnd(grade * 100));
    } else if (!isRun_) {
      if (const double v = mix(source.power, carried_.power); v >= 0)
        record->power = quint16(rnd(v));
      // A value of 96 gives 48, then 100 - 48 = 52, stored as 128 + 52 = 180. The clamp keeps the
      // result between 128 and 228, within a byte.
      if (const double v = mix(source.balance, carried_.balance); v >= 0)
        record->leftRightBalance = quint8(128 + (100 - std::clamp<qint64>(rnd(v / 2.0), 0, 100)));
    }
    // From m/ms to mm/s: 0.010 becomes 10000.
    record->speed = quint16(rnd(m * 1000000.0));
  }
  // The carried part is now used up; left in place, it would be counted again in the next second.
  if (shared) {
    carriedTime_ = 0;
    carriedDistance_ = 0;
  }
  lastRecordMsg_ = record;
  out_.emplace_back(record);
}
