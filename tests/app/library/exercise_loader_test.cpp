// Loading a workout for the ride: by grid code, by file and after an import.

#include "app/library/exercise_loader.h"
#include "library_fixtures.h"
#include "route_fixtures.h"
#include "../../model/rider/rider_test_support.h"

#include "model/workout/exercise_list.h"

namespace {

// Keeps what the loader sends through its hooks, in order. A question is stored as its text
// followed by the two numbers for yes and no.
struct Posted {
  QStringList errors;
  QList<std::tuple<QString, int, int>> questions;
  QList<int> selectedRows;
};

// The hooks hold a reference to posted, so it has to outlive the loader; the tests declare it
// first for that reason. They come back by value, and a test can add further hooks before it
// builds its loader.
TLoaderHooks recording(Posted& posted) {
  TLoaderHooks hooks;
  hooks.showError = [&posted](const QString& text) { posted.errors << text; };
  hooks.showQuestion = [&posted](const QString& text, int yes, int no) {
    posted.questions.append({text, yes, no});
  };
  hooks.selectGridRow = [&posted](int row) { posted.selectedRows << row; };
  return hooks;
}

// The grid code of the entry with that code.
QString gridCode(TExerciseLibrary& library, const QString& code) {
  // Grid codes follow the sorted list, so the tests ask for them instead of writing numbers down.
  // The comparison respects case, and an unknown code gives an empty string.
  for (int i = 0; i < library.list().count(); ++i)
    if (library.list()[i]->code == code) return QString::number(i);
  return QString();
}

QByteArray bytesOf(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Shared by the tests of this file, so each sets it to 0 right before the step it measures.
int freed = 0;
class TCountedExercise : public TExercise {
public:
  // Runs also when the object is deleted through a TExercise pointer, because it overrides a
  // virtual destructor. That is how the tests see the loader let go of an import.
  ~TCountedExercise() override { ++freed; }
};

// Hands over ownership, as a real import does. The one leg of 60 makes it a workout with content,
// and the code stays empty unless a test wants it to match a library entry.
std::unique_ptr<TExercise> counted(const QString& code = QString()) {
  auto exercise = std::make_unique<TCountedExercise>();
  exercise->name = "Imported";
  exercise->code = code;
  exercise->addSequence()->addLeg()->duration = 60;
  return exercise;
}

}  // namespace

TEST(ExerciseLoader, FreeTrainingLoadsOnRowOne) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "A.sptx", "aaaa");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TExerciseLoader loader(library, recording(posted));
  LogCapture log;
  loader.readExercise("0");
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_TRUE(loader.simpleExercise);
  EXPECT_EQ(loader.exercise(), library.list()[0]->exerciseOnly);
  // The grid row is the list index plus one: the free training at index 0 selects row 1, and
  // "aaaa" at index 1 selects row 2 below.
  EXPECT_EQ(loader.sgExercisesRow, 1);
  EXPECT_EQ(posted.selectedRows, QList<int>{1});
  const QStringList lines = log.messages();
  EXPECT_TRUE(lines.contains("readExercise: start 0"));
  EXPECT_TRUE(lines.contains("readExercise: end"));

  // A workout then selects the row that holds it.
  loader.readExercise(gridCode(library, "aaaa"));
  EXPECT_FALSE(loader.simpleExercise);
  EXPECT_EQ(posted.selectedRows.last(), 2);
}

TEST(ExerciseLoader, NothingLoadsWhileARideRuns) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "A.sptx", "aaaa");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TLoaderHooks hooks = recording(posted);
  bool crashed = false;
  hooks.rideRunning = [] { return true; };
  // Reads the variable at the time of the call, so the test can switch it after the loader was
  // built. While rideRunning stays true, this hook alone decides whether loading is allowed.
  hooks.crashedTrainingLoaded = [&crashed] { return crashed; };
  TExerciseLoader loader(library, hooks);
  loader.readExercise("1");
  // The refusal comes before anything is loaded: there is no current workout, and the rider gets
  // one error.
  EXPECT_EQ(loader.exercise(), nullptr);
  EXPECT_EQ(posted.errors, QStringList{"Please stop the running trainings first"});
  // A training restored from a crash journal allows loading.
  crashed = true;
  loader.readExercise("1");
  EXPECT_NE(loader.exercise(), nullptr);
}

// The ridden workout stays whole: a file or an import asked for during
// the ride neither frees nor replaces it.
TEST(ExerciseLoader, AFileOrAnImportDuringARideKeepsTheRiddenWorkout) {
  LibraryFolders folders;
  folders.add("data/myExercises", "A.sptx", "aaaa");
  folders.add("data/myExercises", "B.sptx", "bbbb");
  TExerciseLibrary library(folders.settings());
  Posted posted;
  TLoaderHooks hooks = recording(posted);
  bool running = false;
  hooks.rideRunning = [&running] { return running; };
  TExerciseLoader loader(library, hooks);
  // The library was not read in this test, so its list is empty and the workout comes from the
  // file path alone.
  loader.loadFile(folders.path("data/myExercises/A.sptx"));
  TExercise* ridden = loader.exercise();
  ASSERT_NE(ridden, nullptr);
  // Copied because the pointer alone proves too little: a loader that refilled the same object
  // with the other file would keep the address but change the name.
  const QString name = ridden->name;
  running = true;
  loader.loadFile(folders.path("data/myExercises/B.sptx"));
  EXPECT_EQ(loader.exercise(), ridden);
  EXPECT_EQ(ridden->name, name);
  freed = 0;
  // The import is moved into the loader, which then owns it even when it refuses it. It has to be
  // destroyed there, hence the count of 1.
  loader.loadImported(counted());
  EXPECT_EQ(loader.exercise(), ridden);
  EXPECT_EQ(freed, 1) << "the refused import is dropped";
  EXPECT_EQ(posted.errors, QStringList({"Please stop the running trainings first",
                                        "Please stop the running trainings first"}));
}

// A workout file ends a race's view before the race's workout is replaced;
// a file refused during the ride leaves the race alone.
TEST(ExerciseLoader, AWorkoutFileTakesTheRaceSceneDownFirst) {
  LibraryFolders folders;
  folders.add("data/myExercises", "A.sptx", "aaaa");
  folders.add("data/myExercises", "B.sptx", "bbbb");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TLoaderHooks hooks = recording(posted);
  bool running = false;
  hooks.rideRunning = [&running] { return running; };
  // The hook needs the loader, but the loader is built from the hooks. The pointer breaks the
  // circle: it is null at first and is set right after construction, before the first load.
  TExerciseLoader* loaderRef = nullptr;
  QStringList hiddenOver;  // the workout current when the race went
  hooks.hideRaceBackground = [&] {
    // Notes which workout is current at the moment of the call, or "-" if there is none. This
    // makes the order of hiding and replacing visible.
    hiddenOver << (loaderRef->exercise() ? loaderRef->exercise()->name : QStringLiteral("-"));
  };
  TExerciseLoader loader(library, hooks);
  loaderRef = &loader;
  loader.loadFile(folders.path("data/myExercises/A.sptx"));
  ASSERT_NE(loader.exercise(), nullptr);
  const QString race = loader.exercise()->name;
  loader.readExerciseFromFilename(folders.path("data/myExercises/B.sptx"), "All", true);
  // The first load had nothing to replace, so it gives "-". The second gives the first file's
  // name, which proves that the scene goes while the old workout is still current.
  EXPECT_EQ(hiddenOver, QStringList({"-", race}));
  running = true;
  loader.loadFile(folders.path("data/myExercises/A.sptx"));
  EXPECT_EQ(hiddenOver.size(), 2) << "a refused file keeps the race shown";
  // A workout by grid code (the race's own run) leaves the scene to the race.
  running = false;
  const QString code = gridCode(library, "bbbb");
  ASSERT_FALSE(code.isEmpty());
  // Loading by grid code does not call the hook, so the count stays at 2 although the workout
  // changes.
  loader.readExercise(code);
  EXPECT_EQ(loader.exercise()->code, "bbbb");
  EXPECT_EQ(hiddenOver.size(), 2);
}

TEST(ExerciseLoader, OldOwnWorkoutsAreSavedAsVersionSixOnly) {
  LibraryFolders folders;
  // The last argument is the version written to the file. The three files cover an old own workout
  // (5), a newer own one (7) and an old one in the program's folder (5).
  folders.add("data/myExercises", "Old.sptx", "old5", "vo2-30on-20off-x16x3.zwo", false, false, 5);
  folders.add("data/myExercises", "New.sptx", "new7", "vo2-30on-20off-x16x3.zwo", false, false, 7);
  folders.add("app/exercises/noMedia", "Shipped.sptx", "app5", "vo2-30on-20off-x16x3.zwo", false,
              false, 5);
  const QString oldFile = folders.path("data/myExercises/Old.sptx");
  const QString newFile = folders.path("data/myExercises/New.sptx");
  const QString shipped = folders.path("app/exercises/noMedia/Shipped.sptx");
  // Taken before the library and the loader touch the files, so a write at any later step would
  // show in the comparison.
  const QByteArray newBefore = bytesOf(newFile);
  const QByteArray shippedBefore = bytesOf(shipped);
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TExerciseLoader loader(library, recording(posted));

  // Preset to true here and to false further down. The flag keeps both values, so saving the new
  // version neither asks for a rebuild nor cancels one that is due.
  library.updateExerciseList = true;
  loader.readExercise(gridCode(library, "old5"));
  EXPECT_TRUE(bytesOf(oldFile).contains("<version>6</version>"));
  EXPECT_EQ(loader.exercise()->versionNr, 6);
  EXPECT_TRUE(library.updateExerciseList);

  library.updateExerciseList = false;
  loader.readExercise(gridCode(library, "new7"));
  // A version above 6 is left alone: the file must stay the same byte for byte and is not brought
  // down to 6.
  EXPECT_EQ(bytesOf(newFile), newBefore);
  loader.readExercise(gridCode(library, "app5"));
  // Old as well, but it lies in the program's folder, so it is loaded without being written back.
  EXPECT_EQ(bytesOf(shipped), shippedBefore);
  EXPECT_FALSE(library.updateExerciseList);
}

TEST(ExerciseLoader, FreeExerciseFreesOnlyWhatIsNotKeptElsewhere) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "A.sptx", "aaaa");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TLoaderHooks hooks = recording(posted);
  const TExercise* workoutOfTheDay = nullptr;
  // Compares with a variable that each case below sets anew, so one loader can serve all three
  // cases.
  hooks.isWorkoutOfTheDay = [&](const TExercise* e) { return e == workoutOfTheDay; };
  // Whoever holds the loaded workout hears of its deletion before it.
  std::vector<const TExercise*> toldFreed;
  hooks.exerciseFreed = [&](const TExercise* e) { toldFreed.push_back(e); };
  TExerciseLoader loader(library, hooks);

  // Each row gives the two reasons to keep a workout and the expected number of deletions. Either
  // reason alone is enough to bring it to 0.
  struct Case {
    const char* what;
    bool avoidFree;
    bool ofTheDay;
    int freedAfter;
  } cases[] = {{"imported", false, false, 1},
               {"never free", true, false, 0},
               {"workout of the day", false, true, 0}};
  for (const Case& c : cases) {
    auto imported = counted();
    imported->avoidFree = c.avoidFree;
    // The address is taken before the move, as imported is empty afterwards.
    workoutOfTheDay = c.ofTheDay ? imported.get() : nullptr;
    loader.loadImported(std::move(imported));
    ASSERT_NE(loader.exercise(), nullptr) << c.what;
    // Remembered because exercise() is null after freeExercise(). It is compared as an address and
    // not read, since the object may be gone by then.
    const TExercise* loaded = loader.exercise();
    // Reset after the load, so that the counts cover freeExercise() alone and not what loading
    // did.
    freed = 0;
    toldFreed.clear();
    loader.freeExercise();
    EXPECT_EQ(loader.exercise(), nullptr) << c.what;
    EXPECT_EQ(freed, c.freedAfter) << c.what;
    EXPECT_EQ(toldFreed, (c.freedAfter ? std::vector<const TExercise*>{loaded} : std::vector<const TExercise*>{}))
        << c.what;
  }
  // A library entry stays with the library, even with freeAfter set.
  loader.readExercise(gridCode(library, "aaaa"));
  TExercise* entry = loader.exercise();
  ASSERT_NE(entry, nullptr);
  // Set on purpose against the rule: the flag normally marks a workout as the loader's own, yet
  // membership in the library has to weigh more. The entry is read again below to show that it is
  // still alive.
  entry->freeAfter = true;
  loader.freeExercise();
  EXPECT_EQ(library.list()[1]->exerciseOnly, entry);
  EXPECT_EQ(entry->code, "aaaa");
  // A file read directly is the loader's and goes with the next load.
  loader.readExerciseFromFilename(folders.path("app/exercises/noMedia/A.sptx"), "All", true);
  ASSERT_NE(loader.exercise(), nullptr);
  // The same path gives a second object when reading the file only. It has freeAfter set, which
  // marks it as the loader's to delete, while the library's entry stays untouched.
  EXPECT_NE(loader.exercise(), entry);
  EXPECT_TRUE(loader.exercise()->freeAfter);
  // Not file only: the library's entry opens.
  loader.readExerciseFromFilename(folders.path("app/exercises/noMedia/A.sptx"), "All", false);
  EXPECT_EQ(loader.exercise(), entry);
}

// The library keeps what its grid shows of a workout; opening it from the
// list gives the whole workout as its file holds it then.
TEST(ExerciseLoader, ALibraryWorkoutOpensWithItsLegsAsItsFileIsNow) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "A.sptx", "aaaa", "over-unders.erg");
  folders.add("data/myExercises", "B.sptx", "bbbb", "around-80-pct.zwo");
  folders.add("data/myExercises", "C.sptx", "cccc");
  // Reads the complete workout straight from its file as the measure for what the loader has to
  // deliver.
  const std::unique_ptr<TExercise> fullA(folders.take("app/exercises/noMedia", "A.sptx"));
  ASSERT_NE(fullA, nullptr);
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TExerciseLoader loader(library, recording(posted));
  const auto entry = [&](const QString& code) {
    return TDisplayExercise::asLocal(library.getDisplayExerciseByCode(gridCode(library, code), 1));
  };
  ASSERT_NE(entry("aaaa"), nullptr);
  // After the rebuild the entry knows its duration but not its legs. The duration must therefore
  // already be right before the workout is opened, as the grid shows it.
  EXPECT_TRUE(entry("aaaa")->legsDeferred());
  EXPECT_EQ(entry("aaaa")->getDuration(), fullA->getDuration());

  loader.readExercise(gridCode(library, "aaaa"));
  // Opening fills the library's own entry instead of making a copy, so pointers to the entry see
  // the legs afterwards.
  ASSERT_EQ(loader.exercise(), entry("aaaa"));
  EXPECT_FALSE(loader.exercise()->legsDeferred());
  const QStringList lines = loader.exercise()->exerciseLines({}, {}, {}, {});
  EXPECT_EQ(lines, fullA->exerciseLines({}, {}, {}, {}));
  EXPECT_EQ(loader.exercise()->getAllLegs().size(), fullA->getAllLegs().size());

  // Changed on disk after the library was read: opened as it is now.
  folders.add("data/myExercises", "B.sptx", "bbbb", "vo2-30on-20off-x16x3.zwo");
  // Reads the new content of B as the measure. The library still has the old duration, so the
  // match below shows that opening renews it together with the legs.
  const std::unique_ptr<TExercise> changed(folders.take("data/myExercises", "B.sptx"));
  loader.readExercise(gridCode(library, "bbbb"));
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_EQ(loader.exercise()->getAllLegs().size(), changed->getAllLegs().size());
  EXPECT_EQ(loader.exercise()->getDuration(), changed->getDuration());

  // Broken since: nothing opens (the workout before stays current), the log
  // says why, the list keeps the row.
  const TExercise* before = loader.exercise();
  {
    // The inner block closes the file at its end, so the cut text is on disk before the loader
    // reads it.
    QFile file(folders.path("data/myExercises/C.sptx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>cut");
  }
  LogCapture log;
  loader.readExercise(gridCode(library, "cccc"));
  // The new file is read before the current workout is given up, so a failed read costs nothing.
  // The entry keeps its deferred state instead of being left half filled.
  EXPECT_EQ(loader.exercise(), before);
  EXPECT_TRUE(log.text().contains("Error in exercise-file " + folders.path("data/myExercises/C.sptx")));
  ASSERT_NE(entry("cccc"), nullptr);
  EXPECT_TRUE(entry("cccc")->legsDeferred());
}

TEST(ExerciseLoader, AFailedImportKeepsTheCurrentWorkoutAndALibraryCodeOpensItsRow) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "A.sptx", "aaaa");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TExerciseLoader loader(library, recording(posted));
  loader.readExercise("1");
  TExercise* current = loader.exercise();
  // Null is how a failed import arrives. It must not clear the current workout.
  loader.loadImported(nullptr);
  EXPECT_EQ(loader.exercise(), current);
  freed = 0;
  // The code matches the library's "aaaa" in spite of the case. The loader drops the import, which
  // explains the count of 1, and opens the library's entry instead.
  loader.loadImported(counted("AAAA"));
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(loader.exercise(), library.list()[1]->exerciseOnly);
}

TEST(ExerciseLoader, FollowUpQuestions) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Group.sptx", "q123");
  folders.add("data/myExercises", "Cadence.sptx", "cad1");
  TRouteFolder routes;
  const QString gpx = folders.path("data/myExercises/route.gpx");
  {
    QFile file(gpx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gpxText(gpxLine(40, 50, 10)).toUtf8());
  }
  // A bike workout with a cadence target.
  {
    // Reads the saved workout, adds sport and cadence and saves it under its own file name. This
    // has to happen before readAllExercises(), so that the library sees the changed file.
    TExerciseList list;
    list.read(folders.path("data/myExercises/Cadence.sptx"), "EN", folders.path("app/"),
              folders.path("data/"), "", "", "All");
    TExercise& cadence = *list[0];
    cadence.sportType = "Road";
    cadence.sequenceList.front()->legList.front()->rpm = 90;
    cadence.saveAs(folders.path("app/"), folders.path("data/"), "", "");
  }
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  Posted posted;
  TLoaderHooks hooks = recording(posted);
  // A filled playlist keeps the metronome question out until it is tested.
  bool playlist = true;
  hooks.hasMetronomeFiles = [] { return true; };
  hooks.playlist1HasEntries = [&playlist] { return playlist; };
  TExerciseLoader loader(library, hooks);

  loader.readExercise(gridCode(library, "q123"));
  ASSERT_EQ(posted.questions.size(), 1);
  EXPECT_EQ(std::get<1>(posted.questions[0]), 46);
  TLoadFlags quiet;
  // Either flag silences the follow-up questions: not interactive, or trainings kept. After both
  // loads the count is still 1.
  quiet.interactive = false;
  loader.readExercise(gridCode(library, "q123"), quiet);
  TLoadFlags stored;
  stored.keepTrainings = true;
  loader.readExercise(gridCode(library, "q123"), stored);
  EXPECT_EQ(posted.questions.size(), 1);

  // With the playlist empty, the cadence workout now brings the question. Filling it again below
  // silences it for the same workout.
  playlist = false;
  loader.readExercise(gridCode(library, "cad1"));
  ASSERT_EQ(posted.questions.size(), 2);
  EXPECT_EQ(std::get<1>(posted.questions[1]), 95);
  EXPECT_EQ(std::get<2>(posted.questions[1]), 0);
  playlist = true;
  loader.readExercise(gridCode(library, "cad1"));
  EXPECT_EQ(posted.questions.size(), 2);

  // A route without a structured part asks for a warm-up; with one it does not.
  auto routeOnly = std::make_unique<TExercise>();
  routeOnly->name = "Route";
  routeOnly->filename = folders.path("data/myExercises/Route.sptx");
  TSequence* route = routeOnly->addSequence();
  route->gpxFilename = gpx;
  route->addLeg()->duration = 60;
  routeOnly->saveAs(folders.path("app/"), folders.path("data/"), "", "");
  // Reading by file only means the library, which was read earlier, does not have to know this
  // workout.
  loader.readExerciseFromFilename(routeOnly->filename, "All", true);
  ASSERT_EQ(posted.questions.size(), 3) << posted.errors.join("\n").toStdString();
  EXPECT_EQ(std::get<1>(posted.questions[2]), 55);
  // The second sequence has no GPX file, so it counts as the structured part. routeOnly is still
  // the test's own object and is saved again, because the loader reads from disk.
  routeOnly->addSequence()->addLeg()->duration = 120;
  routeOnly->saveAs(folders.path("app/"), folders.path("data/"), "", "");
  loader.readExerciseFromFilename(routeOnly->filename, "All", true);
  EXPECT_EQ(posted.questions.size(), 3);
  EXPECT_TRUE(posted.errors.isEmpty());
}

TEST(ExerciseLoader, RouteLinesInImperialUnits) {
  // Metres become feet without decimals: 120 * 3.28084 = 393.7, shown as 394. Kilometres become
  // miles with one decimal: 12.3 * 0.62137 = 7.64, shown as 7.6. From 1000 on a dot splits the
  // thousands, so 1000 m gives "3.281 ft". Times and unknown lines pass unchanged.
  const std::pair<QString, QString> cases[] = {
      {"Starts on 120m for 12.3 km in 1:02:03 min", "Starts on 394 ft for 7.6 mi in 1:02:03 min"},
      {"Starts on 1000m for 100.0 km in 3:00:00 min",
       "Starts on 3.281 ft for 62.1 mi in 3:00:00 min"},
      {"Altitidue difference (asc): 300.5 m, (desc): 200 m, min height: 10 m, max: 310 m",
       "Altitidue difference (asc):  986 ft , (desc):  656 ft , min height:  33 ft , max:  1.017 ft "},
      {"Another line", "Another line"},
  };
  for (const auto& [metric, imperial] : cases) {
    EXPECT_EQ(TExerciseLoader::getGPXCourseInfoText(metric, false), imperial);
    // The flag true means metric, and the text then has to come back exactly as it went in.
    EXPECT_EQ(TExerciseLoader::getGPXCourseInfoText(metric, true), metric);
  }
  EXPECT_EQ(TExerciseLoader::getGPXCourseInfoLines({cases[0].first}, false),
            QStringList{cases[0].second});
}

TEST(ExerciseLoader, TestWorkoutsAreKnownByTheirPath) {
  // Both kinds of path separator have to be understood, and the file name has to match as a whole:
  // "Ramp-Test-2" merely begins like a test workout and is refused.
  EXPECT_TRUE(TExerciseLoader::isTestExercise("/opt/share/spindora/exercises/noMedia/Ramp-Test.sptx"));
  EXPECT_TRUE(TExerciseLoader::isTestExercise("C:\\x\\exercises\\webMedia\\Spindora_Tutorial_1.sptx"));
  EXPECT_FALSE(TExerciseLoader::isTestExercise("/home/me/exercises/noMedia/Ramp-Test-2.sptx"));
}
