// Saving workouts into the rider's own folder: the folder choice, the
// chart picture's width, the library's bookkeeping, route copies and
// refused writes.

#include "app/library/exercise_save.h"
#include "library_fixtures.h"
#include "online/cloud/display_exercise.h"
#include "qt_print.h"
#include "run_program.h"
#include "workout_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Saves real files into temporary folders, while the hooks replace the user interface and record
// each call in the members below, where the tests check them.
class ExerciseSaveTest : public ::testing::Test {
protected:
  // Members are initialised in the order of their declaration: folders, library, saver. hooks()
  // runs before widths, lastWorkout and errors exist, which works because it just captures this.
  // It must not touch those members itself.
  ExerciseSaveTest() : library(folders.settings()), saver(library, hooks()) {}

  TExerciseSaveHooks hooks() {
    TExerciseSaveHooks h;
    h.riderSportType = [] { return QString("Road"); };
    // Records the requested width and returns a fixed text, which a test later finds again in the
    // workout's image.
    h.diagramBase64 = [this](const TExercise&, int width) {
      widths << width;
      return QString("UElD");
    };
    h.setLastWorkout = [this](const QString& file, const QString&) { lastWorkout = file; };
    h.showError = [this](const QString& text) { errors << text; };
    h.saved = [this] { ++saved; };
    return h;
  }

  std::unique_ptr<TExercise> workout(const QString& name = "Test") {
    auto e = std::make_unique<TExercise>();
    e->name = name;
    addSequence(*e, {300, 120});
    return e;
  }

  // xmllint with --noout prints no document and exits with 0 when the file parses, so the program
  // must be installed where the tests run.
  static bool xmlClean(const QString& file) {
    return run("xmllint", {"--noout", file}).exitCode == 0;
  }

  LibraryFolders folders;
  TExerciseLibrary library;
  TExerciseSaver saver;
  QList<int> widths;
  QString lastWorkout;
  QStringList errors;
  int saved = 0;
};

}  // namespace

// Each row gives the wanted folder, the workout's present file name and the folder expected.
TEST_F(ExerciseSaveTest, SaveFolderChoice) {
  const QString own = folders.path("data/myExercises");
  QDir().mkpath(folders.path("data/withMy/my"));
  // A missing folder gives way to the file's own folder when there is a file name: data/none with
  // /x/y/a.sptx yields /x/y/. With an empty file name the missing folder is returned as it is.
  struct TCase {
    QString folder, filename, expected;
  } cases[] = {
      {own, "/x/a.sptx", own},
      {folders.path("data/withMy/missing"), "", folders.path("data/withMy/missing")},
      {folders.path("data/withMy"), "/x/a.sptx", folders.path("data/withMy")},
      {folders.path("data/none"), "/x/y/a.sptx", "/x/y/"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TExerciseSaver::getMyExercisesDir(c.folder, c.filename), c.expected) << c.folder.toStdString();
  // The "my" sub-folder of a folder that does not exist cannot exist either;
  // a folder holding "my" is itself taken.
  EXPECT_EQ(TExerciseSaver::getMyExercisesDir(folders.path("data/withMy/"), ""),
            folders.path("data/withMy/"));
}

// Saving as new must drop the old code and plan, so that the copy is not taken for the workout it
// came from.
TEST_F(ExerciseSaveTest, SaveAsNewClearsCodeAndPlanAndRereadsTheLibrary) {
  auto e = workout();
  e->code = "abcd";
  e->plan = "Plan";
  ASSERT_TRUE(saver.saveExercise(*e, "new.sptx", folders.path("data/myExercises/sub"), true, true));
  EXPECT_TRUE(e->code.isEmpty());
  EXPECT_TRUE(e->plan.isEmpty());
  EXPECT_TRUE(library.updateExerciseList);
  // The sub-folder becomes part of the group, joined by a single backslash: myExercises/sub gives
  // My\sub.
  EXPECT_EQ(e->group, "My\\sub");
  // One picture is drawn, at the normal width, although the workout still had a plan when the save
  // began.
  EXPECT_EQ(widths, QList<int>{170});
  EXPECT_EQ(lastWorkout, e->filename);
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(xmlClean(folders.path("data/myExercises/sub/new.sptx")));
  EXPECT_EQ(e->sportType, "Road");
}

// With both flags false the code survives the save, and the plan workout's picture is three times
// as wide: 510 instead of 170.
TEST_F(ExerciseSaveTest, PlanWorkoutGetsAWidePictureAndGroupWorkoutsAreNoLastWorkout) {
  auto e = workout();
  e->plan = "Plan";
  e->code = "q123";
  ASSERT_TRUE(saver.saveExercise(*e, "plan.sptx", folders.path("data/myExercises"), false, false));
  EXPECT_EQ(widths, QList<int>{510});
  EXPECT_TRUE(lastWorkout.isEmpty());
  EXPECT_EQ(e->code, "q123");
  EXPECT_EQ(e->image, "UElD");
}

TEST_F(ExerciseSaveTest, PlaylistBesideTheWorkoutIsStoredByItsBareName) {
  auto e = workout();
  const QString folder = folders.path("data/myExercises");
  e->playlist = folder + "/Test.sptp";
  ASSERT_TRUE(saver.saveExercise(*e, "Test.sptx", folder, false, false));
  const QString text = TFileUtils::readFileToString(folder + "/Test.sptx");
  // The angle brackets make sure that the whole element is the bare name. A stored path would have
  // other text before Test.sptp.
  EXPECT_TRUE(text.contains(">Test.sptp<")) << text.toStdString();
  // The workout in memory keeps the full path, so the shortening may affect just the written file.
  EXPECT_EQ(e->playlist, folder + "/Test.sptp");
}

// A refused write must show one error, and must not call the saved hook or mark the library for
// rereading.
TEST_F(ExerciseSaveTest, FailedWriteLeavesFileAndLibraryAlone) {
  auto e = workout();
  // The program's own workouts are never overwritten.
  const QString builtIn = folders.path("app/exercises/noMedia");
  QFile original(builtIn + "/own.sptx");
  ASSERT_TRUE(original.open(QIODevice::WriteOnly));
  original.write("kept");
  // Closing flushes the text to disk, so the later comparison sees the complete old content.
  original.close();
  // Uses the same flags as the successful save as new, which sets updateExerciseList. Here it must
  // stay false.
  EXPECT_FALSE(saver.saveExercise(*e, "own.sptx", builtIn, true, true));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can´t save workout ")) << errors[0].toStdString();
  EXPECT_EQ(TFileUtils::readFileToString(builtIn + "/own.sptx"), "kept");
  EXPECT_FALSE(library.updateExerciseList);
  EXPECT_EQ(saved, 0);
  // A folder in place of the file.
  QDir().mkpath(folders.path("data/myExercises/taken.sptx"));
  // A directory already has this name, so no file can be created there. The errors add up over the
  // test, hence two.
  EXPECT_FALSE(saver.saveExercise(*e, "taken.sptx", folders.path("data/myExercises"), false, false));
  EXPECT_EQ(errors.size(), 2);
  EXPECT_FALSE(library.updateExerciseList);
}

// Sets up three routes: a plain file to be packed, one already named .zip to be copied, and one in
// the downloads folder to be left alone.
TEST_F(ExerciseSaveTest, RoutesFromElsewhereAreCopiedIntoTheOwnFolderOnce) {
  QTemporaryDir outside;
  const QString gpx = outside.path() + "/ride.gpx";
  QFile route(gpx);
  ASSERT_TRUE(route.open(QIODevice::WriteOnly));
  route.write("<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"></gpx>\n");
  route.close();
  const QString zipped = outside.path() + "/hill.gpx.zip";
  ASSERT_TRUE(QFile::copy(gpx, zipped));  // content does not matter for a copy
  // This file is not created by the test. The route is expected to keep its path.
  const QString inside = folders.path("data/downloads/exercises/kept.gpx");
  auto e = workout();
  e->sequenceList[0]->gpxFilename = gpx;
  addSequence(*e, {60})->gpxFilename = zipped;
  addSequence(*e, {60})->gpxFilename = inside;
  TLogCapture log;
  saver.copyRouteFiles(*e);
  const QString own = folders.path("data/myExercises/GPX/");
  // Packing adds .zip to the full name, so ride.gpx becomes ride.gpx.zip, while hill.gpx.zip keeps
  // its name.
  EXPECT_EQ(e->sequenceList[0]->gpxFilename, own + "ride.gpx.zip");
  EXPECT_EQ(e->sequenceList[1]->gpxFilename, own + "hill.gpx.zip");
  EXPECT_EQ(e->sequenceList[2]->gpxFilename, inside);
  // unzip -t checks the archive without extracting it. The hill file holds plain XML under a .zip
  // name, so it is not tested this way.
  const TRun unzip = run("unzip", {"-t", own + "ride.gpx.zip"});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.out.toStdString();
  EXPECT_TRUE(log.contains("Zip GPX-File " + gpx + " to myExercises: " + own + "ride.gpx.zip"));
  // Present copies are neither copied nor packed again.
  e->sequenceList[0]->gpxFilename = gpx;
  TLogCapture again;
  saver.copyRouteFiles(*e);
  EXPECT_FALSE(again.contains("Zip GPX-File"));
  // The path must still switch to the copy, even when nothing was packed.
  EXPECT_EQ(e->sequenceList[0]->gpxFilename, own + "ride.gpx.zip");
}
