/*
 * Builds the locale records for dates, times and numbers and measures the offset of local time to
 * UTC. fromLocale gives the base record, withTimes and withDates overwrite parts of a copy, and
 * the make functions combine these steps. The public getters keep one finished record each, built
 * from the default QLocale at their first call. A default locale set later therefore no longer
 * reaches a record already in use.
 */
#include "foundation/format_settings.h"

#include "foundation/date_time.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDateTime>
#include <QTimeZone>

#include <exception>

TFormatSettings TFormatSettings::fromLocale(const QLocale& locale) {
  TFormatSettings s;
  // The record holds single characters, so only the first one of the locale's text is kept, with a
  // fallback when the text is empty.
  s.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar('.') : locale.decimalPoint()[0];
  s.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar(',') : locale.groupSeparator()[0];
  // The pattern letters of Qt and of our formatter coincide for the usual
  // date and time patterns (d, M, y, H, m, s), ignoring case.
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  s.shortDateFormat = shortDate;
  s.longDateFormat = shortDate;
  // The first character that is neither letter nor space is the separator: "dd.MM.yy" gives ".",
  // "M/d/yy" gives "/". If there is none, the default "/" stays.
  for (QChar c : shortDate) {
    if (!c.isLetter() && !c.isSpace()) {
      s.dateSeparator = c;
      break;
    }
  }
  s.shortTimeFormat = "hh:nn";
  s.longTimeFormat = "hh:nn:ss";
  s.shortMonthNames.clear();
  for (int m = 1; m <= 12; ++m) s.shortMonthNames.append(locale.monthName(m, QLocale::ShortFormat));
  s.shortDayNames.clear();
  // Qt numbers the days from Monday 1 to Sunday 7. Adding 7 first puts Sunday at index 0 and
  // Saturday at index 6.
  s.shortDayNames.append(locale.dayName(7, QLocale::ShortFormat));  // Sunday first
  for (int d = 1; d <= 6; ++d) s.shortDayNames.append(locale.dayName(d, QLocale::ShortFormat));
  return s;
}

namespace {
TFormatSettings withTimes(TFormatSettings s, const char* format) {
  s.timeSeparator = ':';
  s.shortTimeFormat = format;
  s.longTimeFormat = format;
  return s;
}

TFormatSettings withDates(TFormatSettings s, QChar separator, const char* format) {
  // "/" in a pattern prints this separator, so "MM/DD/YYYY" depends on it; "-" and "." in the
  // other patterns are copied as they stand.
  s.dateSeparator = separator;
  s.shortDateFormat = format;
  s.longDateFormat = format;
  return s;
}
}  // namespace

TFormatSettings TAppFormats::makeMyFormatSettings(const QLocale& locale) {
  TFormatSettings s =
      withDates(withTimes(TFormatSettings::fromLocale(locale), "hh:mm:ss.zzz"), '-', "YYYY-MM-DD");
  // Fixed so that numbers in the application's files do not change with the user's locale. Month
  // and day names still come from the locale.
  s.decimalSeparator = '.';
  return s;
}

TFormatSettings TAppFormats::makeMyShortFormatSettings(const QLocale& locale) {
  return withTimes(makeMyFormatSettings(locale), "hh:mm");
}

TFormatSettings TAppFormats::makeTimeFormatSettings(const QLocale& locale) {
  return withTimes(TFormatSettings::fromLocale(locale), "hh:mm:ss.zzz");
}

TFormatSettings TAppFormats::makeShortTimeFormatSettings(const QLocale& locale) {
  return withTimes(TFormatSettings::fromLocale(locale), "hh:mm:ss");
}

TFormatSettings TAppFormats::makeDateFormatSettings(const QLocale& locale) {
  return withDates(TFormatSettings::fromLocale(locale), '.', "DD.MM.YYYY");
}

TFormatSettings TAppFormats::makeDateFormatSettingsUS(const QLocale& locale) {
  return withDates(TFormatSettings::fromLocale(locale), '/', "MM/DD/YYYY");
}

namespace {
// Each record is built once, on first use (thread-safe), and never changed.
template <TFormatSettings (*make)(const QLocale&)>
const TFormatSettings& once() {
  // The make function is a template argument, so each one has its own static record; as a normal
  // parameter all getters would share the first record built.
  static const TFormatSettings settings = make(QLocale());
  return settings;
}
}  // namespace

const TFormatSettings& TAppFormats::myFormatSettings() { return once<&makeMyFormatSettings>(); }
const TFormatSettings& TAppFormats::myShortFormatSettings() {
  return once<&makeMyShortFormatSettings>();
}
const TFormatSettings& TAppFormats::timeFormatSettings() { return once<&makeTimeFormatSettings>(); }
const TFormatSettings& TAppFormats::shortTimeFormatSettings() {
  return once<&makeShortTimeFormatSettings>();
}
const TFormatSettings& TAppFormats::dateFormatSettings() { return once<&makeDateFormatSettings>(); }
const TFormatSettings& TAppFormats::dateFormatSettingsUS() {
  return once<&makeDateFormatSettingsUS>();
}

void initZuluTimeDiff() {
  try {
    const QDateTime local = QDateTime::currentDateTime();
    const int offsetSeconds = QTimeZone::systemTimeZone().offsetFromUtc(local);
    // The sign turns because the value is added to local time to get UTC: an offset of 3600
    // seconds gives -60, one of -18000 gives 300.
    zuluTimeDiff = -offsetSeconds / 60;
    const TDateTime now = TDateTimeUtils::fromQDateTime(local);
    mlog::info("Diff to Zulu-Time: " + QString::number(zuluTimeDiff.load()) + " " +
               TStringUtils::getZuluTime(now, false));
  } catch (const std::exception& e) {
    zuluTimeDiff = 0;
    mlog::info(QString("Error while evalution diff to Zulu-Time: ") + e.what());
  }
}
