// Humango, Xert and TrainerDay workout JSON: blocks and repeats, zone
// targets in watts and heart rates, intervals with start and end power,
// segments with ramps, cadence, texts and resistance, and the failures.

#include "platform_json_fixtures.h"

namespace {

using HumangoJson = PlatformJson;
using XertJson = PlatformJson;
using TrainerDayJson = PlatformJson;

// Wraps block objects in a document with the summary and the description that the Humango reader
// insists on. The blocks are pasted in as they are, so several need commas between them, and an
// empty string gives an empty block list.
QString humangoBlocks(const QString& zoneUnit, const QString& blocks) {
  return R"({"workout": {"summary": {"name": "H", "zone_unit": ")" + zoneUnit +
         R"(", "description": {}}, "blocks": [)" + blocks + "]}}";
}

TEST_F(HumangoJson, BlocksRepeatsCadenceAndZones) {
  ctx.makeRider(1, "Road", 250);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importHumangoJSON(exercise, "/w/h.sptx", 0, ctx.rider1(), fixture::kHumango),
            kImported);
  EXPECT_EQ(structureOf(exercise), fixture::kHumangoStructure);
  EXPECT_EQ(exercise.name, "Humango Tempo");
  // The summary's description is an object with "general" and "coach" texts; the general one is
  // expected here.
  EXPECT_EQ(exercise.description, "Tempo with cadence work");
  EXPECT_FALSE(exercise.ratioExercise);
  const TLeg& warmUp = *exercise.sequenceList[0]->legList[0];
  EXPECT_EQ(warmUp.position, "Z1: warmup");
  EXPECT_EQ(warmUp.comment, "Easy");
  const TLeg& work = *exercise.sequenceList[1]->legList[0];
  // The fixture gives a cadence range, and the leg holds its middle: 85 and 95 make 90.
  EXPECT_EQ(work.rpm, 90);
  EXPECT_EQ(work.position, "Z3: work");
  // Zone and type usually join as "zone: type". This step has "recovery" for both, and the word is
  // expected just once.
  EXPECT_EQ(exercise.sequenceList[1]->legList[1]->position, "recovery");
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 250);
  EXPECT_TRUE(ctx.errorTexts().isEmpty());
}

// Bounds in beats are stored as whole percent of the rider's maximum: 150 of 180 is 83.3, kept as
// 83, and 117 to 126 becomes 65 to 70. With a single bound, low or high, the value goes to bpmMin
// and bpmMax is -1.
TEST_F(HumangoJson, HeartRatesInBeatsBecomePercentOfTheMaximum) {
  ctx.makeRider(1, "Road", 250);  // maximum 180
  const struct {
    const char* range;
    int bpmMin;
    int bpmMax;
    // The leg's level ratio is a separate value and not a copy of the heart rate percent: 83
    // percent goes with 75, and 95 percent with 80.
    int levelRatio;
  } cases[] = {
      {R"({"low": 150})", 83, -1, 75},
      {R"({"high": 171})", 95, -1, 80},
      {R"({"low": 117, "high": 126})", 65, 70, 65},
  };
  for (const auto& c : cases) {
    TExercise& exercise = fresh();
    ASSERT_EQ(readers.importHumangoJSON(exercise, "/w/h.sptx", 0, ctx.rider1(),
                                        humangoBlocks("HEARTRATE", QString(R"({"measurement_unit": "second",
                                            "duration": 60, "target_range": %1})").arg(c.range))),
              kImported);
    const TLeg& leg = *exercise.sequenceList[0]->legList[0];
    EXPECT_EQ(leg.bpmMin, c.bpmMin) << c.range;
    EXPECT_EQ(leg.bpmMax, c.bpmMax) << c.range;
    EXPECT_EQ(leg.levelRatio, c.levelRatio) << c.range;
  }
}

// A block with an unknown measure costs only itself: the import still returns kImported, the next
// block becomes a leg, and the message is posted beside the success.
TEST_F(HumangoJson, UnknownMeasuresAreSkippedWithTheirMessage) {
  ctx.makeRider(1, "Road", 250);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importHumangoJSON(exercise, "/w/h.sptx", 0, ctx.rider1(), humangoBlocks("POWER", R"(
      {"measurement_unit": "calories", "duration": 50},
      {"measurement_unit": "distance", "duration": 300, "distance": 2000, "target_range": {"low": 250, "high": 250}})")),
            kImported);
  // The distance block carries both 300 and 2000, and its duration is what counts, in seconds. 250
  // W at an FTP of 250 is 100 percent, which is level L.
  EXPECT_EQ(structureOf(exercise), "300:250/L");
  // The whole list is compared, so a second message would fail too. The accent in "can´t" is part
  // of the expected text and is no plain apostrophe.
  EXPECT_EQ(ctx.errorTexts(),
            QStringList{"For this Humango-Training-File we can´t convert the following type into a "
                        "Zuduzi-Cycling-compatible info: durationType:calories in /w/h.sptx"});
}

// A document without Humango's marks fails silently, even one with a "workout" object of another
// shape. Once a summary or blocks are present, the failure is posted. The last row is cut off in
// mid-document and still gets a message, so recognition can't depend on a successful parse. Rows
// ending in "|" leave the detail after it open.
TEST_F(HumangoJson, FailuresAndTheirMessages) {
  ctx.makeRider(1, "Road", 250);
  const struct {
    // A QString and not a plain pointer, because some rows are built by humangoBlocks() and the
    // table has to own their text.
    QString doc;
    const char* message;  // nullptr: not this format, nothing posted
  } cases[] = {
      {R"({"plan": {}})", nullptr},
      {R"({"workout": {"name": "from another platform", "workout": []}})", nullptr},
      {"garbage", nullptr},
      {R"({"workout": {"summary": {"name": "x", "description": {}}}})",
       "Unknown Import-Format in /w/h.sptx|Humango-Workout has no structure to import"},
      {R"({"workout": {"blocks": []}})", "Unknown Import-Format in /w/h.sptx|'summary' is missing"},
      {R"({"workout": {"summary": {"name": "x"}, "blocks": []}})",
       "Unknown Import-Format in /w/h.sptx|'description' is missing"},
      {humangoBlocks("POWER", ""), "Error in file /w/h.sptx: no ERG/MRC/ZWO-Data found."},
      {humangoBlocks("POWER", R"({"measurement_unit": "second", "duration": "long"})"),
       "Unknown Import-Format in /w/h.sptx|"},
      {R"({"workout": {"summary": )", "Unknown Import-Format in /w/h.sptx|"},
  };
  for (const auto& c : cases) {
    // The rows share one context, and expectFailure() wants exactly one error text or none, so
    // messages of the row before must go first.
    ctx.clearInfos();
    TExercise& exercise = fresh();
    // The reader runs while the arguments are evaluated. The context goes in by reference, so the
    // helper sees the messages of this very call.
    expectFailure(ctx, readers.importHumangoJSON(exercise, "/w/h.sptx", 0, ctx.rider1(), c.doc), c.doc,
                  c.message);
  }
}

// ---- Xert ------------------------------------------------------------------------------------

TEST_F(XertJson, IntervalsWithStartAndEndPower) {
  ctx.makeRider(1, "Road", 250);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importXertJSON(exercise, "/w/x.sptx", 0, ctx.rider1(), fixture::kXert), kImported);
  EXPECT_EQ(structureOf(exercise), fixture::kXertStructure);
  EXPECT_EQ(exercise.name, "Xert Climb");
  EXPECT_EQ(exercise.description, "Sustained climbing");
  // Rating and focus joined by a hyphen; the flat document below has no rating and yields the
  // focus alone.
  EXPECT_EQ(exercise.comment, "Hard-Climber");
  EXPECT_EQ(exercise.sequenceList[0]->legList[1]->comment, "Climb");
  // The peak is 250 W, and a scale must lie above the peak, so 300 is expected and not 250.
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 300);
  // The intervals may also stand at the top of the document.
  TExercise& flat = fresh();
  // fresh() has let go of the first workout, so the reference "exercise" must not be used from
  // here on.
  ASSERT_EQ(readers.importXertJSON(flat, "/w/x.sptx", 0, ctx.rider1(), R"({"name": "Top", "focus": "Puncheur",
      "workout": [{"power_start": 300, "power_end": 200, "duration": 60.4}]})"),
            kImported);
  // The 60.4 s become 60. The level follows the starting power: 300 of 250 W is 120 percent, so
  // XL, while the mean of 250 W would give L.
  EXPECT_EQ(structureOf(flat), "60:300>200/XL");
  EXPECT_EQ(flat.comment, "Puncheur");
  EXPECT_EQ(flat.maxLevelRatioDisplay, 350);
}

// Without a "workout" key the reader stays silent. With the key but no intervals under it, it
// reports that no Xert data was found; a missing or unreadable field of an interval gives the
// import-format message instead.
TEST_F(XertJson, FailuresAndTheirMessages) {
  ctx.makeRider(1, "Road", 250);
  const struct {
    const char* doc;
    const char* message;
  } cases[] = {
      {R"({"name": "no intervals"})", nullptr},
      {R"({"workout": []})", "Error in file /w/x.sptx: No Xert-Json found."},
      {R"({"workout": {"name": "x"}})", "Error in file /w/x.sptx: No Xert-Json found."},
      {R"({"workout": [{"power_end": 100, "duration": 60}]})",
       "Unknown Import-Format in /w/x.sptx|'power_start' is missing"},
      {R"({"workout": [{"power_start": 100, "power_end": 100}]})",
       "Unknown Import-Format in /w/x.sptx|'duration' is missing"},
      {R"({"workout": [{"power_start": "much", "power_end": 100, "duration": 6}]})",
       "Unknown Import-Format in /w/x.sptx|"},
      {R"({"workout": [{"power_start": 1)", "Unknown Import-Format in /w/x.sptx|"},
  };
  for (const auto& c : cases) {
    ctx.clearInfos();
    TExercise& exercise = fresh();
    expectFailure(ctx, readers.importXertJSON(exercise, "/w/x.sptx", 0, ctx.rider1(), c.doc), c.doc,
                  c.message);
  }
}

// ---- TrainerDay ----------------------------------------------------------------------------

TEST_F(TrainerDayJson, SegmentsRampsCadenceTextsAndResistance) {
  ctx.makeRider(1, "Road", 250);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importTrainerDayJSON(exercise, "/w/td.sptx", 0, ctx.rider1(), fixture::kTrainerDay),
            kImported);
  // Segment lengths are minutes, so 2.5 becomes 150 s. Equal start and end values, or a null end,
  // make a steady leg.
  EXPECT_EQ(structureOf(exercise), fixture::kTrainerDayStructure);
  EXPECT_TRUE(exercise.ratioExercise);
  EXPECT_EQ(exercise.name, "TD Ramps");
  EXPECT_EQ(exercise.comment, "Sweet Spot");
  EXPECT_EQ(exercise.description, "Ramps and steady");
  EXPECT_EQ(exercise.author, "Coach");
  const TLeg& first = *exercise.sequenceList[0]->legList[0];
  EXPECT_EQ(first.rpm, 90);
  // The segment's own text and its list of further texts end up in one comment, joined by a colon.
  EXPECT_EQ(first.comment, "Spin up: Stand up");
  EXPECT_EQ(first.levelResistance, 5);
  // A null cadence reads as 0, and a segment too short to hold a resistance leaves -99 in the leg.
  EXPECT_EQ(exercise.sequenceList[0]->legList[1]->rpm, 0);
  EXPECT_EQ(exercise.sequenceList[0]->legList[2]->levelResistance, -99);
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 100);
}

// The same segment, 5 minutes from 70 to 80, is read under each heading. As heart rate percent the
// pair becomes the leg's bpm bounds and no ramp. With "title" and no metric it means watts, where
// 70 of 250 W is 28 percent and so XS. With "workoutName" it is percent of FTP, even if the metric
// says watts.
TEST_F(TrainerDayJson, MetricDecidesHowTargetsRead) {
  ctx.makeRider(1, "Road", 250);
  const struct {
    // The leading members of the document without braces; they take the place of %1 in front of
    // the segments.
    const char* head;
    bool ratio;
    bool bpmErg;
    const char* structure;
    int bpmMin;
    int bpmMax;
  } cases[] = {
      {R"("title": "T", "intensityMetric": "percentOfHr")", false, true, "300:70/XS", 70, 80},
      {R"("title": "T", "intensityMetric": "percentOfFtp")", true, false, "300:70>80/S", 0, 0},
      {R"("title": "T")", false, false, "300:70>80/XS", 0, 0},  // watts of an FTP of 250
      {R"("workoutName": "W")", true, false, "300:70>80/S", 0, 0},
      {R"("workoutName": "W", "intensityMetric": "watts")", true, false, "300:70>80/S", 0, 0},
  };
  for (const auto& c : cases) {
    TExercise& exercise = fresh();
    ASSERT_EQ(readers.importTrainerDayJSON(exercise, "/w/td.sptx", 0, ctx.rider1(),
                                           QString("{%1, \"segments\": [[5, 70, 80]]}").arg(c.head)),
              kImported)
        << c.head;
    EXPECT_EQ(exercise.ratioExercise, c.ratio) << c.head;
    EXPECT_EQ(exercise.bpmErg, c.bpmErg) << c.head;
    EXPECT_EQ(structureOf(exercise), c.structure) << c.head;
    EXPECT_EQ(exercise.sequenceList[0]->legList[0]->bpmMin, c.bpmMin) << c.head;
    EXPECT_EQ(exercise.sequenceList[0]->legList[0]->bpmMax, c.bpmMax) << c.head;
  }
}

// Only a document without segments fails silently. Field numbers in the messages count from 0, so
// [5] has its duration and lacks field 1, the target.
TEST_F(TrainerDayJson, FailuresAndTheirMessages) {
  ctx.makeRider(1, "Road", 250);
  const struct {
    const char* doc;
    const char* message;
  } cases[] = {
      {R"({"title": "no segments"})", nullptr},
      {R"({"title": "T", "segments": []})", "Error in file /w/td.sptx: no ERG/MRC/ZWO-Data found."},
      {R"({"title": "T", "segments": [[5]]})", "Unknown Import-Format in /w/td.sptx|segment field 1 is missing"},
      {R"({"title": "T", "segments": [["five", 50]]})", "Unknown Import-Format in /w/td.sptx|"},
      {R"({"title": "T", "segments": [5, 50]})", "Unknown Import-Format in /w/td.sptx|a segment is no list"},
      {R"({"title": "T", "segments": [[5, 50], [)", "Unknown Import-Format in /w/td.sptx|"},
  };
  for (const auto& c : cases) {
    ctx.clearInfos();
    TExercise& exercise = fresh();
    expectFailure(ctx, readers.importTrainerDayJSON(exercise, "/w/td.sptx", 0, ctx.rider1(), c.doc), c.doc,
                  c.message);
  }
}

}  // namespace
