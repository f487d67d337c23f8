/*
 * Finds an unused session code and, in a separate run, writes the host row of a new session. Each
 * request returns at once, and its answer continues the chain through the handlers that the
 * constructor registers. An ordinary session goes from the first step straight to the host row,
 * with a video-chat room in between if wanted. A race first queries its rows, resets the
 * participants and deletes the old hosts. The current request is kept in one member, so the steps
 * serve one creation at a time.
 */
#include "online/group/group_session_creation.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "online/cloud/cloud_workouts.h"
#include "online/group/group_session_codec.h"

using TState = TCSSessionTable;

namespace {

const QString kCreationSessionTable = QStringLiteral("cloudGroupSession");

}  // namespace

// The handlers registered here capture this object, so the helper, the handler table and the
// answers must outlive it. The destructor takes the handlers out again.
TGroupSessionCreation::TGroupSessionCreation(TMyCloudHelper& helper, TStellarDSHandlers& stellar,
                                             TSessionTableAnswers& answers, TGroupCreationPorts ports)
    : helper(helper), stellar(stellar), answers(answers), ports(std::move(ports)) {
  if (!this->ports.now) this->ports.now = [] { return QDateTime::currentDateTime(); };
  TStellarDSHandlers::TSteps steps;
  // No row means the code is free. Otherwise a new code is drawn and checked the same way, so the
  // rounds end only with a free code or a failed request.
  steps.query = [this](const TCloudResult& result) {
    if (result.rows.empty()) {
      if (this->ports.showGroupSessionInvitation) this->ports.showGroupSessionInvitation(qcode_);
      return;
    }
    qcode_ = drawCode(*generator_);
    mlog::info("Check for free qcode again: " + qcode_);
    checkUniqueQcode();
  };
  const auto checkFailed = [this](const TCloudResult&) {
    mlog::error("Can´t connect to cloudExercises database");
    if (this->ports.setBusy) this->ports.setBusy(false);
    if (this->ports.showError) this->ports.showError(translation::get(2069, "Can´t find Spindora-Cloud-Data"));
  };
  // All four ways the check can fail end in the same handler, which releases the hourglass that
  // the click switched on.
  steps.queryFailed = steps.metaDataFailed = steps.testTokensFailed = steps.accessDenied = checkFailed;
  stellar.registerState(TCSStellarDSTable::CHECK_UNIQUE_QCODE, std::move(steps));

  TSessionCreateHooks& h = answers.createHooks;
  h.rowsFound = [this](const std::vector<TCloudRow>& rows) { resetRaceRows(rows); };
  h.resetDone = [this] { deleteRaceHosts(); };
  h.deleteDone = [this] { createGroupSessionX_Step2(); };
  h.inserted = [this](const TCloudResult& result) { inserted(result); };
  h.failed = [this](const QString& text) { failed(text); };
}

// Both registrations hold a pointer to this object and are emptied so that a late answer can't
// call into it.
TGroupSessionCreation::~TGroupSessionCreation() {
  answers.createHooks = {};
  stellar.registerState(TCSStellarDSTable::CHECK_UNIQUE_QCODE, {});
}

// Four places of 36 characters give 1,679,616 codes. The bound is exclusive, so the index runs
// from 0 to 35.
QString TGroupSessionCreation::drawCode(QRandomGenerator& generator) {
  static const QString chars = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
  QString code = QStringLiteral("q");
  for (int i = 0; i < 4; ++i) code += chars[int(generator.bounded(quint32(chars.size())))];
  return code;
}

void TGroupSessionCreation::btExercisesCreateGroupSessionClick() {
  if (ports.setBusy) ports.setBusy(true);
  qcode_ = drawCode(*generator_);
  mlog::info("Check for free qcode first: " + qcode_);
  checkUniqueQcode();
}

void TGroupSessionCreation::checkUniqueQcode() {
  TCloudDataStore& ds = helper.csStellarDS();
  // A copy for the lambda, which may run only after connecting, so the query uses the code drawn
  // for this check.
  const QString code = qcode_;
  helper.callTable(ds, int(TCSStellarDSTable::CHECK_UNIQUE_QCODE), "cloudExercises", [this, &ds, code] {
    // Any upload under the code takes it, whatever its admin key.
    helper.csStellarDSFilter = {{"uploadDownloadKey", code}};
    ds.query(helper.csStellarDSFilter);
  });
}

void TGroupSessionCreation::send(TState state, std::function<void(TCloudDataStore&)> request) {
  TCloudDataStore& ds = helper.csSessionTable();
  helper.callTable(ds, int(state), kCreationSessionTable, [&ds, request] { request(ds); });
}

void TGroupSessionCreation::progress(int value, const QString& text) {
  if (!request_.displayProgress) return;
  if (ports.stepBar) ports.stepBar(value, text);
}

// The request is copied because later steps read it when the caller's object may be gone. Host ids
// left from an earlier, broken-off race run are dropped here so that they can't be deleted now.
void TGroupSessionCreation::createGroupSessionX(const TGroupCreationRequest& request) {
  request_ = request;
  sessionRqBeginTime = ports.now().toMSecsSinceEpoch();
  raceHostIds_.clear();
  // The call pattern connects and reads the metadata first when needed.
  helper.callTable(helper.csSessionTable(), int(TState::CREATE_GROUP_SESSION), kCreationSessionTable,
                   [this] { createGroupSessionX_Step1(); });
}

void TGroupSessionCreation::createGroupSessionX_Step1() {
  if (request_.displayProgress) {
    if (ports.enableDownloadButtons) ports.enableDownloadButtons(false);
    progress(0, "Create Group-Session");
    if (ports.allBar) ports.allBar(0, QString());
  }
  // The tick is stored only if the box is shown and differs from the stored value; a missing port
  // skips this.
  if (ports.videoChatShown && ports.videoChatShown() && ports.videoChatChecked && ports.lastVideoChat &&
      ports.videoChatChecked() != ports.lastVideoChat() && ports.storeLastVideoChat)
    ports.storeLastVideoChat(ports.videoChatChecked());
  progress(20, "Create Group-Session (20%)");
  progress(60, "Create Group-Session (60%)");
  if (!isRace()) return createGroupSessionX_Step2();
  mlog::info("Create Group-Session for Event-Race: " + request_.code);
  // callTable has already made the table ready, so the query goes out directly. The state is set
  // first so that it names this query when the answer arrives.
  helper.setCurSessionTable(TState::CREATE_GROUP_SESSION_QUERY);
  helper.csSessionTable().query({{"sessionCode", request_.code}});
}

// Splits the race's rows by role. With host row 11 and participants 12 and 13, 11 is kept for
// deletion and 12 and 13 are reset. Anything but the exact text "true" in isHost counts as
// participant.
void TGroupSessionCreation::resetRaceRows(const std::vector<TCloudRow>& rows) {
  std::vector<qint64> participants;
  raceHostIds_.clear();
  for (const TCloudRow& row : rows) (row.text("isHost") == "true" ? raceHostIds_ : participants).push_back(row.id());
  // Without participants no update is sent and so no answer would continue the chain; the next
  // step is called directly.
  if (participants.empty()) return deleteRaceHosts();
  TCloudValues values;
  // Only progress and status fields are reset; names and computer stay, so the riders keep their
  // rows.
  values.add("sessionStatus", "0").add("userInfo", "").add("currentDuration", "0");
  values.add("distance", "-1").add("distanceTime", "0");
  helper.setCurSessionTable(TState::CREATE_GROUP_SESSION_UPDATE);
  helper.csSessionTable().update(participants, values);
}

void TGroupSessionCreation::deleteRaceHosts() {
  if (raceHostIds_.empty()) return createGroupSessionX_Step2();
  helper.setCurSessionTable(TState::CREATE_GROUP_SESSION_DELETE);
  // The exchange empties the member while handing the ids over, so they can't be sent a second
  // time.
  helper.csSessionTable().deleteAll(std::exchange(raceHostIds_, {}));
}

void TGroupSessionCreation::createGroupSessionX_Step2() {
  mlog::info("createGroupSessionX_Step2");
  // A room needs both the caller's wish and the ticked box; a missing check-box port counts as not
  // ticked.
  const bool videoChat = request_.withVideoChat && ports.videoChatChecked && ports.videoChatChecked();
  if (!videoChat) return insertHostRow(QString(), QString());
  if (!ports.createVideoChatRoom) {
    // Without a booking service every session meets in the configured room.
    const QString meeting = ports.meetingUrl ? ports.meetingUrl() : QString();
    return insertHostRow(meeting.isEmpty() ? QString() : meeting + request_.code, QString());
  }
  TVideoChatRoomRequest room{request_.code, request_.workoutName, request_.durationSeconds, request_.invitor,
                             request_.start};
  // The booking can answer after this object is destroyed. The callback therefore tests the weak
  // pointer before it touches any member.
  std::weak_ptr<int> alive = alive_;
  ports.createVideoChatRoom(room, [this, alive](const QStringList& result) {
    if (alive.expired()) return;
    // Two entries are the link and the moderator code. A single entry is added to the error
    // message as its detail; any other count gives the bare message.
    if (result.size() == 2) return insertHostRow(result[0], result[1]);
    QString message = translation::get(2354, "Error creating the video-chat");
    if (result.size() == 1) message += " (" + result[0] + ")";
    failed(message);
  });
}

void TGroupSessionCreation::insertHostRow(const QString& videoChat, const QString& moderatorCode) {
  QString hostName, userName;
  // A race has no local rider as host, so both names are "0". Otherwise the first needed rider
  // gives them, with the e-mail preferred as host name; if no rider is needed, both stay empty.
  if (isRace()) {
    hostName = userName = "0";
  } else if (ports.riders) {
    for (const TGroupJoinRider& rider : ports.riders()) {
      if (!rider.needed) continue;
      hostName = rider.email.isEmpty() ? rider.name : rider.email;
      userName = rider.name;
      break;
    }
  }
  TCloudValues values;
  values.add("sessionCode", request_.code).add("isHost", "true");
  values.add("startTime", TGroupSessionCodec::startTimeText(request_.start));
  values.add("computerName", ports.computerName ? ports.computerName() : QString());
  values.add("hostName", hostName).add("userName", userName).add("userInfo", "").add("userStatus", "0");
  values.add("currentTimeStampZulu", TGroupSessionCodec::zuluText(ports.now().toMSecsSinceEpoch()));
  values.add("currentDuration", "0").add("sessionStatus", "0").add("distance", "-1").add("distanceTime", "0");
  values.add("videoChat", videoChat).add("videoChatModeratorCode", moderatorCode);
  QStringList shown;
  for (const TCloudValue& v : values) shown << v.value;
  mlog::info("GroupSessionEntity (" + QString::number(values.size()) + "): " + shown.join("|"));
  // The values are captured by copy because the request may run after this function has returned.
  send(TState::CREATE_GROUP_SESSION_INSERT, [values](TCloudDataStore& ds) { ds.insert(values); });
  mlog::info("createGroupSessionX_Step2: finished");
}

void TGroupSessionCreation::inserted(const TCloudResult&) {
  // A race leaves here, before the progress display and the invitation mails, which belong to
  // ordinary sessions.
  if (isRace()) {
    mlog::info("create Event-GroupSession: finished");
    if (ports.raceSessionCreated) ports.raceSessionCreated();
    return;
  }
  if (request_.displayProgress) {
    // Time since createGroupSessionX was called, including any connecting and room booking: 2350
    // ms shows as "2.350 secs".
    const double secs = double(ports.now().toMSecsSinceEpoch() - sessionRqBeginTime) / 1000.0;
    if (ports.allBar) ports.allBar(100, QString());
    progress(100, translation::get(2075, "Created Group-Session") + " (" + QString::number(secs, 'f', 3) + " secs)");
    if (ports.enableDownloadButtons) ports.enableDownloadButtons(true);
  }
  if (ports.processInvitationMails) ports.processInvitationMails();
}

// The buttons are enabled again only if this run showed progress, since only then did the first
// step disable them.
void TGroupSessionCreation::failed(const QString& text) {
  if (request_.displayProgress && ports.enableDownloadButtons) ports.enableDownloadButtons(true);
  if (ports.displayGroupSessionError) ports.displayGroupSessionError(text);
}
