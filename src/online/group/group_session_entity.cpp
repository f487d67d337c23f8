/*
 * Builds the in-memory entity from one row of the session table, converting text columns into
 * typed fields.
 */
#include "online/group/group_session_entity.h"

#include "online/cloud/cloud_types.h"
#include "online/group/group_session_codec.h"

std::shared_ptr<TGroupSessionEntity> TGroupSessionEntity::create(const TCloudRow& row) {
  auto e = std::make_shared<TGroupSessionEntity>();
  e->ID = row.id();
  e->sessionCode = row.text("sessionCode");
  // The column may arrive as a JSON boolean or as text, so both are accepted; any other value
  // means not a host.
  const QJsonValue host = row.values().value("isHost");
  e->isHost = host.isBool() ? host.toBool() : (host.toString() == "true" || host.toString() == "1");
  e->startTime = TGroupSessionCodec::parseStartTime(row.text("startTime"));
  e->computerName = row.text("computerName");
  e->hostName = row.text("hostName");
  e->userName = row.text("userName");
  e->userInfo = row.text("userInfo");
  e->userStatus = row.int32("userStatus");
  e->currentTimeStampZulu = row.text("currentTimeStampZulu");
  // Milliseconds become seconds, so the count-down's -10000 reads as -10.0.
  e->currentDuration = double(row.int64("currentDuration")) / 1000.0;
  e->sessionStatus = row.int32("sessionStatus");
  return e;
}
