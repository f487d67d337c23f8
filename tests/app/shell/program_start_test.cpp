// Starts the program itself in a private home folder, as a user would.

#include "shell_test_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace {

class ProgramStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(runtime());
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
  }
  void TearDown() override {
    for (auto& p : processes) {
      if (p->state() != QProcess::NotRunning) p->kill();
      p->waitForFinished(30000);
    }
  }

  QString runtime() const { return home.path() + "/run"; }
  QString dataRoot() const { return home.path() + "/Documents/Spindora/"; }

  QProcess& start() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", runtime());
    env.insert("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer the program reports races inside the uninstrumented
    // Qt and GLib threads (D-Bus connection, thread pool) and ends with its
    // error code; its own threads are checked by the unit tests of their
    // folders, so here only the start and close behaviour counts.
    env.insert("TSAN_OPTIONS", "report_bugs=0");
#endif
    process->setProcessEnvironment(env);
    process->start(SPINDORA_PROGRAM, {});
    EXPECT_TRUE(process->waitForStarted(30000));
    processes.push_back(std::move(process));
    return *processes.back();
  }

  // How often a line occurs in all logs of the data root.
  int logCount(const QString& message) const {
    int count = 0;
    const QDir logs(dataRoot() + "logs");
    for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files))
      count += logMessages(logs.filePath(name)).count(message);
    return count;
  }

  // Waits (generously: the program runs under the sanitizers) until the line
  // occurs count times.
  bool waitForLog(const QString& message, int count) const {
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
      if (logCount(message) >= count) return true;
      QThread::msleep(50);
    }
    return false;
  }

  QTemporaryDir home;
  std::vector<std::unique_ptr<QProcess>> processes;
};

}  // namespace

TEST_F(ProgramStartTest, SecondCopyEndsAtOnceAndACrashedFirstCopyBlocksNothing) {
  QProcess& first = start();
  ASSERT_TRUE(waitForLog("Tool initialised", 1)) << first.readAllStandardError().toStdString();
  EXPECT_EQ(logCount("Skia: true"), 1);
  EXPECT_TRUE(QFile::exists(runtime() + "/spindora.lock"));

  QProcess& second = start();
  ASSERT_TRUE(second.waitForFinished(120000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), QByteArray());
  EXPECT_EQ(second.readAllStandardError(), QByteArray());
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(logCount("Started Spindora 2.3.48b"), 1) << "the second copy writes no log";

  first.kill();  // a crash: the lock stays behind
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_TRUE(QFile::exists(runtime() + "/spindora.lock"));

  QProcess& third = start();
  EXPECT_TRUE(waitForLog("Tool initialised", 2)) << third.readAllStandardError().toStdString();
  EXPECT_EQ(third.state(), QProcess::Running);
}

TEST_F(ProgramStartTest, TerminationRequestClosesLikeTheWindow) {
  QProcess& program = start();
  ASSERT_TRUE(waitForLog("Tool initialised", 1)) << program.readAllStandardError().toStdString();
  ASSERT_TRUE(QFile::exists(runtime() + "/spindora.lock"));
  program.terminate();  // SIGTERM
  ASSERT_TRUE(program.waitForFinished(120000));
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 0) << errors;
  EXPECT_EQ(logCount("SIGTERM: closing the main window"), 1);
  EXPECT_FALSE(QFile::exists(runtime() + "/spindora.lock")) << "the close steps ran";
}
