// Start-up: the real program against an empty Qt Widgets window built beside
// it (startup_empty_window) and the same window linked with every shared
// library the program links (startup_linked_window: what loading them costs
// alone), each started afresh several times in turn on
// the X server of DISPLAY, timed from the exec to the first painted window.
// Both report that moment themselves on the monotonic clock (the program
// with SPINDORA_REPORT_FIRST_PAINT, which changes nothing else). It prints
// each start, the medians and their ratio, the shared libraries each has
// loaded by its first paint, and for each library only the program loads
// what it adds to the empty window's first paint when preloaded alone: what
// the first window carries that an empty one does not.
//
// Two data roots, made here in a temporary folder: an ordinary one (a main
// configuration and one rider) and the full one with 1,000 workouts among
// the downloads and 1,000 trainings. For the program it also prints when the
// workout library is built (its log's "Finished 2n Part of Init").
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/bench/startup_bench
//
// STARTUP_BENCH_RUNS (default 10) sets the starts of each,
// STARTUP_BENCH_EACH_RUNS (default 3) those per preloaded library; STARTUP_BENCH_PROGRAM
// another program file (build/release/bin/spindora, what ./run.sh starts).
// STARTUP_BENCH_OTHER names a second build of the program (the commit before
// a change, say), started in turn with the others in a data root of its own,
// so both are measured side by side under the same load.

#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "model/workout/exercise.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

qint64 monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int envInt(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

// ---- Data roots --------------------------------------------------------------

std::unique_ptr<TExercise> sweetSpot() {
  auto exercise = std::make_unique<TExercise>();
  exercise->name = "Sweet Spot 3x12";
  exercise->sportType = "Road";
  exercise->ratioExercise = true;
  exercise->description = "Three blocks just below threshold with easy spinning between.";
  exercise->addSequence()->addLeg()->duration = 600;
  TSequence* main = exercise->addSequence();
  main->loops = 3;
  for (int ratio : {88, 55}) {
    TLeg* leg = main->addLeg();
    leg->levelRatio = ratio;
    leg->duration = ratio == 88 ? 720 : 300;
  }
  exercise->addSequence()->addLeg()->duration = 600;
  return exercise;
}

// A stored ride of one lap, its start moved by index minutes.
QByteArray training(int index) {
  const QString started = QDateTime(QDate(2024, 1, 1), QTime(6, 0)).addSecs(qint64(index) * 3600)
                              .toString("yyyy-MM-dd HH:mm:ss.zzz");
  QString text = QStringLiteral(
      "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraTraining>\r\n"
      "    <riderID>r1</riderID>\r\n    <sportType>BIKE</sportType>\r\n"
      "    <exercise>Free ride</exercise>\r\n    <started>%1</started>\r\n"
      "    <dist>25000.5</dist>\r\n    <ftp>250</ftp>\r\n    <durationNetto>3600000</durationNetto>\r\n"
      "    <durationBrutto>3600000</durationBrutto>\r\n    <watt>180</watt>\r\n    <lap>\r\n"
      "      <lapBegin>%1</lapBegin>\r\n      <durationNetto>3600000</durationNetto>\r\n"
      "      <durationBrutto>3600000</durationBrutto>\r\n      <watt>180</watt>\r\n");
  for (int second = 1; second <= 60; ++second)
    text += QStringLiteral("      <trainingValue>\r\n        <milliseconds>%1</milliseconds>\r\n"
                           "        <watt>180</watt>\r\n        <reason>Time</reason>\r\n"
                           "      </trainingValue>\r\n")
                .arg(second * 1000);
  text += QStringLiteral("    </lap>\r\n  </SpindoraTraining>\r\n</Spindora>\r\n");
  return text.arg(started).toUtf8();
}

// An ordinary data root below home: a main configuration and one rider.
// With full, 1,000 downloaded workouts and 1,000 trainings besides.
void makeDataRoot(const QString& home, bool full) {
  const QString root = home + "/Documents/Spindora/";
  QDir().mkpath(root);
  TConfigList config;
  config.storeBooleanValue("ShowCompressedView", false);
  config.saveAs(root + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
  QFile::copy(QStringLiteral(SPINDORA_SOURCE_DIR "/tests/app/connections/data/Spindora.spcc"),
              root + "Spindora.spcc");
  if (!full) return;
  const QString workouts = root + "downloads/exercises/";
  QDir().mkpath(workouts);
  auto exercise = sweetSpot();
  exercise->filename = workouts + "w0.sptx";
  exercise->saveAs(root, root, {}, {});
  for (int i = 1; i < 1000; ++i)
    QFile::copy(workouts + "w0.sptx", workouts + QString("w%1.sptx").arg(i));
  const QString trainings = root + "myTrainings/";
  QDir().mkpath(trainings);
  for (int i = 0; i < 1000; ++i) {
    QFile file(trainings + QString("training_%1.sptt").arg(i, 4, 10, QChar('0')));
    if (file.open(QIODevice::WriteOnly)) file.write(training(i));
  }
}

// ---- One start ------------------------------------------------------------------

struct TStart {
  double paintMs = -1;    // exec to the first painted window
  double libraryMs = -1;  // exec to the library built (the program only)
  QStringList libraries;  // shared objects mapped at the first paint
};

QStringList mappedLibraries(pid_t pid) {
  QFile maps(QString("/proc/%1/maps").arg(pid));
  QSet<QString> found;
  if (maps.open(QIODevice::ReadOnly))
    for (const QByteArray& line : maps.readAll().split('\n')) {
      const qsizetype slash = line.indexOf('/');
      if (slash < 0) continue;
      const QString path = QString::fromUtf8(line.mid(slash));
      if (path.contains(".so")) found.insert(path);
    }
  QStringList sorted(found.begin(), found.end());
  sorted.sort();
  return sorted;
}

// The last line a start wrote before it failed to report, for the message.
QByteArray lastLine;

// The first line of the pipe that starts with prefix, within timeoutMs.
std::optional<QByteArray> awaitLine(int fd, const QByteArray& prefix, int timeoutMs) {
  QByteArray buffer;
  lastLine.clear();
  const qint64 deadline = monotonicNs() + qint64(timeoutMs) * 1000000;
  for (;;) {
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
      const QByteArray line = buffer.left(end);
      buffer.remove(0, end + 1);
      if (line.startsWith(prefix)) return line;
      if (!line.trimmed().isEmpty()) lastLine = line;
    }
    const qint64 left = (deadline - monotonicNs()) / 1000000;
    if (left <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left)) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, n);
  }
}

// Whether a log below folder holds the line.
bool logHolds(const QString& folder, const QByteArray& text) {
  QDirIterator files(folder, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) return true;
  }
  return false;
}

TStart startAttempt(const QString& program, const QString& home, bool isProgram,
                    const QString& preload) {
  TStart start;
  const QString logs = home + "/Documents/Spindora/logs";
  QDir(logs).removeRecursively();
  QTemporaryDir runtime;  // the single-instance lock of this start alone
  std::vector<std::string> env;
  const auto replaced = [](const std::string& entry) {
    for (const char* name : {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                             "QT_QPA_PLATFORM=", "LD_PRELOAD="})
      if (entry.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  env.push_back("HOME=" + home.toStdString());
  env.push_back("XDG_CONFIG_HOME=" + home.toStdString() + "/.config");
  env.push_back("XDG_DATA_HOME=" + home.toStdString() + "/.local/share");
  env.push_back("XDG_RUNTIME_DIR=" + runtime.path().toStdString());
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("SPINDORA_REPORT_FIRST_PAINT=1");
  if (!preload.isEmpty()) env.push_back("LD_PRELOAD=" + preload.toStdString());
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return start;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string path = program.toStdString();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const qint64 t0 = monotonicNs();
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", path.c_str());
    close(pipeFds[0]);
    return start;
  }
  if (const auto line = awaitLine(pipeFds[0], "first paint ", 60000)) {
    start.paintMs = double(line->mid(12).toLongLong() - t0) / 1e6;
    start.libraries = mappedLibraries(pid);
  } else {
    std::fprintf(stderr, "%s%s%s: no first paint (%s)\n", path.c_str(),
                 preload.isEmpty() ? "" : " with ", qPrintable(QFileInfo(preload).fileName()),
                 lastLine.constData());
  }
  if (isProgram && start.paintMs >= 0) {
    const qint64 deadline = monotonicNs() + 120LL * 1000000000;
    while (monotonicNs() < deadline) {
      if (logHolds(logs, "Finished 2n Part of Init")) {
        start.libraryMs = double(monotonicNs() - t0) / 1e6;
        break;
      }
      usleep(5000);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipeFds[0]);
  return start;
}

// A start, tried again when it never painted (a busy X server may refuse a
// connection now and then).
TStart startOnce(const QString& program, const QString& home, bool isProgram,
                 const QString& preload = QString()) {
  TStart start;
  for (int attempt = 0; attempt < 3 && start.paintMs < 0; ++attempt)
    start = startAttempt(program, home, isProgram, preload);
  return start;
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The first paint of each, started in turn runs times after one unmeasured
// start of each (the files are in the page cache then, and the data root has
// had its first start). The program's starts come first.
struct TCase {
  std::vector<std::vector<double>> paintMs;
  std::vector<double> libraryMs;
  std::vector<TStart> last;
};

TCase startInTurn(const QStringList& programs, const QStringList& homes, int runs) {
  TCase result;
  result.paintMs.resize(size_t(programs.size()));
  result.last.resize(size_t(programs.size()));
  for (qsizetype i = 0; i < programs.size(); ++i) startOnce(programs[i], homes[i], i == 0);
  for (int run = 1; run <= runs; ++run) {
    std::printf("start %2d:", run);
    for (qsizetype i = 0; i < programs.size(); ++i) {
      const TStart start = startOnce(programs[i], homes[i], i == 0);
      std::printf(" %8.1f ms", start.paintMs);
      if (start.paintMs >= 0) result.paintMs[size_t(i)].push_back(start.paintMs);
      if (i == 0) {
        std::printf(" (library %7.1f ms) ", start.libraryMs);
        if (start.libraryMs >= 0) result.libraryMs.push_back(start.libraryMs);
      }
      result.last[size_t(i)] = start;
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return result;
}

void runCase(const char* title, bool full, const QString& program, const QString& reference,
             const QString& linked, const QString& other, int runs) {
  QTemporaryDir programHome, referenceHome, otherHome;
  makeDataRoot(programHome.path(), full);
  QStringList programs{program, reference, linked};
  QStringList homes{programHome.path(), referenceHome.path(), referenceHome.path()};
  if (!other.isEmpty()) {
    makeDataRoot(otherHome.path(), full);
    programs << other;
    homes << otherHome.path();
  }
  std::printf("\n== %s ==\n", title);
  std::printf("first paint:   program (library built)           empty window  empty window with the program's libraries%s\n",
              other.isEmpty() ? "" : "  other program");
  const TCase c = startInTurn(programs, homes, runs);
  const double p = median(c.paintMs[0]), r = median(c.paintMs[1]), l = median(c.paintMs[2]);
  std::printf("median: program %.1f ms, empty window %.1f ms, ratio %.2f; library built %.1f ms\n",
              p, r, r > 0 ? p / r : 0.0, median(c.libraryMs));
  if (!other.isEmpty()) {
    const double o = median(c.paintMs[3]);
    std::printf("other program: %.1f ms, ratio %.2f; shared libraries at its first paint %lld\n", o,
                r > 0 ? o / r : 0.0, static_cast<long long>(c.last[3].libraries.size()));
  }
  std::printf("empty window with the program's libraries linked: %.1f ms, %.0f %% of the "
              "program's lead over the empty window\n",
              l, p > r ? 100 * (l - r) / (p - r) : 0.0);
  std::printf("shared libraries at the first paint: program %lld, empty window %lld, "
              "with the program's libraries %lld\n",
              static_cast<long long>(c.last[0].libraries.size()),
              static_cast<long long>(c.last[1].libraries.size()),
              static_cast<long long>(c.last[2].libraries.size()));
  if (full) return;
  // What only the program loads, each preloaded alone into the empty window
  // (with whatever it needs in turn): what it adds to the first paint.
  const QSet<QString> common(c.last[1].libraries.begin(), c.last[1].libraries.end());
  const int each = envInt("STARTUP_BENCH_EACH_RUNS", 3);
  std::vector<std::pair<double, QString>> added;
  for (const QString& library : c.last[0].libraries) {
    if (common.contains(library)) continue;
    std::vector<double> ms;
    for (int run = 0; run < each; ++run) {
      const TStart start = startOnce(reference, referenceHome.path(), false, library);
      if (start.paintMs >= 0) ms.push_back(start.paintMs);
    }
    added.emplace_back(median(ms) - r, QFileInfo(library).fileName());
  }
  std::sort(added.rbegin(), added.rend());
  std::printf("only the program loads %zu; each preloaded alone into the empty window adds "
              "(ms, with what it needs):\n",
              added.size());
  for (const auto& [ms, name] : added) std::printf("  %6.1f  %s\n", ms, qPrintable(name));
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariable("DISPLAY").isEmpty()) {
    std::fprintf(stderr, "startup_bench needs an X server: xvfb-run -a %s\n", argv[0]);
    return 2;
  }
  QString program = qEnvironmentVariable("STARTUP_BENCH_PROGRAM");
  if (program.isEmpty()) program = QStringLiteral(SPINDORA_PROGRAM);
  const QString reference = QStringLiteral(STARTUP_REFERENCE);
  const QString linked = QStringLiteral(STARTUP_LINKED_REFERENCE);
  const QString other = qEnvironmentVariable("STARTUP_BENCH_OTHER");
  const int runs = envInt("STARTUP_BENCH_RUNS", 10);
  std::printf("program: %s\nreference: %s\n", qPrintable(program), qPrintable(reference));
  if (!other.isEmpty()) std::printf("other program: %s\n", qPrintable(other));
  runCase("ordinary data root", false, program, reference, linked, other, runs);
  runCase("1,000 workouts and 1,000 trainings", true, program, reference, linked, other, runs);
  return 0;
}
