// Starting a rider's workout of the day from his start-page box: what is
// loaded, when the planned workouts are listed instead, and when the cadence
// help or the media selector follows a second later.

#include "app/library/workout_of_the_day_start.h"
#include "model/workout/display_exercise_base.h"
#include "model/workout/exercise.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct TDayStartRig {
  QTemporaryDir dir;
  TExercise entry;  // the box's workout of the day
  bool hasEntry = true;
  TExercise workout;  // what the loading makes current
  bool loadTakes = true;
  bool rideRuns = false;
  bool metronome = true;
  bool playlistFilled = false;
  QStringList calls;
  std::vector<std::function<void()>> pending;  // the one-second timers
  TWorkoutOfTheDayStart start{hooks()};

  TDayStartRig() {
    entry.filename = dir.filePath("day.sptx");
    QFile file(entry.filename);
    file.open(QIODevice::WriteOnly);
    file.write("<Spindora/>");
    workout.sportType = "Road";
    TSequence* sequence = workout.addSequence();
    sequence->addLeg()->rpm = 90;
  }
  TWorkoutOfTheDayStartHooks hooks() {
    TWorkoutOfTheDayStartHooks h;
    h.workoutOf = [this](int) { return hasEntry ? &entry : nullptr; };
    h.listPlanned = [this](int nr) { calls << "list " + QString::number(nr); };
    h.refusedDuringRide = [this] {
      if (rideRuns) calls << "stop the ride first";
      return rideRuns;
    };
    h.load = [this](const QString& file, const QString&) -> TExercise* {
      calls << "load " + QFileInfo(file).fileName();
      return loadTakes ? &workout : nullptr;
    };
    h.resetRideStart = [this] { calls << "reset"; };
    h.afterASecond = [this](std::function<void()> action) { pending.push_back(std::move(action)); };
    h.hasMetronomeFiles = [this] { return metronome; };
    h.playlist1HasEntries = [this] { return playlistFilled; };
    h.showQuestion = [this](const QString& text, int yes, int no) {
      calls << QString("question %1/%2 ").arg(yes).arg(no) + text;
    };
    h.showMediaSelector = [this] { calls << "media selector"; };
    return h;
  }
  QStringList click() {
    start.iWizardWorkoutChoose2Click(2);
    const QStringList now = calls;
    calls.clear();
    return now;
  }
  QStringList aSecondLater() {
    for (auto& action : pending) action();
    pending.clear();
    const QStringList later = calls;
    calls.clear();
    return later;
  }
};

const QString kHelp = "question 95/0 Should we add the cadence help with the metronome files?";

TEST(WorkoutOfTheDayStart, WithoutAWorkoutFileTheRidersPlannedWorkoutsAreListed) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    TDayStartRig rig;
    if (variant == 0) rig.hasEntry = false;               // nothing fetched
    if (variant == 1) rig.entry.filename.clear();          // an entry to download
    if (variant == 2) rig.entry.filename += ".missing";    // a file gone since
    EXPECT_EQ(rig.click(), QStringList{"list 2"});
    EXPECT_TRUE(rig.pending.empty());
  }
}

TEST(WorkoutOfTheDayStart, ALocalWorkoutIsLoadedAndAnImportedOneGetsItsOfferASecondLater) {
  struct TCase {
    const char* name;
    bool imported, metronome, playlistFilled, bike;
    QStringList later;
  } cases[] = {
      // The loading itself offers the help to workouts it did not import.
      {"own workout", false, true, true, true, {}},
      // With an empty playlist 1 the loading has asked already.
      {"imported, empty playlist", true, true, false, true, {}},
      {"imported, playlist filled", true, true, true, true, {kHelp}},
      {"imported, no metronome files", true, false, true, true, {"media selector"}},
      {"imported run", true, true, false, false, {"media selector"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDayStartRig rig;
    rig.workout.importedExercise = c.imported;
    rig.metronome = c.metronome;
    rig.playlistFilled = c.playlistFilled;
    if (!c.bike) rig.workout.sportType = "Run";
    EXPECT_EQ(rig.click(), (QStringList{"reset", "load day.sptx"}));
    EXPECT_EQ(rig.aSecondLater(), c.later);
  }
}

TEST(WorkoutOfTheDayStart, DuringARideOrWhenTheLoadingFailsNothingFollows) {
  TDayStartRig rig;
  rig.workout.importedExercise = true;
  rig.playlistFilled = true;
  // A running ride keeps its workout and its group-session marks.
  rig.rideRuns = true;
  EXPECT_EQ(rig.click(), QStringList{"stop the ride first"});
  rig.rideRuns = false;
  // A file the loading could not read offers nothing.
  rig.loadTakes = false;
  EXPECT_EQ(rig.click(), (QStringList{"reset", "load day.sptx"}));
  EXPECT_TRUE(rig.pending.empty());
}

}  // namespace
