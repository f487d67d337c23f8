/*
 * Runs a rider's part in a group session: it joins through TGroupJoin, starts one worker pass at a
 * time, paints what the pass left in the model and writes state rows to the cloud. The session
 * state exists twice, in gs for the worker and in timerGs and shellGroup for the main thread, and
 * syncHostFlag and shareWithShell carry changes between the two. restartGroupSessionThread hands
 * the main thread's flags to a new pass; displayRaceLanes takes the results back. Work that
 * finishes later checks alive_ before it touches the controller.
 */
#include "app/group/group_session_controller.h"

#include "app/display/race_scene.h"
#include "app/group/group_session_painter.h"
#include "foundation/mlog.h"
#include "foundation/performance_info.h"
#include "online/group/group_session_codec.h"
#include "online/group/sntp_client.h"
#include "ui/grid_model.h"

#include <cmath>
#include <exception>

using TState = TCSSessionTable;

TGroupSessionController::TGroupSessionController(TGroupSessionInfo& gs, TGroupStartState& timerGs,
                                                 TGroupSession& shellGroup, TMyCloudHelper& helper,
                                                 TGridModel& table, TGroupControllerPorts ports)
    : gs(gs), timerGs(timerGs), shellGroup(shellGroup), helper(helper), table(table), ports(std::move(ports)) {
  // The default clock is set before any copy of nowMs is taken below; this-> is needed because the
  // parameter of the same name has been moved from.
  if (!this->ports.nowMs) this->ports.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  answers_ = std::make_unique<TSessionTableAnswers>(
      helper, TSessionTableAnswerPorts{this->ports.nowMs, this->ports.showError});
  TGroupJoinPorts join;
  join.nowMs = this->ports.nowMs;
  join.computerName = this->ports.computerName;
  join.riders = this->ports.riders;
  join.workoutCode = this->ports.workoutCode;
  join.hasDistanceTargets = this->ports.hasDistanceTargets;
  join.syncTime = [this] { syncTime(); };
  // Busy switches Play off, but the end of busy does not switch it on again; that is left to the
  // join's own enablePlay.
  join.setBusy = [this](bool busy) {
    if (busy && this->ports.enablePlay) this->ports.enablePlay(false);
    if (this->ports.setBusy) this->ports.setBusy(busy);
  };
  join.keepAwake = [this] {
    if (this->ports.changeIdleMode) this->ports.changeIdleMode(true);
  };
  join.setTableHeaders = this->ports.setTableHeaders;
  join.askHostQuestion = this->ports.askHostQuestion;
  join.enterGroupMode = [this](const QString& videoChatUrl) {
    enterGroupMode();
    if (!videoChatUrl.isEmpty() && this->ports.openVideoChat) this->ports.openVideoChat(videoChatUrl);
  };
  join.pressPlay = this->ports.pressPlay;
  join.enablePlay = this->ports.enablePlay;
  join.showError = this->ports.showError;
  // The join keeps working on *answers_, so answers_ is created first.
  join_ = std::make_unique<TGroupJoin>(gs, helper, *answers_, std::move(join));
}

// alive_ goes first so that callbacks already queued find it expired and do nothing. The wait
// comes last because the time thread's body still writes to gs through this.
TGroupSessionController::~TGroupSessionController() {
  alive_.reset();
  worker_.reset();
  timeThread_.waitFor();
}

// A clock at 10:00:00.000 with a difference of 250 ms gives the stamp 10:00:00.250, which makes
// stamps from different computers comparable.
QString TGroupSessionController::stamp() const {
  return TGroupSessionCodec::zuluText(ports.nowMs() + gs.syncTimeDiff);
}

void TGroupSessionController::prepareGroupSessionX(bool checkDifferentComputerName) {
  join_->prepareGroupSessionX(checkDifferentComputerName);
}

void TGroupSessionController::takeOverGroupSessionHost() { join_->takeOverGroupSessionHost(); }

// Does nothing once a difference was measured or while a measurement is running, so repeated joins
// cost no further query.
void TGroupSessionController::syncTime() {
  if (synctimeDiffSet_ || timeThread_.running()) return;
  const auto [host, port] = TSntpClient::server(ports.timeServer ? ports.timeServer() : QString());
  std::weak_ptr<int> alive = alive_;
  // The difference is added to this clock (stamp()), so it is measured against it.
  timeThread_.start([this, alive, host = host, port = port, nowMs = ports.nowMs] {
    const TSntpClient client(host, port, nowMs);
    const std::optional<qint64> diff = client.measure();
    if (!diff) mlog::info(QString::fromUtf8("syncTime: not possible²"));
    else mlog::info("syncTime: " + QString::number(double(*diff) / 1000.0, 'f', 3) + "s");
    // A failure counts as a difference of 0: stamps then use the local clock as it is.
    gs.syncTimeDiff = diff.value_or(0);
    // timerGs and synctimeDiffSet_ are changed on the main thread only, and the controller may be
    // gone by the time this runs.
    TMainThread::queue([this, alive, diff] {
      if (alive.expired()) return;
      // A failed measurement is tried again by the next join.
      synctimeDiffSet_ = diff.has_value();
      timerGs.syncTimeDiff = diff.value_or(0);
    });
  });
}

// Step 4 of the join: the flags the tool timer and the ride read, and the table.
void TGroupSessionController::enterGroupMode() {
  timerGs.isGroupSession = true;
  timerGs.isGroupSessionHost = gs.isGroupSessionHost;
  // All three host flags start out equal, so the next syncHostFlag sees a change only if one side
  // really made one.
  sharedHost_ = gs.isGroupSessionHost;
  timerGs.isGroupSessionUserReady = false;
  timerGs.isGroupSessionWaitForStart = false;
  timerGs.groupSessionStartAt = 0;
  shareWithShell();
  if (ports.showTable) ports.showTable(true);
}

// A pass that found another installation's host row ended the role (the
// worker's side changed); a take-over by answer 112 starts it (the tool
// timer's side changed).
void TGroupSessionController::syncHostFlag() {
  // sharedHost_ is the value both sides last agreed on. If it is true and gs says false, the pass
  // ended the role and timerGs follows; if it is false and only timerGs says true, gs follows in
  // the next line. When both differ from it they are equal already, being booleans.
  if (gs.isGroupSessionHost != sharedHost_) timerGs.isGroupSessionHost = gs.isGroupSessionHost;
  gs.isGroupSessionHost = timerGs.isGroupSessionHost;
  sharedHost_ = timerGs.isGroupSessionHost;
}

// The answers' rows (48, 112) work on copies of the latest rows.
void TGroupSessionController::shareWithShell() {
  const auto model = gs.model();
  const auto copy = [](const std::shared_ptr<TGroupSessionEntity>& e) {
    return e ? std::make_shared<TGroupSessionEntity>(*e) : nullptr;
  };
  shellGroup.riderEntities = {copy(model->rider1Entity), copy(model->rider2Entity)};
  shellGroup.hostEntity = nullptr;
  // When the host is also one of this computer's riders, hostEntity points to that rider's copy
  // instead of a second one, so a status set through either is seen through both.
  for (const auto& mine : shellGroup.riderEntities)
    if (mine && model->hostEntity && mine->ID == model->hostEntity->ID) shellGroup.hostEntity = mine;
  if (!shellGroup.hostEntity) shellGroup.hostEntity = copy(model->hostEntity);
  // A negative ID means there is no row and becomes an empty string.
  shellGroup.hostID = model->hostID >= 0 ? QString::number(model->hostID) : QString();
  shellGroup.riderIDs = {model->rider1ID >= 0 ? QString::number(model->rider1ID) : QString(),
                         model->rider2ID >= 0 ? QString::number(model->rider2ID) : QString()};
}

// Ends the previous pass, brings gs up to date with the main thread's flags and only then starts
// the next pass, which reads them.
void TGroupSessionController::restartGroupSessionThread() {
  // Another workout ended group mode for the ride.
  if (!timerGs.isGroupSession) {
    gs.isGroupSession = false;
    if (ports.showTable) ports.showTable(false);
    return;
  }
  if (worker_) {
    try {
      // A pass still at work is told to terminate before its object is freed; an exception from
      // either step is logged and does not stop the new pass.
      if (worker_->isGroupSessionWorking()) {
        mlog::info("GroupSessionThreadTerminate");
        if (ports.performance) ports.performance->addEntryDur("GroupSessionThreadTerminate", 0);
        worker_->terminate();
      }
      worker_.reset();
    } catch (const std::exception& e) {
      mlog::error(QString("GroupSessionThreadTerminate/Free: not possible: ") + e.what());
    }
  }
  // The host's pause made this rider wait for the next start (display tick).
  if (gs.inPause && gs.isGroupSessionUserReady && !timerGs.isGroupSessionUserReady) {
    // This has to precede the copy into gs below, which would otherwise overwrite the ready flag
    // the pass has set.
    timerGs.isGroupSessionUserReady = true;
    timerGs.groupSessionStartAt = 0;
  }
  gs.isGroupSessionUserReady = timerGs.isGroupSessionUserReady;
  syncHostFlag();
  TGroupPassInput input = ports.passInput ? ports.passInput() : TGroupPassInput{};
  // The status comes from the main thread's copy, which can be ahead of the row last read, for
  // instance after setHostSessionStatus.
  if (shellGroup.hostEntity) input.hostSessionStatus = shellGroup.hostEntity->sessionStatus;
  TGroupWorkerPorts workerPorts{ports.nowMs, ports.enabledWardButtons, ports.performance, 10000};
  // The pass gets plain pointers to helper and answers_, so both must outlive it.
  worker_ = std::make_unique<TGroupSessionWorkingThread>(gs, &helper, answers_.get(), std::move(input),
                                                         std::move(workerPorts));
  mlog::info("GroupSession: worker pass");
  worker_->start();
}

void TGroupSessionController::displayRaceLanes() {
  // inPaint is set for as long as the model is being painted and is cleared on the early return
  // too.
  gs.inPaint = true;
  const auto model = gs.model();
  if (TRaceScene* scene = raceScene.shownScene ? raceScene.shownScene() : nullptr) {
    // An ended race skips the rest, so neither the flags nor the shell's rows are refreshed after
    // it.
    if (endEventRace(*model)) {
      gs.inPaint = false;
      return;
    }
    paintRace(model->grid, *scene);
  } else
    TGroupSessionPainter::paintTable(model->grid, table);
  gs.inPaint = false;
  // What the pass asked of the main thread's own copies.
  syncHostFlag();
  // A start time is taken over only by a rider who is not the host and has none yet; one already
  // set is not replaced.
  if (gs.groupSessionStartAt != 0 && timerGs.groupSessionStartAt == 0 && !timerGs.isGroupSessionHost)
    timerGs.groupSessionStartAt = gs.groupSessionStartAt;
  // Read before shareWithShell, which replaces the host entity. A local 2 against a row still at 1
  // stays 2, while a row at 3 is taken as it is.
  const int hostStatus = shellGroup.hostEntity ? shellGroup.hostEntity->sessionStatus : -1;
  shareWithShell();
  // The host's own count-down stays as the start confirmation wrote it.
  if (timerGs.isGroupSessionHost && shellGroup.hostEntity && hostStatus == 2 && shellGroup.hostEntity->sessionStatus < 2)
    shellGroup.hostEntity->sessionStatus = hostStatus;
}

bool TGroupSessionController::endEventRace(const TGroupSessionModel& model) {
  const bool eventRace = raceScene.eventRace && raceScene.eventRace();
  if (!eventRace || !model.hostEntity || model.hostEntity->sessionStatus != 5) return false;
  // Either flag is enough to keep the host's own computer from ending its race here, as the two
  // can differ until the next syncHostFlag.
  if (gs.isGroupSessionHost || timerGs.isGroupSessionHost) return false;
  mlog::info("Event race stopped by the host");
  gs.isGroupSession = false;
  timerGs.isGroupSession = false;
  if (raceScene.raceEnded) raceScene.raceEnded();
  return true;
}

// The race's table, and on the scene each lane's boat by its distance of
// the course, beyond the finish once arrived, with the arrivals' places.
void TGroupSessionController::paintRace(const TRiderGroupSessionGrid& grid, TRaceScene& scene) {
  // Without rows, or with fewer than four cells in the first, table and scene stay as they are.
  if (grid.rows.empty() || grid.rows.front().cells.size() < 4) return;
  const bool eventRace = raceScene.eventRace && raceScene.eventRace();
  const TRaceLanes lanes = TGroupSessionPainter::raceLanes(grid, eventRace);
  TGroupSessionPainter::paintRaceTable(grid, lanes, eventRace, table);
  const int course = scene.targetMeter();
  // Lanes count from 1 and table rows from 0, hence lane - 1 for the table and the plain number
  // for the scene.
  for (const TRaceLane& lane : lanes.lanes) {
    // An event's rows are named by their lane: the table shows the lane's
    // athlete as the scene does.
    if (eventRace && table.cell(lane.lane - 1, 0).isEmpty()) table.setCell(lane.lane - 1, 0, scene.laneName(lane.lane));
    // An arrived lane is not moved by its metres any more. Otherwise 250 m of a 1000 m course puts
    // the boat at 0.25; with negative metres or no course length it stays where it is.
    if (lane.arrived) scene.arriveKayak(lane.lane);
    else if (lane.metres >= 0 && course > 0)
      scene.moveKayak(lane.lane, double(lane.metres) / course, lane.distanceText, qint64(lane.paceClass) * 100);
    if (lane.place > 0)
      scene.showPlace(lane.lane,
                      QString::number(lane.place) + ". in " + TGroupSessionCodec::durationMsText(lane.finishMs));
  }
}

// Searches from the last lap backwards and uses the first one with a distance target. A lap at
// 0.4567 with target 0.5 gives 456, cut and not rounded; at 0.5 or beyond it gives -2, arrived.
// Without such a lap both values are -1.
void TGroupSessionController::prepareGroupSessionDistances(const TLapList& laps, TGroupPassRider& rider) {
  for (auto it = laps.rbegin(); it != laps.rend(); ++it) {
    const TLap& lap = **it;
    if (lap.distanceTarget <= 0) continue;
    rider.distance = lap.distance < lap.distanceTarget ? int(std::trunc(lap.distance * 1000.0)) : -2;
    rider.distanceTime = int(lap.recalcDurationForDistanceTarget());
    return;
  }
  rider.distance = -1;
  rider.distanceTime = -1;
}

// Sets both copies: a pass start reads the shell's, while hostStarted reads the model in gs.
void TGroupSessionController::setHostSessionStatus(int sessionStatus) {
  if (shellGroup.hostEntity) shellGroup.hostEntity->sessionStatus = sessionStatus;
  gs.setHostSessionStatus(sessionStatus);
}

bool TGroupSessionController::hostStarted() const {
  const auto model = gs.model();
  return model->hostEntity && model->hostEntity->sessionStatus == 3;
}

// True tells the caller that a check for a session is pending; the Play click is then noted in the
// join.
bool TGroupSessionController::checkForGroupSession() {
  if (!gs.checkForGroupSession) return false;
  join_->doPlayClick = true;
  return true;
}

// A negative rider means the host's row, 0 the first rider and any other value the second. A
// negative status is left out of the update, so that column keeps its value.
void TGroupSessionController::postState(int rider, int sessionStatus, int userStatus, double currentDuration) {
  const auto model = gs.model();
  const qint64 id = rider < 0 ? model->hostID : rider == 0 ? model->rider1ID : model->rider2ID;
  if (id < 0) return;
  TCloudValues values;
  if (sessionStatus >= 0) values.add("sessionStatus", QString::number(sessionStatus));
  if (userStatus >= 0) values.add("userStatus", QString::number(userStatus));
  // Compared by row ID, so a host who posts as rider 0 or 1 sends his position as well.
  if (id == model->hostID && gs.isGroupSessionHost)
    values.add("currentDuration", TGroupSessionCodec::secondsToMsText(currentDuration));
  values.add("currentTimeStampZulu", stamp());
  // A rider's stop at the race's finish ends his passes: the arrival (-2)
  // and its time go out with it, or the others never see him arrive.
  if (rider >= 0 && rider < 2 && gs.hasTargetDistance && ports.passInput) {
    const TGroupPassRider r = ports.passInput().riders[size_t(rider)];
    if (r.trainingSet) {
      values.add("distance", QString::number(r.distance));
      values.add("distanceTime", QString::number(r.distanceTime));
    }
  }
  // The local copy changes at once, without waiting for the answer to the write.
  if (rider < 0 && shellGroup.hostEntity && sessionStatus >= 0) shellGroup.hostEntity->sessionStatus = sessionStatus;
  helper.dbUpdateX(values, id);
}

void TGroupSessionController::syncExercise() { writeHostPosition("syncExercise"); }

void TGroupSessionController::syncMedia() { writeHostPosition("syncMedia"); }

// Writes the planned exercise time gone, together with the stamp of that moment, to the host's
// row. Other riders' calls and a host without a row return without a write.
void TGroupSessionController::writeHostPosition(const QString& what) {
  if (!gs.isGroupSessionHost) return;
  const auto model = gs.model();
  if (model->hostID < 0) return;
  mlog::info("begin: " + what);
  gs.inUpdate = true;
  const TGroupPassInput input = ports.passInput ? ports.passInput() : TGroupPassInput{};
  TCloudValues values;
  values.add("currentDuration", TGroupSessionCodec::secondsToMsText(input.exerciseDurationGonePlanned));
  values.add("currentTimeStampZulu", stamp());
  helper.dbUpdateX(values, model->hostID);
  gs.inUpdate = false;
  mlog::info("end: " + what);
}

namespace {

TCloudValues groupValuesOf(const TNameValuePairs& pairs) {
  TCloudValues values;
  for (const auto& [name, value] : pairs) values.add(name, value);
  return values;
}

}  // namespace

void TGroupSessionController::dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) {
  TMyCloudHelper::TWriteDone answered;
  // The caller's callback is wrapped only if there is one, and is dropped when the controller is
  // gone before the answer arrives.
  if (done)
    answered = [done = std::move(done), alive = std::weak_ptr<int>(alive_)](const TCloudResult& result) {
      if (!alive.expired()) done(result.success, result.resultText);
    };
  helper.dbUpdateX(groupValuesOf(pairs), rowId.toLongLong(), std::move(answered));
}

// Only appends to the helper's list; the entry is sent by a later dbSessionUpdateEntry with its
// index.
void TGroupSessionController::queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) {
  helper.sessionUpdateList.add({TState::GROUP_SESSION_UPDATE_HOST, rowId.toLongLong(), groupValuesOf(pairs)});
}

int TGroupSessionController::queuedUpdates() const { return helper.sessionUpdateList.count(); }

void TGroupSessionController::dbSessionUpdateEntry(int index) {
  try {
    // An index outside the list throws out_of_range, which is logged here and does not reach the
    // caller.
    helper.dbSessionUpdateEntry(index);
  } catch (const std::out_of_range&) {
    mlog::error("GROUP_SESSION_UPDATE_HOST: no queued update " + QString::number(index));
  }
}
