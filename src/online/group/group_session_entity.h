#pragma once
// One row of the session table "cloudGroupSession" as read into memory.

#include <QDateTime>
#include <QString>

#include <memory>

class TCloudRow;

struct TGroupSessionEntity {
  qint64 ID = -1;
  QString sessionCode;
  bool isHost = false;
  QDateTime startTime;  // local
  QString computerName;
  QString hostName;
  QString userName;
  QString userInfo;
  int userStatus = 0;
  QString currentTimeStampZulu;  // as stored
  double currentDuration = 0;    // seconds of planned workout time
  int sessionStatus = 0;

  // The row's columns; currentDuration read from milliseconds.
  static std::shared_ptr<TGroupSessionEntity> create(const TCloudRow& row);
};
