/*
 * Runs one pass of the group session on its own thread. The pass writes the local riders' rows,
 * waits until those updates are answered, then queries the session's rows and builds the table
 * from them. If another installation hosts, the host row also steers this one: start time, drift
 * correction, pause, resume and stop are left as requests in the shared session info. The result
 * is published as one snapshot, and its IDs and entities tell the next pass which rows to write.
 * Each wait can be ended early by terminate().
 */
#include "online/group/group_session_worker.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/performance_info.h"
#include "foundation/translation.h"
#include "online/group/group_session_codec.h"

#include <QLocale>

#include <cmath>
#include <exception>

using TState = TCSSessionTable;

namespace {

constexpr qint64 kGreyName = 0xFFC0C0C0;
constexpr qint64 kHiddenCell = 0xFF909090;
constexpr qint64 kSeparator = 0xFF707070;

// In status 3 the colour alternates by row position: even rows are tinted and odd rows get none.
// Unknown values have no colour.
qint64 userStatusColour(int userStatus, int position) {
  switch (userStatus) {
    case 0: return 0xFFC0C0C0;
    case 1: return 0xFF90EE90;
    case 2: return 0xFF00FF00;
    case 3: return position % 2 == 0 ? qint64(0xFFFFFFE0) : qint64(-1);
    case 4: return 0xFFE0FFFF;
    case 5: return 0xFFF08080;
    default: return -1;
  }
}

qint64 sessionStatusColour(int sessionStatus) {
  switch (sessionStatus) {
    case 0: return 0xFFF5F5DC;
    case 1: return 0xFF90EE90;
    case 2: return 0xFF00FF00;
    case 3: return 0xFF32CD32;
    case 4: return 0xFFE0FFFF;
    case 5: return 0xFFA95DE4;
    case 6: return 0xFFFF7F50;
    // Not -1, because that already stands for a cell without colour.
    default: return -2;  // no status row cells
  }
}

// The pace class of a "m:s" pace text in tenths of a paddling cycle.
int paceClass(const QString& paceText) {
  // A text without a colon, or one that comes to zero seconds, gives 50, the same value
  // distanceCell uses when it has no pace.
  const QStringList parts = paceText.split(':');
  if (parts.size() < 2) return 50;
  const int seconds = parts[0].trimmed().toInt() * 60 + parts[1].trimmed().toInt();
  if (seconds == 0) return 50;
  // "4:10" is 250 seconds: it isn't below 250 but is below 300 at index 4, so the class is 11.
  // Below 100 seconds gives 7, from 550 on 17.
  const int bounds[] = {100, 150, 200, 250, 300, 350, 400, 450, 500, 550};
  for (int i = 0; i < 10; ++i)
    if (seconds < bounds[i]) return 7 + i;
  return 17;
}

// The participant's value cells from its userInfo.
void userInfoCells(TGroupGridRow& row, const QString& userInfo, bool isHost) {
  // Expects four text and colour pairs plus the display mode, as userInfoText writes them. Each
  // path adds exactly four cells, which distanceCell relies on when it indexes the row.
  const QStringList parts = userInfo.split('|');
  if (parts.size() != 9) {
    for (int i = 0; i < 4; ++i) row.cells.push_back({"-", kHiddenCell});
    return;
  }
  const QString& mode = parts[8];
  // Mode "0" shows the values to everybody and "1" only on the hosting installation; isHost refers
  // to this installation, not to the row. Other modes give "*".
  if (mode == "0" || (mode == "1" && isHost)) {
    for (int i = 0; i < 4; ++i)
      row.cells.push_back({parts[2 * i], TGroupSessionCodec::colourFromText(parts[2 * i + 1])});
    return;
  }
  for (int i = 0; i < 4; ++i) row.cells.push_back({"*", kHiddenCell});
}

// Needs the name and the four value cells already in the row. It replaces cell 3; a distance of -1
// leaves what userInfo put there.
void distanceCell(TGroupGridRow& row, int distance, int distanceTime) {
  TGroupGridCell& cell = row.cells[3];
  if (distance == -2) {
    cell = {TGroupSessionCodec::durationMsText(distanceTime), 0xFF90EE90, -2, distanceTime};
  } else if (distance >= 0) {
    // A distance of 1234567 becomes 1234 and is shown as "1.234m", with the German thousands
    // separator.
    const int metres = distance / 1000;
    QLocale thousands(QLocale::German);
    const QString paceText = row.cells[4].text;
    // The pace comes from the text in cell 4. Rows whose stamp is too old carry status 0 here and
    // so get 50.
    const int pace = row.userStatus >= 2 && paceText.contains(':') ? paceClass(paceText) : 50;
    cell = {thousands.toString(metres) + "m", 0xFF87CEFA, metres, pace};
  }
}

}  // namespace

TGroupSessionWorkingThread::TGroupSessionWorkingThread(TGroupSessionInfo& gs, TMyCloudHelper* helper,
                                                       TSessionTableAnswers* answers, TGroupPassInput input,
                                                       TGroupWorkerPorts ports)
    : gs(gs), helper(helper), answers(answers), input(std::move(input)), ports(std::move(ports)) {
  if (!this->ports.nowMs) this->ports.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// The thread uses the members, so it must end before they are destroyed. Terminating first wakes a
// pending wait, which would otherwise hold this up until its timeout.
TGroupSessionWorkingThread::~TGroupSessionWorkingThread() {
  terminate();
  thread_.waitFor();
}

void TGroupSessionWorkingThread::start() {
  // Set before the thread runs, so the caller sees the pass as working as soon as start() returns.
  working_ = true;
  thread_.start([this] { process(); });
}

void TGroupSessionWorkingThread::terminate() {
  // The flag must be set before the wake-up, or the woken wait would find no reason to stop.
  terminated_ = true;
  if (answers) answers->wake();
}

void TGroupSessionWorkingThread::addPerformance(const QString& name, qint64 beginMs) const {
  if (ports.performance) ports.performance->addEntryDur(name, ports.nowMs() - beginMs);
}

// Four cells give the nine parts that userInfoCells demands. A '|' inside a cell's text would
// change that count, and readers would show "-".
QString TGroupSessionWorkingThread::userInfoText(const TGroupPassRider& rider, int displayMode) {
  QStringList parts;
  for (const auto& [text, colour] : rider.cells) parts << text << TGroupSessionCodec::colourText(colour);
  parts << QString::number(displayMode);
  return parts.join('|');
}

std::vector<TUpdateEntry> TGroupSessionWorkingThread::riderUpdates() const {
  std::vector<TUpdateEntry> updates;
  const auto model = gs.model();
  const std::array<std::shared_ptr<TGroupSessionEntity>, 2> entities{model->rider1Entity, model->rider2Entity};
  // Local time plus the measured difference gives server time, the clock used for the stamps in
  // the rows.
  const qint64 nowC = ports.nowMs() + gs.syncTimeDiff;
  for (size_t r = 0; r < 2; ++r) {
    // No entity means the rider has no known row, so there is nothing to update.
    if (!entities[r]) continue;
    const qint64 begin = ports.nowMs();
    try {
      const TGroupPassRider& rider = input.riders[r];
      TCloudValues values;
      values.add("userInfo", userInfoText(rider, input.displayMode));
      // Once a training is set its own status counts; before that it is 2 for a ready rider and 1
      // otherwise.
      const int userStatus = rider.trainingSet ? rider.trainingStatus : gs.isGroupSessionUserReady ? 2 : 1;
      values.add("userStatus", QString::number(userStatus));
      const bool hostRow = gs.isGroupSessionHost && model->hostID == entities[r]->ID;
      // Followers work out the start from duration and stamp together. A new stamp beside the
      // unchanged -10000 would make the start look later than it is, so in status 2 the host row
      // gets neither.
      if (!hostRow || input.hostSessionStatus != 2) {
        // During the count-down the host row keeps the -10000 written at the start.
        if (hostRow) values.add("currentDuration", TGroupSessionCodec::secondsToMsText(input.exerciseDurationGonePlanned));
        values.add("currentTimeStampZulu", TGroupSessionCodec::zuluText(nowC));
      }
      if (gs.hasTargetDistance) {
        values.add("distance", QString::number(rider.distance));
        values.add("distanceTime", QString::number(rider.distanceTime));
      }
      updates.push_back({TState::GROUP_SESSION_UPDATE_RIDER, entities[r]->ID, std::move(values)});
    } catch (const std::exception& e) {
      mlog::error(QString("Can´t update groupSessionRider%1-Entity-Info: ").arg(r + 1) + e.what());
      addPerformance("GroupSessionUpdateError", begin);
    }
    addPerformance("GroupSessionUpdate", begin);
  }
  return updates;
}

void TGroupSessionWorkingThread::process() {
  working_ = true;
  // Clears the flag on every way out, including the early returns.
  struct TDone {
    std::atomic<bool>& flag;
    ~TDone() { flag = false; }
  } done{working_};
  if (!helper || !answers) return;
  for (TUpdateEntry& entry : riderUpdates()) helper->sessionUpdateList.add(std::move(entry));
  if (helper->sessionUpdateList.count() > 0) {
    try {
      // Only the first entry is sent from here; the wait below lasts until the list is empty.
      helper->dbSessionUpdateEntry(0);
    } catch (const std::out_of_range&) {
      // Sent meanwhile by an answer.
    }
    // The updates come before the query so that the rows read back can contain them. A timeout is
    // only logged and the query still runs.
    if (!answers->waitFor([this] { return helper->sessionUpdateList.count() == 0; },
                          [this] { return stopRequested(); }, ports.answerTimeoutMs)) {
      if (stopRequested()) return;
      mlog::error("GroupSession: the rider updates got no answer");
    }
  }
  if (stopRequested()) return;
  gs.inQuery = true;
  struct TQueryDone {
    std::atomic<bool>& flag;
    ~TQueryDone() { flag = false; }
  } queryDone{gs.inQuery};
  const qint64 begin = ports.nowMs();
  const TCloudFilterList filter{{"sessionCode", gs.sessionCode()}};
  TCloudDataStore& ds = helper->csSessionTable();
  // Set before the request because the wait below ends as soon as the state is no longer this one;
  // an older state would end it at once.
  helper->setCurSessionTable(TState::GROUP_SESSION_QUERY_STATE);
  helper->callTable(ds, int(TState::GROUP_SESSION_QUERY_STATE), "cloudGroupSession",
                    [&ds, filter, sort = helper->csSessionSort] { ds.query(filter, sort); });
  const bool answered = answers->waitFor(
      [this] { return helper->curSessionTable() != TState::GROUP_SESSION_QUERY_STATE; },
      [this] { return stopRequested(); }, ports.answerTimeoutMs);
  // Rows are processed only if the query finished in its done state. Another state ends the pass
  // without a new snapshot, and a timeout is logged.
  if (answered && helper->curSessionTable() == TState::GROUP_SESSION_QUERY_STATE_DONE && !stopRequested())
    processGroupSessionEntriesX(answers->takeQueryRows());
  else if (!answered && !stopRequested())
    mlog::error("GroupSession: the state query got no answer");
  addPerformance("GroupSessionQuery", begin);
}

// Here now is the local clock, used for times handed to this installation, and nowC the server
// clock, compared with the host's stamp.
void TGroupSessionWorkingThread::followHost(const TGroupSessionEntity& host, qint64 now, qint64 nowC) {
  const QDateTime hostStamp = TGroupSessionCodec::parseZulu(host.currentTimeStampZulu);
  if (!hostStamp.isValid()) {
    mlog::error("GroupSession: unreadable host time stamp " + host.currentTimeStampZulu);
    return;
  }
  // Taken as an absolute value, so a stamp slightly ahead of this clock counts like one just as
  // far behind.
  const double age = std::abs(double(nowC - hostStamp.toMSecsSinceEpoch())) / 1000.0;
  const double n = host.currentDuration;
  const QString nowText = TGroupSessionCodec::zuluText(nowC);
  const int k = host.sessionStatus;
  // The start is computed once; a value other than 0 is kept on later passes.
  if (k == 2 && gs.groupSessionStartAt == 0) {
    mlog::info("GroupSession-StartAt(1) " + QString::number(n, 'f', 3) + " " + host.currentTimeStampZulu + " " +
               nowText);
    // Example: a duration of -10 stamped 4 seconds ago gives -(4 - 10) = 6, so the start lies 6
    // seconds after now.
    const double r = -(age + n);
    mlog::info("GroupSession-StartAt(2) " + QString::number(r, 'f', 3));
    gs.groupSessionStartAt = now + std::llround(r * 1000.0);
    mlog::info("GroupSession-StartAt " + QDateTime::fromMSecsSinceEpoch(gs.groupSessionStartAt)
                                             .toString("yyyy-MM-dd hh:mm:ss.zzz"));
  } else if (k == 3 && input.pauseEnabled && !gs.inPause) {
    // The host's position is projected to the present: 120 seconds stamped 2.5 seconds ago is
    // 122.5. With 121 ridden here, diff is 1.5; a positive value means the host is ahead.
    const double h = n + age;
    const double diff = h - input.exerciseDurationGonePlanned;
    if (std::abs(diff) > kDriftSeconds) {
      mlog::info("GroupSession-ExerciseDurationGonePlanned-Diff: " +
                 QString::number(input.exerciseDurationGonePlanned, 'f', 3) + " vs " + QString::number(h, 'f', 3) +
                 "=" + QString::number(diff, 'f', 3) + " (" + host.currentTimeStampZulu + " vs " + nowText + ")");
      // The time is stored before the step, so a thread that sees the new step can also find the
      // time it belongs to.
      gs.nextGroupSessionTimeStepAt = now;
      gs.nextGroupSessionTimeStep = diff;
    }
  } else if (k == 3 && gs.inPause) {
    // The host runs again after a pause taken over from it; clearing the flag lets drift
    // correction resume on later passes.
    gs.inPause = false;
    gs.nextGroupSessionTodo = 3;
  } else if (k == 4 && input.exerciseTimerEnabled) {
    // Marks the pause as the host's, which is what allows the branch above to resume once the
    // host's status returns to 3.
    gs.inPause = true;
    gs.nextGroupSessionTodo = 4;
  } else if (k == 5 && input.stopEnabled && input.exerciseDurationGonePlanned > 0) {
    gs.nextGroupSessionTodo = 5;
  }
}

void TGroupSessionWorkingThread::processGroupSessionEntriesX(const std::vector<TCloudRow>& rows) {
  const qint64 now = ports.nowMs();
  const qint64 nowC = now + gs.syncTimeDiff;
  const QString threshold = TGroupSessionCodec::zuluText(nowC - kFreshMs);
  // Stays false until the new snapshot is published.
  gs.readyToPaint = false;
  const auto previous = gs.model();
  auto next = std::make_shared<TGroupSessionModel>();
  // Only the IDs are carried over, because they identify the local riders' rows below. Entities
  // are filled in again from the rows found.
  next->rider1ID = previous->rider1ID;
  next->rider2ID = previous->rider2ID;
  next->hostID = previous->hostID;
  qint64 deletedID = -1;

  // Runs once per request: the flag is cleared at the first pass that has rows and a known host,
  // whether or not a row matches.
  if (gs.deleteOldHostFalseEntries && !rows.empty() && previous->hostEntity) {
    mlog::info("gs.deleteOldHostFalseEntries:=false");
    gs.deleteOldHostFalseEntries = false;
    // Searches from the end and deletes at most one row: same computer and user as the host, but
    // not marked as host.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (it->text("computerName") == previous->hostEntity->computerName &&
          it->text("userName") == previous->hostEntity->userName && it->text("isHost") != "true") {
        deletedID = it->id();
        mlog::info("Deleted old entry for group session.isHost=false: " + QString::number(deletedID));
        helper->callTable(helper->csSessionTable(), int(TState::GROUP_SESSION_DELETE_OLD), "cloudGroupSession",
                          [h = helper, deletedID] { h->dbDeleteCS(h->csSessionTable(), deletedID); });
        break;
      }
    }
  }

  bool hostNotStarted = false, ownNotStarted = false;
  // The query filters by session code, so the first row's code speaks for all of them.
  if (gs.hasTargetDistance && !rows.empty() && !rows.front().text("sessionCode").startsWith("RACE-")) {
    for (const TCloudRow& row : rows) {
      const bool local = row.id() == next->rider1ID || row.id() == next->rider2ID;
      if (row.text("isHost") == "true" && row.int32("sessionStatus") <= 1) hostNotStarted = true;
      if (local && row.int32("userStatus") <= 2) ownNotStarted = true;
    }
  }

  for (size_t position = 0; position < rows.size(); ++position) {
    const TCloudRow& row = rows[position];
    try {
      const qint64 id = row.id();
      // The deletion was only just requested, so the row is still in this answer and has to be
      // left out of the table.
      if (id == deletedID) continue;
      const int userStatus = row.int32("userStatus");
      const bool local1 = id == next->rider1ID, local2 = id == next->rider2ID;
      const bool local = local1 || local2;
      int distance = row.int32("distance", -1);
      // With a distance target, and while the host is at status 1 or below, other riders' rows
      // already at status 3 or more are hidden.
      if (hostNotStarted && userStatus >= 3 && !local) continue;
      // Until the local riders have started, every row shows 0 metres; this also replaces the
      // special values -1 and -2.
      if (ownNotStarted) distance = 0;

      TGroupGridRow gridRow;
      QString name = row.text("userName");
      std::shared_ptr<TGroupSessionEntity> entity;
      if (local) {
        entity = TGroupSessionEntity::create(row);
        (local1 ? next->rider1Entity : next->rider2Entity) = entity;
        name += local1 ? QString::fromUtf8("¹") : QString::fromUtf8("²");
      }
      if (row.text("isHost") == "true") {
        if (gs.isGroupSessionHost && !local) {
          // Another installation's row is now the host, so this one gives the role up. Clearing
          // the flag here makes it follow that host in this same pass.
          mlog::info("Overwrite isGroupSessionHost");
          gs.isGroupSessionHost = false;
          if (ports.enabledWardButtons) {
            const auto disable = ports.enabledWardButtons;
            TMainThread::synchronize([disable] { disable(false); });
          }
        }
        next->hostID = id;
        name += "*";
        // If the host rides here, the rider's entity is shared, not copied: setHostSessionStatus
        // compares the pointers to update both.
        next->hostEntity = entity ? entity : TGroupSessionEntity::create(row);
        if (!gs.isGroupSessionHost) followHost(*next->hostEntity, now, nowC);
      }
      // A plain text comparison works because both stamps have the same fixed-width UTC form.
      // Older rows keep status 0 and get a grey name.
      const bool fresh = row.text("currentTimeStampZulu") > threshold;
      if (fresh) gridRow.userStatus = userStatus;
      gridRow.cells.push_back({name, fresh ? userStatusColour(userStatus, int(position)) : kGreyName});
      // Has to run before distanceCell, which overwrites one of the cells added here.
      userInfoCells(gridRow, row.text("userInfo"), gs.isGroupSessionHost);
      if (gs.hasTargetDistance) distanceCell(gridRow, distance, row.int32("distanceTime", -1));
      next->grid.rows.push_back(std::move(gridRow));
    } catch (const std::exception& e) {
      // A row that can't be read is logged and dropped; the others still reach the table.
      mlog::error(QString("Can´t read Entity-Info: ") + e.what());
      if (ports.performance) ports.performance->addEntryDur("GroupSessionEntityReadError", 0);
    }
  }
  // A local rider whose row is missing keeps its ID but has no entity, so
  // the next pass writes nothing for it.

  TGroupGridRow separator;
  for (int i = 0; i < 5; ++i) separator.cells.push_back({QString(), kSeparator});
  next->grid.rows.push_back(std::move(separator));
  TGroupGridRow status;
  if (next->hostEntity) {
    const int k = next->hostEntity->sessionStatus;
    const qint64 colour = sessionStatusColour(k);
    if (colour != -2) {
      status.cells.push_back({translation::get(1394, "Status"), colour});
      status.cells.push_back({TGroupSessionCodec::sessionStatusText(k), colour});
      for (int i = 0; i < 3; ++i) status.cells.push_back({QString(), colour});
    }
  }
  // Added even when it has no cells, so the table ends with separator and status row: three
  // participants make five rows.
  next->grid.rows.push_back(std::move(status));
  // Published before the flag is raised, so whoever sees readyToPaint finds the new table.
  gs.publish(std::move(next));
  gs.readyToPaint = true;
}
