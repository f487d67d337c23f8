#pragma once
// Times inside a training: date-times (TDateTime, local days) turned into
// whole milliseconds, so that differences of values received a second apart
// are exactly 1000 and not 999 after floating-point error.
//
// Elapsed times are taken between instants (UTC), never between wall-clock
// readings: across a change of summer time the local clock jumps by an
// hour while the ride goes on.

#include "foundation/date_time.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>

class TTrainingTime {
public:
  TTrainingTime() = delete;

  // The date-time as milliseconds since the day count's origin.
  static qint64 toMs(TDateTime value) {
    return std::llround(value * TDateTimeUtils::kMsecsPerDay);
  }
  // Whole milliseconds between two date-times, never negative.
  static qint64 msBetween(TDateTime a, TDateTime b) { return std::llabs(toMs(a) - toMs(b)); }
  static TDateTime addMs(TDateTime value, qint64 ms) {
    return value + double(ms) / TDateTimeUtils::kMsecsPerDay;
  }
  // The instant (ms since 1970 UTC) of a local wall-clock time by the zone
  // rules of its date. A time that the autumn change shows twice is taken
  // nearest to hintUtcMs (the first of the two without a hint); a time that
  // the spring change skips is taken an hour on.
  static qint64 utcMs(TDateTime local, qint64 hintUtcMs = -1);
  // The date-time in UTC (days, not local) of an instant, and back.
  static TDateTime utcDateTime(qint64 utcMs);
  static qint64 utcMsOf(TDateTime utcDateTime);
  // Its local wall-clock time.
  static TDateTime localDateTime(qint64 utcMs);
  // ISO 8601 text in UTC ("...T18:04:07.000Z"; without milliseconds when withMs is false).
  static QString zuluText(qint64 utcMs, bool withMs = true);
};
