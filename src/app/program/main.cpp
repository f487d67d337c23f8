#include "app/shell/single_instance.h"
#include "app/shell/spindora_application.h"
#include "app/program/spindora_program.h"
#include "app/shell/start_arguments.h"
#include "foundation/first_paint_report.h"
#include "foundation/mlog.h"

#include <QCoreApplication>
#include <QStringList>


#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: the system's D-Bus library (keep-awake, Qt's
// platform services) keeps one buffer until the process ends. It is not
// ours, and the program's own leaks must still fail its runs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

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
  // No Qt::AA_ShareOpenGLContexts here: it would load the OpenGL driver
  // before the first paint. The shared context is made before the first
  // OpenGL user (TGlShareContext: the web module's load, the OpenGL view).
  TSpindoraApplication app(argc, argv);
  TFirstPaintReport firstPaintReport;
  if (qEnvironmentVariableIsSet("SPINDORA_REPORT_FIRST_PAINT"))
    app.installEventFilter(&firstPaintReport);
  const int exitCode = runProgram(app, arguments);
  mlog::prepareFree();
  return exitCode;
}
