#pragma once
// Locale records used to write and read dates, times and numbers, and the
// process-wide offset of local time to UTC.
//
// Patterns use the tokens YYYY, YY, MM (minutes right after an hour token),
// mmm, DD, ddd, hh, nn, ss, zzz; "/" and ":" print the record's date and time
// separators; every other character is copied. See TStringUtils.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <atomic>

struct TFormatSettings {
  QChar dateSeparator = '/';
  QChar timeSeparator = ':';
  QChar decimalSeparator = '.';
  QChar thousandSeparator = ',';
  QString shortDateFormat = "MM/DD/YYYY";
  QString longDateFormat = "MM/DD/YYYY";
  QString shortTimeFormat = "hh:nn";
  QString longTimeFormat = "hh:nn:ss";
  QStringList shortMonthNames;  // 12 names, January first
  QStringList shortDayNames;    // 7 names, Sunday first

  // The record of a locale (the user's default when none is given).
  static TFormatSettings fromLocale(const QLocale& locale = QLocale());
};

// The six records the application prepares at start from the user's locale.
// They are built on first use and never change afterwards, so any thread may
// read them.
struct TAppFormats {
  // Dates "YYYY-MM-DD", times "hh:mm:ss.zzz", decimal ".": the form of the
  // application's own files.
  static const TFormatSettings& myFormatSettings();
  // As myFormatSettings with times "hh:mm".
  static const TFormatSettings& myShortFormatSettings();
  // Time separator ":", times "hh:mm:ss.zzz"; dates as the locale has them.
  static const TFormatSettings& timeFormatSettings();
  // Time separator ":", times "hh:mm:ss".
  static const TFormatSettings& shortTimeFormatSettings();
  // Dates "DD.MM.YYYY" with ".".
  static const TFormatSettings& dateFormatSettings();
  // Dates "MM/DD/YYYY" with "/".
  static const TFormatSettings& dateFormatSettingsUS();

  // Builds the records from a locale; used by the getters above (with the
  // user's locale) and by tests.
  static TFormatSettings makeMyFormatSettings(const QLocale& locale);
  static TFormatSettings makeMyShortFormatSettings(const QLocale& locale);
  static TFormatSettings makeTimeFormatSettings(const QLocale& locale);
  static TFormatSettings makeShortTimeFormatSettings(const QLocale& locale);
  static TFormatSettings makeDateFormatSettings(const QLocale& locale);
  static TFormatSettings makeDateFormatSettingsUS(const QLocale& locale);
};

// Minutes to add to a local time to get UTC at start (-60 one hour east of
// UTC). Informational: TStringUtils::getZuluTime uses the offset valid at the
// instant it converts, so stamps stay right across a DST change.
inline std::atomic<int> zuluTimeDiff{0};

// Measures zuluTimeDiff once at start and logs it ("Diff to Zulu-Time: ...").
void initZuluTimeDiff();
