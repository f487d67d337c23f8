/*
 * Takes a ride from its end, whether by click or by the workout running out, to stopped trainings,
 * buttons given back and posted group rows, then hands the trainings to the history or writes
 * their files itself. A stop click may pass twice: the first pauses and puts question 100, and the
 * answer handlers set askForStop and click again. Both ways out copy the ride position and group
 * state into locals before initExercise() runs, because the group rows are posted late. Trainings
 * are stopped before they are stored, and their started, stopped and duration fields are read
 * under their own mutex.
 */
#include "app/ride/ride_stop.h"
#include "app/ride/ride_timing.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

using ride_timing::riderTag;

// Compared strictly with exerciseDurationGoneReal: at exactly 10.0 s a click still stops at once,
// at 10.1 s it asks first.
constexpr double kAskAfterSeconds = 10.0;


// A paused training still counts as running, since only the started and stopped flags are looked
// at. The function takes the training's mutex itself and reads both flags under one lock.
bool runs(const TTraining& t) {
  TTrainingGuard guard(t.mutex());
  return t.isStarted && !t.isStopped;
}

// The rider's done interval ends at the position (none while he paused himself).
void closeDoneInterval(TRideRider& rider, double gonePlanned) {
  // A negative exerciseDoneStart means that no interval is open. It is not reset here, so a second
  // call at the same stop would hand over the same interval again; the race paths, which store
  // after stopping, pass stopFirst false and so close it once. The caller has to make sure that
  // rider.training is set.
  if (rider.exerciseDoneStart >= 0)
    rider.training->addExerciseDoneSeconds(rider.exerciseDoneStart, gonePlanned);
}

// The first 16 characters of the local date-time, without "-" and ":", the
// blank as "_": year, month and day, "_", hours and minutes.
QString minuteStamp(const QDateTime& now) {
  // "2024-03-05 07:09:41.123" is cut to "2024-03-05 07:09" and becomes "20240305_0709". The
  // seconds are gone, so two trainings stored in one minute get the same stamp, and
  // trainingFileName() has to tell them apart.
  QString text = now.toString("yyyy-MM-dd hh:mm:ss.zzz").left(16);
  return text.remove('-').remove(':').replace(' ', '_');
}

}  // namespace

QString TRideStop::trainingFileName(const QString& folder, const QString& riderName,
                                    const QString& workout, const QDateTime& now) {
  const QString base = TFileUtils::adjustDir(folder) + TStringUtils::getStringForFilename(riderName) +
                       "-" + minuteStamp(now) + "-" + TStringUtils::getStringForFilename(workout) +
                       "-Training";
  // Another training of the same minute keeps its files.
  const auto taken = [](const QString& stem) {
    // One file is enough to make the stem taken: a .fit without its .sptt still counts, because a
    // new training under that stem could meet it.
    for (const char* ext : {".sptt", ".tcx", ".fit"})
      if (QFileInfo::exists(stem + ext)) return true;
    return false;
  };
  QString stem = base;
  // The number goes behind "-Training". With "…-Training.sptt" and "…-Training_2.tcx" present, the
  // result is "…-Training_3.sptt". No file is created here, so the name is free only as long as
  // nobody else writes under it.
  for (int n = 2; taken(stem); ++n) stem = base + "_" + QString::number(n);
  return stem + ".sptt";
}

bool TRideStop::trainingRunning() const {
  // A seat may have no training, so the pointer is checked before runs() locks its mutex; one
  // running training is enough.
  for (int r = 0; r < 2; ++r)
    if (const TTraining* t = p.state.trainingOf(r); t && runs(*t)) return true;
  return false;
}

bool TRideStop::shortTrainingExists() const {
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = p.state.trainingOf(r);
    if (!t) continue;
    TTrainingGuard guard(t->mutex());
    if (t->durationBrutto < kLongEnoughMs) return true;
  }
  return false;
}

// ---- Stop ----------------------------------------------------------------------------------

void TRideStop::btStopClickX(const TControlId& sender) {
  TRideState& s = p.state;
  // When an answer clicks again, askForStop is no longer 0, so the second pass goes on to the
  // stop. In an event race there is no question, and the first click stops the ride.
  if (s.exerciseDurationGoneReal > kAskAfterSeconds && s.askForStop == 0 && !eventRace()) {
    p.pause.btPauseClick("btPause");
    p.posts.question(translation::get(3116, "Do you really want to stop the workout or do you "
                                            "want to pause only?"),
                     100, 0, {});
    return;
  }
  mlog::info("btStopClickX");
  // Comes before the branch below, so the readiness is also withdrawn when only a waiting
  // "Reconnect All" is cancelled.
  withdrawGroupReadiness();
  mlog::info("btStopClickX (1)");
  if (s.startAfterReconnectAll == 1) {
    cancelReconnectAll();
    return;
  }
  mlog::info("startAfterReconnectAll<>1");
  stopRunningRide(sender);
}

// A member waiting for the group start withdraws his readiness. A host's
// question whether all are ready goes with it, unanswered: asked after the
// stop, its Yes would start the countdown of a ride that no longer runs.
void TRideStop::withdrawGroupReadiness() {
  // Done ahead of the readiness check, so an open question goes even when this user is not marked
  // ready.
  if (p.posts.withdrawQuestion) p.posts.withdrawQuestion(TRideStart::kHostReadyQuestion);
  TGroupStartState& gs = p.timer.gs;
  if (!gs.isGroupSessionUserReady) return;
  mlog::info("GroupSession: Stop with isGroupSessionUserReady");
  // Cleared before the rows are posted; a further stop click then returns above and posts nothing
  // twice.
  gs.isGroupSessionUserReady = false;
  mlog::info("begin: Stop for waiting to GroupSession");
  {
    TGroupRowsUpdate update(p.group);
    for (int r = 0; r < 2; ++r)
      if (p.state.riders[size_t(r)].rider)
        p.group.postState(r, -1, 1, p.state.exerciseDurationGonePlanned);
  }
  mlog::info("end: Stop for waiting to GroupSession");
}

// The ride has not begun: a "Reconnect All" waits to start it. Only that
// is cancelled.
void TRideStop::cancelReconnectAll() {
  TRideState& s = p.state;
  mlog::info("startAfterReconnectAll=1");
  p.devices.reconnectAll();
  s.startAfterReconnectAll = 0;
  s.buttons.stopEnabled = false;
  // In an event race Play keeps the state it had. The other two ends of a ride, stopRunningRide()
  // and finishExercise(), hold to the same rule.
  if (!eventRace()) s.buttons.playEnabled = true;
  s.buttons.playShown = true;
  s.buttons.pauseShown = false;
  s.trainingDevicesCheckYet = false;
  p.view.renderButtons(s.buttons);
  mlog::info("enabledPlay (btStopClickX.startAfterReconnectAll = 1)");
  p.view.leaveFullScreen();
}

// Closes the done interval even for a training that has already stopped, but sends session->stop()
// only to one that still runs. The interval ends at exerciseDurationGonePlanned, so
// stopRunningRide() calls this ahead of initExercise().
void TRideStop::stopTrainings() {
  TRideState& s = p.state;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.trainingSet || !rider.training || !rider.session) continue;
    closeDoneInterval(rider, s.exerciseDurationGonePlanned);
    if (runs(*rider.training)) rider.session->stop(s.getWorkoutInfo());
    mlog::info("Stopped training (0)");
  }
}

void TRideStop::stopRunningRide(const TControlId& sender) {
  TRideState& s = p.state;
  TRideButtons& b = s.buttons;
  b.pauseEnabled = false;
  b.stopEnabled = false;
  p.view.renderButtons(b);
  if (!p.view.countdownText().isEmpty()) p.view.hideCountdown();
  for (TRideRider& r : s.riders) r.forceSIMMode = false;
  s.checkedProfiles = false;
  s.autoPauseForStart = false;
  p.timer.showNextInfoTTL = p.nowMs();
  mlog::info("check Buttons");
  mlog::info("Stop Exercise");
  s.doneLine = false;
  p.view.clearDoneLines();
  stopTrainings();
  const bool routeSequence = s.curSeq && s.curSeq->gpxList;
  // The sequence number and the zoom are put aside before initExercise(). In both fields -1 says
  // that the stop did not happen on a route.
  s.storeCurSeqNr = routeSequence ? s.curSeqNr : -1;
  s.storeCurGPXZoom = routeSequence ? s.curGPXZoomIndex.load() : -1;
  // The position of the stop, kept for groupStopRows() far below. -1 means no group session, so a
  // stop at 0 s still posts its rows.
  const double groupDuration = p.timer.gs.isGroupSession ? s.exerciseDurationGonePlanned : -1;
  if (p.media.routeVideoShown()) p.media.clearImageFile();
  if (s.simpleExercise) {
    mlog::info("Stopped training (0e)");
    if (p.stopFreeTraining) p.stopFreeTraining();
  }
  mlog::info("Stopped training (1)");
  p.start.initExercise();
  // One handler over the rest: a failing step is logged, the trainings are
  // still stored.
  int step = 0;
  try {
    // step goes in by reference: if a call inside throws, the handler logs how far the picture had
    // come (1 to 4). Steps 5 to 7 are set out here.
    showStartPicture(step);
    mlog::info("Stopped training (2)");
    step = 5;
    if (p.changeIdleMode) p.changeIdleMode(false);
    step = 6;
    s.trainingDevicesCheckYet = false;
    p.view.displayExerciseProgress();
    p.view.displayLegInfo();
    if (!eventRace()) b.playEnabled = true;
    b.playShown = true;
    b.pauseShown = false;
    p.view.renderButtons(b);
    mlog::info("enabledPlay (btStopClickX)");
    p.media.pausePlayer(sender);
    p.media.forgetPlayPositions();
    p.media.hideMediaControl();
    mlog::info("Stopped Exercise");
    p.view.enableAllAndClear();
    step = 7;
    groupStopRows(groupDuration);
  } catch (const std::exception& e) {
    mlog::error("btStopClickX-Error " + QString::number(step) + ": " + QString::fromUtf8(e.what()));
  }
  p.view.leaveFullScreen();
  // stopTrainings() has already run, so both calls below pass stopFirst false, and raceFinished
  // true to let stopped trainings through.
  if (eventRace()) {
    p.timer.gs.isGroupSession = false;
    if (p.timer.gs.isGroupSessionHost) {
      // The organizer's ride only carried the race session: it is not
      // stored, and its journal goes, so the start page offers no ride to
      // continue that would keep a training running.
      storeRunningTrainings(false, false, true);
      p.group.resetNextRace();
    } else {
      storeRunningTrainings(true, false, true);
    }
    return;
  }
  p.history.storeTrainings();
}

void TRideStop::showStartPicture(int& step) {
  const TExercise* e = p.state.exercise;
  // An image named by the exercise decides alone: if its file is missing, that is logged and the
  // general start picture is not tried.
  if (e && !e->startImage.isEmpty()) {
    step = 1;
    if (QFileInfo::exists(e->startImage)) {
      step = 2;
      mlog::info("Display image[1]: " + e->startImage);
      p.media.showImage(e->startImage);
    } else {
      mlog::info("Exercises image file not existing: " + e->startImage);
    }
    return;
  }
  step = 3;
  const QString picture = p.startPicture ? p.startPicture() : QString();
  if (!picture.isEmpty() && QFileInfo::exists(picture)) {
    step = 4;
    mlog::info("Display image[1²]: " + picture);
    p.media.showImage(picture);
  } else if (!p.media.playListFiles().isEmpty()) {
    // No picture to show: the playlists are the panel's content, no hint
    // for an empty panel comes over them.
    p.media.markRealImageLoaded();
  }
}

void TRideStop::groupStopRows(double groupDuration) {
  if (groupDuration <= -1) return;
  TGroupStartState& gs = p.timer.gs;
  mlog::info("begin: Stop for GroupSession");
  {
    TGroupRowsUpdate update(p.group);
    // The host posts one row with -1 in place of a seat number and drops his ready and started
    // flags; a member only notes that the session has to be prepared again. After that both post a
    // row for each seat that has a rider.
    if (gs.isGroupSessionHost) {
      p.group.postState(-1, 5, 5, groupDuration);
      gs.isGroupSessionHostReady = false;
      gs.isGroupSessionStarted = false;
    } else {
      p.state.redoPrepareGroupSession = true;
    }
    for (int r = 0; r < 2; ++r)
      if (p.state.riders[size_t(r)].rider) p.group.postState(r, -1, 5, groupDuration);
  }
  mlog::info("end: Stop for GroupSession");
}

// ---- the workout's end ---------------------------------------------------------------------

void TRideStop::finishExercise() {
  TRideState& s = p.state;
  TGroupStartState& gs = p.timer.gs;
  mlog::info("finishExercise");
  p.media.playlistEndReached();
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.trainingSet || !rider.training || !rider.session) continue;
    if (runs(*rider.training)) rider.session->stop(s.getWorkoutInfo());
    closeDoneInterval(rider, s.exerciseDurationGonePlanned);
  }
  // Both positions are taken now, because the lines below clear isGroupSession for a member and
  // run initExercise(). finishGroupRows() takes -1 as "post nothing".
  const double hostDuration = gs.isGroupSessionHost ? s.exerciseDurationGonePlanned : -1;
  const double memberDuration = gs.isGroupSession ? s.exerciseDurationGonePlanned : -1;
  // Asked once and used twice, so that keeping the session flag and the way of storing at the end
  // follow the same answer.
  const bool raceScene = p.group.raceSceneShown();
  if (gs.isGroupSession && !gs.isGroupSessionHost && !raceScene) gs.isGroupSession = false;
  s.doneLine = false;
  p.view.clearDoneLines();
  s.checkedProfiles = false;
  p.timer.exerciseTimerEnabled = false;
  // The clocks show the finished workout.
  s.exerciseDurationGoneReal = s.exerciseDurationReal;
  s.exerciseDurationRest = 0;
  s.legDurationGone = s.legDurationGoneReal = s.legDuration;
  s.legDurationRest = 0;
  s.trainingDevicesCheckYet = false;
  // Only a workout ridden to its end forgets the remembered route ride at this point;
  // stopRunningRide() has no such step.
  if (s.exercise && s.exercise->containsGPXParts() && p.rememberedGpxWorkout &&
      p.rememberedGpxWorkout() && p.forgetGpxWorkout)
    p.forgetGpxWorkout();
  p.start.initExercise();
  TRideButtons& b = s.buttons;
  if (!eventRace()) b.playEnabled = true;
  b.playShown = true;
  b.pauseShown = false;
  b.pauseEnabled = false;
  b.stopEnabled = false;
  p.view.renderButtons(b);
  p.view.enableAllAndClear();
  mlog::info("enabledPlay (finishExercise)");
  finishGroupRows(hostDuration, memberDuration);
  if (p.changeIdleMode) p.changeIdleMode(false);
  if (!eventRace()) p.view.leaveFullScreen();
  if (raceScene) storeRunningTrainings(true, false, true);
  else p.history.storeTrainings();
}

// For a host in a group session both durations are above -1 and both blocks run: first his single
// row with -1 as the seat, then the rows of the seats with riders.
void TRideStop::finishGroupRows(double hostDuration, double memberDuration) {
  TGroupStartState& gs = p.timer.gs;
  if (hostDuration > -1) {
    mlog::info("begin: finishExercise");
    {
      TGroupRowsUpdate update(p.group);
      p.group.postState(-1, 6, 6, hostDuration);
    }
    gs.isGroupSessionHostReady = false;
    gs.isGroupSessionStarted = false;
    mlog::info("end: finishExercise");
  }
  if (memberDuration > -1) {
    mlog::info("begin: Stop for GroupSession");
    {
      TGroupRowsUpdate update(p.group);
      for (int r = 0; r < 2; ++r)
        if (p.state.riders[size_t(r)].rider) p.group.postState(r, 6, 6, memberDuration);
    }
    mlog::info("end: Stop for GroupSession");
  }
}

// ---- storing directly ----------------------------------------------------------------------

void TRideStop::storeRunningTrainings(bool store, bool stopFirst, bool raceFinished) {
  TRideState& s = p.state;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.trainingSet || !rider.training) continue;
    TTraining& t = *rider.training;
    // At shutdown a training that has already stopped is left alone. After a race the trainings
    // are stopped before they get here, so without raceFinished they would be skipped.
    if (!runs(t) && !raceFinished) continue;
    bool stopped = false;
    {
      TTrainingGuard guard(t.mutex());
      stopped = t.isStopped;
    }
    // session->stop() is called with the mutex released, and the duration is read only afterwards,
    // so the length check sees the training as the stop left it.
    if (stopFirst && !stopped && rider.session) {
      rider.session->stop(s.getWorkoutInfo());
      closeDoneInterval(rider, s.exerciseDurationGonePlanned);
    }
    qint64 brutto = 0;
    {
      TTrainingGuard guard(t.mutex());
      brutto = t.durationBrutto;
    }
    // Exactly 10,000 ms is still too short; 10,001 ms is stored. A training that is not stored
    // must lose its journal here, because nothing below is reached for it.
    if (!store || brutto <= kLongEnoughMs) {
      t.deleteCrashFile();
      continue;
    }
    storeTraining(r, raceFinished);
  }
}

// The caller has checked that the seat has a training. The rider profile may be null: the name
// then comes from the training, the product id is -1 and the platform flag is false.
void TRideStop::storeTraining(int rider, bool raceFinished) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  TTraining& t = *r.training;
  mlog::info("Store training Rider " + riderTag(rider) +
             (raceFinished ? " because of finished race" : " because of Spindora-shutdown"));
  p.history.storeImportedExercise();
  const TRideSettings& st = p.settings;
  // A failure is only logged and the save is still tried; if that throws, the handler below
  // reports it.
  if (!QDir().mkpath(st.trainingsDirectory))
    mlog::error("Can´t create the trainings folder " + st.trainingsDirectory);
  const TRider* profile = r.rider;
  // Held until the method returns, so the name, the saved files and the training shown afterwards
  // are handled under one lock.
  TTrainingGuard guard(t.mutex());
  const QString name = trainingFileName(st.trainingsDirectory,
                                        profile ? profile->name : t.riderName, t.exercise,
                                        QDateTime::fromMSecsSinceEpoch(p.nowMs()));
  t.filename = name;
  try {
    t.save(name, t.myFormatSettings, true,
           profile && (profile->useTrainingDataPlatform & 0x8) != 0, st.majorVersion,
           st.minorVersion, profile ? profile->fitProductId : -1, st.appPath, st.appPathRef,
           st.externalDevice1, st.externalDevice2);
    if (t.gpxValueListList && !t.gpxValueListList->empty())
      t.gpxValueListList->save(name, t.myFormatSettings);
  } catch (const std::exception& e) {
    // The journal stays: the ride can still be recovered at the next start.
    mlog::error("Store training Rider " + riderTag(rider) + ": " + QString::fromUtf8(e.what()));
    return;
  }
  if (raceFinished) {
    p.history.freeLoadedTraining();
    p.history.showStoredTraining(r.training);
  }
}

// ---- answers ---------------------------------------------------------------------------------

void TRideStop::registerAnswers(TAnswerRouter& router) {
  // The handlers keep this pointer, so the object has to live as long as the router may call them.
  // askForStop is set before the click; with 0 the same question would come up again.
  router.setYes(100, [this](TAnswer&) {
    p.state.askForStop = 1;
    btStopClick("btStop");
  });
  // 2 passes the check in btStopClickX() just as 1 does; the difference is the callback, which may
  // be unset.
  router.setOK(100, [this](TAnswer&) {
    p.state.askForStop = 2;
    if (p.neverAskForStop) p.neverAskForStop();
    btStopClick("btStop");
  });
}
