/*
 * Checks the conversions of TStringUtils, TDateTimeUtils and TAppFormats against fixed
 * expectations: durations, numbers, file sizes and dates are written as text or read back from it.
 * Simple calls sit in tables of lambdas that expectAll runs, while faster or hand-written routes
 * are compared with a second source, which is either Qt's own output or the same text read another
 * way. Tests that depend on the zone of the process open a TimeZoneScope before their first
 * conversion. The test that reads numbers also opens the log and has to end it before looking into
 * its file. Random inputs come from fixed seeds, so a failing value turns up again on the next
 * run.
 */
#include "foundation/string_utils.h"

#include "foundation/convert_error.h"
#include "foundation/mlog.h"
#include "time_zone_scope.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

#include <cmath>
#include <functional>
#include <limits>
#include <iomanip>

namespace {

// One table row: the label a failure prints, the call, and the expected text in UTF-8. The call is
// a lambda, so it runs inside the loop of expectAll and not while the table is built. Rows that
// capture locals by reference need those locals until expectAll returns.
struct TextCase {
  const char* name;
  std::function<QString()> actual;
  const char* expected;
};

// EXPECT_EQ lets the loop go on after a wrong row, so one run reports the failing rows by name. An
// exception from a call is not caught here and ends the table at that row, which is why refusals
// are tested with EXPECT_THROW outside the tables.
void expectAll(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases)
    EXPECT_EQ(c.actual(), QString::fromUtf8(c.expected)) << c.name;
}

using S = TStringUtils;
// Hands out a reference to the shared settings. A test that needs another separator or other names
// has to change a copy, as the two helpers below do, or later tests would see the change.
const TFormatSettings& my() { return TAppFormats::myFormatSettings(); }

// Sets both separators together, because with the comma as decimal sign the point is free for
// grouping: 12345.67 with one decimal becomes 12.345,7.
TFormatSettings germanNumbers() {
  TFormatSettings s = my();
  s.decimalSeparator = ',';
  s.thousandSeparator = '.';
  return s;
}
// Changes the grouping sign and keeps the decimal point of my(), so 12345.67 becomes 12,345.7.
TFormatSettings englishNumbers() {
  TFormatSettings s = my();
  s.thousandSeparator = ',';
  return s;
}

}  // namespace

TEST(StringUtilsDurationTest, DurationTexts) {
  // The variants differ in sign and range. getDurationStrNeg puts a minus before 10 but none
  // before 0, and a negative input is still Unlimited. getDurationStrX cuts to thousandths, 5.9996
  // to 0:05,999 of a minute and second text, and shows the hour from 3600 s on. getInMinSecs lets
  // the minutes run past the hour: 3725 is 62 * 60 + 5. The reverting form swaps the sign, so -75
  // shows as +1:15, and zero gets a minus.
  expectAll({
      {"3909 s", [] { return S::getDurationStr(3909, false, false, false); }, "1:05:09"},
      {"309 s", [] { return S::getDurationStr(309, false, false, false); }, "0:05:09"},
      {"309 s short", [] { return S::getDurationStr(309, true, false, false); }, "05:09"},
      {"65.4 cs", [] { return S::getDurationStr(65.4, false, true, false); }, "0:01:05,4"},
      {"65.4 cs short", [] { return S::getDurationStr(65.4, true, true, false); }, "01:05,4"},
      {"65.0 cs", [] { return S::getDurationStr(65.0, false, true, false); }, "0:01:05"},
      {"65.0 force", [] { return S::getDurationStr(65.0, false, true, true); }, "0:01:05,0"},
      {"59.6 carries", [] { return S::getDurationStr(59.6, false, false, false); }, "0:01:00"},
      {"59.96 cut", [] { return S::getDurationStr(59.96, true, true, false); }, "00:59,9"},
      {"0 forced", [] { return S::getDurationStr(0, true, true, true); }, "00:00,0"},
      {"1.7 cs", [] { return S::getDurationStr(1.7, true, true, false); }, "00:01,7"},
      {"negative", [] { return S::getDurationStr(-1, false, false, false); }, "Unlimited"},
      {"2.5 even", [] { return S::getDurationStr(2.5, false, false, false); }, "0:00:02"},
      {"3.5 even", [] { return S::getDurationStr(3.5, false, false, false); }, "0:00:04"},
      {"neg 0", [] { return S::getDurationStrNeg(0, false, false, false); }, "0:00:00"},
      {"neg 10", [] { return S::getDurationStrNeg(10, true, false, false); }, "-00:10"},
      {"neg -5", [] { return S::getDurationStrNeg(-5, true, false, false); }, "Unlimited"},
      {"X 5.9996", [] { return S::getDurationStrX(5.9996); }, "0:05,999"},
      {"X 3600", [] { return S::getDurationStrX(3600); }, "1:00:00,000"},
      {"X 307.25", [] { return S::getDurationStrX(307.25); }, "5:07,250"},
      {"X 3907.25", [] { return S::getDurationStrX(3907.25); }, "1:05:07,250"},
      {"X neg", [] { return S::getDurationStrX(-0.1); }, "Unlimited"},
      {"min secs", [] { return S::getInMinSecs(3725); }, "62:05"},
      {"revert 0", [] { return S::getInMinSecsPlusMinusRevert(0); }, "-0:00"},
      {"revert -75", [] { return S::getInMinSecsPlusMinusRevert(-75); }, "+1:15"},
      {"revert 75", [] { return S::getInMinSecsPlusMinusRevert(75); }, "-1:15"},
      {"hour 7384", [] { return S::getInHourMinSecs(7384); }, "2:03:04"},
      {"hour 3599", [] { return S::getInHourMinSecs(3599); }, "59:59"},
  });
}

// A bare number means minutes to parseDurationStr, so 5 is 300 s, while getDurationSeconds takes
// 90s as seconds. With colons both count from the right: 1:02:03 is 3600 + 120 + 3 = 3723.
TEST(StringUtilsDurationTest, ParsingDurations) {
  EXPECT_EQ(S::parseDurationStr("5"), 300);
  EXPECT_EQ(S::parseDurationStr("5:30"), 330);
  EXPECT_EQ(S::parseDurationStr("1:02:03"), 3723);
  EXPECT_EQ(S::getDurationSeconds("1:02:03"), 3723);
  EXPECT_EQ(S::getDurationSeconds("90s"), 90);
  EXPECT_EQ(S::getDurationSeconds("5:00"), 300);
  // A percentage passes through as its plain number, so the result is not a count of seconds here
  // and the caller has to know which of the two was typed.
  EXPECT_EQ(S::getDurationSeconds("80%"), 80);
  EXPECT_EQ(S::getDurationSeconds("9:1:02:03"), 3723);  // parts in front ignored
  // A text without a number gives -1 instead of an exception. The unit is case-sensitive: a
  // capital S is not taken off, so it is refused as a number.
  EXPECT_EQ(S::getDurationSeconds("s"), -1);
  EXPECT_EQ(S::getDurationSeconds(""), -1);
  EXPECT_THROW(S::getDurationSeconds("S"), EConvertError);
  EXPECT_THROW(S::parseDurationStr("1:x"), EConvertError);
  // Both spellings lead to the same value, 4 * 60 + 30 = 270, and words in front of the number are
  // skipped.
  EXPECT_EQ(S::parseRunNumber("4:30"), 270);
  EXPECT_EQ(S::parseRunNumber("pace 270"), 270);

  // The edit field's text needs all three parts, hours, minutes and seconds, so 1:30 is refused
  // rather than guessed at. Points may separate the parts as well as colons, and the fraction may
  // follow a comma or a point.
  EXPECT_DOUBLE_EQ(S::timeEditToDouble("0:01:30,5"), 90.5);
  EXPECT_DOUBLE_EQ(S::timeEditToDouble("0.01.30"), 90);
  EXPECT_DOUBLE_EQ(S::timeEditToDouble("1:02:03.5"), 3723.5);
  EXPECT_DOUBLE_EQ(S::timeEditToDouble("0:00:00,25"), 0.25);  // a fraction, not tenths
  EXPECT_THROW(S::timeEditToDouble("1:30"), EConvertError);
  EXPECT_THROW(S::timeEditToDouble("a:bb:cc"), EConvertError);

  // This check allows one colon at most, with digits on both sides. It is narrower than
  // parseDurationStr, which also reads 1:02:03, so the two must not be taken for the same rule.
  for (const char* ok : {"", "12", "1:30", "0:00"}) EXPECT_TRUE(S::isDurationOrEmpty(ok)) << ok;
  for (const char* bad : {":30", "1:", "1:2:3", "1a"}) EXPECT_FALSE(S::isDurationOrEmpty(bad)) << bad;
}

// The fixed-width forms fill with zeros and IntToStrX with blanks. The width is a minimum: 123456
// in a width of 3 stays whole. IntToStrFormated groups by threes and does not count the sign as a
// digit, so -123 gets no separator and -1000 becomes -1.000.
TEST(StringUtilsNumberTest, NumberTexts) {
  // Both records are captured by reference in the rows below, so they have to be locals of the
  // test and outlive the call of expectAll.
  const TFormatSettings en = englishNumbers();
  const TFormatSettings de = germanNumbers();
  // FloatToStrX keeps one decimal and rounds before it groups, so 999.95 becomes 1,000.0, and a
  // value that rounds to zero loses its minus. formatShortDouble keeps up to three decimals and
  // drops trailing zeros when the decimal sign is a point; with a comma they stay, so 1.5 reads
  // 1,500. Distances stay in whole metres up to and including 10000, and 10000.5 already reads
  // 10.0km.
  expectAll({
      {"IntToStr2 7", [] { return S::IntToStr2(7); }, "07"},
      {"IntToStr2 12", [] { return S::IntToStr2(12); }, "12"},
      {"IntToStr3 7", [] { return S::IntToStr3(7); }, "007"},
      {"IntToStr3 42", [] { return S::IntToStr3(42); }, "042"},
      {"IntToStr3 100", [] { return S::IntToStr3(100); }, "100"},
      {"IntToStr4 9", [] { return S::IntToStr4(9); }, "0009"},
      {"IntToStr4 99", [] { return S::IntToStr4(99); }, "0099"},
      {"IntToStr4 999", [] { return S::IntToStr4(999); }, "0999"},
      {"IntToStr4 1000", [] { return S::IntToStr4(1000); }, "1000"},
      {"IntToStrX", [] { return S::IntToStrX(42, 5); }, "   42"},
      {"IntToStrX no cut", [] { return S::IntToStrX(123456, 3); }, "123456"},
      {"plus 0", [] { return S::IntToStrPlusMinus(0); }, "+0"},
      {"plus -3", [] { return S::IntToStrPlusMinus(-3); }, "-3"},
      {"fmt 0", [] { return S::IntToStrFormated(0); }, "0"},
      {"fmt 1234567", [] { return S::IntToStrFormated(1234567); }, "1.234.567"},
      {"fmt -1234", [] { return S::IntToStrFormated(-1234); }, "-1.234"},
      {"fmt -123", [] { return S::IntToStrFormated(-123); }, "-123"},
      {"fmt -1000", [] { return S::IntToStrFormated(-1000); }, "-1.000"},
      {"fmt 100000", [] { return S::IntToStrFormated(100000); }, "100.000"},
      {"fmt int64", [] { return S::IntToStrFormated(9000000000LL); }, "9.000.000.000"},
      {"FloatToStrX en", [&] { return S::FloatToStrX(12345.67, 0, en); }, "12,345.7"},
      {"FloatToStrX de", [&] { return S::FloatToStrX(12345.67, 10, de); }, "  12.345,7"},
      {"FloatToStrX -0.04", [&] { return S::FloatToStrX(-0.04, 0, en); }, "0.0"},
      {"short 1.5", [] { return S::formatShortDouble(1.5, my()); }, "1.5"},
      {"short 2", [] { return S::formatShortDouble(2, my()); }, "2"},
      {"short 0.125", [] { return S::formatShortDouble(0.125, my()); }, "0.125"},
      {"short 0", [] { return S::formatShortDouble(0, my()); }, "0"},
      {"short 10", [] { return S::formatShortDouble(10, my()); }, "10"},
      {"short 1.23456", [] { return S::formatShortDouble(1.23456, my()); }, "1.235"},
      {"short -0.0001", [] { return S::formatShortDouble(-0.0001, my()); }, "0"},
      {"short de", [&] { return S::formatShortDouble(1.5, de); }, "1,500"},
      {"short 1.0005 half up", [] { return S::formatShortDouble(1.0005, my()); }, "1.001"},
      {"short -2.0005", [] { return S::formatShortDouble(-2.0005, my()); }, "-2.001"},
      {"short 9.9996", [] { return S::formatShortDouble(9.9996, my()); }, "10"},
      {"short 123456.25", [] { return S::formatShortDouble(123456.25, my()); }, "123456.25"},
      {"short 1e-7", [] { return S::formatShortDouble(1e-7, my()); }, "0"},
      {"FloatToStrX 0.25", [&] { return S::FloatToStrX(0.25, 0, en); }, "0.3"},
      {"FloatToStrX 999.95", [&] { return S::FloatToStrX(999.95, 0, en); }, "1,000.0"},
      {"latlon 15", [] { return S::formatShortDoubleLatLon(-0.1234567890123456, my()); },
       "-0.123456789012346"},
      {"latlon", [] { return S::formatShortDoubleLatLon(52.5125, my()); }, "52.5125"},
      {"bool", [] { return S::BoolToStr(true) + S::myBoolToStr(false); }, "truefalse"},
      {"dist 10000", [] { return S::getDistanceStr(10000, my()); }, "10.000m"},
      {"dist 9876", [] { return S::getDistanceStr(9876.4, my()); }, "9.876m"},
      {"dist 10000.5", [] { return S::getDistanceStr(10000.5, my()); }, "10.0km"},
      {"dist 12345", [] { return S::getDistanceStr(12345, my()); }, "12.3km"},
  });
}

// The digits behind the comma in getFileSizeStringExt come from the count of the next smaller
// unit. 1572864 bytes are 1 MB and 512 KB, so the text is 1,5 or 1,51 for one or two digits and
// 1,512 when the last argument is 0. Exactly 1024 still counts as bytes, and 1025 is the first
// value in KB.
TEST(StringUtilsNumberTest, FileSizes) {
  // getFileSizeStringExt2 starts at KB, so 100 bytes read 0 KB. With 0 decimals the MB value is
  // rounded with halves to even, which makes both 1.5 and 2.5 MB read 2 MB, while a GB value keeps
  // one decimal. A negative size gives a question mark in both variants.
  expectAll({
      {"ext neg", [] { return S::getFileSizeStringExt(-1, 1); }, "? Bytes"},
      {"ext 1024", [] { return S::getFileSizeStringExt(1024, 1); }, "1.024 Bytes"},
      {"ext 1025", [] { return S::getFileSizeStringExt(1025, 1); }, "1,0 KB"},
      {"ext 1.5 MB", [] { return S::getFileSizeStringExt(1572864, 1); }, "1,5 MB"},
      {"ext 5e9", [] { return S::getFileSizeStringExt(5000000000LL, 1); }, "4,6 GB"},
      {"ext cc2", [] { return S::getFileSizeStringExt(1572864, 2); }, "1,51 MB"},
      {"ext cc0", [] { return S::getFileSizeStringExt(1572864, 0); }, "1,512 MB"},
      {"ext2 100", [] { return S::getFileSizeStringExt2(100, 0); }, "0 KB"},
      {"ext2 neg", [] { return S::getFileSizeStringExt2(-5, 0); }, "? Bytes"},
      {"ext2 1.5 MB 0", [] { return S::getFileSizeStringExt2(1572864, 0); }, "2 MB"},
      {"ext2 2.5 MB even", [] { return S::getFileSizeStringExt2(2621440, 0); }, "2 MB"},
      {"ext2 1.5 MB 1", [] { return S::getFileSizeStringExt2(1572864, 1); }, "1,5 MB"},
      {"ext2 GB 0", [] { return S::getFileSizeStringExt2(5000000000LL, 0); }, "4,6 GB"},
      {"ext2 KB 1", [] { return S::getFileSizeStringExt2(1536, 1); }, "1,5 KB"},
      {"plain 1 MB", [] { return S::getFileSizeString(1048576, 1); }, "1,0"},
      {"plain 1048575", [] { return S::getFileSizeString(1048575, 1); }, "0,10"},
      {"plain 5.5", [] { return S::getFileSizeString(5767168, 1); }, "5,5"},
  });
}

TEST(StringUtilsNumberTest, ReadingNumbers) {
  // The log file lives in a temporary directory that goes away with this object, so it must stay
  // in scope until the text has been read.
  QTemporaryDir dir;
  // The log has to be open before the first unreadable number, because the readers that fall back
  // to a default report the text there, and those reports are checked further down.
  mlog::init(my(), dir.filePath("20240101_0000_Spindora.log"), "1010", false);
  // A point counts as a thousands separator for whole numbers and is dropped, so 1.234 is 1234.
  // Empty, unreadable and out-of-range texts give the default instead of an exception.
  EXPECT_EQ(S::myStrToInt("1.234", 0), 1234);
  EXPECT_EQ(S::myStrToInt("", 7), 7);
  EXPECT_EQ(S::myStrToInt(" -12", 7), -12);
  EXPECT_EQ(S::myStrToInt("12a", 7), 7);
  EXPECT_EQ(S::myStrToInt("99999999999", 7), 7);
  // This form has no default to fall back on: NULL reads as 0 and other unreadable text raises.
  EXPECT_EQ(S::myStrToInt2("NULL"), 0);
  EXPECT_THROW(S::myStrToInt2("x"), EConvertError);
  // The text is read as a decimal number and multiplied before rounding: 1,5 * 100 = 150. The
  // comma is accepted even though the settings use a point.
  EXPECT_EQ(S::myStrToIntWithFactor("1,5", 0, 100, my()), 150);
  EXPECT_EQ(S::myStrToIntWithFactor("0.025", 0, 100, my()), 2);  // 2.5 to even
  EXPECT_EQ(S::myStrToIntWithFactor("", 3, 100, my()), 3);
  EXPECT_EQ(S::myStrToIntWithFactor("abc", 3, 100, my()), 3);
  // The log is ended before its file is opened, since the lines checked next have to be in the
  // file by then.
  mlog::prepareFree();
  QFile log(dir.filePath("20240101_0000_Spindora.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  // The line end is part of the expected text, so nothing may follow the message on its line. What
  // stands in front of the dash is left open by contains.
  EXPECT_TRUE(text.contains(QString::fromUtf8("-Error Can´t convert 12a to Int\r\n")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("-Error Can´t convert abc to Float\r\n")));

  // Letters around the number are ignored and a minus directly before the digits counts. An empty
  // text gives 0, but a text without any number raises, so the two cases are not alike.
  EXPECT_EQ(S::getNumber("ab-12cd"), -12);
  EXPECT_EQ(S::getNumber(""), 0);
  EXPECT_THROW(S::getNumber("abc"), EConvertError);
  EXPECT_DOUBLE_EQ(S::getNumberFloat("~1.5 km", my()), 1.5);
  // Digits are collected across the letters between them, so a1b2 is 12 and not 1. No digit at all
  // gives -1, and a number too large for an int raises.
  EXPECT_EQ(S::getIntNumber("a1b2"), 12);
  EXPECT_EQ(S::getIntNumber("none"), -1);
  EXPECT_THROW(S::getIntNumber("99999999999"), EConvertError);
  // The name before the equals sign is compared without regard to case. A missing name and an
  // empty value both give the default, whereas a value that is present but unreadable raises.
  const QStringList props{"Width=12", "height=", "bad=x"};
  EXPECT_EQ(S::getIntegerProperty(props, "WIDTH", -1), 12);
  EXPECT_EQ(S::getIntegerProperty(props, "height", -1), -1);
  EXPECT_EQ(S::getIntegerProperty(props, "depth", -1), -1);
  EXPECT_THROW(S::getIntegerProperty(props, "bad", -1), EConvertError);
  EXPECT_THROW(S::strToInt("1 2"), EConvertError);
  EXPECT_THROW(S::strToInt("2147483648"), EConvertError);
  EXPECT_EQ(S::strToInt("  +5"), 5);
  // strToFloat accepts the decimal sign of the settings it is given and no other, so the same text
  // fails with the point and reads as 1.5 with the comma.
  EXPECT_THROW(S::strToFloat("1,5", my()), EConvertError);
  EXPECT_DOUBLE_EQ(S::strToFloat("1,5", germanNumbers()), 1.5);
}

// The number of a short text is the number its text reads as: halves on the
// shortest decimal form (1.0005 is just below it in binary), signs, tiny and
// huge values, and a sweep of values with more decimals than it keeps.
TEST(StringUtilsNumberTest, ShortDoubleValueIsTheNumberOfItsText) {
  const auto ofText = [](double value) { return S::formatShortDouble(value, my()).toDouble(); };
  std::vector<double> values = {0,        1.0005,  -1.0005, 0.0005,    -0.0004, 2.4995,
                                100.2999, -12.2999, 1e-9,   123456.7895, 1e9 + 0.0005,
                                4e12 / 3, -0.0,     8848.8645, 0.1 + 0.2};
  // Steps of 7 / 3000 run from about -66.7 to 66.7. The second sweep goes through multiples of
  // 0.0005 from -0.5 up, where every other value lies halfway between two thousandths, such as
  // -0.4995.
  for (int i = -200000; i <= 200000; i += 7) values.push_back(i / 3000.0);
  for (int i = 0; i < 2000; ++i) values.push_back(i * 0.0005 - 0.5);
  for (double v : values) {
    const double number = S::shortDoubleValue(v);
    // EXPECT_EQ asks for the identical double, not for a near one, because the value has to match
    // the one read from the text.
    EXPECT_EQ(number, ofText(v)) << std::setprecision(17) << v;
    // Negative zero compares equal to zero, so the line above cannot see it. -0.0004 rounds to
    // zero and must come out without a sign.
    EXPECT_FALSE(std::signbit(number) && number == 0) << v;
  }
}

// A number may have digits on just one side of the point, and an exponent needs digits of its own.
// Blanks are allowed on both sides, a tab is not. 1e999 has a valid shape but is too large for a
// double, so it is refused rather than read as infinity.
TEST(StringUtilsNumberTest, FloatTextShapes) {
  struct Row {
    const char* text;
    bool valid;
    double value;
  };
  const Row rows[] = {
      {"1.5", true, 1.5},       {"  -2.25 ", true, -2.25}, {"+3", true, 3.0},
      {".5", true, 0.5},        {"7.", true, 7.0},         {"1e3", true, 1000.0},
      {"2.5E-2", true, 0.025},  {"-0.0", true, 0.0},       {"", false, 0},
      {" ", false, 0},          {".", false, 0},           {"-", false, 0},
      {"1.2.3", false, 0},      {"1e", false, 0},          {"1e+", false, 0},
      {"e5", false, 0},         {"1 2", false, 0},         {"0x10", false, 0},
      {"1,5", false, 0},        {"\t1", false, 0},        {"1e999", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    if (row.valid) {
      EXPECT_DOUBLE_EQ(S::strToFloat(row.text, my()), row.value);
    } else {
      EXPECT_THROW(S::strToFloat(row.text, my()), EConvertError);
    }
  }
}

// Integers are read strictly: blanks in front, a sign, ASCII digits, and
// at most one line feed at the very end (as the files' readers always
// took them); anything else, and a value out of range, is refused.
TEST(StringUtilsNumberTest, IntegerTextShapes) {
  // The texts are UTF-16 so that digits of other scripts and the no-break space reach the reader
  // as exact characters. The value is 64 bits wide because both integer readers are compared with
  // it.
  struct Row {
    const char16_t* text;
    bool valid;
    qint64 value;
  };
  const Row rows[] = {
      {u"12", true, 12},         {u"  +5", true, 5},        {u"-0", true, 0},
      {u"007", true, 7},         {u" -42", true, -42},      {u"12\n", true, 12},
      {u"2147483647", true, 2147483647}, {u"-2147483648", true, -2147483648LL},
      {u"", false, 0},           {u" ", false, 0},          {u"+", false, 0},
      {u"-", false, 0},          {u"+-1", false, 0},        {u"1 2", false, 0},
      {u"12 ", false, 0},        {u"\t12", false, 0},       {u"\n12", false, 0},
      {u"12\n\n", false, 0},     {u"12\r\n", false, 0},     {u"12\r", false, 0},
      {u" \n", false, 0},        {u"1e3", false, 0},        {u"0x10", false, 0},
      {u"1.0", false, 0},        {u"\u0661\u0662", false, 0}, {u"\uFF11\uFF12", false, 0},
      {u"2147483648", false, 0}, {u"-2147483649", false, 0}, {u"12\u00A0", false, 0},
  };
  for (const Row& row : rows) {
    const QString text = QString::fromUtf16(row.text);
    SCOPED_TRACE(text.toStdString());
    // Accepted rows go through both readers. Refused rows go through strToInt alone, because some
    // of them, like 2147483648, are out of range for 32 bits and valid for 64.
    if (row.valid) {
      EXPECT_EQ(S::strToInt(text), row.value);
      EXPECT_EQ(S::strToInt64(text), row.value);
    } else {
      EXPECT_THROW(S::strToInt(text), EConvertError);
    }
  }
  // The extreme values also carry a blank in front and a line feed behind, so the 64-bit reader is
  // held to the same shape rules at its limits. The texts in the loop below are one beyond either
  // end and one with too many digits.
  EXPECT_EQ(S::strToInt64(" 9223372036854775807\n"), std::numeric_limits<qint64>::max());
  EXPECT_EQ(S::strToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(S::strToInt64(text), EConvertError);
  }
  EXPECT_EQ(S::strToInt64("2147483648"), 2147483648LL);
}

TEST(StringUtilsNumberTest, NumberChecks) {
  // The flags stand in the order in which the loop checks them. The predicates look at shape and
  // do not promise a conversion: a lone minus passes isIntNumberNeg, though strToInt refuses it,
  // and a lone point passes isFloatNumber. isNumber is true for 5% and 1.5. but false for a1 and
  // -12, and it takes digits of other scripts, which isIntNumber does not.
  struct Row {
    const char* text;
    bool isNumber, isInt, isIntOrEmpty, isIntNeg, isFloat, isPercent, hasInt;
  };
  const std::vector<Row> rows = {
      {"", false, false, true, false, false, false, false},
      {"123", true, true, true, true, true, true, true},
      {"-", false, false, false, true, false, false, false},
      {"-12", false, false, false, true, false, true, true},
      {"-%", false, false, false, false, false, true, false},
      {"%", false, false, false, false, false, false, false},
      {"5%", true, false, false, false, false, true, true},
      {".", false, false, false, false, true, false, false},
      {"1.5", true, false, false, false, true, false, true},
      {"1.5.", true, false, false, false, false, false, true},
      {"a1", false, false, false, false, false, false, true},
      {"\u0663", true, false, false, false, false, false, false},  // Arabic-Indic three
  };
  for (const Row& r : rows) {
    const QString t = QString::fromUtf8(r.text);
    SCOPED_TRACE(r.text);
    EXPECT_EQ(S::isNumber(t), r.isNumber);
    EXPECT_EQ(S::isIntNumber(t), r.isInt);
    EXPECT_EQ(S::isIntNumberOrEmpty(t), r.isIntOrEmpty);
    EXPECT_EQ(S::isIntNumberNeg(t), r.isIntNeg);
    EXPECT_EQ(S::isFloatNumber(t), r.isFloat);
    EXPECT_EQ(S::isPercentNumber(t), r.isPercent);
    EXPECT_EQ(S::hasIntNumber(t), r.hasInt);
  }
}

TEST(StringUtilsDateTest, DateAndTimeTexts) {
  // Month, day, minute and second have one digit and the milliseconds two, so a lost leading zero
  // would show in the texts: 45 ms must read .045.
  const TDateTime dt = TDateTimeUtils::encodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  // setShortNames changes the record it gets, so it works on copies and the shared settings keep
  // their names.
  TFormatSettings names = my();
  TStringUtils::setShortNames(names, "DE");
  TFormatSettings english = my();
  TStringUtils::setShortNames(english, "de");  // only "DE" is German
  // In a pattern mm means the month until an hour field has come before it, and the minutes after
  // that. Times are counted in days, so n / 86400 is n seconds. getDiffInMinSecs cuts fractions,
  // 42.9 to 42, and does not go over to hours: one day and 65 s are 1440 + 1 minutes and 5 s,
  // hence 1441:05.
  expectAll({
      {"date", [&] { return S::myDateToStr(dt, my()); }, "2024-03-05"},
      {"datetime", [&] { return S::myDatetimeToStr(dt, my()); }, "2024-03-05 14:07:09.045"},
      {"short", [&] { return S::myDatetimeToStr(dt, TAppFormats::myShortFormatSettings()); },
       "2024-03-05 14:07"},
      {"de date", [&] { return S::myDateToStr(dt, TAppFormats::dateFormatSettings()); },
       "05.03.2024"},
      {"us date", [&] { return S::myDateToStr(dt, TAppFormats::dateFormatSettingsUS()); },
       "03/05/2024"},
      {"names DE", [&] { return S::formatDateTime("ddd, DD mmm YYYY", dt, names); },
       "Di, 05 Mrz 2024"},
      {"names EN", [&] { return S::formatDateTime("ddd, DD mmm YYYY", dt, english); },
       "Tu, 05 Mar 2024"},
      {"hh:nn", [&] { return S::formatDateTime("hh:nn", dt, my()); }, "14:07"},
      {"MM after hour", [&] { return S::formatDateTime("YY/MM/DD hh:mm", dt, my()); },
       "24-03-05 14:07"},
      {"diff secs", [] { return S::getDiffInSecs(1.0, 1.0 + 75.25 / 86400); }, "75.250 secs"},
      {"diff under a minute", [] { return S::getDiffInMinSecs(1.0, 1.0 + 42.9 / 86400); },
       "42 secs"},
      {"diff min", [] { return S::getDiffInMinSecs(1.0, 1.0 + 187.0 / 86400); }, "3:07 min"},
      {"diff days", [] { return S::getDiffInMinSecs(1.0, 2.0 + 65.0 / 86400); }, "1441:05 min"},
  });
  // Reads back the text the table above expects for dt, so writing and reading must agree down to
  // the millisecond.
  EXPECT_DOUBLE_EQ(S::myStrToDatetime("2024-03-05 14:07:09.045", my()), dt);
  EXPECT_THROW(S::myStrToDatetime("2024-13-05", my()), EConvertError);
}

// Every field of a pattern in each of its widths, quoted text, runs of
// separators and letters that are no field, for a date with one-digit
// fields, a year below 1000 and a few milliseconds.
TEST(StringUtilsDateTest, PatternFieldsInEveryWidth) {
  const TDateTime early = TDateTimeUtils::encodeDateTime(907, 2, 3, 4, 5, 6, 7);
  const TDateTime late = TDateTimeUtils::encodeDateTime(2024, 11, 28, 23, 59, 58, 999);
  // The separators are set to unusual characters to show that slash and colon in a pattern stand
  // for the settings' separators, while a point or a dash is copied as it is.
  TFormatSettings seps = my();
  seps.dateSeparator = QChar(0x2215);
  seps.timeSeparator = '.';
  // One and two letters of the year both give two digits, and three or four give four, so 907
  // reads 07 or 0907. Text in either kind of quote is copied, a doubled quote leaves no quote
  // behind, and an unclosed one runs to the end. Letters that are no field, like q and x, stay.
  const struct {
    const char* pattern;
    TDateTime value;
    const char* text;
  } rows[] = {
      {"y yy yyy yyyy", early, "07 07 0907 0907"},
      {"m mm d dd h hh n nn s ss", early, "2 02 3 03 4 04 5 05 6 06"},
      {"h:m hh:mm", early, "4.5 04.05"},
      {"z zz zzz zzzz", early, "7 7 007 007"},
      {"z zzz", late, "999 999"},
      {"YYYY//MM/DD hh::nn", late, "2024∕∕11∕28 23..59"},
      {"\"at\" hh 'o''clock' q-x", late, "at 23 oclock q-x"},
      {"'unclosed", late, "unclosed"},
      {"dd.mm.yyyy hh:nn:ss", late, "28.11.2024 23.59.58"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(S::formatDateTime(r.pattern, r.value, seps), QString::fromUtf8(r.text)) << r.pattern;
}

// A stored time is a reading of the wall clock: its text is its own fields
// under any zone, also in the hour the clock skips in spring or shows twice
// in autumn, at the epoch and at a millisecond before midnight.
TEST(StringUtilsDateTest, DateTimeTextsAreTheFieldsUnderARealZone) {
  // The zone must be set before the first conversion. On 2024-03-31 Berlin goes from 02:00
  // straight to 03:00, so a route through a local time could not keep 02:30.
  const TimeZoneScope zone("Europe/Berlin");
  const struct {
    TDateTime value;
    const char* text;
  } rows[] = {
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 2, 30, 15, 250), "2024-03-31 02:30:15.250"},
      {TDateTimeUtils::encodeDateTime(2024, 10, 27, 2, 30, 0), "2024-10-27 02:30:00.000"},
      {TDateTimeUtils::encodeDateTime(2024, 7, 1, 23, 59, 59, 999), "2024-07-01 23:59:59.999"},
      {0, "1899-12-30 00:00:00.000"},
      {TDateTimeUtils::encodeDateTime(1901, 12, 13, 20, 45, 52), "1901-12-13 20:45:52.000"},
  };
  for (const auto& r : rows) EXPECT_EQ(S::myDatetimeToStr(r.value, my()), r.text) << r.text;
  // The pattern writer is checked on the skipped hour too, since it takes another call than the
  // full text above.
  EXPECT_EQ(S::formatDateTime("hh:nn", rows[0].value, my()), "02:30");
}

// The time of day behind a date: hours and minutes, optional seconds and a
// fraction of one to three digits read as thousandths; anything else is no
// date.
TEST(StringUtilsTest, TimeOfDayShapes) {
  using S = TStringUtils;
  const TFormatSettings& my = TAppFormats::myFormatSettings();
  // The fraction is filled up on the right to three digits: ,5 means 500 ms and .05 means 50 ms.
  // Fields may have one digit, and blanks around the time are ignored.
  const struct {
    const char* time;
    int h, mi, s, ms;
  } accepted[] = {{"14:07", 14, 7, 0, 0},        {"4:7", 4, 7, 0, 0},
                  {"04:07:9", 4, 7, 9, 0},        {"23:59:59.999", 23, 59, 59, 999},
                  {"14:07:09,5", 14, 7, 9, 500},  {"14:07:09.05", 14, 7, 9, 50},
                  {"0:0:0.045", 0, 0, 0, 45},     {" 14:07 ", 14, 7, 0, 0}};
  for (const auto& row : accepted)
    EXPECT_DOUBLE_EQ(S::myStrToDatetime(QString("2024-03-05 ") + row.time, my),
                     TDateTimeUtils::encodeDateTime(2024, 3, 5, row.h, row.mi, row.s, row.ms))
        << row.time;
  // The refusals cover missing and dangling parts, fields or fractions with too many digits,
  // trailing letters, wrong separators, signs, and values just past the range such as 24:00 and
  // 14:60.
  for (const char* time : {"14", "14:", "14:07:", "14:07:09.", "14:07:09.1234", "123:07",
                           "14:070", "14:07x", "14:07 x", "14.07", "14:07:09:01", "24:00",
                           "14:60", "14:07:60", "-1:07", "+1:07", ":07", "14::07"})
    EXPECT_THROW(S::myStrToDatetime(QString("2024-03-05 ") + time, my), EConvertError) << time;
  // Digits of other scripts are no time.
  EXPECT_THROW(S::myStrToDatetime(QString::fromUtf8("2024-03-05 \u0661\u0664:07"), my),
               EConvertError);
}

// The program's own stamp ("2026-12-16 07:30", the short format) reads as
// any other date text does: the same value, the same refusal. A blank in
// front sends the same text through the general reading.
TEST(StringUtilsTest, OwnStampReadsAsAnyDate) {
  const TFormatSettings& my = TAppFormats::myShortFormatSettings();
  // Turns both outcomes into a text, so a value and a refusal can be compared in one expectation.
  // 17 significant digits are enough to tell any two different doubles apart.
  const auto reading = [&my](const QString& text) {
    try {
      return QString::number(TStringUtils::myStrToDatetime(text, my), 'g', 17);
    } catch (const EConvertError& e) {
      return "raises " + QString::fromUtf8(e.what());
    }
  };
  QStringList texts{"2026-12-16 07:30", "2024-02-29 23:59", "2023-02-29 10:00", "2026-13-01 10:00",
                    "2026-00-10 10:00", "2026-04-31 10:00", "0000-01-01 00:00", "2026-12-16 24:00",
                    "2026-12-16 23:60", "2026/12/16 07:30", "2026-12-16T07:30", "2026-12-16 07.30",
                    "2026-1-16  07:30", "26-12-16 07:30:0", "9999-12-31 23:59", "2026-12-16 7:300"};
  std::mt19937 random(1612);
  const QString pieces = "0123456789-: ";
  for (int i = 0; i < 3000; ++i) {
    QString text = "2026-12-16 07:30";
    // The loop runs from 0, 1 or 2 down to 0, so one to three characters are replaced. The index
    // stays below 16, the length of the stamp, and the result is therefore often still close to a
    // valid one.
    for (int change = int(random() % 3); change >= 0; --change)
      text[int(random() % 16)] = pieces[int(random() % pieces.size())];
    texts << text;
  }
  for (const QString& text : texts) {
    // The blank selects the general reading but would also turn up in its message. When that
    // reading refuses, the expected message is therefore built again around the text without the
    // blank, and when it accepts, the values must be equal.
    const QString general = reading(" " + text);
    EXPECT_EQ(reading(text), general.startsWith("raises") ? "raises '" + text + "' is not a valid date" : general)
        << text.toStdString();
  }
  // The comparison above would also pass if both readings were wrong in the same way, so one stamp
  // is checked against a value built from its fields.
  EXPECT_DOUBLE_EQ(TStringUtils::myStrToDatetime("2026-12-16 07:30", my),
                   TDateTimeUtils::encodeDateTime(2026, 12, 16, 7, 30, 0, 0));
}

// The same for the stamp with seconds and milliseconds the journal and the
// training file write ("2026-12-16 07:30:15.250"), under both formats.
TEST(StringUtilsTest, OwnLongStampReadsAsAnyDate) {
  // The long stamp must read alike under both settings, even though the short format writes no
  // seconds. Pointers let the loop visit the two shared records without copying them.
  for (const TFormatSettings* my :
       {&TAppFormats::myFormatSettings(), &TAppFormats::myShortFormatSettings()}) {
    const auto reading = [my](const QString& text) {
      try {
        return QString::number(TStringUtils::myStrToDatetime(text, *my), 'g', 17);
      } catch (const EConvertError& e) {
        return "raises " + QString::fromUtf8(e.what());
      }
    };
    QStringList texts{"2026-12-16 07:30:15.250", "2024-02-29 23:59:59.999", "2023-02-29 10:00:00.000",
                      "2026-12-16 07:30:60.000", "2026-12-16 07:30:15,250", "2026-12-16 07:30:15.25 ",
                      "2026-12-16 24:00:00.000", "0000-01-01 00:00:00.000", "9999-12-31 23:59:59.999",
                      "2026-12-16 07:30:1.2500", "2026-12-16T07:30:15.250"};
    // The generator is created anew for each settings record, so both are tried with the same 3000
    // texts. The index below runs over the 23 characters of the long stamp.
    std::mt19937 random(2316);
    const QString pieces = "0123456789-:. ,";
    for (int i = 0; i < 3000; ++i) {
      QString text = "2026-12-16 07:30:15.250";
      for (int change = int(random() % 3); change >= 0; --change)
        text[int(random() % 23)] = pieces[int(random() % pieces.size())];
      texts << text;
    }
    for (const QString& text : texts) {
      const QString general = reading(" " + text);
      EXPECT_EQ(reading(text),
                general.startsWith("raises") ? "raises '" + text + "' is not a valid date" : general)
          << text.toStdString();
    }
  }
  EXPECT_DOUBLE_EQ(TStringUtils::myStrToDatetime("2026-12-16 07:30:15.250", TAppFormats::myFormatSettings()),
                   TDateTimeUtils::encodeDateTime(2026, 12, 16, 7, 30, 15, 250));
}

namespace {

// A wall-clock time, whether milliseconds are written, and the UTC text it must give. Two tests
// share these rows, one passing the zone and one using that of the process.
struct ZuluRow {
  TDateTime local;
  bool withCS;
  const char* expected;
};

// Local times in Europe/Berlin and their UTC stamps.
std::vector<ZuluRow> berlinZuluRows() {
  // Winter time is one hour ahead of UTC and summer time two, so 14:07 in March becomes 13:07 and
  // noon in July becomes 10:00. Ten past midnight falls back to the day before. Skipped times are
  // taken with the winter offset: 02:30 gives 01:30Z, the same instant as 03:30 in summer time.
  // Without the flag the milliseconds are left out.
  const std::vector<ZuluRow> rows = {
      {TDateTimeUtils::encodeDateTime(2024, 3, 5, 14, 7, 9, 45), false, "2024-03-05T13:07:09Z"},
      {TDateTimeUtils::encodeDateTime(2024, 3, 5, 14, 7, 9, 45), true, "2024-03-05T13:07:09.045Z"},
      {TDateTimeUtils::encodeDateTime(2024, 3, 5, 0, 10, 0), false, "2024-03-04T23:10:00Z"},
      // Either side of the spring change on 2024-03-31.
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 1, 30, 0), false, "2024-03-31T00:30:00Z"},
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 3, 30, 0), false, "2024-03-31T01:30:00Z"},
      // Wall times the spring change skips map forward, in order with the
      // times around them.
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 2, 0, 0), false, "2024-03-31T01:00:00Z"},
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 2, 30, 0, 250), true,
       "2024-03-31T01:30:00.250Z"},
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 2, 59, 59), false, "2024-03-31T01:59:59Z"},
      {TDateTimeUtils::encodeDateTime(2024, 7, 1, 12, 0, 0), false, "2024-07-01T10:00:00Z"},
  };
  return rows;
}

}  // namespace

TEST(StringUtilsDateTest, ZuluTimeUsesTheOffsetOfEachInstant) {
  const QTimeZone berlin("Europe/Berlin");
  // A zone that the system does not know would make the rows below meaningless, so the test stops
  // here instead.
  ASSERT_TRUE(berlin.isValid());
  for (const ZuluRow& r : berlinZuluRows())
    EXPECT_EQ(S::getZuluTime(r.local, r.withCS, berlin), r.expected);
  // With UTC as the zone the fields must come out unshifted, which shows that the zone passed in
  // is used and not a fixed one.
  EXPECT_EQ(S::getZuluTime(TDateTimeUtils::encodeDateTime(2024, 7, 1, 12, 0, 0), false,
                           QTimeZone::utc()),
            "2024-07-01T12:00:00Z");
}

// The exports convert the process's own local time: under UTC a conversion
// that forgot the zone would pass unnoticed.
TEST(StringUtilsDateTest, ZuluTimeOfTheLocalClockUnderARealZone) {
  const TimeZoneScope zone("Europe/Berlin");
  for (const ZuluRow& r : berlinZuluRows())
    EXPECT_EQ(S::getZuluTime(r.local, r.withCS), r.expected);
}

TEST(StringUtilsDateTest, TypedDatesAreCompleted) {
  // A date typed without a year gets the current one, so the expected text is put together at run
  // time, and this is why the expected member of a row is a QString.
  const QString year = QString::number(QDate::currentDate().year());
  struct Row {
    const char* typed;
    QString expected;
  };
  // Six digits are split 2-2-2 and eight digits 2-2-4. A short year is placed in a century, 24 in
  // 2024 and 99 in 1999, and the single digit 7 becomes 2027. A year that is no number counts as
  // not typed. A text that does not fit, such as one with slashes, four parts or a five-digit
  // year, comes back unchanged instead of raising.
  const std::vector<Row> rows = {
      {"010224", "01.02.2024"},   {"311299", "31.12.1999"},    {"01022024", "01.02.2024"},
      {"5.3", "05.03." + year},   {"5.3.7", "05.03.2027"},     {"5.3.99", "05.03.1999"},
      {"5.3.24", "05.03.2024"},   {"5.3.024", "05.03.2024"},   {"1.1.2025", "01.01.2025"},
      {"1.1.20255", "1.1.20255"}, {"12/03/2024", "12/03/2024"}, {"5.3.x", "05.03." + year},
      {"a.3", "a.3"},             {"", ""},                    {"1.2.3.4", "1.2.3.4"},
  };
  for (const Row& r : rows) EXPECT_EQ(S::autoCompleteDate(r.typed), r.expected) << r.typed;
}

TEST(StringUtilsDateTest, VarToDateReadsMonthNames) {
  // English short month names are understood next to the numeric form, and 29 February 2024 checks
  // a leap day. Text that is no date raises.
  EXPECT_DOUBLE_EQ(S::myVarToDate("12 Jan 2024"), TDateTimeUtils::encodeDate(2024, 1, 12));
  EXPECT_DOUBLE_EQ(S::myVarToDate("3 Dec 2023"), TDateTimeUtils::encodeDate(2023, 12, 3));
  EXPECT_DOUBLE_EQ(S::myVarToDate("2024-02-29"), TDateTimeUtils::encodeDate(2024, 2, 29));
  EXPECT_THROW(S::myVarToDate("no date"), EConvertError);
}

TEST(StringUtilsDateTest, DateTimeValuesRoundTrip) {
  // The last millisecond of a day is a demanding value: as a fraction of a day it has no exact
  // double, so a conversion back that cut instead of rounding could lose a millisecond or more.
  const QDateTime dt(QDate(2024, 5, 1), QTime(23, 59, 59, 999));
  EXPECT_EQ(TDateTimeUtils::toQDateTime(TDateTimeUtils::fromQDateTime(dt)), dt);
  // Day 0 is 1899-12-30. 1900-01-01 is two days later and noon adds half a day, which gives 2.5.
  EXPECT_DOUBLE_EQ(TDateTimeUtils::encodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(TDateTimeUtils::encodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
}

// The UTC text built from the digits is QDateTime's, around the turns of a
// day, a month, a leap year and a century, before 1970, and at the ends of
// the four-digit years; outside them QDateTime writes it.
TEST(StringUtilsDateTest, IsoUtcTextIsTheTextOfQDateTime) {
  // QDateTime serves as the reference, with the same two layouts that isoUtcText writes with and
  // without milliseconds.
  const auto qt = [](qint64 ms, bool withMs) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(withMs ? "yyyy-MM-ddTHH:mm:ss.zzzZ" : "yyyy-MM-ddTHH:mm:ssZ");
  };
  // The pairs that differ by one millisecond stand on either side of a midnight: before 29
  // February 2000, and before 1 March 2100, a year without a leap day.
  std::vector<qint64> instants = {0, -1, 1, 951782399999, 951782400000, 951868800000,
                                  4107542399999, 4107542400000, -2208988800001, 1714579448123};
  for (const QDate date : {QDate(1000, 1, 1), QDate(10000, 1, 1), QDate(1600, 3, 1), QDate(1900, 3, 1),
                           QDate(999, 12, 31), QDate(-5, 6, 1), QDate(123456, 1, 1)}) {
    // The dates are taken at midnight UTC, so the steps of a day and of a millisecond land exactly
    // around the change of year or month, whatever the zone of the machine.
    const qint64 ms = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    for (const qint64 step : {-86400000LL, -1LL, 0LL, 1LL, 86400000LL}) instants.push_back(ms + step);
  }
  // Every month of a leap and a common year, at each hour.
  for (qint64 ms = 946684800000; ms < 1009843200000; ms += 3600000 + 1013) instants.push_back(ms);
  // The sweep over 2000 and 2001 adds about 17,500 instants. Its step is an hour plus 1013 ms, so
  // minutes, seconds and milliseconds shift as well. ASSERT stops at the first difference, which
  // keeps a systematic error from filling the output.
  for (const qint64 ms : instants)
    for (const bool withMs : {true, false})
      ASSERT_EQ(TDateTimeUtils::isoUtcText(ms, withMs), qt(ms, withMs)) << ms;
  EXPECT_EQ(TDateTimeUtils::isoUtcText(951782400000), "2000-02-29T00:00:00.000Z");
  // The last two checks mark the limit: the first millisecond of the year 10000 no longer counts
  // as a four-digit year.
  EXPECT_TRUE(TDateTimeUtils::hasFourDigitYear(0));
  EXPECT_FALSE(TDateTimeUtils::hasFourDigitYear(QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc())
                                                    .toMSecsSinceEpoch()));
}

// Short numbers of route points and distances, on both sides of the
// largest value whose digits are the shortest text's, and the tiniest ones.
TEST(StringUtilsFormatTest, ShortDoublesOfLargeAndTinyValues) {
  const TFormatSettings fs = TAppFormats::myFormatSettings();
  // The same value in both short forms, with up to 15 decimals for coordinates and up to 3
  // otherwise. -0.0005 rounds away from zero to -0.001, while -0.0004 becomes 0 without a sign.
  // 4.9e-15 still shows as a 5 in the fifteenth decimal place.
  struct TCase {
    double value;
    const char* latLon;
    const char* three;
  };
  for (const TCase& c : std::vector<TCase>{
           {46.36254999999999, "46.36254999999999", "46.363"},
           {-0.0005, "-0.0005", "-0.001"},
           {-0.0004, "-0.0004", "0"},
           {999999999999999.9, "999999999999999.9", "999999999999999.9"},
           {1e15, "1000000000000000", "1000000000000000"},
           {3.0000000000000004e15, "3000000000000000.5", "3000000000000000.5"},
           {2.7803999452654913e28, "27803999452654913000000000000", "27803999452654913000000000000"},
           {1e-20, "0", "0"},
           {5e-324, "0", "0"},
           {0.0000000000000049, "0.000000000000005", "0"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TStringUtils::formatShortDoubleLatLon(c.value, fs).toStdString(), c.latLon);
    EXPECT_EQ(TStringUtils::formatShortDouble(c.value, fs).toStdString(), c.three);
  }
}

// Beyond 1e15 a short number holds the shortest digits followed by zeros,
// as Qt writes them (a stored distance of 1e300 m gives 301 digits), with
// either decimal separator: powers of ten, values with a decimal left,
// the largest double and values spread over every exponent.
TEST(StringUtilsFormatTest, ShortDoublesAbove1e15HoldTheShortestDigits) {
  const TFormatSettings fs = TAppFormats::myFormatSettings();
  const TFormatSettings de = germanNumbers();
  std::vector<double> values = {1e15, 1.2345678901234567e15, 9.999999999999998e15, 4503599627370497.5,
                                9007199254740993.0, 1e22, 1e23, 1e300, std::numeric_limits<double>::max()};
  std::mt19937_64 random(15);
  // The exponent is drawn evenly, not the value, since values drawn evenly would nearly all lie
  // close to the upper end. 10 to the power of 308.25 is still just below the largest double.
  std::uniform_real_distribution<double> exponent(15, 308.25);
  for (int i = 0; i < 3000; ++i) values.push_back(std::pow(10.0, exponent(random)));
  for (const double value : values) {
    if (!std::isfinite(value)) continue;
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << value);
    // Qt's shortest text that reads back to the same double is the reference, split below into
    // whole part and fraction.
    const QString qt = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = qt.indexOf('.');
    QString whole = dot < 0 ? qt : qt.left(dot), fraction = dot < 0 ? QString() : qt.mid(dot + 1);
    // From 1e15 on neighbouring doubles are at least 0.125 apart, so three decimals are enough and
    // rounding to three loses nothing. The expected texts below depend on that.
    ASSERT_LE(fraction.size(), 3);
    while (fraction.endsWith('0')) fraction.chop(1);
    const QString dotted = fraction.isEmpty() ? whole : whole + '.' + fraction;
    ASSERT_EQ(TStringUtils::formatShortDouble(value, fs), dotted);
    ASSERT_EQ(TStringUtils::formatShortDouble(-value, fs), '-' + dotted);
    // With the comma the fraction is filled to three digits, so a whole number ends in ,000, while
    // the form with the point drops the fraction altogether.
    ASSERT_EQ(TStringUtils::formatShortDouble(value, de), whole + ',' + fraction.leftJustified(3, '0'));
  }
}

// The characters of a short number are its text, for small, large, tiny
// and negative values; with another decimal separator only the text is
// written.
TEST(StringUtilsFormatTest, ShortDoubleCharsAreTheText) {
  const TFormatSettings fs = TAppFormats::myFormatSettings();
  std::vector<double> values = {0, -0.0, 1.0005, -2.0005, 9.9996, 123456.25, 1e-7, -0.0004, 999999999999999.9,
                                1e15, 3.0000000000000004e15, 1e300, -std::numeric_limits<double>::max()};
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> exponent(-8, 308.25);
  for (int i = 0; i < 2000; ++i) values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
  // One buffer serves all values and is overwritten by each call. The comparison takes just the
  // returned number of characters, so it does not rely on a terminator. The longest input is the
  // negative largest double, with a sign and 309 digits.
  char text[TStringUtils::kShortDoubleRoom];
  for (const double value : values) {
    if (!std::isfinite(value)) continue;
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << value);
    const int length = TStringUtils::formatShortDoubleChars(value, fs, text);
    ASSERT_GT(length, 0);
    ASSERT_EQ(QString::fromLatin1(text, length), TStringUtils::formatShortDouble(value, fs));
  }
  // A length of 0 says that no characters were delivered, here because of the comma and below
  // because of infinity. A caller has to test for it before using the buffer.
  EXPECT_EQ(TStringUtils::formatShortDoubleChars(1.5, germanNumbers(), text), 0);
  EXPECT_EQ(TStringUtils::formatShortDoubleChars(std::numeric_limits<double>::infinity(), fs, text), 0);
}

TEST(FormatSettingsTest, TheSixRecords) {
  // A German locale is passed in so that the result does not depend on the machine. Its own
  // decimal sign is a comma, which makes it visible which records replace it with a point and
  // which keep it.
  const QLocale de(QLocale::German, QLocale::Germany);
  const TFormatSettings my = TAppFormats::makeMyFormatSettings(de);
  EXPECT_EQ(my.decimalSeparator, '.');
  EXPECT_EQ(my.dateSeparator, '-');
  EXPECT_EQ(my.longTimeFormat, "hh:mm:ss.zzz");
  EXPECT_EQ(TAppFormats::makeMyShortFormatSettings(de).longTimeFormat, "hh:mm");
  EXPECT_EQ(TAppFormats::makeTimeFormatSettings(de).decimalSeparator, ',');  // locale kept
  EXPECT_EQ(TAppFormats::makeShortTimeFormatSettings(de).longTimeFormat, "hh:mm:ss");
  EXPECT_EQ(TAppFormats::makeDateFormatSettings(de).longDateFormat, "DD.MM.YYYY");
  EXPECT_EQ(TAppFormats::makeDateFormatSettingsUS(de).dateSeparator, '/');
}
