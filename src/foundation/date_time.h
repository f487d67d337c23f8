#pragma once
// TDateTime: days since 1899-12-30 00:00 as a double, the fraction being the
// time of day. The application stores and computes local date-times this way.

#include <QDate>
#include <QDateTime>
#include <QTime>

using TDateTime = double;

class TDateTimeUtils {
public:
  TDateTimeUtils() = delete;

  static constexpr double kMsecsPerDay = 86400000.0;

  // The wall-clock fields of dt (its own time spec is not converted).
  static TDateTime fromQDateTime(const QDateTime& dt);
  // A local date-time with the fields of value, rounded to the millisecond.
  static QDateTime toQDateTime(TDateTime value);
  static TDateTime encodeDate(int year, int month, int day);
  static TDateTime encodeDateTime(int year, int month, int day, int hour, int minute,
                                  int second, int msec = 0);
  static TDateTime now();
  // Milliseconds of the day (0..86,399,999) and the whole days of value.
  static qint64 msecOfDay(TDateTime value);
  static qint64 wholeDays(TDateTime value);
  // An instant (ms since 1970) as ISO 8601 UTC text, "yyyy-MM-ddTHH:mm:ss.zzzZ"
  // (without ".zzz" when withMs is false): the text QDateTime gives in UTC,
  // built from the digits for the years 1000 to 9999 (route and training
  // files write one per point) and by QDateTime for any other year.
  static QString isoUtcText(qint64 msSinceEpoch, bool withMs = true);
  // The same text as characters into out (room for 24) for the years 1000
  // to 9999: its length (24, or 20 without milliseconds); 0 for any other
  // year, which only isoUtcText writes.
  static int isoUtcChars(qint64 msSinceEpoch, bool withMs, char* out);
  // Whether the instant lies in the years 1000 to 9999.
  static bool hasFourDigitYear(qint64 msSinceEpoch);
};
