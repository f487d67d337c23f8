#pragma once
// Text helpers shared by every part of the application: the binding text forms
// of dates, durations, numbers, file sizes and distances; string lists and
// separated texts; XML and JSON escaping; file names and stored paths; checks,
// random texts and signatures; facts about the machine; the clipboard.
//
// All functions are static and keep no state. Everything may run on any thread
// except the clipboard functions (main thread). Functions documented to raise
// throw EConvertError (foundation/convert_error.h).

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <vector>

// One text wrapped as an object (item data of lists and choice boxes).
class TStringObject {
public:
  explicit TStringObject(QString v = {}) : val(std::move(v)) {}
  QString val;
};

class TStringPair {
public:
  TStringPair(QString v1 = {}, QString v2 = {}) : val1(std::move(v1)), val2(std::move(v2)) {}
  QString val1;
  QString val2;
};

using TStringPairList = std::vector<std::unique_ptr<TStringPair>>;

class TStringScoredPair {
public:
  TStringScoredPair(int s = 0, QString v = {}) : score(s), val(std::move(v)) {}
  int score;
  QString val;
};

// A list of ranked texts; callers fill it and then sort it with Comparer
// (score ascending, then val by code unit). Owning, like every list here.
class TStringScoredPairList : public std::vector<std::unique_ptr<TStringScoredPair>> {
public:
  static bool Comparer(const std::unique_ptr<TStringScoredPair>& a,
                       const std::unique_ptr<TStringScoredPair>& b);
  void sort();
  bool containsValue(const QString& val) const;
};

using TStringList2 = std::vector<QStringList>;

class TStringUtils {
public:
  TStringUtils() = delete;

  // ---- Dates and times ------------------------------------------------------
  // Writes dt with a pattern (tokens YYYY YY MM mmm DD ddd hh nn ss zzz).
  static QString formatDateTime(const QString& pattern, TDateTime dt,
                                const TFormatSettings& settings);
  static QString myDateToStr(TDateTime dt, const TFormatSettings& settings);
  static QString myDatetimeToStr(TDateTime dt, const TFormatSettings& settings);
  // Reads a date (and optional time) written with the settings' long date
  // format, a blank and the long time format; raises EConvertError.
  static TDateTime myStrToDatetime(const QString& text, const TFormatSettings& settings);
  // "YYYY-MM-DDThh:nn:ssZ" (or with ".zzz") in UTC of a local date-time; the
  // zone offset is the one valid at that instant.
  static QString getZuluTime(TDateTime localDateTime, bool withCS);
  // The same for a date-time on the wall clock of the given zone.
  static QString getZuluTime(TDateTime localDateTime, bool withCS, const QTimeZone& zone);
  static TDateTime myVarToDate(const QString& myDate);
  static QString autoCompleteDate(const QString& text);
  static void setShortNames(TFormatSettings& settings, const QString& language);
  static QString getDiffInSecs(TDateTime date1, TDateTime date2);
  static QString getDiffInMinSecs(TDateTime date1, TDateTime date2);

  // ---- Durations ------------------------------------------------------------
  static QString getDurationStr(double duration, bool shortenDisplay, bool displayCS,
                                bool forceCS);
  static QString getDurationStrNeg(double duration, bool shortenDisplay, bool displayCS,
                                   bool forceCS);
  static QString getDurationStrX(double duration);
  static QString getInMinSecs(int seconds);
  static QString getInMinSecsPlusMinusRevert(int seconds);
  static QString getInHourMinSecs(int seconds);
  static int parseDurationStr(const QString& str);
  static int getDurationSeconds(const QString& value);
  static int parseRunNumber(const QString& value);
  static double timeEditToDouble(const QString& value);
  static bool isDurationOrEmpty(const QString& text);

  // ---- Numbers to text --------------------------------------------------------
  static QString IntToStr2(int value);
  static QString IntToStr3(int value);
  static QString IntToStr4(int value);
  static QString IntToStrX(int value, int len);
  static QString minLength(const QString& text, int len);
  static QString IntToStrPlusMinus(int value);
  static QString IntToStrFormated(qint64 value);
  static QString FloatToStrX(double value, int len, const TFormatSettings& settings);
  static QString formatShortDouble(double value, const TFormatSettings& settings);
  static QString formatShortDoubleLatLon(double value, const TFormatSettings& settings);
  static QString BoolToStr(bool value);
  static QString myBoolToStr(bool value);
  static QString getDistanceStr(double distance, const TFormatSettings& settings);
  static QString getFileSizeString(qint64 count, int commaCount);
  static QString getFileSizeStringExt(qint64 count, int commaCount);
  static QString getFileSizeStringExt2(qint64 count, int commaCount);

  // ---- Text to numbers ----------------------------------------------------------
  // Strict conversions: optional leading blanks, sign, digits; else EConvertError.
  static int strToInt(const QString& text);
  static qint64 strToInt64(const QString& text);
  static double strToFloat(const QString& text, const TFormatSettings& settings);
  static int myStrToInt(const QString& value, int defaultValue);
  static int myStrToInt2(const QString& value);
  static int myStrToIntWithFactor(const QString& value, int defaultValue, float factor,
                                  const TFormatSettings& settings);
  static int getNumber(const QString& text);
  static double getNumberFloat(const QString& text, const TFormatSettings& settings);
  static int getIntNumber(const QString& text);
  static int getIntegerProperty(const QStringList& list, const QString& name, int defaultVal);
  static bool hasIntNumber(const QString& text);
  static bool isNumber(const QString& text);
  static bool isIntNumber(const QString& text);
  static bool isIntNumberOrEmpty(const QString& text);
  static bool isIntNumberNeg(const QString& text);
  static bool isFloatNumber(const QString& text);
  static bool isPercentNumber(const QString& text);
};
