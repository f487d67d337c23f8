/*
 * Carries out the ride's deferred duties, each as a numbered row that the worker calls and that
 * returns at once when nothing is due. Speed samples come in through addGPXSpeedRatio on another
 * thread and fill the ratio lists; the ride check empties them, then either requests an
 * auto-pause, which the auto-pause row serves, or brings the route video back in step. Other rows
 * are linked through the shared state as well: asking the last upload question can arm the workout
 * reload. Ports may be null, so each duty tests those it needs. Deadlines set from runTime() must
 * be compared with runTime(), and those set from now() with now().
 */
#include "app/display/ride_duties.h"

#include "app/shell/rider_display_worker.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/training/training_upload_list.h"
#include "foundation/string_utils.h"

#include <algorithm>
#include <cmath>

namespace {

// Two decimals: 1.234 becomes 1.23. Used for the logged and applied values, and before the jump
// limit of the video check is tested.
double round2(double value) { return std::round(value * 100) / 100; }
constexpr double kPlayerUnitsPerSecond = 1e7;  // 100-ns units
// A player time in the log: whole units, never in exponent form.
QString playerTime(double units) { return QString::number(std::llround(units)); }

}  // namespace

// ---- Ratio lists --------------------------------------------------------------

void TRouteRatioLists::add(double speedRatio, int wattRatio) {
  // Both values go in under one lock, so take() can't get a speed ratio and leave its watt for the
  // next snapshot.
  std::lock_guard<std::mutex> guard(lock);
  speed.push_back(speedRatio);
  watt.push_back(wattRatio);
}

// Adds a speed without a watt, so the two lists may differ in length and equal indexes don't mean
// the same sample.
void TRouteRatioLists::addSpeed(double speedRatio) {
  std::lock_guard<std::mutex> guard(lock);
  speed.push_back(speedRatio);
}

void TRouteRatioLists::add(std::optional<int> wattRatio, double speedRatio) {
  std::lock_guard<std::mutex> guard(lock);
  // A missing watt is left out rather than stored as 0, which would pull the average down towards
  // a standstill.
  if (wattRatio) watt.push_back(*wattRatio);
  speed.push_back(speedRatio);
}

int TRouteRatioLists::speedCount() const {
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(speed.size());
}

TRouteRatioLists::TSnapshot TRouteRatioLists::take() {
  std::lock_guard<std::mutex> guard(lock);
  // Moving out and clearing under the same lock means no sample is lost or read twice. The clear()
  // calls are needed because a moved-from vector has no guaranteed content.
  TSnapshot snapshot{std::move(speed), std::move(watt)};
  speed.clear();
  watt.clear();
  return snapshot;
}

// Averages only the positive ratios: 1.2, -1 and 0.8 give 2.0 / 2 = 1.0. With samples but no
// positive one the ratio is -1, and with no samples it keeps its default of 1.0.
TRideCheck TRideCheck::of(const TRouteRatioLists::TSnapshot& lists) {
  TRideCheck check;
  double sum = 0;
  int positive = 0;
  for (double r : lists.speed)
    if (r > 0) {
      sum += r;
      ++positive;
    }
  if (!lists.speed.empty()) check.ratio = positive > 0 ? sum / positive : -1.0;
  const size_t n = lists.speed.size();
  // Relies on the samples standing in order of arrival. The size test comes first because n - 3
  // would wrap around for a shorter list. A ratio of 0 is not negative and so breaks the run of
  // three.
  check.stopped = n >= 3 && lists.speed[n - 1] < 0 && lists.speed[n - 2] < 0 && lists.speed[n - 3] < 0;
  // Without watts the average stays 0, which the ride check reads as no power; a ride without a
  // power reading can therefore be paused on its speeds alone.
  if (!lists.watt.empty()) {
    double watts = 0;
    for (int w : lists.watt) watts += w;
    check.wattAvg = watts / lists.watt.size();
  }
  return check;
}

double TRideCheck::correctedRatio(double ratio, double diff, double checkStep) {
  // Keeps the division below from hitting zero, and std::clamp from getting a lower bound above
  // its upper one, which a negative ratio would cause.
  if (ratio <= 0 || checkStep <= 0) return ratio;
  // Amounts to ratio - diff / checkStep. With ratio 1.2 and a step of 20 s, a diff of 4 gives 1.0;
  // a diff of 10 would give 0.7 and is held at 0.9, which is 0.75 of the ratio.
  const double corrected = ratio * (1 - diff / (ratio * checkStep));
  return std::clamp(corrected, 0.75 * ratio, 1.25 * ratio);
}

// ---- The duties -----------------------------------------------------------------

TRideDuties::TRideDuties(TRiderDisplayWorker& worker, TRideDutyPorts ports,
                         TTrainingUploadList& uploads)
    : worker(worker), ports(ports), uploadList(uploads), autoPause(ownAutoPause()) {}

qint64 TRideDuties::runTime() const { return worker.runTime(); }
qint64 TRideDuties::now() const { return worker.now(); }

// The lambdas capture this, so the duties must live as long as the worker may run the rows. They
// read ports on each call, which is why setPorts() works without registering again.
void TRideDuties::registerRows() {
  worker.setRow(15, [this] { resistanceRamp(); });
  worker.setRow(21, [this] { gearRect(); });
  worker.setRow(27, [this] { mapScreenshot(); });
  worker.setRow(28, [this] { autoPauseStep(); });
  worker.setRow(29, [this] { mapMarkers(); });
  worker.setRow(32, [this] { blinkDescription(); });
  worker.setRow(33, [this] { rideCheck(); });
  worker.setRow(34, [this] { routeStep(); });
  worker.setRow(44, [this] { uploadQuestion(); });
  worker.setRow(45, [this] { reloadWorkoutsOfTheDay(); });
  worker.setRow(51, [this] { groupSession(); });
  worker.setEndingRow(57, [this] { return downloadResults(); });
}

bool TRideDuties::waitsForTime() const {
  const TRideDutyState& s = state;
  // An upload counts only until its question has been asked; while startUploadTraining is set, the
  // answer is awaited and not a time.
  return s.doShareScreenshot || s.blinkExerciseDescription || s.doReloadWorkoutOfTheDay ||
         (s.finishStoreTrainings && !s.startUploadTraining && !uploadList.empty()) ||
         s.gs.isGroupSession || !s.downloadSPTXFilename.isEmpty() ||
         s.doHideGearRect || (ports.trainers && ports.trainers->ramp().active);
}

// Row 15: one step of each rider's ramp; true when the rider is at its target.
bool TRideDuties::rampRider(int r, TResistanceRamp& ramp) {
  // A rider without a trainer counts as arrived; otherwise a ramp with one trainer would never
  // become inactive.
  if (!ports.trainers->hasTrainer(r)) return true;
  if (ramp.target[r] == ramp.sent[r]) return true;
  const int diff = ramp.step;
  const int stepped = ramp.sent[r] + diff;
  // From 20 to 50 in steps of 20 this sends 40, then finds 60 past the target and sends 50 below.
  // A step of 0 or one pointing away from the target fails both tests and goes straight to the
  // target, so the ramp can't run on without end.
  if ((diff > 0 && stepped < ramp.target[r]) || (diff < 0 && ramp.target[r] < stepped)) {
    ramp.sent[r] = stepped;
    ports.trainers->setResistance(r, stepped);
    // One deadline serves both riders, and only an intermediate step moves it.
    ramp.nextCheck = runTime() + qint64(ramp.stepSeconds * 1000);
    return false;
  }
  ramp.sent[r] = ramp.target[r];
  ports.trainers->setResistance(r, ramp.target[r]);
  return true;
}

void TRideDuties::resistanceRamp() {
  if (!ports.trainers) return;
  // Works on a copy that setRamp() hands back at the end; without that call the sent values and
  // the next deadline would be lost.
  TResistanceRamp ramp = ports.trainers->ramp();
  if (!ramp.active || runTime() < ramp.nextCheck) return;
  // Both riders are stepped before the results are combined. Putting the calls inside the && would
  // hold the second rider back until the first had arrived.
  const bool first = rampRider(0, ramp);
  const bool second = rampRider(1, ramp);
  if (first && second) ramp.active = false;
  ports.trainers->setRamp(ramp);
}

TRouteRide TRideDuties::routeRide() const {
  return ports.route ? ports.route->routeRide() : TRouteRide{};
}

void TRideDuties::gearRect() {
  // The flag stays set here, so the port is called again on each run until the flag is cleared
  // elsewhere.
  if (state.doHideGearRect && ports.screen) ports.screen->removeGearRect(false);
}

void TRideDuties::mapScreenshot() {
  if (!state.doShareScreenshot || now() <= state.doShareScreenshotEarliest) return;
  // Cleared before the capture, so one request gives one screenshot. The panels are enabled below
  // even when there is no map port.
  state.doShareScreenshot = false;
  state.doShareScreenshotEarliest = 0;
  mlog::info("Wait for Map-Screenshot " + (ports.map ? ports.map->stateFlags() : QString()));
  if (ports.map) ports.map->captureScreenshot();
  if (ports.screen) ports.screen->enablePanels(true);
}

void TRideDuties::showAutoPauseInfo() {
  if (!ports.screen) return;
  ports.screen->showNextInfo(
      {translation::get(1629, "AutoPause activated: It will continue as soon as to ride again!")},
      kAutoPauseBorder);
  // The box is given 6 seconds from now, counted on the now() clock.
  ports.screen->setNextInfoTTL(now() + kAutoPauseInfoMs);
}

// The links point into this object's own state. Their position is the chain number used everywhere
// else: 0 for the whole ride, 1 and 2 for a rider.
TAutoPauseLinks TRideDuties::ownAutoPause() {
  TRideDutyState& s = state;
  return {TAutoPauseFlags{&s.autoPause, &s.autoPauseEnter, &s.autoPauseContinued},
          TAutoPauseFlags{&s.autoPause1, &s.autoPauseEnter1, &s.autoPauseContinued1},
          TAutoPauseFlags{&s.autoPause2, &s.autoPauseEnter2, &s.autoPauseContinued2}};
}

void TRideDuties::linkAutoPause(const std::optional<TAutoPauseLinks>& links) {
  // Only the pointers change. A request still standing in the flags used before is not carried
  // over, and linked flags must outlive their use here.
  autoPause = links ? *links : ownAutoPause();
}

bool TRideDuties::autoPauseEnterStep(int chain) {
  const TAutoPauseFlags& f = autoPause[size_t(chain)];
  // Reads and clears in one atomic step, so a request set by another thread at this moment is
  // either served now or left for the next run. The continue flag is cleared with it, or an old
  // one would end the new pause at once.
  if (!f.enter->exchange(false)) return false;
  *f.pause = true;
  *f.continued = false;
  // Dereferenced without a test because autoPauseStep has already checked both the screen and the
  // ride port.
  IRideScreenPort& screen = *ports.screen;
  if (chain == 0) {
    screen.hideGearRect();
    showAutoPauseInfo();
    mlog::info("Pause training in dynamic duration mode");
    ports.ride->pauseRide();
    return true;
  }
  mlog::info(chain == 1 ? QStringLiteral("Pause training in structured/fixed duration mode(1)")
                        : QStringLiteral("Pause training in structured/fixed duration mode (2)"));
  // Rider 2's requests take a shown box away first, rider 1's leave it.
  if (chain == 2 && screen.nextInfoVisible()) screen.hideNextInfo();
  // The same click call pauses the rider here and sets him going in autoPauseContinueStep, so it
  // must be made exactly once for each request taken.
  ports.ride->riderPlayClick(chain);
  screen.hideGearRect();
  showAutoPauseInfo();
  return true;
}

// The mirror of the enter step: taking the continue request also clears pause and any enter
// request, which would otherwise stop the ride again on the next run.
bool TRideDuties::autoPauseContinueStep(int chain) {
  const TAutoPauseFlags& f = autoPause[size_t(chain)];
  if (!f.continued->exchange(false)) return false;
  *f.pause = false;
  *f.enter = false;
  if (chain == 0) {
    state.compareNextGpxSpeed = runTime();
    mlog::info("Start training from AutoPause");
    ports.ride->resumeRide();
    return true;
  }
  mlog::info(QString("Start training from AutoPause (%1)").arg(chain));
  IRideScreenPort& screen = *ports.screen;
  if (chain == 2 && screen.nextInfoVisible()) screen.hideNextInfo();
  ports.ride->riderPlayClick(chain);
  return true;
}

// Only the first request of the chain is served in one run.
void TRideDuties::autoPauseStep() {
  if (!ports.ride || !ports.screen) return;
  // Within a chain the enter step goes first, so when both requests stand the pause wins and the
  // continue request is dropped. Requests of later chains wait for another run.
  for (int chain = 0; chain < 3; ++chain)
    if (autoPauseEnterStep(chain) || autoPauseContinueStep(chain)) return;
}

void TRideDuties::addGPXSpeedRatio(const TSpeedSample& sample) {
  const TAutoPauseFlags& f = autoPause[0];
  // A watt value, where there is one, decides alone: 0 watts at 20 km/h is coasting and not
  // movement. Speed counts only when the watt is -1.
  const bool moving = sample.wattValue > 0 || (sample.wattValue == -1 && sample.kmh > 0);
  // A request not yet served is simply withdrawn; only a pause already in force needs a continue
  // request. Both concern chain 0, not the riders' own chains.
  if (moving && f.enter->load()) *f.enter = false;
  else if (moving && f.pause->load()) *f.continued = true;
  if (!state.speedCompare || !sample.trainingStarted) return;
  // The route's speed over the rider's: 30 / 25 gives 1.2. A rider without speed gives -1, and
  // three of these at the end of the list mark him as stopped.
  const double ratio = sample.riderKmh > 0 ? state.curGpxKmh / sample.riderKmh : -1.0;
  state.ratios.add(sample.wattValue != -1 ? std::optional<int>(sample.wattValue) : std::nullopt,
                   ratio);
}

QString TRideDuties::markerIcon(int rider, const QString& direction) const {
  // Bike is the fallback for any sport not in the list. Rider 2 running to the left gets
  // "Run2L.png".
  QString kind = "Bike";
  for (const char* sport : {"Rower", "Run", "Kayak"})
    if (state.sportType == sport) kind = sport;
  return state.contentHost + "/downloads/maps/" + kind + (rider == 2 ? "2" : "") + direction;
}

void TRideDuties::updateMarker(int rider) {
  IMapPort& map = *ports.map;
  TRideDutyState& s = state;
  QString& direction = rider == 2 ? s.gpxDir2 : s.gpxDir;
  const double lat = rider == 2 ? s.curGpx2Lat : s.curGpxLat;
  const double lon = rider == 2 ? s.curGpx2Lon : s.curGpxLon;
  if (rider == 1 && s.googleMap) map.setStreetViewHeading(s.curGpxHeading);
  // direction refers to the state's field, so this default is kept for the following runs as well.
  if (direction.isEmpty()) direction = "R.png";
  // An icon already on the map is reused and only its direction is exchanged, "Bike2L.png"
  // becoming "Bike2R.png", so a marker with another picture keeps it.
  QString icon = map.hasMarker(rider) ? map.markerIcon(rider) : markerIcon(rider, direction);
  if (!icon.endsWith(direction)) {
    if (direction.contains("R.png")) icon.replace("L.png", "R.png");
    else icon.replace("R.png", "L.png");
  }
  map.placeMarker(rider, icon, lat, lon);
  if (rider == 1 && s.centerBike) map.centreOn(lat, lon);
}

void TRideDuties::mapMarkers() {
  if (!ports.map) return;
  // Must run before the changed flags are tested, so that positions it fills in are drawn in this
  // same run.
  if (routeMarkers) routeMarkers(state);
  for (int rider : {2, 1}) {
    std::atomic<bool>& changed = rider == 2 ? state.curGPX2Changed : state.curGPXChanged;
    // The flag stays set while the map is hidden, so the latest position is drawn once the map is
    // visible again.
    if (!changed || !ports.map->isMapVisible()) continue;
    if (rider == 2 && routeRide().useOfGPXData <= 0) continue;
    // Cleared before the position is read: a change arriving during the drawing sets it again and
    // is drawn next time. Clearing it afterwards would lose that change.
    changed = false;
    // Caught for each rider, so a failure with rider 2 doesn't keep rider 1's marker from being
    // drawn. The failed one is tried again only after its next change.
    try {
      updateMarker(rider);
    } catch (const std::exception& e) {
      mlog::error(QString("Error during painting GPX: ") +
                  (rider == 2 ? "updateMapMarker2: " : "updateMapMarker: ") + e.what());
    }
  }
}

void TRideDuties::blinkDescription() {
  if (!state.blinkExerciseDescription || !ports.screen) return;
  if (now() > state.blinkExerciseDescriptionUntil) {
    state.blinkExerciseDescription = false;
    state.blinkOn = false;
    ports.screen->setDescriptionStroke(0);
    return;
  }
  // Toggles once per run, so the worker's pace is the blinking pace. The end branch above always
  // leaves the stroke at 0, whichever phase it was in.
  state.blinkOn = !state.blinkOn;
  ports.screen->setDescriptionStroke(state.blinkOn ? kBlinkColour : 0);
}

QString TRideDuties::applyVideoCheck(double t, double& diff, double& ratio) {
  // Called only while a route video plays, so the media port is known to exist. diff and ratio are
  // changed in place, and the caller logs the new values.
  IMediaPort& media = *ports.media;
  TRideDutyState& s = state;
  diff = round2(diff);
  QString ward;
  // Beyond 20 seconds the video jumps instead of changing speed. A diff of 25 adds 250,000,000
  // units to t. As diff is already rounded, 20.004 counts as 20 and causes no jump.
  if (std::abs(diff) > 20) {
    const double target = t + diff * 1000 * 10000;  // ms to 100-ns units
    ward = " Ward Image: " + QString::number(media.imageCurrentPos()) + " " + playerTime(t) +
           (diff >= 0 ? " +" : " ") + QString::number(diff) + " " + playerTime(target) +
           " OldSpeedRatio:" + QString::number(media.imageSpeed());
    media.setImageCurrentTime(static_cast<qint64>(target));
    s.curVideoDiff = 0;
  } else {
    ward = " No ward: " + QString::number(diff);
  }
  // Without dynamic speed the video's speed is left alone, and the ratio is rounded only for the
  // log.
  if (!s.useDynamicVideoSpeed) {
    ratio = round2(ratio);
    return ward;
  }
  // A ratio within one percent of 1 is treated as normal speed, so small variations don't cause a
  // speed change at each check.
  if (ratio > 0.99 && ratio < 1.01) {
    ratio = 1.0;
    media.resetSpeedForImage();
  } else {
    ratio = round2(std::clamp(ratio, 0.1, 5.0));
    media.changeSpeedForImage(ratio);
  }
  return ward;
}

// The check's line for the rider whose distance the route follows, while
// his route recording runs.
void TRideDuties::logRideCheck(const TRouteRide& route, double ratio, double diff, double t,
                               const QString& ward) const {
  if (route.useOfGPXData != 1 && route.useOfGPXData != 2) return;
  const auto rider = ports.route ? ports.route->routeEndState() : std::nullopt;
  if (!rider) return;
  QString line = QString("Rider %1 (").arg(route.useOfGPXData) + TStringUtils::BoolToStr(state.useDynamicVideoSpeed) +
                 "): " + QString::number(rider->distanceInSeq) + "/" +
                 QString::number(rider->lastListDistance) + " SpeedRatio: " + QString::number(ratio);
  // Null and empty differ here: null means no route video, in which case ports.media may itself be
  // null and must not be touched.
  if (!ward.isNull())
    line += " Video Diff: " + QString::number(diff) +
            " CurPos: " + QString::number(ports.media->imageCurrentPos()) +
            " CurTime: " + playerTime(t) + ward;
  mlog::info(line);
}

// Works in stages: publish what the samples need, leave unless a check is due, take the samples,
// measure how far the video is off, then either request a pause or correct the video. The video is
// not adjusted in a run that requests the pause.
void TRideDuties::rideCheck() {
  TRideDutyState& s = state;
  const TRouteRide route = routeRide();
  // The samples of the Bluetooth thread read these without the ride.
  s.speedCompare = route.compareSpeed && route.useOfGPXData > 0;
  // Stored ahead of all the returns below, so that the sampling thread also learns of a change
  // while the ride is paused or no check is due.
  s.curGpxKmh = route.curGpxKmh;
  if (!route.compareSpeed || *autoPause[0].pause || *autoPause[0].enter) return;
  if (!ports.ride || !ports.ride->rideRunning()) return;
  // At least six speed samples are needed. With fewer, the lists and the deadline stay untouched,
  // so the check is made as soon as enough have arrived.
  if (runTime() < s.nextVideoSpeedChange || s.ratios.speedCount() <= 5) return;
  const bool video = ports.media && ports.media->routeVideoPlaying();
  const double t = video ? ports.media->imageCurrentTime() : 0;
  s.nextVideoSpeedChange = runTime() + qint64(s.nextVideoCheckStep * 1000);
  // Empties the lists, so each check judges only the samples since the one before.
  const TRideCheck check = TRideCheck::of(s.ratios.take());
  double ratio = check.ratio;
  double diff = 0;
  if (video) {
    const double offset = ports.media->routeVideoOffset();
    const double gonePlanned = route.exerciseDurationGonePlanned;
    // Positive when the video is behind the route. Planned 130, offset 10, 110 s played since the
    // start mark and a media start of 5 give 130 - 10 - 115 = 5.
    diff = gonePlanned - offset -
           ((t - s.startImageMediaTimeX) / kPlayerUnitsPerSecond + s.exerciseMediaStart);
    s.curVideoDiff = diff;
    if (std::abs(diff) > 100) {
      mlog::info("Calc Video-Diff: EDGP:" + QString::number(gonePlanned) +
                 " CGPX:" + QString::number(offset) + " ICT:" + playerTime(t) +
                 " ICP:" + QString::number(ports.media->imageCurrentPos()) +
                 " SIMTX:" + playerTime(s.startImageMediaTimeX) +
                 " EMS:" + QString::number(s.exerciseMediaStart) + " ->" + QString::number(diff));
      // With dynamic speed a difference of more than 100 seconds is not acted on: no jump follows
      // and the speed returns to normal. Without it the difference stands and applyVideoCheck
      // jumps by it.
      if (s.useDynamicVideoSpeed) {
        ratio = 1.0;
        diff = 0;
      }
    }
    // Up to 3 seconds is tolerated, and above 20 applyVideoCheck jumps. In between the ratio is
    // adjusted: 1.1 with a diff of 5 and a step of 20 becomes 0.85.
    if (ratio > 0 && std::abs(diff) > 3 && std::abs(diff) <= 20)
      ratio = TRideCheck::correctedRatio(ratio, diff, s.nextVideoCheckStep);
  }
  s.nextAutoPauseCheck = runTime() + 4000;
  QString ward = video ? QString("") : QString();  // null: no route video
  // Needs both no power on average and a standstill at the end. Watts of 120 followed by five
  // zeros average 20, so a rider who has just stopped is paused at a later check at the earliest.
  // Only the request is set; autoPauseStep carries it out.
  if (check.wattAvg > -0.5 && check.wattAvg < 0.5 && check.stopped) {
    mlog::info("set AutoPauseEnter: " + QString::number(check.wattAvg) + " " +
               TStringUtils::BoolToStr(check.stopped));
    *autoPause[0].enter = true;
  } else if (video) {
    ward = applyVideoCheck(t, diff, ratio);
  }
  s.compareNextGpxSpeed = runTime();
  logRideCheck(route, ratio, diff, t, ward);
}

void TRideDuties::routeStep() {
  TRideDutyState& s = state;
  const TRouteRide route = routeRide();
  if (!ports.ride || !ports.ride->rideRunning() || route.curGpxData < 0 ||
      route.inTimerStepDistanceChange)
    return;
  ports.ride->addGpxCheck();
  // A new difference replaces one not yet applied; the two are not added up.
  if (const std::optional<double> diff = ports.route ? ports.route->takeNextTimeDiff() : std::nullopt) {
    s.nextTimeDiff = *diff;
    s.nextTimeDiffSet = true;
  }
  const auto end = ports.route ? ports.route->routeEndState() : std::nullopt;
  // With a route distance of 40, the end is reached from 39.9995 on, so rounding can't keep the
  // ride just short of it. The end goes before a pending time difference, which stays set for a
  // later run.
  if (end && route.useOfGPXData > 0 &&
      end->lastListDistance >= end->routeDistance - kRouteEndMargin) {
    mlog::info("Yet at the end of the gpx-route: " + QString::number(end->distanceInSeq) + "/" +
               QString::number(end->lastListDistance) + "/" +
               QString::number(end->routeDistance) + "-> " +
               QString::number(-end->legDurationRest - 1));
    jumpRideClock(end->legDurationRest);
  } else if (s.nextTimeDiffSet) {
    s.nextTimeDiffSet = false;
    jumpRideClock(s.nextTimeDiff);
  }
}

// The route video's list keeps its place across the clock's jump unless it
// has ended.
void TRideDuties::jumpRideClock(double seconds) {
  // Moves the list's start by the same seconds as the clock. The ride port is used untested below
  // because routeStep has checked it.
  if (ports.media && !ports.media->endReached2()) ports.media->movePlayDurationStart2(seconds);
  ports.ride->timerStep(seconds, true, false, false);
}

void TRideDuties::uploadQuestion() {
  TRideDutyState& s = state;
  if (!s.finishStoreTrainings || s.startUploadTraining || uploadList.empty() || !ports.uploads)
    return;
  mlog::info("startUploadTraining");
  // Allows one question at a time: the next entry is asked for only after the answer has cleared
  // this flag.
  s.startUploadTraining = true;
  // Taken out of the list first, so the test for further uploads below doesn't count it. The entry
  // is destroyed when this method returns; the training survives only through another shared
  // pointer to it.
  std::unique_ptr<TTrainingUpload> first = std::move(uploadList.front());
  uploadList.erase(uploadList.begin());
  ports.uploads->askForTrainingUpload(first->training, first->uploadType);
  // The reload is armed with the last question only, and falls due 30 seconds after it was asked.
  if (!uploadList.empty() || !ports.library) return;
  for (int rider : {1, 2})
    if (ports.library->workoutOfTheDayIsExercise(rider)) {
      s.doReloadWorkoutOfTheDay = true;
      s.reloadWorkoutOfTheDayTime = now() + kReloadDelayMs;
    }
}

void TRideDuties::reloadWorkoutsOfTheDay() {
  TRideDutyState& s = state;
  if (!s.doReloadWorkoutOfTheDay || now() <= s.reloadWorkoutOfTheDayTime || !ports.library) return;
  // The reload may free the current workout: never under a running or
  // paused ride; it waits for the stop.
  if (ports.ride && ports.ride->rideActive()) return;
  mlog::info("Reload WorkoutOfTheDay");
  // Cleared before the attempts, so a reload that throws is not repeated on every run.
  s.doReloadWorkoutOfTheDay = false;
  s.reloadWorkoutOfTheDayTime = 0;
  for (int rider : {1, 2}) {
    // Tested again because the workout may have changed since the reload was armed. The catch
    // below still lets rider 2 reload when rider 1 fails.
    if (!ports.library->workoutOfTheDayIsExercise(rider)) continue;
    try {
      ports.library->reloadWorkoutOfTheDay(rider);
    } catch (const std::exception& e) {
      mlog::info(QString("Ignore free workoutOfTheDay-exception (%1): ").arg(rider) + e.what());
    }
  }
}

void TRideDuties::groupSession() {
  auto& gs = state.gs;
  if (!gs.isGroupSession || !ports.ride || !ports.group) return;
  // Takes the order and resets it in one step, so each is carried out once and one written
  // meanwhile by the session worker is kept for the next run.
  switch (gs.nextGroupSessionTodo.exchange(0)) {
    case 3: ports.ride->resumeRide(); break;
    case 4:
      ports.ride->pauseRideForGroup();
      // Reported only after the pause call, so the rider isn't shown as ready before his ride has
      // been told to stop for the group.
      gs.isGroupSessionUserReady = true;
      gs.groupSessionStartAt = 0;
      break;
    case 5:
      // Raised only from 0, so a value already set is kept.
      if (state.askForStop == 0) state.askForStop = 1;
      ports.ride->stopRide();
      break;
    default: break;
  }
  const double step = gs.nextGroupSessionTimeStep;
  if (step < -0.001 || step > 0.001) {
    // Adds the time passed since the step was noted: a step of 2 s noted 350 ms ago moves the
    // clock by 2.35 s. Steps within a thousandth of a second count as none.
    const double target = (now() - gs.nextGroupSessionTimeStepAt) / 1000.0 + step;
    mlog::info("sync group session: " + QString::number(step) + " " + QString::number(target));
    gs.nextGroupSessionTimeStep = 0;
    ports.ride->timerStep(target, true, true, true);
    ports.group->syncExercise();
  }
  if (runTime() >= state.nextGroupSessionInfo) {
    // nextGroupSessionInfo starts at 0, so the first run restarts the thread without waiting;
    // after that diffNextInfo seconds lie between restarts.
    state.nextGroupSessionInfo = runTime() + qint64(gs.diffNextInfo * 1000);
    ports.group->restartGroupSessionThread();
  }
  if (gs.readyToPaint.exchange(false)) ports.group->displayRaceLanes();
}

void TRideDuties::downloadList() {
  TRideDutyState& s = state;
  // Without a downloads port the request is kept and served once there is one.
  if (!s.showDownloadList || !ports.downloads) return;
  s.showDownloadList = false;
  IDownloadPort& downloads = *ports.downloads;
  downloads.displayDownloadList();
  // Without a code the list stays unfiltered and there is nothing to explain or reset.
  if (s.showDownloadCode.isEmpty()) return;
  if (downloads.filterByCode(s.showDownloadCode) > 0) {
    downloads.explainContentTypes();
  } else if (!downloads.eventRaceOpen() && ports.screen) {
    QString text = translation::get(2103, "The code") + " " + s.showDownloadCode + " " +
                   translation::get(2104, " is not existing in our database.");
    // The hint is joined to the message with "|" and added only when the sports differ, since the
    // code may then belong to another profile.
    if (downloads.differentSports())
      text += "|" + translation::get(2746, "Hint: Perhaps you need to select the user profil with the "
                                           "correct type of sport first.");
    ports.screen->inform(text, true);
    ports.screen->showStartPage();
  }
  // The list shows what the code found; the code itself is done with.
  downloads.resetDownloadCode();
}

bool TRideDuties::downloadResults() {
  TRideDutyState& s = state;
  if (s.downloadSPTXFilename.isEmpty()) return false;
  // An active ride or a failed download discards the result instead of postponing it: the name is
  // cleared, so no offer follows after the ride.
  if ((ports.ride && ports.ride->rideActive()) || s.hasDownloadErrors) {
    s.downloadSPTXFilename.clear();
    s.downloadOfferShown = false;
    return false;
  }
  struct TMediaDownload {
    const char* suffix;
    int text;
    const char* english;
  };
  static constexpr TMediaDownload kMedia[] = {
      {"AllMetronome.sptx", 2361, "Metronome-files downloaded successfully - enjoy your training!"},
      {"AllMusic.sptx", 2327, "Music downloaded successfully - enjoy your training!"},
      {"AllVideos.sptx", 2328, "Videos downloaded successfully - enjoy your training!"}};
  for (const TMediaDownload& media : kMedia) {
    if (!s.downloadSPTXFilename.endsWith(media.suffix)) continue;
    // Media packs are only announced, not opened, so the name is cleared at once, with or without
    // a screen to show the message.
    s.downloadSPTXFilename.clear();
    if (ports.screen) {
      ports.screen->showStartPage();
      ports.screen->inform(translation::get(media.text, media.english), false);
    }
    return true;
  }
  if (!s.askForOpenDownload) {
    s.downloadSPTXFilename.clear();
    s.downloadOfferShown = false;
    return true;
  }
  if (ports.downloads && ports.downloads->eventRaceOpen() && ports.library) {
    ports.library->openDownloadedExercise(s.downloadSPTXFilename);
    s.inEventDownloadFiles = false;
  } else if (ports.screen && !s.downloadOfferShown) {
    // Asked until the answer clears the file name: once while it stands,
    // again after another question dropped it.
    s.downloadOfferShown = true;
    ports.screen->askQuestion(
        translation::get(3031, "The download is finished. Should we open this exercise now?"), 31,
        31);
  }
  // While the offer stands the file name is still set, so each run comes back here and returns
  // true without asking again.
  return true;
}
