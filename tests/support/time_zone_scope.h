#pragma once
// Runs a test under a real time zone: sets TZ (as the C library reads it) for
// the scope's life and restores the old setting after.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class TimeZoneScope {
public:
  explicit TimeZoneScope(const char* zone)
      : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TimeZoneScope() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }
  TimeZoneScope(const TimeZoneScope&) = delete;
  TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
  QByteArray old_;
  bool had_;
};
