// A workout ridden across all its legs through the real program's window:
// the bundled "Ramp and climb" (a power ramp, a 4 % climb ridden on the
// slope, a last power leg) on the simulated FTMS trainer, every leg change
// on the test's clock, and Step Backward and Step Forward clicked across a
// leg start. What the trainer was sent follows each leg, and the stored
// ride's exports carry the distance of all its laps.

#include "ride_window_rig.h"

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_legs_window {

RIDE_WINDOW_SCREENS("ride_legs");

namespace {

// What the trainer was sent since from, after its last target power.
QStringList sentAfterLastPower(qsizetype from) {
  const QStringList commands = trainerCommands(from);
  for (qsizetype i = commands.size() - 1; i >= 0; --i)
    if (commands[i].startsWith("power ")) return commands.mid(i + 1);
  return commands;
}

// The position in the workout's 23 minutes, in seconds, from the time
// left that the ride screen shows ("-19:00"); the gone time is the time
// ridden, which jumps leave as it is.
int workoutSecond(const TWindowView& view) {
  int left = 0;
  for (const QString& part : view.text("lResTimeExercise").remove('-').split(':')) {
    bool ok = false;
    left = left * 60 + part.toInt(&ok);
    if (!ok) return -1;
  }
  return 23 * 60 - left;
}

// A jump button's click: the ride screen shows the new position.
void jumpTo(const TWindowView& view, const char* button, int second) {
  ASSERT_NO_FATAL_FAILURE(view.click(button));
  ASSERT_TRUE(waitUntil([&] { return workoutSecond(view) == second; }))
      << button << ": " << workoutSecond(view) << " s, expected " << second;
}

// The trainer's last target power reaches watts.
void expectTarget(int watts) {
  EXPECT_TRUE(waitUntil([&] {
    return trainer()->mode() == TSimFtmsTrainer::TMode::erg && std::abs(trainer()->targetPower() - watts) <= 0.5;
  })) << "target " << trainer()->targetPower() << " W, expected " << watts << " W";
}

// The climb's 4 % reaches the trainer in SIM, led up from the flat in
// steps of 2 % two seconds apart; no power is sent meanwhile.
void expectClimb(const TWindowView& view, qsizetype from) {
  for (int i = 0; i < 4 && trainer()->gradePercent() < 4.0; ++i) ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([] {
    return trainer()->mode() == TSimFtmsTrainer::TMode::sim && trainer()->gradePercent() == 4.0;
  })) << trainer()->gradePercent() << " %";
  const QStringList climb = sentAfterLastPower(from);
  ASSERT_FALSE(climb.isEmpty()) << trainerCommands(from).join(", ").toStdString();
  EXPECT_EQ(climb.filter("grade").size(), climb.size()) << climb.join(", ").toStdString();
  EXPECT_EQ(climb.first(), "grade 200") << climb.join(", ").toStdString();
  EXPECT_EQ(climb.last(), "grade 400") << climb.join(", ").toStdString();
}

// The ramp's power (50 % to 75 % of FTP 250), the climb's slope, the last
// leg's power (55 %: 137.5 W to the even 138); Step Backward two seconds
// into the last leg rides the climb again, Step Forward the last leg.
void rideAcrossTheLegs(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  const qint64 startedMs = rideClock.elapsedMs;
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 540 - workoutSecond(view)));
  qsizetype from = trainer()->controlPointLog().size();
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 60));
  EXPECT_FALSE(trainerCommands(from).filter("power").isEmpty()) << "the ramp's power first";
  ASSERT_NO_FATAL_FAILURE(expectClimb(view, from));
  screenshot(window, "climb");
  // Forward jumps over the climb, then its end ridden.
  for (int second = workoutSecond(view) + 60; second < 1070; second += 60)
    ASSERT_NO_FATAL_FAILURE(jumpTo(view, "btForward", second));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1072 - workoutSecond(view)));
  from = trainer()->controlPointLog().size();
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 10));
  expectTarget(138);
  EXPECT_EQ(trainerCommands(from).filter("power"), QStringList{"power 138"});
  from = trainer()->controlPointLog().size();
  ASSERT_NO_FATAL_FAILURE(jumpTo(view, "btStepBackward", 600));
  ASSERT_NO_FATAL_FAILURE(expectClimb(view, from));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 5));
  from = trainer()->controlPointLog().size();
  ASSERT_NO_FATAL_FAILURE(jumpTo(view, "btStepForward", 1080));
  expectTarget(138);
  EXPECT_EQ(trainerCommands(from), QStringList{"power 138"});
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 5));
  screenshot(window, "last_leg");
  // Stored with its exports: the records carry the distance of every lap
  // the leg changes and the jumps closed.
  ASSERT_NO_FATAL_FAILURE(stopAndStore(view, double(rideClock.elapsedMs - startedMs)));
}

}  // namespace

TEST(RideLegs, EveryLegChangeReachesTheTrainer) {
  // The tool timer's clock passes with the system's (the program's own
  // waits) and moves on with the ride's (a climb's slope led up in steps
  // comes due on it): never behind the ride's.
  const auto adjust = [](TProgramHooks& hooks) {
    hooks.toolTimerNowMs = [] { return QDateTime::currentMSecsSinceEpoch() + rideClock.monotonicMs(); };
  };
  EXPECT_EQ(runRideProgram(rideAcrossTheLegs, {}, adjust), 0);
}

}  // namespace ride_legs_window
