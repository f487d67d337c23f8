// Dates, durations and numbers: the binding text forms.
#include "foundation/string_utils.h"

#include "foundation/convert_error.h"
#include "foundation/mlog.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Round to the nearest integer, halves to the even neighbour.
qint64 roundEven(double value) { return static_cast<qint64>(std::nearbyint(value)); }

// The decimal digit of a fraction at a given scale, cut (not rounded). A tiny
// allowance keeps binary noise (0.7 stored as 0.69999...) from losing a digit.
int cutFraction(double fraction, int scale) {
  const int digit = static_cast<int>(std::floor(fraction * scale + 1e-7));
  return std::clamp(digit, 0, scale - 1);
}

QString two(int v) { return QString::number(v).rightJustified(2, '0'); }

// Appends QString::number(v).rightJustified(width, '0') to out, without a
// text of its own for a value of no sign.
void appendPadded(QString& out, int v, int width) {
  if (v < 0) {
    out += QString::number(v).rightJustified(width, '0');
    return;
  }
  char digits[16];
  char* const end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (end - at < width && at > digits) *--at = '0';
  out += QLatin1StringView(at, end - at);
}

QString nameOr(const QStringList& names, int index, const QString& fallback) {
  return index >= 0 && index < names.size() ? names[index] : fallback;
}

const QStringList kEnglishMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const QStringList kEnglishDays{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

QString withSeparators(const QString& fixed, const TFormatSettings& settings, bool group) {
  QString sign;
  QString digits = fixed;
  if (digits.startsWith('-')) {
    sign = "-";
    digits.remove(0, 1);
  }
  const int dot = digits.indexOf('.');
  QString whole = dot >= 0 ? digits.left(dot) : digits;
  const QString fraction = dot >= 0 ? digits.mid(dot + 1) : QString();
  if (group) {
    for (int pos = whole.size() - 3; pos > 0; pos -= 3) whole.insert(pos, settings.thousandSeparator);
  }
  QString result = sign + whole;
  if (dot >= 0) result += settings.decimalSeparator + fraction;
  // No "-0.0": a minus before nothing but zeros and separators goes.
  const bool negativeZero = result.startsWith('-') &&
                            std::none_of(result.cbegin() + 1, result.cend(),
                                         [](QChar c) { return c >= '1' && c <= '9'; });
  if (negativeZero) result.remove(0, 1);
  return result;
}

// The shortest fixed-point text that reads back as magnitude (finite, not
// negative) into [first, last), as QString::number(magnitude, 'f',
// QLocale::FloatingPointShortest) gives it; its end, or nullptr when it does
// not fit. Below 1e15 std::to_chars gives those digits itself; above, it
// writes the exact binary value's digits where Qt writes the shortest
// digits followed by zeros, so the shortest scientific digits are placed
// (a stored distance of 1e300 is written with 301 digits).
char* shortestFixedChars(double magnitude, char* first, char* last) {
  if (magnitude < 1e15) {
    const auto fixed = std::to_chars(first, last, magnitude, std::chars_format::fixed);
    return fixed.ec == std::errc() ? fixed.ptr : nullptr;
  }
  char scientific[32];  // "d.dddddddddddddddde+ddd"
  const auto end = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                 std::chars_format::scientific);
  if (end.ec != std::errc()) return nullptr;
  char* e = std::find(scientific, end.ptr, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end.ptr, exponent);
  char digits[24];
  int count = 0;
  for (const char* c = scientific; c != e; ++c)
    if (*c != '.') digits[count++] = *c;
  const int whole = exponent + 1;  // at least 16 for 1e15 and more
  if (last - first < whole + count + 1) return nullptr;
  char* out = std::copy_n(digits, std::min(count, whole), first);
  if (whole > count) out = static_cast<char*>(std::memset(out, '0', std::size_t(whole - count))) + (whole - count);
  if (count > whole) {
    *out++ = '.';
    for (int i = whole; i < count; ++i) *out++ = digits[i];
  }
  return out;
}

QString shortestFixed(double value) {
  if (std::isfinite(value)) {
    char text[400];
    if (char* end = shortestFixedChars(value, text, text + sizeof text))
      return QString::fromLatin1(text, end - text);
  }
  return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// A fixed-point text with exactly `decimals` decimals, rounded half away
// from zero on the shortest decimal form of the value (the digits a user sees
// and types), so 1.0005 gives 1.001 and 0.25 gives 0.3, not the result of the
// binary value just below.
QString fixedDecimals(double value, int decimals) {
  QString digits = shortestFixed(std::fabs(value));
  int dot = static_cast<int>(digits.indexOf('.'));
  if (dot < 0) {
    dot = static_cast<int>(digits.size());
    digits += '.';
  }
  digits += QString(decimals + 1, '0');  // room for the rounding digit
  const bool up = digits[dot + decimals + 1] >= '5';
  digits.truncate(decimals > 0 ? dot + decimals + 1 : dot);
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
      if (digits[i] == '.') continue;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        digits[i] = QChar(digits[i].unicode() + 1);
        break;
      }
    }
    if (i < 0) digits.prepend('1');
  }
  return (value < 0 ? "-" : "") + digits;
}

// Number format with one decimal after rounding to four decimals.
QString numberOneDecimal(double value, const TFormatSettings& settings) {
  const double rounded = std::nearbyint(value * 10000.0) / 10000.0;
  return withSeparators(fixedDecimals(rounded, 1), settings, true);
}

// shortDouble with "." as the decimal separator, in a buffer of characters:
// the same digits, rounding and trimming as the texts below, without a
// string per step (a route writes three such numbers per point). False for
// values it leaves to them (not finite, or a text that does not fit): the
// text lies in [first, last) of text.
bool shortDoubleCharsWithDot(double value, int decimals, char (&text)[TStringUtils::kShortDoubleRoom],
                             char*& first, char*& last) {
  const double magnitude = std::fabs(value);
  if (!std::isfinite(value) || decimals < 0 || decimals > 20) return false;
  char* digits = text + 2;  // room for a carry into a new first digit and a minus
  char* end = shortestFixedChars(magnitude, digits, text + sizeof text - 32);
  if (!end) return false;
  // A large value has hundreds of digits: searched by the library.
  const auto find = [](char* from, char* to, char c) {
    void* at = std::memchr(from, c, std::size_t(to - from));
    return at ? static_cast<char*>(at) : to;
  };
  char* dot = find(digits, end, '.');
  if (dot == end) *end++ = '.';
  for (int i = 0; i <= decimals; ++i) *end++ = '0';  // room for the rounding digit
  const bool up = dot[decimals + 1] >= '5';
  end = decimals > 0 ? dot + decimals + 1 : dot;
  if (up) {
    char* at = end - 1;
    for (; at >= digits; --at) {
      if (*at == '.') continue;
      if (*at != '9') {
        ++*at;
        break;
      }
      *at = '0';
    }
    if (at < digits) *--digits = '1';
  }
  // Trailing zeros of the decimals go, and a dot with none left.
  if (find(digits, end, '.') != end) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  // No "-0": a minus before nothing but zeros goes.
  const bool negative = value < 0 && std::any_of(digits, end, [](char c) { return c >= '1' && c <= '9'; });
  if (negative) *--digits = '-';
  first = digits;
  last = end;
  return true;
}

bool shortDoubleWithDot(double value, int decimals, QString& result) {
  char text[TStringUtils::kShortDoubleRoom];
  char *first = nullptr, *last = nullptr;
  if (!shortDoubleCharsWithDot(value, decimals, text, first, last)) return false;
  result = QString::fromLatin1(first, last - first);
  return true;
}

QString shortDouble(double value, int decimals, const TFormatSettings& settings) {
  if (QString fast; settings.decimalSeparator == QLatin1Char('.') && shortDoubleWithDot(value, decimals, fast))
    return fast;
  QString text = withSeparators(fixedDecimals(value, decimals), settings, false);
  // With another decimal separator the text keeps all its decimals (1,500).
  if (text.contains('.')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
  }
  if (text == "-0") text = "0";
  return text;
}

EConvertError notInteger(const QString& text) {
  return EConvertError("'" + text + "' is not a valid integer value");
}

// Strict integer reading: blanks in front, optional sign, ASCII digits
// only, and one line feed at the very end at most (the files' readers
// always took that). Checked by hand: the journal and training readers call
// this for every field, and a regular expression match dominated them.
qint64 strictInteger(QStringView text, qint64 lowest, qint64 highest) {
  qsizetype end = text.size();
  if (end > 0 && text[end - 1] == u'\n') --end;
  qsizetype from = 0;
  while (from < end && text[from] == u' ') ++from;
  qsizetype i = from;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) ++i;
  const qsizetype digits = i;
  while (i < end && text[i] >= u'0' && text[i] <= u'9') ++i;
  if (i == digits || i != end) throw notInteger(text.toString());
  bool ok = false;
  const qint64 value = text.sliced(from, end - from).toLongLong(&ok);
  if (!ok || value < lowest || value > highest) throw notInteger(text.toString());
  return value;
}

QString keepOnly(const QString& text, const QString& allowed) {
  QString result;
  for (QChar c : text)
    if (allowed.contains(c)) result += c;
  return result;
}

bool allAsciiDigits(const QString& text) {
  for (QChar c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The ASCII digits at the front of text, at least one and at most most, as a
// number; the digits are taken off text. False when there is none.
bool takeDigits(QStringView& text, qsizetype most, int& value, qsizetype* taken = nullptr) {
  qsizetype n = 0;
  value = 0;
  while (n < most && n < text.size() && text[n] >= u'0' && text[n] <= u'9')
    value = value * 10 + (text[n++].unicode() - u'0');
  if (taken) *taken = n;
  text = text.sliced(n);
  return n > 0;
}

// A time of day "h:m", "h:m:s" or "h:m:s.f" (or ",f"): one or two digits
// for hours, minutes and seconds, one to three for the fraction, which is
// read as thousandths ("5" is 500 ms). Only the range of each field's digits
// is checked here. Read by hand: the library reads a stamp of every workout.
bool readClock(QStringView text, int& h, int& mi, int& s, int& ms) {
  if (!takeDigits(text, 2, h) || !text.startsWith(u':')) return false;
  text = text.sliced(1);
  if (!takeDigits(text, 2, mi)) return false;
  if (text.isEmpty()) return true;
  if (!text.startsWith(u':')) return false;
  text = text.sliced(1);
  if (!takeDigits(text, 2, s)) return false;
  if (text.isEmpty()) return true;
  if (!text.startsWith(u'.') && !text.startsWith(u',')) return false;
  text = text.sliced(1);
  qsizetype digits = 0;
  if (!takeDigits(text, 3, ms, &digits) || !text.isEmpty()) return false;
  for (; digits < 3; ++digits) ms *= 10;
  return true;
}

// Reads a date (and optional time) whose date part follows pattern's order of
// day, month and year with the given separator.
bool readDate(const QString& text, const TFormatSettings& settings, TDateTime& result) {
  const QString trimmed = text.trimmed();
  const int blank = trimmed.indexOf(' ');
  const QString datePart = blank >= 0 ? trimmed.left(blank) : trimmed;
  const QString timePart = blank >= 0 ? trimmed.mid(blank + 1).trimmed() : QString();
  const QStringList parts = datePart.split(settings.dateSeparator);
  if (parts.size() != 3) return false;
  // Order of the fields in the pattern.
  const QString pattern = settings.shortDateFormat.toUpper();
  const int posD = pattern.indexOf('D');
  const int posM = pattern.indexOf('M');
  const int posY = pattern.indexOf('Y');
  if (posD < 0 || posM < 0 || posY < 0) return false;
  QList<std::pair<int, char>> order{{posD, 'D'}, {posM, 'M'}, {posY, 'Y'}};
  std::sort(order.begin(), order.end());
  int day = 0, month = 0, year = 0;
  for (int i = 0; i < 3; ++i) {
    if (parts[i].isEmpty() || parts[i].size() > 4 || !allAsciiDigits(parts[i])) return false;
    const int v = parts[i].toInt();
    switch (order[i].second) {
      case 'D': day = v; break;
      case 'M': month = v; break;
      default: year = parts[i].size() <= 2 ? 2000 + v : v; break;
    }
  }
  if (!QDate::isValid(year, month, day)) return false;
  double time = 0;
  if (!timePart.isEmpty()) {
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!readClock(timePart, h, mi, s, ms)) return false;
    if (h > 23 || mi > 59 || s > 59) return false;
    time = ((h * 60.0 + mi) * 60.0 + s + ms / 1000.0) / 86400.0;
  }
  result = TDateTimeUtils::encodeDate(year, month, day) + time;
  return true;
}

// The stamps the program writes with its own formats ("2026-12-16 07:30",
// and "2026-12-16 07:30:15.250" in the journal and the training file), read
// in place: the library reads the last save of every workout, a rebuilt
// ride every sample's and point's time. Any other text, and a date or time
// out of range, is left to readDate.
bool readOwnStamp(const QString& text, const TFormatSettings& settings, TDateTime& result) {
  const bool withSeconds = text.size() == 23;
  if ((text.size() != 16 && !withSeconds) || settings.dateSeparator != u'-' ||
      settings.shortDateFormat != QLatin1String("YYYY-MM-DD"))
    return false;
  if (text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':') return false;
  if (withSeconds && (text[16] != u':' || text[19] != u'.')) return false;
  const auto number = [&text](int from, int digits, int& value) {
    value = 0;
    for (int i = from; i < from + digits; ++i) {
      const char16_t c = text[i].unicode();
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
    }
    return true;
  };
  int year = 0, month = 0, day = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, h) ||
      !number(14, 2, mi))
    return false;
  if (withSeconds && (!number(17, 2, s) || !number(20, 3, ms))) return false;
  if (!QDate::isValid(year, month, day) || h > 23 || mi > 59 || s > 59) return false;
  result = TDateTimeUtils::encodeDate(year, month, day) +
           ((h * 60.0 + mi) * 60.0 + s + ms / 1000.0) / 86400.0;
  return true;
}

}  // namespace

// ---- Dates and times ---------------------------------------------------------

QString TStringUtils::formatDateTime(const QString& pattern, TDateTime dt,
                                     const TFormatSettings& settings) {
  // The fields as they stand, rounded to the millisecond: a local QDateTime
  // would look up the zone's offset, which a text does not show.
  const QDate date = QDate(1899, 12, 30).addDays(TDateTimeUtils::wholeDays(dt));
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(TDateTimeUtils::msecOfDay(dt)));
  QString out;
  out.reserve(pattern.size() + 8);
  bool afterHour = false;
  int i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    const QChar lower = c.toLower();
    if (c == '"' || c == '\'') {  // quoted text is copied
      const int end = pattern.indexOf(c, i + 1);
      const int stop = end < 0 ? pattern.size() : end;
      out += QStringView(pattern).mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    int run = 1;
    while (i + run < pattern.size() && pattern[i + run].toLower() == lower) ++run;
    if (lower == 'y') {
      appendPadded(out, run <= 2 ? date.year() % 100 : date.year(), run <= 2 ? 2 : 4);
    } else if (lower == 'm' && run <= 2 && afterHour) {
      appendPadded(out, time.minute(), run);
      afterHour = false;
    } else if (lower == 'm') {
      if (run <= 2) appendPadded(out, date.month(), run);
      else out += nameOr(settings.shortMonthNames, date.month() - 1, kEnglishMonths[date.month() - 1]);
    } else if (lower == 'd') {
      if (run <= 2) appendPadded(out, date.day(), run);
      else out += nameOr(settings.shortDayNames, date.dayOfWeek() % 7, kEnglishDays[date.dayOfWeek() % 7]);
    } else if (lower == 'h') {
      appendPadded(out, time.hour(), run == 1 ? 1 : 2);
      afterHour = true;
      i += run;
      continue;
    } else if (lower == 'n') {
      appendPadded(out, time.minute(), run == 1 ? 1 : 2);
    } else if (lower == 's') {
      appendPadded(out, time.second(), run == 1 ? 1 : 2);
    } else if (lower == 'z') {
      appendPadded(out, time.msec(), run >= 3 ? 3 : 1);
    } else if (c == '/') {
      for (int k = 0; k < run; ++k) out += settings.dateSeparator;
    } else if (c == ':') {
      for (int k = 0; k < run; ++k) out += settings.timeSeparator;
    } else {
      out += QStringView(pattern).mid(i, run);
      i += run;
      continue;  // separators keep the hour context ("hh:mm")
    }
    if (lower != 'm' && lower.isLetter()) afterHour = false;
    i += run;
  }
  return out;
}

QString TStringUtils::myDateToStr(TDateTime dt, const TFormatSettings& settings) {
  return formatDateTime(settings.longDateFormat, dt, settings);
}

QString TStringUtils::myDatetimeToStr(TDateTime dt, const TFormatSettings& settings) {
  return formatDateTime(settings.longDateFormat + ' ' + settings.longTimeFormat, dt, settings);
}

TDateTime TStringUtils::myStrToDatetime(const QString& text, const TFormatSettings& settings) {
  TDateTime result = 0;
  if (readOwnStamp(text, settings, result)) return result;
  if (!readDate(text, settings, result)) throw EConvertError("'" + text + "' is not a valid date");
  return result;
}

namespace {

QString zuluText(const QDateTime& utc, bool withCS) {
  QString text = utc.toString("yyyy-MM-ddTHH:mm:ss");
  if (withCS) text += "." + TStringUtils::IntToStr3(utc.time().msec());
  return text + "Z";
}

// The instant of a wall-clock time built by make (local time or a zone). A
// time in the spring-forward gap does not exist on that clock; it is read
// with the offset in force before the change, which maps it forward as far
// as the clock jumped (02:30 in a one-hour gap is 03:30 after it), so stamps
// computed by adding seconds to an earlier wall time stay in order.
template <typename TMake>
QDateTime wallTimeToUtc(TDateTime localDateTime, TMake make) {
  const QDateTime wall = TDateTimeUtils::toQDateTime(localDateTime);
  const QDateTime instant = make(wall.date(), wall.time());
  if (instant.isValid()) return instant.toUTC();
  // Changes lie months apart: the same wall time a day earlier has the
  // offset in force before this one.
  const int offsetBefore = make(wall.date().addDays(-1), wall.time()).offsetFromUtc();
  return QDateTime(wall.date(), wall.time(), Qt::UTC).addSecs(-offsetBefore);
}

}  // namespace

QString TStringUtils::getZuluTime(TDateTime localDateTime, bool withCS) {
  // The process's local time: the C library applies the zone's rules valid
  // at that instant. Cheaper than building a time-zone object per call, and
  // the exports call this for every point of a ride.
  return zuluText(wallTimeToUtc(localDateTime,
                                [](QDate date, QTime time) {
                                  return QDateTime(date, time, Qt::LocalTime);
                                }),
                  withCS);
}

QString TStringUtils::getZuluTime(TDateTime localDateTime, bool withCS, const QTimeZone& zone) {
  return zuluText(wallTimeToUtc(localDateTime,
                                [&zone](QDate date, QTime time) {
                                  return QDateTime(date, time, zone);
                                }),
                  withCS);
}

TDateTime TStringUtils::myVarToDate(const QString& myDate) {
  TFormatSettings settings = TFormatSettings::fromLocale(QLocale());
  settings.dateSeparator = '.';
  settings.shortDateFormat = "DD.MM.YYYY";
  settings.longDateFormat = "DD.MM.YYYY";
  QString text = myDate;
  for (int m = 0; m < 12; ++m) {
    const QString name = " " + kEnglishMonths[m] + " ";
    const int pos = text.indexOf(name);
    if (pos >= 0) text.replace(pos, name.size(), "." + two(m + 1) + ".");
  }
  TDateTime result = 0;
  if (readDate(text, settings, result)) return result;
  // General conversion under the user's locale, then ISO 8601.
  const TFormatSettings user = TFormatSettings::fromLocale(QLocale());
  if (readDate(myDate, user, result)) return result;
  const QDateTime iso = QDateTime::fromString(myDate.trimmed(), Qt::ISODateWithMs);
  if (iso.isValid()) return TDateTimeUtils::fromQDateTime(iso.toLocalTime());
  const QDate isoDate = QDate::fromString(myDate.trimmed(), Qt::ISODate);
  if (isoDate.isValid()) return TDateTimeUtils::encodeDate(isoDate.year(), isoDate.month(), isoDate.day());
  throw EConvertError("'" + myDate + "' is not a valid date");
}

QString TStringUtils::autoCompleteDate(const QString& text) {
  if (text.contains('/')) return text;
  if ((text.size() == 6 || text.size() == 8) && allAsciiDigits(text)) {
    const QString dm = text.left(2) + "." + text.mid(2, 2) + ".";
    if (text.size() == 8) return dm + text.mid(4);
    const int yy = text.mid(4).toInt();
    return dm + QString::number(yy >= 30 ? 1900 + yy : 2000 + yy);
  }
  const QStringList parts = text.split('.');
  if (parts.size() < 2 || parts.size() > 3) return text;
  if (parts[0].isEmpty() || parts[1].isEmpty() || !allAsciiDigits(parts[0]) ||
      !allAsciiDigits(parts[1]))
    return text;
  const QString dm = parts[0].rightJustified(2, '0') + "." + parts[1].rightJustified(2, '0');
  if (parts.size() == 3 && !parts[2].isEmpty() && allAsciiDigits(parts[2])) {
    const QString& y = parts[2];
    switch (y.size()) {
      case 1: return dm + ".202" + y;
      case 2: return dm + (y.toInt() >= 30 ? ".19" : ".20") + y;
      case 3: return dm + ".2" + y;
      case 4: return dm + "." + y;
      default: return text;
    }
  }
  return dm + "." + QString::number(QDate::currentDate().year());
}

void TStringUtils::setShortNames(TFormatSettings& settings, const QString& language) {
  if (language == "DE") {
    settings.shortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    settings.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  } else {
    settings.shortMonthNames = kEnglishMonths;
    settings.shortDayNames = kEnglishDays;
  }
}

// Elapsed times are broken down from whole milliseconds, so that 75.25 s
// never reads as 75.249 through binary noise.
QString TStringUtils::getDiffInSecs(TDateTime date1, TDateTime date2) {
  const qint64 ms = std::llround((date2 - date1) * TDateTimeUtils::kMsecsPerDay);
  return QString::number(ms / 1000) + "." + IntToStr3(static_cast<int>(std::abs(ms % 1000))) +
         " secs";
}

QString TStringUtils::getDiffInMinSecs(TDateTime date1, TDateTime date2) {
  const qint64 ms = std::llround((date2 - date1) * TDateTimeUtils::kMsecsPerDay);
  const qint64 seconds = ms / 1000;
  const qint64 minutes = seconds / 60;
  if (minutes <= 0) return QString::number(seconds % 60) + " secs";
  return QString::number(minutes) + ":" + IntToStr2(static_cast<int>(seconds % 60)) + " min";
}

// ---- Durations -----------------------------------------------------------------

QString TStringUtils::getDurationStr(double duration, bool shortenDisplay, bool displayCS,
                                     bool forceCS) {
  if (duration < 0) return "Unlimited";
  const qint64 s = displayCS ? static_cast<qint64>(std::trunc(duration)) : roundEven(duration);
  const qint64 h = s / 3600;
  const qint64 m = s / 60 - h * 60;
  const qint64 sec = s % 60;
  QString text;
  if (h > 0 || !shortenDisplay) text = QString::number(h) + ":";
  text += two(static_cast<int>(m)) + ":" + two(static_cast<int>(sec));
  if (displayCS) {
    const int t = cutFraction(duration - std::trunc(duration), 10);
    if (forceCS || t > 0) text += "," + QString::number(t);
  }
  return text;
}

QString TStringUtils::getDurationStrNeg(double duration, bool shortenDisplay, bool displayCS,
                                        bool forceCS) {
  const QString text = getDurationStr(duration, shortenDisplay, displayCS, forceCS);
  return duration > 0 ? "-" + text : text;
}

QString TStringUtils::getDurationStrX(double duration) {
  if (duration < 0) return "Unlimited";
  const qint64 s = static_cast<qint64>(std::trunc(duration));
  const qint64 h = s / 3600;
  const qint64 m = s / 60 - h * 60;
  const qint64 sec = s % 60;
  const QString z = IntToStr3(cutFraction(duration - std::trunc(duration), 1000));
  if (h <= 0) return QString::number(m) + ":" + two(static_cast<int>(sec)) + "," + z;
  return QString::number(h) + ":" + two(static_cast<int>(m)) + ":" + two(static_cast<int>(sec)) +
         "," + z;
}

QString TStringUtils::getInMinSecs(int seconds) {
  return QString::number(seconds / 60) + ":" + IntToStr2(seconds % 60);
}

QString TStringUtils::getInMinSecsPlusMinusRevert(int seconds) {
  if (seconds < 0) return "+" + getInMinSecs(-seconds);
  return "-" + getInMinSecs(seconds);
}

QString TStringUtils::getInHourMinSecs(int seconds) {
  if (seconds / 3600 <= 0) return getInMinSecs(seconds);
  return QString::number(seconds / 3600) + ":" + two((seconds % 3600) / 60) + ":" +
         two(seconds % 60);
}

int TStringUtils::parseDurationStr(const QString& str) {
  const int first = str.indexOf(':');
  if (first < 0) return strToInt(str) * 60;
  const int second = str.indexOf(':', first + 1);
  if (second < 0) return strToInt(str.left(first)) * 60 + strToInt(str.mid(first + 1));
  return strToInt(str.left(first)) * 3600 + strToInt(str.mid(first + 1, second - first - 1)) * 60 +
         strToInt(str.mid(second + 1));
}

int TStringUtils::getDurationSeconds(const QString& value) {
  QString text = value;
  if (text.endsWith('s') || text.endsWith('%')) text.chop(1);
  if (text.isEmpty()) return -1;
  const QStringList parts = text.split(':');
  const int n = static_cast<int>(parts.size());
  int result = strToInt(parts[n - 1]);
  if (n >= 2) result += 60 * strToInt(parts[n - 2]);
  if (n >= 3) result += 3600 * strToInt(parts[n - 3]);
  return result;
}

int TStringUtils::parseRunNumber(const QString& value) {
  return value.contains(':') ? getDurationSeconds(value) : getNumber(value);
}

double TStringUtils::timeEditToDouble(const QString& value) {
  QString text = value;
  const int dots = text.count('.');
  const int colons = text.count(':');
  if (dots == 2 && colons == 0) text.replace('.', ':');
  else if (dots == 1 && colons >= 1) text.replace('.', ',');
  const int first = text.indexOf(':');
  const int second = first >= 0 ? text.indexOf(':', first + 1) : -1;
  if (first < 0 || second < 0)
    throw EConvertError("'" + value + "' is not a valid time (h:mm:ss)");
  const int comma = text.indexOf(',');
  const int h = strToInt(text.left(first));
  const int m = strToInt(text.mid(first + 1, 2));
  const int s = strToInt(text.mid(second + 1, 2));
  double fraction = 0;
  if (comma >= 0) {
    const QString digits = text.mid(comma + 1);
    if (!digits.isEmpty()) {
      if (!allAsciiDigits(digits)) throw notInteger(digits);
      // The digits after "," are a decimal fraction of a second.
      fraction = QString("0." + digits).toDouble();
    }
  }
  return h * 3600.0 + m * 60.0 + s + fraction;
}

bool TStringUtils::isDurationOrEmpty(const QString& text) {
  if (text.isEmpty()) return true;
  const int colons = text.count(':');
  if (colons > 1 || text.startsWith(':') || text.endsWith(':')) return false;
  return allAsciiDigits(QString(text).remove(':'));
}

// ---- Numbers to text --------------------------------------------------------------

QString TStringUtils::IntToStr2(int value) {
  return (value < 10 ? "0" : "") + QString::number(value);
}

QString TStringUtils::IntToStr3(int value) {
  if (value < 10) return "00" + QString::number(value);
  if (value < 100) return "0" + QString::number(value);
  return QString::number(value);
}

QString TStringUtils::IntToStr4(int value) {
  if (value <= 9) return "000" + QString::number(value);
  if (value < 100) return "00" + QString::number(value);
  if (value < 1000) return "0" + QString::number(value);
  return QString::number(value);
}

QString TStringUtils::IntToStrX(int value, int len) { return minLength(QString::number(value), len); }

QString TStringUtils::minLength(const QString& text, int len) { return text.rightJustified(len, ' '); }

QString TStringUtils::IntToStrPlusMinus(int value) {
  return value < 0 ? QString::number(value) : "+" + QString::number(value);
}

QString TStringUtils::IntToStrFormated(qint64 value) {
  QString digits = QString::number(value);
  const int start = value < 0 ? 1 : 0;
  for (int pos = digits.size() - 3; pos > start; pos -= 3) digits.insert(pos, '.');
  return digits;
}

QString TStringUtils::FloatToStrX(double value, int len, const TFormatSettings& settings) {
  return minLength(numberOneDecimal(value, settings), len);
}

QString TStringUtils::formatShortDouble(double value, const TFormatSettings& settings) {
  return shortDouble(value, 3, settings);
}

int TStringUtils::formatShortDoubleChars(double value, const TFormatSettings& settings, char* out) {
  char text[kShortDoubleRoom];
  char *first = nullptr, *last = nullptr;
  if (settings.decimalSeparator != QLatin1Char('.') || !shortDoubleCharsWithDot(value, 3, text, first, last))
    return 0;
  std::memcpy(out, first, std::size_t(last - first));
  return int(last - first);
}

double TStringUtils::shortDoubleValue(double value) {
  // Away from a half, the rounding of value × 1000 decides: below 1e9 the
  // product and the shortest decimal form differ by far less than the margin.
  // Within a hair of a half only the decimal digits can say, as the text
  // does it; the quotient of the kept digits is the double the text reads as.
  const double scaled = std::fabs(value) * 1000.0;
  if (scaled < 1e9) {
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) > 1e-6) {
      const double kept = (fraction > 0.5 ? whole + 1 : whole) / 1000.0;
      return value < 0 && kept != 0 ? -kept : kept;
    }
  }
  const double kept = fixedDecimals(value, 3).toDouble();
  return kept == 0 ? 0.0 : kept;
}

QString TStringUtils::formatShortDoubleLatLon(double value, const TFormatSettings& settings) {
  return shortDouble(value, 15, settings);
}

QString TStringUtils::BoolToStr(bool value) { return value ? "true" : "false"; }

QString TStringUtils::myBoolToStr(bool value) { return BoolToStr(value); }

QString TStringUtils::getDistanceStr(double distance, const TFormatSettings& settings) {
  if (distance > 10000) return numberOneDecimal(distance / 1000.0, settings) + "km";
  return IntToStrFormated(roundEven(distance)) + "m";
}

namespace {
constexpr qint64 kK = 1024;
constexpr qint64 kM = 1024 * 1024;
constexpr qint64 kG = 1024 * 1024 * 1024;

QString scaledRest(qint64 rest, int commaCount) {
  if (commaCount == 1) return QString::number(rest / 100);
  if (commaCount == 2) return QString::number(rest / 10);
  return QString::number(rest);
}

QString wholeAndRest(qint64 whole, qint64 rest, int commaCount) {
  return TStringUtils::IntToStrFormated(whole) + "," + scaledRest(rest, commaCount);
}
}  // namespace

QString TStringUtils::getFileSizeString(qint64 count, int commaCount) {
  return wholeAndRest(count / kM, (count % kM) / kK, commaCount);
}

QString TStringUtils::getFileSizeStringExt(qint64 count, int commaCount) {
  if (count < 0) return "? Bytes";
  if (count <= kK) return IntToStrFormated(count) + " Bytes";
  if (count <= kM) return wholeAndRest(count / kK, count % kK, commaCount) + " KB";
  if (count <= kG) return wholeAndRest(count / kM, (count % kM) / kK, commaCount) + " MB";
  return wholeAndRest(count / kG, (count % kG) / kM, commaCount) + " GB";
}

QString TStringUtils::getFileSizeStringExt2(qint64 count, int commaCount) {
  if (count < 0) return "? Bytes";
  if (count <= kM) {
    if (commaCount == 0) return IntToStrFormated(roundEven(static_cast<double>(count) / kK)) + " KB";
    return wholeAndRest(count / kK, count % kK, commaCount) + " KB";
  }
  if (count <= kG) {
    if (commaCount == 0) return IntToStrFormated(roundEven(static_cast<double>(count) / kM)) + " MB";
    return wholeAndRest(count / kM, (count % kM) / kK, commaCount) + " MB";
  }
  return wholeAndRest(count / kG, (count % kG) / kM, commaCount == 0 ? 1 : commaCount) + " GB";
}

// ---- Text to numbers -----------------------------------------------------------------

int TStringUtils::strToInt(const QString& text) { return strToInt(QStringView(text)); }

qint64 TStringUtils::strToInt64(const QString& text) { return strToInt64(QStringView(text)); }

int TStringUtils::strToInt(QStringView text) {
  return static_cast<int>(strictInteger(text, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

qint64 TStringUtils::strToInt64(QStringView text) {
  return strictInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

namespace {

// The shape of a floating point text: spaces, a sign, digits with one
// decimal separator (at least one digit on either side), an exponent,
// spaces. Checked by hand: bulk readers (routes, trainings) call this for
// every value, and a regular expression built per call dominated their time.
bool isFloatShape(const QString& text, QChar decimalSeparator) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto digitsFrom = [&](qsizetype& pos) {
    const qsizetype start = pos;
    while (pos < n && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return pos - start;
  };
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  qsizetype mantissaDigits = digitsFrom(i);
  if (i < n && text[i] == decimalSeparator) {
    ++i;
    mantissaDigits += digitsFrom(i);
  }
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digitsFrom(i) == 0) return false;
  }
  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

}  // namespace

double TStringUtils::strToFloat(const QString& text, const TFormatSettings& settings) {
  if (!isFloatShape(text, settings.decimalSeparator))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  QString normal = text.trimmed();
  normal.replace(settings.decimalSeparator, '.');
  bool ok = false;
  const double value = normal.toDouble(&ok);
  if (!ok || !std::isfinite(value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

int TStringUtils::myStrToInt(const QString& value, int defaultValue) {
  const QString text = QString(value).remove('.');
  if (text.isEmpty()) return defaultValue;
  try {
    return strToInt(text);
  } catch (const EConvertError&) {
    mlog::error("Can\u00b4t convert " + text + " to Int");
    return defaultValue;
  }
}

int TStringUtils::myStrToInt2(const QString& value) {
  if (value.compare("null", Qt::CaseInsensitive) == 0) return 0;
  return strToInt(value);
}

int TStringUtils::myStrToIntWithFactor(const QString& value, int defaultValue, float factor,
                                       const TFormatSettings& settings) {
  if (value.isEmpty()) return defaultValue;
  QString text = value;
  const int comma = text.indexOf(',');
  if (comma >= 0) text[comma] = '.';
  try {
    const double product = strToFloat(text, settings) * static_cast<double>(factor);
    if (std::fabs(product) > std::numeric_limits<int>::max())
      throw EConvertError("'" + value + "' is out of range");
    return static_cast<int>(roundEven(product));
  } catch (const EConvertError&) {
    mlog::error("Can\u00b4t convert " + value + " to Float");
    return defaultValue;
  }
}

int TStringUtils::getNumber(const QString& text) {
  if (text.isEmpty()) return 0;
  return strToInt(keepOnly(text, "0123456789+-"));
}

double TStringUtils::getNumberFloat(const QString& text, const TFormatSettings& settings) {
  if (text.isEmpty()) return 0;
  return strToFloat(keepOnly(text, "0123456789+-."), settings);
}

int TStringUtils::getIntNumber(const QString& text) {
  const QString digits = keepOnly(text, "0123456789");
  if (digits.isEmpty()) return -1;
  return strToInt(digits);
}

int TStringUtils::getIntegerProperty(const QStringList& list, const QString& name, int defaultVal) {
  for (const QString& entry : list) {
    const int eq = entry.indexOf('=');
    const QString key = eq >= 0 ? entry.left(eq) : entry;
    if (key.compare(name, Qt::CaseInsensitive) != 0) continue;
    const QString value = eq >= 0 ? entry.mid(eq + 1) : QString();
    return value.isEmpty() ? defaultVal : strToInt(value);
  }
  return defaultVal;
}

bool TStringUtils::hasIntNumber(const QString& text) {
  for (QChar c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

bool TStringUtils::isNumber(const QString& text) {
  return !text.isEmpty() && ((text[0] >= '0' && text[0] <= '9') || text[0].isNumber());
}

bool TStringUtils::isIntNumber(const QString& text) { return !text.isEmpty() && allAsciiDigits(text); }

bool TStringUtils::isIntNumberOrEmpty(const QString& text) { return allAsciiDigits(text); }

bool TStringUtils::isIntNumberNeg(const QString& text) {
  if (text.isEmpty()) return false;
  if (text[0] != '-' && !(text[0] >= '0' && text[0] <= '9')) return false;
  return allAsciiDigits(text.mid(1));
}

bool TStringUtils::isFloatNumber(const QString& text) {
  return !text.isEmpty() && text.count('.') <= 1 && allAsciiDigits(QString(text).remove('.'));
}

bool TStringUtils::isPercentNumber(const QString& text) {
  if (text.isEmpty()) return false;
  auto digit = [](QChar c) { return c >= '0' && c <= '9'; };
  if (text.size() == 1) return digit(text[0]);
  if (text[0] != '-' && !digit(text[0])) return false;
  const QChar last = text[text.size() - 1];
  if (last != '%' && !digit(last)) return false;
  return allAsciiDigits(text.mid(1, text.size() - 2));
}
