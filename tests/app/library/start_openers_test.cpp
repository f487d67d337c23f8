// The start page's "Last Exercise" without a crashed ride, the reopening of
// the last workout or route ride, the tutorial by language, the buttons
// that open the library filtered to one kind, and the imports.

#include "app/library/exercise_loader.h"
#include "app/library/start_openers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

// Tests a TStartOpeners through hooks that record what it asks for instead of doing it. Most hooks
// append a line to calls; loads, resume and continuedAt keep the arguments that need closer
// checks, and the plain fields decide what the hooks answer. A test sets those fields, calls a
// click method and compares the whole recorded list, so the order of the steps is checked along
// with the steps themselves. The lists keep growing until they are cleared, so a test that presses
// several times clears them in between.
struct StartOpeners : testing::Test {
  std::map<QString, QString> config;
  // The stored paths that still resolve. Any other path, such as "/gone/Alps.sptx", resolves to an
  // empty string, which is how a missing file looks to the openers.
  QStringList existing{"/data/routes/Alps.sptx", "/data/my/Tempo.sptx"};
  bool rideRuns = false;
  QStringList calls;
  struct TLoad {
    QString file;
    TLoadFlags flags;
  };
  std::vector<TLoad> loads;
  bool loadWorks = true;
  // Starts at -2, which no test expects: a fresh start gives -1 three times and a continued ride
  // its stored numbers.
  std::array<int, 3> resume{-2, -2, -2};
  // Where a continued ride was placed, after its workout loaded.
  std::vector<std::pair<int, int>> continuedAt;
  bool eventRuns = false;
  bool kindMatches = true;
  bool readyForTest = true;
  bool gpxButtons = true;
  QString chosen;
  QString routeFolder;
  // Declared after the fields its hooks use. Members are built in order, so the lists and maps
  // already exist should a hook run during construction.
  TStartOpeners openers{hooks()};

  TStartOpenersHooks hooks() {
    TStartOpenersHooks h;
    // Looks the key up before reading it, as operator[] would insert a missing one. A key stored
    // with an empty value gives that empty value, not the default.
    h.config = [this](const QString& key, const QString& defaultValue) {
      return config.count(key) ? config[key] : defaultValue;
    };
    h.resolve = [this](const QString& stored) {
      return existing.contains(stored) ? stored : QString();
    };
    h.rideRuns = [this] { return rideRuns; };
    h.showActionView = [this] { calls << "action view"; };
    h.showQuestion = [this](const QString& text, int yes, int no) {
      calls << QString("question %1/%2: %3").arg(yes).arg(no).arg(text);
    };
    h.showError = [this](const QString& text) { calls << "error " + text; };
    h.setResume = [this](int sequence, int point, int smoothing) {
      resume = {sequence, point, smoothing};
    };
    // Records the attempt before answering, so a load that fails still leaves an entry in loads.
    h.load = [this](const QString& file, const TLoadFlags& flags) {
      loads.push_back({file, flags});
      return loadWorks;
    };
    h.continueRide = [this](int sequence, int point) {
      // This order check works only if loads was emptied before the press; an entry from an
      // earlier press would satisfy it too.
      EXPECT_FALSE(loads.empty()) << "placed before the workout loaded";
      continuedAt.emplace_back(sequence, point);
    };
    h.showRide = [this] { calls << "ride"; };
    h.appPath = [] { return QStringLiteral("/opt/spindora/"); };
    h.language = [this] { return config["Language"]; };
    h.openPlayerTab = [this] { calls << "player"; };
    h.startRide = [this] { calls << "play"; };
    // The kind buttons and the imports.
    h.eventTakesClick = [this] { return eventRuns; };
    h.prepareLibrary = [this] { calls << "prepare"; };
    h.filterLibrary = [this](TWizardKind kind) {
      calls << QString("filter %1").arg(int(kind));
      return kindMatches;
    };
    h.replaceStaleFreeTraining = [this] { calls << "replace stale"; };
    h.openLastRow = [this] { calls << "open last row"; };
    h.showTrainings = [this] { calls << "trainings"; };
    h.showWorkoutsPage = [this] { calls << "workouts"; };
    h.updateDownloadHint = [this] { calls << "hint"; };
    h.ridersReadyForTest = [this] { return readyForTest; };
    h.openFtpTest = [this] { calls << "open test"; };
    h.showInfo = [this](const QString& text) { calls << "info " + text; };
    h.gpxButtonsShown = [this] { return gpxButtons; };
    // Leaves a line only when it refuses. Outside a ride the check passes unseen, and the dialog
    // is then the first entry in calls.
    h.refusedDuringRide = [this] {
      if (rideRuns) calls << "refused";
      return rideRuns;
    };
    h.openFileDialog = [this](const QString& title, const QString& folder, const QString& filter,
                              bool multiple) {
      // Keeps the part of the filter after its first "|", the patterns, and drops the label before
      // it. The last number is 1 when several files may be chosen, otherwise 0.
      calls << QString("dialog %1 %2 %3 %4").arg(title, folder, filter.section(u'|', 1)).arg(int(multiple));
      // Several chosen files come back as one string joined by "|"; an empty string is a cancelled
      // dialog.
      return chosen;
    };
    h.routeFolder = [this] { return routeFolder; };
    h.ownFolder = [] { return QStringLiteral("/data/my"); };
    h.readRoute = [this](const QString& file) { calls << "route " + file; };
    h.importFile = [this](const QString& file) { calls << "import " + file; };
    h.importAndSave = [this](const QString& file) -> QString {
      calls << "import and save " + file;
      // A file the importer refused gives no workout.
      return file.contains("broken") ? QString() : QFileInfo(file).baseName().toUpper();
    };
    h.refreshLibrary = [this] { calls << "refresh library"; };
    return h;
  }
};

// Each row stores a route, a workout, both or neither and presses once. A route alone is
// continued, a workout alone starts from the beginning, and both lead to the question with nothing
// loaded yet.
TEST_F(StartOpeners, LastExerciseContinuesOpensOrAsksByTheStoredKeys) {
  struct TCase {
    QString route, workout;
    bool riding;
    QStringList calls;
    QString loaded;  // empty: nothing loaded
    // True when the route ride resumes at its stored place, false when a workout starts afresh or
    // nothing is loaded.
    bool continued;
  };
  // The names in the question come from GPXWorkoutName and ExerciseName, not from the file paths:
  // the last press of this test changes only the name, and the text changes with it.
  const QString question =
      "question 104/104: Do you want to continue the \"Real Route (GPX)\"-Workout\n\nAlps\n\n"
      "or do you want to open the workout\n\nTempo\n\nfrom the start?";
  const std::vector<TCase> cases{
      {"/data/routes/Alps.sptx", "", false, {"ride"}, "/data/routes/Alps.sptx", true},
      {"/data/routes/Alps.sptx", "/data/my/Tempo.sptx", false, {question}, "", false},
      {"", "/data/my/Tempo.sptx", false, {"ride"}, "/data/my/Tempo.sptx", false},
      // A stored route whose file is gone counts as none.
      {"/gone/Alps.sptx", "/data/my/Tempo.sptx", false, {"ride"}, "/data/my/Tempo.sptx", false},
      {"", "", false, {}, "", false},
      // During a ride the button only returns to it.
      {"/data/routes/Alps.sptx", "/data/my/Tempo.sptx", true, {"action view"}, "", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    // Replaces the whole map, so no key survives from the row before. An absent route or workout
    // is stored here as an empty text.
    config = {{"GPXWorkout", c.route},  {"GPXWorkoutName", "Alps"}, {"GPXWorkoutSeq", "2"},
              {"GPXWorkoutGPX", "340"}, {"GPXWorkoutSmooth", "5"},  {"ExerciseFile", c.workout},
              {"ExerciseName", "Tempo"}};
    rideRuns = c.riding;
    calls.clear();
    loads.clear();
    continuedAt.clear();
    openers.btWizardOpenLastClick();
    EXPECT_EQ(calls, c.calls) << i;
    // Only a continued route ride is placed at the stored point.
    using TPlaces = std::vector<std::pair<int, int>>;
    const TPlaces expectedPlaces = c.continued ? TPlaces{{2, 340}} : TPlaces{};
    EXPECT_EQ(continuedAt, expectedPlaces) << i;
    // Stops the test on a wrong count, because loads[0] is read below.
    ASSERT_EQ(loads.size(), c.loaded.isEmpty() ? 0u : 1u) << i;
    // Without a load, resume still holds an earlier row's numbers, so it is not compared.
    if (c.loaded.isEmpty()) continue;
    EXPECT_EQ(loads[0].file, c.loaded) << i;
    EXPECT_EQ(loads[0].flags.resetResume, !c.continued) << i;
    EXPECT_EQ(loads[0].flags.askWarmUp, c.continued) << i;
    EXPECT_FALSE(loads[0].flags.askGroupSession) << i;
    // The stored texts "2", "340" and "5" must arrive as numbers. The third row finds these left
    // by the first and expects -1 three times, so a fresh start has to overwrite them.
    EXPECT_EQ(resume, c.continued ? (std::array<int, 3>{2, 340, 5})
                                  : (std::array<int, 3>{-1, -1, -1}))
        << i;
  }
  // The same names: one blank instead of the workout's name.
  config["ExerciseName"] = "Alps";
  // The last row left a ride running and both paths stored; with the ride ended, the press asks
  // again.
  rideRuns = false;
  calls.clear();
  openers.btWizardOpenLastClick();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].endsWith("or do you want to open the workout from the start?"));
}

// Calls openLastWorkout directly: false takes the file from ExerciseFile, true from GPXWorkout.
// The error shows the path as stored, even when it no longer resolves.
TEST_F(StartOpeners, AWorkoutThatCannotBeLoadedIsNamedInAnError) {
  config = {{"ExerciseFile", "/data/my/Tempo.sptx"}};
  loadWorks = false;
  openers.openLastWorkout(false);
  EXPECT_EQ(calls, QStringList{"error Last exercise not available with the following filename:|"
                               "/data/my/Tempo.sptx"});
  calls.clear();
  config = {{"GPXWorkout", "/gone/Alps.sptx"}};
  openers.openLastWorkout(true);
  // The one entry is the failed load of Tempo above; the missing route added none.
  EXPECT_TRUE(loads.size() == 1u) << "a missing file is not loaded";
  EXPECT_EQ(calls, QStringList{"error Last exercise not available with the following filename:|"
                               "/gone/Alps.sptx"});
  // Nothing loaded: no ride is placed anywhere.
  config = {{"GPXWorkout", "/data/routes/Alps.sptx"}, {"GPXWorkoutSeq", "0"}};
  // This route resolves, but loadWorks is still false, so the ride must not be placed although a
  // sequence is stored.
  openers.openLastWorkout(true);
  EXPECT_TRUE(continuedAt.empty());
}

// A language without its own tutorial, here FR, gets the English one. The ride page and the player
// tab must come before the start.
TEST_F(StartOpeners, TheTutorialOfTheLanguageIsLoadedAndStarted) {
  for (const auto& [language, file] :
       std::vector<std::pair<QString, QString>>{{"DE", "Spindora_Tutorial_DE.sptx"},
                                                {"EN", "Spindora_Tutorial_EN.sptx"},
                                                {"FR", "Spindora_Tutorial_EN.sptx"}}) {
    config["Language"] = language;
    loads.clear();
    calls.clear();
    openers.btWizardTutorialClick();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].file, "/opt/spindora/exercises/webMedia/" + file);
    EXPECT_EQ(calls, (QStringList{"ride", "player", "play"}));
  }
  loadWorks = false;
  calls.clear();
  openers.btWizardTutorialClick();
  EXPECT_TRUE(calls.isEmpty()) << "nothing starts without the tutorial";
}

TEST_F(StartOpeners, KindButtonsOpenTheLibraryFilteredOrStopWhenNothingFits) {
  struct TCase {
    TWizardKind kind;
    bool matches;
    bool ready;
    QStringList calls;
  };
  const QString notReady =
      "info If you have a smart trainer and/or a powermeter, you should activate it in the rider "
      "configuration before starting the test";
  // The number after "filter" is the kind's enum value, for example 4 for route. The library is
  // prepared before it is filtered, and the filter's answer decides whether a page opens.
  const std::vector<TCase> cases{
      // The free training: a stale one replaced, then opened and ridden.
      {TWizardKind::freeTraining, true, true,
       {"prepare", "replace stale", "filter 0", "open last row", "trainings"}},
      {TWizardKind::route, true, true, {"prepare", "filter 4", "workouts", "hint"}},
      {TWizardKind::structured, true, true, {"prepare", "filter 3", "workouts", "hint"}},
      {TWizardKind::own, true, true, {"prepare", "filter 2", "workouts", "hint"}},
      // Nothing fits: the page was told and stays where it is.
      {TWizardKind::route, false, true, {"prepare", "filter 4"}},
      {TWizardKind::own, false, true, {"prepare", "filter 2"}},
      // The FTP test opens the test itself, and warns when no rider can do it.
      {TWizardKind::ftpTest, true, true, {"prepare", "filter 1", "workouts", "open test"}},
      {TWizardKind::ftpTest, true, false, {"prepare", "filter 1", notReady, "workouts", "open test"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    kindMatches = c.matches;
    readyForTest = c.ready;
    calls.clear();
    openers.btWizardOpenKindClick(c.kind);
    EXPECT_EQ(calls, c.calls) << i;
  }
  // A prepared event takes every kind button.
  eventRuns = true;
  calls.clear();
  openers.btWizardOpenKindClick(TWizardKind::route);
  EXPECT_TRUE(calls.isEmpty());
}

// True stands for a press on the button, which asks first; false goes straight on, as after the
// answer.
TEST_F(StartOpeners, WithoutGpxButtonsTheStartPageAsksWhichKind) {
  gpxButtons = false;
  openers.btWizardStructuredExercisesClick(true);
  EXPECT_EQ(calls, QStringList{"question 108/108: Choose the type of workout:"});
  calls.clear();
  openers.btWizardImportERGClick(true);
  EXPECT_EQ(calls, QStringList{"question 107/107: Would you to import a real course (GPX) or|"
                               "a structured workout (ZWO/ERG/MRC)?"});
  // The answers come without a sender and go on.
  calls.clear();
  openers.btWizardStructuredExercisesClick(false);
  EXPECT_EQ(calls, (QStringList{"prepare", "filter 3", "workouts", "hint"}));
  calls.clear();
  openers.btWizardImportERGClick(false);
  // value(0) gives an empty string if nothing was recorded, so the check fails without reading
  // past the list. "dialog Choose" is 13 characters long.
  EXPECT_EQ(calls.value(0).left(13), "dialog Choose");
}

TEST_F(StartOpeners, ImportsAreRefusedDuringARideAndSeveralFilesAreSavedAndListedOnce) {
  rideRuns = true;
  openers.btWizardImportERGClick(true);
  openers.btWizardGPXReadClick();
  EXPECT_EQ(calls, (QStringList{"refused", "refused"})) << "no dialog during a ride";
  rideRuns = false;

  // Cancelled: nothing.
  calls.clear();
  openers.btWizardImportERGClick(true);
  EXPECT_EQ(calls, QStringList{"dialog Choose a erg/mrc/zwo/json-file /data/my "
                               "*.txt;*.erg;*.mrc;*.zwo;*.json 1"});
  // One file goes on by itself.
  chosen = "/in/Tempo.erg";
  calls.clear();
  openers.btWizardImportERGClick(true);
  // mid(1) skips the dialog's line. A single file goes to importFile, not through the saving
  // import used for several.
  EXPECT_EQ(calls.mid(1), QStringList{"import /in/Tempo.erg"});
  // Three files: each saved, the library read again once they all are (its
  // page shows), all in one information; a broken one is left out.
  chosen = "/in/a.erg|/in/b.zwo|/in/broken.mrc|/in/c.json";
  calls.clear();
  openers.btWizardImportERGClick(true);
  EXPECT_EQ(calls.mid(1), (QStringList{"import and save /in/a.erg", "import and save /in/b.zwo",
                                       "import and save /in/broken.mrc", "import and save /in/c.json",
                                       "refresh library", "info Following workouts was imported:|A (a.erg)|B (b.zwo)|C (c.json)"}));
  // Nothing imported: no information, nothing to read again.
  chosen = "/in/broken1.erg|/in/broken2.erg";
  calls.clear();
  openers.btWizardImportERGClick(true);
  // The three lines are the dialog and the two attempted imports.
  EXPECT_EQ(calls.size(), 3);
}

TEST_F(StartOpeners, ARouteIsChosenFromTheFreeRoutesWhenTheyExistElseTheOwnFolder) {
  const QString filter = "*.gpx;*.gpx.zip;*.xml";
  // No such folder is expected on the machine. The second half needs a real temporary folder,
  // since no hook answers whether the route folder exists.
  routeFolder = "/nowhere/gpx";
  chosen = "/data/my/Alps.gpx";
  openers.btWizardGPXReadClick();
  EXPECT_EQ(calls, (QStringList{"dialog Choose a gpx-file /data/my " + filter + " 0",
                                "route /data/my/Alps.gpx"}));
  QTemporaryDir routes;
  routeFolder = routes.path();
  // An empty choice cancels the dialog, so no route is read after it.
  chosen.clear();
  calls.clear();
  openers.btWizardGPXReadClick();
  EXPECT_EQ(calls, QStringList{"dialog Choose a gpx-file " + routes.path() + " " + filter + " 0"});
}

}  // namespace
