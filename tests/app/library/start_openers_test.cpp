// The start page's "Last Exercise" without a crashed ride, the reopening of
// the last workout or route ride, and the tutorial by language.

#include "app/library/exercise_loader.h"
#include "app/library/start_openers.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct StartOpeners : testing::Test {
  std::map<QString, QString> config;
  QStringList existing{"/data/routes/Alps.sptx", "/data/my/Tempo.sptx"};
  bool rideRuns = false;
  QStringList calls;
  struct TLoad {
    QString file;
    TLoadFlags flags;
  };
  std::vector<TLoad> loads;
  bool loadWorks = true;
  std::array<int, 3> resume{-2, -2, -2};
  TStartOpeners openers{hooks()};

  TStartOpenersHooks hooks() {
    TStartOpenersHooks h;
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
    h.load = [this](const QString& file, const TLoadFlags& flags) {
      loads.push_back({file, flags});
      return loadWorks;
    };
    h.showRide = [this] { calls << "ride"; };
    h.appPath = [] { return QStringLiteral("/opt/spindora/"); };
    h.language = [this] { return config["Language"]; };
    h.openPlayerTab = [this] { calls << "player"; };
    h.startRide = [this] { calls << "play"; };
    return h;
  }
};

TEST_F(StartOpeners, LastExerciseContinuesOpensOrAsksByTheStoredKeys) {
  struct TCase {
    QString route, workout;
    bool riding;
    QStringList calls;
    QString loaded;  // empty: nothing loaded
    bool continued;
  };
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
    config = {{"GPXWorkout", c.route},  {"GPXWorkoutName", "Alps"}, {"GPXWorkoutSeq", "2"},
              {"GPXWorkoutGPX", "340"}, {"GPXWorkoutSmooth", "5"},  {"ExerciseFile", c.workout},
              {"ExerciseName", "Tempo"}};
    rideRuns = c.riding;
    calls.clear();
    loads.clear();
    openers.btWizardOpenLastClick();
    EXPECT_EQ(calls, c.calls) << i;
    ASSERT_EQ(loads.size(), c.loaded.isEmpty() ? 0u : 1u) << i;
    if (c.loaded.isEmpty()) continue;
    EXPECT_EQ(loads[0].file, c.loaded) << i;
    EXPECT_EQ(loads[0].flags.resetResume, !c.continued) << i;
    EXPECT_EQ(loads[0].flags.askWarmUp, c.continued) << i;
    EXPECT_FALSE(loads[0].flags.askGroupSession) << i;
    EXPECT_EQ(resume, c.continued ? (std::array<int, 3>{2, 340, 5})
                                  : (std::array<int, 3>{-1, -1, -1}))
        << i;
  }
  // The same names: one blank instead of the workout's name.
  config["ExerciseName"] = "Alps";
  rideRuns = false;
  calls.clear();
  openers.btWizardOpenLastClick();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].endsWith("or do you want to open the workout from the start?"));
}

TEST_F(StartOpeners, AWorkoutThatCannotBeLoadedIsNamedInAnError) {
  config = {{"ExerciseFile", "/data/my/Tempo.sptx"}};
  loadWorks = false;
  openers.openLastWorkout(false);
  EXPECT_EQ(calls, QStringList{"error Last exercise not available with the following filename:|"
                               "/data/my/Tempo.sptx"});
  calls.clear();
  config = {{"GPXWorkout", "/gone/Alps.sptx"}};
  openers.openLastWorkout(true);
  EXPECT_TRUE(loads.size() == 1u) << "a missing file is not loaded";
  EXPECT_EQ(calls, QStringList{"error Last exercise not available with the following filename:|"
                               "/gone/Alps.sptx"});
}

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

}  // namespace
