/*
 * Follows a ride along a GPX route and derives slope, map markers, time difference and position
 * line from it. The main thread copies the ride's clock in publish() and queues a step;
 * setCurrentGPXStep() then works from that copy on the Bluetooth service thread and leaves its
 * results in route_, where the main thread collects them. clock_, route_ and index_ are shared by
 * both threads and guarded by routeMutex. useOfGPXData picks the measure: 0 follows the route by
 * time, 1 or 2 by the distance of that rider, below 0 not at all. sequenceStarted() has to run
 * when the sequence changes, since it resets all three.
 */
#include "app/ride/route_follower.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/training/gpx_track_parts.h"
#include "model/workout/sequence.h"
#include "model/workout/workout_math.h"

#include <QtMath>

#include <cmath>

namespace {

// The route counts as ridden this close to its distance (m).
constexpr double kEndMargin = 0.0005;
// A gradient that moves less than this is not sent again.
constexpr double kGradientStep = 0.09;
constexpr qint64 kDistanceLineMs = 1000;
// Slope steps of a flat start or flat step (tenths of a percent).
constexpr int kClimbStep = 20;
// The descent step keeps its sign, so both steps can be compared with a slope and added to it
// directly: 20 is 2% up, -40 is 4% down.
constexpr int kDescentStep = -40;

// TDateTime counts in days, hence the division.
TDateTime plusMs(TDateTime value, qint64 ms) {
  return value + double(ms) / TDateTimeUtils::kMsecsPerDay;
}

// Keeps a NaN or infinite distance out of the route searches and out of the riders' stored
// distance.
double finiteOr0(double value) { return std::isfinite(value) ? value : 0.0; }

QString num(double value) { return QString::number(value); }

// The compass heading (degrees) from one point to the next.
double headingBetween(const TGPXRawData& from, const TGPXRawData& to) {
  const double lat1 = qDegreesToRadians(from.lat), lat2 = qDegreesToRadians(to.lat);
  const double dLon = qDegreesToRadians(to.lon - from.lon);
  const double y = std::sin(dLon) * std::cos(lat2);
  const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
  const double heading = qRadiansToDegrees(std::atan2(y, x));
  // atan2 gives -180 to 180 degrees; due west comes out as -90 and becomes 270.
  return heading < 0 ? heading + 360 : heading;
}

// A marker at raw point i; false when it stands there already.
bool placeMarker(TRouteMarker& marker, const TGPXRawList& raw, int i) {
  const TGPXRawData& point = *raw[size_t(i)];
  // The caller works out a new heading only on true, so an unmoved marker costs nothing further.
  if (point.lat == marker.lat && point.lon == marker.lon) return false;
  marker.lat = point.lat;
  marker.lon = point.lon;
  if (i + 1 >= raw.count()) {
    marker.dir.clear();
  } else {
    // A next point to the east takes the R picture, one to the west the L picture; on equal
    // longitude the previous picture stays.
    const double next = raw[size_t(i + 1)]->lon;
    if (next > point.lon) marker.dir = "R.png";
    else if (next < point.lon) marker.dir = "L.png";
  }
  marker.changed = true;
  return true;
}

}  // namespace

// Gives the slope in tenths of a percent. The rider's ratio multiplies climbs but divides
// descents, so a ratio below 100 makes both easier: at 50, a climb of 5% becomes 25 (2.5%) and a
// descent of 5% becomes -100 (-10%). A ratio below 1 means flat and also keeps the division away
// from zero.
int routeSlope(double gradient, int gpxRatio) {
  if (gpxRatio < 1) return 0;
  if (gradient >= 0) return roundEven(gradient * 10 * gpxRatio / 100.0);
  return roundEven(gradient * 10 / (gpxRatio / 100.0));
}

QString routeTimeDiffText(int diff) {
  // The sign is put in front separately, so the duration is formatted without it; a difference of
  // 0 reads as "+".
  const QString d = TStringUtils::getDurationStr(std::abs(diff), true, false, false);
  return (diff < 0 ? "-" : "+") + d + "s";
}

// ---- main thread: the clock handed over ------------------------------------------------------

void TRouteFollower::publish() {
  TRideState& s = p.state;
  // A route ridden by time shows its position line from its first step.
  if (!s.distanceLineDisplay && s.useOfGPXData >= 0 && s.curSeq && s.curSeq->gpxList)
    s.distanceLineDisplay = true;
  // All values are copied under one lock, so a step never mixes the clock of two moments.
  std::lock_guard lock(s.routeMutex);
  TClock& c = clock_;
  c.running = s.exercise != nullptr;
  c.curSeq = s.curSeq;
  c.useOfGPXData = s.useOfGPXData;
  c.distanceDisplay = s.distanceDisplay;
  c.distanceLineDisplay = s.distanceLineDisplay;
  c.skip = route_.skipSetCurrentGPXStep;
  c.exerciseDurationGoneReal = s.exerciseDurationGoneReal;
  c.exerciseDurationGonePlanned = s.exerciseDurationGonePlanned;
  c.curGpxData = s.curGpxData;
  c.curGpxData2 = s.curGpxData2;
  c.curGpxDiff = s.curGpxDiff;
  c.curGpxDiff2 = s.curGpxDiff2;
  c.legDurationGone = s.legDurationGone;
  for (int r = 0; r < 2; ++r) {
    const TRideRider& rider = s.riders[size_t(r)];
    // A rider without a set training is handed over as null, which the step takes as a reason to
    // skip him.
    c.trainings[size_t(r)] = rider.trainingSet ? rider.training : nullptr;
  }
}

void TRouteFollower::addGpxCheck() {
  // The clock is published first, so that the queued step finds the current values.
  publish();
  if (p.queueStep) p.queueStep();
}

bool TRouteFollower::routeLaidOut() const {
  std::lock_guard lock(p.state.routeMutex);
  // An index still left from another sequence does not count.
  return index_ && index_->sequence() == p.state.curSeq;
}

void TRouteFollower::clear() {
  std::lock_guard lock(p.state.routeMutex);
  // A step that is still queued finds the emptied clock and does not touch the sequence being
  // left.
  clock_ = TClock();
  index_.reset();
}

std::array<TRouteMarker, 2> TRouteFollower::takeMarkers() {
  std::lock_guard lock(p.state.routeMutex);
  const std::array<TRouteMarker, 2> markers{route_.rider, route_.ghost};
  // The copies keep their changed flags while the originals lose them, so each move is reported
  // once.
  route_.rider.changed = route_.ghost.changed = false;
  return markers;
}

TRouteState TRouteFollower::snapshot() const {
  std::lock_guard lock(p.state.routeMutex);
  return route_;
}

std::optional<double> TRouteFollower::takeNextTimeDiff() {
  std::lock_guard lock(p.state.routeMutex);
  if (!route_.nextTimeDiffSet) return std::nullopt;
  // Each correction is handed out once; a second call gets nothing until a step sets a new one.
  route_.nextTimeDiffSet = false;
  return route_.nextTimeDiff;
}

void TRouteFollower::setShowDiff(bool show) {
  std::lock_guard lock(p.state.routeMutex);
  route_.useOfGPXDataShowDiff = show;
}

void TRouteFollower::applyToRide() {
  std::array<TRouteGridText, 2> texts;
  {
    // Only the copying happens under the lock; the grid work and the display callback come after
    // it, so they do not hold up a route step.
    std::lock_guard lock(p.state.routeMutex);
    texts = route_.grid;
    for (TRouteGridText& g : route_.grid) g.changed = false;
  }
  TRideState& s = p.state;
  for (int r = 0; r < 2; ++r) {
    const TRouteGridText& text = texts[size_t(r)];
    // The flags are cleared above for both riders, so a text for a rider without a set training is
    // dropped, not kept for later.
    if (!text.changed || !s.riders[size_t(r)].trainingSet) continue;
    TRiderGridHead& grid = s.riders[size_t(r)].grid;
    if (text.hasTarget) {
      grid.targetText[0] = text.target;
      grid.targetValue[0] = 0;
      grid.legStartValue = grid.lapTargetValue = 0;  // a slope has no power share
    }
    grid.wattInfo = text.wattInfo;
    grid.hasHeaderChanges = true;
    grid.hasRow1Changes = true;
    if (p.displayRiderGrid) p.displayRiderGrid(r);
  }
}

// ---- the Bluetooth service thread: one route step ----------------------------------------------

const TRouteIndex& TRouteFollower::indexOf(const TSequence& sequence) {
  // Needs routeMutex held by the caller. Normally sequenceStarted() has laid out the route
  // already; building it here covers the case where the index belongs to another sequence or is
  // gone.
  if (!index_ || index_->sequence() != &sequence) index_ = std::make_unique<TRouteIndex>(sequence);
  return *index_;
}

void TRouteFollower::setCurrentGPXStep(TDateTime) {
  std::lock_guard lock(p.state.routeMutex);
  const TClock& c = clock_;
  // Covers a ride without a workout, a sequence being left and a sequence without a route.
  if (!c.running || c.skip || !c.curSeq || !c.curSeq->gpxList || c.curSeq->gpxList->empty()) return;
  const int mode = c.useOfGPXData;
  if (mode < 0 || mode > 2) return;
  const TDateTime now = rideDateTime(p.nowMs());
  // Real seconds within the sequence: with 700 s ridden, curGpxData2 at 600 and a correction of
  // 20, the place is 120 s into the route. The next line does the same for the planned clock,
  // without a correction.
  const double routeSec = c.exerciseDurationGoneReal - c.curGpxData2 + c.curGpxDiff2;
  const double plannedInSeq = c.exerciseDurationGonePlanned - c.curGpxData;
  double followed = 0;
  if (mode > 0) {
    const TTraining* t = c.trainings[size_t(mode - 1)].get();
    if (!t) return;
    // The training's mutex is taken inside routeMutex here, as in changeElapsedDistanceForward().
    // Code that needs both must keep this order, or the two threads can block each other.
    TTrainingGuard guard(t->mutex());
    followed = finiteOr0(t->distanceInSeq);
  }
  markers(c, routeSec, followed);
  currentPoint(c, routeSec, plannedInSeq, followed, now);
  distanceLine(c, plannedInSeq, followed, now);
}

void TRouteFollower::markers(const TClock& c, double routeSec, double followed) {
  const TGPXRawList* raw = c.curSeq->gpxRawList.get();
  if (!raw || raw->empty()) return;
  const TRouteIndex& index = indexOf(*c.curSeq);
  const bool byDistance = c.useOfGPXData > 0;
  // By distance the marker stands where the followed rider is, by time where the clock is.
  const int riderAt = byDistance ? index.rawByDistance(followed) : index.rawBySeconds(routeSec);
  // The heading needs a next point, so at the last raw point the previous heading stays.
  if (riderAt >= 0 && placeMarker(route_.rider, *raw, riderAt) && riderAt + 1 < raw->count())
    route_.curGpxHeading = headingBetween(*(*raw)[size_t(riderAt)], *(*raw)[size_t(riderAt + 1)]);
  if (!byDistance) return;
  // When a rider is followed by distance, the ghost shows where the route's own times would have
  // him by now.
  const int ghostAt = index.rawBySeconds(routeSec);
  if (ghostAt >= 0) placeMarker(route_.ghost, *raw, ghostAt);
}

void TRouteFollower::currentPoint(const TClock& c, double routeSec, double plannedInSeq,
                                  double followed, TDateTime now) {
  const TGPXList& points = *c.curSeq->gpxList;
  const TRouteIndex& index = indexOf(*c.curSeq);
  const bool byDistance = c.useOfGPXData > 0;
  const int at = byDistance ? index.pointByDistance(followed) : index.pointBySeconds(routeSec);
  if (at < 0) return;
  const TGPXData& point = *points[size_t(at)];
  // Both sums run to the end of the point, so subtracting the point's own seconds or metres gives
  // its start.
  const double u = index.pointSecAt(at), m = index.pointDistAt(at);
  // The middle of the point, not the rider's exact place.
  route_.curDistance = m - point.dist / 2;
  if (byDistance && route_.useOfGPXDataShowDiff) {
    // Zero-length points have no share to take.
    const double part = TRouteIndex::fraction(m - followed, point.dist) * point.sec;
    // Time ridden minus the route's time at the rider's place, so plus means slower than the
    // route. If the point ends at 300 s, lasts 10 s and is 50 m long, a rider 20 m before its end
    // is due at 296 s; after 310 s of riding the label shows a difference of +14.
    const int diff = roundEven((c.exerciseDurationGoneReal - route_.seqDurationStart + c.curGpxDiff) -
                               (u - part));
    if (p.postLabel) p.postLabel("lPlayerDur", routeTimeDiffText(diff));
  }
  if (byDistance && route_.compareNextGpxSpeed == 0) route_.compareNextGpxSpeed = now;
  // The first four and the last three points are left out; there the previous correction stays as
  // it is.
  if (byDistance && at > 3 && at < points.count() - 3) {
    // The planned clock follows the rider's place on the route.
    const double ahead = u - point.sec - plannedInSeq;
    // Measured to the end of the point, while ahead is measured to its start. For a point from 290
    // to 300 s, a planned clock at 280 gives +10 and one at 305 gives -5. At 295 the clock lies
    // within the point and needs no correction.
    const double behind = u - plannedInSeq;
    if (ahead >= 1.0) {
      route_.nextTimeDiff = ahead;
      route_.nextTimeDiffSet = true;
    } else if (behind <= -1.0) {
      // The clock goes back no further than the start of the leg: with 3 s of the leg gone, -5
      // becomes -3.
      route_.nextTimeDiff = std::max(behind, -c.legDurationGone);
      route_.nextTimeDiffSet = true;
    } else {
      route_.nextTimeDiff = 0;
      route_.nextTimeDiffSet = false;
    }
  }
  if (at != route_.curGPXZoomIndex) {
    route_.curGPXZoomIndex = at;
    // The copy in the ride state is what jumped() and changeElapsedDistanceForward() read.
    p.state.curGPXZoomIndex = at;
    // The start of the point, in metres when following by distance and in seconds when following
    // by time.
    route_.curGpxZoomIndexDistance = byDistance ? m - point.dist : u - point.sec;
    route_.doRecreateGPXZoom = true;
  }
  // Compared with the gradient last taken over, not with the previous point, so small changes add
  // up: after 1.00, a point of 1.05 is passed over and one of 1.10 is taken.
  if (std::abs(point.gradient - route_.curGpxGradient) > kGradientStep)
    gradientChange(c, point, now);
  else
    route_.curGpxKmh = point.calcKmH();
}

void TRouteFollower::gradientChange(const TClock& c, const TGPXData& point, TDateTime now) {
  const double gradient = point.gradient;
  route_.curGpxGradient = gradient;
  // Point heights count from the lowest point of the route, so that height is added back.
  route_.curGpxHeight = point.height + c.curSeq->gpxList->minHeight;
  route_.curGpxKmh = point.calcKmH();
  if (p.setSpeedCalculatorGrade) p.setSpeedCalculatorGrade(route_.curGpxHeight, gradient);
  if (p.postLabel) p.postLabel("lWattLeg", "Ʌ " + QString::number(gradient, 'f', 1) + "%");
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = c.trainings[size_t(r)].get();
    if (!t) continue;
    int ratio = 100;
    {
      // The ratio is copied out so that the training is not locked while the trainer is commanded.
      TTrainingGuard guard(t->mutex());
      ratio = t->gpxRatio;
    }
    const int slope = routeSlope(gradient, ratio);
    slopeForRider(c, r, slope, now);
    TRouteGridText& grid = route_.grid[size_t(r)];
    // With the distance display on, applyToRide() leaves the target cell alone and updates only
    // the ratio text.
    grid.hasTarget = !c.distanceDisplay;
    // At 100 the route's own gradient is shown and no ratio. Otherwise the target is the slope
    // after scaling: 5% at a ratio of 50 shows 2.5%, with 50 as the ratio text.
    if (ratio == 100) {
      grid.target = QString::number(gradient, 'f', 1) + "٪";
      grid.wattInfo.clear();
    } else {
      grid.target = ratio < 1 ? QStringLiteral("0%") : QString::number(slope / 10.0, 'f', 1) + "%";
      grid.wattInfo = QString::number(ratio) + "٪";
    }
    grid.changed = true;
  }
}

// The slope reaches the rider's trainer: the first slope after power legs
// and a large change in slope are led there in steps, which the display
// worker completes.
void TRouteFollower::slopeForRider(const TClock&, int rider, int slope, TDateTime) {
  TRideState& s = p.state;
  p.devices.withTrainer(rider, [&](ITrainingTrainer& trainer) {
    if (!trainer.finishedInitialisation()) return;
    // cur holds the slope to arrive at, next the intermediate slope sent on the way there.
    int& cur = s.curResistance[size_t(rider)];
    int& next = s.nextResistance[size_t(rider)];
    // Notes the step and when the next one is due, sets the flag once those fields are filled in,
    // and sends the intermediate slope at once. firstSeg is in seconds.
    auto lead = [&](int step, int firstSeg) {
      s.startWithResistanceDiff = step;
      s.startWithResistanceFirstSeg = firstSeg;
      s.nextResistanceCheck = rideDateTime(p.nowMs() + qint64(firstSeg) * 1000);
      s.startWithResistance = true;
      trainer.setResistance(next, true, false);
    };
    // Driven by power so far: in power mode, or never sent a slope (-990).
    if (trainer.inWattMode() || trainer.currentResistance() <= -990) {
      // A first slope of 65 (6.5%) is kept as the goal while 20 is sent for 3 s; a steep descent
      // starts with -40 for 2 s. Anything from -40 to 20 skips this and is sent whole below.
      cur = slope;
      if (slope > kClimbStep || slope < kDescentStep) {
        const int step = slope > kClimbStep ? kClimbStep : kDescentStep;
        next = step;
        mlog::connectionsInfo("Flat start of Sequence " + num(slope / 10.0));
        lead(step, step > 0 ? 3 : 2);
        return;
      }
    } else if (slope - cur > kClimbStep || slope - cur < kDescentStep) {
      // Here the change counts, not the slope itself: from 10 to 45 is 35 up, so 30 is sent first
      // and 45 becomes the goal.
      const int step = slope > cur ? kClimbStep : kDescentStep;
      mlog::connectionsInfo("Flat step of Sequence " + num(cur / 10.0) + "/" + num(slope / 10.0));
      // Has to come before cur is overwritten, because the step starts from the old slope.
      next = cur + step;
      cur = slope;
      lead(step, 1);
      return;
    }
    cur = slope;
    trainer.setResistance(slope, true, false);
  });
}

void TRouteFollower::distanceLine(const TClock& c, double plannedInSeq, double followed,
                                  TDateTime now) {
  // Limits the line to one update per kDistanceLineMs, however often steps arrive.
  if (!c.distanceLineDisplay || now <= route_.nextDistanceLineCheck) return;
  route_.nextDistanceLineCheck = plusMs(now, kDistanceLineMs);
  const TRouteIndex& index = indexOf(*c.curSeq);
  const int n = index.pointCount();
  if (n == 0) return;
  // The share of the whole route, measured against the sum at its last point: metres when
  // following by distance, planned seconds otherwise.
  const double share = c.useOfGPXData > 0
                           ? TRouteIndex::fraction(followed, index.pointDistAt(n - 1))
                           : TRouteIndex::fraction(plannedInSeq, index.pointSecAt(n - 1));
  // A rider beyond the end of the route keeps the line at its end.
  route_.newDistanceLineGPXPos = std::clamp(share, 0.0, 1.0);
  route_.distanceLinePosSet = true;
}

// ---- main thread: the clock's companions -----------------------------------------------------

void TRouteFollower::applyDistanceLineGPXPos() {
  double share = 0;
  {
    std::lock_guard lock(p.state.routeMutex);
    if (!route_.distanceLinePosSet) return;
    route_.distanceLinePosSet = false;
    share = route_.newDistanceLineGPXPos;
  }
  // Called after the lock is released, so moving the line does not block a route step.
  if (p.moveDistanceLine) p.moveDistanceLine(share);
}

void TRouteFollower::initGPXDistanceLine() {
  TRideState& s = p.state;
  if (!s.curSeq || !s.curSeq->gpxList) return;
  if (s.useOfGPXData < 0) {
    s.dynamicDurationDisplay = false;
    s.distanceLineDisplay = false;
    return;
  }
  // Only following by distance turns on the dynamic duration; by time that setting stays as it
  // was. The start taken here is the zero point of the time difference in currentPoint().
  if (s.useOfGPXData > 0) {
    s.dynamicDurationDisplay = true;
    std::lock_guard lock(s.routeMutex);
    route_.seqDurationStart = s.exerciseDurationGoneReal;
  }
  s.distanceLineDisplay = true;
}

void TRouteFollower::sequenceStarted(bool route) {
  TRideState& s = p.state;
  // The route is laid out for searching here, before the lock: a long route
  // takes tens of milliseconds, which the Bluetooth service thread's first
  // step would otherwise spend while notifications wait.
  std::unique_ptr<TRouteIndex> laidOut;
  if (route && s.curSeq && s.curSeq->gpxList) laidOut = std::make_unique<TRouteIndex>(*s.curSeq);
  {
    std::lock_guard lock(s.routeMutex);
    // The skip flag has to survive the reset, because only stepEnded() may lift it.
    const bool skip = route_.skipSetCurrentGPXStep;
    // A step queued before reads no longer the sequence left.
    clock_ = TClock();
    route_ = TRouteState();
    route_.skipSetCurrentGPXStep = skip;
    route_.seqDurationStart = s.exerciseDurationGoneReal;
    // -1 means no place on the route yet; jumped() then leaves the riders' distances alone.
    s.curGPXZoomIndex = -1;
    // Without a route this drops the old index, which belongs to the sequence just left.
    index_ = std::move(laidOut);
  }
  if (!route) {
    // In a sequence without a route a recording still running is stopped, so isNotGpxEnd() and
    // manualStepLap() no longer act on it.
    for (int r = 0; r < 2; ++r) {
      TTraining* t = s.trainingOf(r);
      if (!t) continue;
      TTrainingGuard guard(t->mutex());
      if (!t->gpxValueListList) continue;
      mlog::info("InitCurSeq without GpxList " + QString(r == 0 ? "2(b) " : "3(b) ") +
                 TStringUtils::BoolToStr(t->isStarted) + "/" + TStringUtils::BoolToStr(t->isPause) +
                 "/" + TStringUtils::BoolToStr(t->gpxValueListList->running));
      t->gpxValueListList->running = false;
    }
    return;
  }
  initGPXDistanceLine();
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.trainingSet || !rider.training) continue;
    if (s.doWriteCrashFile) rider.training->addGPXDistanceToCrashFile(0);
    // Stays false unless the trainer reports that it is ready, so the header changes to SIM only
    // for a rider with a ready trainer.
    bool initialised = false;
    p.devices.withTrainer(r, [&](ITrainingTrainer& t) { initialised = t.finishedInitialisation(); });
    if (initialised && rider.grid.riderHeader != "SIM") {
      rider.grid.riderHeader = "SIM";
      rider.grid.hasHeaderChanges = true;
    }
  }
}

void TRouteFollower::leavingRouteSequence() {
  std::lock_guard lock(p.state.routeMutex);
  // Steps read the copy of this flag in the clock, so it takes effect with the next publish(). It
  // pairs with stepEnded().
  route_.skipSetCurrentGPXStep = true;
}

void TRouteFollower::stepEnded() {
  std::lock_guard lock(p.state.routeMutex);
  route_.skipSetCurrentGPXStep = false;
}

void TRouteFollower::jumped(double seconds) {
  {
    std::lock_guard lock(p.state.routeMutex);
    // A correction still waiting was worked out for the place before the jump and would move the
    // clock a second time.
    route_.nextTimeDiff = 0;
    route_.nextTimeDiffSet = false;
  }
  if (p.state.curGPXZoomIndex >= 0) changeElapsedDistanceForward(seconds);
}

void TRouteFollower::changeElapsedDistanceForward(double seconds) {
  TRideState& s = p.state;
  // Jumps of less than a second are ignored.
  if (std::abs(seconds) < 1 || !s.curSeq || !s.curSeq->gpxList || s.curSeq->gpxList->empty()) return;
  std::lock_guard lock(s.routeMutex);
  const TGPXList& points = *s.curSeq->gpxList;
  const TRouteIndex& index = indexOf(*s.curSeq);
  // The index may be -1 or come from a longer list, so it is brought into range before use.
  const int k = std::clamp(int(s.curGPXZoomIndex), 0, points.count() - 1);
  const TGPXData& at = *points[size_t(k)];
  const double secBefore = index.pointSecAt(k) - at.sec;
  // The distance at the planned clock before the jump; it is used only for the log line.
  double d0 = index.pointDistAt(k) - at.dist;
  d0 += TRouteIndex::fraction(s.exerciseDurationGonePlanned - (s.curGpxData + secBefore), at.sec) *
        at.dist;
  // The planned second within the sequence after the jump; seconds may be negative.
  const double target = seconds + s.exerciseDurationGonePlanned - s.curGpxData;
  const int i = index.pointBySeconds(target);
  if (i < 0) return;
  const TGPXData& point = *points[size_t(i)];
  const bool byDistance = s.useOfGPXData > 0;
  const double c = index.pointSecAt(i), m = index.pointDistAt(i);
  route_.curGpxZoomIndexDistance = byDistance ? m - point.dist : c - point.sec;
  // Interpolates within the point: if it ends at 300 s and 2000 m and covers 50 m in 10 s, a
  // target of 296 s lies 20 m before its end, at 1980 m.
  const double distance = finiteOr0(m - TRouteIndex::fraction(c - target, point.sec) * point.dist);
  // Both riders are put at the same place, also the one the route does not follow.
  for (int r = 0; r < 2; ++r) {
    TTraining* t = s.trainingOf(r);
    if (!t) continue;
    TTrainingGuard guard(t->mutex());
    t->distanceInSeq = distance;
    mlog::info("change elapsed distance because of forward: forward for " + num(distance - d0) +
               "m (was " + num(d0) + "m) -> " + num(t->distanceInSeq) + "m");
  }
  route_.curGPXZoomIndex = i;
  s.curGPXZoomIndex = i;
}

TTraining* TRouteFollower::followedTraining() const {
  const int mode = p.state.useOfGPXData;
  // Null when the route is ridden by time or not at all.
  return mode == 1 || mode == 2 ? p.state.trainingOf(mode - 1) : nullptr;
}

// True means the route is not finished and the timer has been sent on with one second less; false
// lets the caller end the leg, also when there is no running recording to judge by.
bool TRouteFollower::isNotGpxEnd(double rest) {
  TRideState& s = p.state;
  TTraining* t = followedTraining();
  if (!t || !s.curSeq || !s.curSeq->gpxList) return false;
  const int tag = s.useOfGPXData;
  const double routeDistance = s.curSeq->gpxList->dist;
  auto lastPart = [t]() -> std::optional<double> {
    // The guard lasts for this one reading only, and combineValues() below is called without it.
    TTrainingGuard guard(t->mutex());
    const auto& parts = t->gpxValueListList;
    if (!parts || parts->empty() || !parts->running) return std::nullopt;
    return parts->back()->dist;
  };
  std::optional<double> last = lastPart();
  if (!last) return false;
  if (*last < routeDistance + kEndMargin) {
    // The samples not yet combined may hold the last metres.
    try {
      t->combineValues(true, tag == 1 ? 7 : 8);
    } catch (const std::exception& e) {
      // A failure here is only logged; the check goes on with what was recorded so far.
      mlog::info("isNotGpxEnd(" + QString::number(tag) + "): " + QString::fromUtf8(e.what()));
    }
    // Combining may have added metres, so the recorded distance is read again.
    last = lastPart();
    if (!last) return false;
  }
  double inSeq = 0;
  {
    TTrainingGuard guard(t->mutex());
    inSeq = t->distanceInSeq;
  }
  // Skipped metres are not in the recording and have to be added: on a route of 5000 m, 4970 m
  // recorded with 30 m skipped is the end, with nothing skipped it is not.
  const double ridden = *last + s.skipDistance;
  const QString figures = num(inSeq) + "/" + num(*last) + "/" + num(s.skipDistance) + "/" +
                          num(routeDistance);
  if (routeDistance + kEndMargin > ridden) mlog::info("Check at the end of the gpx-route: " + figures);
  if (routeDistance - kEndMargin > ridden) {
    mlog::info("Not at the end of the gpx-route: " + figures + "-> " + num(rest) + " " + num(rest - 1));
    // Cleared before the call so that timerStep() can be entered again from here.
    s.inTimerStep = false;
    if (p.timerStep) p.timerStep(true, false, false, rest - 1);
    return true;
  }
  TTrainingGuard guard(t->mutex());
  t->finishedGPX = true;
  return false;
}

void TRouteFollower::manualStepLap() {
  TRideState& s = p.state;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    TTraining* t = s.trainingOf(r);
    if (!t || !rider.session) continue;
    {
      TTrainingGuard guard(t->mutex());
      // Only a rider with a running recording is of interest. The guard ends with this block,
      // before the session is asked to close the lap.
      if (!t->gpxValueListList || !t->gpxValueListList->running) continue;
    }
    mlog::info("Stop gpx-recording as there was a timer step");
    rider.session->lap(false, s.getWorkoutInfo());
    s.lastTrainingValueCombinationX = rideDateTime(p.nowMs());
    {
      TTrainingGuard guard(t->mutex());
      // Stopped after the lap is closed, so the lap still finds the recording running.
      t->gpxValueListList->running = false;
    }
    if (p.clearNextLegInfo) p.clearNextLegInfo();
    // One rider is enough: initRouteRecording() starts a recording only for the rider the route
    // follows.
    return;
  }
}

// ---- the route recordings --------------------------------------------------------------------

void TRouteFollower::startPart(TRideRider& rider, const TSequence& sequence,
                               qint64 firstTimeInMillis) {
  // The caller makes sure that the rider has a training.
  TTraining& t = *rider.training;
  t.addNewPart(sequence.minLat, sequence.maxLat, sequence.minLon, sequence.maxLon, t.gpxRatio,
               sequence.gpxOffset, sequence.gpxList.get(), sequence.gpxRawList.get(),
               firstTimeInMillis, rideDateTime(p.nowMs()), true);
}

bool TRouteFollower::initRouteRecording(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  // Only the rider the route follows gets a recording, and only if the workout has route parts.
  if (!s.exercise || !r.training || !s.exercise->containsGPXParts() || s.useOfGPXData != rider + 1)
    return false;
  initGPXDistanceLine();
  TTraining& t = *r.training;
  {
    TTrainingGuard guard(t.mutex());
    t.gpxValueListList = std::make_shared<TTrainingGPXValueListList>(s.exercise->name);
    t.dynamicGPXIncluded = true;
  }
  const TSequence* seq = s.curSeq;
  if (seq && seq->gpxRawList && !seq->gpxRawList->empty()) {
    {
      TTrainingGuard guard(t.mutex());
      // A ride that starts further along the route begins at the skipped distance, not at 0.
      t.distanceInSeq = s.skipDistance;
    }
    // The first part starts with the training itself, hence time 0; later parts get their time in
    // routeLegStarted().
    startPart(r, *seq, 0);
  }
  return true;
}

void TRouteFollower::routeLegStarted() {
  TRideState& s = p.state;
  const TSequence* seq = s.curSeq;
  // A new part begins only with the first leg of a route sequence; its later legs belong to the
  // same part.
  if (!seq || !seq->gpxRawList || seq->gpxRawList->empty() || s.curLegNr != 0) return;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    TTraining* t = s.trainingOf(r);
    if (!t || !rider.session) continue;
    // A rider with "Auto Lap" has closed his lap already.
    const bool lapped = rider.rider && rider.rider->autoLap;
    // The combination time moves on only when a lap was really closed here.
    if (!lapped && rider.session->lap(false, s.getWorkoutInfo()))
      s.lastTrainingValueCombinationX = rideDateTime(p.nowMs());
    qint64 first = 0;
    {
      TTrainingGuard guard(t->mutex());
      // Set before the check for a recording, so a rider without one also starts the new route at
      // the right distance.
      t->distanceInSeq = s.skipDistance;
      if (!t->gpxValueListList) continue;
      // Places the new part at the current moment of the training.
      first = t->entryTime(t->now());
    }
    startPart(rider, *seq, first);
  }
}
