/*
 * Turns list indexes, typed text and stored numbers into one another, keeping no state between
 * calls. The choice lists are fixed arrays read through two templates: indexIn finds a text's
 * position and valueAt goes back, with -1 and an empty text standing for no choice. Functions
 * returning an optional leave it empty for text they can't read, which stays distinct from the
 * value given for an empty text. cleanedHeightText rewrites feet and inches as one plain number,
 * the form that scaledNumber multiplies.
 */
#include "app/connections/profile_values.h"

#include "app/display/unit_texts.h"
#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <limits>

namespace TProfileValues {

namespace {

constexpr std::array<const char*, 3> kGenders{"M", "F", "D"};
// The positions are fixed by other code: kRoadIndex is 1 and usesNoTrainer tests 3 to 6, so a new
// type may only go at the end.
constexpr std::array<const char*, 8> kTypes{"MTB",  "Road", "Triathlon", "Rower",
                                            "Swim", "Kayak", "Ski",      "Run"};
constexpr std::array<const char*, 2> kLevels{"Beginner", "Advanced"};
constexpr std::array<const char*, 3> kFocus{"Short", "Middle", "Long"};
constexpr int kRoadIndex = 1;

template <size_t N>
int indexIn(const std::array<const char*, N>& values, const QString& value) {
  for (size_t i = 0; i < N; ++i)
    if (value == QLatin1String(values[i])) return int(i);
  return -1;
}

template <size_t N>
QString valueAt(const std::array<const char*, N>& values, int index) {
  return index >= 0 && index < int(N) ? QString::fromLatin1(values[size_t(index)]) : QString();
}

bool isBikeType(const QString& type) {
  return type == "Road" || type == "Triathlon" || type == "MTB";
}

bool allDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A non-negative decimal number with "." or "," as mark; none otherwise.
std::optional<double> decimalNumber(const QString& text) {
  if (text.isEmpty()) return 0.0;
  QString t = text;
  t.replace(',', '.');
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

}  // namespace

int genderIndex(const QString& gender) { return indexIn(kGenders, gender); }
QString genderValue(int index) { return valueAt(kGenders, index); }

int typeIndex(const QString& typeStr) {
  const int index = indexIn(kTypes, typeStr);
  return index < 0 ? kRoadIndex : index;
}

QString typeValue(int index) {
  const QString value = valueAt(kTypes, index);
  return value.isEmpty() ? QStringLiteral("Road") : value;
}

bool usesNoTrainer(int typeIndex) { return typeIndex >= 3 && typeIndex <= 6; }

int levelIndex(const QString& level) { return indexIn(kLevels, level); }
QString levelValue(int index) { return valueAt(kLevels, index); }
int focusIndex(const QString& focus) { return indexIn(kFocus, focus); }
QString focusValue(int index) { return valueAt(kFocus, index); }

bool compatibleRiders(const QString& typeA, const QString& typeB, bool phoneMode) {
  if (phoneMode) return false;
  const bool bikeA = isBikeType(typeA), bikeB = isBikeType(typeB);
  // From here on both are bikes or neither is, so bikeA speaks for both: MTB with Road passes,
  // Swim with Run needs equal texts and fails.
  if (bikeA != bikeB) return false;
  return bikeA || typeA == typeB;
}

TNamedProduct parseProductId(const QString& text) {
  const int at = text.indexOf("[PID:");
  if (at < 0) return {text, std::nullopt};
  // Everything after the marker is taken, less any "]": "Rider [PID:42]" leaves 42, while text
  // behind the bracket stays in and makes the check below fail.
  const QString digits = text.mid(at + 5).remove(']');
  bool ok = false;
  const int id = digits.toInt(&ok);
  // toInt would let a sign or blanks through, which allDigits refuses; ok catches digits too large
  // for an int.
  if (!allDigits(digits) || !ok) return {text, std::nullopt};
  return {text.left(at).trimmed(), id};
}

std::optional<int> scaledNumber(const QString& text, float factor,
                                const TFormatSettings& formats) {
  if (text.trimmed().isEmpty()) return 0;
  constexpr int kFailed = std::numeric_limits<int>::min();
  const int value = TStringUtils::myStrToIntWithFactor(text.trimmed(), kFailed, factor, formats);
  if (value == kFailed) return std::nullopt;
  return value;
}

std::optional<int> heightMillimetres(const QString& text, bool metric,
                                     const TFormatSettings& formats) {
  return scaledNumber(text, metric ? 10.0f : 25.4f, formats);
}

QString cleanedHeightText(const QString& text, bool metric) {
  QString t = text;
  t.remove(' ');
  const int quote = t.indexOf('"');
  if (quote < 0) return t;
  // Feet before the mark, inches after it: 5"11 is 71 inches, not 5.11 feet.
  const std::optional<double> feet = decimalNumber(t.left(quote));
  const std::optional<double> inches = decimalNumber(t.mid(quote + 1));
  if (!feet || !inches || t.left(quote).isEmpty()) return t;
  // 5"11 gives 5 * 12 + 11 = 71, and in metric 71 * 2.54 = 180.34, shown as 180. Text without feet
  // was left alone above, though decimalNumber reads an empty part as 0.
  const double total = *feet * 12 + *inches;
  return QString::number(TIntegerUtils::roundEven(metric ? total * 2.54 : total));
}

std::optional<int> paceSeconds(const QString& text) {
  if (text.isEmpty()) return -1;
  if (!TStringUtils::isDurationOrEmpty(text)) return std::nullopt;
  const int colon = text.indexOf(':');
  // Without a colon no minutes are parsed, so okMinutes starts true, and mid(0) takes the whole
  // text as seconds: "4:30" and "270" both give 270.
  bool okMinutes = true, okSeconds = false;
  const int minutes = colon < 0 ? 0 : text.left(colon).toInt(&okMinutes);
  const int seconds = text.mid(colon + 1).toInt(&okSeconds);
  if (!okMinutes || !okSeconds || minutes > 100000) return std::nullopt;
  return minutes * 60 + seconds;
}

int paceSecondsPerKm(int typedSeconds, bool metric) {
  if (metric || typedSeconds <= 0) return typedSeconds;
  // 480 seconds per mile, at about 1.609 km to the mile, become 298 per kilometre. The -1 for an
  // empty edit and 0 pass unchanged above.
  return TIntegerUtils::roundEven(typedSeconds / TUnitTexts::kKmPerMile);
}

std::optional<TDateTime> birthday(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0.0;
  for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy"}) {
    const QDate date = QDate::fromString(t, QLatin1String(format));
    if (date.isValid()) return TDateTimeUtils::encodeDate(date.year(), date.month(), date.day());
  }
  return std::nullopt;
}

QString birthdayText(TDateTime date) {
  if (date <= 0) return {};
  return TDateTimeUtils::toQDateTime(date).date().toString("yyyy-MM-dd");
}

QString bmiText(int weightTenths, int heightMillimetres, const TFormatSettings& formats) {
  if (weightTenths <= 0 || heightMillimetres <= 0) return {};
  const double metres = heightMillimetres / 1000.0;
  const double bmi = (weightTenths / 10.0) / (metres * metres);
  struct TCategory {
    double below;
    int text;
    const char* defaultText;
  };
  // Bounds are exclusive and ascending, so the first match wins: 700 tenths and 1750 mm give 70 /
  // 3.0625 = 22.86, normal weight, while exactly 25 counts as overweight.
  static constexpr TCategory kCategories[] = {
      {18.5, 1441, "(underweight, WHO [2008])"},
      {25, 1442, "(normal weight, WHO [2008])"},
      {30, 1443, "(overweight, WHO [2008])"},
      {35, 1444, "(very overweight (Adipositas Grad I), WHO [2008])"},
      {40, 1445, "(very strong overweight (Adipositas Grad II), WHO [2008])"},
      {std::numeric_limits<double>::infinity(), 1446,
       "(extremely overweight (Adipositas Grad III), WHO [2008])"}};
  for (const TCategory& c : kCategories)
    if (bmi < c.below)
      return TStringUtils::FloatToStrX(bmi, 0, formats) + " " + translation::get(c.text, c.defaultText);
  return {};
}

}  // namespace TProfileValues
