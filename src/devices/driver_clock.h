#pragma once
// The time as the drivers see it (the queue's clock, so that tests inject
// one) and the throttle of their diagnostic lines: one line per parser and
// 30 s, or every line while "Log details" is on.

#include "devices/bluetooth_le_service.h"
#include "foundation/date_time.h"

#include <cmath>
#include <atomic>

class TDriverClock {
public:
  TDriverClock() = delete;
  static constexpr qint64 logPauseMs = 30000;

  static TBleClock& clock(const TBluetoothLEService* service) {
    return service ? service->clock() : static_cast<TBleClock&>(TSystemBleClock::instance());
  }
  // The drivers' own timers (keep-alive, log pauses) count days since
  // 1899-12-30 in UTC: plain arithmetic, cheap enough for every record and
  // tick, and free of the jumps of local time. They are never shown.
  static TDateTime dateOf(qint64 ms) { return kUnixEpochDays + double(ms) / TDateTimeUtils::kMsecsPerDay; }
  static constexpr double kUnixEpochDays = 25569.0;
  static qint64 msBetween(TDateTime from, TDateTime to) {
    return qint64(std::llround((to - from) * TDateTimeUtils::kMsecsPerDay));
  }
  // True when a line is due, without taking it.
  static bool logPending(const std::atomic<TDateTime>& nextLog, TDateTime now, bool details) {
    return details || now > nextLog.load();
  }
  // True when a line is due; then the next one is due 30 s after now.
  static bool logDue(std::atomic<TDateTime>& nextLog, TDateTime now, bool details) {
    if (!details && now <= nextLog.load()) return false;
    nextLog = now + logPauseMs / TDateTimeUtils::kMsecsPerDay;
    return true;
  }
};
