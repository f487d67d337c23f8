#include "app/shell/app_context.h"
#include "app/shell/single_instance.h"
#include "app/shell/spindora_f.h"
#include "app/shell/start_arguments.h"
#include "app/shell/startup_controller.h"
#include "foundation/mlog.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QStringList commandLine(int argc, char* argv[]) {
  QStringList words;
  for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  return words;
}

void showFatalMessage(const QString& text) {
  QMessageBox box(QMessageBox::Question, "Spindora", text, QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

int run(QApplication& app, const TStartArguments& arguments) {
  QApplication::setApplicationName("Spindora");
  TAppContext context;
  context.ports.showFatalMessage = showFatalMessage;
  TStartupController startup(context, TStartEnvironment::forProgram(arguments.skia));
  if (!startup.FormCreate()) return 1;
  TSpindoraF window(context);
  window.setFirstActivation([&] { startup.initTool(TDisplayFacts::of(&window)); });
  window.show();
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // A second copy ends here, before any window, log or command-line word.
  TSingleInstance instance;
  if (instance.acquire() == TSingleInstance::TResult::alreadyRunning) return 0;
  const TStartArguments arguments = parseStartArguments(commandLine(argc, argv));
  QApplication app(argc, argv);
  const int exitCode = run(app, arguments);
  mlog::prepareFree();
  return exitCode;
}
