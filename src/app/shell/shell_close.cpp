#include "app/shell/shell_close.h"

#include "app/shell/answer_router.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <exception>

namespace {

constexpr int kDeviceWaits = 10;
constexpr auto kDeviceWaitStep = std::chrono::milliseconds(1000);

QString messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Runs a close step; a failure is logged with its prefix and the close goes on.
void step(const std::function<void()>& run, const QString& failurePrefix) {
  if (!run) return;
  try {
    run();
  } catch (...) {
    mlog::error(failurePrefix + messageOf(std::current_exception()));
  }
}

}  // namespace

bool TShellClose::FormCloseQuery() {
  if (mlog::infoLevel > 0) mlog::info("FormCloseQuery");
  busy(true);
  bool grant = true;
  if (terminationRequested) {
    // Nobody is there to answer: the close stores what is worth it.
    mlog::info("Close granted for the termination request");
  } else if (p.trainingRunning && p.trainingRunning()) {
    const int code = p.shortTrainingExists && p.shortTrainingExists() ? 54 : 53;
    p.showQuestion(translation::get(3061, "Your training is running, should I finished Spindora anyway?"),
                   code, code);
    grant = false;
  } else if (p.inDownloadFiles && p.inDownloadFiles()) {
    p.showQuestion(translation::get(3136, "There is a download running at the moment. Do you "
                                          "really want to close the app?"),
                   114, 114);
    grant = false;
  }
  if (grant) shell.willCloseApp = true;
  else busy(false);
  waitForProcessNewDevice();
  return grant;
}

// At most 10 waits of 1 s; the main thread serves the hand-overs meanwhile,
// so a connection thread that hands work to it is not blocked.
void TShellClose::waitForProcessNewDevice() {
  if (!p.processingNewDevice) return;
  for (int round = 0; round < kDeviceWaits && p.processingNewDevice(); ++round) {
    mlog::connectionsInfo("Wait with FormCloseQuery until processNewDevice has stopped");
    ++waits;
    TMainThread::waitFor([this] { return !p.processingNewDevice(); }, kDeviceWaitStep);
  }
}

void TShellClose::FormClose() {
  shell.startClose = true;
  step(p.beginClosing, "FormClose: ");
  if (p.performanceReport) mlog::info(p.performanceReport());
  if (mlog::infoLevel > 0) mlog::info("FormClose");
  // Before the first activation nothing was read, so nothing is saved.
  if (!shell.finishedFormActivated) return;
  step(p.leaveConnectionsSetup, "FormClose: ");
  step(p.saveChangedConfigAndConnections, "FormClose: ");
  step(p.forgetDoneLines, "FormClose: ");
  if (p.storeRunningTrainings) {
    step([this] { p.storeRunningTrainings(true, true, false); }, "FormClose: ");
  }
  step(p.disconnectDevices, "FormDestroy: error while disconnect devices: ");
  step(p.disableLE, "Ignore exception for bluetoothManager.disableLE: ");
  step(p.closeAntPlus, "Ignore exception for AntPlusConnector.closeAntPlusConnector: ");
  step(p.writeKnownMediaFiles, "FormClose: ");
  step(p.microphoneOff, "FormClose: ");
}

void TShellClose::FormDestroy() {
  if (shell.finishedFormActivated && mlog::infoLevel > 0) mlog::info("FormDestroy");
  start.formDestroyReached = true;
  // The tool timer first: no job may start on what goes next. Workers are
  // joined by the owners' release steps before their objects are freed.
  try {
    if (p.stopToolTimer) p.stopToolTimer();
  } catch (...) {
  }
  destroyAllElements();
}

void TShellClose::addRelease(const QString& name, std::function<void()> release) {
  releases.push_back({name, std::move(release)});
}

void TShellClose::destroyAllElements() {
  mlog::info("destroyAllElements");
  for (const TRelease& r : releases) {
    try {
      r.release();
    } catch (...) {
      mlog::info("Ignore exception while freeing " + r.name + ": " +
                 messageOf(std::current_exception()));
    }
  }
  mlog::info("Destroyed all elements");
}

void TShellClose::AppException(const QString& sender, const QString& message) {
  if (start.skipAppException) {
    mlog::info("skipAppException:" + QString::number(start.skipAppExceptionType) + " " + message);
    if (start.skipAppExceptionType == 1) {
      start.skipAppException = false;
      if (p.displayTrainingPage) p.displayTrainingPage();
    }
    return;
  }
  // While the window is being destroyed an exception is dropped silently.
  if (shell.finishedFormActivated && start.formDestroyReached) return;
  mlog::error((sender.isEmpty() ? QStringLiteral("App-Exception")
                                : "App-Exception from " + sender) +
              ": " + message);
  if (!shell.finishedFormActivated) {
    // The program cannot work without its set-up: it ends, keeping a ride.
    if (p.storeRunningTrainings) {
      step([this] { p.storeRunningTrainings(true, true, false); }, "App-Exception: ");
    }
    if (p.showFatal) p.showFatal(message);
    if (p.quit) p.quit(1);
    return;
  }
  // A failing handler ends neither the program nor the ride.
  if (p.showError) p.showError(message);
}

void TShellClose::terminate() {
  mlog::info("Termination requested: the close is granted without a question");
  terminationRequested = true;
}

void TShellClose::closeWith(bool store) {
  busy(true);
  if (p.storeRunningTrainings) p.storeRunningTrainings(store, true, false);
  if (p.closeWindow) p.closeWindow();
}

void TShellClose::registerAnswers(TAnswerRouter& router) {
  // Yes to 53 and to 54 store every training longer than 10 s; a shorter
  // one loses only its journal.
  for (int code : {53, 54}) router.setYes(code, [this](TAnswer&) { closeWith(true); });
  router.setOK(53, [this](TAnswer&) { closeWith(false); });
  router.setYes(114, [this](TAnswer&) {
    busy(true);
    if (p.clearDownloads) p.clearDownloads();
    if (p.closeWindow) p.closeWindow();
  });
  router.setNo(114, [this](TAnswer&) {
    if (p.showWorkouts) p.showWorkouts();
  });
}
