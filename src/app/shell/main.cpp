/*
 * Starts the program: it builds the shell's objects as locals of run(), connects them through the
 * function ports of TAppContext and enters the event loop. FormCreate() runs early and can end the
 * start; the window, layout, pages, texts and ride are built after it. Most connections are
 * lambdas that capture these locals by reference, so the order of declaration matters: a later
 * object is destroyed before the earlier ones it uses. Once the window is shown, its handlers and
 * the tool timer drive the rest, from the first activation to FormClose().
 */
#include "app/layout/main_layout.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/app_context.h"
#include "app/shell/form_texts.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/single_instance.h"
#include "app/shell/spindora_f.h"
#include "app/shell/start_arguments.h"
#include "app/shell/startup_controller.h"
#include "app/shell/termination_signal.h"
#include "foundation/email_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/system_critical.h"
#include "platform/ble/ble_backend.h"
#include "platform/ble/ble_backend_factory.h"
#include "platform/crash/crash_reporter_hook.h"
#include "platform/keepawake/keep_awake.h"
#include "platform/mail/curl_mail_transport.h"
#include "ui/default_font.h"
#include "ui/mail_widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QMessageBox>

#include <chrono>

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: the system's D-Bus library (keep-awake, Qt's
// platform services) keeps one buffer until the process ends. It is not
// ours, and the program's own leaks must still fail its runs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

QStringList commandLine(int argc, char* argv[]) {
  QStringList words;
  // The system passes the words in the locale's encoding, so file names with special letters need
  // this conversion.
  for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  return words;
}

void showFatalMessage(const QString& text) {
  QMessageBox box(QMessageBox::Question, "Spindora", text, QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  // Blocks until the user closes the box, so the caller goes on only after the message was seen.
  // It needs a living QApplication.
  box.exec();
}

// The system's side of the foundation's ports: crash reports, keep-awake,
// the mail transport and the crash-report mail's message box.
void wirePlatform() {
  mlog::setCrashHook(&crashReporterHook());
  installSystemCritical(std::make_unique<TDBusKeepAwake>());
  // A factory rather than one object: each call makes a new transport, shared by whoever holds it.
  TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
  TICSEMailUtils::setMessageDialog(TMailWidgets::showMessageDialog);
}

int run(QApplication& app, const TStartArguments& arguments) {
  QApplication::setApplicationName("Spindora");
  wirePlatform();
  // Declared before everything that refers to it, so it is destroyed last of all the locals in
  // run().
  TAppContext context;
  context.ports.showFatalMessage = showFatalMessage;
  context.ports.loadFont = [](const QString& name) {
    const bool loaded = TDefaultFont::loadFont(name);
    // The font is installed only after it was loaded; the caller gets the result and can react to
    // a failure.
    if (loaded) TDefaultFont::install();
    return loaded;
  };
  TStartupController startup(context, TStartEnvironment::forProgram(arguments.skia));
  // Of the ports set in this function, only showFatalMessage and loadFont exist at this point. The
  // others are filled below, so FormCreate() cannot count on them. On false the program ends with
  // exit code 1 and no main window.
  if (!startup.FormCreate()) return 1;
  if (arguments.simulateBluetooth) mlog::info("Bluetooth LE backend: simulated devices");
  context.bleBackend = createBleBackend(arguments.simulateBluetooth);
  context.ports.readDeviceSection = [&context](const QString& filename,
                                               const TFormatSettings& formats) {
    return context.deviceList.read(filename, formats);
  };
  context.ports.showInfo = [&context](const QString& text, TInfoType type) {
    context.questions.showInfo(text, type);
  };
  TShellToolTimer toolTimer(context.toolTimer, context.questions, context.deferredActions);
  toolTimer.setFirstRow([&startup] { startup.runFinishInit(); });
  context.ports.startToolTimer = [&toolTimer, &context](int ms) {
    // performanceInfo is looked up when the timer is started, not when this port is set, so an
    // object created in between is the one used.
    toolTimer.start(ms, context.performanceInfo.get());
  };
  TSpindoraF window(context.questions, context.start);
  context.ports.placeTabRow = [&window](TTabPosition position) { window.placeTabRow(position); };
  // The secondary windows (help, selectors, zones, race events, second
  // screen, profile synchronisation) are created here, after the main
  // window, as their subsystems arrive.
  TQtFileDialogs dialogs;
  TShellServices services(context.shell, context.start, systemCritical(), dialogs, &window);
  window.setShellServices(&services);
  TMainLayout layout(window, context.shell, context.questions,
                     [] { return QDateTime::currentMSecsSinceEpoch(); });
  context.ports.initScale = [&layout](int display, int percent) {
    layout.initScale(display, percent);
  };
  context.ports.sizeWindow = [&layout](int widthFix) { layout.sizeWindow(widthFix); };
  context.ports.storeLayoutSettings = [&layout](TConfigList& config) {
    layout.storeSettings(config);
  };
  context.ports.initStyle = [&layout](const QString& appPath, const QString& appPathRef,
                                     const TConfigList& config) {
    layout.initStyle(appPath, appPathRef, config);
  };
  TTabWidgetView tabView(window.tabControl());
  TPageController pages(layout.store(), tabView, context.view.phoneMode);
  pages.setChanged([&layout] { layout.commit(); });
  pages.setCloseWindow([&window] { window.close(); });
  TFormTexts formTexts(&window);
  formTexts.add(TFormTexts::tabRows());
  formTexts.add(TFormTexts::questionPanelRows());
  formTexts.addStep([&layout] {
    // The menu is made only when the createMenu port runs; a language pass before that finds none
    // and skips this step.
    if (layout.menu()) layout.menu()->changeLanguage();
  });
  context.ports.setDisplayTranslations = [&formTexts] { formTexts.setDisplayTranslations(); };
  // Runs when the port is called, so the log levels, the displays and the configuration are read
  // at that time. The menu must exist before setMenu() hands it to the pages, and initTabs()
  // follows last.
  context.ports.createMenu = [&] {
    TMyMenuItemList::TCreation creation;
    creation.debugShown = mlog::infoLevel > 1 || mlog::debugLevel > 1;
    creation.severalDisplays = QGuiApplication::screens().size() > 1;
    creation.microEnabled = context.configList.getBooleanValue("MicroEnabled", false);
    creation.fullScreenKey = context.configList.getBooleanValue("FullScreen", false);
    layout.createSideMenu(pages, creation, context.view.phoneMode,
                          TStringUtils::isDarkmodeOn(layout.styles().getUsedStyle()));
    pages.setMenu(layout.menu());
    pages.initTabs();
  };
  context.ports.showStartPage = [&pages] { pages.showPanel("pWizard"); };
  // The ride: the Play row on the Exercises page, rider 1 and, simulated,
  // his devices; it reads the configuration once the first activation has.
  TRideProgram ride({context, window, layout, toolTimer.dispatcher(), &services,
                     TSystemBleClock::instance(), [] { return QDateTime::currentMSecsSinceEpoch(); },
                     [] {
                       // The second clock is monotonic: it does not jump when the system time is
                       // changed, but its zero point is arbitrary, so only differences between two
                       // readings mean anything.
                       return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
                     },
                     arguments.simulateBluetooth});
  // Asks the ride on each call, so the pages see an exercise chosen or dropped later without being
  // told.
  pages.setHasWorkout([&ride] { return ride.state().exercise != nullptr; });
  ride.showWorkoutPages = [&pages] { pages.showTabControl("exercises;trainings", "exercises", false); };
  context.ports.activationFinished = [&layout, &ride] {
    layout.chain().activationFinished();
    ride.activate();
  };
  window.setResizeHandler([&layout] { layout.chain().FormResize(nullptr); });
  // The ride display timer carries out the deferred resize and re-layout.
  toolTimer.dispatcher().setJob(TToolTimerJob::riderDisplay, [&toolTimer, &layout, &ride] {
    // The order within one tick matters: the layout step carries out a resize held back since the
    // last tick before the ride's own tick runs.
    toolTimer.riderDisplayTimer();
    layout.chain().riderDisplayStep();
    ride.displayTick();
  });
  // The close paths meet here: the pages' close request and the termination signal both call
  // window.close(), as does the user. The pages are told first, so they know of the closing while
  // FormClose() runs.
  window.setCloseHandler([&startup, &pages] {
    pages.beginClosing();
    startup.FormClose();
  });
  // The display facts are taken inside the handler, at the activation, and not while the window is
  // still hidden.
  window.setFirstActivation([&] { startup.FormActivate(TDisplayFacts::of(&window), &window); });
  // Comes after the resize, close and activation handlers are set, because showing a window
  // already sends it events that they must catch.
  window.show();
  // A termination request (logout, kill) closes the window like the user.
  TTerminationSignal termination([&window] { window.close(); });
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // A second copy ends here, before any window, log or command-line word.
  TSingleInstance instance;
  // The exit code is 0: for the caller a second start is no failure. Only alreadyRunning stops
  // here; with another result the start goes on.
  if (instance.acquire() == TSingleInstance::TResult::alreadyRunning) return 0;
  // Parsed before QApplication is made, since its constructor takes argc by reference and may
  // remove the words Qt handles itself.
  const TStartArguments arguments = parseStartArguments(commandLine(argc, argv));
  QApplication app(argc, argv);
  const int exitCode = run(app, arguments);
  // Comes after run() has returned and its locals are destroyed, so their destructors can still
  // write to the log.
  mlog::prepareFree();
  return exitCode;
}
