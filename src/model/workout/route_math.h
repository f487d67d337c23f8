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

// An ISO 8601 time as UTC fields; a time without zone counts as UTC. Raises
// EConvertError for any other text.
inline TDateTime parseIsoUtc(const QString& text) {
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
inline bool plainDecimal(QStringView text, double& value) {
  constexpr qsizetype kLongest = 40;
  const qsizetype size = text.size();
  if (size == 0 || size > kLongest) return false;
  // Walked by pointer: the fuzz and test builds check every indexed access.
  const char16_t* in = text.utf16();
  const char16_t* const end = in + size;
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
