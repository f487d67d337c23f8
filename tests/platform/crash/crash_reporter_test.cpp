/*
 * Crashes a forked child on purpose and checks from the parent which signal ended it and what
 * report it left on disk. crashInChild configures and installs the reporter in the child alone, so
 * the test process keeps its own signal handling. The report file is the channel back to the
 * parent, which reads it after waitpid has returned. The attachment test needs no crash and runs
 * in the test process itself.
 */
#include "platform/crash/crash_reporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs crash in a child process set up to report into reportFile; returns the
// signal that ended the child (0 when it ended normally).
int crashInChild(const QString& reportFile, const QString& attachment,
                 const std::function<void()>& crash) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    TCrashReporter::setReportFile(reportFile);
    TCrashReporter::addAttachment(attachment);
    TCrashReporter::install();
    // If crash returns, the child must leave through _exit, or it would carry on running the
    // parent's remaining tests. The parent then gets 0.
    crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// An unreadable or missing file gives an empty text, so the contains checks fail instead of
// passing unnoticed.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

[[noreturn]] void throwUnhandled() { throw std::runtime_error("boom in worker"); }

}  // namespace

TEST(CrashReporterTest, UnhandledExceptionWritesReportWithReasonAttachmentAndStack) {
  QTemporaryDir dir;
  const QString report = dir.filePath("bugreportLog.txt");
  const int sig = crashInChild(report, "/logs/20240501_0942_Spindora.log", [] {
    // noexcept turns the throw into std::terminate, as an escaped exception would.
    [&]() noexcept { throwUnhandled(); }();
  });
  // std::terminate ends in abort, hence SIGABRT.
  EXPECT_EQ(sig, SIGABRT);
  const QString text = readText(report);
  EXPECT_TRUE(text.contains("reason: unhandled exception: boom in worker")) << text.toStdString();
  EXPECT_TRUE(text.contains("attachments:\n/logs/20240501_0942_Spindora.log\n"));
  EXPECT_TRUE(text.contains("stack trace:\n"));
  EXPECT_EQ(text.count("Spindora crash report"), 1);  // the abort adds no second report
}

TEST(CrashReporterTest, FatalSignalWritesReportAndStillKillsTheProcess) {
  QTemporaryDir dir;
  const QString report = dir.filePath("bugreportLog.txt");
  const int sig = crashInChild(report, "a.log", [] { ::raise(SIGSEGV); });
  EXPECT_EQ(sig, SIGSEGV);
  EXPECT_TRUE(readText(report).contains("reason: SIGSEGV (invalid memory access)"));
}

TEST(CrashReporterTest, NoReportFileMeansNoReport) {
  QTemporaryDir dir;
  const int sig = crashInChild("", "a.log", [] { ::raise(SIGFPE); });
  // Having nowhere to write must not swallow the signal.
  EXPECT_EQ(sig, SIGFPE);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(CrashReporterTest, AttachmentsAreKeptOnceAndCanBeRemoved) {
  TCrashReporter::addAttachment("x.log");
  TCrashReporter::addAttachment("x.log");
  EXPECT_EQ(TCrashReporter::attachments().count("x.log"), 1);
  // The list is static and outlives this test, so the entry is taken out again. One removal is
  // enough because the second add was dropped.
  TCrashReporter::removeAttachment("x.log");
  EXPECT_FALSE(TCrashReporter::attachments().contains("x.log"));
  EXPECT_FALSE(TCrashReporter::stackTraceText().isEmpty());
}
