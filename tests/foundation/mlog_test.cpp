/*
 * Checks what the logger writes to its file, to the remote file and to the line buffers in memory,
 * and how the configuration digits, the activation switch and the remote flag gate them. The
 * logger's state is global, so the fixture begins each test with a new folder, a fixed clock and a
 * call to init, and takes the clock, crash hook and remote flag back afterwards. Tests log
 * messages, then read the file from disk or drain a buffer with one of the take functions, and
 * mostly compare exact text. File listing, path joining and masking are tested without the
 * fixture.
 */
#include "foundation/mlog.h"

#include "foundation/convert_error.h"
#include "foundation/crash_hook.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The fixed time shows up as 20240501_0942 in file names and as 09:42:07.316 in log lines.
const QDateTime kStart(QDate(2024, 5, 1), QTime(9, 42, 7, 316));

// A file that cannot be opened reads as empty text, so a log that was never created counts as
// having no lines.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Lines of the file without their CR LF; checks every line ends in CR LF.
QStringList fileLines(const QString& path) {
  QString text = readText(path);
  if (text.isEmpty()) return {};
  EXPECT_TRUE(text.endsWith("\r\n"));
  // Without this the split would add an empty item at the end: "a", CR LF, "b", CR LF would give
  // three items, not two.
  text.chop(2);
  return text.split("\r\n");
}

// Returns void because a failing ASSERT leaves the function with a plain return.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The folder and the recording hook are members, so they last until TearDown has shut the logger
// down and removed its pointer to the hook.
class MlogTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    logFile = mlog::logFileNameFor(dir.path(), kStart);
    mlog::setClock([] { return kStart; });
    // Has to come before init, because init is what hands the hook the log file and the report
    // name.
    mlog::setCrashHook(&crashReports);
    // The digits stand for info, debug, connections info and connections debug, in this order;
    // "1010" thus switches both info channels on and both debug channels off. The last argument
    // would start the logger deactivated if true.
    mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  }
  void TearDown() override {
    mlog::prepareFree();
    // The hook is a member of this fixture, so the logger must let go of it before the object is
    // destroyed.
    mlog::setCrashHook(nullptr);
    mlog::setClock({});
    mlog::remoteActive = false;
  }
  QStringList lines() const { return fileLines(logFile); }

  QTemporaryDir dir;
  QString logFile;
  TRecordingCrashHook crashReports;
};

}  // namespace

TEST_F(MlogTest, FileNameAndLineShape) {
  EXPECT_EQ(QFileInfo(logFile).fileName(), "20240501_0942_Spindora.log");
  EXPECT_EQ(QFileInfo(mlog::remoteLogFilename()).fileName(),
            "20240501_0942_SpindoraRemoteBase.log");
  mlog::info("hello w\u00f6rld");
  mlog::error("bad");
  const QStringList l = lines();
  ASSERT_EQ(l.size(), 2);
  // Each line carries the id of the thread that wrote it. The log calls above ran on this thread,
  // so gettid gives the same number here.
  const QString tid = QString::number(::gettid());
  EXPECT_EQ(l[0], "09:42:07.316 " + tid + "-Info hello w\u00f6rld");
  EXPECT_EQ(l[1], "09:42:07.316 " + tid + "-Error bad");
}

TEST_F(MlogTest, TwoStartsInOneMinuteAppendToTheSameFile) {
  mlog::info("first start");
  // The name has no seconds, so a second start in the same minute gets the same file. Finding both
  // lines afterwards shows that init does not truncate it.
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  mlog::info("second start");
  EXPECT_EQ(lines().size(), 2);
}

// Each row: configuration, the call, the level word written (empty: none).
TEST_F(MlogTest, ConfigurationDigitsSwitchTheChannels) {
  struct Row {
    const char* config;
    void (*call)(const QString&);
    const char* expected;
  };
  // Wrapped to fit the one-argument function pointer in Row; connectionsError, for one, can take a
  // second argument.
  auto ci = [](const QString& s) { mlog::connectionsInfo(s); };
  auto cd = [](const QString& s) { mlog::connectionsDebug(s); };
  auto ce = [](const QString& s) { mlog::connectionsError(s); };
  // Errors are written even with "0000", while infoForce still needs a first digit above 0. The
  // rows "0100" and "0001" show that a debug digit does not switch on the info channel beside it.
  const std::vector<Row> rows = {
      {"0000", mlog::info, ""},          {"0000", mlog::error, "Error"},
      {"0000", mlog::debug, ""},         {"0000", ce, "Error"},
      {"0000", mlog::infoForce, ""},     {"1010", mlog::info, "Info"},
      {"1010", mlog::debug, ""},         {"1010", ci, "Info"},
      {"1010", cd, ""},                  {"0100", mlog::debug, "Debug"},
      {"0100", mlog::info, ""},          {"0001", cd, "Debug"},
      {"0001", ci, ""},                  {"2222", mlog::infoForce, "Info"},
      {"2020", mlog::debug, ""},
  };
  for (const Row& row : rows) {
    // Each row starts without a file, so the count below is that of this one call.
    QFile::remove(logFile);
    mlog::setLoggingConfig(row.config);
    row.call("msg");
    const QStringList l = lines();
    SCOPED_TRACE(std::string(row.config) + " " + row.expected);
    if (QString(row.expected).isEmpty()) {
      EXPECT_TRUE(l.isEmpty());
    } else {
      ASSERT_EQ(l.size(), 1);
      // The hyphen before the level word makes the match cover the whole word, as in "-Info msg".
      EXPECT_TRUE(l[0].endsWith(QString("-") + row.expected + " msg")) << l[0].toStdString();
    }
  }
}

TEST_F(MlogTest, LongMessagesAreCutExceptWhereAllowed) {
  const QString longText(25000, 'x');
  // The dots come on top of the limit, so a cut message has 20003 characters.
  const QString cut = QString(20000, 'x') + "...";
  const QString exact(20000, 'y');
  mlog::setLoggingConfig("1111");
  // The time takes positions 0 to 11 and a space follows at 12. Searching from 13 finds the space
  // after the thread id and level, and the message starts right behind it.
  auto messageOf = [](const QString& line) { return line.mid(line.indexOf(' ', 13) + 1); };

  mlog::info(longText);
  // Keeps all 25000 characters although fullLength is still off.
  mlog::infoForce(longText);
  mlog::info(exact);  // exactly at the limit: not cut
  // With the flag set, info, connectionsDebug and error write the whole text. The error call is
  // repeated after the flag is cleared, and is cut then.
  mlog::fullLength = true;
  mlog::info(longText);
  mlog::connectionsInfo(longText);   // always cut
  mlog::connectionsDebug(longText);  // follows "Log details"
  mlog::error(longText);
  // The flag is global and TearDown does not reset it, so it is cleared here.
  mlog::fullLength = false;
  mlog::error(longText);

  const QStringList l = lines();
  ASSERT_EQ(l.size(), 8);
  EXPECT_EQ(messageOf(l[0]), cut);
  EXPECT_EQ(messageOf(l[1]), longText);
  EXPECT_EQ(messageOf(l[2]), exact);
  EXPECT_EQ(messageOf(l[3]), longText);
  EXPECT_EQ(messageOf(l[4]), cut);
  EXPECT_EQ(messageOf(l[5]), longText);
  EXPECT_EQ(messageOf(l[6]), longText);
  EXPECT_EQ(messageOf(l[7]), cut);
}

TEST_F(MlogTest, MemoActiveFollowsTheFirstTwoDigits) {
  struct Row {
    const char* from;
    const char* to;
    bool memo;
  };
  // The memo is active when the first or second digit is 2. "1020" leaves it off because its 2 is
  // in third place, while "1210" turns it on. The first row checks that it also goes off again.
  for (const Row& row : std::vector<Row>{{"2020", "1010", false},
                                         {"1010", "1020", false},
                                         {"1010", "1210", true},
                                         {"0000", "2000", true}}) {
    mlog::setLoggingConfig(row.from);
    mlog::setLoggingConfig(row.to);
    EXPECT_EQ(mlog::memoActive.load(), row.memo) << row.from << " -> " << row.to;
  }
}

TEST_F(MlogTest, BadConfigurationRaisesAfterApplyingTheDigitsBeforeIt) {
  mlog::setLoggingConfig("0000");
  // Digits are applied one at a time: 1 and 2 are stored, then "a" raises, so the third level
  // keeps the 0 from the call before and the last digit is not reached.
  EXPECT_THROW(mlog::setLoggingConfig("12a2"), EConvertError);
  EXPECT_EQ(mlog::infoLevel.load(), 1);
  EXPECT_EQ(mlog::debugLevel.load(), 2);
  EXPECT_EQ(mlog::connectionsInfoLevel.load(), 0);
  // Fewer than four digits raise as well, even if those present are valid.
  EXPECT_THROW(mlog::setLoggingConfig("21"), EConvertError);
  EXPECT_THROW(mlog::setLoggingConfig(""), EConvertError);
  EXPECT_THROW(mlog::setLoggingConfig("1\u0663 10"), EConvertError);  // Arabic digit
}

TEST_F(MlogTest, BuffersGetTimeStampedLinesUnderTheirConditions) {
  // The 2 in first place activates the general memo, which then takes debug lines too, although
  // the debug level is 0.
  mlog::setLoggingConfig("2020");
  mlog::info("general");
  mlog::debug("dbg");  // level 0: not in the file, but buffered
  EXPECT_EQ(mlog::takeMemoLines(),
            QStringList({"2024-05-01 09:42:07.316 INFO general",
                         "2024-05-01 09:42:07.316 DEBUG dbg"}));
  EXPECT_TRUE(mlog::takeMemoLines().isEmpty());  // drained

  mlog::connectionsInfo("not shown");  // view not shown
  // With the view shown but its page inactive, a line needs the force argument to be buffered.
  // Once the page is active, connectionsDebug gets through even at level 0.
  mlog::connectionsMemoActive = true;
  mlog::connectionsInfo("page inactive");
  mlog::connectionsError("forced", true);
  mlog::connectionsPageActive = true;
  mlog::connectionsDebug("page active");
  EXPECT_EQ(mlog::takeConnectionsMemoLines(),
            QStringList({"2024-05-01 09:42:07.316 ERROR forced",
                         "2024-05-01 09:42:07.316 DEBUG page active"}));
}

TEST_F(MlogTest, BuffersAreBounded) {
  // Ten lines too many push out "0" to "9", so "10" becomes the first one left.
  for (int i = 0; i < mlog::kMaxMemoLines + 10; ++i) mlog::addMemoString(QString::number(i));
  const QStringList l = mlog::takeMemoLines();
  ASSERT_EQ(l.size(), mlog::kMaxMemoLines);
  EXPECT_EQ(l.first(), "10");  // the oldest were dropped
}

TEST_F(MlogTest, ExceptionWritesTwoErrorLinesAndBuffersOnlyTheText) {
  mlog::setLoggingConfig("2000");
  mlog::exception("Reading failed", std::runtime_error("no such file"));
  const QStringList l = lines();
  ASSERT_EQ(l.size(), 2);
  // The file gets the caller's text, a colon, the exception's text and a trailing space, followed
  // by a second error line with an empty message. The buffer gets the caller's text alone.
  EXPECT_TRUE(l[0].endsWith("-Error Reading failed: no such file ")) << l[0].toStdString();
  EXPECT_TRUE(l[1].endsWith("-Error ")) << l[1].toStdString();
  EXPECT_EQ(mlog::takeMemoLines(), QStringList({"2024-05-01 09:42:07.316 ERROR Reading failed"}));
}

TEST_F(MlogTest, DeactivatedLoggingWritesNothingButStillBuffers) {
  mlog::setLoggingConfig("2000");
  const bool before = mlog::loggingActive();
  // Each call flips the state, so the second call below brings back the value saved in before.
  mlog::activateLogging();
  EXPECT_NE(mlog::loggingActive(), before);
  mlog::error("hidden");
  EXPECT_TRUE(lines().isEmpty());
  // The buffer depends on the memo level set by "2000", not on whether the file is written.
  EXPECT_EQ(mlog::takeMemoLines().size(), 1);
  mlog::activateLogging();
  EXPECT_EQ(mlog::loggingActive(), before);
  mlog::error("shown");
  EXPECT_EQ(lines().size(), 1);

  // Started with the last argument true, the logger writes no further line, so the count stays at
  // 1.
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", true);
  mlog::error("deactivated at start");
  EXPECT_EQ(lines().size(), 1);
}

TEST_F(MlogTest, RemoteInfoNeedsTheRemoteLinkAndWritesItsOwnFile) {
  mlog::remoteInfo("off");
  mlog::remoteActive = true;
  mlog::remoteInfo("on");
  // The remote link is still active here, but the first digit is 0, which is enough to stop
  // remoteInfo.
  mlog::setLoggingConfig("0010");
  mlog::remoteInfo("info level 0");
  // Of the three calls one reaches the main log. The remote file and buffer hold "on" alone, in
  // the long form with date and upper-case level.
  EXPECT_EQ(lines().size(), 1);
  EXPECT_EQ(readText(mlog::remoteLogFilename()), "2024-05-01 09:42:07.316 INFO on\r\n");
  EXPECT_EQ(mlog::takeRemoteMemoLines(), QStringList({"2024-05-01 09:42:07.316 INFO on"}));
}

TEST_F(MlogTest, ManyThreadsLoseAndInterleaveNoLine) {
  mlog::setClock({});
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Every thread pads its lines with 100 copies of its own letter, "a" for thread 0 up to "h"
      // for thread 7, so pieces of two lines mixed together would show.
      for (int i = 0; i < kLines; ++i)
        mlog::info(QString("thread %1 line %2 ").arg(t).arg(i) + QString(100, QChar('a' + t)));
    });
  for (auto& th : threads) th.join();
  const QStringList l = lines();
  ASSERT_EQ(l.size(), kThreads * kLines);
  // The back reference demands 99 more copies of the captured letter, which makes exactly 100 up
  // to the end of the line.
  static const QRegularExpression shape(
      R"(^\d\d:\d\d:\d\d\.\d{3} \d+-Info thread (\d) line (\d+) ([a-h])\3{99}$)");
  QSet<QString> seen;
  for (const QString& line : l) {
    const auto m = shape.match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    EXPECT_EQ(m.captured(3)[0], QChar('a' + m.captured(1).toInt()));
    seen.insert(m.captured(1) + "/" + m.captured(2));
  }
  // Pairs of thread and line number go into a set, so 3200 different entries mean that none is
  // missing or written twice.
  EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST_F(MlogTest, DeleteOldKeepsTheNewestLogs) {
  QTemporaryDir logs;
  // Adding 1000 keeps the names equally long, from 20231000 to 20231204, so that sorting by name
  // is sorting by age. They need not be real dates.
  for (int i = 0; i < 205; ++i)
    touch(logs.filePath(QString("2023%1_0900_Spindora.log").arg(1000 + i)));
  for (int i = 0; i < 12; ++i)
    touch(logs.filePath(QString("2024%1_0900_SpindoraRemoteBase.log").arg(1000 + i)));
  touch(logs.filePath("notes.txt"));
  touch(logs.filePath("19990101_0000_Spindora.log"));  // not "20*"
  mlog::deleteOld(logs.path(), 200);
  const QStringList left = QDir(logs.path()).entryList(QDir::Files, QDir::Name);
  // Of the 205 main logs the 200 asked for remain, of the 12 remote logs 10 remain, and the two
  // files that match neither pattern are untouched.
  EXPECT_EQ(left.size(), 200 + 10 + 2);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(left.contains(QString("2023%1_0900_Spindora.log").arg(1000 + i)));
  EXPECT_TRUE(left.contains("20231005_0900_Spindora.log"));
  // Two remote logs had to go, 20241000 and 20241001, so 20241002 is the oldest one left.
  EXPECT_FALSE(left.contains("20241001_0900_SpindoraRemoteBase.log"));
  EXPECT_TRUE(left.contains("20241002_0900_SpindoraRemoteBase.log"));
  EXPECT_TRUE(left.contains("notes.txt"));
  EXPECT_TRUE(left.contains("19990101_0000_Spindora.log"));
}

TEST(MlogFilesTest, FileListMatchesMasksWithoutCaseAndOptionallyRecurses) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("sub");
  touch(dir.filePath("20240101_0000_SPINDORA.LOG"));
  touch(dir.filePath("other.txt"));
  touch(dir.filePath("sub/20240102_0000_Spindora.log"));
  TFileInfoListLog top;
  // The last argument limits the search to the folder itself, so the file in "sub" is not found.
  mlog::getFileList(top, dir.path(), "20*_Spindora.log", true);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0]->getFilename(), dir.filePath("20240101_0000_SPINDORA.LOG"));
  TFileInfoListLog all;
  // The question mark stands for one character and so covers both 20240101 and 20240102; this time
  // the subfolder is searched too.
  mlog::getFileList(all, dir.path(), "2024010?_*.log", false);
  EXPECT_EQ(all.size(), 2u);
  TFileInfoListLog none;
  // An empty or missing folder adds nothing and raises nothing.
  mlog::getFileList(none, "", "*", true);
  mlog::getFileList(none, dir.filePath("missing"), "*", true);
  EXPECT_TRUE(none.empty());
}

TEST(MlogFilesTest, FileNameWithAndWithoutTrailingDelimiter) {
  TFileInfoLog a{"x.log", "/tmp/logs/"};
  TFileInfoLog b{"x.log", "/tmp/logs"};
  TFileInfoLog c{"x.log", ""};
  EXPECT_EQ(a.getFilename(), "/tmp/logs/x.log");
  EXPECT_EQ(b.getFilename(), "/tmp/logs/x.log");
  // An empty path still gets the delimiter, which makes the result a file in the root folder.
  EXPECT_EQ(c.getFilename(), "/x.log");
}

TEST_F(MlogTest, MoveLogfileContinuesInTheNewFolder) {
  mlog::info("before");
  QTemporaryDir target;
  mlog::moveLogfile(target.path() + "/");
  mlog::info("after");
  const QString moved = target.filePath(QFileInfo(logFile).fileName());
  EXPECT_FALSE(QFile::exists(logFile));
  EXPECT_EQ(mlog::filename(), moved);
  // The line written before the move was carried along and the later one was appended to it.
  EXPECT_EQ(fileLines(moved).size(), 2);
  // The hook must be told of the new place: its list now holds the moved file alone.
  EXPECT_EQ(crashReports.attachments, QStringList{moved});
  EXPECT_EQ(crashReports.reportFile, target.path() + "/bugreportLog.txt");
}

TEST_F(MlogTest, InitRegistersTheCrashReport) {
  EXPECT_EQ(crashReports.attachments, QStringList{logFile});
  EXPECT_EQ(crashReports.reportFile, dir.path() + "/bugreportLog.txt");
  EXPECT_NE(crashReports.terminateHook, nullptr);
}

TEST(MlogSecretsTest, SecretsAreMasked) {
  // A long secret shows its first four characters; a short or empty one shows none, as four
  // letters of "short" would give nearly all of it away.
  EXPECT_EQ(mlog::maskSecret("abcd1234efgh5678"), "abcd...");
  EXPECT_EQ(mlog::maskSecret("short"), "***");
  EXPECT_EQ(mlog::maskSecret(""), "***");
}

TEST_F(MlogTest, StartLogsTheOffsetToUtc) {
  initZuluTimeDiff();
  const QStringList l = lines();
  // A single line also means that init wrote nothing to the log by itself.
  ASSERT_EQ(l.size(), 1);
  static const QRegularExpression shape(
      R"(-Info Diff to Zulu-Time: (-?\d+) \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)");
  const auto m = shape.match(l[0]);
  ASSERT_TRUE(m.hasMatch()) << l[0].toStdString();
  EXPECT_EQ(m.captured(1).toInt(), zuluTimeDiff.load());
}

TEST_F(MlogTest, FailedMoveRaisesAndKeepsTheFile) {
  mlog::info("before");
  EXPECT_THROW(mlog::moveLogfile("/nonexistent/folder/"), std::runtime_error);
  EXPECT_EQ(lines().size(), 1);  // the file stays where it was
  // After the failed move logging stays paused, so this line is not written and the count remains
  // 1.
  mlog::info("paused");
  EXPECT_EQ(lines().size(), 1);
}
