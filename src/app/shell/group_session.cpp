/*
 * Applies the two host actions to the session rows in memory and hands the matching field updates
 * to the table. A host start changes the row first, then waits for the write's outcome, which
 * either sets the start flags or puts the old values back. A take-over changes flags and rows at
 * once and queues its updates, without waiting for an outcome. Both begin from hostEntity and do
 * nothing but log, and report false where a callback was given, when it is null.
 */
#include "app/shell/group_session.h"

#include "foundation/mlog.h"

#include <QDateTime>
#include <QTimeZone>

#include <exception>

namespace {

// Must match the -10.0 seconds written to currentDuration in prepareHostStart, or the host's start
// and the row's countdown drift apart.
constexpr qint64 kGroupStartDelayMs = 10000;

QString pairsText(const TNameValuePairs& pairs) {
  QStringList parts;
  for (const auto& [name, value] : pairs) parts << name + "=" + value;
  return parts.join(", ");
}

// The UTC time of an epoch instant with milliseconds and "Z".
QString zuluText(qint64 epochMs) {
  // Example: 1500 gives 1970-01-01T00:00:01.500Z.
  return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"));
}

}  // namespace

void TGroupSessionTableStandIn::dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) {
  mlog::info("dbUpdateX: not available yet (" + rowId + ": " + pairsText(pairs) + ")");
  // done runs before this call returns, so a caller must have its state ready beforehand.
  if (done) done(false, QStringLiteral("no session table"));
}

void TGroupSessionTableStandIn::queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) {
  queue.emplace_back(rowId, pairs);
}

void TGroupSessionTableStandIn::dbSessionUpdateEntry(int index) {
  if (index < 0 || index >= int(queue.size())) return;
  const auto& [rowId, pairs] = queue[size_t(index)];
  mlog::info("dbSessionUpdateEntry: not available yet (" + rowId + ": " + pairsText(pairs) + ")");
  // rowId and pairs refer into this entry, so it is erased only after they have been logged.
  queue.erase(queue.begin() + index);
}

void TGroupSession::prepareHostStart(TGroupStartState& gs, IGroupSessionTable& table,
                                     const std::function<qint64()>& nowMs, std::function<void(bool ready)> finished) {
  mlog::info("begin: Prepare start for GroupSession");
  if (!hostEntity) {
    mlog::error("Prepare start for GroupSession: no host row");
    if (finished) finished(false);
    return;
  }
  // Stays set until done runs, which may be long after this method returned. done holds this and
  // gs by reference, so both must outlive the answer.
  gridInUpdate = true;
  // The row the answer concerns: a take-over meanwhile may change hostEntity.
  const std::shared_ptr<TGroupSessionEntity> host = hostEntity;
  // A copy of the values, not of the pointer, since the row itself is changed next.
  const TGroupSessionEntity before = *host;
  host->sessionStatus = 2;
  host->userStatus = 2;
  const qint64 start = nowMs();
  host->currentDuration = -10.0;
  // Only the stamp is shifted by syncTimeDiff; the local start keeps this computer's clock. With
  // start 1000000 and a difference of 250, the stamp stands for 1000250 while groupSessionStartAt
  // becomes 1010000.
  host->currentTimeStampZulu = zuluText(start + gs.syncTimeDiff);
  // finished is moved into done, so from here on it can be reached only through done.
  const IGroupSessionTable::TWriteDone done = [this, &gs, host, before, start,
                                               finished = std::move(finished)](bool written, const QString& text) {
    gridInUpdate = false;
    if (!written) {
      // The participants would wait for a start their host row never
      // announced: the host is not ready and may ask again.
      mlog::error("Prepare start for GroupSession failed: " + text);
      // Restores the captured row, even if hostEntity points to another one by now.
      host->sessionStatus = before.sessionStatus;
      host->userStatus = before.userStatus;
      host->currentDuration = before.currentDuration;
      host->currentTimeStampZulu = before.currentTimeStampZulu;
      if (finished) finished(false);
      return;
    }
    gs.isGroupSessionHostReady = true;
    gs.isGroupSessionStarted = false;
    // The participants start 10 s after the row's stamp; the time the write
    // took is part of those seconds here too.
    gs.groupSessionStartAt = start + kGroupStartDelayMs;
    mlog::info("end: Prepare start for GroupSession");
    if (finished) finished(true);
  };
  try {
    // The duration goes out in milliseconds: -10.0 seconds becomes "-10000". The table gets a copy
    // of done, which leaves this one usable in the handler below.
    table.dbUpdateX(QString::number(host->ID),
                    {{"sessionStatus", "2"},
                     {"userStatus", "2"},
                     {"currentDuration", QString::number(qint64(host->currentDuration * 1000))},
                     {"currentTimeStampZulu", host->currentTimeStampZulu}},
                    done);
  } catch (const std::exception& e) {
    // An exception takes the same path as a refused write, so the grid flag is cleared and the row
    // restored.
    done(false, QString::fromUtf8(e.what()));
  }
}

void TGroupSession::takeOverHostRole(TGroupStartState& gs, IGroupSessionTable& table,
                                     const QString& computerName,
                                     const std::array<TGroupRider, 2>& riders,
                                     const QString& programEmail,
                                     const std::function<void(bool)>& enabledWardButtons) {
  if (!hostEntity) {
    mlog::error("Take over GroupSession host: no host row");
    return;
  }
  hostEntity->computerName = computerName;
  gs.isGroupSessionHost = true;
  if (enabledWardButtons) enabledWardButtons(true);
  int active = -1;
  // Rider 0 goes before rider 1, and a ticked rider without a session row is passed over. If
  // neither fits, active stays -1 and hostEntity remains the same.
  for (int r = 0; r < 2 && active < 0; ++r)
    if (riders[size_t(r)].active && riderEntities[size_t(r)]) active = r;
  if (active >= 0) {
    const TGroupRider& rider = riders[size_t(active)];
    QString hostName = rider.email;
    // The rider's own email comes first, then the program's email, and the name only when both are
    // empty.
    if (hostName.isEmpty()) hostName = programEmail.isEmpty() ? rider.name : programEmail;
    riderEntities[size_t(active)]->hostName = hostName;
    riderEntities[size_t(active)]->isHost = true;
    hostEntity->hostName = hostName;
  }
  // Must be queued before hostEntity is switched below, as the ID here is still the old host's.
  table.queueHostUpdate(QString::number(hostEntity->ID), {{"hostName", hostEntity->hostName}, {"isHost", "false"}});
  mlog::info("GROUP_SESSION_UPDATE_RIDER " + QString::number(hostEntity->ID) + "->false");
  if (active >= 0) {
    const std::shared_ptr<TGroupSessionEntity>& entity = riderEntities[size_t(active)];
    table.queueHostUpdate(QString::number(entity->ID), {{"hostName", hostEntity->hostName}, {"isHost", "true"}});
    mlog::info("GROUP_SESSION_UPDATE_RIDER " + QString::number(entity->ID) + "->true");
    hostEntity = entity;
    hostID = riderIDs[size_t(active)];
  }
  if (table.queuedUpdates() > 0) {
    mlog::info("GROUP_SESSION_UPDATE_HOST: request");
    table.dbSessionUpdateEntry(0);
  }
}
