// The log and the crash reporter as main() wires them: the reports attach
// the log file and an escaping exception is logged before the report.

#include "platform/crash/crash_reporter_hook.h"

#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "platform/crash/crash_reporter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString readReport(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class CrashReporterHookTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    logFile = dir.filePath("run.log");
    mlog::setCrashHook(&crashReporterHook());
    mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  }
  void TearDown() override {
    mlog::prepareFree();
    mlog::setCrashHook(nullptr);
    TCrashReporter::removeAttachment(mlog::filename());
  }

  QTemporaryDir dir;
  QString logFile;
};

TEST_F(CrashReporterHookTest, TheLogFileFollowsTheReportsWhenItMoves) {
  EXPECT_TRUE(TCrashReporter::attachments().contains(logFile));
  EXPECT_EQ(TCrashReporter::reportFile(), dir.path() + "/bugreportLog.txt");
  QTemporaryDir target;
  mlog::moveLogfile(target.path() + "/");
  const QString moved = target.filePath(QFileInfo(logFile).fileName());
  EXPECT_TRUE(TCrashReporter::attachments().contains(moved));
  EXPECT_FALSE(TCrashReporter::attachments().contains(logFile));
  EXPECT_EQ(TCrashReporter::reportFile(), target.path() + "/bugreportLog.txt");
}

[[noreturn]] void throwEscaping() { throw std::runtime_error("escaped"); }

// An exception that escapes ends the program with an "Exception" line in the
// log and a crash report beside it.
TEST_F(CrashReporterHookTest, UnhandledExceptionIsLoggedBeforeTheProcessEnds) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
    [&]() noexcept { throwEscaping(); }();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  const QStringList lines = readReport(logFile).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith("-Exception unhandled exception: escaped"))
      << lines[0].toStdString();
  EXPECT_TRUE(readReport(dir.filePath("bugreportLog.txt")).contains("unhandled exception: escaped"));
}

}  // namespace
