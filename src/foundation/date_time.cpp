#include "foundation/date_time.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);

// Whole days and milliseconds of the day, the time rounded to the
// millisecond (a rounding that reaches midnight moves to the next day).
void split(TDateTime value, qint64& days, qint64& msecs) {
  days = static_cast<qint64>(std::floor(value));
  msecs = std::llround((value - static_cast<double>(days)) * TDateTimeUtils::kMsecsPerDay);
  if (msecs >= static_cast<qint64>(TDateTimeUtils::kMsecsPerDay)) {
    ++days;
    msecs = 0;
  }
}
}  // namespace

TDateTime TDateTimeUtils::fromQDateTime(const QDateTime& dt) {
  return static_cast<double>(kEpoch.daysTo(dt.date())) +
         static_cast<double>(dt.time().msecsSinceStartOfDay()) / kMsecsPerDay;
}

QDateTime TDateTimeUtils::toQDateTime(TDateTime value) {
  qint64 days = 0;
  qint64 msecs = 0;
  split(value, days, msecs);
  return QDateTime(kEpoch.addDays(days),
                   QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

TDateTime TDateTimeUtils::encodeDate(int year, int month, int day) {
  return static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
}

TDateTime TDateTimeUtils::encodeDateTime(int year, int month, int day, int hour,
                                         int minute, int second, int msec) {
  return encodeDate(year, month, day) +
         static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMsecsPerDay;
}

TDateTime TDateTimeUtils::now() { return fromQDateTime(QDateTime::currentDateTime()); }

qint64 TDateTimeUtils::msecOfDay(TDateTime value) {
  qint64 days = 0;
  qint64 msecs = 0;
  split(value, days, msecs);
  return msecs;
}

qint64 TDateTimeUtils::wholeDays(TDateTime value) {
  qint64 days = 0;
  qint64 msecs = 0;
  split(value, days, msecs);
  return days;
}
