/*
 * Stands between the ride's state and those who draw it or act on it. Queries copy the state into
 * plain structures, orders go on to optional hooks, and view calls are turned into calls on the
 * exercise display. Values of a training are read under its own mutex, and the resistance ramp is
 * read and written under the route mutex, because other threads change them. The link owns only
 * the list of disabled controls and the last shown state of the Stop button.
 */
#include "app/program/ride_display_link.h"

#include "app/ride/ride_state.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/speed/my_speed_calculator.h"
#include "model/training/training.h"
#include "model/workout/gpx_list.h"
#include "model/training/gpx_track_parts.h"

namespace {

// 0 stands for no time and must stay 0; converting it would turn it into a real date.
qint64 epochMs(TDateTime value) {
  return value == 0 ? 0 : TDateTimeUtils::toQDateTime(value).toMSecsSinceEpoch();
}

}  // namespace

// State, devices and display are kept as references, so all three must outlive the link.
TRideDisplayLink::TRideDisplayLink(TRideState& state, IRideDevices& devices,
                                   TExerciseDisplay& display, TRideDisplayHooks hooks)
    : state(state), devices(devices), display(display), hooks(std::move(hooks)) {}

// Turns the values 1 and 2 into the indexes 0 and 1. Everything else, 0 included, gives -1: no
// single rider drives the route.
int TRideDisplayLink::routeRider() const {
  return state.useOfGPXData == 1 || state.useOfGPXData == 2 ? state.useOfGPXData - 1 : -1;
}

// ---- the ride's position ------------------------------------------------------------------

TRideProgress TRideDisplayLink::progress() const {
  const TRideState& s = state;
  TRideProgress p;
  p.exerciseDurationPlanned = s.exerciseDurationPlanned;
  p.exerciseDurationGonePlanned = s.exerciseDurationGonePlanned;
  p.exerciseDurationGoneReal = s.exerciseDurationGoneReal;
  p.exerciseDurationRest = s.exerciseDurationRest;
  p.exerciseDoneStart = s.exerciseDoneStart;
  p.legDuration = s.legDuration;
  p.legDurationGone = s.legDurationGone;
  p.legDurationGoneReal = s.legDurationGoneReal;
  p.legDurationRest = s.legDurationRest;
  p.diffLegGone = s.diffLegGone;
  p.isTargetDistance = s.isTargetDistance;
  p.legDistanceTarget = s.legDistanceTarget;
  p.legDistanceGone = s.legDistanceGone;
  p.legDistanceRest = s.legDistanceRest;
  p.curSeqNr = s.curSeqNr;
  p.curLoopNr = s.curLoopNr;
  p.curLegNr = s.curLegNr;
  p.nextSeqNr = s.nextSeqNr;
  p.nextLoopNr = s.nextLoopNr;
  p.nextLegNr = s.nextLegNr;
  // The ride counts as running while Pause can be pressed.
  p.running = s.buttons.pauseEnabled;
  p.useOfGPXData = s.useOfGPXData;
  p.dynamicDurationDisplay = s.dynamicDurationDisplay;
  p.finishedDistanceInSeq = s.finishedDistanceInSeq;
  p.skipDistance = s.skipDistance;
  p.simpleExercise = s.simpleExercise;
  p.noTextForExerciseTimer = s.noTextForExerciseTimer;
  p.groupGuest = hooks.groupGuest && hooks.groupGuest();
  p.trainingSet = s.riders[0].trainingSet || s.riders[1].trainingSet;
  // The route rider's metres, else rider 1's, else rider 2's.
  int rider = routeRider();
  // With rider 1 not set the index becomes 1 even if rider 2 is not set either. The null test
  // below then leaves distanceInSeq at its default.
  if (rider < 0) rider = s.riders[0].trainingSet ? 0 : 1;
  if (const TTraining* t = s.trainingOf(rider)) {
    TTrainingGuard guard(t->mutex());
    p.distanceInSeq = t->distanceInSeq;
  }
  return p;
}

// Takes the ticks from the devices' boxes and the thresholds and heart rates from the ride's
// state.
TLegTextRiders TRideDisplayLink::riders() const {
  const TRideRider& one = state.riders[0];
  const TRideRider& two = state.riders[1];
  TLegTextRiders r;
  r.ftp1 = one.ftp;
  r.ftp2 = two.ftp;
  r.ftp1s = one.ftpS;
  r.ftp2s = two.ftpS;
  r.ftp1m = one.ftpM;
  r.ftp2m = two.ftpM;
  r.maxBPM1 = one.maxBPM;
  r.maxBPM2 = two.maxBPM;
  r.rider1Ticked = devices.boxes(0).rider;
  r.rider2Ticked = devices.boxes(1).rider;
  r.useLevelResistanceAlt = state.useLevelResistanceAlt;
  r.simpleExercise = state.simpleExercise;
  // Free training shows the watt the display rider rides.
  const int display = one.trainingSet || !two.trainingSet ? 0 : 1;
  if (const TTraining* t = state.trainingOf(display)) {
    TTrainingGuard guard(t->mutex());
    r.currentWatt = t->currentWatt;
  }
  return r;
}

// ---- what the duties ask of the ride -------------------------------------------------------

bool TRideDisplayLink::rideRunning() const { return state.buttons.pauseEnabled; }
// Stop being usable marks an active ride; rideRunning looks at Pause instead.
bool TRideDisplayLink::rideActive() const { return state.buttons.stopEnabled; }

void TRideDisplayLink::pauseRide() {
  if (hooks.pauseRide) hooks.pauseRide();
}

void TRideDisplayLink::pauseRideForGroup() {
  if (hooks.pauseRideForGroup) hooks.pauseRideForGroup();
}

void TRideDisplayLink::resumeRide() {
  if (hooks.resumeRide) hooks.resumeRide();
}

void TRideDisplayLink::stopRide() {
  if (hooks.stopRide) hooks.stopRide();
}

void TRideDisplayLink::riderPlayClick(int rider) {
  if (hooks.riderPlayClick) hooks.riderPlayClick(rider);
}

void TRideDisplayLink::timerStep(double seconds, bool first, bool second, bool third) {
  if (hooks.timerStep) hooks.timerStep(seconds, first, second, third);
}

void TRideDisplayLink::addGpxCheck() {
  if (hooks.addGpxCheck) hooks.addGpxCheck();
}

// Gives a value only when a rider drives the route, he has a training, the current sequence has a
// route and the training's own list is running and not empty. The empty test comes before back(),
// which needs at least one entry.
std::optional<TRouteEndState> TRideDisplayLink::routeEndState() const {
  const int rider = routeRider();
  const TTraining* t = rider < 0 ? nullptr : state.trainingOf(rider);
  if (t == nullptr || !state.curSeq || !state.curSeq->gpxList) return std::nullopt;
  // The lock covers the list and the distance together, so both belong to the same moment.
  TTrainingGuard guard(t->mutex());
  const auto& lists = t->gpxValueListList;
  if (!lists || lists->empty() || !lists->running) return std::nullopt;
  TRouteEndState end;
  end.distanceInSeq = t->distanceInSeq;
  end.lastListDistance = lists->back()->dist;
  end.routeDistance = state.curSeq->gpxList->dist;
  end.legDurationRest = state.legDurationRest;
  return end;
}

TRouteRide TRideDisplayLink::routeRide() const {
  TRouteRide route{state.curGpxData, state.useOfGPXData, state.inTimerStepDistanceChange,
                   state.exerciseDurationGonePlanned};
  // The hook sees the route with these four values already filled in and before the caller gets
  // it, so that it can add the speed.
  if (hooks.routeSpeed) hooks.routeSpeed(route);
  return route;
}

// The links point into the ride's state, so writing through them changes the ride and they are
// valid only as long as the state. Slot 0 is the whole ride; rider index 0 fills slot 1 and index
// 1 fills slot 2.
TAutoPauseLinks TRideDisplayLink::autoPauseFlags() {
  TRideState& s = state;
  TAutoPauseLinks links;
  links[0] = {&s.autoPause, &s.autoPauseEnter, &s.autoPauseContinued};
  for (size_t i = 0; i < 2; ++i)
    links[i + 1] = {&s.autoPauseRider[i], &s.autoPauseEnterRider[i], &s.autoPauseContinuedRider[i]};
  return links;
}

std::optional<TSpeedSample> TRideDisplayLink::speedSample(const TMySpeed* speed,
                                                          TTraining* training, int wattValue) {
  // A speed without elapsed time is no measurement and gives no sample.
  if (speed == nullptr || speed->millis <= 0) return std::nullopt;
  TSpeedSample sample;
  sample.wattValue = wattValue;
  sample.kmh = speed->curKmH;
  // Without a training the sample still carries watt and speed; the training's fields keep their
  // defaults. lastSpeed can be null as well.
  if (training) {
    TTrainingGuard guard(training->mutex());
    sample.trainingStarted = training->isStarted;
    if (training->lastSpeed) sample.riderKmh = training->lastSpeed->curKmH;
  }
  return sample;
}

std::optional<double> TRideDisplayLink::takeNextTimeDiff() {
  return hooks.takeNextTimeDiff ? hooks.takeNextTimeDiff() : std::nullopt;
}

bool TRideDisplayLink::hasTrainer(int rider) const {
  // A connected trainer is not enough: the rider must also have a training.
  return state.riders[size_t(rider)].trainingSet && devices.trainerPort(rider) != nullptr;
}

void TRideDisplayLink::setResistance(int rider, int tenths) {
  // Without a trainer the call does nothing.
  if (ITrainingTrainer* trainer = devices.trainerPort(rider)) trainer->setResistance(tenths, true, false);
}

// Copies the whole ramp under one lock, so its values fit together. The names differ between the
// two sides: sent comes from nextResistance and target from curResistance.
TResistanceRamp TRideDisplayLink::ramp() const {
  // The route follower writes the ramp on the Bluetooth thread.
  std::lock_guard lock(state.routeMutex);
  TResistanceRamp r;
  r.active = state.startWithResistance;
  r.stepSeconds = state.startWithResistanceFirstSeg;
  r.step = state.startWithResistanceDiff;
  for (int i = 0; i < 2; ++i) {
    r.sent[i] = state.nextResistance[size_t(i)];
    r.target[i] = state.curResistance[size_t(i)];
  }
  r.nextCheck = epochMs(state.nextResistanceCheck);
  return r;
}

// The counterpart of ramp(), with the same name mapping. stepSeconds and step are not written
// back, so changing them in r has no effect on the ride.
void TRideDisplayLink::setRamp(const TResistanceRamp& r) {
  std::lock_guard lock(state.routeMutex);
  state.startWithResistance = r.active;
  for (int i = 0; i < 2; ++i) {
    state.nextResistance[size_t(i)] = r.sent[i];
    state.curResistance[size_t(i)] = r.target[i];
  }
  state.nextResistanceCheck = rideDateTime(r.nextCheck);
}

// ---- laps ------------------------------------------------------------------------------------

void TRideDisplayLink::closeLegLaps() {
  for (int i = 0; i < 2; ++i) {
    TRideRider& r = state.riders[size_t(i)];
    // A rider without a training or a session has no lap to close and is skipped; the other one is
    // still handled.
    if (!r.trainingSet || !r.training || !r.session) continue;
    const bool autoLap = r.rider && r.rider->autoLap;
    {
      // The guard ends with this block, so the training's mutex is free again when lap() is called
      // below.
      TTrainingGuard guard(r.training->mutex());
      const TTraining& t = *r.training;
      mlog::info("displayLegInfo with TrainingRider" + QString::number(i + 1) + "Set " +
                 TStringUtils::BoolToStr(t.isStarted) + "/" + TStringUtils::BoolToStr(t.isPause) +
                 "/" + TStringUtils::BoolToStr(t.isStopped) + "/" +
                 TStringUtils::BoolToStr(t.isStored) + "/" + TStringUtils::BoolToStr(autoLap) +
                 "/" + TStringUtils::BoolToStr(true));
    }
    // The order of the tests matters: lap() runs only with the automatic lap on, and the time is
    // set only when lap() reports success and a clock is there.
    if (autoLap && r.session->lap(false, state.getWorkoutInfo()) && hooks.nowMs)
      state.lastTrainingValueCombinationX = rideDateTime(hooks.nowMs());
  }
}

// ---- the ride's view calls -------------------------------------------------------------------

// The ride's start (Stop becomes usable) disables the controls; the ride
// gives them back at its stop or end (enableAllAndClear).
void TRideDisplayLink::renderButtons(const TRideButtons& buttons) {
  // Only the change from not usable to usable is a start: false then true disables the controls,
  // true then true does nothing. The shown state is stored before the early return, or the next
  // start would be missed.
  const bool started = buttons.stopEnabled && !rideActiveShown;
  rideActiveShown = buttons.stopEnabled;
  // A resumed ride finds the list filled and leaves it.
  if (!started || !disabled.isEmpty()) return;
  for (const QString& control : TDisableDuringTraining::rideControls()) disabled.add(control);
  disabled.disableAll();
}

// The list has to be empty again after this, because renderButtons fills it only then.
void TRideDisplayLink::enableAllAndClear() { disabled.enableAllAndClear(); }

void TRideDisplayLink::showNextInfo(const QString& text, quint32 borderColour) {
  // Each "|" separates two entries, so "A|B" is shown as the two texts A and B.
  display.showNextInfo(text.split('|'), borderColour);
}

void TRideDisplayLink::hideNextInfo() { display.hideNextInfo(); }

bool TRideDisplayLink::nextInfoVisible() const { return display.nextInfoVisible(); }

void TRideDisplayLink::clearNextLegInfo() {
  // Uses the flags of the next leg with -1 for each position, so the next leg's display is
  // addressed without a leg.
  if (state.exercise) display.displayLegInfo(*state.exercise, {-1, -1, -1, true, false});
}

// Shows the route first, then the current leg and the next one, and reports the current leg last,
// when the display is up to date. A null route is passed when the sequence has none.
void TRideDisplayLink::displayLegInfo() {
  if (!state.exercise) return;
  const TRideState& s = state;
  // The route view holds the route of the sequence being ridden.
  display.showRouteProfile(s.curSeq && s.curSeq->gpxList ? s.curSeq->gpxList.get() : nullptr,
                           s.curSeqNr);
  display.displayLegInfo(*s.exercise, {s.curSeqNr, s.curLoopNr, s.curLegNr, false, true});
  display.displayLegInfo(*s.exercise, {s.nextSeqNr, s.nextLoopNr, s.nextLegNr, true, false});
  if (legShown) legShown(s.curLeg);
}

void TRideDisplayLink::displayLegDescription(int seqNr, int legNr, int loopNr) {
  // The leg comes before the loop here, whereas the positions in displayLegInfo have the loop
  // before the leg. All are integers, so the compiler does not notice a swap.
  if (state.exercise) display.displayLegDescription(*state.exercise, seqNr, legNr, loopNr);
}

void TRideDisplayLink::displayExerciseProgress() { display.displayExerciseProgress(); }

void TRideDisplayLink::startDoneLine() { display.startDoneLine(); }

void TRideDisplayLink::clearDoneLines() { display.clearDoneLines(); }
