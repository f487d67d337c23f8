/*
 * Turns finished training samples into points of a ridden route and writes them as GPX files.
 * Opening a part first works out the route heights, because each track point copies them, and then
 * looks up the start point. Samples must then arrive in ride order: each one either adds to the
 * time and metres pending since the last route point, or stamps the points it reached and carries
 * the rest over. This running state can be written as one journal line and read back to go on
 * after a restart. Saving drops empty parts, numbers the others and writes one file each.
 */
#include "model/training/gpx_track_parts.h"

#include "foundation/convert_error.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/crash_journal.h"
#include "model/training/training_time.h"
#include "model/training/training_value_list.h"
#include "model/workout/gpx_list.h"
#include "model/workout/workout_math.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A time-weighted mix of the sensor value since the last point and the new one.
qint32 weighted(double shareOld, qint32 last, double shareNew, qint32 value) {
  // The shares are not normalised here; callers pass two that add up to 1.
  return roundEven(shareOld * last + shareNew * value);
}

}  // namespace

namespace {
// A track point at a route point, without sensor values yet.
std::unique_ptr<TTrainingGPXValue> pointAt(const TGPXRawData& routePoint) {
  // The height comes from heightCalc, so calcHeights must have run on the route before. Sensor
  // fields stay at -1 and distance at 0, which save treats as "not there".
  auto value = std::make_unique<TTrainingGPXValue>();
  value->lat = routePoint.latStr.toString();
  value->lon = routePoint.lonStr.toString();
  value->ele = routePoint.heightCalc;
  value->eleStr = routePoint.heightCalcStr.toString();
  return value;
}
}  // namespace

// Starts the pending mix afresh from one sample. Used when no time is pending, and after points
// were reached, since whatever is left over then belongs to that sample alone.
void TTrainingGPXValueList::takeLastValues(const TTrainingValue& v) {
  lastWatt = v.watt;
  lastBPM = v.bpm;
  lastRPM = v.rpm;
  lastBalance = v.balance;
  lastCore = v.core;
  lastCoreHsi = v.coreHsi;
  lastSmo2 = v.smo2;
}

// ---- Heights --------------------------------------------------------------------------

void TTrainingGPXValueListList::calcHeights(const TGPXList* gpxList, TGPXRawList& raw,
                                            const TFormatSettings& settings) {
  auto setHeight = [&settings](TGPXRawData& point, double height, bool calc) {
    point.heightCalc = height;
    point.heightCalcStr = TStringUtils::formatShortDouble(height, settings);
    point.calcPoint = calc;
  };
  // With fewer points than steps, the steps cannot each be matched to a point, so the route keeps
  // its own heights and no point counts as calculated.
  if (gpxList == nullptr || gpxList->empty() || raw.empty() || raw.size() < gpxList->size()) {
    for (auto& point : raw) {
      point->heightCalc = point->height;
      point->heightCalcStr = point->heightStr;
      point->calcPoint = false;
    }
    return;
  }
  // An empty string marks a point no step has set yet; the loop at the end of this method relies
  // on it.
  for (auto& point : raw) point->heightCalcStr.clear();
  const TGPXList& steps = *gpxList;
  const int last = int(raw.size()) - 1;
  setHeight(*raw[0], steps.minHeight + steps[0]->height, true);
  // Both sums run on across the steps: stepSum is where the current step ends, pointSum how far
  // the points have come. Each point is added once because t only moves forward.
  double stepSum = 0, pointSum = 0;
  int t = 1;
  for (size_t a = 1; a < steps.size() && t <= last; ++a) {
    const TGPXData& previous = *steps[a - 1];
    // Slope in percent between two step heights. A step without horizontal length counts as flat,
    // which avoids a division by zero. A rise of 5 m over 100 m gives 5, and a point 20 m further
    // on then lies 1 m higher.
    const double g =
        previous.horzDist > 0 ? (steps[a]->height - previous.height) / previous.horzDist * 100 : 0;
    stepSum += previous.dist;
    while (t <= last) {
      pointSum += raw[size_t(t - 1)]->dist;
      // Rounded to whole metres, so a point that misses the step's end by a fraction still counts
      // as being on it. With a step ending at 50 m and point sums of 20, 40 and 60 m, k is -30,
      // -10 and 10.
      const int k = roundEven(pointSum - stepSum);
      // On the step's end the point takes the step's exact height, so errors of the slope sums
      // don't carry into the next step. The last point is pinned to the height of the step being
      // worked on too.
      if (k == 0 || t == last) {
        setHeight(*raw[size_t(t)], steps.minHeight + steps[a]->height, true);
        ++t;
        break;
      }
      const TGPXRawData& before = *raw[size_t(t - 1)];
      // The step ended between two points. This point is still placed by the old slope, but it is
      // marked as calculated and the next step takes over.
      const bool reached = k > 0;
      setHeight(*raw[size_t(t)], before.heightCalc + g / 100 * before.horzDist, reached);
      ++t;
      if (reached) break;
    }
  }
  // Points beyond the last step fall back to their own height. Going backwards, this ends at the
  // first point already set, at the latest the route's first.
  for (int i = last; i >= 0 && raw[size_t(i)]->heightCalcStr.isEmpty(); --i)
    setHeight(*raw[size_t(i)], raw[size_t(i)]->height, raw[size_t(i)]->calcPoint);
}

// ---- Opening a part -------------------------------------------------------------------

TTrainingGPXValueListList::TTrainingGPXValueListList(const QString& pName) : name(pName) {
  mlog::info("Create GPX-Value-List");
}

// The list owns the part; the returned pointer survives later additions, because only the owning
// pointers move when the vector grows, but not the removal of an empty part in save.
TTrainingGPXValueList* TTrainingGPXValueListList::addNewPartX(
    double minlat, double maxlat, double minlon, double maxlon, int gpxRatio, double offset,
    const TGPXList* gpxList, TGPXRawList* gpxRawList, qint64 pFirstTimeInMillis,
    TDateTime startTime, const TFormatSettings& settings, bool addInitial) {
  // Runs before the ratio check, so the route gets its heights even when no part is opened.
  if (gpxRawList != nullptr) calcHeights(gpxList, *gpxRawList, settings);
  if (gpxRatio != 100) {
    mlog::info("Won´t add GPX-Part as gpxRatio is " + QString::number(gpxRatio));
    return nullptr;
  }
  auto part = std::make_unique<TTrainingGPXValueList>();
  part->minlat = minlat;
  part->maxlat = maxlat;
  part->minlon = minlon;
  part->maxlon = maxlon;
  part->startTime = part->lastTime = startTime;
  // Only borrowed: the route must outlive the part, since addValues reads it with each sample.
  part->gpxRawList = gpxRawList;
  mlog::info("Add new GPX-Part to store " + TCrashJournal::real(offset) + " " +
             TStringUtils::myDatetimeToStr(startTime, settings));
  if (gpxRawList != nullptr && !gpxRawList->empty()) {
    const TGPXRawList& raw = *gpxRawList;
    // An offset at or beyond the route's end stops at its last point.
    const TDateTime first = raw[0]->time;
    // Skips the points before the offset, compared in whole seconds. With points 0, 1.4 and 2.9 s
    // after the first and an offset of 2, the floors are 0, 1 and 2, so the third point is the
    // start.
    while (part->curPos < int(raw.size()) - 1 &&
           offset > std::floor(TTrainingTime::msBetween(raw[size_t(part->curPos)]->time, first) /
                               1000.0))
      ++part->curPos;
    // Keeps the start index; curPos moves on from here.
    part->firstPos = part->curPos;
    // The start point counts as reached at once, so the next one becomes the target. Without it,
    // the start point itself is still to be reached.
    if (addInitial) {
      const TGPXRawData& point = *raw[size_t(part->curPos)];
      auto initial = pointAt(point);
      initial->time = startTime;
      part->push_back(std::move(initial));
      part->lastHeight = point.height;
      ++part->curPos;
    }
  }
  push_back(std::move(part));
  // Overwritten with each part opened, so it belongs to the latest one.
  firstTimeInMillis = pFirstTimeInMillis;
  running = true;
  return back().get();
}

// ---- Advancing by a sample ------------------------------------------------------------

TDateTime TTrainingGPXValueList::afterLastTime(qint64 ms) {
  // The stored instant holds only for the reading it was taken from. When lastTime was set
  // elsewhere, by opening a part or reading the journal, the instant is worked out anew, with the
  // old one as a hint.
  if (lastTimeUtcFor_ != lastTime) {
    lastTimeUtcMs_ = TTrainingTime::utcMs(lastTime, lastTimeUtcMs_);
    lastTimeUtcFor_ = lastTime;
  }
  lastTimeUtcMs_ += ms;
  lastTime = lastTimeUtcFor_ = TTrainingTime::localDateTime(lastTimeUtcMs_);
  return lastTime;
}

void TTrainingGPXValueList::addValues(const TTrainingValue& v, qint32 newMillis,
                                      const TFormatSettings& /*settings*/) {
  if (v.isTarget) return;
  const TGPXRawList* raw = gpxRawList;
  // A pause adds a point at the last route point reached, or at the first if none was. Only
  // lastTime moves on; the pending metres, time and mix stay, so riding resumes where it stopped.
  if (v.isPause) {
    if (raw == nullptr) return;
    const int index = curPos == 0 ? 0 : curPos - 1;
    if (index < 0 || index >= int(raw->size())) return;
    auto value = pointAt(*(*raw)[size_t(index)]);
    value->time = afterLastTime(newMillis);
    // Zero rather than -1, so that save writes the standstill instead of leaving the values out.
    value->cadence = 0;
    value->power = 0;
    value->heartrate = v.bpm;
    value->balance = v.balance;
    value->core = v.core;
    value->coreHsi = v.coreHsi;
    value->smo2 = v.smo2;
    push_back(std::move(value));
    return;
  }
  // Past the route's last point samples are ignored, and lastTime stands still as well.
  if (raw == nullptr || curPos >= int(raw->size())) return;
  // A negative distance counts as none, so the rider never moves backwards along the route.
  const double done = doneMeters + std::max(0.0, v.distance);
  // Next point not reached yet: the sample only joins the pending stretch. Landing exactly on the
  // point counts as reaching it.
  if ((*raw)[size_t(curPos)]->dist > done) {
    if (doneMillis > 0) {
      // Weights by duration: 2000 ms at 200 W followed by 1000 ms at 230 W make 210 W.
      const double sum = double(doneMillis) + newMillis;
      const double o = doneMillis / sum, n = newMillis / sum;
      lastWatt = weighted(o, lastWatt, n, v.watt);
      lastBPM = weighted(o, lastBPM, n, v.bpm);
      lastRPM = weighted(o, lastRPM, n, v.rpm);
      lastBalance = weighted(o, lastBalance, n, v.balance);
      lastCore = weighted(o, lastCore, n, v.core);
      lastCoreHsi = weighted(o, lastCoreHsi, n, v.coreHsi);
      lastSmo2 = weighted(o, lastSmo2, n, v.smo2);
    } else {
      takeLastValues(v);
    }
    doneMillis += newMillis;
    doneMeters += std::max(0.0, v.distance);
    return;
  }
  addReachedPoints(v, newMillis);
}

// Expects a route and a curPos within it whose point is no farther than the pending metres plus
// this sample; addValues checks both. The first loop finds the last point reached, the second adds
// a track point for each one up to it.
void TTrainingGPXValueList::addReachedPoints(const TTrainingValue& v, qint32 newMillis) {
  const TGPXRawList& raw = *gpxRawList;
  const int lastIndex = int(raw.size()) - 1;
  const double sampleDist = std::max(0.0, v.distance);
  const double d = doneMeters + sampleDist;
  // The time to share out: what was pending plus this sample.
  qint64 budget = qint64(doneMillis) + newMillis;
  qint64 leftMillis = 0;
  double leftMeters = 0;
  int r = curPos;
  double covered = 0;
  while (true) {
    covered += raw[size_t(r)]->dist;
    if (covered == d) break;
    // One point too far: step back and carry the rest over, with time in proportion to metres. For
    // points 10 m apart and a sample of 25 m in 5000 ms with nothing pending, two are reached, and
    // 5 m and 1000 ms are left.
    if (covered > d) {
      covered -= raw[size_t(r)]->dist;
      --r;
      // d is 0 when a standing rider reaches a point lying at the same place as the one before;
      // nothing is carried over then.
      leftMillis = d > 0 ? roundEven((d - covered) / d * double(budget)) : 0;
      leftMeters = d - covered;
      budget -= leftMillis;
      break;
    }
    ++r;
    // The route ends within this sample: its last point is the last reached, and metres beyond it
    // are dropped.
    if (r > lastIndex) {
      r = lastIndex;
      break;
    }
  }
  for (int i = curPos; i <= r && i <= lastIndex; ++i) {
    const TGPXRawData& point = *raw[size_t(i)];
    // Milliseconds from the previous track point to this one. A single point takes the whole
    // budget; several share the sample by their distances.
    qint64 h;
    // Only the first point can have pending time behind it. With 4 m and 1000 ms pending, a point
    // at 10 m and a sample of 24 m in 6000 ms, it gets 6000 * 6 / 24 + 1000 = 2500 ms.
    const bool blended = i == curPos && doneMillis > 0;
    // Points at the same place within a sample without distance share no time.
    if (r == curPos)
      h = budget;
    else if (!(sampleDist > 0))
      h = 0;
    else if (blended)
      h = roundEven(newMillis * (point.dist - doneMeters) / sampleDist) + doneMillis;
    else
      h = roundEven(newMillis * point.dist / sampleDist);
    auto value = pointAt(point);
    value->distance = point.dist;
    // Sums the lengths of route reached, so pending metres are not in it.
    dist += point.dist;
    value->time = afterLastTime(h);
    if (blended && h > 0) {
      const double n = double(h - doneMillis) / double(h), o = double(doneMillis) / double(h);
      value->power = weighted(n, v.watt, o, lastWatt);
      value->cadence = weighted(n, v.rpm, o, lastRPM);
      value->heartrate = weighted(n, v.bpm, o, lastBPM);
      value->balance = weighted(n, v.balance, o, lastBalance);
      value->core = weighted(n, v.core, o, lastCore);
      value->coreHsi = weighted(n, v.coreHsi, o, lastCoreHsi);
      value->smo2 = weighted(n, v.smo2, o, lastSmo2);
    } else {
      value->power = v.watt;
      value->cadence = v.rpm;
      value->heartrate = v.bpm;
      value->balance = v.balance;
      value->core = v.core;
      value->coreHsi = v.coreHsi;
      value->smo2 = v.smo2;
    }
    push_back(std::move(value));
  }
  // Must follow the loop, as it scans all points including those just added.
  updateAscentDescent();
  // Becomes the route's size after the last point, which is what makes addValues ignore further
  // samples.
  curPos = r + 1;
  takeLastValues(v);
  doneMillis = qint32(leftMillis);
  doneMeters = leftMeters;
}

// Ascent and descent count only changes of at least 3 m between turning points.
void TTrainingGPXValueList::updateAscentDescent() {
  if (size() < 2) return;
  // lo and hi are the extremes since the last turning point counted. Heights 100, 102, 104, 101
  // give 4 m up at 104, where the track turns, and 3 m down at 101.
  double lo = front()->ele, hi = lo, ascent = 0, descent = 0;
  const size_t last = size() - 1;
  for (size_t i = 1; i <= last; ++i) {
    const double e = (*this)[i]->ele;
    // The newest point has no successor and counts as a turning point for now. As each call starts
    // over from the first point, a climb that goes on is simply measured to its later top.
    const bool isLast = i == last;
    if (e >= lo + 3 && (isLast || e > (*this)[i + 1]->ele)) {
      ascent += e - lo;
      lo = hi = e;
    } else if (e <= hi - 3 && (isLast || (*this)[i + 1]->ele > e)) {
      descent += hi - e;
      lo = hi = e;
    } else {
      lo = std::min(lo, e);
      hi = std::max(hi, e);
    }
  }
  // Stored only when a whole metre changes: going from 12.4 to 12.9 leaves the sums and the flag
  // as they were.
  if (std::trunc(ascent) != std::trunc(doneAsc) || std::trunc(descent) != std::trunc(doneDsc)) {
    doneAsc = ascent;
    doneDsc = descent;
    updateAscDsc = true;
  }
}

// ---- Journal state --------------------------------------------------------------------

QString TTrainingGPXValueList::getValuesString(bool running,
                                               const TFormatSettings& settings) const {
  const QString sep = QStringLiteral("|");
  return "H|" + QString::number(curPos) + sep + QString::number(doneMillis) + sep +
         TCrashJournal::dateTime(lastTime, settings) + "|W" + QString::number(lastWatt) + "|R" +
         QString::number(lastRPM) + "|B" + QString::number(lastBPM) + "|L" +
         QString::number(lastBalance) + "|C" + QString::number(lastCore) + "|C" +
         QString::number(lastCoreHsi) + "|S" + QString::number(lastSmo2) + sep +
         TCrashJournal::real(doneMeters) + sep + TCrashJournal::real(dist) + sep +
         TCrashJournal::real(doneAsc) + sep + TCrashJournal::real(doneDsc) + sep +
         TCrashJournal::real(lastHeight) + sep + TStringUtils::BoolToStr(updateAscDsc) + sep +
         TStringUtils::BoolToStr(running);
}

// Reads the fields in the order getValuesString writes them, so both must change together. A short
// line leaves the part untouched and returns false, just like a line of a list that was not
// running. Route, bounds, startTime and firstPos are not in the line and have to be set
// separately.
bool TTrainingGPXValueList::setValuesFromString(const QString& lastGpxInfo,
                                                const TFormatSettings& settings) {
  const QStringList f = lastGpxInfo.split('|');
  if (f.size() < 17) {
    mlog::info("GPX state line too short: " + QString::number(f.size()) + " fields");
    return false;
  }
  // The full record has 18 fields. One with 17 lacks coreHsi, which becomes -1 without moving the
  // index, so the fields after it still line up.
  const bool withHsi = f.size() >= 18;
  int i = 1;
  curPos = TCrashJournal::intAt(f, i++, false);
  doneMillis = TCrashJournal::intAt(f, i++, false);
  lastTime = TStringUtils::myStrToDatetime(f[i++], settings);
  lastWatt = TCrashJournal::intAt(f, i++, true);
  lastRPM = TCrashJournal::intAt(f, i++, true);
  lastBPM = TCrashJournal::intAt(f, i++, true);
  lastBalance = TCrashJournal::intAt(f, i++, true);
  lastCore = TCrashJournal::intAt(f, i++, true);
  lastCoreHsi = withHsi ? TCrashJournal::intAt(f, i++, true) : -1;
  lastSmo2 = TCrashJournal::intAt(f, i++, true);
  doneMeters = TCrashJournal::realAt(f, i++, false);
  dist = TCrashJournal::realAt(f, i++, false);
  doneAsc = TCrashJournal::realAt(f, i++, false);
  doneDsc = TCrashJournal::realAt(f, i++, false);
  lastHeight = TCrashJournal::realAt(f, i++, false);
  updateAscDsc = f[i++].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  return f[i].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// ---- GPX files ------------------------------------------------------------------------

namespace {
// Part n with 2 digits from 10 parts on, 3 from 100.
QString partNumber(int n, int count) {
  // Padding to the width of the count keeps the names in ride order when sorted: part 7 of 12
  // becomes 07.
  const int width = count >= 100 ? 3 : (count >= 10 ? 2 : 1);
  return QString::number(n).rightJustified(width, '0');
}
}  // namespace

// Part 2 of 12 of "ride.SPTT" gives "ride_Part_02.gpx", a single part "ride.gpx". A name without
// the suffix gets the ending appended.
QString TTrainingGPXValueListList::partFilename(const QString& filename, int n, int count) {
  static const QRegularExpression kSuffix(QStringLiteral("\\.sptt"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString result = filename;
  const QRegularExpressionMatch match = kSuffix.match(result);
  QString replacement = QStringLiteral(".gpx");
  if (count > 1) replacement = "_Part_" + partNumber(n, count) + ".gpx";
  if (match.hasMatch())
    result.replace(match.capturedStart(), match.capturedLength(), replacement);
  else
    result += replacement;
  return result;
}

bool TTrainingGPXValueListList::save(const QString& filename, const TFormatSettings& settings) {
  mlog::info("Save GPX-Files for " + QString::number(size()) + " Parts");
  // Done before counting, so the numbers run without gaps and a single part left gets no number.
  // With no part left, nothing is written and the result is true.
  erase(std::remove_if(begin(), end(), [](const auto& part) { return part->empty(); }), end());
  const int count = int(size());
  bool ok = true;
  for (int n = 1; n <= count; ++n) {
    const QString trackName = count == 1 ? name : name + "_Part_" + partNumber(n, count);
    // The call stands before "&& ok", so one failed file doesn't keep the later ones from being
    // written.
    ok = (*this)[size_t(n - 1)]->save(trackName, partFilename(filename, n, count), settings) && ok;
  }
  return ok;
}

bool TTrainingGPXValueList::save(const QString& name, const QString& filename,
                                 const TFormatSettings& /*settings*/) const {
  mlog::info("Save GPX-Data to " + filename);
  const QString crlf = QStringLiteral("\r\n");
  const QString ns = QStringLiteral("http://www.topografix.com/GPX/1/1");
  auto el = [](const QString& tag, const QString& value) {
    return "<" + tag + ">" + value + "</" + tag + ">";
  };
  // QString::number writes a decimal point whatever the locale, as XML numbers need.
  auto g = [](double value, int digits) { return QString::number(value, 'g', digits); };
  QString text;
  text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + crlf;
  text += "<gpx creator=\"Spindora-Zuduzi-Cycling-App with Barometer\" version=\"1.1\"" + crlf;
  text += "    xmlns=\"" + ns + "\"" + crlf;
  text += "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + crlf;
  // The sensor values of a point stand in a namespace of their own: the
  // schema admits only foreign elements inside <extensions>.
  text += "    xmlns:sp=\"" + TTrainingGPXValue::kExtensionsNamespace + "\"" + crlf;
  text += "    xsi:schemaLocation=\"" + ns + " " + ns + "/gpx.xsd\">" + crlf;
  text += "  <metadata>" + crlf;
  text += "    <link href=\"https://www.spindora.app\">" + crlf;
  text += "      <text>Spindora - App for Turbo Trainer</text>" + crlf;
  text += "    </link>" + crlf;
  // Point times are clock readings in order: each is read as the instant
  // nearest the one before, which settles the hour the autumn change shows twice.
  qint64 instant = TTrainingTime::utcMs(startTime);
  text += "    " + el("time", TTrainingTime::zuluText(instant, false)) + crlf;
  text += "    <bounds maxlat=\"" + g(maxlat, 18) + "\" maxlon=\"" + g(maxlon, 18) +
          "\" minlat=\"" + g(minlat, 18) + "\" minlon=\"" + g(minlon, 18) + "\" />" + crlf;
  text += "  </metadata>" + crlf;
  text += "  <trk>" + crlf;
  // The name is free text, so its special characters must be escaped to keep the XML well-formed.
  text += "    " + el("name", TStringUtils::replaceSpecialCharactersForXML(name)) + crlf;
  text += "    <trkseg>" + crlf;
  for (const auto& p : *this) {
    // Coordinates are the route's own strings, so no digits change through a conversion to double
    // and back.
    text += "      <trkpt lat=\"" + p->lat + "\" lon=\"" + p->lon + "\">" + crlf;
    text += "        " + el("ele", p->eleStr) + crlf;
    instant = TTrainingTime::utcMs(p->time, instant);
    text += "        " + el("time", TTrainingTime::zuluText(instant)) + crlf;
    // Unset values are -1 and a real 0 is written. Without any value the whole block is left out.
    // Balance, core, coreHsi and smo2 are not exported and don't count here.
    const bool extensions =
        p->power >= 0 || p->cadence >= 0 || p->heartrate >= 0 || p->distance > 0;
    if (extensions) {
      text += "        <extensions>" + crlf;
      if (p->power >= 0)
        text += "          " + el("sp:power", QString::number(p->power)) + crlf;
      if (p->cadence >= 0)
        text += "          " + el("sp:cadence", QString::number(p->cadence)) + crlf;
      if (p->heartrate >= 0)
        text += "          " + el("sp:heartrate", QString::number(p->heartrate)) + crlf;
      // Start and pause points have no distance and so get no entry.
      if (p->distance > 0) text += "          " + el("sp:dist", g(p->distance, 15)) + crlf;
      text += "        </extensions>" + crlf;
    }
    text += "      </trkpt>" + crlf;
  }
  text += "    </trkseg>" + crlf + "  </trk>" + crlf + "</gpx>" + crlf;
  QString error;
  // The file is written in one go, once the whole text has been built.
  if (!TCrashJournal::writeHead(filename, text, error)) {
    mlog::error("Save GPX-Data failed: " + error);
    return false;
  }
  return true;
}
