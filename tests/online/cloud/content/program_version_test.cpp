// Program versions: comparing version texts part by part, and reading the
// newer of the installed and the downloaded version file.

#include "../../../foundation/test_files.h"
#include "log_capture.h"
#include "online/cloud/content/program_version.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each case asks whether the announced version is newer than the current one. Letters count only
// when buildCharacter is set, which is why "5b" and "5c" appear with both values.
TEST(ProgramVersion, NewerVersions) {
  const struct {
    QString current, announced;
    bool buildCharacter, newer;
  } cases[] = {
      {"2.10.3", "2.9.7", false, false},  // parts compare as numbers
      {"2.9.7", "2.10.3", false, true},
      {"2.9", "2.9.1", false, true},      // a missing part is 0
      {"2.9.1", "2.9", false, false},
      {"2.9.0", "2.9", false, false},
      {"5b", "5c", false, false},
      {"5b", "5c", true, true},
      {"5c", "5b", true, false},
      {"1.x", "1.y", false, false},       // parts without numbers are skipped
      {"1.x", "1.y", true, true},
      {"3.1", "3.1", true, false},
  };
  for (const auto& c : cases) {
    TProgramVersion v;
    v.currentVersion = c.current;
    v.programVersion = c.announced;
    EXPECT_EQ(v.hasNewerVersion(c.buildCharacter), c.newer)
        << c.current.toStdString() << " -> " << c.announced.toStdString() << " " << c.buildCharacter;
  }
  // Takes either a version file's text or a bare version, and ignores blanks around it. It asks
  // whether the second is at least as new as the first: 2.1 against 2.1 holds, 2.1 against 2.2
  // does not.
  EXPECT_TRUE(TProgramVersion::hasNewerOrEqualVersionX("<programVersion>2.1</programVersion>",
                                                       " 2.1 ", true));
  EXPECT_FALSE(TProgramVersion::hasNewerOrEqualVersionX("<programVersion>2.2</programVersion>",
                                                        "<programVersion>2.1</programVersion>", true));
}

// The blanks around the version check that it is trimmed. The program version comes before the
// download version, which matters for the test that breaks the latter.
QByteArray versionFile(const QString& version, int download, const QString& extra = {}) {
  return QString("<?xml version=\"1.0\"?>\r\n<SpindoraVersion>\r\n<programVersion> " + version +
                 " </programVersion>\r\n<programDate>2026-12-01</programDate>\r\n"
                 "<helpVersion_EN>4</helpVersion_EN>\r\n<helpVersion_DE>5</helpVersion_DE>\r\n"
                 "<downloadVersion>" + QString::number(download) + "</downloadVersion>\r\n" + extra +
                 "</SpindoraVersion>\r\n")
      .toUtf8();
}

class ProgramVersionFiles : public ::testing::Test {
protected:
  QString next() const { return dir.path() + "/Spindora.version.next"; }
  QString installed() const { return dir.path() + "/Spindora.version"; }
  LogCapture log;
  QTemporaryDir dir;
  TProgramVersion v;
};

TEST_F(ProgramVersionFiles, TheNewerFileWins) {
  writeBytes(installed(), versionFile("1.2", 3));
  // As plain text "1.10" would sort before "1.2"; it wins because the parts 10 and 2 compare as
  // numbers.
  writeBytes(next(), versionFile("1.10", 9, "<startPageVersion>2</startPageVersion>\r\n"));
  EXPECT_EQ(v.read(next(), installed(), "DE"), "Newest program version: v1.10\n(2026-12-01)");
  EXPECT_EQ(v.downloadVersion, 9);
  EXPECT_EQ(v.startPageVersion, 2);
  // The language given to read() picks the help version: 5 for DE here, 4 for EN further down.
  EXPECT_EQ(v.helpVersion, 5);
  // This is the value when the file names no beta version.
  EXPECT_EQ(v.betaProgramVersion, "Unknown");
  EXPECT_EQ(log.messages().filter("Read program version from " + next() + " as newer/equal").size(), 1);
  // The same object reads again, and now 1.1 is older than the installed 1.2, so the values come
  // from the installed file.
  writeBytes(next(), versionFile("1.1", 1));
  v.read(next(), installed(), "EN");
  EXPECT_EQ(v.programVersion, "1.2");
  EXPECT_EQ(v.helpVersion, 4);
  EXPECT_EQ(log.messages().filter("Read program version from " + installed() + " as newer").size(), 1);
}

// The object carries its values from read to read, so each unusable file is followed by a check
// that the earlier ones are still there.
TEST_F(ProgramVersionFiles, UnusableFilesChangeNothing) {
  writeBytes(installed(), versionFile("1.2", 3));
  v.read(next(), installed(), "EN");  // only the installed one
  ASSERT_EQ(v.downloadVersion, 3);
  // A downloaded file of two lines, one without a program version, one with
  // a number that is none.
  writeBytes(next(), "<?xml version=\"1.0\"?>\r\n<programVersion>9.9</programVersion>\r\n");
  v.read(next(), installed(), "EN");
  EXPECT_EQ(v.programVersion, "1.2");
  EXPECT_EQ(v.downloadVersion, 3);
  // From here on only the downloaded file is left, so the installed one can't supply the values
  // being checked.
  QFile::remove(installed());
  writeBytes(next(), "a\r\nb\r\nc\r\n<downloadVersion>8</downloadVersion>\r\n");
  v.read(next(), installed(), "EN");
  EXPECT_EQ(v.downloadVersion, 3);
  // Values are stored in file order. The program version 2.0 is taken before the unreadable number
  // is reached, and the download version keeps its earlier 3.
  writeBytes(next(), versionFile("2.0", 0).replace("<downloadVersion>0", "<downloadVersion>x"));
  v.read(next(), installed(), "EN");
  EXPECT_EQ(v.programVersion, "2.0");
  EXPECT_EQ(v.downloadVersion, 3);  // the storing stopped there
  TProgramVersion empty;
  EXPECT_EQ(empty.read(dir.path() + "/none", dir.path() + "/none2", "EN"), "...");
}

TEST(ProgramVersion, TheContentPackAnnouncesItsVersions) {
  TProgramVersion v;
  // These numbers come from the file in the pack. The download version 7 is also the version of
  // the pack's download list, which its own test expects.
  v.read(QStringLiteral(CONTENT_PACK_DIR) + "/installer/Spindora.version.win", QString(), "EN");
  EXPECT_EQ(v.programVersion, "0.9.1");
  EXPECT_EQ(v.betaProgramVersion, "0.9.2b");
  EXPECT_EQ(v.downloadVersion, 7);
  EXPECT_EQ(v.startPageVersion, 4);
  EXPECT_EQ(v.helpVersion, 3);
}

}  // namespace
