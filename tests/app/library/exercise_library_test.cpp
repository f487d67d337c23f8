// The workout library built from real workout files in the five folders.

#include "app/library/exercise_grid.h"
#include "library_fixtures.h"
#include "qt_print.h"
#include "model/workout/rider_plan.h"
#include "ui/grid_model.h"

#include "../../model/rider/rider_test_support.h"

namespace {

// Entry of the list by the name its shown variant carries.
const TDisplayExerciseBase* byName(TExerciseLibrary& library, const QString& name) {
  // Walks the whole list and returns the first match. An entry may have no variant to show, so the
  // pointer is tested before its name is read. The result belongs to the library and must not be
  // used after a rebuild.
  for (int i = 0; i < library.list().count(); ++i) {
    const TDisplayExerciseBase* v = library.list()[i]->getCurrentExerciseType(
        TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE, kForShow);
    if (v && v->name == name) return v;
  }
  return nullptr;
}

// Runs a full rebuild as a side effect and records each progress call as "percent% text", so a
// caller can compare stations and wording in one go. The library is filled when it returns.
QStringList progressTexts(TExerciseLibrary& library) {
  QStringList texts;
  library.readAllExercises(
      [&](int percent, const QString& text) { texts << QString::number(percent) + "% " + text; });
  return texts;
}

}  // namespace

// Five files share one code, so they compete for the slots of one entry. Four are plain and want
// exerciseOnly, where "Last" from the second external folder wins. "External" has music and goes
// to audioExercise, so the later plain file does not push it out.
TEST(ExerciseLibrary, VariantsMergeByCodeAndTheLaterFolderWins) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Own.sptx", "same");
  folders.add("app/exercises/noMedia", "Builtin.sptx", "same");
  folders.add("data/downloads/exercises", "Download.sptx", "same");
  folders.add("ext1/downloads/exercises", "External.sptx", "same", "around-80-pct.zwo", true);
  folders.add("ext2/downloads/exercises", "Last.sptx", "same");
  TExerciseLibrary library(folders.settings());
  const QStringList stations = progressTexts(library);
  // Compares the whole list, so adding, dropping or moving a progress step in the rebuild needs a
  // change here too. The steps are uneven: after 50 come 70 and 90.
  EXPECT_EQ(stations, QStringList({"10% Build Workout-List", "20% Build Workout-List",
                                   "30% Build Workout-List", "40% Build Workout-List",
                                   "50% Build Workout-List", "70% Build Workout-List",
                                   "90% Build Workout-List"}));
  // Free training and one entry for the code.
  ASSERT_EQ(library.list().count(), 2);
  const TDisplayExercise& entry = *library.list()[1];
  ASSERT_NE(entry.exerciseOnly, nullptr);
  EXPECT_EQ(entry.exerciseOnly->name, "Last");
  ASSERT_NE(entry.audioExercise, nullptr);
  EXPECT_EQ(entry.audioExercise->name, "External");
  // The suffix tells the two external folders apart: "¹" for the first, "²" for the second. The
  // cast to TExercise is valid because both variants were read from workout files.
  EXPECT_EQ(static_cast<const TExercise*>(entry.audioExercise)->nameSuffix, "¹");
  EXPECT_EQ(static_cast<const TExercise*>(entry.exerciseOnly)->nameSuffix, "²");
  EXPECT_EQ(library.list()[0]->exerciseOnly->group, "Free");
}

TEST(ExerciseLibrary, MediaPackagesNeverReachTheLibrary) {
  LibraryFolders folders;
  // File names equal the codes here. Three of the four are left out, so the list holds the free
  // training plus "work", which makes two entries.
  for (const char* code : {"metro", "music", "video", "work"})
    folders.add("app/exercises/noMedia", QString(code) + ".sptx", code);
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_EQ(library.list().count(), 2);
  EXPECT_EQ(library.list()[1]->code, "work");
}

TEST(ExerciseLibrary, OwnWorkoutsAreGroupedByFolderAndPrefix) {
  LibraryFolders folders;
  // The pairs below show the order of the rules. "GP_" counts only together with a code, so
  // "GP_nocode" stays in "My". "TP_" and "AT_" count without a code. A subfolder beats the prefix:
  // "TP_deep" in sub lands in "My\sub".
  folders.add("data/myExercises", "GP_nocode.sptx", "");
  folders.add("data/myExercises", "GP_coded.sptx", "gp01");
  folders.add("data/myExercises", "TP_plan.sptx", "");
  folders.add("data/myExercises", "AT_plan.sptx", "");
  folders.add("data/myExercises", "Plain.sptx", "");
  folders.add("data/myExercises/sub", "TP_deep.sptx", "");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  const std::pair<const char*, const char*> expected[] = {
      {"GP_nocode", "My"},          {"GP_coded", "My\\Group"}, {"TP_plan", "My\\TrainingPeaks"},
      {"AT_plan", "My\\Athletica"}, {"Plain", "My"},           {"TP_deep", "My\\sub"}};
  for (const auto& [name, group] : expected) {
    const TDisplayExerciseBase* v = byName(library, name);
    // ASSERT leaves the test at the first name not found, because the lines after it read through
    // the pointer.
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->group, group) << name;
    // Workouts from the own folder carry no suffix, unlike those from the external folders.
    EXPECT_EQ(static_cast<const TExercise*>(v)->nameSuffix, "") << name;
  }
}

TEST(ExerciseLibrary, AnOwnFolderThatIsTheDownloadsFolderIsNotOwn) {
  LibraryFolders folders;
  // A "GP_" file with a code would be grouped as "My\Group" if it were read as an own workout, so
  // its group shows which role the folder was given.
  folders.add("data/downloads/exercises", "GP_x.sptx", "dl01");
  TLibrarySettings settings = folders.settings();
  // The own folder now points to the downloads folder. The library clears exercisePath3 for it,
  // and the file is listed once, as a download.
  settings.myExerciseDirectory = folders.path("data/downloads/exercises/");
  TExerciseLibrary library(settings);
  library.readAllExercises();
  EXPECT_TRUE(library.exercisePath3.isEmpty());
  ASSERT_EQ(library.list().count(), 2);
  // The free training came from the built-in folder, the workout is not "My".
  EXPECT_EQ(library.list()[0]->exerciseOnly->group, "Free");
  EXPECT_FALSE(library.list()[1]->exerciseOnly->group.startsWith("My"));
}

TEST(ExerciseLibrary, ABrokenFileIsLoggedAndTheOthersAreRead) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Good.sptx", "good");
  folders.addBroken("app/exercises/noMedia", "Broken.sptx");
  // Has to exist before the rebuild, because the error line is written while the folders are read.
  LogCapture log;
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_EQ(library.list().count(), 2);
  EXPECT_EQ(library.list()[1]->code, "good");
  bool logged = false;
  // Compares the start of the line up to the colon. The reason that follows comes from the reading
  // of the file and may change without breaking this test.
  for (const QString& line : log.messages())
    logged |= line.startsWith("Error in exercise-file " + folders.path("app/exercises/noMedia/Broken.sptx") + ": ");
  EXPECT_TRUE(logged) << log.messages().join("\n").toStdString();
  // The broken file is left where it is.
  EXPECT_TRUE(QFile::exists(folders.path("app/exercises/noMedia/Broken.sptx")));
}

TEST(ExerciseLibrary, ARebuildDuringARideWaits) {
  LibraryFolders folders;
  TLibraryHooks hooks;
  // With a ride running the rebuild returns false and does nothing but set updateExerciseList, the
  // note that a rebuild is still due. The list stays empty, without even the free training.
  hooks.rideRunning = [] { return true; };
  TExerciseLibrary library(folders.settings(), hooks);
  EXPECT_FALSE(library.readAllExercises());
  EXPECT_TRUE(library.updateExerciseList);
  EXPECT_EQ(library.list().count(), 0);
}

TEST(ExerciseLibrary, CountHeader) {
  // The arguments are the shown and the hidden rows, so 12 and 3 give 12 of 15. With nothing
  // hidden the total is left out, and thousands are split by a dot: 1234 becomes "1.234".
  EXPECT_EQ(TExerciseLibrary::countHeader(12, 3), "Name (12/15)");
  EXPECT_EQ(TExerciseLibrary::countHeader(12, 0), "Name (12)");
  EXPECT_EQ(TExerciseLibrary::countHeader(1234, 0), "Name (1.234)");
}

TEST(ExerciseLibrary, GridCodesNameAVariant) {
  LibraryFolders folders;
  for (int i = 0; i < 5; ++i)
    folders.add("app/exercises/noMedia", QString("W%1.sptx").arg(i), QString("w%1").arg(i));
  // Shares the code "w4" with one of the five plain files, so it joins that entry: five workouts
  // and the free training make six entries, not seven. It also moves the entry, because "Music"
  // sorts ahead of "W0", and "W3" ends up at index 5.
  folders.add("data/downloads/exercises", "Music.sptx", "w4", "around-80-pct.zwo", true);
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_EQ(library.list().count(), 6);
  // Entry 5 names "W3"; the music variant of "w4" sorts by its own name.
  ASSERT_EQ(library.list()[5]->code, "w3");
  // Adds a music variant beside the plain one of entry 5. The entry then has both exerciseOnly and
  // audioExercise but nothing with video, which the lookups below depend on.
  library.list()[5]->put(folders.take("data/downloads/exercises", "Music.sptx"));

  // The suffix after the dash picks the variant. "-E2" stands for riding the music variant
  // silently, so the lookup returns audioExercise and also sets both suppress flags on the
  // library.
  TDisplayExerciseBase* music = library.getDisplayExerciseByCode("5-E2", kForPlay);
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music, library.list()[5]->audioExercise);
  EXPECT_TRUE(library.suppressAudio);
  EXPECT_TRUE(library.suppressVideo);

  // The lookup leaves its flags in the library, so they are cleared here. Otherwise the next
  // checks would see what "5-E2" set.
  library.suppressAudio = library.suppressVideo = false;
  EXPECT_EQ(library.getDisplayExerciseByCode("5-X", kForPlay), nullptr);
  EXPECT_EQ(library.getDisplayExerciseByCode("5-A1", kForPlay), nullptr);  // no music-and-video
  EXPECT_FALSE(library.suppressAudio);
  // Set although neither lookup found a variant: a null result does not mean that the flags were
  // left as they were.
  EXPECT_TRUE(library.suppressVideo);
  // "-E" names the plain variant itself. Without a suffix and for showing, the music variant is
  // preferred over the plain one.
  EXPECT_EQ(library.getDisplayExerciseByCode("5-E", kForPlay), library.list()[5]->exerciseOnly);
  EXPECT_EQ(library.getDisplayExerciseByCode("5", kForShow), library.list()[5]->audioExercise);
  EXPECT_EQ(library.getDisplayExerciseByCode("", kForPlay), nullptr);
  // An index past the end of the list gives null, as the empty code does, so callers have to test
  // the result before using it.
  EXPECT_EQ(library.getDisplayExerciseByCode("77", kForPlay), nullptr);
}

// A downloaded workout names a library workout by the workout's own code
// ("[CODE:w3]"), which is not the grid's row number.
TEST(ExerciseLibrary, AWorkoutsOwnCodeFindsItsEntry) {
  LibraryFolders folders;
  for (int i = 0; i < 5; ++i)
    folders.add("app/exercises/noMedia", QString("W%1.sptx").arg(i), QString("w%1").arg(i));
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  // The row is searched because sorting decides it. The check for more than 0 covers two cases at
  // once: -1 for a code not found and 0 for the free training.
  int row = -1;
  for (int i = 0; i < library.list().count(); ++i)
    if (library.list()[i]->code == "w3") row = i;
  ASSERT_GT(row, 0);
  EXPECT_NE(row, 3);  // the grid's row is not the number in the code
  // The code is compared without regard to case, so "W3" finds the same row as "w3".
  for (const QString& code : {QString("w3"), QString("W3")}) {
    const QString grid = library.gridCodeOfWorkoutCode(code);
    EXPECT_EQ(grid, QString::number(row)) << code.toStdString();
    EXPECT_EQ(library.getDisplayExerciseEntry(grid), library.list()[row]);
  }
  // The two lookups are meant to be chained: the workout's code gives the grid code, and the grid
  // code gives the variant to ride. Feeding the workout's code straight into the second step finds
  // nothing.
  EXPECT_EQ(library.getDisplayExerciseByCode(library.gridCodeOfWorkoutCode("w3"), kForPlay),
            library.list()[row]->exerciseOnly);
  // The lookup by grid code the downloads used finds nothing for a workout's code.
  EXPECT_EQ(library.getDisplayExerciseEntry("w3"), nullptr);
  // Neither a row number, nor a code the library lacks, nor nothing.
  for (const QString& code : {QString("3"), QString("w9"), QString()})
    EXPECT_EQ(library.gridCodeOfWorkoutCode(code), QString()) << code.toStdString();
}

TEST(ExerciseGrid, RowsCarryTheTwelveColumnsAndTheCountHeader) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "a1");
  // Same code as the plain "Alpha", with music and video, so both share one row. The grid
  // therefore has three rows: the free training, "a1" and "Mine".
  folders.add("data/downloads/exercises", "Alpha.sptx", "a1", "around-80-pct.zwo", true, true);
  folders.add("data/myExercises", "Mine.sptx", "");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  TGridModel grid;
  TExerciseGridOptions options;
  // The TSS column needs both a bike rider type and an FTP. showSgExercises() returns whether TSS
  // was shown, which is why the runner below gets false in spite of an FTP of 250.
  options.activeRiderType = "Road";
  options.activeRiderFTP = 250;
  EXPECT_TRUE(TExerciseGrid::showSgExercises(grid, library, options));
  ASSERT_EQ(grid.rowCount(), 3);
  ASSERT_EQ(grid.columnCount(), 12);
  EXPECT_EQ(grid.cell(0, kColGroup), "Free");
  EXPECT_EQ(grid.cell(1, kColCode), "a1");
  // The grid code column holds the entry's index in the list. It equals the row number just as
  // long as the grid is unsorted.
  EXPECT_EQ(grid.cell(1, kColGridCode), "1");
  EXPECT_EQ(grid.picture(1, kColMedia), "ContentAudioVideo");
  EXPECT_EQ(grid.cell(1, kColContent), "/C:4P:X/");
  EXPECT_EQ(grid.picture(1, kColChoose), "Choose");
  EXPECT_FALSE(grid.cell(1, kColTSS).isEmpty());
  EXPECT_EQ(grid.cell(2, kColName), "Mine");
  EXPECT_EQ(grid.cell(2, kColGroup), "My");
  TExerciseGrid::updateExerciseCount(grid);
  EXPECT_EQ(grid.header(kColName), "Name (3)");
  // Hides one of three rows. The header is not renewed by the filter itself, so
  // updateExerciseCount() has to be called again; 2 shown and 1 hidden give "2/3".
  grid.setRowFilter([](int row) { return row != 1; });
  TExerciseGrid::updateExerciseCount(grid);
  EXPECT_EQ(grid.header(kColName), "Name (2/3)");

  // No bike rider: no TSS.
  TExerciseGridOptions runner;
  runner.activeRiderType = "Run";
  runner.activeRiderFTP = 250;
  TGridModel other;
  EXPECT_FALSE(TExerciseGrid::showSgExercises(other, library, runner));
}

TEST(ExerciseLibrary, EveryValidationWorkoutSavedAsAWorkoutFileIsListed) {
  LibraryFolders folders;
  const QStringList sources =
      QDir(validationFile("workouts")).entryList({"*.zwo", "*.erg", "*.mrc"}, QDir::Files);
  // Guards against a validation folder that is empty or not found, with which the loops below
  // would pass without checking a single workout.
  ASSERT_GE(sources.size(), 9);
  QStringList names;
  // Even indexes go to the built-in folder and odd ones to the downloads. The codes "v0", "v1" and
  // so on are unique, so nothing merges and the list must hold one entry per source plus the free
  // training.
  for (int i = 0; i < sources.size(); ++i) {
    const QString name =
        folders.add(i % 2 ? "data/downloads/exercises" : "app/exercises/noMedia",
                    QFileInfo(sources[i]).completeBaseName() + ".sptx", QString("v%1").arg(i),
                    sources[i]);
    // add() returns an empty name when a source could not be turned into a workout file. Those are
    // left out here, and the comparison of the sizes then fails.
    if (!name.isEmpty()) names << name;
  }
  ASSERT_EQ(names.size(), sources.size());
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_EQ(library.list().count(), sources.size() + 1);
  for (const QString& name : names) {
    const TDisplayExerciseBase* v = byName(library, name);
    ASSERT_NE(v, nullptr) << name.toStdString();
    EXPECT_GT(v->getDuration(), 0) << name.toStdString();
  }
}

TEST(ExerciseLibrary, APlanRidersWorkoutOfTheDayIsThePlansNextWorkoutAndNeverOutlivesTheList) {
  LibraryFolders folders;
  // Runs on each workout before it is saved, so the plan's name is in the file that the library
  // later reads.
  const auto inPlan = [](TExercise& e) { e.plan = "Base 4 Weeks"; };
  // B is written before A on purpose: the expected first workout is A, so the choice cannot rest
  // on the order in which the files were made.
  for (const char* name : {"Week1-B", "Week1-A"})
    folders.add("data/downloads/exercises", QString(name) + ".sptx", QString(name).toLower(),
                "vo2-30on-20off-x16x3.zwo", false, false, 6, inPlan);
  // Belongs to no plan and must be passed over when the plan's next workout is chosen.
  folders.add("data/downloads/exercises", "Other.sptx", "other");
  TRider planRider;
  planRider.downloadTrainingDataPlatform = 256;
  planRider.riderPlan = std::make_unique<TRiderPlan>();
  planRider.riderPlan->plan = "Base 4 Weeks";
  // Has the same platform value as planRider but no riderPlan, so the missing plan is the one
  // difference that leaves it without a workout of the day.
  TRider noPlan;
  noPlan.downloadTrainingDataPlatform = 256;
  std::vector<int> shown;
  TLibraryHooks hooks;
  hooks.riders = [&] { return std::array<TRider*, 2>{&planRider, &noPlan}; };
  // Counts riders from 1 while the riders array starts at 0, so planRider arrives as 1. The
  // expectation inside fails on a call for the other rider.
  hooks.readWorkoutOfTheDay = [&](int nr, TRider& rider) {
    shown.push_back(nr);
    EXPECT_EQ(&rider, &planRider);
  };
  LogCapture log;
  TExerciseLibrary library(folders.settings(), hooks);
  library.readAllExercises();
  ASSERT_NE(planRider.workoutOfTheDay, nullptr);
  EXPECT_EQ(planRider.workoutOfTheDay->name, "Week1-A");
  EXPECT_TRUE(library.isWorkoutOfTheDay(planRider.workoutOfTheDay.get()));
  EXPECT_EQ(noPlan.workoutOfTheDay, nullptr);
  EXPECT_EQ(shown, std::vector<int>{1});
  EXPECT_TRUE(log.messages().contains("Check for Workout of the day for Rider 1: Base 4 Weeks"));
  EXPECT_TRUE(log.messages().contains("Check for Workout of the day for Rider 2: not riderPlan found"));

  // A workout done is passed over at the next check of the rider alone
  // (the reload after the uploads), without reading the folders again...
  planRider.riderPlan->addDoneExercise("week1-a", "", 0, 0, 0);
  // Emptied so that the list afterwards holds the calls of the two checks alone. One entry for two
  // checks shows that rider 2 was passed over.
  shown.clear();
  library.checkWorkoutOfTheDay(1);
  ASSERT_NE(planRider.workoutOfTheDay, nullptr);
  EXPECT_EQ(planRider.workoutOfTheDay->name, "Week1-B");
  library.checkWorkoutOfTheDay(2);  // no plan: nothing to show
  EXPECT_EQ(shown, std::vector<int>{1});
  // ... and at the next read.
  library.readAllExercises();
  ASSERT_NE(planRider.workoutOfTheDay, nullptr);
  EXPECT_EQ(planRider.workoutOfTheDay->name, "Week1-B");

  // A rider who now takes his workout of the day from a platform keeps no
  // entry of the list that a rebuild frees.
  planRider.downloadTrainingDataPlatform = 4;
  library.readAllExercises();
  EXPECT_EQ(planRider.workoutOfTheDay, nullptr);
  // Neither rider has a workout of the day at this point, so a plain pointer comparison would
  // match null with null. The answer for null has to be no.
  EXPECT_FALSE(library.isWorkoutOfTheDay(nullptr));
  // A workout of the day the platform delivered belongs to the rider and stays.
  auto delivered = std::make_shared<TExercise>();
  noPlan.downloadTrainingDataPlatform = 4;
  // This workout is not in the library's list. The rebuild clears what came from the list and must
  // leave this one, held by the shared pointer, in place.
  noPlan.workoutOfTheDay = delivered;
  library.readAllExercises();
  EXPECT_EQ(noPlan.workoutOfTheDay, delivered);
  EXPECT_TRUE(library.isWorkoutOfTheDay(delivered.get()));
}

TEST(ExerciseLibrary, FavouritesOfBothRidersEachOnceAndWhole) {
  TRider first;
  // "ab" is the start of "abc" and has to survive as a code of its own, so duplicates are found by
  // whole codes and not by a text search. The blank before "q7" is cut off.
  first.favorits = "ab,abc, q7";
  TRider second;
  // "abc" is already there from the first rider and is not repeated, and the trailing comma adds
  // no empty code. The order is the first rider's codes, then the new ones of the second.
  second.favorits = "abc,x1,";
  TLibraryHooks hooks;
  hooks.riders = [&] { return std::array<TRider*, 2>{&first, &second}; };
  // Empty settings are enough, as the codes come from the riders hook and no folder is read.
  TExerciseLibrary library({}, hooks);
  EXPECT_EQ(library.favouriteCodes(), QStringList({"ab", "abc", "q7", "x1"}));
}

TEST(ExerciseGrid, TheChooseColumnFollowsTheContentType) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Plain.sptx", "pl01");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_EQ(library.list().count(), 2);
  // The catalogue offers the same workout with music, not yet downloaded.
  class TCatalogueEntry : public TDisplayExerciseBase {
  public:
    // A local class of the same name hides the one from the fixtures within this test. It supplies
    // a fixed duration because there is no file to take it from.
    int getDuration() const override { return 1800; }
  };
  auto* music = new TCatalogueEntry;
  music->code = "pl01";
  music->containsAudio = true;
  // Joins the entry that already has the local plain workout. The entry can now be ridden without
  // music but has to be downloaded with it, so its picture depends on the content type.
  library.list()[1]->put(music);
  TGridModel grid;
  TExerciseGrid::showSgExercises(grid, library, {});
  EXPECT_EQ(grid.picture(1, kColChoose), "Choose");
  // Changing the content type does not repaint the grid; updateExerciseChooseBitmaps() has to
  // follow. With music chosen, row 1 is judged by its catalogue variant, while row 0 has none and
  // falls back to what it has.
  library.currContentType = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO;
  TExerciseGrid::updateExerciseChooseBitmaps(grid, library);
  EXPECT_EQ(grid.picture(1, kColChoose), "Download");
  EXPECT_EQ(grid.picture(0, kColChoose), "Choose");  // the free training has no music
  library.currContentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  TExerciseGrid::updateExerciseChooseBitmaps(grid, library);
  EXPECT_EQ(grid.picture(1, kColChoose), "Choose");
}

// Sorted by the rider, each row keeps the picture of its own workout: an
// entry only offered for download shows Download wherever its row went.
TEST(ExerciseGrid, TheChooseColumnFollowsSortedRows) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Own.sptx", "own1");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_EQ(library.list().count(), 2);
  // A catalogue workout (half an hour) not yet downloaded, listed last.
  auto* catalogue = new TCatalogueEntry;
  catalogue->code = "cat1";
  catalogue->name = "Aa Catalogue";
  library.list().addEntry(catalogue);
  TGridModel grid;
  TExerciseGrid::showSgExercises(grid, library, {});
  ASSERT_EQ(grid.rowCount(), 3);
  // Finds a row by the workout's code, as row numbers change with sorting. A missing code gives
  // -1, which no row of the grid has.
  const auto rowOf = [&](const QString& code) {
    for (int row = 0; row < grid.rowCount(); ++row)
      if (grid.cell(row, kColCode) == code) return row;
    return -1;
  };
  EXPECT_EQ(grid.picture(rowOf("cat1"), kColChoose), "Download");
  // By name: the catalogue workout's row moves away from its entry's place.
  grid.sortRows(kColName, Qt::AscendingOrder, [](const QString& a, const QString& b) { return a < b; });
  // Before the sort, row and list index were both 2. They have to differ now, or the check below
  // would pass even if the pictures were set by row number.
  ASSERT_NE(rowOf("cat1"), 2);
  TExerciseGrid::updateExerciseChooseBitmaps(grid, library);
  for (int row = 0; row < grid.rowCount(); ++row)
    EXPECT_EQ(grid.picture(row, kColChoose), row == rowOf("cat1") ? "Download" : "Choose")
        << grid.cell(row, kColName).toStdString();
}

TEST(ExerciseLibrary, AFreeTrainingThatGrewInARideIsReplacedByAFreshOne) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Own.sptx", "own1");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  ASSERT_GT(library.list().count(), 0);
  // Refers to the entry, not to its workout. The entry stays in the list when the free training is
  // exchanged, so this reference can be used before and after.
  TDisplayExercise& first = *library.list()[0];
  auto* fresh = static_cast<TExercise*>(first.exerciseOnly);
  ASSERT_EQ(fresh->group, "Free");
  EXPECT_EQ(fresh->getDuration(), 900);
  // Null means the free training still has its fresh length of 900 and needs no exchange.
  // replaceFreeTraining() then keeps the same object, which the pointer comparison proves.
  EXPECT_EQ(library.staleFreeTraining(), nullptr);
  library.replaceFreeTraining();
  EXPECT_EQ(first.exerciseOnly, fresh) << "a fresh free training stays";

  // A ride let it grow by a second loop.
  fresh->sequenceList[0]->addLeg()->setStandardLeg();
  // Makes sure that the added leg really changed the duration, since staleFreeTraining() would
  // otherwise have nothing to report.
  ASSERT_NE(fresh->getDuration(), 900);
  EXPECT_EQ(library.staleFreeTraining(), fresh);
  // Copied before the exchange, because fresh must not be read once replaceFreeTraining() has put
  // another object in its place.
  const QString suffix = fresh->nameSuffix;
  library.replaceFreeTraining();
  auto* replaced = static_cast<TExercise*>(first.exerciseOnly);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->getDuration(), 900);
  EXPECT_EQ(replaced->group, "Free");
  EXPECT_EQ(replaced->nameSuffix, suffix);
  EXPECT_EQ(library.staleFreeTraining(), nullptr);
}
