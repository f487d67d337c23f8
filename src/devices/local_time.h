#pragma once
// Local date-times (days since 1899-12-30, local wall clock) from UTC
// milliseconds, without asking the system for the zone on every call: the
// offset to UTC is kept with the span in which it holds (up to the zone's
// next transition) and looked up again when a time falls outside that span
// or a minute after the last look-up, so a change of the system's zone is
// seen within a minute. The result equals the wall-clock fields of
// QDateTime::fromMSecsSinceEpoch(ms) (local time).

#include "foundation/date_time.h"

#include <QtGlobal>

class TLocalTime {
public:
  TLocalTime() = delete;

  static TDateTime dateOf(qint64 utcMs);
  // Forgets the kept offset (after a change of the zone in tests).
  static void reset();

  static constexpr qint64 kRecheckMs = 60000;
};
