/*
 * Builds the ride's controllers and joins them through callbacks, so that they work on one shared
 * ride state without knowing each other. The constructor creates them in order of need. activate()
 * then copies folders and settings from the shell, takes the riders' profiles and loads the stored
 * workout. After that, control comes in from the play row's buttons, from the tool timer through
 * clockTick() and from the display worker through displayTick(). Workouts reach the ride either as
 * the library's current one, which the ride only points at, or through its own loader. The
 * destructor first detaches callbacks and the route stepper, then ends the devices.
 */
#include "app/ride/view/ride_program.h"

#include "app/connections/connections_controller.h"
#include "app/connections/slot_connector.h"
#include "app/layout/main_layout.h"
#include "app/ride/ride_captions.h"
#include "app/ride/view/ride_connect_first.h"
#include "app/ride/view/ride_history_store.h"
#include "app/ride/view/ride_slot_devices.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/shell_context.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/workout/leg.h"
#include "model/rider/rider.h"
#include "model/speed/my_speed_calculator.h"
#include "app/connections/connect_first.h"
#include "app/connections/reconnect.h"
#include "app/library/route_workout_adapter.h"
#include "model/workout/import/gpx_workout_builder.h"
#include "foundation/integer_utils.h"
#include "foundation/translation.h"
#include "app/display/rider_grid.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

constexpr int kDefaultFtp = 200;
constexpr int kDefaultMaxBPM = 180;
// The next-info box of the route facts, shown for ten seconds.
constexpr quint32 kRouteFactsBorder = 0xFFDF2D8E;
constexpr qint64 kNextInfoMs = 10000;

// The type "Road" matters to the display: chooseRiders() compares it with "Run", so the default
// rider gets no running display.
std::unique_ptr<TRider> defaultRider() {
  auto rider = std::make_unique<TRider>();
  rider->riderID = "{Rider1}";
  rider->name = "Rider 1";
  rider->typeStr = "Road";
  auto details = std::make_unique<TRiderDetails>();
  details->ftp = kDefaultFtp;
  details->maxBPM = kDefaultMaxBPM;
  details->weight = 750;
  details->height = 1800;
  rider->riderDetailsList.push_back(std::move(details));
  return rider;
}

}  // namespace

TRideProgram::TRideProgram(TDeps deps) : TRideProgram(std::move(deps), TLinks()) {}

// The order of construction counts. A port that gets a dereferenced member or a bare pointer needs
// that object to exist already, while a lambda over this reads the member when it is called and
// may name a controller made further down, as the clock's callbacks do with start_ and stop_. The
// callbacks over c refer to the shell context itself, so the context has to outlive the ride.
TRideProgram::TRideProgram(TDeps deps, TLinks links) : d(std::move(deps)), l(std::move(links)) {
  TShellContext& c = d.context;
  posts_.question = [&c](const QString& text, int yes, int no, std::any object) {
    c.questions.showQuestion(text, yes, no, std::move(object));
  };
  posts_.info = [&c](const QString& text, TInfoType type) { c.questions.showInfo(text, type); };
  posts_.withdrawQuestion = [&c](int yesCode) { c.questions.withdrawQuestion(yesCode); };
  combiner_ = std::make_unique<TSampleCombiner>([this] { return rideDateTime(d.nowMs()); });
  // One Bluetooth manager listens to the backend: where the device
  // connections run, the ride uses their slots and makes none of its own.
  if (l.connections) {
    slotDevices_ = std::make_unique<TRideSlotDevices>(*l.connections, state_, combiner_.get());
    devices_ = slotDevices_.get();
  } else {
    // Made even without simulate; in that case activate() does not connect it.
    standIn_ = std::make_unique<TRideDevicesStandIn>(*c.bleBackend, d.bleClock, state_,
                                                     c.deferredActions, combiner_.get());
    devices_ = standIn_.get();
  }
  row_ = std::make_unique<TRidePlayRow>(d.window.page("tiExercises"), state_, d.layout.store(),
                                        d.layout.adapter());
  views_ = std::make_unique<TRideViews>(*row_);
  // The owner assigns showActionArea after construction, so the hook is tested at each call and
  // not once here.
  views_->windowActionArea = [this] {
    if (showActionArea) showActionArea();
  };
  // The riders' own pause buttons follow the ride's buttons at once.
  views_->buttonsRendered = [this] {
    if (changesShown) changesShown();
  };
  makeRoutes();
  // Shared by the start checks and the start. The ride's flag is copied into the tool timer's
  // state before the interval is set, so the timer does not work with the value of an earlier
  // workout.
  auto setInterval = [this] {
    d.context.toolTimer.useOfGPXData = state_.useOfGPXData;
    d.dispatcher.setToolTimerInterval();
  };
  checks_ = std::make_unique<TStartChecks>(TStartChecks::TPorts{
      state_, c.toolTimer, settings_, posts_, *views_, *devices_, group_, media_, setInterval, d.nowMs});
  // The braces fill the ports by position, and the named assignments below fill or replace some of
  // them, so they have to come before the clock is made from the struct. The group condition is
  // true without a group session and for the host of one; it is false just for a rider who has
  // joined another's session.
  TRideClock::TPorts clockPorts{
      state_, [this] { updateWattButtons(state_); }, {}, {}, {}, {}, {}, d.nowMs, d.monotonicMs,
      [&c] { return !c.toolTimer.gs.isGroupSession || c.toolTimer.gs.isGroupSessionHost; },
      [this] { start_->setLegTargets(); }, [this] { stop_->finishExercise(); },
      [this] { row_->refreshLine(); }, [this] { row_->refreshLine(); },
      [this](int seq, int leg, int loop) { row_->displayLegDescription(seq, leg, loop); }, {},
      &c.toolTimer, devices_, &settings_, [this, &c](const QString& text) {
        c.questions.showInfo(text, TInfoType::information);
        // The info goes by itself 15 seconds after it was shown, as both the clock and the limit
        // are in epoch milliseconds.
        c.questions.setHideInfoAt(d.nowMs() + 15000);
      }};
  // The clock's display calls reach the row and the ride screen; the laps
  // of a new leg close before its targets are set.
  clockPorts.displayLegInfo = [this] { views_->displayLegInfo(); };
  clockPorts.displayExerciseProgress = [this] { views_->displayExerciseProgress(); };
  clockPorts.displayLegDescription = [this](int seq, int leg, int loop) {
    views_->displayLegDescription(seq, leg, loop);
  };
  clockPorts.startDoneLine = [this] { views_->startDoneLine(); };
  clockPorts.switchBackFromForcedSIM = [this](int rider) {
    changes_->ergSim().btRiderERGSIMClick(rider, false);
  };
  clockPorts.resetWattButtons = [this] { changes_->ergSim().resetWattButtons(); };
  // The start of a leg in fixed order: the owner's hook, the media with the new sequence and leg
  // numbers, the route follower, and last the targets. The media and the route read the position
  // from state_, so the clock must have moved it on before this call.
  clockPorts.setLegTargets = [this] {
    if (beforeLegTargets) beforeLegTargets();
    media_.legStarted(state_.curSeqNr, state_.curLegNr);
    route_->routeLegStarted();
    start_->setLegTargets();
  };
  clockPorts.setSpeedCalculatorGradeZero = [this] { speedModels_->setSpeedCalculatorGrade(0, 0); };
  // A bare pointer, taken now: makeRoutes() has to run before this line, or the clock would be
  // given null.
  clockPorts.route = route_.get();
  clockPorts.extendFreeTraining = [this] { free_->extend(); };
  clockPorts.playAlarm = [this] { media_.playAlarm(); };
  // The tab is refreshed just when the combiner reports a pending refresh, not on each tick.
  // history_ still points at the empty history here; the lambda reads it when called and so finds
  // the store's history chosen below.
  clockPorts.trainingTabRefresh = [this] {
    if (combiner_->takeTrainingRefresh()) history_->refreshRunningTraining();
  };
  clock_ = std::make_unique<TRideClock>(clockPorts);
  targets_ = std::make_unique<TRideTargets>(TRideTargets::TPorts{
      state_, d.nowMs, [this](int rider) { displayRiderGrid(rider); },
      [this] { route_->addGpxCheck(); }});
  // Chosen before the start, pause and stop controllers are built. They receive *history_ as it is
  // at that moment, and a later change of the pointer would not reach them.
  if (l.store) {
    storeHistory_ = std::make_unique<TRideHistoryStore>(*l.store, state_, settings_, &l.trainingTab);
    history_ = storeHistory_.get();
  }
  TRideStart::TPorts ports{state_, settings_, c.toolTimer, posts_, *views_, *devices_, group_,
                           media_, *history_, *checks_, *clock_, *targets_, d.nowMs,
                           [&c] { return c.questions.modalResultGiven(); },
                           [&c](int value) { c.questions.setModalResultGiven(value); },
                           [&c] { return c.riderList ? int(c.riderList->size()) : 0; },
                           [&c] { return c.riderList && c.riderList->size() > 1; }, setInterval,
                           [this](bool on) {
                             if (d.services) d.services->changeIdleMode(on);
                           },
                           [this, &c](const QString& name) {
                             c.configList.storeStringValue("ExerciseName", name);
                             // The name is stored in either case. The file, which activate() loads
                             // at the next start, and the save mark need a workout.
                             if (!state_.exercise) return;
                             c.configList.storeStringValue("ExerciseFile", state_.exercise->filename);
                             c.shell.configSaveBits |= 1;
                           }};
  ports.initRouteRecording = [this](int rider) { return route_->initRouteRecording(rider); };
  start_ = std::make_unique<TRideStart>(ports);
  // Needs start_, history_ and devices_ in place because it dereferences them for the pause and
  // stop ports.
  makeEnd();
  makeChanges();
  resume_ = std::make_unique<TRideResume>(TRideResume::TPorts{
      state_, settings_, *start_, *clock_, *targets_, *views_, *devices_, d.nowMs,
      [this] {
        if (redrawExercise) redrawExercise();
      },
      {}});
  // The folder is given as a callback since settings_.appPathRef is still unset here; activate()
  // fills it later.
  loader_ = std::make_unique<TRideWorkoutLoader>(TRideWorkoutLoader::TPorts{
      state_, settings_, posts_, [this](int rider) { return devices_->boxes(rider).rider; },
      [this] { start_->initExercise(); }, [this] { return ownWorkoutsFolder(); }, QString()});

  start_->registerAnswers(c.questions.router());
  // Made late because it receives the ride itself, whose accessors dereference the controllers;
  // the start, pause and stop exist by now.
  if (l.connections) connectFirst_ = std::make_unique<TRideConnectFirst>(*l.connections, *this);
  c.deferredActions.setHandler(6, [this](const TControlId& sender) { start_->btPlayClickX(sender); });
  TToolTimerRideStart rideStart;
  // The tool timer counts riders from 1, the ride state from 0: rider 2 is trainingOf(1) here and
  // riders[1] below. A rider number of 0 would index outside the array.
  rideStart.trainingRiderSet = [this](int rider) { return state_.trainingOf(rider - 1) != nullptr; };
  rideStart.prestartTraining = [this](int rider, bool route) {
    // A rider without a session is passed over.
    if (TRideSession* session = state_.riders[size_t(rider - 1)].session.get())
      session->prestart(route);
  };
  rideStart.workoutHasRouteParts = [this] {
    return state_.exercise && state_.exercise->containsGPXParts();
  };
  rideStart.btPlayClickInner = [this] { start_->btPlayClickInner("btPlay"); };
  d.dispatcher.setRideStart(rideStart);
  wireCountdown();
  d.dispatcher.setJob(TToolTimerJob::timer, [this] { clockTick(); });
  if (l.worker) l.worker->setRow(35, [this] { displayTick(); });
  // Workout, profiles and speed models are brought up to date in this order before the start runs,
  // since the models work from what state_ holds by then. A running ride skips the first two steps
  // and so keeps its workout and its profile values.
  row_->onPlay = [this] {
    // The library's choice since the last worker run counts.
    if (libraryLends() && !rideRunning() && l.workout.current() != state_.exercise)
      workoutChanged();
    // The profile as it is now (its FTP may have changed since the choice).
    if (!rideRunning()) chooseRiders();
    // The power devices' speed models ride with this rider and workout.
    speedModels_->initSpeedCalculators();
    start_->btPlayClick("btPlay");
  };
  row_->onOpen = [this] { openWorkout(); };
  row_->onPause = [this] { pause_->btPauseClick("btPause"); };
  row_->onStop = [this] { stop_->btStopClick("btStop"); };
  row_->onLap = [this] { pause_->btLapClick(0); };
  d.layout.commit();
}

// Pause, laps, auto-pause, stop and finish, with their answers and
// deferred actions.
void TRideProgram::makeEnd() {
  TShellContext& c = d.context;
  TRidePause::TPorts pausePorts{
      state_, settings_, c.toolTimer, *views_, *devices_, group_, media_, *history_, d.nowMs,
      [this](const TControlId& sender) { start_->btPlayClickInner(sender); },
      [this](TDateTime when) { combiner_->restartPeriod(when); }};
  // Set before the pause controller is made from the ports, so that a rider who resumes alone
  // first has his ramp put right by the targets.
  pausePorts.beforeRiderResume = [this](int rider) { targets_->rampBeforeResume(rider); };
  pause_ = std::make_unique<TRidePause>(pausePorts);
  // The stop takes the pause controller by dereference, so it can only be made after it.
  TRideStop::TPorts ports{state_, settings_, c.toolTimer, posts_, *views_, *devices_, group_, media_,
                          *history_, *start_, *pause_, d.nowMs,
                          [this](bool on) {
                            if (d.services) d.services->changeIdleMode(on);
                          },
                          {}, {}, {}, {}};
  // Written to the shell's live settings, from which activate() fills state_, and as text to the
  // configuration for the next start; then saved at once.
  ports.neverAskForStop = [this, &c] {
    c.ride.askForStop = 2;
    c.ride.askForStopTicked = false;
    c.configList.storeStringValue("AskForStop", "2");
    saveConfiguration();
  };
  ports.rememberedGpxWorkout = [&c] {
    return !c.configList.getStringValue("GPXWorkout", "", false).isEmpty();
  };
  // The four entries describe one remembered position and are reset together, with a single save
  // after the last of them.
  ports.forgetGpxWorkout = [this, &c] {
    c.configList.storeStringValue("GPXWorkout", "");
    c.configList.storeStringValue("GPXWorkoutName", "");
    c.configList.storeStringValue("GPXWorkoutSeq", "-1");
    c.configList.storeStringValue("GPXWorkoutGPX", "-1");
    saveConfiguration();
  };
  // The stored path may come from another folder layout, so it goes through the same search as a
  // workout file. Without an entry the picture in the program's images folder is used.
  ports.startPicture = [this, &c] {
    return resolved(c.configList.getStringValue(
        "StartPicture", settings_.appPath + "images/Spindora.jpg", false));
  };
  ports.stopFreeTraining = [this] { free_->stopFreeTraining(); };
  stop_ = std::make_unique<TRideStop>(ports);
  stop_->registerAnswers(c.questions.router());
  c.deferredActions.setHandler(7, [this](const TControlId& sender) { pause_->btPauseClickX(sender); });
  c.deferredActions.setHandler(10, [this](const TControlId& sender) { stop_->btStopClickX(sender); });
  // toggleRiderPause() counts from 0: action 11 is rider 1, action 12 is rider 2.
  c.deferredActions.setHandler(11, [this](const TControlId&) { pause_->toggleRiderPause(0); });
  c.deferredActions.setHandler(12, [this](const TControlId&) { pause_->toggleRiderPause(1); });
  // The slot devices are given the pause controller itself, which therefore has to outlive them;
  // the destructor ends slotDevices_ before the members go.
  if (slotDevices_) slotDevices_->watchAutoPause(*pause_);
  if (slotDevices_) makeRunDisplay();
}

// Called only where slotDevices_ exists, as the treadmill callback uses it unchecked. Elsewhere
// runDisplay_ stays null and showRunDisplayFacts() does nothing.
void TRideProgram::makeRunDisplay() {
  TRunDisplayCheck::TPorts ports;
  ports.nowMs = d.nowMs;
  // The check hands in the work to do and the slot devices lend it the treadmill, so no treadmill
  // pointer is kept between two checks here.
  ports.treadmill = [this](int rider, const std::function<void(TRunTreadmill&)>& use) {
    return slotDevices_->withTreadmill(rider, use);
  };
  // The free training's redisplay and scale, on the main thread.
  ports.redisplaySimpleExercise = [this](int rider) {
    TMainThread::synchronize([this, rider] {
      state_.doRedisplaySimpleExercise = true;
      // The check counts riders from 1 and the free training from 0, so rider 2 becomes index 1.
      free_->adjustFreeTrainingScale(rider - 1);
    });
  };
  runDisplay_ = std::make_unique<TRunDisplayCheck>(std::move(ports));
  slotDevices_->watchRunDisplay(*runDisplay_);
}

// Gathers what the treadmill check needs into one set of plain values and hands it over in a
// single call, so the check need not follow pointers such as curLeg, which change with the
// workout.
void TRideProgram::showRunDisplayFacts() {
  if (!runDisplay_) return;
  const TRideState& s = state_;
  TRunDisplayCheck::TFacts facts;
  facts.runDisplay = s.runDisplay;
  // An end level of 0 or more makes a ramp, a negative one a steady leg. On a route, with
  // curGpxData at 3 for example, the answer is false whatever the leg says. The test for a leg
  // comes before its use because there is none without a workout.
  facts.rampLeg = s.curGpxData == -1 && s.curLeg && s.curLeg->levelRatioEnd >= 0;
  facts.simpleExercise = s.simpleExercise;
  for (size_t r = 0; r < 2; ++r) facts.inSeconds[r] = s.riders[r].rider && s.riders[r].rider->wattAdjustMode;
  // A copy taken before setFacts() replaces the values; read afterwards, old and new would be
  // equal and a change of leg would go unnoticed.
  const TRunDisplayCheck::TFacts before = runDisplay_->facts();
  runDisplay_->setFacts(facts);
  // A new leg (a ramp begins or ends) is looked at again soon.
  if (before.rampLeg != facts.rampLeg) runDisplay_->nextCheckRunDisplay = 0;
}

void TRideProgram::saveConfiguration() {
  // The mark is set before the save so that the save finds something to do. Without a save link it
  // stays for a later save. It is or-ed in to keep the other bits: 4 becomes 5, and 5 stays 5.
  d.context.shell.configSaveBits |= 1;
  if (l.saveConfiguration) l.saveConfiguration();
}

// The route follower on the Bluetooth service thread, the power devices'
// speed models and the free training with its row 24 of the display worker.
void TRideProgram::makeRoutes() {
  // Runs after devices_ and views_ exist but before the clock does, so the route's timer step
  // reaches clock_ through the member and not through a pointer taken here.
  TShellContext& c = d.context;
  if (l.connections) service_ = &l.connections->service();
  else if (standIn_) service_ = &standIn_->service();
  speedModels_ = std::make_unique<TSpeedModels>(
      TSpeedModels::TPorts{state_, *devices_, [] { return TDateTimeUtils::now(); }});
  TRouteFollower::TPorts route{state_, *devices_, d.nowMs};
  // A step is only queued here. The service later runs it on its own thread through the stepper
  // registered below, which keeps route steps in line with its other Bluetooth work.
  route.queueStep = [this] {
    if (service_) service_->addGpxCheck();
  };
  route.postLabel = [&c](const QString& control, const QString& text) {
    c.updateLabelList.addNewElement(control, text);
  };
  route.setSpeedCalculatorGrade = [this](double height, double grade) {
    speedModels_->setSpeedCalculatorGrade(height, grade);
  };
  // A trainer's re-send after its reconnect puts the models on the flat.
  if (l.connections)
    l.connections->connector().hooks.setSpeedCalculatorGrade = [this](double height, double grade) {
      speedModels_->setSpeedCalculatorGrade(height, grade);
    };
  route.timerStep = [this](bool manual, bool jump, bool lapGPX, double step) {
    clock_->timerStep(manual, jump, lapGPX, step);
  };
  route.clearNextLegInfo = [this] { views_->clearNextLegInfo(); };
  route.displayRiderGrid = [this](int rider) { displayRiderGrid(rider); };
  route.moveDistanceLine = [this](double share) {
    if (moveDistanceLine) moveDistanceLine(share);
  };
  route_ = std::make_unique<TRouteFollower>(route);
  // Registered only once the follower is complete, since from here on the service thread may call
  // it.
  if (service_) service_->setRouteStepper(route_.get());
  TFreeTraining::TPorts free{state_, *devices_, settings_, d.nowMs};
  free.displayExercise = [this] {
    if (redrawExercise) redrawExercise();
  };
  free.displayLegInfo = [this] { views_->displayLegInfo(); };
  free.displayExerciseProgress = [this] { views_->displayExerciseProgress(); };
  // The gauge only grows, with a tenth to spare: at a maximum of 300, a power of 400 raises it to
  // 440, while a power of 300 leaves it alone. The rider is counted from 0 here.
  free.widenGauge = [this](int rider, int power) {
    TRiderGrid& grid = rider == 0 ? d.riderGrid1 : d.riderGrid2;
    if (grid.maxValue < power) grid.maxValue = TIntegerUtils::roundEven(power * 1.1);
  };
  free.ownWorkoutsFolder = l.workout.ownWorkoutsFolder;
  // A kept free training is opened again only through a library; without one it stays as it is.
  free.openKept = [this](const QString& file) {
    if (libraryLends()) l.workout.loadFile(file);
  };
  free.reloadFreeTraining = l.workout.reloadFreeTraining;
  free_ = std::make_unique<TFreeTraining>(free);
  if (l.worker) l.worker->setRow(24, [this] { free_->redisplayStep(); });
}

// The tool timer counts the pre-restart seconds and the group start down in
// the play row's countdown box; "GO!" stays three seconds, then the display
// worker hides it.
void TRideProgram::wireCountdown() {
  // The box keeps no visible flag of its own: a text that is not empty counts as visible. Clearing
  // the text is therefore the same as hiding it for the timer.
  TToolTimerCountdown countdown;
  countdown.countdownText = [this] { return views_->countdownText(); };
  countdown.countdownVisible = [this] { return !views_->countdownText().isEmpty(); };
  // The timer gives either a text or a width, while the view wants both. The last width is
  // remembered here, 120 until the first one comes, and the text is read back from the view below.
  countdown.setCountdownText = [this](const QString& text) { views_->showCountdown(countdownWidth_, text); };
  countdown.showCountdown = [this](int width) {
    countdownWidth_ = width;
    views_->showCountdown(width, views_->countdownText());
  };
  d.dispatcher.setCountdown(std::move(countdown));
  if (!l.worker) return;
  l.worker->setRow(22, [this] {
    TToolTimerState& timer = d.context.toolTimer;
    // The box still stands at the limit itself and goes at the first run after it: with a limit of
    // 5000 it is there at 5000 and hidden at 5001. The flag is cleared so that later runs do not
    // hide a new countdown.
    if (!timer.hideCountDown || d.nowMs() <= timer.hideCountDownAt) return;
    timer.hideCountDown = false;
    views_->hideCountdown();
  });
}

TRideProgram::~TRideProgram() {
  d.dispatcher.setCountdown({});
  d.dispatcher.setRideStart({});
  // No route step runs on the service thread once the follower goes.
  if (service_) service_->setRouteStepper(nullptr);
  if (l.connections) l.connections->connector().hooks.setSpeedCalculatorGrade = {};
  // The devices' threads stop (or the sensor path lets go of the
  // trainings) before the trainings they record go.
  standIn_.reset();
  connectFirst_.reset();
  // Reset by hand because the members go in reverse order of declaration, and runDisplay_ and
  // pause_, which the slot devices were given, would otherwise go before them.
  slotDevices_.reset();
}

// Searches with the folders in settings_, so it is of use only after activate() has copied them.
QString TRideProgram::resolved(const QString& stored) const {
  return TFileUtils::searchFilename(stored, settings_.appPath, settings_.appPathRef,
                                    settings_.externalDevice1, settings_.externalDevice2);
}

// The folders come first because the trainings folder and resolved() depend on them, and the
// riders come before the workout so that it is set up with their FTP. appPath and appPathRef must
// end with a separator, as names such as "myTrainings" are appended directly.
void TRideProgram::activate() {
  TShellContext& c = d.context;
  settings_.appPath = c.folders.appPath;
  settings_.appPathRef = c.folders.appPathRef;
  settings_.externalDevice1 = c.storage.externalDevice1;
  settings_.externalDevice2 = c.storage.externalDevice2;
  settings_.showAllControls = c.view.showAllControls;
  settings_.renewWatt = c.connections.renewWatt;
  settings_.majorVersion = c.start.majorVersion;
  settings_.minorVersion = c.start.minorVersion;
  state_.askForStop = c.ride.askForStop;
  state_.alarmOn = c.ride.alarmOn;
  settings_.deactivateNewAutoPause =
      c.configList.getBooleanValue("DeactivateNewAutoPause", false);
  settings_.trainingsDirectory = rideTrainingsFolder(
      c.configList.getStringValue("MyTrainingsDirectory", c.folders.appPathRef + "myTrainings", false), settings_);
  chooseRiders();
  if (d.simulate && standIn_) standIn_->connect();
  const QString file = c.configList.getStringValue("ExerciseFile", QString(), false);
  if (file.isEmpty()) return;
  // Three ways for the stored file: a route is built into a route workout without questions, other
  // files go to the library, and without a library the ride's own loader reads it. The ending is
  // compared without regard to case, so "Tour.GPX" is a route too.
  if (libraryLends() && file.endsWith(".gpx", Qt::CaseInsensitive)) loadRoute(resolved(file), false);
  else if (libraryLends()) l.workout.loadFile(resolved(file));
  else loadWorkout(resolved(file));
}

namespace {
// A rider's profile with its values of today.
void takeProfile(TRideRider& r, TRider* rider) {
  // One time for both look-ups, so that FTP and maxBPM belong to the same day. A null rider writes
  // -1 and 0 over the old values, so nothing of a former rider 2 is left in the ride.
  const TDateTime today = TDateTimeUtils::now();
  r.rider = rider;
  r.ftp = rider ? rider->getFTP(today) : -1;
  r.ftpS = rider ? rider->best5sec : -1;
  r.ftpM = rider ? rider->best1min : -1;
  r.maxBPM = rider ? rider->getMaxBPM(today) : 0;
}
}  // namespace

// Rider 1 is his panel's profile, else the first of the list, else the default one, and so is not
// null. Rider 2 has only his panel, and a profile already used by rider 1 does not count: with
// panel 0 empty, a list of A and B, and A in panel 1, rider 1 is A and rider 2 is null.
TRider* TRideProgram::profileOf(int rider) {
  TShellContext& c = d.context;
  const auto ofPanel = [this](int panel) { return l.riderOfPanel ? l.riderOfPanel(panel) : nullptr; };
  TRider* first = ofPanel(0);
  if (!first && c.riderList && !c.riderList->empty()) first = c.riderList->front().get();
  if (!first) {
    // Made once: a stored training may still point at it.
    if (!defaultRider_) defaultRider_ = defaultRider();
    first = defaultRider_.get();
  }
  if (rider == 0) return first;
  TRider* second = ofPanel(1);
  return second == first ? nullptr : second;
}

void TRideProgram::chooseRiders() {
  TRider* rider = profileOf(0);
  takeProfile(state_.rider1(), rider);
  // Sport type and running display follow rider 1 alone, and his profile can be used unchecked
  // because profileOf(0) always gives one.
  state_.sportType = rider->typeStr;
  state_.runDisplay = rider->typeStr == "Run";
  mlog::info("Rider 1 of the ride: " + rider->name + " FTP " + QString::number(state_.rider1().ftp));
  // Rider 2's training carries his identity: his journal, his stored file.
  TRider* second = profileOf(1);
  takeProfile(state_.rider2(), second);
  if (second) mlog::info("Rider 2 of the ride: " + second->name + " FTP " + QString::number(state_.rider2().ftp));
}

// The Stop button's state is the one sign of a running ride. Whoever disables it also allows the
// workout and the profiles to be replaced.
bool TRideProgram::rideRunning() const { return state_.buttons.stopEnabled; }

// Compares addresses only and does not look into the workout. curSeq and curLeg point into it and
// so have to go with it, after the route follower has let go.
void TRideProgram::exerciseFreed(const TExercise* freed) {
  if (!freed || state_.exercise != freed) return;
  route_->clear();
  state_.curSeq = nullptr;
  state_.curLeg = nullptr;
  state_.exercise = nullptr;
}

void TRideProgram::workoutChanged(bool chosen) {
  if (!libraryLends() || rideRunning()) return;
  // May be null: the ride then stands without a workout and is still initialised, while the file
  // stored for the next start is left as it was.
  TExercise* current = l.workout.current();
  // A queued route step lets go of the old workout's sequence.
  route_->clear();
  state_.curSeq = nullptr;
  state_.curLeg = nullptr;
  state_.exercise = current;
  state_.simpleExercise = current && l.workout.simple && l.workout.simple();
  // A profile made or changed since the start (the first start makes the
  // first one) rides this workout with its own FTP.
  chooseRiders();
  speedModels_->initSpeedCalculators();
  start_->initExercise();
  // A workout without a file could not be loaded again, so it does not replace the stored name.
  if (current && !current->filename.isEmpty()) {
    d.context.configList.storeStringValue("ExerciseFile", current->filename);
    d.context.shell.configSaveBits |= 1;
  }
  row_->refreshLine();
  if (chosen && current && showWorkoutPages) showWorkoutPages();
}

// The library's folder wins if it names one. It is asked at each call, so a changed folder counts
// from the next use.
QString TRideProgram::ownWorkoutsFolder() const {
  QString folder = l.workout.ownWorkoutsFolder ? l.workout.ownWorkoutsFolder() : QString();
  return folder.isEmpty() ? settings_.appPathRef + "myExercises" : folder;
}

void TRideProgram::adoptRouteWorkout(std::unique_ptr<TExercise> exercise) {
  // The route workout is kept beside the rider's own workouts (the route
  // file itself is never written), so the library loads it as any workout.
  exercise->versionNr = 6;
  try {
    // The target folder may not exist yet, for instance before the rider has kept a first workout.
    QDir().mkpath(QFileInfo(exercise->filename).path());
    exercise->saveAs(settings_.appPath, settings_.appPathRef, settings_.externalDevice1,
                     settings_.externalDevice2);
  } catch (const std::exception& e) {
    // On a failed save the built workout is dropped on return and the library is not called, so
    // its current workout stays.
    mlog::error("Route workout not saved: " + exercise->filename + " " + QString::fromUtf8(e.what()));
    return;
  }
  // Logged before the hand-over, since the pointer is empty after the move. The route workout
  // needs at least one sequence here.
  mlog::info("Route workout: " + exercise->sequenceList[0]->gpxFilename + " -> " + exercise->filename);
  // The route builder asks its own questions.
  l.workout.loadImported(std::move(exercise), false);
}

TRideRouteWindow::TPorts TRideProgram::routeWindowPorts() {
  // Built afresh for each route. Ports whose controller or service does not exist stay empty,
  // which the window has to allow for.
  TRideRouteWindow::TPorts ports{posts_, l.workout.current,
                                 [this](std::unique_ptr<TExercise> e) { adoptRouteWorkout(std::move(e)); },
                                 {}, {}, {}, {}, {}, {}};
  if (TConnectFirst* first = l.connections ? l.connections->connectFirst() : nullptr)
    ports.devicesToConnect = [first] { return first->checkDevicesToConnectFirst(true); };
  if (TReconnect* reconnect = l.connections ? l.connections->reconnect() : nullptr)
    ports.startPreSearch = [reconnect] { reconnect->checkStartPreBLESearch(); };
  if (d.services)
    ports.busy = [services = d.services](bool busy) {
      if (busy) services->showHourglass();
      else services->hideHourglass();
    };
  ports.showNextInfoFor10s = [this](const QString& text) {
    views_->showNextInfo(text, kRouteFactsBorder);
    d.context.toolTimer.showNextInfoTTL = d.nowMs() + kNextInfoMs;
  };
  // The result is the error text, and an empty one means the picture is shown. Readability is
  // tested first so that a broken file does not replace the current picture.
  ports.showStartImage = [this](const QString& file) {
    QImageReader reader(file);
    if (!reader.canRead()) return reader.errorString();
    media_.showImage(file);
    return QString();
  };
  ports.editorStartImage = [this](const QString& file) {
    if (showEditorStartImage) showEditorStartImage(file);
  };
  return ports;
}

bool TRideProgram::loadRoute(const QString& filename, bool askQuestions) {
  // Language codes are passed in lower case, "EN" as "en", and without a language the builder gets
  // "de".
  const QString language = d.context.shell.language.toLower();
  TGpxWorkoutBuilder builder(*loader_, {routeMaps, language.isEmpty() ? QString("de") : language});
  TRideRouteWindow window(routeWindowPorts());
  const TRouteOutcome outcome =
      TRouteWorkoutAdapter(builder, window).readExerciseFromGPX(filename, askQuestions);
  if (!outcome.built) {
    mlog::error("Route could not be read: " + filename);
    return false;
  }
  // The library's load gives no result, so success is read from the pointers: the ride has a
  // workout and it is the library's current one.
  return state_.exercise != nullptr && state_.exercise == l.workout.current();
}

bool TRideProgram::loadWorkout(const QString& filename, bool askQuestions) {
  bool loaded = false;
  // Both endings are needed because a packed route, "tour.gpx.zip", does not end in ".gpx".
  // Without a library even a route goes to the ride's own loader.
  const bool route = filename.endsWith(".gpx", Qt::CaseInsensitive) ||
                     filename.endsWith(".gpx.zip", Qt::CaseInsensitive);
  if (route && libraryLends()) {
    loaded = loadRoute(filename, askQuestions);
  } else if (!libraryLends()) {
    loaded = loader_->load(filename);
  } else if (filename.endsWith(".sptx", Qt::CaseInsensitive)) {
    l.workout.loadFile(filename);
    loaded = state_.exercise != nullptr && l.workout.current() == state_.exercise;
  } else {
    // Other formats go through the importer; the library takes the result.
    loaded = loader_->load(filename);
    // Ownership passes from the ride state to the library, and the ride keeps at most a plain
    // pointer. The load counts only if the ride still has a workout after that.
    if (loaded) l.workout.loadImported(state_.takeOwnedExercise(), true);
    loaded = loaded && state_.exercise != nullptr;
  }
  if (loaded) {
    // A route is ridden from its route workout.
    d.context.configList.storeStringValue("ExerciseFile", route ? state_.exercise->filename : filename);
    d.context.shell.configSaveBits |= 1;
    if (showWorkoutPages) showWorkoutPages();
  }
  // A file the rider chose offers its media; one imported on the way (a
  // batch import) does not stop for each file.
  const bool offerMedia = loader_->takeMediaOffer();
  // The offer is fetched above in every case, not within this condition, where a failed load would
  // skip the call and leave the offer standing for the next file.
  if (loaded && askQuestions && offerMedia && showMediaSelector) showMediaSelector();
  // Also after a failed load, as the loader may have changed what the row shows.
  row_->refreshLine();
  return loaded;
}

// The workout is compared first because the steps after it work on state_, which could otherwise
// still point at a workout the library has deleted.
void TRideProgram::displayTick() {
  // A workout the library let go without telling (a failed load) is not
  // kept by the ride.
  if (libraryLends() && !rideRunning() && l.workout.current() != state_.exercise)
    workoutChanged();
  syncCombiner();
  refreshChanges();
  // Pause can only be pressed while the ride is moving, so a ramp stands still during a pause and
  // before the start.
  if (state_.buttons.pauseEnabled) targets_->changeWattForRamp();
  // The route power cells the route follower wrote.
  route_->applyToRide();
}

void TRideProgram::clockTick() {
  // Copied in before the clock runs, so that the tick works with the combiner's latest time. The
  // sync comes after it and hands back the position the tick has reached.
  state_.lastTrainingValueCombinationX = combiner_->lastTrainingValueCombinationX();
  clock_->timerTimer();
  syncCombiner();
  refreshChanges();
}

void TRideProgram::syncCombiner() {
  // getWorkoutInfo() is dereferenced unchecked and displayTick() comes here without a workout too,
  // so it must always return an object.
  combiner_->sync(state_.doWriteCrashFile, state_.nextCrashFileWrite, state_.trainingRefresh,
                  *state_.getWorkoutInfo(), d.context.toolTimer.exerciseTimerEnabled);
}

void TRideProgram::openWorkout() {
  if (!d.services) return;
  // A closed dialog gives an empty name, and the present workout stays.
  const QString file = d.services->showOpenFileDialog(
      "Open Workout", settings_.appPathRef, "Workouts (*.sptx *.erg *.mrc *.zwo *.json *.gpx)", false);
  // Chosen by the rider: a route asks its questions.
  if (!file.isEmpty()) loadWorkout(file, true);
}
