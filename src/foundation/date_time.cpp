/*
 * Converts between day-count doubles and Qt date-times, and writes instants as ISO 8601 UTC text.
 * The double side works on wall-clock fields and takes values apart through split, which settles
 * sign and rounding in one place. The text side works on integer milliseconds since 1970 with its
 * own calendar arithmetic; isoUtcText tries isoUtcChars first and falls back to QDateTime when
 * that returns 0. Nothing here keeps state between calls.
 */
#include "foundation/date_time.h"

#include <QTimeZone>

#include <cmath>
#include <cstring>

namespace {
const QDate kEpoch(1899, 12, 30);

// Whole days and milliseconds of the day, the time rounded to the
// millisecond (a rounding that reaches midnight moves to the next day).
void split(TDateTime value, qint64& days, qint64& msecs) {
  // floor, not truncation, keeps the time of day from going negative before the epoch: -0.25
  // becomes day -1 and 64,800,000 ms, which is 18:00 on 1899-12-29.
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
  // An impossible date such as 30 February makes an invalid QDate, for which daysTo returns 0, the
  // same value as the epoch itself.
  return static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
}

TDateTime TDateTimeUtils::encodeDateTime(int year, int month, int day, int hour,
                                         int minute, int second, int msec) {
  // 1900-01-01 06:00 gives 2 + 21,600,000 / 86,400,000 = 2.25.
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

namespace {

constexpr qint64 kDayMs = 86400000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (the
// one QDate counts in), and back; H. Hinnant's civil-calendar algorithms.
constexpr qint64 daysFromCivil(qint64 year, unsigned month, unsigned day) {
  // Years run from March here, so January and February belong to the year before and a leap day
  // comes last. For 2024-02-29 the year is 2023, dayOfYear is 365 (counted from 0) and the result
  // is 19782.
  year -= month <= 2;
  const qint64 era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = unsigned(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + qint64(dayOfEra) - 719468;
}

struct TCivilDate {
  unsigned year, month, day;
};

constexpr TCivilDate civilFromDays(qint64 days) {
  const qint64 z = days + 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const auto dayOfEra = unsigned(z - era * 146097);
  // Takes out the leap days before dividing, so that the last day of a leap year stays in it: for
  // 2024-02-29 dayOfEra is 8765 and (8765 - 6) / 365 gives 23, where 8765 / 365 would give 24.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  return {unsigned(qint64(yearOfEra) + era * 400 + (month <= 2)), month, day};
}

// The years whose text is four digits without a sign.
constexpr qint64 kFirstFourDigitMs = daysFromCivil(1000, 1, 1) * kDayMs;
constexpr qint64 kEndFourDigitMs = daysFromCivil(10000, 1, 1) * kDayMs;
static_assert(civilFromDays(daysFromCivil(2024, 2, 29)).day == 29);

void putDigits(char* at, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = char('0' + value % 10);
}

}  // namespace

bool TDateTimeUtils::hasFourDigitYear(qint64 msSinceEpoch) {
  return msSinceEpoch >= kFirstFourDigitMs && msSinceEpoch < kEndFourDigitMs;
}

QString TDateTimeUtils::isoUtcText(qint64 msSinceEpoch, bool withMs) {
  char text[24];
  if (const int length = isoUtcChars(msSinceEpoch, withMs, text)) return QString::fromLatin1(text, length);
  return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc())
      .toString(withMs ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ") : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

int TDateTimeUtils::isoUtcChars(qint64 msSinceEpoch, bool withMs, char* out) {
  if (!hasFourDigitYear(msSinceEpoch)) return 0;
  // Rounds down for instants before 1970: -1 gives day -1 and msOfDay 86,399,999, the last
  // millisecond of 1969-12-31.
  const qint64 days =
      (msSinceEpoch >= 0 ? msSinceEpoch : msSinceEpoch - (kDayMs - 1)) / kDayMs;
  const auto msOfDay = unsigned(msSinceEpoch - days * kDayMs);
  const TCivilDate date = civilFromDays(days);
  // Writes 24 characters even when withMs is false, so out needs the full room; no terminating
  // null is added.
  std::memcpy(out, "0000-00-00T00:00:00.000Z", 24);
  putDigits(out, date.year, 4);
  putDigits(out + 5, date.month, 2);
  putDigits(out + 8, date.day, 2);
  putDigits(out + 11, msOfDay / 3600000, 2);
  putDigits(out + 14, msOfDay / 60000 % 60, 2);
  putDigits(out + 17, msOfDay / 1000 % 60, 2);
  if (!withMs) {
    out[19] = 'Z';
    return 20;
  }
  putDigits(out + 20, msOfDay % 1000, 3);
  return 24;
}
