#include "app/shell/group_session.h"

#include "foundation/mlog.h"

#include <QDateTime>
#include <QTimeZone>

#include <exception>

namespace {

constexpr qint64 kGroupStartDelayMs = 10000;

QString pairsText(const TNameValuePairs& pairs) {
  QStringList parts;
  for (const auto& [name, value] : pairs) parts << name + "=" + value;
  return parts.join(", ");
}

// The UTC time of an epoch instant with milliseconds and "Z".
QString zuluText(qint64 epochMs) {
  return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"));
}

}  // namespace

void TGroupSessionTableStandIn::dbUpdateX(const QString& rowId, const TNameValuePairs& pairs) {
  mlog::info("dbUpdateX: not available yet (" + rowId + ": " + pairsText(pairs) + ")");
}

void TGroupSessionTableStandIn::queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) {
  queue.emplace_back(rowId, pairs);
}

void TGroupSessionTableStandIn::dbSessionUpdateEntry(int index) {
  if (index < 0 || index >= int(queue.size())) return;
  const auto& [rowId, pairs] = queue[size_t(index)];
  mlog::info("dbSessionUpdateEntry: not available yet (" + rowId + ": " + pairsText(pairs) + ")");
  queue.erase(queue.begin() + index);
}

bool TGroupSession::prepareHostStart(TGroupStartState& gs, IGroupSessionTable& table,
                                     const std::function<qint64()>& nowMs) {
  mlog::info("begin: Prepare start for GroupSession");
  gridInUpdate = true;
  if (!hostEntity) {
    mlog::error("Prepare start for GroupSession: no host row");
    gridInUpdate = false;
    return false;
  }
  TGroupSessionEntity& host = *hostEntity;
  host.sessionStatus = 2;
  host.userStatus = 2;
  const qint64 start = nowMs();
  host.currentDuration = -10.0;
  host.currentTimeStampZulu = zuluText(start + gs.syncTimeDiff);
  try {
    table.dbUpdateX(QString::number(host.ID), {{"sessionStatus", "2"},
                              {"userStatus", "2"},
                              {"currentDuration", QString::number(qint64(host.currentDuration * 1000))},
                              {"currentTimeStampZulu", host.currentTimeStampZulu}});
  } catch (const std::exception& e) {
    // The host is not ready: the participants would wait for a start that
    // their rows never announced.
    mlog::error(QString("Prepare start for GroupSession failed: ") + e.what());
    gridInUpdate = false;
    return false;
  }
  gs.isGroupSessionHostReady = true;
  gs.isGroupSessionStarted = false;
  // The time the write took is part of the 10 seconds.
  const qint64 now = nowMs();
  gs.groupSessionStartAt = now + (kGroupStartDelayMs - (now - start));
  mlog::info("end: Prepare start for GroupSession");
  gridInUpdate = false;
  return true;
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
  for (int r = 0; r < 2 && active < 0; ++r)
    if (riders[size_t(r)].active && riderEntities[size_t(r)]) active = r;
  if (active >= 0) {
    const TGroupRider& rider = riders[size_t(active)];
    QString hostName = rider.email;
    if (hostName.isEmpty()) hostName = programEmail.isEmpty() ? rider.name : programEmail;
    riderEntities[size_t(active)]->hostName = hostName;
    riderEntities[size_t(active)]->isHost = true;
    hostEntity->hostName = hostName;
  }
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
