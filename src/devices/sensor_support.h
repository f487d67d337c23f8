#pragma once
// What the sensor decoders share: the pieces of their log lines (numbers,
// records as hex bytes), the saturating rounding of the base library, and new
// speed samples.

#include "devices/ble_log.h"
#include "model/speed/my_speed_calculator.h"
#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

class TSensorSupport {
public:
  TSensorSupport() = delete;
  template <class T>
  static QString n(T value) {
    return QString::number(value);
  }
  static QString hex(const QByteArray& data) { return TStringUtils::BytesToString(data); }
  // A device-connection line.
  static void log(const QString& text) { TBleLog::connectionsInfo(text); }
  // A sample for the caller to own; millis is clamped to the int range.
  static std::unique_ptr<TMySpeed> newSample(double distance, double kmh, qint64 millis) {
    auto s = std::make_unique<TMySpeed>();
    s->lastDistance = distance;
    s->curKmH = kmh;
    s->millis = int(std::clamp<qint64>(millis, INT_MIN, INT_MAX));
    return s;
  }
};
