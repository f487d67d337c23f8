#pragma once
// The end of the main window: the close request with its refusals (a
// running training asks question 53 or 54, a running download 114), the
// close steps once it is granted (configuration, running trainings stored,
// devices disconnected, Bluetooth off, ANT+ closed, media files), the
// destruction (the tool timer and every worker stopped and joined before
// anything they touch is freed) and the handler of an exception that
// reached the event loop.
//
// A termination request (SIGTERM) cannot be answered: it closes at once,
// storing the running trainings longer than 10 s and dropping shorter ones.
// Yes to 54 stores the same way: a short training beside a long one never
// takes the long one with it.
//
// Main thread only.

#include "app/shell/answer_router.h"
#include "app/shell/shell_state.h"

#include <QString>

#include <functional>
#include <vector>

class TAnswerRouter;

struct TShellClosePorts {
  // ---- the ride ----------------------------------------------------------------------------
  // A rider's training runs; a rider's training of 10,000 ms or less exists.
  std::function<bool()> trainingRunning;
  std::function<bool()> shortTrainingExists;
  std::function<void(bool store, bool stopFirst, bool raceFinished)> storeRunningTrainings;
  // ---- downloads ---------------------------------------------------------------------------
  std::function<bool()> inDownloadFiles;
  std::function<void()> clearDownloads;  // inDownloadFiles and inEventDownloadFiles
  std::function<void()> showWorkouts;    // No to 114
  // ---- the window and the posting panel ----------------------------------------------------
  std::function<void(const QString& text, int yesCode, int noCode)> showQuestion;
  std::function<void(const QString& text)> showError;
  std::function<void(bool busy)> busyCursor;
  std::function<void()> closeWindow;
  // A device found by a search is still being connected.
  std::function<bool()> processingNewDevice;
  // ---- the close steps (each may stay empty) -----------------------------------------------
  std::function<void()> beginClosing;  // other parts start no new work
  std::function<QString()> performanceReport;
  std::function<void()> leaveConnectionsSetup;
  std::function<void()> saveChangedConfigAndConnections;
  std::function<void()> forgetDoneLines;
  std::function<void()> disconnectDevices;
  std::function<void()> disableLE;
  std::function<void()> closeAntPlus;
  std::function<void()> writeKnownMediaFiles;
  std::function<void()> microphoneOff;
  // ---- the destruction ---------------------------------------------------------------------
  std::function<void()> stopToolTimer;  // its jobs run no more
  // ---- exceptions --------------------------------------------------------------------------
  std::function<void()> displayTrainingPage;  // a skipped exception of type 1
  std::function<void(const QString& text)> showFatal;            // before the first activation
  std::function<void(int code)> quit;
};

class TShellClose {
public:
  TShellClose(TShellFlags& shell, TShellStart& start, TShellClosePorts ports)
      : shell(shell), start(start), p(std::move(ports)) {}

  // The window's close request; false refuses it (a question was posted).
  bool FormCloseQuery();
  // The granted close.
  void FormClose();
  // The window is going: workers stopped and joined, then everything freed
  // in the order the owners registered (destroyAllElements).
  void FormDestroy();
  // An owner's step of destroyAllElements; steps run in the order added,
  // each failure ignored.
  void addRelease(const QString& name, std::function<void()> release);
  // An exception that reached the event loop. sender: the receiver's class
  // name, empty without one.
  void AppException(const QString& sender, const QString& message);

  // SIGTERM: the next close request is granted without a question.
  void terminate();
  bool terminating() const { return terminationRequested; }

  // Yes to 53, 54, 114; OK to 53; No to 114.
  void registerAnswers(TAnswerRouter& router);

  // How often the close waited for a device being connected (10 at most).
  int deviceWaits() const { return waits; }

private:
  void destroyAllElements();
  void waitForProcessNewDevice();
  void busy(bool on) {
    if (p.busyCursor) p.busyCursor(on);
  }
  void closeWith(bool store);

  TShellFlags& shell;
  TShellStart& start;
  TShellClosePorts p;
  bool terminationRequested = false;
  int waits = 0;
  struct TRelease {
    QString name;
    std::function<void()> release;
  };
  std::vector<TRelease> releases;
};
