#pragma once
// Small calculations shared by the route readers, the route steps and the
// route statistics.

#include "foundation/convert_error.h"
#include "foundation/date_time.h"
#include "model/workout/workout_math.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

// Ascent and descent with 3 m hysteresis: a rise counts at a peak once it
// reaches 3 m above the lowest height since the last counted turn, a fall at
// a valley once it reaches 3 m below the highest. With strictDescent a fall
// must exceed 3 m.
struct TAscDesc {
  double asc = 0;
  double desc = 0;
  double plainRises = 0;  // sums of the plain differences, for the log
  double plainFalls = 0;
};

inline TAscDesc smoothedAscDesc(const std::vector<double>& heights, bool strictDescent) {
  TAscDesc result;
  if (heights.empty()) return result;
  double low = heights.front();
  double high = low;
  const std::size_t n = heights.size();
  for (std::size_t i = 1; i < n; ++i) {
    const double h = heights[i];
    const double step = h - heights[i - 1];
    if (step > 0) result.plainRises += step;
    else result.plainFalls -= step;
    const bool last = i == n - 1;
    const bool peak = last || h > heights[i + 1];
    const bool valley = last || heights[i + 1] > h;
    const bool fell = strictDescent ? h < high - 3 : h <= high - 3;
    if (h >= low + 3 && peak) {
      result.asc += h - low;
      low = high = h;
    } else if (fell && valley) {
      result.desc += high - h;
      low = high = h;
    } else {
      low = std::min(low, h);
      high = std::max(high, h);
    }
  }
  return result;
}

// Slope in percent with one decimal; 0 without horizontal distance.
inline double gradientOf(double vertDist, double horzDist) {
  if (!(horzDist > 0)) return 0;
  return roundEven(vertDist / horzDist * 1000.0) / 10.0;
}

// Milliseconds from a to b (negative when b is earlier).
inline qint64 msBetween(TDateTime a, TDateTime b) {
  return std::llround((b - a) * TDateTimeUtils::kMsecsPerDay);
}

inline TDateTime addMs(TDateTime t, double ms) { return t + ms / TDateTimeUtils::kMsecsPerDay; }

// The time of "yyyy-MM-ddTHH:mm:ssZ" or "yyyy-MM-ddTHH:mm:ss.zzzZ" (what a
// track writes, one per point) from its digits, the same value as Qt's
// reading gives; false for any other text (hour 24, other zones, other
// fractions, blanks), which Qt reads.
template <typename Char>
bool plainIsoUtcOf(const Char* const c, const qsizetype size, TDateTime& value) {
  if (size != 20 && size != 24) return false;
  // Walked by pointer: the fuzz and test builds check every indexed access.
  const auto number = [c](int from, int digits, int& out) {
    out = 0;
    for (const Char* d = c + from; d != c + from + digits; ++d) {
      if (*d < u'0' || *d > u'9') return false;
      out = out * 10 + int(*d - u'0');
    }
    return true;
  };
  if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' || c[size - 1] != u'Z')
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second))
    return false;
  if (size == 24 && (c[19] != u'.' || !number(20, 3, ms))) return false;
  if (year < 1 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // Days of the proleptic Gregorian calendar, as QDate counts them, from
  // 1970-01-01 (day 25,569 after 1899-12-30).
  const qint64 y = month <= 2 ? year - 1 : year;
  const qint64 era = y / 400;
  const qint64 yearOfEra = y - era * 400;
  const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const qint64 days = era * 146097 + dayOfEra - 719468 + 25569;
  const int msOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
  value = static_cast<double>(days) + static_cast<double>(msOfDay) / TDateTimeUtils::kMsecsPerDay;
  return true;
}
inline bool plainIsoUtc(QStringView text, TDateTime& value) {
  return plainIsoUtcOf(text.utf16(), text.size(), value);
}
// The same for the ASCII characters of a text.
inline bool plainIsoUtc(std::string_view text, TDateTime& value) {
  return plainIsoUtcOf(text.data(), qsizetype(text.size()), value);
}

// An ISO 8601 time as UTC fields; a time without zone counts as UTC. Raises
// EConvertError for any other text.
inline TDateTime parseIsoUtc(const QString& text) {
  if (TDateTime value = 0; plainIsoUtc(text, value)) return value;
  QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!dt.isValid()) throw EConvertError(QStringLiteral("'%1' is not an ISO 8601 time").arg(text));
  if (dt.timeSpec() == Qt::LocalTime) dt.setTimeSpec(Qt::UTC);
  return TDateTimeUtils::fromQDateTime(dt.toUTC());
}

// "YYYY-MM-DD hh:mm:ss.zzz" for the log.
inline QString logTimeText(TDateTime t) {
  return TDateTimeUtils::toQDateTime(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// Whole days since 1899-12-30 and milliseconds of that day of t, to the
// millisecond.
struct TDayAndMs {
  qint64 days;
  qint64 ms;
};
inline TDayAndMs dayAndMsOf(TDateTime t) {
  qint64 days = static_cast<qint64>(std::floor(t));
  qint64 ms = std::llround((t - static_cast<double>(days)) * TDateTimeUtils::kMsecsPerDay);
  if (ms >= static_cast<qint64>(TDateTimeUtils::kMsecsPerDay)) {
    ++days;
    ms -= static_cast<qint64>(TDateTimeUtils::kMsecsPerDay);
  }
  return {days, ms};
}

// isoUtcText's text as characters into out (room for 24) for the years
// 1000 to 9999, built from the digits (a track writes a time per point):
// its length, 0 for any other year.
inline int isoUtcChars(TDateTime t, bool withMs, char* out) {
  const TDayAndMs at = dayAndMsOf(t);
  if (std::llabs(at.days) >= 10000000) return 0;
  // 1970-01-01 is day 25,569.
  constexpr qint64 kEpochDay = 25569;
  return TDateTimeUtils::isoUtcChars((at.days - kEpochDay) * qint64(TDateTimeUtils::kMsecsPerDay) + at.ms,
                                     withMs, out);
}

// The UTC fields of t as ISO 8601 with "Z", with or without milliseconds.
// Built from the fields directly, so no local time zone shifts them.
inline QString isoUtcText(TDateTime t, bool withMs) {
  char text[24];
  if (const int length = isoUtcChars(t, withMs, text)) return QString::fromLatin1(text, length);
  const TDayAndMs at = dayAndMsOf(t);
  const QDate date = QDate(1899, 12, 30).addDays(at.days);
  const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(at.ms));
  return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
         time.toString(withMs ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")) +
         QLatin1Char('Z');
}

// The plain decimals route files are made of ("46.0512", "-3", "302.5"),
// read without Qt's conversion of the text to bytes: std::from_chars rounds
// exactly as Qt does (both give the nearest double), so the value is the
// same. False for any other text (an exponent, a sign "+", blanks, a text
// of more than 40 characters), which Qt reads.
template <typename Char>
bool plainDecimalOf(const Char* in, const qsizetype size, double& value) {
  constexpr qsizetype kLongest = 40;
  if (size == 0 || size > kLongest) return false;
  // Walked by pointer: the fuzz and test builds check every indexed access.
  const Char* const end = in + size;
  char bytes[kLongest];
  char* out = bytes;
  const auto digits = [&] {
    char* const from = out;
    while (in != end && *in >= u'0' && *in <= u'9') *out++ = char(*in++);
    return out != from;
  };
  if (*in == u'-') *out++ = char(*in++);
  if (!digits()) return false;
  if (in != end && *in == u'.') {
    *out++ = char(*in++);
    if (!digits()) return false;
  }
  if (in != end) return false;
  const auto read = std::from_chars(bytes, out, value);
  return read.ec == std::errc() && read.ptr == out;
}
inline bool plainDecimal(QStringView text, double& value) {
  return plainDecimalOf(text.utf16(), text.size(), value);
}
// The same for the ASCII characters of a text.
inline bool plainDecimal(std::string_view text, double& value) {
  return plainDecimalOf(text.data(), qsizetype(text.size()), value);
}

// A number as QString::toDouble reads it; false for text that is none.
inline bool routeNumberOf(const QString& text, double& value) {
  if (plainDecimal(text, value)) return true;
  bool ok = false;
  value = text.toDouble(&ok);
  return ok;
}

// A decimal number with "." as route files write it (an exponent is
// accepted); EConvertError for any other text. Route files hold hundreds of
// thousands of numbers, so this reads them without a pattern match.
inline double routeNumber(const QString& text) {
  double value = 0;
  if (!routeNumberOf(text.trimmed(), value) || !std::isfinite(value))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return value;
}
