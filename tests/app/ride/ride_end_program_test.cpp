// The end of a ride as the program wires it: rider 1 rides the library's
// workout on the simulated trainer and power meter, pauses, takes a lap and
// stops; the question, the training history's save panel and its OK leave
// the training, TCX and FIT files, which checkers we did not write read.
// Closing the window mid-ride asks question 53 and Yes stores the ride
// directly; a termination signal closes without a question and stores too.
// The simulated world runs on a manual clock.

#include "ride_store_rig.h"

#include "../../model/training/fit_check_support.h"
#include "app/shell/shell_close.h"
#include "app/shell/termination_signal.h"
#include "run_program.h"

#include <csignal>

namespace {

class RideEnd : public RideWithStore {
protected:
  void tearDownOwn() override { closing.reset(); }

  // Rider 1 pedals on the library's intervals; Play starts the ride.
  void startRiding() {
    context.configList.storeStringValue(
        "ExerciseFile", sourceDir() + "/share/exercises/noMedia/Intervals-5x3.sptx");
    ride->activate();
    connectRider1();
    ASSERT_TRUE(runUntil([&] { return ride->devices().power(0).initialised; }));
    meter->setPower(180);
    ride->row().btPlay()->click();
    ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
  }

  // The close as main() wires it.
  void wireClose() {
    context.shell.finishedFormActivated = true;
    TShellClosePorts p;
    p.trainingRunning = [this] { return ride->stop().trainingRunning(); };
    p.shortTrainingExists = [this] { return ride->stop().shortTrainingExists(); };
    p.storeRunningTrainings = [this](bool store, bool stopFirst, bool race) {
      ride->stop().storeRunningTrainings(store, stopFirst, race);
    };
    p.showQuestion = [this](const QString& text, int yes, int no) {
      context.questions.showQuestion(text, yes, no);
    };
    p.closeWindow = [this] { window->close(); };
    p.disconnectDevices = [this] { connections->close(); };
    closing = std::make_unique<TShellClose>(context.shell, context.start, std::move(p));
    closing->registerAnswers(context.questions.router());
    window->setCloseQuery([this] { return closing->FormCloseQuery(); });
    window->setCloseHandler([this] { closing->FormClose(); });
  }

  // The stored ride: TCX to its schema, FIT through the official decoder with
  // the training's laps and time.
  void expectCheckedFiles(const QString& sptt) {
    ASSERT_TRUE(QFile::exists(sptt)) << sptt.toStdString();
    QString base = sptt;
    base.chop(5);
    EXPECT_EQ(files({"*.tmp"}), QStringList{}) << "the journal went with the stored file";
    EXPECT_EQ(::run("xmllint", {"--noout", sptt}).exitCode, 0);
    const TRun tcx = ::run("xmllint", {"--noout", "--schema",
                                     validationFile("schemas/TrainingCenterDatabasev2.xsd"),
                                     base + ".tcx"});
    EXPECT_EQ(tcx.exitCode, 0) << tcx.out.toStdString();
    const TFitCheckResult fit = runFitCheck(base + ".fit");
    ASSERT_TRUE(intact(fit)) << fit.error.toStdString();
    const TTraining& t = training();
    EXPECT_EQ(fit.list("lapMesgs").size(), int(t.lapList.size()));
    const QJsonObject session = fit.list("sessionMesgs")[0].toObject();
    // The decoder gives the times in ms.
    EXPECT_NEAR(session["totalElapsedTime"].toDouble(), double(t.durationBrutto), 1000.0);
    EXPECT_NEAR(session["totalTimerTime"].toDouble(), double(t.durationNetto), 1000.0);
  }

  std::unique_ptr<TShellClose> closing;
};

TEST_F(RideEnd, TwoMinutesWithAPauseAndALapThenStopAndTheSavePanelsOkWriteCheckedFiles) {
  startRiding();
  TRideState& state = ride->state();
  run(40000);
  ride->row().btPause()->click();
  EXPECT_FALSE(context.toolTimer.exerciseTimerEnabled);
  EXPECT_TRUE(training().isPause);
  run(15000);
  ride->row().btPlay()->click();
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
  EXPECT_FALSE(training().isPause);
  run(40000);
  const size_t laps = training().lapList.size();
  ride->row().btLap1()->click();
  EXPECT_EQ(training().lapList.size(), laps + 1);
  run(40000);
  EXPECT_GT(state.exerciseDurationGoneReal, 120);

  // Stop asks first; the ride waits paused.
  ride->row().btStop()->click();
  EXPECT_TRUE(training().isPause);
  context.questions.processShowPending();
  ASSERT_EQ(context.questions.modalFollowUpYes(), 100);
  context.questions.btQuestionYesClick();
  EXPECT_TRUE(training().isStopped);
  EXPECT_TRUE(state.buttons.playEnabled);

  // The save panel proposes the name in the trainings folder; OK writes.
  ASSERT_TRUE(saveOpen->visible);
  const QString proposed = saveOpen->filename;
  EXPECT_TRUE(proposed.startsWith("Anna_Berg_")) << proposed.toStdString();
  EXPECT_TRUE(proposed.endsWith("_Intervals_5_x_3_min_Training.sptt")) << proposed.toStdString();
  const QString journal = training().crashFilename;
  EXPECT_TRUE(QFile::exists(journal));
  saveOpen->btSaveOpenOKClick();
  QString base = proposed;
  base.chop(5);
  EXPECT_EQ(files(), (QStringList{base + ".fit", base + ".sptt", base + ".tcx"}));
  EXPECT_FALSE(QFile::exists(journal));
  expectCheckedFiles(trainings() + proposed);
  EXPECT_TRUE(store->finishStoreTrainings);
}

// The store chain keeps the riders' trainings of the stopped ride; the
// training tab reads them from there. The next ride's start hands it that
// ride's trainings, so the tab shows the ride going on, not the last one.
TEST_F(RideEnd, TheNextRideHandsItsOwnTrainingToTheStore) {
  startRiding();
  run(20000);
  ride->row().btStop()->click();
  context.questions.processShowPending();
  ASSERT_EQ(context.questions.modalFollowUpYes(), 100);
  context.questions.btQuestionYesClick();
  ASSERT_TRUE(saveOpen->visible);
  saveOpen->btSaveOpenOKClick();
  const TTraining* stopped = &training();
  ASSERT_EQ(store->riders[0].training.get(), stopped);

  ride->row().btPlay()->click();
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
  ASSERT_NE(&training(), stopped);
  run(5000);
  EXPECT_EQ(store->riders[0].training.get(), &training());
  EXPECT_TRUE(store->riders[0].set);
}

TEST_F(RideEnd, ClosingMidRideAsksAndYesStoresTheRideDirectly) {
  startRiding();
  wireClose();
  run(30000);
  EXPECT_FALSE(window->close()) << "a running training keeps the window open";
  context.questions.processShowPending();
  ASSERT_EQ(context.questions.modalFollowUpYes(), 53);
  EXPECT_TRUE(files({"*.sptt"}).isEmpty());
  context.questions.btQuestionYesClick();
  EXPECT_FALSE(window->isVisible());
  const QStringList stored = files({"*.sptt"});
  ASSERT_EQ(stored.size(), 1);
  EXPECT_TRUE(QRegularExpression("^Anna_Berg-\\d{8}_\\d{4}-Intervals_5_x_3_min-Training\\.sptt$")
                  .match(stored[0])
                  .hasMatch())
      << stored[0].toStdString();
  expectCheckedFiles(trainings() + stored[0]);
}

TEST_F(RideEnd, ATerminationSignalMidRideClosesWithoutAQuestionAndStoresTheRide) {
  startRiding();
  wireClose();
  run(30000);
  TTerminationSignal termination([this] {
    closing->terminate();
    window->close();
  });
  ASSERT_TRUE(termination.installed());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_TRUE(TMainThread::waitFor(
      [&] {
        QCoreApplication::processEvents();
        return !window->isVisible();
      },
      std::chrono::seconds(30)));
  EXPECT_FALSE(context.questions.processShowPending()) << "nobody can answer a question";
  const QStringList stored = files({"*.sptt"});
  ASSERT_EQ(stored.size(), 1);
  expectCheckedFiles(trainings() + stored[0]);
  EXPECT_TRUE(log().contains("Store training Rider 1 because of Spindora-shutdown"));
}

TEST_F(RideEnd, ATrainingTheRideLetsGoOfLivesWhileTheSensorPathStillHoldsIt) {
  startRiding();
  run(5000);
  std::shared_ptr<TTraining> held = connections->processor().ride.training(1);
  ASSERT_EQ(held.get(), &training());
  // Stopped and replaced by the next ride's training while the notification
  // path is in the middle of a value.
  ride->state().askForStop = 1;
  ride->row().btStop()->click();
  ride->row().btPlay()->click();
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
  ASSERT_NE(&training(), held.get());
  EXPECT_EQ(connections->processor().ride.training(1).get(), &training());
  EXPECT_TRUE(held->isStopped) << "the old one is still readable";
  held.reset();
  // Trainings dropped while the service thread delivers values.
  for (int round = 0; round < 5; ++round) {
    clock.advance(1000);
    sim->tick();  // values on their way to the service thread
    ride->state().askForStop = 1;
    ride->row().btStop()->click();
    ride->row().btPlay()->click();
    run(1000);
  }
  EXPECT_TRUE(context.toolTimer.exerciseTimerEnabled);
}

}  // namespace
