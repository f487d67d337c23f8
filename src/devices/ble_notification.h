#pragma once
// One notification or read answer of a characteristic as the Bluetooth
// service thread hands it to the device connections: the device, the
// characteristic's UUID, the bytes, the GATT status and the arrival time.
// The arrival time is kept in UTC milliseconds, which costs nothing to take;
// the local date-time the records store is derived on demand.

#include "devices/local_time.h"
#include "foundation/date_time.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

class TBleDevice;

struct TBleNotification {
  TBleDevice* device = nullptr;
  // The device's identifier at arrival (the device may be gone by the time
  // a log line names it).
  QString identifier;
  QUuid characteristic;
  // The backend's name of the characteristic, for log lines.
  QString characteristicName;
  QByteArray bytes;
  int status = 0;     // GATT status; 0 is success
  qint64 timeMs = 0;  // arrival, milliseconds since the Unix epoch

  bool success() const { return status == 0; }
  // The local date-time of arrival.
  TDateTime date() const { return TLocalTime::dateOf(timeMs); }
};
