// The program itself on the seeded data root with simulated devices: the
// stored trainer connects into rider 1's slots at the first activation, and a
// termination request closes the window and joins every thread.

#include "qt_print.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ProgramRideValuesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(dataRoot());
    ASSERT_TRUE(QFile::copy(SPINDORA_FIXTURES_DIR "/Spindora.spcc", dataRoot() + "Spindora.spcc"));
  }

  QString dataRoot() const { return home.path() + "/Documents/Spindora/"; }

  int logCount(const QString& message) const {
    int count = 0;
    const QDir logs(dataRoot() + "logs");
    for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files))
      count += logMessages(logs.filePath(name)).count(message);
    return count;
  }
  bool waitForLog(const QString& message) const {
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
      if (logCount(message) > 0) return true;
      QThread::msleep(50);
    }
    return false;
  }

  QTemporaryDir home;
};

}  // namespace

TEST_F(ProgramRideValuesTest, TheStoredTrainerConnectsUnderSimulateAndClosingJoinsTheThreads) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.path() + "/config");
  env.insert("XDG_DATA_HOME", home.path() + "/data");
  env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
  env.insert("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_THREAD__)
  // The program's own threads are checked by the unit tests; here only the
  // start and close behaviour counts (Qt's uninstrumented threads report).
  env.insert("TSAN_OPTIONS", "report_bugs=0");
#endif
  program.setProcessEnvironment(env);
  program.start(SPINDORA_PROGRAM, {"simulate"});
  ASSERT_TRUE(program.waitForStarted(30000));
  ASSERT_TRUE(waitForLog("Trainer 1: connected")) << program.readAllStandardError().toStdString();
  ASSERT_TRUE(waitForLog("Power 1: connected"));
  // The connected trainer is put into its start state and holds 0 W.
  ASSERT_TRUE(waitForLog("setWatt 0"));
  EXPECT_EQ(logCount("Trainer Device: SIM Smart Trainer [C0FFEE000001]"), 1);
  program.terminate();  // SIGTERM: the window closes
  ASSERT_TRUE(program.waitForFinished(120000));
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 0) << errors;
}
