/*
 * Checks the list that ties workout file names to short codes, both its text file and the drawing
 * of new codes. The list is at once the lookup and the record of codes in use: a known name gets
 * its old code back, while a new one gets a free code that is added to the list. Coupon codes go
 * into the same list, so they are kept apart from the file codes.
 */
#include "model/workout/my_code_list.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function returning void, and when it fails it leaves only this helper, not
// the test that called it.
void writeListBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(CodeListTest, ReadingLines) {
  QTemporaryDir dir;
  const QString file = dir.filePath("codes.txt");
  // The byte order mark must not end up in the first name, AB12 is stored in lower case, and the
  // line without a bar is dropped. A line with an empty name counts, so three entries join the one
  // already held.
  writeListBytes(file, "\xEF\xBB\xBFIntervals.sptx|AB12\r\nno bar here\r\nodd|name.sptx|cd34\r\n|ef56\r\n");
  TMyCodeList list;
  list.add("kept", "zz00");
  list.readList(file);  // appends
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list[1]->name, "Intervals.sptx");
  EXPECT_EQ(list[1]->code, "ab12");
  EXPECT_EQ(list[2]->name, "odd|name.sptx");  // split at the last bar
  EXPECT_EQ(list[2]->code, "cd34");
  EXPECT_EQ(list[3]->name, "");
  TMyCodeList missing;
  missing.readList(dir.filePath("none.txt"));
  EXPECT_EQ(missing.count(), 0);
}

TEST(CodeListTest, WritingSortsByName) {
  QTemporaryDir dir;
  const QString file = dir.filePath("codes.txt");
  TMyCodeList list;
  list.add("b.sptx", "B222");
  list.add("a.sptx", "a111");
  list.add("C.sptx", "c333");
  list.writeList(file);
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  // The literal is split after the mark because the C that follows is a hex digit and would be
  // drawn into the escape. Sorting heeds case, so C comes before a.
  EXPECT_EQ(raw.readAll(), QByteArray("\xEF\xBB\xBF" "C.sptx|c333\r\na.sptx|a111\r\nb.sptx|b222\r\n"));
  TMyCodeList back;
  back.readList(file);
  ASSERT_EQ(back.count(), 3);
  EXPECT_EQ(back[2]->code, "b222");
  // A file that cannot be written raises, whereas a missing file was read as an empty list.
  EXPECT_THROW(list.writeList(dir.filePath("missing/codes.txt")), std::exception);
}

TEST(CodeListTest, MediaVariantsShareOneCode) {
  TMyCodeList list;
  // The name is cut after the media folder, so the four paths share the key Plan/Hills.sptx. A
  // path without such a folder gets a code of its own.
  const QString video = list.getCode("/data/downloads/freeVideo/Plan/Hills.sptx", 4);
  EXPECT_EQ(list.getCode("/data/downloads/freeAudio/Plan/Hills.sptx", 4), video);
  EXPECT_EQ(list.getCode("/data/downloads/freeMedia/Plan/Hills.sptx", 4), video);
  EXPECT_EQ(list.getCode("/data/downloads/noMedia/Plan/Hills.sptx", 4), video);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->name, "Plan/Hills.sptx");
  EXPECT_NE(list.getCode("/data/other/Hills.sptx", 4), video);
}

TEST(CodeListTest, CodeShapes) {
  TMyCodeList list;
  const QRegularExpression shape("^[0-9a-z]{4}$");
  QSet<QString> seen;
  // There are 33 * 36 * 36 * 36 = 1539648 codes of this shape. Among 3000 blind draws about three
  // pairs would be equal, so the check against used codes matters here.
  for (int i = 0; i < 3000; ++i) {
    const QString code = list.getCode(QString("w%1.sptx").arg(i), 4);
    ASSERT_TRUE(shape.match(code).hasMatch()) << code.toStdString();
    ASSERT_FALSE(code.startsWith('q') || code.startsWith('x') || code.startsWith('y'));
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 3000);
  // One-character codes exhaust quickly: every one still avoids q, x and y.
  TMyCodeList small;
  // 36 signs less the three barred ones leave 33, so this loop asks for as many codes as there
  // are.
  for (int i = 0; i < 33; ++i) {
    const QString code = small.getCode(QString::number(i), 1);
    ASSERT_FALSE(code == "q" || code == "x" || code == "y");
  }
  const QRegularExpression coupon("^q[0-9a-z]{4}$");
  for (int i = 0; i < 500; ++i) {
    // The length counts the prefix, so 5 means q and four more signs. Unlike a file name, the
    // repeated name gets a new code on each call.
    const QString code = list.getCouponCode("q", "session", 5);
    ASSERT_TRUE(coupon.match(code).hasMatch()) << code.toStdString();
    ASSERT_FALSE(seen.contains(code));
    seen.insert(code);
  }
  EXPECT_EQ(list[list.count() - 1]->name, "session");
}

}  // namespace

namespace {

// A code space that is used up raises instead of drawing for ever; the last
// free code is still found.
TEST(CodeListTest, AUsedUpCodeSpaceRaisesAndTheLastFreeCodeIsFound) {
  TMyCodeList list;
  const QString chars = "0123456789abcdefghijklmnoprstuvwz";  // all but q, x and y
  // Skipping the first sign leaves 0 as the only free code.
  for (const QChar c : chars.mid(1)) list.add(QString("w%1.sptx").arg(c), QString(c));
  EXPECT_EQ(list.getCode("last.sptx", 1), "0");
  EXPECT_THROW(list.getCode("more.sptx", 1), std::runtime_error);
  EXPECT_EQ(list.getCode("last.sptx", 1), "0");  // a known file keeps its code

  TMyCodeList coupons;
  // Takes 35 of the 36 two-character codes that start with q, leaving only qk.
  for (const QChar c : QString("0123456789abcdefghijklmnopqrstuvwxyz"))
    if (c != 'k') coupons.add("session", QString("q") + c);
  EXPECT_EQ(coupons.getCouponCode("q", "one", 2), "qk");
  EXPECT_THROW(coupons.getCouponCode("q", "two", 2), std::runtime_error);
  EXPECT_THROW(coupons.getCode("none.sptx", 0), std::exception);
}

}  // namespace
