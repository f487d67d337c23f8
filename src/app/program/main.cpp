#include "app/shell/single_instance.h"
#include "app/shell/spindora_application.h"
#include "app/program/spindora_program.h"
#include "app/shell/start_arguments.h"
#include "foundation/mlog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <ctime>

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: the system's D-Bus library (keep-awake, Qt's
// platform services) keeps one buffer until the process ends. It is not
// ours, and the program's own leaks must still fail its runs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

// With SPINDORA_REPORT_FIRST_PAINT set, the moment the first window has been
// painted and handed to the screen goes to stderr as "first paint <ns>" on
// the monotonic clock: the start-up benchmark's mark. It only reports.
class TFirstPaintReport : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QCoreApplication::instance()->removeEventFilter(this);
      // Runs once this paint and the flush that follows it are done.
      QTimer::singleShot(0, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "first paint %lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stderr);
      });
    }
    return false;
  }
};

QStringList commandLine(int argc, char* argv[]) {
  QStringList words;
  for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  return words;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A second copy ends here, before any window, log or command-line word.
  TSingleInstance instance;
  if (instance.acquire() == TSingleInstance::TResult::alreadyRunning) return 0;
  const TStartArguments arguments = parseStartArguments(commandLine(argc, argv));
  // The web engine of the sign-in view shares its GL contexts with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TSpindoraApplication app(argc, argv);
  TFirstPaintReport firstPaintReport;
  if (qEnvironmentVariableIsSet("SPINDORA_REPORT_FIRST_PAINT"))
    app.installEventFilter(&firstPaintReport);
  const int exitCode = runProgram(app, arguments);
  mlog::prepareFree();
  return exitCode;
}
