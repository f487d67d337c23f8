/*
 * Carries a press of Play through to running trainings and also sets the ride's state to the start
 * of a loaded workout. btPlayClickX prepares a fresh press and btPlayClickInner runs a chain of
 * checks, some of which post a question and return; the handlers from registerAnswers store the
 * choice in p.state and start the chain again, which then passes the settled check. After the
 * checks initTrainings creates missing trainings, startRider starts or resumes them and initPlay
 * starts the clock. initExercise has to have set the position before, since the trainings take
 * their first targets from it.
 */
#include "app/ride/ride_start.h"
#include "app/ride/ride_timing.h"

#include "app/ride/ride_captions.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/training_value_list.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>

namespace {

using ride_timing::kAutoPauseCheckMs;
using ride_timing::kBpmErgCheckMs;
using ride_timing::kRunDisplayCheckMs;
using ride_timing::kNextInfoMs;
using ride_timing::riderTag;

// Time from the start of a training to its first scheduled journal write.
constexpr qint64 kCrashFileWriteMs = 60000;
// Both phase ends count from the same moment, so phase 2 lasts from second 3 to second 10, which
// is 7 seconds.
constexpr qint64 kPreRestartPhase1Ms = 3000;
constexpr qint64 kPreRestartPhase2Ms = 10000;


// Device identifiers of two slots: both joined by "/", else the one given.
QString joinedIds(const QString& first, const QString& second) {
  if (!first.isEmpty() && !second.isEmpty()) return first + "/" + second;
  return first.isEmpty() ? second : first;
}

}  // namespace

TDateTime TRideStart::now() const { return rideDateTime(p.nowMs()); }

// In a group session, but not as its host. Such a rider cannot start the workout for the group and
// waits for the host instead.
bool TRideStart::groupParticipant() const {
  return p.timer.gs.isGroupSession && !p.timer.gs.isGroupSessionHost;
}

// A participant whose own training is still paused resumes only that.
bool TRideStart::participantTrainingPaused() const {
  // Also true for a participant who has no training yet, because no unpaused one is found. Callers
  // use it to leave the Play button as it is.
  if (!groupParticipant()) return false;
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = p.state.trainingOf(r);
    if (t && !t->isPause) return false;
  }
  return true;
}

// ---- Play --------------------------------------------------------------------------------

void TRideStart::btPlayClickX(const TControlId& sender) {
  TRideState& s = p.state;
  // Preparing the group session comes before anything else; until that is done, a press changes
  // nothing in the ride.
  if (p.group.checkForGroupSession()) {
    mlog::info("Need to prepare GroupSession First");
    return;
  }
  // A participant's press resumes the trainings that are paused and returns, without checks and
  // without touching the workout's clock. If none was paused, it goes on as a normal start.
  if (groupParticipant()) {
    bool resumed = false;
    for (int r = 0; r < 2; ++r) {
      TTraining* t = s.trainingOf(r);
      if (!t || !t->isPause || !s.riders[size_t(r)].session) continue;
      s.riders[size_t(r)].session->resume(s.getWorkoutInfo(), false);
      s.buttons.riderSelfPaused[size_t(r)] = false;
      resumed = true;
    }
    if (resumed) {
      s.buttons.playEnabled = false;
      s.buttons.playShown = false;
      // In a race joined with a code, pausing is not allowed, so the button is shown but disabled.
      s.buttons.pauseEnabled = !p.group.raceWithCode();
      s.buttons.pauseShown = true;
      s.buttons.stopEnabled = true;
      p.view.renderButtons(s.buttons);
      mlog::info("disabledPlay (btPlayClickX)");
      return;
    }
  }
  // -1 stands for no answer given. An answer left from an earlier press would make
  // btPlayClickInner skip checkStartPossible.
  p.setModalResultGiven(-1);
  // Asks for the treadmill countdown on this press. The countdown's own restart finds the flag
  // cleared and does not count down twice.
  s.checkPreRestart = true;
  s.autoPauseForStart = false;
  if (p.view.nextInfoVisible()) p.view.hideNextInfo();
  btPlayClickInner(sender);
}

// Gives the buttons back after btPlayClickInner has disabled them. In a race lane they are not the
// rider's to use and stay as they are.
void TRideStart::refuseStart() {
  TRideState& s = p.state;
  if (p.group.rideRaceLane()) return;
  s.buttons.playEnabled = true;
  s.buttons.playShown = true;
  s.buttons.pauseShown = false;
  s.buttons.riderPlayEnabled = {true, true};
  p.view.renderButtons(s.buttons);
  mlog::info("enabledPlay (btPlayClickInner)");
}

// Asks once whether to ride without an activated rider. The flag is set before the question, so
// the next pass goes through.
bool TRideStart::checkRiders() {
  TRideState& s = p.state;
  if (s.checkedProfiles) return true;
  s.checkedProfiles = true;
  // Nothing to ask when there are no rider profiles at all or at least one rider is ticked.
  if (p.riderCount() < 1 || p.devices.boxes(0).rider || p.devices.boxes(1).rider) return true;
  const int code = p.rider2Assigned() ? 103 : 102;
  p.posts.question(translation::get(3119, "Do you want to start the workout without any activated user?"),
                   code, code, {});
  return false;
}

// Checks the ticked riders' profiles against the workout's sport; an empty sport or "All" fits
// everyone. Without a ticked rider with a profile the check passes.
bool TRideStart::checkSport() {
  const TExercise& e = *p.state.exercise;
  if (e.sportType.isEmpty() || e.sportType == "All") return true;
  for (int r = 0; r < 2; ++r) {
    const TRider* rider = p.state.riders[size_t(r)].rider;
    if (!rider || !p.devices.boxes(r).rider) continue;
    if (e.isBike()) {
      // A bike workout accepts every kind of bike profile. Other sports need the same type name,
      // compared without regard to case.
      if (rider->isBike()) continue;
      p.posts.info(translation::get(3141, "You need to activate first a bike user profile (Road, "
                                          "MTB, Triathlon) to start this workout."),
                   TInfoType::error);
      return false;
    }
    if (rider->typeStr.compare(e.sportType, Qt::CaseInsensitive) == 0) continue;
    p.posts.info(translation::get(3142, "You need to activate first a") + " " + e.sportType +
                     translation::get(3143, "-user profile to start this workout."),
                 TInfoType::error);
    return false;
  }
  return true;
}

// False when the ride waits for the group start.
bool TRideStart::groupStart() {
  // Passes at once outside a group session, for a host whose session has started and for a
  // participant whose host has started.
  TRideState& s = p.state;
  TGroupStartState& gs = p.timer.gs;
  if (!gs.isGroupSession || (gs.isGroupSessionHost && gs.isGroupSessionStarted) ||
      (!gs.isGroupSessionHost && p.group.hostStarted()))
    return true;
  // Set for host and participant alike before either waits. The host's flag is cleared again once
  // the start has been sent.
  gs.isGroupSessionUserReady = true;
  if (!gs.isGroupSessionHost) {
    // The participant's start ends here for now: the wait is shown, Play is disabled outside a
    // race lane, and the ready state is posted for the riders with a profile.
    p.view.showCountdown(240, translation::get(1402, "Wait"));
    if (!p.group.rideRaceLane()) {
      s.buttons.playEnabled = false;
      s.buttons.stopEnabled = true;
      p.view.renderButtons(s.buttons);
    }
    mlog::info("begin: wait for started GroupSession (Play disabled)");
    for (int r = 0; r < 2; ++r)
      if (s.riders[size_t(r)].rider) postGroupState(r, -1, 2);
    mlog::info("end: wait for started GroupSession");
    return false;
  }
  // The host is asked until the flag for a positive answer is set; then the start goes on.
  if (gs.isGroupSessionHostReady) return true;
  p.posts.question(translation::get(3055, "You are the host of a group workout. Are all user ready "
                                          "to start?|The workout will start in 10 seconds then."),
                   kHostReadyQuestion, kHostReadyQuestion, {});
  return false;
}

void TRideStart::postGroupState(int rider, int sessionStatus, int userStatus) {
  p.group.postState(rider, sessionStatus, userStatus, p.state.exerciseDurationGonePlanned);
}

// Runs from the top again after an answered question or the treadmill countdown. Whatever stands
// before a return must therefore be harmless when repeated.
void TRideStart::btPlayClickInner(const TControlId& sender) {
  TRideState& s = p.state;
  mlog::info("Start Play " + QString::number(p.modalResultGiven()) + " " +
             TStringUtils::BoolToStr(s.checkedProfiles));
  p.view.showActionArea();
  if (!checkRiders()) return;
  if (s.exercise && !checkSport()) return;
  if (s.previewUsed) {
    // A play file was previewed: both playlists start again from their top,
    // the video panel shows the workout's start picture again.
    s.previewUsed = false;
    p.media.previewEnded();
    if (s.exercise && !s.exercise->startImage.isEmpty() && QFileInfo::exists(s.exercise->startImage))
      p.media.showImage(s.exercise->startImage);
  }
  // Play is locked while the start runs. A participant with a paused training keeps it, as it is
  // the way to resume.
  if (!participantTrainingPaused()) {
    s.buttons.playEnabled = false;
    p.view.renderButtons(s.buttons);
    mlog::info("disabledPlay (btPlayClickInner)");
  }
  // Playlists with entries give the video panel its content: the page's
  // layouts no longer draw the hint for an empty panel over their clips.
  if (!p.media.playListFiles().isEmpty()) p.media.markRealImageLoaded();
  // The riders' own play buttons are locked too, until refuseStart or the end of this method
  // releases them.
  s.buttons.riderPlayEnabled = {false, false};
  s.startAfterReconnectAll = 0;
  if (s.alarmOn) p.media.initAlarmSound();
  // This check may end in a question. When an answer has been recorded, the value is no longer -1
  // and the check is not repeated.
  if (p.modalResultGiven() == -1 && !p.checks.checkStartPossible()) {
    mlog::info("Can't start Play");
    refuseStart();
    return;
  }
  // Route mode.
  if (s.exercise->containsGPXParts() && s.useOfGPXData < 0 && !p.timer.gs.isGroupSession) {
    // True means that the question was posted. Its answer sets useOfGPXData to 0 or more and calls
    // this method again, which then takes the other branch.
    if (p.checks.askGPXDurationMode()) return;
  } else {
    if (p.setToolTimerInterval) p.setToolTimerInterval();
    // In a group session the rider is not asked: the route follows the workout's time (mode 0).
    if (s.exercise->containsGPXParts() && p.timer.gs.isGroupSession) {
      s.useOfGPXData = 0;
      p.view.clearNextLegInfo();
    }
  }
  // The start waits for power values here. Stop is enabled so that the rider can leave this state.
  if (!p.checks.checkAutoPauseForStart()) {
    mlog::info("Can't start Play because no power values");
    if (!p.group.rideRaceLane()) {
      s.buttons.stopEnabled = true;
      p.view.renderButtons(s.buttons);
    }
    return;
  }
  // Comes after the local checks, so a rider is reported as ready to the group just when his own
  // ride could start.
  if (!groupStart()) return;
  if (p.devices.antPlusMissing()) {
    mlog::connectionsInfo("startOrResetAntPlus (7)");
    p.devices.startOrResetAntPlus();
  }
  // The answer has been used up; the next start is checked afresh.
  p.setModalResultGiven(-1);
  // The workout ridden last, unless its name marks a quick workout.
  const QString& file = s.exercise->filename;
  if (!s.simpleExercise && !file.isEmpty() && QFileInfo::exists(file) &&
      !QFileInfo(file).fileName().startsWith('q', Qt::CaseInsensitive)) {
    p.view.showExerciseFile(file);
    if (p.storeExerciseName) p.storeExerciseName(s.exercise->name);
  }
  mlog::info("Start/Resume Training");
  // Trainings already running or paused survive this call, so the same path serves both a start
  // and a resume.
  initTrainings(sender);
  // Must be worked out before startRider, which changes isStarted. One training not yet started is
  // enough, even if the other is being resumed.
  bool newStart = false;
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = s.trainingOf(r);
    if (t && !t->isStarted) newStart = true;
  }
  p.media.openPlayerPageIfNeeded();
  // Starts the player just for the Play button itself and not for a treadmill ride, whose start
  // may still wait for the countdown.
  if (!s.runDisplay && p.media.syncWithRide() && sender == "btPlay") p.media.startPlayer(sender);
  if (file.contains("Spindora_Tutorial") && s.exerciseDurationGoneReal == 0)
    p.posts.info(translation::get(2167, "You can train yet while watching the tutorial. We started "
                                        "an easy exercise for this."),
                 TInfoType::information);
  if (const int reconnect = p.devices.isReconnectSome(); reconnect > 0) {
    mlog::connectionsInfo("Try to reconnect for " + QString::number(reconnect) + " devices");
    p.devices.reconnectSome(newStart);
  }
  // Clears what an earlier automatic pause left behind, for the ride and for both riders, and sets
  // the next check a full interval ahead.
  s.autoPause = false;
  s.autoPauseEnter = false;
  s.autoPauseContinued = false;
  for (int r = 0; r < 2; ++r) {
    s.autoPauseRider[size_t(r)] = false;
    s.autoPauseEnterRider[size_t(r)] = false;
    s.autoPauseContinuedRider[size_t(r)] = false;
  }
  s.nextAutoPauseCheck = rideDateTime(p.nowMs() + kAutoPauseCheckMs);
  if (s.runDisplay) {
    // A press of Play on a treadmill comes through twice. The first pass clears the flag, sets up
    // the countdown and returns with the trainings created but not started; the second ends phase
    // 2 and goes on to startRider.
    if (s.checkPreRestart) {
      s.checkPreRestart = false;
      // The countdown is needed just when a riding trainer is controlled. Without one the start
      // goes on directly.
      bool withTrainer = false;
      for (int r = 0; r < 2; ++r)
        if (s.trainingOf(r) && p.devices.trainerPort(r)) withTrainer = true;
      if (withTrainer) {
        // A treadmill's belt needs ten seconds: the tool timer counts down
        // and starts again.
        const qint64 nowMs = p.nowMs();
        p.timer.inPreRestartPhase1 = true;
        p.timer.inPreRestartPhase2 = false;
        p.timer.inPreRestartPhase1End = nowMs + kPreRestartPhase1Ms;
        p.timer.inPreRestartPhase2End = nowMs + kPreRestartPhase2Ms;
        p.view.hideNextInfo();
        p.view.showCountdown(120, "10");
        return;
      }
    } else if (p.timer.inPreRestartPhase2) {
      p.timer.inPreRestartPhase2 = false;
      p.view.hideCountdown();
    }
    s.nextCheckRunDisplay = rideDateTime(p.nowMs() + kRunDisplayCheckMs);
  }
  if (!s.runDisplay && s.exercise->bpmErg) {
    const TDateTime check = rideDateTime(p.nowMs() + kBpmErgCheckMs);
    s.nextBPMERGCheck = {check, check};
  }
  s.lastTrainingValueCombinationX = now();
  mlog::info("PlayInner: trainingRiderXSet");
  // The trainings start or resume before initPlay lets the workout's clock run.
  for (int r = 0; r < 2; ++r) startRider(r, newStart);
  mlog::info("PlayInner: display RB-Training");
  p.history.displayRBTraining();
  mlog::info("PlayInner: Reset Wizard-Open-Last");
  mlog::info("PlayInner: initPlay");
  initPlay();
  // A leg with different start and end levels is a ramp. Its changes in watts are timed from now,
  // not from before a pause.
  if (s.curLeg && s.curLeg->levelRatio != s.curLeg->levelRatioEnd) s.lastChangeWattForRamp = now();
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = s.trainingOf(r);
    // With a single rider panel shown, its rider gets a play button of his own. startRider reads
    // these two flags to leave a training paused by the rider alone.
    const bool onlyThisPanel = p.settings.riderPanelShown[size_t(r)] &&
                               !p.settings.riderPanelShown[size_t(1 - r)];
    if (onlyThisPanel && t && t->isStarted && !t->isPause) {
      s.buttons.riderPlayShown[size_t(r)] = true;
      s.buttons.riderSelfPaused[size_t(r)] = false;
    }
  }
  s.buttons.riderPlayEnabled = {true, true};
  p.view.renderButtons(s.buttons);
  mlog::info("PlayInner: check isGroupSessionHost");
  // The host announces the start after his own trainings and clock are running.
  if (p.timer.gs.isGroupSession && p.timer.gs.isGroupSessionHost) {
    p.timer.gs.isGroupSessionUserReady = false;
    mlog::info("begin: start GroupSession");
    postGroupState(-1, 3, 3);
    mlog::info("begin: end GroupSession");
  }
  if (newStart) {
    // A sequence without a route shows the description of its first leg for a limited time.
    if (s.curSeq && !s.curSeq->gpxList) {
      p.timer.showNextInfoTTL = p.nowMs() + kNextInfoMs;
      p.view.displayLegDescription(s.curSeqNr, s.curLegNr, s.curLoopNr);
    }
    if (s.skipCurSeqNr == 0) {
      s.curGpxDiff2 = p.clock.skipCurGPXTime;
      p.group.syncExercise();
    }
  }
  mlog::info("Finish Start Play");
}

// Steps 26 and 27 of the start: the rider's training starts, resumes or
// stays paused by the rider's own choice.
void TRideStart::startRider(int rider, bool newStart) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  const QString n = riderTag(rider);
  // All three must be there: dropTraining and discard clear them together.
  if (!r.trainingSet || !r.training || !r.session) return;
  mlog::info("PlayInner: trainingRider" + n + "Set");
  TTraining& t = *r.training;
  // The rider's own pause counts where he has a way to end it: his own play button or, for a
  // participant, the main one.
  const bool selfPaused = (s.buttons.riderPlayShown[size_t(rider)] || groupParticipant()) &&
                          s.buttons.riderSelfPaused[size_t(rider)];
  if (t.isPause) {
    mlog::info("PlayInner: TrainingRider" + n + ".isPause");
    if (selfPaused) return;
    // Kept in a local because the flag is needed by resume and again after it, and is cleared
    // below. A later pause and resume then count as ordinary ones.
    const bool crashed = t.isCrashed;
    r.session->resume(s.getWorkoutInfo(), crashed);
    if (crashed) {
      // Sends the leg's targets again after a crash, since the trainer may have lost them
      // meanwhile.
      if (s.curLeg) p.targets.setTargetValues(rider, s.curSeq && s.curSeq->gpxList, true, false, *s.curLeg);
      p.view.displayLegInfo();
      {
        TTrainingGuard guard(t.mutex());
        t.isCrashed = false;
      }
      // The line of what is done begins at the resumed position, not at the workout's start.
      s.exerciseDoneStart = s.exerciseDurationGonePlanned;
      // The music and video go on where the workout stands (once for both
      // riders).
      if (rider == 0 || !s.rider1().trainingSet) p.media.syncPlayListsToExerciseTime();
    }
    return;
  }
  mlog::info("PlayInner: freeLoadedTraining");
  p.history.freeLoadedTraining();
  mlog::info("PlayInner: TrainingRider" + n + ".isPause");
  // A training whose rider has paused himself is not started; the session is put into pause
  // instead.
  if (s.buttons.riderPlayShown[size_t(rider)] && s.buttons.riderSelfPaused[size_t(rider)]) {
    r.session->pause(s.getWorkoutInfo());
    return;
  }
  startTraining(rider);
  // On a new start without skipped sequences the done line begins where the workout stands,
  // otherwise at 0.
  const double doneStart = newStart && s.skipCurSeqNr == 0 ? s.exerciseDurationGonePlanned : 0;
  r.exerciseDoneStart = doneStart;
  // Shared by both riders, so it is set once: by rider 1, or by rider 2 when rider 1 has no
  // training. The done line below follows the same rule.
  if (rider == 0 || !s.rider1().trainingSet) s.exerciseDoneStart = doneStart;
  mlog::info("PlayInner: createDoneLine");
  s.doneLine = true;
  if (rider == 0 || !s.rider1().trainingSet) p.view.startDoneLine();
}

QString rideTrainingsFolder(const QString& stored, const TRideSettings& roots) {
  return TFileUtils::adjustDir(TFileUtils::nativeFilename(stored, roots.appPath, roots.appPathRef));
}

// Starts the session first, then stores the workout with the training and opens the journal. A
// journal that cannot be opened does not stop the ride.
void TRideStart::startTraining(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  const QString n = riderTag(rider);
  mlog::info("PlayInner: TrainingRider" + n + ".Start");
  r.session->start(0, false);
  mlog::info("PlayInner: TrainingRider" + n + ".Started");
  p.history.storeExercise(*r.training);
  mlog::info("PlayInner: checkforWriteCrashFile");
  const TRideSettings& st = p.settings;
  QString failure;
  // Two ways to fail lead to the same result: initCrashFile returns false, and the message names
  // the file, or it throws, and the message carries the exception's text.
  try {
    s.doWriteCrashFile = r.training->initCrashFile(true, s.simpleExercise, st.trainingsDirectory,
                                                   s.useOfGPXData, s.getWorkoutInfo(), st.appPath,
                                                   st.appPathRef, st.externalDevice1,
                                                   st.externalDevice2);
    if (!s.doWriteCrashFile)
      failure = TCrashJournal::journalFilename(st.trainingsDirectory, r.training->riderID);
  } catch (const std::exception& e) {
    s.doWriteCrashFile = false;
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) {
    // The ride goes on without a journal; the rider is told.
    mlog::error("Cannot create Crash-File: " + failure);
    p.posts.info(translation::get(2530, "Cannot create the Crash-Log:") + " " + failure,
                 TInfoType::error);
  }
  if (s.doWriteCrashFile) {
    mlog::info("PlayInner: doWriteCrashFile");
    s.nextCrashFileWrite = rideDateTime(p.nowMs() + kCrashFileWriteMs);
    // With a route mode chosen, the journal gets distance 0 as the route's starting point.
    if (s.useOfGPXData >= 0) r.training->addGPXDistanceToCrashFile(0);
    mlog::info("PlayInner: didWriteCrashFile");
  }
}

// ---- preparing ---------------------------------------------------------------------------

void TRideStart::setTrainingValueCombination() {
  // The combining ratio is a static of TTrainingValueList and holds for both riders' trainings.
  // Each branch leaves it at a definite value, so nothing carries over from the workout before.
  TRideState& s = p.state;
  const TExercise& e = *s.exercise;
  // Tested first, so a workout with this code keeps a refresh of 5000 even when it contains target
  // distances; those alone would give 1500.
  if (e.code == "ftpvo" || e.originalCode == "ftpvo") {
    mlog::info("set TTrainingValueList.combineBecauseOfTimeRatio to 1500");
    TTrainingValueList::combineBecauseOfTimeRatio = 1500;
    s.trainingRefresh = 5000;
  } else if (e.containsTargetDistance() || s.distanceDisplay) {
    TTrainingValueList::combineBecauseOfTimeRatio = 1500;
    s.trainingRefresh = 1500;
  } else {
    if (TTrainingValueList::combineBecauseOfTimeRatio != 3000)
      TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    s.trainingRefresh = 5000;
  }
}

// Puts the ride's state at the beginning of the loaded workout. Without a workout it just switches
// the workout timer off. It does not create trainings; that is left to initTrainings.
void TRideStart::initExercise() {
  TRideState& s = p.state;
  if (!s.exercise) {
    p.timer.exerciseTimerEnabled = false;
    mlog::info("InitExercise: exercise is nil");
    return;
  }
  mlog::info("InitExercise");
  // Serves the error log alone: it holds the last step reached when an exception is caught below.
  int stage = 0;
  try {
    TExercise& e = *s.exercise;
    // The distance display decides the combining interval: know it first.
    static const QStringList distanceCodes{"shrt1", "shrt2", "shrt3", "shrt4", "shrt5"};
    s.distanceDisplay = !e.isEmpty() && distanceCodes.contains(e.code);
    setTrainingValueCombination();
    p.clock.resetResume();
    s.exerciseDurationGoneReal = 0;
    s.exerciseDurationGonePlanned = 0;
    stage = 1;
    s.exerciseDurationRest = e.getDuration();
    stage = 2;
    s.exerciseDurationReal = s.exerciseDurationPlanned = e.getDuration();
    s.diffLegGone = 0;
    s.finishedDistanceInSeq = 0;
    s.useLevelResistanceAlt = -1;
    // The value 2 outlives the reset; other values go back to 0.
    if (s.askForStop != 2) s.askForStop = 0;
    {
      // These resistance values are guarded by routeMutex, so they are reset under it, and the
      // lock is kept to this block.
      std::lock_guard lock(s.routeMutex);
      s.startWithResistance = false;
      s.curResistance = {0, 0};
    }
    s.playedAlarm = false;
    s.distanceLineDisplay = false;
    // -1 means that no route mode has been chosen, which makes the next Play ask for it if the
    // workout has a route.
    s.useOfGPXData = -1;
    s.gpxUsePace = e.sportType == "Kayak" || e.sportType == "Rower" || e.sportType == "Swim";
    s.skipPlaylistCheck = false;
    for (int r = 0; r < 2; ++r) {
      TRideRider& rider = s.riders[size_t(r)];
      rider.grid.riderHeader = rider.rider ? rider.rider->name : QString();
      rider.grid.hasHeaderChanges = true;
      if (r == 0) stage = 3;
    }
    // The quick buttons' captions for the mode.
    updateQuickButtons(s);
    if (e.isEmpty()) {
      mlog::info("Empty Exercise!");
      stage = 8;
      // Index -1 and null pointers mark a ride without a position. setFirstTargets and
      // setLegTargets test for that before they use a leg.
      s.curLegNr = s.curLoopNr = s.curSeqNr = -1;
      s.curGpxData = -1;
      s.curGpxData2 = -1.0;
      s.curGpxDiff = -1.0;
      s.curGpxDiff2 = 0;
      s.curSeq = nullptr;
      s.curLeg = nullptr;
      s.legDurationRest = s.legDuration = 0;
      s.distanceDisplay = false;
    } else {
      stage = 4;
      s.curLegNr = s.curLoopNr = s.curSeqNr = 0;
      // Skips sequences without legs at the front: with 0, 0 and 3 legs the ride begins in
      // sequence 2.
      while (s.curSeqNr < s.sequenceCount() &&
             e.sequenceList[size_t(s.curSeqNr)]->legList.empty())
        s.curSeqNr += 1;
      stage = 5;
      s.curSeq = nullptr;
      // Has to set curSeq from curSeqNr, because the next step takes the leg from it.
      p.clock.initCurSeq(true);
      stage = 6;
      s.curLeg = s.curSeq->legList[size_t(s.curLegNr)].get();
      // Works out the following leg from the current position, so the position must be complete by
      // now.
      p.clock.initNextNr();
      s.legDurationRest = s.legDuration = s.curLeg->duration;
      stage = 7;
    }
    stage = 10;
    s.noTextForExerciseTimer = s.distanceDisplay;
    s.dynamicDurationDisplay = false;
    s.legDurationGone = s.legDurationGoneReal = 0;
    s.isTargetDistance = false;
    // The timer stays off until initPlay switches it on.
    p.timer.exerciseTimerEnabled = false;
    stage = 11;
    p.view.displayLegInfo();
  } catch (const std::exception& e) {
    mlog::error("initExercise-Error: " + QString::number(stage) + " " + QString::fromUtf8(e.what()));
  }
}

// Brings the trainings in line with the ticked riders: first drops what no longer belongs to the
// ride, then creates what is missing. A training in progress whose rider is still ticked is left
// untouched.
void TRideStart::initTrainings(const TControlId& /*sender*/) {
  TRideState& s = p.state;
  mlog::info(s.exercise ? "check initTrainings for " + s.exercise->name
                        : QStringLiteral("check initTrainings for empy exercise"));
  for (int r = 0; r < 2; ++r) dropTraining(r, p.devices.boxes(r).rider);
  for (int r = 0; r < 2; ++r)
    if (p.devices.boxes(r).rider && !s.riders[size_t(r)].trainingSet) createTraining(r);
  mlog::info("Update DisplayTraining");
  mlog::info("check initTrainings with " + TStringUtils::BoolToStr(s.rider1().trainingSet) + "/" +
             TStringUtils::BoolToStr(s.rider2().trainingSet));
}

// A finished or never started training, or one whose rider no longer
// rides, belongs to no ride: it goes.
void TRideStart::dropTraining(int rider, bool ticked) {
  TRideRider& r = p.state.riders[size_t(rider)];
  if (!r.trainingSet || !r.training) return;
  // The one case that is kept: started, not stopped, and the rider still ticked. A paused training
  // falls under it.
  if (!r.training->isStopped && r.training->isStarted && ticked) return;
  r.trainingSet = false;
  mlog::info("initTrainings: free trainingRider" + riderTag(rider) + " false");
  // The devices stop recording and the history lets go of the training while it still exists. The
  // session is reset before it because it was built on a reference to it.
  p.devices.setRecording(rider, nullptr);
  p.history.releaseLoaded(r.training.get());
  r.session.reset();
  r.training.reset();
}

// Builds the training from profile, ticked devices and workout, then its session on top of it,
// then the first targets. The devices receive it last.
void TRideStart::createTraining(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  const QString n = riderTag(rider);
  mlog::info("initTrainings: start for trainingRider" + n);
  const TRiderBoxes boxes = p.devices.boxes(rider);
  const TRider* profile = r.rider;
  // Only ticked devices are recorded with the training; without a profile the identifiers stay
  // empty. Two cadence sensors are joined by a slash, as in "a/b".
  QString bpmId, rpmId, powerId, trainerId;
  if (profile) {
    if (boxes.bpm) bpmId = profile->bpmDeviceID;
    if (boxes.rpm && boxes.rpmII) rpmId = profile->rpmDeviceID + "/" + profile->rpm2ndDeviceID;
    else if (boxes.rpm) rpmId = profile->rpmDeviceID;
    else if (boxes.rpmII) rpmId = profile->rpm2ndDeviceID;
    if (boxes.power) powerId = joinedIds(profile->powerDeviceID, profile->power2ndDeviceID);
    if (boxes.trainer) trainerId = profile->trainerDeviceID;
  }
  // ERG control with power matching needs a power meter apart from the trainer.
  const TRideDeviceFacts trainer = p.devices.trainer(rider);
  const TRideDeviceFacts power = p.devices.power(rider);
  const bool canUseERGMode = trainer.exists && power.exists && trainer.initialised &&
                             power.initialised && trainer.identifier != power.identifier;
  const bool run = s.exercise && s.exercise->sportType.compare("run", Qt::CaseInsensitive) == 0;
  // Automatic pausing relies on a working power meter. It is off for running and in group
  // sessions, and when the setting disables it.
  r.autoPauseCheck = power.exists && power.initialised && !p.settings.deactivateNewAutoPause &&
                     !run && !p.timer.gs.isGroupSession;
  // One moment for weight, height and the combining times, so that they agree.
  const TDateTime today = now();
  r.training = std::make_shared<TTraining>(
      profile ? profile->riderID : QString(), profile ? profile->name : QString(), bpmId, powerId,
      rpmId, trainerId, s.exercise ? s.exercise->name : QString(), r.maxBPM, r.ftp,
      profile ? profile->getWeight(today) : 0, profile ? profile->getHeight(today) : 0,
      s.exercise, canUseERGMode, profile);
  TTraining& t = *r.training;
  // The ride's clock, so that tests steer the record with it.
  const auto nowMs = p.nowMs;
  t.clock = [nowMs] { return rideDateTime(nowMs()); };
  t.utcClock = nowMs;
  if (s.exercise) t.exerciseFilename = s.exercise->filename;
  // A swim or rowing device decides the sport, whatever the workout's sport is.
  if (power.isSwim) t.sportType = "SWIM";
  else if (power.isRower) t.sportType = "ROWER";
  r.trainingSet = true;
  mlog::info("initTrainings: create trainingRider" + n + " (canUseERGMode: " +
             TStringUtils::BoolToStr(canUseERGMode) + ") true " + QString::number(s.skipDistance));
  // A missing callback counts like a refusal: the training then has no route of its own.
  if (!p.initRouteRecording || !p.initRouteRecording(rider)) {
    mlog::info("No GPX-Value-List for trainingRider" + n);
    t.dynamicGPXIncluded = false;
  }
  // The session keeps working on this training, so it must be replaced whenever the training is.
  r.session = std::make_unique<TRideSession>(t, p.devices.trainerPort(rider));
  setFirstTargets(rider);
  s.lastTrainingValueCombination = s.lastTrainingValueCombinationX = today;
  // Done last, so that the devices do not record into a training that is still being set up.
  p.devices.setRecording(rider, r.training);
}

// Gives a new training the targets of the current leg. If the ride has no usable position, it
// first looks for one and stores it in the shared state.
void TRideStart::setFirstTargets(int rider) {
  TRideState& s = p.state;
  const QString n = riderTag(rider);
  auto position = [&s] { return QString::number(s.curSeqNr) + "/" + QString::number(s.curLegNr) + ")"; };
  mlog::info("initTrainings: setTargetValues trainingRider" + n + " (" + position());
  if (s.exercise && (s.curSeqNr < 0 || !s.curSeq || s.curSeq->legList.empty())) {
    mlog::info("initTrainings: search for useable sequence");
    // Searches forward from the current sequence, or from 0 when the position is -1, and stops at
    // the first sequence with legs. If there is none, the position stays and no targets are set.
    for (int i = std::max(0, s.curSeqNr); i < s.sequenceCount(); ++i) {
      TSequence* seq = s.exercise->sequenceList[size_t(i)].get();
      if (seq->legList.empty()) continue;
      s.curSeqNr = i;
      s.curLegNr = 0;
      s.curSeq = seq;
      s.curLeg = seq->legList.front().get();
      s.legDurationGone = s.legDurationGoneReal = 0;
      s.legDurationRest = s.curLeg->duration;
      break;
    }
    mlog::info("initTrainings²: setTargetValues trainingRider" + n + " (" + position());
  }
  if (s.curSeqNr >= 0 && s.curLegNr >= 0 && s.curLeg) {
    mlog::info("initTrainings (2): setTargetValues trainingRider" + n + " (" + position());
    // Takes the rider counted from 1, while setTargetValues below counts from 0.
    p.clock.checkForTargetMeter(rider + 1);
    p.targets.setTargetValues(rider, s.curSeq && s.curSeq->gpxList, true, false, *s.curLeg);
    mlog::info("initTrainings: setTargetValues trainingRider" + n + " done");
  } else {
    mlog::info("initTrainings: can´t setTargetValues for empty exercise");
  }
}

// Sets the workout's clock and timer going and switches the buttons from Play to Pause. Called
// after the trainings have been started.
void TRideStart::initPlay() {
  TRideState& s = p.state;
  p.clock.startClock();
  if (p.changeIdleMode) p.changeIdleMode(true);
  p.timer.exerciseTimerEnabled = true;
  // A participant who is still paused keeps Play, so that he can join in while the workout runs.
  if (!participantTrainingPaused()) {
    s.buttons.playEnabled = false;
    s.buttons.playShown = false;
    s.buttons.pauseEnabled = true;
    s.buttons.pauseShown = true;
    mlog::info("disabledPlay (initPlay)");
  }
  s.buttons.stopEnabled = !p.group.rideRaceLane();
  // Must follow the block above, which enables Pause. In a race lane the rider can neither pause
  // nor stop.
  if (p.group.rideRaceLane()) s.buttons.pauseEnabled = false;
  p.view.renderButtons(s.buttons);
}

// Sends the current leg's targets again to the riders who have a training. Does nothing without a
// current leg.
void TRideStart::setLegTargets() {
  TRideState& s = p.state;
  if (!s.curLeg) return;
  for (int r = 0; r < 2; ++r)
    if (s.riders[size_t(r)].trainingSet)
      p.targets.setTargetValues(r, s.curSeq && s.curSeq->gpxList, true, true, *s.curLeg);
}

// ---- answers -------------------------------------------------------------------------------

void TRideStart::chooseLevelResistanceAlt(int value, bool resetForcedSim) {
  // The choice is stored before Play is pressed again, so the new pass already works with it.
  p.state.useLevelResistanceAlt = value;
  if (resetForcedSim) p.state.resetForceSIMMode();
  p.view.displayLegInfo();
  btPlayClick("btPlay");
}

// Ties question codes to their effects. The handlers capture this object, so it must live as long
// as the router may call them.
void TRideStart::registerAnswers(TAnswerRouter& router) {
  // For the resistance questions the answers store 0, 1 or 2 and start again; 1 and 2 also reset
  // the forced SIM mode.
  for (int code : {58, 92, 93}) router.setYes(code, [this](TAnswer&) { chooseLevelResistanceAlt(0, false); });
  router.setYes(59, [this](TAnswer&) { chooseLevelResistanceAlt(2, true); });
  for (int code : {58, 92}) router.setNo(code, [this](TAnswer&) { chooseLevelResistanceAlt(1, true); });
  router.setNo(93, [this](TAnswer&) { chooseLevelResistanceAlt(2, true); });
  // The exception: No to this question goes back to undecided (-1) and does not start the ride.
  router.setNo(59, [this](TAnswer&) { p.state.useLevelResistanceAlt = -1; });
  router.setOK(58, [this](TAnswer&) { chooseLevelResistanceAlt(2, true); });
  // Stores the route mode and continues with btPlayClickInner rather than btPlayClickX, so the
  // press is continued and not begun anew. The lambda is copied into the handlers, since it ends
  // with this method.
  auto routeMode = [this](int value) {
    p.state.useOfGPXData = value;
    mlog::info("Use of GPX-Data: " + QString::number(value));
    if (value == 0) p.view.clearNextLegInfo();
    if (p.setToolTimerInterval) p.setToolTimerInterval();
    btPlayClickInner("btPlay");
  };
  // Yes means mode 0, the route by time, for both forms of the question.
  for (int code : {24, 25}) router.setYes(code, [routeMode](TAnswer&) { routeMode(0); });
  // No means by distance. The rider is picked by the power meters: mode 2 when rider 2's is
  // present and initialised, otherwise mode 1.
  router.setNo(24, [this, routeMode](TAnswer&) {
    const TRideDeviceFacts power2 = p.devices.power(1);
    routeMode(power2.exists && power2.initialised ? 2 : 1);
  });
  // This form lets the user pick the rider: No takes rider 2's distance, OK rider 1's.
  router.setNo(25, [routeMode](TAnswer&) { routeMode(2); });
  router.setOK(25, [routeMode](TAnswer&) { routeMode(1); });
}
