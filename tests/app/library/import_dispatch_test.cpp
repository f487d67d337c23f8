// The dispatcher: which reader a file goes to by its name and content, the
// order in which JSON readers are tried, and what is posted on the way.

#include "import_test_support.h"
#include "import_window_fake.h"
#include "model/workout/import/workout_importer.h"

#include <gtest/gtest.h>

namespace {

const char* const kFormatNames[] = {"TrainingPeaks", "Intervals", "Garmin",   "Humango",
                                    "FinalSurge",    "TrainerDay", "Xert"};

class ImportDispatch : public ::testing::Test {
protected:
  // Every JSON reader records its name and arguments and answers from
  // results (default -1: not its format).
  void SetUp() override {
    for (int i = 0; i < kJsonFormatCount; ++i) {
      importer.setJsonReader(static_cast<TJsonFormat>(i),
                             [this, i](TExercise& exercise, const TJsonImportArgs& args) {
                               ran << kFormatNames[i];
                               received.push_back(args);
                               const int result = results.value(kFormatNames[i], -1);
                               if (result >= 0) exercise.addSequence()->addLeg()->duration = 60;
                               return result;
                             });
    }
  }
  QString file(const QString& name, const QString& text = "{}") {
    return writeText(dir, name, text);
  }

  QTemporaryDir dir;
  TFakeImportWindow ctx;
  TWorkoutImporter importer{ctx};
  QStringList ran;
  std::vector<TJsonImportArgs> received;
  QMap<QString, int> results;
};

TEST_F(ImportDispatch, TheFirstWordOfTheListDecidesNotItsPlaceInThePath) {
  const struct {
    const char* name;
    const char* reader;
  } cases[] = {{"trainingpeaks_garmin.json", "Garmin"},
               {"xert-humango.json", "Humango"},
               {"intervals_trainingpeaks.json", "TrainingPeaks"},
               {"FinalSurge_intervals.JSON", "Intervals"},
               {"trainerday_finalsurge.json", "FinalSurge"},
               {"xert_trainerday.json", "TrainerDay"},
               {"my-XERT.json", "Xert"}};
  ctx.makeRider(1, "Road", 250);
  for (const auto& c : cases) {
    ran.clear();
    results[c.reader] = 0;
    importFile(importer, ctx, file(c.name));
    EXPECT_EQ(ran, QStringList{c.reader}) << c.name;
    results.clear();
  }
}

TEST_F(ImportDispatch, JsonArgumentsByWord) {
  ctx.makeRider(2, "Road", 250);
  const QString tp = file("TrainingPeaks.Plan.JSON", "{\"a\":\n1}");
  results["TrainingPeaks"] = 0;
  importFile(importer, ctx, tp);
  ASSERT_EQ(received.size(), 1u);
  // Upper-case ".JSON" counts; the workout file takes its name with ".sptx".
  EXPECT_EQ(received[0].path, "/workouts/TrainingPeaks.Plan.sptx");
  EXPECT_EQ(received[0].rider, ctx.rider2());  // rider 2 when there is no rider 1
  EXPECT_EQ(received[0].lines, (QStringList{"{\"a\":", "1}"}));
  EXPECT_EQ(received[0].text, "{\"a\":1}");  // lines joined without separator
  EXPECT_EQ(received[0].prefix, "TP");
  EXPECT_EQ(received[0].mode, 0);
  EXPECT_TRUE(received[0].showMessages);
  EXPECT_FALSE(received[0].keepWarmUpCoolDown);
  // A reader offers media for the workout it imported itself; the dispatcher
  // does not offer them a second time. The panel comes last.
  EXPECT_FALSE(ctx.called("showMediaSelector"));
  EXPECT_EQ(ctx.calls.last(), "rearrangeQuickPanel");

  received.clear();
  results["Intervals"] = 0;
  importFile(importer, ctx, file("intervals.json"));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].prefix, "IT");
  EXPECT_EQ(received[0].rider, nullptr);
  EXPECT_TRUE(received[0].lines.isEmpty());

  // A workout the library opened by its code is offered media here.
  for (int opened : {kOpenedByCode, kCodeNotOpened}) {
    ctx.calls.clear();
    results["Intervals"] = opened;
    importFile(importer, ctx, file("intervals.json"));
    EXPECT_EQ(ctx.calls.count("showMediaSelector"), 1) << opened;
  }
}

TEST_F(ImportDispatch, AFileNamedForAFormatItIsNotOfKeepsTheCurrentWorkout) {
  ctx.makeRider(1, "Road", 250);
  for (int i = 0; i < kJsonFormatCount; ++i) {
    importer.setJsonReader(static_cast<TJsonFormat>(i),
                           [this](TExercise&, const TJsonImportArgs&) {
                             ran << "reader";
                             return kImportFailed;
                           },
                           [](const QString& text) { return text.contains("known"); });
  }
  TExercise& previous = ctx.giveCurrent("previous");
  const QString garmin = file("garmin_plan.json", R"({"other": 1})");
  importFile(importer, ctx, garmin);
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_EQ(ctx.exercise(), &previous);
  EXPECT_EQ(ctx.errorTexts(), QStringList{"Unknown Import-Format in " + garmin});
  EXPECT_FALSE(ctx.called("freeExercise"));
  EXPECT_EQ(ctx.calls.last(), "rearrangeQuickPanel");
  // A recognised file goes to the reader as before.
  importFile(importer, ctx, file("garmin_known.json", R"({"known": 1})"));
  EXPECT_EQ(ran, QStringList{"reader"});
}

TEST_F(ImportDispatch, AReaderThatNeedsARiderIsRefusedWithoutOne) {
  const QString garmin = file("garmin.json");
  importFile(importer, ctx, garmin);
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_EQ(ctx.errorTexts(),
            QStringList{"Can´t open the file|" + garmin + "|:|no Rider selected"});
  EXPECT_EQ(ctx.exercise(), nullptr);  // the failed import leaves no empty workout
  EXPECT_FALSE(ctx.called("showMediaSelector"));

  ran.clear();
  results["Intervals"] = 0;  // intervals needs no rider
  importFile(importer, ctx, file("intervals.json"));
  EXPECT_EQ(ran, QStringList{"Intervals"});
  ASSERT_NE(ctx.exercise(), nullptr);
}

TEST_F(ImportDispatch, TrialOrderAndItsLogLines) {
  TLogCapture log;
  ctx.makeRider(1, "Road", 250);
  results["FinalSurge"] = 0;
  const QString plain = file("plan.json");
  importFile(importer, ctx, plain);
  EXPECT_EQ(ran, (QStringList{"TrainingPeaks", "Intervals", "Garmin", "Humango", "FinalSurge"}));
  // TrainingPeaks is given the file itself and reads it on its own.
  EXPECT_EQ(received[0].path, plain);
  EXPECT_EQ(received[0].prefix, "TP_");
  EXPECT_TRUE(received[0].lines.isEmpty());
  EXPECT_EQ(received[1].path, "/workouts/plan.sptx");
  // Each reader starts from an empty workout: the one imported holds only
  // what FinalSurge built.
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_EQ(ctx.exercise()->getLegCount(), 1);
  const QString text = log.text();
  qsizetype at = 0;
  for (const char* line : {"Try TP-JSON", "Try Intervals-JSON", "Try Garmin-JSON",
                           "Try Humango-JSON", "Try FinalSurge-JSON", "JSON successfully imported"}) {
    const qsizetype next = text.indexOf(line, at);
    EXPECT_GT(next, at) << line;
    at = next;
  }
  EXPECT_FALSE(text.contains("Try TrainerDay-JSON"));
  EXPECT_TRUE(ctx.errorTexts().isEmpty());
}

TEST_F(ImportDispatch, WithoutRiderOnlyIntervalsIsTriedAndAllFailing) {
  TLogCapture log;
  const QString plain = file("plan.json");
  importFile(importer, ctx, plain);
  EXPECT_EQ(ran, QStringList{"Intervals"});
  const QString text = log.text();
  for (const char* line :
       {"need Rider for TrainingPeaks-JSON", "Try Intervals-JSON", "need Rider for Garmin-JSON",
        "need Rider for Humango-JSON", "need Rider for FinalSurge-JSON",
        "need Rider for TrainerDay-JSON", "need Rider for XERT-JSON"})
    EXPECT_TRUE(text.contains(line)) << line;
  EXPECT_EQ(ctx.errorTexts(),
            QStringList{"Can´t find a known and importable JSON-Format (TrainingPeaks, "
                        "Intervals, FinalSurge, Garmin, Humango, TrainerDay, XERT):|" + plain});
  EXPECT_EQ(ctx.exercise(), nullptr);
}

TEST_F(ImportDispatch, UnreadableFilesAreReportedAndTheWorkoutStays) {
  TLogCapture log;
  for (const char* name : {"folder.json", "folder.erg"}) {
    const QString path = dir.filePath(name);
    ASSERT_TRUE(QDir().mkpath(path));  // a folder cannot be read as a file
    TExercise& previous = ctx.giveCurrent("kept");
    ctx.clearInfos();
    const TImportOutcome outcome = importFile(importer, ctx, path);
    EXPECT_FALSE(outcome.fileRead) << name;
    EXPECT_EQ(importTexts(outcome.messages), ctx.errorTexts()) << name;
    EXPECT_FALSE(ctx.called("rearrangeQuickPanel")) << name;
    ASSERT_EQ(ctx.errorTexts().size(), 1) << name;
    EXPECT_TRUE(ctx.errorTexts()[0].startsWith("Can´t open the file|" + path + "|:|"))
        << ctx.errorTexts()[0];
    EXPECT_EQ(ctx.exercise(), &previous) << name;
    EXPECT_TRUE(ran.isEmpty());
  }
  EXPECT_TRUE(log.contains("import: readFileUTF8 not possible: "));
}

TEST_F(ImportDispatch, TextFilesByContent) {
  const struct {
    const char* name;
    const char* text;
    const char* outcome;  // "erg", "mrc", "zwo" or the start of the message
  } cases[] = {
      {"a.erg", "[COURSE HEADER]\nMINUTES WATTS\n[COURSE DATA]\n0 100\n1 100\n", "erg"},
      {"tab.txt", "[COURSE HEADER]\nMINUTES\tWATTS\n[COURSE DATA]\n0 100\n1 100\n", "erg"},
      {"b.mrc", "[COURSE HEADER]\nMINUTES PERCENT\n[COURSE DATA]\n0 50\n1 50\n", "mrc"},
      // A units line with a trailing blank is not inside "MINUTES WATTS".
      {"c.erg", "[COURSE HEADER]\nMINUTES WATTS \n[COURSE DATA]\n0 100\n1 100\n",
       "Unknown Import-Format in "},
      {"d.erg", "[COURSE HEADER]\nMINUTES WATTS \nMINUTES PERCENT\n[COURSE DATA]\n0 50\n1 50\n",
       "mrc"},
      {"e.zwo", "<workout_file author=\"x\">\n<name>Z</name><workout><SteadyState Duration=\"60\" "
                "Power=\"0.5\"/></workout></workout_file>",
       "zwo"},
      {"f.txt", "just text\n", "Unknown Import-Format in "},
      {"g.txt", "", "Unknown Import-Format in "},
  };
  for (const auto& c : cases) {
    TFakeImportWindow window;
    TWorkoutImporter dispatcher(window);
    const QString path = file(c.name, c.text);
    const TImportOutcome imported = importFile(dispatcher, window, path);
    EXPECT_TRUE(imported.fileRead) << c.name;
    EXPECT_FALSE(imported.json) << c.name;
    EXPECT_EQ(importTexts(imported.messages), window.errorTexts()) << c.name;
    // The workout went to the window.
    EXPECT_EQ(imported.workout, nullptr) << c.name;
    const QString outcome = c.outcome;
    EXPECT_EQ(window.calls.last(), "rearrangeQuickPanel") << c.name;
    if (outcome.size() > 3) {
      EXPECT_EQ(window.errorTexts(), QStringList{outcome + path}) << c.name;
      EXPECT_FALSE(window.called("adoptExercise")) << c.name;
      continue;
    }
    ASSERT_NE(window.exercise(), nullptr) << c.name;
    EXPECT_TRUE(window.errorTexts().isEmpty()) << c.name;
    EXPECT_EQ(window.exercise()->ratioExercise, outcome != "erg") << c.name;
    EXPECT_EQ(window.exercise()->name == "Z", outcome == "zwo") << c.name;
    EXPECT_TRUE(window.called("showMediaSelector")) << c.name;
  }
}

// A workout whose name gives a library code: the outcome names the code,
// whether or not the library holds a workout with it.
TEST_F(ImportDispatch, TheLibraryCodeOfTheImportedWorkout) {
  const QString zwo = "<workout_file><name>Tempo [CODE:%1] x</name><workout><SteadyState "
                      "Duration=\"60\" Power=\"0.5\"/></workout></workout_file>";
  ctx.libraryRowsByCode["abc"] = 1;
  TImportOutcome outcome = importFile(importer, ctx, file("coded.zwo", zwo.arg("abc")));
  EXPECT_EQ(outcome.libraryCode, "abc");
  EXPECT_EQ(outcome.result, kOpenedByCode);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_EQ(ctx.exercise()->name, "from library");
  EXPECT_EQ(ctx.calls.count("showMediaSelector"), 1);
  EXPECT_TRUE(outcome.messages.empty());

  ctx.calls.clear();
  outcome = importFile(importer, ctx, file("unknown.zwo", zwo.arg("zzz")));
  EXPECT_EQ(outcome.libraryCode, "zzz");
  EXPECT_EQ(outcome.result, kImported);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_EQ(ctx.exercise()->name, "Tempo [CODE:zzz] x");
  // The grid shows the code's rows all the same.
  EXPECT_TRUE(ctx.called("filterExercisesByCode zzz"));

  // A later import without a code names none; a JSON reader's messages are
  // in the outcome too.
  outcome = importFile(importer, ctx, file("plan.json"));
  EXPECT_TRUE(outcome.libraryCode.isEmpty());
  EXPECT_EQ(importTexts(outcome.messages), ctx.errorTexts().mid(ctx.errorTexts().size() - 1));
  EXPECT_EQ(outcome.messages.size(), 1);
}

}  // namespace
