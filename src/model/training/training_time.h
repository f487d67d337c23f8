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

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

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

// TTrainingTime::utcMs for many readings in a row (a ride's route points):
// the zone rules are asked once per quarter hour of wall-clock time, since
// offsets change only at quarter hours. For one pass over a ride: a change
// of the zone setting meanwhile is not noticed. A quarter new to a pass is
// taken from the quarters this thread asked before while the zone is the
// one they were asked under (the same TZ setting, or without one the same
// zone file, as the C library checks it).
//
// With lastQuarterOnly only the quarter asked last is kept, for a memo that
// lives as long as a ride: readings come in order, and a change of the
// machine's zone moves the wall clock by whole quarter hours into a quarter
// that is asked again. A new zone setting (TZ) empties the memo, so a
// quarter asked before it is asked anew (a stored training read after the
// zone changed may fall in the quarter the clock read last).
class TLocalInstants {
public:
  explicit TLocalInstants(bool lastQuarterOnly = false) : lastQuarterOnly_(lastQuarterOnly) {}
  qint64 utcMs(TDateTime local, qint64 hintUtcMs = -1);

private:
  struct TQuarter {
    int count = 0;
    std::array<qint64, 2> offsets{};  // wall clock less instant, per instant
  };
  // By quarter hours of wall-clock time since 1970.
  std::unordered_map<qint64, TQuarter> quarters_;
  const std::pair<const qint64, TQuarter>* last_ = nullptr;
  bool lastQuarterOnly_;
  // The zone setting the memo was filled under (TZ as the C library reads it).
  std::string zone_;
  bool zoneSet_ = false;
};
