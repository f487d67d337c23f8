/*
 * Brings up to two local riders into a group session kept in a cloud table, as a chain of steps
 * continued by the table's answers. The query finds the rows of the session code; step 1 claims
 * the riders' own rows, step 2 settles the host row, step 3 inserts missing rows one after
 * another, and step 4 publishes the entities and enters group mode. riders_, found_, riderEntities
 * and hostEntity carry the results between steps. Row updates are queued in
 * helper.sessionUpdateList, and generation tells a waiting time limit that the join has moved on.
 */
#include "online/group/group_join.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "online/group/group_session_codec.h"

#include <QTimer>

#include <stdexcept>

using TState = TCSSessionTable;

namespace {

const QString kSessionTable = QStringLiteral("cloudGroupSession");

bool isHostRow(const TCloudRow& row) { return row.text("isHost") == "true"; }

}  // namespace

TGroupJoin::TGroupJoin(TGroupSessionInfo& gs, TMyCloudHelper& helper, TSessionTableAnswers& answers,
                       TGroupJoinPorts ports)
    : gs(gs), helper(helper), answers(answers), ports(std::move(ports)) {
  if (!this->ports.nowMs) this->ports.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!this->ports.after)
    this->ports.after = [](int ms, std::function<void()> fn) { QTimer::singleShot(ms, std::move(fn)); };
  TSessionFlowHooks& h = answers.hooks;
  h.joinQueryStep = [this] { prepareGroupSessionX_Query(); };
  h.joinRowsFound = [this](const std::vector<TCloudRow>& rows) { prepareGroupSessionX_Step1(rows); };
  h.joinEnded = [this](const QString& text) {
    // The join ends here; Play stays off (no session, or no database).
    ++generation;
    this->gs.checkForGroupSession = false;
    if (this->ports.setBusy) this->ports.setBusy(false);
    ended(text.isEmpty() ? "Group Session-Database not found (" + this->gs.sessionCode() + ")" : text);
  };
  h.joinStep2 = [this] { prepareGroupSessionX_Step2(); };
  h.joinStep2Done = [this] { afterStep2Updates(); };
  h.joinInserted = [this](int rider, const TCloudResult& result) { inserted(rider, result); };
}

// The hooks capture this, so they are emptied before the object goes; an answer arriving later
// finds no callback into it.
TGroupJoin::~TGroupJoin() { answers.hooks = {}; }

QString TGroupJoin::stamp() const { return TGroupSessionCodec::zuluText(ports.nowMs() + gs.syncTimeDiff); }

void TGroupJoin::request(TState state, std::function<void(TCloudDataStore&)> send) {
  // Armed before the call, because the answer stops the limit by raising generation. Armed after
  // an immediate answer, it would run on with nothing left to stop it.
  armLimit();
  TCloudDataStore& ds = helper.csSessionTable();
  helper.callTable(ds, int(state), kSessionTable, [&ds, send] { send(ds); });
}

// A join whose request gets no answer gives Play back after a while.
void TGroupJoin::armLimit() {
  // The limit acts only while its own number is current: armed as 5, it does nothing once a step
  // has raised generation to 6. The weak pointer is tested first, since the timer may outlive this
  // object and no member may be read then.
  const int mine = ++generation;
  std::weak_ptr<int> alive = alive_;
  ports.after(kAnswerLimitMs, [this, alive, mine] {
    if (alive.expired() || mine != generation || !gs.checkForGroupSession) return;
    mlog::error("prepareGroupSession: no answer from the session database");
    gs.checkForGroupSession = false;
    const QString text = translation::get(2753, "Can´t connect to session database");
    if (ports.showError) ports.showError(text);
    if (ports.setBusy) ports.setBusy(false);
    if (ports.enablePlay) ports.enablePlay(true);
    ended(text);
  });
}

// A race's rider waits in the race dialog: it says why the race was not joined.
void TGroupJoin::ended(const QString& text) {
  if (!race_.code.isEmpty() && raceHooks.failed) raceHooks.failed(text);
}

// These updates do not pass through request(), so the limit is armed here. The entry at index 0
// starts the queue; the joinStep2 and joinStep2Done hooks lead on to the next step.
void TGroupJoin::sendFirstEntry() {
  armLimit();
  try {
    helper.dbSessionUpdateEntry(0);
  } catch (const std::out_of_range&) {
    // A running worker pass sent it; its answer continues the join.
  }
}

void TGroupJoin::prepareGroupSessionX(bool checkDifferentComputerName) {
  mlog::info("begin: prepareGroupSession");
  gs.checkForGroupSession = true;
  if (ports.setBusy) ports.setBusy(true);
  this->checkDifferentComputerName = checkDifferentComputerName;
  // Read once per join and before the query needs its code, so the later steps work with the same
  // race. An empty code means an ordinary session, whose code comes from the workout.
  race_ = raceHooks.race ? raceHooks.race() : TGroupJoinRace{};
  helper.setCurSessionTable(TState::PREPARE_GROUP_SESSION_QUERY);
  prepareGroupSessionX_Query();
}

void TGroupJoin::prepareGroupSessionX_Query() {
  const QString code = !race_.code.isEmpty() ? race_.code : ports.workoutCode ? ports.workoutCode() : QString();
  gs.setSessionCode(code);
  const TCloudFilterList filter{{"sessionCode", code}};
  request(TState::PREPARE_GROUP_SESSION_QUERY,
          [filter, sort = helper.csSessionSort](TCloudDataStore& ds) { ds.query(filter, sort); });
}

void TGroupJoin::prepareGroupSessionX_Step1(const std::vector<TCloudRow>& rows) {
  ++generation;
  mlog::info("prepareGroupSessionX_Step1: start");
  if (ports.keepAwake) ports.keepAwake();
  // Kept because step 2 goes through them again, possibly after the updates queued here were
  // answered; they still hold the values as queried.
  rows_ = rows;
  const bool inRace = !race_.code.isEmpty();
  if ((checkDifferentComputerName || race_.sceneShown) && ports.syncTime) ports.syncTime();
  gs.nextGroupSessionTimeStep = 0;
  gs.inPause = false;
  const bool distance = ports.hasDistanceTargets && ports.hasDistanceTargets();
  gs.hasTargetDistance = distance;
  gs.diffNextInfo = distance ? 1 : 3;
  if (ports.setTableHeaders) ports.setTableHeaders(distance);
  riders_ = ports.riders ? ports.riders() : std::array<TGroupJoinRider, 2>{};
  // A race's rows carry the lane, not the rider: whoever rides lane n owns its row.
  if (inRace)
    for (TGroupJoinRider& rider : riders_) rider.name = QString::number(race_.role);
  // Cleared ahead of the matching, or a rider found in an earlier join would count as found and
  // get no row.
  found_ = {false, false};
  riderEntities = {nullptr, nullptr};
  hostEntity = nullptr;
  const QString computer = ports.computerName ? ports.computerName() : QString();
  for (const TCloudRow& row : rows_) {
    for (size_t r = 0; r < 2; ++r) {
      if (!riders_[r].needed || found_[r]) continue;
      const bool here = row.text("computerName") == computer;
      // Outside a race both computer and user name must match. In a race the lane number alone
      // decides, so a lane whose row names another computer is taken over by this one.
      if ((!here && !inRace) || row.text("userName") != riders_[r].name) continue;
      found_[r] = true;
      riderEntities[r] = TGroupSessionEntity::create(row);
      mlog::info(QString("groupSessionRider%1: ").arg(r + 1) + QString::number(row.id()));
      // In an ordinary session a row whose userStatus is not 0 needs no write. A race row is
      // written each time it is matched, with computerName added only when it changes.
      if (row.int32("userStatus") == 0 || inRace) {
        TCloudValues values;
        values.add("userStatus", "1").add("currentTimeStampZulu", stamp()).add("distance", "-1").add("distanceTime", "0");
        if (!here) values.add("computerName", computer);
        helper.sessionUpdateList.add({TState::PREPARE_GROUP_SESSION_STEP1, row.id(), values});
      }
    }
  }
  const int queued = helper.sessionUpdateList.count();
  mlog::info("prepareGroupSessionX_Step1: finished (" + QString::number(queued) + ")");
  // With an empty queue no answer would come to call step 2, so it is called directly.
  if (queued == 0) prepareGroupSessionX_Step2();
  else sendFirstEntry();
}

void TGroupJoin::prepareGroupSessionX_Step2() {
  ++generation;
  mlog::info("prepareGroupSessionX_Step2: start");
  hostQuestion = false;
  const QString computer = ports.computerName ? ports.computerName() : QString();
  for (const TCloudRow& row : rows_) {
    if (!isHostRow(row)) continue;
    videoChatUrl_ = TGroupSessionCodec::videoLink(row.text("videoChat"));
    videoChatModeratorCode_ = TGroupSessionCodec::videoLink(row.text("videoChatModeratorCode"));
    const bool here = row.text("computerName") == computer;
    for (size_t r = 0; r < 2 && here; ++r) {
      const size_t other = 1 - r;
      // Holds for a single local rider without a row: rider 1 needed and not found, rider 2 not
      // needed, gives rider 1 the host row. With two local riders neither takes it.
      if (!riders_[r].needed || found_[r] || riders_[other].needed) continue;
      // The host rides alone on the computer that created the session.
      found_[r] = true;
      gs.isGroupSessionHost = true;
      riderEntities[r] = TGroupSessionEntity::create(row);
      // The entity was made from the queried row, so the values queued below are also set on it to
      // keep both in step.
      riderEntities[r]->userName = riders_[r].name;
      riderEntities[r]->sessionStatus = 1;
      mlog::info(QString("groupSessionRider%1*: ").arg(r + 1) + QString::number(row.id()));
      TCloudValues values;
      values.add("userName", riders_[r].name).add("userStatus", "1").add("sessionStatus", "1");
      values.add("currentTimeStampZulu", stamp());
      helper.sessionUpdateList.add({TState::PREPARE_GROUP_SESSION_STEP2, row.id(), values});
    }
    hostEntity = nullptr;
    // When a local rider owns the host row, both pointers share one entity, so a later change to
    // it shows for rider and host alike.
    for (const auto& mine : riderEntities)
      if (mine && mine->ID == row.id()) hostEntity = mine;
    if (!hostEntity) hostEntity = TGroupSessionEntity::create(row);
    mlog::info("groupSessionHostID " + QString::number(row.id()));
    if (here) {
      // Already true when the single rider above took this row; that update carries the same
      // statuses, so no second one is queued.
      if (!gs.isGroupSessionHost) {
        gs.isGroupSessionHost = true;
        hostEntity->sessionStatus = 1;
        TCloudValues values;
        values.add("userStatus", "1").add("sessionStatus", "1").add("currentTimeStampZulu", stamp());
        helper.sessionUpdateList.add({TState::PREPARE_GROUP_SESSION_STEP2, row.id(), values});
      }
    } else if (checkDifferentComputerName) {
      // The same person elsewhere: by the e-mail address, by the name only
      // for a rider without one (two riders may share a name).
      const QString hostName = row.text("hostName");
      for (const TGroupJoinRider& rider : riders_) {
        if (!rider.needed || hostName.isEmpty()) continue;
        const QString identity = rider.email.isEmpty() ? rider.name : rider.email;
        if (hostName.compare(identity, Qt::CaseInsensitive) == 0) hostQuestion = true;
      }
    }
  }
  const int queued = helper.sessionUpdateList.count();
  mlog::info("prepareGroupSessionX_Step2: finished (" + QString::number(queued) + "/" +
             (hostQuestion ? "true" : "false") + ")");
  if (queued > 0) {
    sendFirstEntry();
  } else {
    afterStep2Updates();
  }
}

void TGroupJoin::afterStep2Updates() {
  ++generation;
  if (hostQuestion) {
    // The join starts again from the answer; until then Play stays off.
    gs.checkForGroupSession = false;
    if (ports.askHostQuestion) ports.askHostQuestion();
    return;
  }
  prepareGroupSessionX_Step3();
}

void TGroupJoin::takeOverGroupSessionHost() {
  if (!hostEntity) {
    mlog::error("takeOverGroupSessionHost: no host row");
    return;
  }
  // Changes a copy and swaps it in, so other holders of the shared entity do not see it change
  // under them; gs receives the new one through publishEntities() below.
  auto moved = std::make_shared<TGroupSessionEntity>(*hostEntity);
  moved->computerName = ports.computerName ? ports.computerName() : QString();
  for (const TGroupJoinRider& rider : riders_)
    if (rider.needed) {
      moved->userName = rider.name;
      break;
    }
  hostEntity = moved;
  TCloudValues values;
  values.add("computerName", moved->computerName).add("userName", moved->userName);
  helper.dbUpdateX(values, moved->ID);
  mlog::info("gs.deleteOldHostFalseEntries:=true");
  gs.deleteOldHostFalseEntries = true;
  publishEntities();
}

// Handles one missing rider per call and returns; inserted() calls it again. found_ is set before
// the request, so a failed insert is not repeated and the chain ends. With both riders missing,
// the first call inserts rider 1, the second rider 2, and the third goes on to step 4.
void TGroupJoin::prepareGroupSessionX_Step3() {
  ++generation;
  mlog::info("prepareGroupSessionX_Step3: start");
  for (size_t r = 0; r < 2; ++r) {
    if (!riders_[r].needed || found_[r]) continue;
    found_[r] = true;
    const bool hostRides = hostEntity && (hostEntity->sessionStatus == 3 || hostEntity->sessionStatus == 4);
    // A host in status 3 or 4, or no host row at all, makes the new row start now; otherwise it
    // takes the host's startTime.
    const QDateTime start = hostRides || !hostEntity ? QDateTime::fromMSecsSinceEpoch(ports.nowMs())
                                                     : hostEntity->startTime;
    TCloudValues values;
    values.add("sessionCode", gs.sessionCode()).add("isHost", "false");
    values.add("startTime", TGroupSessionCodec::startTimeText(start));
    values.add("computerName", ports.computerName ? ports.computerName() : QString());
    values.add("hostName", hostEntity ? hostEntity->hostName : QString());
    values.add("userName", riders_[r].name).add("userInfo", "").add("userStatus", "1");
    values.add("currentTimeStampZulu", stamp());
    values.add("currentDuration", TGroupSessionCodec::secondsToMsText(hostEntity ? hostEntity->currentDuration : 0));
    values.add("sessionStatus", QString::number(hostEntity ? hostEntity->sessionStatus : 0));
    values.add("videoChat", videoChatUrl_).add("videoChatModeratorCode", videoChatModeratorCode_);
    values.add("distance", "-1").add("distanceTime", "0");
    mlog::info(QString("prepareGroupSessionX_Step3-%1: start").arg(r + 1));
    request(r == 0 ? TState::PREPARE_GROUP_SESSION_STEP3_1 : TState::PREPARE_GROUP_SESSION_STEP3_2,
            [values](TCloudDataStore& ds) { ds.insert(values); });
    return;
  }
  prepareGroupSessionX_Step4();
}

// rider counts from 1, the arrays from 0. A failed or empty insert leaves a null entity for that
// rider, and the join still goes on.
void TGroupJoin::inserted(int rider, const TCloudResult& result) {
  ++generation;
  const size_t r = size_t(rider - 1);
  if (result.success && !result.rows.empty()) {
    riderEntities[r] = TGroupSessionEntity::create(result.rows.front());
    mlog::info(QString("groupSessionRider%1 (new): ").arg(rider) + QString::number(riderEntities[r]->ID));
  } else {
    riderEntities[r] = nullptr;
  }
  prepareGroupSessionX_Step3();
}

void TGroupJoin::publishEntities() { gs.setEntities(riderEntities[0], riderEntities[1], hostEntity); }

void TGroupJoin::prepareGroupSessionX_Step4() {
  ++generation;
  mlog::info("prepareGroupSessionX_Step4: start");
  // The entities go first, so the callbacks below find them in gs once isGroupSession is set.
  publishEntities();
  gs.isGroupSession = true;
  gs.isGroupSessionUserReady = false;
  gs.groupSessionStartAt = 0;
  if (!videoChatUrl_.isEmpty()) mlog::info("Video-Chat-URL: " + videoChatUrl_);
  if (ports.enterGroupMode) ports.enterGroupMode(videoChatUrl_);
  const bool inRace = !race_.code.isEmpty();
  if (inRace && raceHooks.joined) raceHooks.joined(race_.role);
  gs.checkForGroupSession = false;
  // A lane does not wait for its own Play: the organizer's start starts it.
  if (doPlayClick || (inRace && !gs.isGroupSessionHost)) {
    // Cleared so that one request to play serves one join. A race's host does not come here
    // without it: Play is enabled for him instead.
    doPlayClick = false;
    if (ports.pressPlay) ports.pressPlay();
  } else if (ports.enablePlay) {
    ports.enablePlay(true);
  }
  mlog::info("prepareGroupSessionX_Step4: finished");
  if (ports.setBusy) ports.setBusy(false);
}
