// TrainingPeaks structures and intervals.icu workout documents: sequences,
// repeats, warm-up and cool-down shaping, distances through the speed model
// or the run pace, heart-rate targets, naming and the failures.

#include "platform_json_fixtures.h"

#include "foundation/translation.h"

#include <QLocale>

namespace {

using TrainingPeaksJson = PlatformJson;
using IntervalsJson = PlatformJson;

// An empty list in the lines argument makes the TrainingPeaks reader open the given path instead;
// the locale test below depends on that.
const QStringList kNoLines;

QStringList linesOf(const QString& text) { return text.split('\n'); }

// The arguments after the rider are the mode, whether messages may be posted, whether warm-up and
// cool-down steps stay flat, the document's lines and the name prefix. Mode 0 names the workout,
// asks for its display and may post errors.
TEST_F(TrainingPeaksJson, BikeStructureRepeatsDistanceAndShaping) {
  ctx.makeRider(1, "Road", 250);
  ctx.importID = "w1";
  ctx.plannedDescriptions["w1"] = "From the plan";
  TExercise& exercise = fresh();
  const int result = readers.importTrainingPeaksJSON(exercise, "/w/tp.sptx", ctx.rider1(), 0, true,
                                                     false, linesOf(fixture::kTrainingPeaksBike), "TP");
  ASSERT_EQ(result, kImported);
  // structureOf writes a leg as seconds:load/level and a ramp as from>to, with a blank between
  // legs, a bar between sequences and xN after a repeated one. So 60:40>60/XS is a minute rising
  // from 40 to 60 %.
  EXPECT_EQ(structureOf(exercise), fixture::kTrainingPeaksBikeStructure);
  EXPECT_EQ(exercise.sequenceList[0]->name, "WarmUp");
  EXPECT_EQ(exercise.sequenceList[3]->name, "CoolDown");
  const TSequence& repeat = *exercise.sequenceList[1];
  EXPECT_EQ(repeat.legList[0]->comment, "Active Sweet spot: Stay seated\r\nsmooth");
  EXPECT_EQ(repeat.legList[1]->comment, "Rest");
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->comment, "Warm up");
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->rpm, 90);
  EXPECT_EQ(exercise.sequenceList[2]->legList[0]->comment, "Active Tempo km");
  // The kilometre at 250 W, ridden by this rider's speed model.
  EXPECT_EQ(exercise.sequenceList[2]->legList[0]->duration, roadSeconds(250, 1, 250));
  EXPECT_TRUE(exercise.ratioExercise);
  EXPECT_TRUE(exercise.importedExercise);
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 120);
  EXPECT_EQ(exercise.description, "From the plan");
  // The prefix goes directly before the ISO date, and a blank separates date and title. The file
  // name takes the same parts with a compact date and underscores for blanks.
  EXPECT_EQ(exercise.name, "TP2026-03-14 Sweet Spot Builder");
  EXPECT_EQ(exercise.filename, "/workouts/TP20260314_Sweet_Spot_Builder.sptx");
  const TImportRequests& asked = readers.record().requests;
  EXPECT_EQ(asked.editorName, exercise.name);
  // The download callers keep the window's quick-workout flag as it is.
  EXPECT_FALSE(asked.simpleExercise);
  EXPECT_TRUE(asked.prepareDisplay);
  EXPECT_TRUE(ctx.errorTexts().isEmpty());
}

// A run step in metres lasts the threshold pace divided by the percentage, times the kilometres.
// At 300 s per km, 2000 m at 60 % take 300 / 0.6 * 2 = 1000 s and 2000 m at 50 % take 1200 s. The
// step in seconds keeps its 600.
TEST_F(TrainingPeaksJson, RunDistancesFollowThePaceAndHeartRateTargets) {
  ctx.makeRider(1, "Run", 300);  // threshold 300 s per km
  // MinValue and MaxValue make a ramp, Value alone a flat leg, and the heart-rate target of 85
  // gets a derived load of 75 %. The warm-up has a sequence of its own; the two active steps share
  // the next.
  const char* const run = R"({"Title": "Tempo run", "Type": "Run", "Structure": [
    {"IntensityClass": "WarmUp", "Length": {"Unit": "Meter", "Value": 2000}, "Type": "Step",
     "IntensityTarget": {"Unit": "PercentOfThresholdSpeed", "Value": 60, "MinValue": 50, "MaxValue": 70}},
    {"IntensityClass": "Active", "Name": "Steady", "Length": {"Unit": "Meter", "Value": 2000}, "Type": "Step",
     "IntensityTarget": {"Unit": "PercentOfThresholdSpeed", "Value": 50}},
    {"IntensityClass": "Active", "Name": "By heart", "Length": {"Unit": "Second", "Value": 600}, "Type": "Step",
     "IntensityTarget": {"Unit": "PercentOfThresholdHr", "Value": 85}}]})";
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importTrainingPeaksJSON(exercise, "/w/run.sptx", ctx.rider1(), 0, true, false,
                                            {run}, "TP"),
            kImported);
  // The ramp from 50 to 70 % runs at 60 %: 500 s per km.
  EXPECT_EQ(structureOf(exercise), "1000:50>70/XS | 1200:50/XS 600:75/S");
  EXPECT_EQ(exercise.sportType, "Run");
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->comment, "WarmUp");
  // A single heart-rate value fills both limits, and one such step is enough to set bpmErg
  // although the other two steps go by pace.
  const TLeg& heart = *exercise.sequenceList[1]->legList[1];
  EXPECT_EQ(heart.bpmMin, 85);
  EXPECT_EQ(heart.bpmMax, 85);
  EXPECT_TRUE(exercise.bpmErg);
}

// At 100 % the road rider makes 36 km/h, that is 10 m/s, so a mile of 1609.73 m takes 160.97 s,
// expected as 161, and 1000 yards take 91.44 s, expected as 91.
TEST_F(TrainingPeaksJson, LengthUnitsOfDistances) {
  const struct {
    const char* sport;
    const char* unit;
    double value;
    int percent;
    int duration;
  } cases[] = {
      {"Road", "Mile", 1, 100, 161},         // 1609.73 m at 36 km/h
      {"Road", "Yard", 1000, 100, 91},       // 914.4 m
      {"Road", "Kilometer", 2, 50, 258},     // 125 W ride 27.9 km/h
      {"Road", "Minute", 7, 50, 7},          // not a distance: the value in seconds
      {"Rower", "Meter", 1000, 120, 120},    // other sports: metres times percent
  };
  for (const auto& c : cases) {
    // The sport belongs to the rider, so each row gets its own context and readers, and the
    // context is pointed at the record of those readers before the import starts.
    TFakeImportContext window;
    window.makeRider(1, c.sport, 250);
    TPlatformJsonReaders own(window);
    window.watched = &own.record();
    const QString doc = QString(R"({"Structure": [{"Length": {"Unit": "Repetition", "Value": 1},
        "Steps": [{"Length": {"Unit": "%1", "Value": %2},
                   "IntensityTarget": {"Unit": "PercentOfFtp", "Value": %3}}]}]})")
                            .arg(c.unit)
                            .arg(c.value)
                            .arg(c.percent);
    TExercise& exercise = window.newExercise();
    ASSERT_EQ(own.importTrainingPeaksJSON(exercise, "", window.rider1(), 0, true, false, {doc}, "TP"),
              kImported)
        << c.unit;
    EXPECT_EQ(exercise.sequenceList[0]->legList[0]->duration, c.duration) << c.unit;
  }
}

// Shaping spreads a flat target by ten points each way: 50 becomes 40>60 or 60>40, and a cool-down
// at 25 becomes 35>15. A warm-up at 15 would start at 5; it is expected to start at 10 and still
// rise by twenty, to 30. The level stays that of the flat step, XS for 50 in both directions.
TEST_F(TrainingPeaksJson, WarmUpAndCoolDownShaping) {
  const struct {
    const char* cls;
    const char* name;
    int value;
    bool keep;
    const char* structure;
  } cases[] = {
      {"WarmUp", "Warm Up", 50, false, "60:40>60/XS"},
      {"WarmUp", "Warm Up", 15, false, "60:10>30/XS"},
      {"WarmUp", nullptr, 50, false, "60:50/XS"},  // comment "WarmUp": no blank
      {"WarmUp", "Warm Up", 50, true, "60:50/XS"},
      {"CoolDown", "Cool Down", 50, false, "60:60>40/XS"},
      {"CoolDown", "Cool Down", 25, false, "60:35>15/XS"},
  };
  ctx.makeRider(1, "Road", 250);
  for (const auto& c : cases) {
    // A null name leaves the whole Name member out of the document, so the leg comment falls back
    // to the class.
    const QString name = c.name ? QString(R"("Name": "%1",)").arg(c.name) : QString();
    const QString doc = QString(R"({"Title": "S", "Structure": [{"IntensityClass": "%1", %2
        "Length": {"Unit": "Second", "Value": 60},
        "IntensityTarget": {"Unit": "PercentOfFtp", "Value": %3}}]})")
                            .arg(c.cls, name)
                            .arg(c.value);
    TExercise& exercise = fresh();
    EXPECT_EQ(readers.importTrainingPeaksJSON(exercise, "/w/s.sptx", ctx.rider1(), 0, true, c.keep,
                                              {doc}, "TP"),
              kImported);
    EXPECT_EQ(structureOf(exercise), c.structure) << c.cls << " " << c.value;
  }
}

// A target no workout has is refused: warm-up shaping added to one at the
// end of an int overflowed.
TEST_F(TrainingPeaksJson, AbsurdTargetsAreRefused) {
  ctx.makeRider(1, "Road", 250);
  // Held as text so that each number reaches the JSON as written. 1e300 is valid JSON but far
  // beyond an int, and -20 lies below zero. The step's name needs its blank, since a warm-up
  // without one is not shaped.
  for (const char* value : {"2147483647", "1e300", "-20"}) {
    const QString doc = QString(R"({"Title": "S", "Structure": [{"IntensityClass": "WarmUp", "Name": "Warm Up",
        "Length": {"Unit": "Second", "Value": 60},
        "IntensityTarget": {"Unit": "PercentOfFtp", "Value": %1}}]})")
                            .arg(value);
    TExercise& exercise = fresh();
    EXPECT_EQ(readers.importTrainingPeaksJSON(exercise, "/w/s.sptx", ctx.rider1(), 0, true, false, {doc}, "TP"),
              kImportFailed)
        << value;
  }
}

// In mode -2 the result tells whether shaping was applied: the same lines give kKeptShaping with
// the keep flag off and kImported with it on. The name stays the bare title and no display is
// requested, but the planned description is still filled in.
TEST_F(TrainingPeaksJson, DownloadModeMinusTwoReportsShapingAndSkipsNaming) {
  ctx.makeRider(1, "Road", 250);
  ctx.importID = "w1";
  ctx.plannedDescriptions["w1"] = "From the plan";
  TExercise exercise;  // a download's workout, not the current one
  EXPECT_EQ(readers.importTrainingPeaksJSON(exercise, "", ctx.rider1(), -2, true, false,
                                            linesOf(fixture::kTrainingPeaksBike), "TP"),
            kKeptShaping);
  EXPECT_EQ(exercise.name, "Sweet Spot Builder");
  EXPECT_EQ(exercise.description, "From the plan");
  EXPECT_FALSE(readers.record().requests.prepareDisplay);
  EXPECT_FALSE(readers.record().requests.editorName);
  // Nothing to shape: imported.
  TExercise kept;
  EXPECT_EQ(readers.importTrainingPeaksJSON(kept, "", ctx.rider1(), -2, true, true,
                                            linesOf(fixture::kTrainingPeaksBike), "TP"),
            kImported);
}

// The numbers stand in quotes, so the reader has to convert text. German uses a decimal comma, and
// a conversion that followed the default locale could not read 90.0 as ninety.
TEST_F(TrainingPeaksJson, ReadsItsFileWhenGivenNoLinesAndNumbersWithADot) {
  ctx.makeRider(1, "Road", 250);
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString path = file("tp.json", R"({"Title": "Dot", "Structure": [{"IntensityClass": "Active",
      "Length": {"Unit": "Second", "Value": "90.0"},
      "IntensityTarget": {"Unit": "PercentOfFtp", "Value": "80.5"},
      "CadenceTarget": {"Value": "92.6"}}]})");
  TExercise& exercise = fresh();
  const int result =
      readers.importTrainingPeaksJSON(exercise, path, ctx.rider1(), 0, true, false, kNoLines, "TP_");
  // The old locale is restored before the first assertion, because a failing ASSERT leaves the
  // test at once and German would stay in force for the tests run afterwards.
  QLocale::setDefault(previous);
  ASSERT_EQ(result, kImported);
  EXPECT_EQ(structureOf(exercise), "90:80/M");  // 80.5 rounds to the even 80
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->rpm, 93);
  EXPECT_TRUE(exercise.name.startsWith("TP_2026-03-14 "));
}

// Ten documents run in three modes with messages on and off, sixty imports that must fail. An
// error is expected only in mode 0 with messages on, and not for the document without a Structure
// member. The unit has to suit the sport: PercentOfFtp is refused for a run though a ride takes
// it.
TEST_F(TrainingPeaksJson, FailuresAndTheirMessages) {
  const QString unknown = "Unknown Import-Format in /w/f.sptx|";
  const struct {
    const char* doc;
    const char* sport;
    const char* message;  // start of the one message posted; "" for none
  } cases[] = {
      {R"({"Title": "No structure"})", "Road", ""},
      {R"({"Structure": [)", "Road", "Unknown Import-Format in /w/f.sptx|"},
      {R"([1, 2])", "Road", "Unknown Import-Format in /w/f.sptx|"},
      {R"({"Structure": [{"Length": {"Unit": "Second", "Value": 60}}]})", "Road",
       "Unknown Import-Format in /w/f.sptx|'IntensityTarget' is missing|"},
      {R"({"Structure": [{"IntensityTarget": {"Unit": "PercentOfFtp", "Value": 50}}]})", "Road",
       "Unknown Import-Format in /w/f.sptx|'Length' is missing|"},
      {R"({"Structure": [{"Length": {"Unit": "Second", "Value": "sixty"},
          "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 50}}]})", "Road", "Unknown Import-Format in /w/f.sptx|"},
      // A distance at 0 % is ridden at next to no speed: too long to ride.
      {R"({"Structure": [{"Length": {"Unit": "Meter", "Value": 500},
          "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 0}}]})", "Road",
       "Unknown Import-Format in /w/f.sptx|a leg of "},
      {R"({"Type": "Run", "Structure": [{"Length": {"Unit": "Meter", "Value": 500},
          "IntensityTarget": {"Unit": "PercentOfThresholdSpeed", "Value": 0}}]})", "Run",
       "Unknown Import-Format in /w/f.sptx|no pace for a distance step|"},
      {R"({"Type": "Run", "Structure": [{"Length": {"Unit": "Second", "Value": 60},
          "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 50}}]})", "Run",
       "TrainingPeaks-Workout has no structure to import: Unit-Type PercentOfFtp"},
      {R"({"Structure": [{"Length": {"Unit": "Second", "Value": 60},
          "IntensityTarget": {"Unit": "Watts", "Value": 50}}]})", "Road",
       "TrainingPeaks-Workout has no structure to import: Unit-Type Watts"},
  };
  for (const auto& c : cases) {
    TFakeImportContext window;
    window.makeRider(1, c.sport, 250);
    TPlatformJsonReaders own(window);
    window.watched = &own.record();
    for (int mode : {0, 2, -2}) {
      for (bool messages : {true, false}) {
        window.clearInfos();
        TExercise& exercise = window.newExercise();
        EXPECT_EQ(own.importTrainingPeaksJSON(exercise, "/w/f.sptx", window.rider1(), mode,
                                              messages, false, {c.doc}, "TP"),
                  kImportFailed)
            << c.doc;
        const QString expected = c.message;
        if (expected.isEmpty() || !messages || mode != 0) {
          EXPECT_TRUE(window.posted().empty()) << c.doc << " mode " << mode;
          continue;
        }
        ASSERT_EQ(window.errorTexts().size(), 1) << c.doc;
        EXPECT_TRUE(window.errorTexts()[0].startsWith(expected)) << window.errorTexts()[0];
        if (expected.startsWith(unknown)) {
          EXPECT_TRUE(window.errorTexts()[0].endsWith("Thanks for your support.")) << c.doc;
        }
      }
    }
  }
}

// The checks run after the last import, so the three log texts must be distinct. The colon
// straight after "possible" keeps the error for the cut-off JSON apart from the unit's line, which
// goes on with "because".
TEST_F(TrainingPeaksJson, TheLogNamesTheFailure) {
  TLogCapture log;
  ctx.makeRider(1, "Road", 250);
  TExercise& exercise = fresh();
  readers.importTrainingPeaksJSON(exercise, "/w/f.sptx", ctx.rider1(), 0, true, false,
                                  {R"({"Title": "x"})"}, "TP");
  readers.importTrainingPeaksJSON(exercise, "/w/f.sptx", ctx.rider1(), 0, true, false,
                                  {R"({"Structure": [{"Length": {"Unit": "Second", "Value": 6},
                                     "IntensityTarget": {"Unit": "Zone", "Value": 2}}]})"},
                                  "TP");
  readers.importTrainingPeaksJSON(exercise, "/w/f.sptx", ctx.rider1(), 0, true, false, {"{"}, "TP");
  EXPECT_TRUE(log.contains("no structure to import"));
  EXPECT_TRUE(log.contains("json-parsing not possible because of unknown Unit-type: Zone"));
  EXPECT_TRUE(log.contains("json-parsing not possible: "));
}

// ---- intervals.icu -------------------------------------------------------------------------

TEST_F(IntervalsJson, StepsRepsRampsAndNaming) {
  TExercise& exercise = fresh();
  // This reader takes the document as one text instead of lines and has no rider, mode or message
  // arguments.
  ASSERT_EQ(readers.importIntervalsJSON(exercise, "/w/it.sptx", fixture::kIntervals, "IT"),
            kImported);
  EXPECT_EQ(structureOf(exercise), fixture::kIntervalsStructure);
  EXPECT_EQ(exercise.sequenceList[1]->legList[0]->rpm, 95);
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->comment, "Warm up");
  EXPECT_EQ(exercise.sequenceList[2]->legList[0]->bpmMin, 70);
  EXPECT_EQ(exercise.comment, "Threshold session");
  EXPECT_EQ(exercise.name, "IT2026-03-14 Threshold 3x8");
  EXPECT_TRUE(exercise.ratioExercise);
  EXPECT_FALSE(exercise.bpmErg);
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 100);
  // Bulk downloads do not stop the intervals naming.
  ctx.bulk = true;
  // ZWO text downloads differ here: in bulk they keep the plain name of the document.
  TExercise& again = fresh();
  readers.importIntervalsJSON(again, "/w/it.sptx", fixture::kIntervals, "IT");
  EXPECT_EQ(again.name, "IT2026-03-14 Threshold 3x8");
  EXPECT_TRUE(readers.record().requests.offerMedia);
}

// Targets in watts stay watts, so the leg shows 200 in each row and just its level changes. 200 of
// 250 W is 80 %, level M; 200 of 200 W is 100 %, level L. The second entry counts when the first
// is -1, and with -1 in both the leg ends up at XXXL.
TEST_F(IntervalsJson, WattsFollowTheConnectionsPageFtp) {
  const struct {
    int ftp1;
    int ftp2;
    const char* level;
  } cases[] = {{250, -1, "M"}, {-1, 200, "L"}, {-1, -1, "XXXL"}};
  for (const auto& c : cases) {
    ctx.ftpEntry1 = c.ftp1;
    ctx.ftpEntry2 = c.ftp2;
    TExercise& exercise = fresh();
    ASSERT_EQ(readers.importIntervalsJSON(exercise, "", R"({"sportSettings": {"id": 7},
        "steps": [{"duration": 60, "power": {"units": "w", "value": 200}}]})", "IT"),
              kImported);
    EXPECT_FALSE(exercise.ratioExercise);
    EXPECT_EQ(structureOf(exercise), QString("60:200/") + c.level) << c.ftp1 << "/" << c.ftp2;
  }
}

// With the target HR a range collapses to its middle, (70 + 80) / 2 = 75, which fills both limits.
// The load follows from that value: 75 gives 70 % and 92 gives 80 %.
TEST_F(IntervalsJson, HeartRateWorkoutsTakeTheMiddleAndTheTable) {
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importIntervalsJSON(exercise, "", R"({"target": "HR", "sportSettings": {"id": "H"},
      "steps": [{"duration": 600, "hr": {"units": "%hr", "start": 70, "end": 80}},
                {"duration": 300, "hr": {"units": "%hr", "value": 92}}]})", "IT"),
            kImported);
  EXPECT_TRUE(exercise.bpmErg);
  EXPECT_EQ(structureOf(exercise), "600:70/S 300:80/M");
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->bpmMin, 75);
  EXPECT_EQ(exercise.sequenceList[0]->legList[0]->bpmMax, 75);
  // Without the heart-rate target the range stays a range.
  TExercise& ranged = fresh();
  readers.importIntervalsJSON(ranged, "", R"({"sportSettings": {"id": "H"},
      "steps": [{"duration": 600, "hr": {"start": 70, "end": 80}}]})", "IT");
  EXPECT_EQ(ranged.sequenceList[0]->legList[0]->bpmMin, 70);
  EXPECT_EQ(ranged.sequenceList[0]->legList[0]->bpmMax, 80);
}

// The documents have an empty step list, no steps member, a step without a duration, text that is
// not JSON and no text at all. Unlike the TrainingPeaks reader in mode 0, this one posts nothing
// for them, so the log is where the failure shows.
TEST_F(IntervalsJson, UnreadableDocumentsOnlyLog) {
  TLogCapture log;
  for (const char* doc : {R"({"steps": []})", R"({"sportSettings": {}, "steps": []})",
                          R"({"sportSettings": {"id": "x"}})",
                          R"({"sportSettings": {"id": "x"}, "steps": [{"power": {"value": 5}}]})",
                          "not json", ""}) {
    TExercise& exercise = fresh();
    EXPECT_EQ(readers.importIntervalsJSON(exercise, "", doc, "IT"), kImportFailed) << doc;
  }
  EXPECT_TRUE(ctx.posted().empty());
  EXPECT_TRUE(log.contains("json-parsing not possible: "));
}

}  // namespace
