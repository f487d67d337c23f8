/*
 * Tests the translation table, which is program-wide state that translation::init replaces and the
 * lookup functions read. Most tests write a small language file into a temporary folder, load it
 * with init and compare what get, getX and getUnit answer, either from the table or from the
 * caller's default. The rest cover a missing file, an unreadable one, the mode that shows numbers
 * instead of texts, the log line, and lookups from other threads during a reload. Because the
 * table outlives a test, the fixture loads a missing file before and after each one.
 */
#include "foundation/translation.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each test starts from an empty table and leaves one behind.
class TranslationTest : public testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so each gets its own folder, deleted
  // with the object after TearDown.
  QTemporaryDir tmp;
  QString path(const QString& name) const { return tmp.path() + "/" + name; }
  QString writeTable(const QString& name, const QByteArray& text) {
    writeBytes(path(name), text);
    return path(name);
  }
  // No test writes a file called "none", and init takes a missing file as zero lines instead of
  // throwing. This also ends the show-ids mode, which depends on the last name loaded.
  void SetUp() override { translation::init(path("none")); }
  void TearDown() override { translation::init(path("none")); }
};

TEST_F(TranslationTest, LooksUpTheFirstLineOfANumber) {
  // The literals are split after \xBF and \x9F because a hex escape takes in all hex digits that
  // follow; the "1" or "e" would otherwise become part of it.
  translation::init(writeTable("Spindora.lang.DE",
                               "\xEF\xBB\xBF" "1000=Start\r\n"
                               "1000=Second\r\n"
                               "1001=a=b = c\r\n"
                               "1002=\r\n"
                               "1002=not used\r\n"
                               "1003=Zeile eins|Zeile zwei\r\n"
                               "01004=leading zero\r\n"
                               "1005 =blank in name\r\n"
                               "comment line\r\n"
                               "1006=Gr\xC3\xB6\xC3\x9F" "e\r\n"));
  struct Case {
    int id;
    const char* expected;
  };
  const Case cases[] = {
      {1000, "Start"},            // first wins
      {1001, "a=b = c"},          // "=" belongs to the text
      {1002, "default"},          // an empty text counts as missing
      {1003, "Zeile eins|Zeile zwei"},
      {1004, "default"},          // name part must be the number exactly
      {1005, "default"},
      {1006, "Größe"},
      {4711, "default"},          // no line
  };
  for (const Case& c : cases)
    EXPECT_EQ(translation::get(c.id, "default"), QString::fromUtf8(c.expected)) << c.id;
  // getX turns each "|" into a CR LF, in a found text and in a default alike, while get above
  // returns the bar unchanged.
  EXPECT_EQ(translation::getX(1003, "x"), "Zeile eins\r\nZeile zwei");
  EXPECT_EQ(translation::getX(4711, "a|b|c"), "a\r\nb\r\nc");
  // All ten lines count, including the duplicates, the empty text and the comment line, although
  // only four numbers give a text.
  EXPECT_EQ(translation::lineCount(), 10);
}

TEST_F(TranslationTest, MissingFileGivesDefaults) {
  translation::init(path("Spindora.lang.FR"));
  EXPECT_EQ(translation::lineCount(), 0);
  EXPECT_EQ(translation::get(1000, "Start"), "Start");
  EXPECT_EQ(translation::getUnit(1259, false), "mph");
}

TEST_F(TranslationTest, UnitLabels) {
  translation::init(writeTable("t", "1259=km/h DE\n1703=Meilen/h\n1706=\n"));
  EXPECT_EQ(translation::getUnit(1259, true), "km/h DE");
  // The caller passes the metric number 1259; with false the text comes from 1703, its imperial
  // partner.
  EXPECT_EQ(translation::getUnit(1259, false), "Meilen/h");
  // 1706 has an empty text in the table, so the built-in "m" is used.
  EXPECT_EQ(translation::getUnit(1706, true), "m");
  EXPECT_EQ(translation::getUnit(1706, false), "ft");
  EXPECT_EQ(translation::getUnit(1762, false), "min/mi");
  EXPECT_EQ(translation::getUnit(1703, false), "UNK") << "only metric numbers are asked";
  EXPECT_EQ(translation::getUnit(42, true), "UNK");
}

TEST_F(TranslationTest, ShowIdsMode) {
  // the file exists, but the name alone decides
  const QString ids = writeTable("Spindora.lang.XX", "1234=Text\n");
  translation::init(ids);
  EXPECT_TRUE(translation::showIds());
  EXPECT_EQ(translation::get(1234, "Default"), "1234");
  EXPECT_EQ(translation::getX(1234, "a|b"), "1234");
  EXPECT_EQ(translation::getUnit(1259, false), "1703");
  EXPECT_EQ(translation::getUnit(42, true), "UNK");
  EXPECT_EQ(translation::lineCount(), 0);
  // in small letters it is an ordinary file
  translation::init(writeTable("Spindora.lang.xx", "1234=Text\n"));
  EXPECT_FALSE(translation::showIds());
  EXPECT_EQ(translation::get(1234, "Default"), "Text");
}

TEST_F(TranslationTest, FailedReadKeepsThePreviousTable) {
  translation::init(writeTable("good", "1=one\n"));
  // init throws before it gives up the old table, so the text loaded from "good" is still found.
  QDir().mkpath(path("folder.lang"));  // a folder cannot be read as a file
  EXPECT_THROW(translation::init(path("folder.lang")), EFileError);
  EXPECT_EQ(translation::get(1, "x"), "one");
}

TEST_F(TranslationTest, LogsTheLineCountWithThousandsSeparator) {
  QByteArray text;
  // Writes numbers 2000 to 3233, which makes 1234 lines, logged as "1.234".
  for (int i = 0; i < 1234; ++i) text += QByteArray::number(2000 + i) + "=t\n";
  const QString file = writeTable("big", text);
  mlog::memoActive = true;
  mlog::takeMemoLines();
  translation::init(file);
  const QStringList lines = mlog::takeMemoLines();
  // Switched off before the assertions, since a failing ASSERT leaves the test at once and the
  // flag would stay on for later tests.
  mlog::memoActive = false;
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().endsWith("Read translations " + file + " 1.234")) << lines.last().toStdString();
}

TEST_F(TranslationTest, LanguageFileInTheInstallationSwitchesTexts) {
  const QString appPath = tmp.path() + "/share/spindora/";
  const QString file = translation::fileNameFor(appPath, "DE");
  EXPECT_EQ(file, appPath + "docs/Spindora.lang.DE");
  writeBytes(file, "1000=Training starten\n");
  // No EN file was written, so the caller's default comes back.
  translation::init(translation::fileNameFor(appPath, "EN"));
  EXPECT_EQ(translation::get(1000, "Start training"), "Start training");
  translation::init(file);
  EXPECT_EQ(translation::get(1000, "Start training"), "Training starten");
}

// Worker threads look texts up while the main thread switches languages;
// every answer is one of the two tables' texts (ASan catches a freed table).
TEST_F(TranslationTest, LookupsDuringInitSeeAWholeTable) {
  QByteArray de, en;
  for (int i = 0; i < 2000; ++i) {
    de += QByteArray::number(1000 + i) + "=de\n";
    en += QByteArray::number(1000 + i) + "=en\n";
  }
  const QString deFile = writeTable("de", de), enFile = writeTable("en", en);
  // Loaded before the readers start, so "default" is never a valid answer for them.
  translation::init(deFile);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        // 2999 is the last line of both files (1000 + 1999), so a partly filled table would answer
        // "default" and be counted in bad.
        const QString text = translation::get(2999, "default");
        if (text != "de" && text != "en") ++bad;
      }
    });
  for (int i = 0; i < 40; ++i) translation::init(i % 2 ? deFile : enFile);
  // Must come before the joins, because the readers loop until they see it.
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
