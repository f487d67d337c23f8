#pragma once
// Text helpers shared by every part of the application: the binding text forms
// of dates, durations, numbers, file sizes and distances; string lists and
// separated texts; XML and JSON escaping; file names and stored paths; checks,
// random texts and signatures; facts about the machine (the clipboard is
// TClipboard, ui/clipboard.h).
//
// All functions are static, keep no state and may run on any thread.
// Functions documented to raise throw EConvertError
// (foundation/convert_error.h).

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QByteArray>
#include <QLocale>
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
  // Room for the characters of any short number.
  static constexpr int kShortDoubleRoom = 400;
  // The same text as characters into out (room for kShortDoubleRoom): its
  // length; 0 when only formatShortDouble writes it (a decimal separator
  // other than ".", a value that is not finite). A filled TCX gap writes one
  // a second.
  static int formatShortDoubleChars(double value, const TFormatSettings& settings, char* out);
  // The number formatShortDouble writes, as a number: value rounded to three
  // decimals, half away from zero on its shortest decimal form.
  static double shortDoubleValue(double value);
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
  // The same for part of a text (a field of a record), without a copy.
  static int strToInt(QStringView text);
  static qint64 strToInt64(QStringView text);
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

  // ---- String lists and separated texts ---------------------------------------
  // Parts of value split at every sep (empty parts kept); none for empty value.
  static QStringList getTStringList(const QString& value, const QString& sep);
  static QString listToString(const QStringList& list, const QString& separator);
  static bool listContains(const QStringList& list, const QString& code);
  // True when an entry occurs inside code.
  static bool listContainsKey(const QStringList& list, const QString& code);
  // True when code occurs inside an entry.
  static bool listContainsString(const QStringList& list, const QString& code);
  static int indexOfSubstring(const QStringList& list, const QString& subString);
  // First entry that contains value or is contained in it (empty matches
  // only empty); -1 when none.
  static int unsortedListIndex(const QStringList& list, const QString& value);
  // Adds value unless unsortedListIndex finds it; that index, or -1 when added.
  static int addNew(QStringList& list, const QString& value);
  // addNew for every part of value; how many parts were already present.
  static int addAllNew(QStringList& list, const QString& value, const QString& sep);
  // Removes the item part from a ","-separated list.
  static QString removePart(const QString& value, const QString& part);
  // Sets item replacePos (from 0) of a "/"-separated list, adding empty items.
  static QString replaceItem(const QString& allItems, const QString& value, int replacePos);
  // Non-overlapping occurrences; 0 for an empty substring.
  static int getSubstringCount(const QString& substring, const QString& value);
  // Position (from 1) of the last occurrence of a one-character substr; 0 if none.
  static int rPos(const QString& substr, const QString& str);

  // ---- Markup and JSON text ----------------------------------------------------------
  // Numeric character references for markup and accented characters; control
  // characters XML 1.0 forbids are dropped.
  static QString replaceSpecialCharactersForXML(const QString& str);
  // Decodes "&#N;" and the five named references in one pass.
  static QString replaceSpecialCharactersFromXML(const QString& str);
  // Safe inside a JSON string: "\" to "/", quote escaped, brackets and braces
  // to parentheses, control characters escaped.
  static QString replaceSpecialCharactersForJson(const QString& value);
  // Repairs German letters of UTF-8 text that was read as windows-1252.
  static QString fixXMLContent(const QString& content);
  // Single-line XML reading; "null" when not found.
  static QString getXMLValue(const QString& line);
  static QString getXMLAttr(const QString& line, const QString& attr);
  static QString getXMLLangAttr(const QString& line, const QString& lang);
  // Splits the XML text in lineList's first entry into one element a line.
  static void prettyXML(QStringList& lineList);
  // prettyXML, then indents nested lines by two blanks a level.
  static void prettyXMLFull(QStringList& lineList);
  // Normalises a workout file's text for comparing two versions of it.
  static QString prepareForSptxCompare(const QString& value);

  // ---- File names ---------------------------------------------------------------------
  static QString getStringForFilenameX(const QString& value);
  static QString getStringForFilename(const QString& value);
  static QString removeNotValidCharacters(const QString& value, const QString& validChars);
  // The stored form of a path, with "{appPath}\" and "{programData}\".
  static QString getSaveFilename(const QString& filename, const QString& appPath,
                                 const QString& appPathRef, const QString& externalDevice1,
                                 const QString& externalDevice2);

  // ---- Checks, random texts and signatures ------------------------------------------
  // Logs the reason of every rejection (info).
  static bool isValidEmailAddress(const QString& mail);
  static bool checkForLowercaseUppercaseNumber(const QString& str);
  static bool isBike(const QString& typeStr);
  // Drawn uniformly from "0"-"9", "a"-"z" with a cryptographic generator.
  static QString getRandomString(int len);
  // Drawn uniformly from the 66 unreserved characters of RFC 7636.
  static QString getRandomCodeVerifier(int len);
  // Base64 of HMAC-SHA1(key, signatureBase), texts as UTF-8.
  static QString generateSignature(const QString& signatureBase, const QString& key);
  // "0A 1B FF".
  static QString BytesToString(const QByteArray& bytes);
  static QString byteDynArrayToString(const QByteArray& bytes);

  // ---- System information --------------------------------------------
  // The host name; raises std::runtime_error "Computer name not detected".
  static QString getComputerName();
  // The two-letter ISO 3166 code of the user's locale (of locale when given).
  static QString getCountryCode();
  static QString getCountryCode(const QLocale& locale);
  // Empty on this system (no Windows release).
  static QString getWindowsBuild();
  // The first IPv4 address of an interface that is up and not loopback.
  static QString getLocalIPAddress();
  static int getNumberOfThreads();
  enum TOSArchitecture { arIntelX86, arIntelX64, arARM32, arARM64 };
  enum TOSPlatform { pfWindows, pfMacOS, pfiOS, pfAndroid, pfWinRT, pfLinux };
  static QString OSArchitectureToStr(int architecture);
  static QString OSPlatformToStr(int platform);
  static bool isDarkmodeOn(const QString& usedStyle);
  // The device model text: empty on a desktop.
  static QString getDeviceDetails();
  static bool getSlowHardware();
  // The slow-hardware rule on a model text ("iPad5,1" is slow, "iPad7,1" not).
  static bool isSlowHardwareModel(const QString& model);
  static bool isChromeOS();
  static bool isHarmonyOS();
  static bool isFireOS();
  static QString getLineFeed();
};
