// The library in the program itself: a workout file the rider copies into
// his own workouts folder is listed at the next start.

#include "library_fixtures.h"
#include "qt_print.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

class LibraryProgramTest : public ::testing::Test {
protected:
  QString dataRoot() const { return home.path() + "/Documents/Spindora/"; }

  // The messages of every log of the data root, oldest start first.
  QStringList logLines() const {
    QStringList lines;
    const QDir logs(dataRoot() + "logs");
    for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files, QDir::Name))
      lines << logMessages(logs.filePath(name));
    return lines;
  }

  // Starts the program, waits (generously: it runs under the sanitizers)
  // until its library is built the given time, and closes it.
  void startAndClose(int builds) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_THREAD__)
    env.insert("TSAN_OPTIONS", "report_bugs=0");  // races in Qt's own threads
#endif
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    program.setProcessEnvironment(env);
    program.start(SPINDORA_PROGRAM, {"simulate"});
    ASSERT_TRUE(program.waitForStarted(30000));
    QDeadlineTimer deadline(120000);
    while (logLines().count("Readed All Exercises") < builds && !deadline.hasExpired())
      QThread::msleep(50);
    EXPECT_EQ(logLines().count("Readed All Exercises"), builds)
        << program.readAllStandardError().toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(120000));
  }

  // The number of entries of each grid the program built.
  QList<int> gridCounts() const {
    QList<int> counts;
    static const QRegularExpression grid("^build grid for (\\d+) new exercises$");
    for (const QString& line : logLines())
      if (const auto match = grid.match(line); match.hasMatch()) counts << match.captured(1).toInt();
    return counts;
  }

  QTemporaryDir home;
};

}  // namespace

TEST_F(LibraryProgramTest, AWorkoutCopiedIntoMyExercisesIsListedAtTheNextStart) {
  startAndClose(1);
  ASSERT_TRUE(QFileInfo(dataRoot() + "myExercises").isDir()) << "the own folder exists from the start";
  const QList<int> first = gridCounts();
  ASSERT_EQ(first.size(), 1);
  EXPECT_GE(first[0], 4) << "the free training and the bundled workouts";

  LibraryFolders elsewhere;
  elsewhere.add("data/myExercises", "Copied.sptx", "cop1");
  ASSERT_TRUE(QFile::copy(elsewhere.path("data/myExercises/Copied.sptx"),
                          dataRoot() + "myExercises/Copied.sptx"));
  startAndClose(2);
  EXPECT_EQ(gridCounts(), QList<int>({first[0], first[0] + 1}));
  const QStringList lines = logLines();
  const qsizetype own = lines.lastIndexOf("Read Exercises from " + dataRoot() + "myExercises/");
  ASSERT_GE(own, 0);
  // The own folder gives the copy and the free training that leads its list.
  const qsizetype found = lines.indexOf(QRegularExpression("^Found \\d+ new exercises$"), own);
  ASSERT_GE(found, 0);
  EXPECT_EQ(lines[found], "Found 2 new exercises");
}
