// Closing: the refusals and their questions, the answers, the close steps
// in their order (also when a step fails, and none before the first
// activation), the termination request, the destruction's release steps and
// the exceptions that reach the event loop.

#include "app/shell/answer_router.h"
#include "app/shell/shell_close.h"
#include "app/shell/spindora_application.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "qt_print.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The fixture replaces each effect of a close with a port that appends a line to steps or
// questions, so comparing a whole list checks the order as well as what ran. A port left unset
// here, such as processingNewDevice, is filled in by the test that needs it, before its first call
// of close().
class ShellClose : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The log lies in this test's own temporary directory, so log() returns nothing from other
    // tests.
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20261212_1100_Spindora.log", "1010",
               false);
    // Most tests start after the first activation; the two about the time before it clear the flag
    // themselves.
    shell.finishedFormActivated = true;
    TShellClosePorts& p = ports;
    p.trainingRunning = [this] { return running; };
    p.shortTrainingExists = [this] { return shortOne; };
    // QString::arg writes a bool as 1 or 0, so store = true, stopFirst = true, race = false is
    // recorded as "store 1 1 0". Clearing running makes a later close query see the training as
    // stopped.
    p.storeRunningTrainings = [this](bool store, bool stopFirst, bool race) {
      steps << QString("store %1 %2 %3").arg(store).arg(stopFirst).arg(race);
      running = false;  // stopped
    };
    p.inDownloadFiles = [this] { return downloading; };
    p.clearDownloads = [this] {
      steps << "clear downloads";
      downloading = false;
    };
    p.showWorkouts = [this] { steps << "workouts"; };
    // Both answer codes go in front of the text: codes 53 and 53 give "53/53 Your training ...".
    p.showQuestion = [this](const QString& text, int yes, int no) {
      questions << QString("%1/%2 %3").arg(yes).arg(no).arg(text);
    };
    p.showError = [this](const QString& text) { steps << "error " + text; };
    p.closeWindow = [this] { steps << "close window"; };
    // The pairs hold the addresses of the ports, so assigning through port changes p itself. The
    // first entry fixes the pair's type, so a port with another signature can't join this list.
    for (auto [port, name] : {std::pair{&p.beginClosing, "begin closing"},
                              {&p.saveChangedConfigAndConnections, "save"},
                              {&p.forgetDoneLines, "done lines"},
                              {&p.disconnectDevices, "disconnect"},
                              {&p.disableLE, "Bluetooth off"},
                              {&p.closeAntPlus, "ANT+ closed"},
                              {&p.writeKnownMediaFiles, "media files"},
                              {&p.stopToolTimer, "tool timer stopped"},
                              {&p.displayTrainingPage, "training page"}}) {
      // The lambda runs long after the loop, so it captures its own copy of the name; a structured
      // binding can't be captured directly before C++20.
      const QString step = name;
      *port = [this, step] { steps << step; };
    }
    p.showFatal = [this](const QString& text) { steps << "fatal " + text; };
    p.quit = [this](int code) { steps << "quit " + QString::number(code); };
  }
  // TearDown runs before the members are destroyed, so mlog gets this call while the directory
  // with its log still exists.
  void TearDown() override { mlog::prepareFree(); }

  // Built on first use, so a test can change ports and flags beforehand. Later calls return the
  // same object, which keeps its releases and wait count and registers its answer rows only once.
  TShellClose& close() {
    if (!closer) {
      closer = std::make_unique<TShellClose>(shell, start, ports);
      closer->registerAnswers(router);
    }
    return *closer;
  }
  // Plays the press of one question button: Yes and OK look in their own tables, and any other
  // name counts as No. A missing row fails the test here, but the assertion leaves only this
  // helper and the caller goes on.
  void answer(int code, const char* button) {
    close();  // its rows are registered
    std::any object;
    QString text;
    TAnswer reply{code, code, object, text, {}, button};
    const TAnswerRouter::THandler* row = QString(button) == "btQuestionYes" ? router.yesRow(code)
                                         : QString(button) == "btQuestionOK" ? router.okRow(code)
                                                                             : router.noRow(code, code);
    ASSERT_NE(row, nullptr) << code << button;
    (*row)(reply);
  }
  QStringList log() const { return logMessages(mlog::filename()); }

  QTemporaryDir dir;
  TShellFlags shell;
  TShellStart start;
  TShellClosePorts ports;
  TAnswerRouter router;
  // Declared after shell, start, ports and router, so it is destroyed before the objects it was
  // built from and registered with.
  std::unique_ptr<TShellClose> closer;
  QStringList steps, questions;
  bool running = false, shortOne = false, downloading = false;
};

TEST_F(ShellClose, ARunningTrainingOrDownloadRefusesTheCloseWithItsQuestion) {
  struct Case {
    bool running, shortOne, downloading;
    QString question;  // empty: the close is granted
  };
  const QString training = "Your training is running, should I finished Spindora anyway?";
  const QString download = "There is a download running at the moment. Do you really want to close the app?";
  // The second row sets everything at once: the training question wins over the download, and the
  // short training changes its code from 53 to 54. The last row shows that a short training alone
  // doesn't hold up the close.
  const std::vector<Case> cases{
      {true, false, false, "53/53 " + training},
      {true, true, true, "54/54 " + training},
      {false, false, true, "114/114 " + download},
      {false, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question.toStdString());
    running = c.running;
    shortOne = c.shortOne;
    downloading = c.downloading;
    questions.clear();
    // Cleared for each case, so the value checked below comes from this query and not from an
    // earlier one.
    shell.willCloseApp = false;
    EXPECT_EQ(close().FormCloseQuery(), c.question.isEmpty());
    EXPECT_EQ(questions, c.question.isEmpty() ? QStringList{} : QStringList{c.question});
    EXPECT_EQ(shell.willCloseApp, c.question.isEmpty());
  }
}

TEST_F(ShellClose, YesToEitherTrainingQuestionStoresWhatIsLongEnoughAndCloses) {
  // 54 comes up when a short training is beside a long one: Yes must not
  // drop the long ride (the store keeps trainings over 10 s either way).
  for (int code : {53, 54}) {
    steps.clear();
    // Set again in each round, because the store port cleared it in the round before.
    running = true;
    answer(code, "btQuestionYes");
    EXPECT_EQ(steps, (QStringList{"store 1 1 0", "close window"}));
    EXPECT_TRUE(close().FormCloseQuery()) << "the stopped trainings let the close pass";
  }
  // "Stop training, finished without saving" is the rider's own choice.
  steps.clear();
  answer(53, "btQuestionOK");
  EXPECT_EQ(steps, (QStringList{"store 0 1 0", "close window"}));
  steps.clear();
  // No only leads back to the workouts; the two later steps come from Yes.
  answer(114, "btQuestionNo");
  answer(114, "btQuestionYes");
  EXPECT_EQ(steps, (QStringList{"workouts", "clear downloads", "close window"}));
}

TEST_F(ShellClose, TheCloseRunsItsStepsInOrderAndAFailingOneIsLogged) {
  // The step is recorded before it throws, so the list shows that it was tried. The steps after it
  // must still run.
  ports.disconnectDevices = [this] {
    steps << "disconnect";
    throw std::runtime_error("adapter gone");
  };
  close().FormClose();
  EXPECT_TRUE(shell.startClose);
  EXPECT_EQ(steps, (QStringList{"begin closing", "save", "done lines", "store 1 1 0", "disconnect",
                                "Bluetooth off", "ANT+ closed", "media files"}));
  // The log text says FormDestroy although FormClose runs this step.
  EXPECT_TRUE(log().contains("FormDestroy: error while disconnect devices: adapter gone"));
}

TEST_F(ShellClose, BeforeTheFirstActivationNothingIsSavedStoredOrDisconnected) {
  shell.finishedFormActivated = false;
  close().FormClose();
  // Only the step that marks the beginning is left, yet startClose is set as in a full close.
  EXPECT_EQ(steps, QStringList{"begin closing"});
  EXPECT_TRUE(shell.startClose);
}

TEST_F(ShellClose, ATerminationRequestClosesWithoutAQuestion) {
  // With a training running, the query would normally be refused with question 53; terminate()
  // lets it pass. The ride isn't lost, since FormClose stores it.
  running = true;
  close().terminate();
  EXPECT_TRUE(close().FormCloseQuery());
  EXPECT_TRUE(questions.isEmpty());
  close().FormClose();
  EXPECT_TRUE(steps.contains("store 1 1 0"));
}

TEST_F(ShellClose, TheDeviceWaitServesTheMainThreadAndEndsOnceTheDeviceIsConnected) {
  int polls = 0;
  // Answers true for polls 1 to 3 and false from the fourth on, so the wait has an end.
  ports.processingNewDevice = [&polls] { return ++polls < 4; };
  EXPECT_TRUE(close().FormCloseQuery());
  // The range of 1 to 3 leaves open how many polls are spent outside the counted waits.
  EXPECT_GE(close().deviceWaits(), 1);
  EXPECT_LE(close().deviceWaits(), 3);
  EXPECT_TRUE(log().contains("Wait with FormCloseQuery until processNewDevice has stopped"));
}

TEST_F(ShellClose, DestructionStopsTheToolTimerFirstThenReleasesInOrderIgnoringFailures) {
  // This release fails after recording itself; "models freed" must follow all the same. The tool
  // timer isn't registered as a release but still comes first.
  close().addRelease("threads", [this] {
    steps << "threads joined";
    throw std::runtime_error("late");
  });
  close().addRelease("models", [this] { steps << "models freed"; });
  close().FormDestroy();
  EXPECT_TRUE(start.formDestroyReached);
  EXPECT_EQ(steps, (QStringList{"tool timer stopped", "threads joined", "models freed"}));
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("Destroyed all elements"));
}

TEST_F(ShellClose, AnExceptionMidRideIsShownAndTheProgramGoesOn) {
  // The sender goes only into the log; the rider sees the bare message.
  close().AppException("TRidePlayRow", "bad target");
  EXPECT_EQ(steps, QStringList{"error bad target"});
  EXPECT_TRUE(log().contains("App-Exception from TRidePlayRow: bad target"));
  // Before the first activation the program cannot work: it keeps the ride and ends.
  steps.clear();
  shell.finishedFormActivated = false;
  close().AppException("", "no configuration");
  // The store is requested even though running is false here, and it comes before the message and
  // the exit with code 1.
  EXPECT_EQ(steps, (QStringList{"store 1 1 0", "fatal no configuration", "quit 1"}));
  // During the destruction it is dropped silently.
  steps.clear();
  // Set back to true, so that only formDestroyReached can be the reason for the silence.
  shell.finishedFormActivated = true;
  start.formDestroyReached = true;
  close().AppException("X", "late");
  EXPECT_TRUE(steps.isEmpty());
  EXPECT_FALSE(log().contains("App-Exception from X: late"));
  // An expected one (opening a stored training) lands on the training page.
  start.formDestroyReached = false;
  start.skipAppException = true;
  start.skipAppExceptionType = 1;
  close().AppException("X", "unreadable");
  EXPECT_EQ(steps, QStringList{"training page"});
  // The permission covers a single exception: handling it clears the flag.
  EXPECT_FALSE(start.skipAppException);
}

TEST_F(ShellClose, AnExceptionLeavingAnEventHandlerReachesTheHandlerNotTheEndOfTheProgram) {
  // A control whose event handler fails.
  class TFailing : public QObject {
  public:
    // Throws from inside sendEvent, the way a failing slot or event override would.
    bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
  } failing;
  QStringList caught;
  QEvent event(QEvent::User);
  const bool handled = TSpindoraApplication::deliverGuarded(
      &failing, [&] { return QCoreApplication::sendEvent(&failing, &event); },
      [&caught](const QString& sender, const QString& message) { caught << sender + ": " + message; });
  EXPECT_FALSE(handled);
  // TFailing has no Q_OBJECT macro, so its meta-object gives the class name of its base, QObject.
  EXPECT_EQ(caught, QStringList{"QObject: handler failed"});
}

}  // namespace
