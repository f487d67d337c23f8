// A ride through the real program's window that is killed in the middle
// and goes on at the next start. A started copy of this program (spawned,
// not forked from this threaded one) makes the first start, rides a
// workout until its journal has been written, tells the ride's time and is
// killed. This program then starts on the same home folder: the start page
// offers "Continue last workout"; continued, ridden on and stopped, the
// stored training holds the killed ride's time up to the journal and the
// time ridden after it.

#include "killed_child.h"
#include "ride_window_rig.h"

#include <QRegularExpression>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_resume_window {

RIDE_WINDOW_SCREENS("ride_resume");


namespace {

const char* const kChild = "SPINDORA_RIDE_CHILD";

// The continued ride shows the ride's tab set with the trainings tab
// active, not the library.
void expectRideTabsOnTrainings(const TWindowView& view) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(waitUntil([&] { return tabs->isVisible(); }));
  EXPECT_EQ(tabs->currentWidget(), view.find<QWidget>("tiTrainings"));
  for (const char* page : {"tiPlayer", "tiTrainings"}) {
    const int index = tabs->indexOf(view.find<QWidget>(page));
    ASSERT_GE(index, 0) << page;
    EXPECT_TRUE(tabs->isTabVisible(index)) << page;
  }
  screenshot(view.window, "continued-tabs");
}

struct TKilledRide {
  qint64 clockMs = 0;  // the ride's clock at the kill
  int seconds = 0;     // the ride's seconds at the last journal write
};

// Spawns this program for the child's ride on this home folder, reads its
// output until it is ready, and kills it.
TKilledRide killedRide() {
  const QList<QByteArray> words = killChildWhenReady(
      "RideResume.ChildRidesUntilKilled",
      {QByteArray(kChild) + "=1", QByteArray(kRideHomeVariable) + "=" + homeFolder.toLocal8Bit()});
  TKilledRide killed;
  if (words.size() == 2) {
    killed.clockMs = words[0].toLongLong();
    killed.seconds = words[1].toInt();
  }
  EXPECT_GT(killed.clockMs, 0);
  return killed;
}

TEST(RideResume, ChildRidesUntilKilled) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the killed ride of AKilledRideGoesOnAtTheNextStart";
  runRideProgram([](TSpindoraF& window) { rideUntilJournaled(window); });
}

TEST(RideResume, AKilledRideGoesOnAtTheNextStart) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP();
  const TKilledRide killed = killedRide();
  ASSERT_GT(killed.clockMs, 0);
  // The next start, ten minutes later on the ride's clock.
  rideClock.elapsedMs = killed.clockMs + 10 * 60000 - rideClock.epochStart;
  const int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        screenshot(window, "offered");
        ASSERT_NO_FATAL_FAILURE(continueLastWorkout(view));
        ASSERT_NO_FATAL_FAILURE(expectRideTabsOnTrainings(view));
        ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
        // The ride goes on once the devices are connected again (the rider
        // agrees to connect them) and the pedals turn.
        const TQuestionView question{window};
        ASSERT_NO_FATAL_FAILURE(answer(question, "Should I connect first the following devices?", "btQuestionYes"));
        const bool going = pedalUntil([&] { return view.find<QWidget>("btPause")->isEnabled(); });
        screenshot(window, "continued");
        ASSERT_TRUE(going) << view.text("lConnectionsBPM1Status").toStdString() << " / "
                           << view.text("lConnectionsTrainer1Status").toStdString();
        // The journaled training's duration, on the trainings page: the
        // samples follow the devices' clock (the real one), the gone time
        // the ride's clock the test moves.
        const QString shown = view.text("lTrainingsDate");
        const QRegularExpressionMatch duration =
            QRegularExpression(R"(Duration: (\d+):(\d+),(\d))").match(shown);
        ASSERT_TRUE(duration.hasMatch()) << shown.toStdString();
        const double journaledMs = (duration.captured(1).toInt() * 60 + duration.captured(2).toInt()) * 1000.0 +
                                   duration.captured(3).toInt() * 100.0;
        EXPECT_GT(journaledMs, 0.0) << "the journaled samples are kept";
        ASSERT_NO_FATAL_FAILURE(rideFor(view, 30));
        ASSERT_NO_FATAL_FAILURE(stopAndStore(view, journaledMs + 30000.0));
      },
      continueOffered);
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace ride_resume_window
