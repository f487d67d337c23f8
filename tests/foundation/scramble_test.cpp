/*
 * Checks a keyed scrambling that turns text into upper-case hex digits, two for each UTF-8 byte,
 * and back again. Fixed results pin the form down, round trips cover several keys and scripts, and
 * malformed input must give empty text.
 */
#include "foundation/scramble.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// Fixed forms: values scrambled once stay readable by every later version.
TEST(ScrambleTest, KnownForms) {
  EXPECT_EQ(scrambleToHex("Hello", 9148), "6B4347437E");
  // Five characters but seven UTF-8 bytes, hence 14 digits.
  EXPECT_EQ(scrambleToHex(QString::fromUtf8("Grüße"), 941), "4422DCBF8F6465");
  EXPECT_EQ(scrambleToHex("a", -1), "9E");  // only the lower 16 bits of the key count
  EXPECT_EQ(scrambleToHex("a", 0xFFFF), "9E");
  EXPECT_EQ(scrambleToHex("", 9148), "");
}

TEST(ScrambleTest, RoundTripsOfAnyText) {
  const QStringList texts = {"token-abc.123", QString::fromUtf8("Grüße aus Köln"),
                             QString::fromUtf8("東京 😀"), "rider@example.com", QString(500, 'x')};
  for (int key : {9148, 6819, 8527, 941, 0, -12345}) {
    for (const QString& text : texts) {
      const QString hex = scrambleToHex(text, key);
      EXPECT_EQ(hex.size(), 2 * text.toUtf8().size());
      EXPECT_TRUE(QRegularExpression("^[0-9A-F]*$").match(hex).hasMatch());
      EXPECT_EQ(unscrambleFromHex(hex, key), text);
      EXPECT_EQ(unscrambleFromHex(hex.toLower(), key), text);
    }
  }
  // A wrong key is not reported; it just gives some other text.
  EXPECT_NE(unscrambleFromHex(scrambleToHex("secret", 9148), 6819), "secret");
}

TEST(ScrambleTest, SharedBeginningsGiveSharedForms) {
  const QString a = scrambleToHex("prefix-one", 6819);
  const QString b = scrambleToHex("prefix-two", 6819);
  // "prefix-" has seven bytes, so the first 14 digits agree: a byte's form does not depend on what
  // follows it.
  EXPECT_EQ(a.left(14), b.left(14));
  EXPECT_NE(a, b);
}

TEST(ScrambleTest, BadInputGivesEmptyText) {
  // Covers odd lengths, letters beyond F and a blank between digits.
  for (const char* bad : {"null", "", "ABC", "0G", "zz", "6B 4", "6B4347437"})
    EXPECT_EQ(unscrambleFromHex(bad, 9148), "") << bad;
}
