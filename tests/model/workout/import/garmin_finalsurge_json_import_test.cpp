// Garmin and FinalSurge workout JSON: steps, repeats (nested ones unrolled),
// ramps, distances, speed and heart-rate targets, the library code, and the
// messages of steps that cannot be converted.

#include "platform_json_fixtures.h"

#include "foundation/translation.h"

namespace {

using GarminJson = PlatformJson;
using FinalSurgeJson = PlatformJson;

// One Garmin step in a workout of its own.
QString garminStep(const QString& members) {
  // The members go straight behind the type and its comma, so they must be at least one key with
  // its value, without outer braces. The QString operand makes the plus signs join texts instead
  // of adding to a char pointer.
  return R"({"workoutName": "One", "steps": [{"type": "WorkoutStep", )" + members + "}]}";
}
// FinalSurge marks a ramp by the step's own type, where Garmin uses targetProgressionType, so the
// type can be handed in. "WorkoutRampStep" is the other one used here.
QString finalSurgeStep(const QString& members, const QString& type = "WorkoutStep") {
  return R"({"workoutName": "One", "steps": [{"type": ")" + type + "\", " + members + "}]}";
}

// The whole path on one full document: legs, texts, heart-rate limits and the requests left in the
// reader's record. The tests below take single conversions apart, so a failure only here points to
// how steps work together.
TEST_F(GarminJson, StepsRepeatsDistanceAndHeartRate) {
  // Percent targets and leg levels are measured against this value, so the expected structure
  // holds for 200 W only.
  ctx.makeRider(1, "Road", 200);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importGarminJSON(exercise, "/w/g.sptx", 0, ctx.rider1(), fixture::kGarmin),
            kImported);
  EXPECT_EQ(structureOf(exercise), fixture::kGarminStructure);
  EXPECT_EQ(exercise.name, "Garmin Sweet Spot");
  EXPECT_EQ(exercise.description, "Two blocks of sweet spot");
  EXPECT_EQ(exercise.filename, "/w/g.sptx");
  const TLeg& warmUp = *exercise.sequenceList[0]->legList[0];
  EXPECT_EQ(warmUp.rpm, 90);  // 90.5 rounds to the even 90
  EXPECT_EQ(warmUp.position, "WARMUP");
  EXPECT_EQ(warmUp.comment, "Easy spin");
  // A description holding key texts stays a description.
  EXPECT_EQ(exercise.sequenceList[1]->legList[0]->comment, R"(Hard "steps":[{"type":"WorkoutStep")");
  const TLeg& coolDown = *exercise.sequenceList[2]->legList[1];
  EXPECT_EQ(coolDown.bpmMin, 70);  // 126 of 180 bpm
  EXPECT_EQ(coolDown.bpmMax, 70);
  EXPECT_TRUE(exercise.bpmErg);
  EXPECT_TRUE(exercise.ratioExercise);  // set by the heart-rate step
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 250);
  EXPECT_EQ(readers.record().requests.simpleExercise, false);
  EXPECT_TRUE(readers.record().requests.offerMedia);
  // A workout that converts completely posts no error. Without this check a step reported as
  // unconvertible could pass unnoticed beside a correct structure.
  EXPECT_TRUE(ctx.errorTexts().isEmpty());
}

// Each case is one step and the leg it must become. For the 200 W rider 75 percent gives 150 W,
// and an open step gives 1800 s at 110 W, which is 55 percent. 36 km/h is 10 m/s, so both speeds
// end at 249 W. In the other direction 2000 m at 250 W take 200 s, again about 10 m/s, and a mile
// of 1609 m takes 161 s.
TEST_F(GarminJson, TargetConversions) {
  const struct {
    const char* sport;
    const char* members;
    // Seconds, a colon, the watts or seconds per kilometre, a slash and the level; a ramp has >
    // between its two ends. An empty text stands for a workout that must be refused.
    const char* structure;
  } cases[] = {
      {"Road", R"("durationType": "TIME", "durationValue": 60, "targetType": "POWER", "targetValue": 75, "targetValueType": "PERCENT")",
       "60:150/S"},
      {"Road", R"("durationType": "OPEN", "targetType": "OPEN")", "1800:110/XS"},
      // Speeds become the watts the road rider's model needs: m/s, miles and
      // kilometres per hour.
      {"Road", R"("durationType": "TIME", "durationValue": 60, "targetType": "SPEED", "targetValue": 10)",
       "60:249/XXL"},
      {"Road", R"("durationType": "TIME", "durationValue": 60, "targetType": "SPEED", "targetValue": 20, "targetValueType": "MILE")",
       "60:183/L"},
      {"Road", R"("durationType": "TIME", "durationValue": 60, "targetType": "SPEED", "targetValue": 36, "targetValueType": "KILOMETER")",
       "60:249/XXL"},
      {"Road", R"("durationType": "TIME", "durationValue": 60, "targetType": "POWER", "targetProgressionType": "RAMP", "targetValueLow": 100, "targetValueHigh": 200)",
       "60:100>200/XS"},
      {"Road", R"("durationType": "DISTANCE", "durationValue": 1, "durationValueType": "MILE", "targetType": "POWER", "targetValue": 250)",
       "161:250/XXL"},
      {"Road", R"("durationType": "DISTANCE", "durationValue": 2000, "targetType": "POWER", "targetValue": 250)",
       "200:250/XXL"},
      // A ramp measured by distance has no duration and is left out.
      {"Road", R"("durationType": "DISTANCE", "durationValue": 2000, "targetType": "POWER", "targetProgressionType": "RAMP", "targetValueLow": 100, "targetValueHigh": 200)",
       ""},
      // Runners: seconds per kilometre from the step speed.
      {"Run", R"("durationType": "DISTANCE", "durationValue": 5, "durationValueType": "KILOMETER", "targetType": "OPEN", "extraValueSpeed": 4)",
       "1250:250/XL"},
      {"Run", R"("durationType": "TIME", "durationValue": 600, "targetType": "POWER", "targetValue": 300, "extraValueSpeed": 4)",
       "600:250/XL"},
      {"Run", R"("durationType": "TIME", "durationValue": 600, "targetType": "POWER", "targetValue": 300, "extraValueSpeed": 0)",
       "600:300/L"},
  };
  // The runner's numbers: 5 km at 4 m/s are 5000 / 4 = 1250 s, and one kilometre takes 1000 / 4 =
  // 250 s. A step speed of 0 gives no pace to divide by, and the leg comes out at 300.
  for (const auto& c : cases) {
    // Rider 1 changes sport from case to case, so each case gets a context and readers of its own
    // instead of those of the fixture.
    TFakeImportContext window;
    // The last number is read by sport: watts for the road rider, seconds per kilometre for the
    // runner. Against his 300 a pace of 250 is faster and gives XL, while 300 itself gives L.
    window.makeRider(1, c.sport, c.sport == QString("Run") ? 300 : 200);
    TPlatformJsonReaders own(window);
    // The record belongs to the readers, which need the window first, so the two can only be
    // connected once both exist.
    window.watched = &own.record();
    TExercise& exercise = window.newExercise();
    const int result = own.importGarminJSON(exercise, "/w/g.sptx", 0, window.rider1(),
                                            garminStep(c.members));
    // The ramp measured by distance is the workout's only step. Once it is left out no leg
    // remains, and the import fails instead of giving an empty workout.
    if (QString(c.structure).isEmpty()) {
      EXPECT_EQ(result, kImportFailed) << c.members;
      continue;
    }
    ASSERT_EQ(result, kImported) << c.members;
    EXPECT_EQ(structureOf(*window.exercise()), c.structure) << c.members;
  }
}

// One step that cannot be converted refuses the whole workout, even after a good one: the third
// case starts with a valid step of 60 s and still fails at the repeat.
TEST_F(GarminJson, UnconvertibleTypesRefuseTheWorkoutWithTheirMessage) {
  // The texts are compared as a whole, so the acute accent in can´t, which is no apostrophe, and
  // the blank at the end both count.
  const QString text =
      "For this Garmin-Training-File we can´t convert the following type into a "
      "Zuduzi-Cycling-compatible info: ";
  const struct {
    QString doc;
    QString message;
  } cases[] = {
      {garminStep(R"("durationType": "CALORIES", "durationValue": 60, "targetType": "OPEN")"),
       text + "durationType:CALORIES in /w/g.sptx"},
      {garminStep(R"("durationType": "TIME", "durationValue": 60, "targetType": "CADENCE")"),
       text + "targetType:CADENCE in /w/g.sptx"},
      {R"({"workoutName": "R", "steps": [
          {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 60, "targetType": "OPEN"},
          {"type": "WorkoutRepeatStep", "repeatType": "REPEAT_UNTIL_TIME", "repeatValue": 600, "steps": []}]})",
       text + "repeatType:REPEAT_UNTIL_TIME in /w/g.sptx"},
  };
  ctx.makeRider(1, "Road", 200);
  for (const auto& c : cases) {
    // Both modes must refuse the workout, but only mode 0 posts the message; mode 2 fails
    // silently.
    for (int mode : {0, 2}) {
      // Messages pile up in the context, so they are cleared for each run. Otherwise the text
      // posted in mode 0 would still be there when mode 2 expects none.
      ctx.clearInfos();
      TExercise& exercise = fresh();
      EXPECT_EQ(readers.importGarminJSON(exercise, "/w/g.sptx", mode, ctx.rider1(), c.doc),
                kImportFailed);
      EXPECT_EQ(ctx.errorTexts(), mode == 0 ? QStringList{c.message} : QStringList{}) << c.doc;
    }
  }
}

// Two kinds of failure are kept apart. A document that is not recognised as Garmin's gives no
// message at all, while one that is recognised but broken, empty or too long to ride gives its
// error. Key names inside a description do not make a document a Garmin one, even with WorkoutStep
// beside them.
TEST_F(GarminJson, RecognitionAndBrokenDocuments) {
  ctx.makeRider(1, "Road", 200);
  const struct {
    const char* doc;
    const char* message;  // start of the message; nullptr: not this format, nothing posted
  } cases[] = {
      {R"({"name": "other"})", nullptr},
      {R"({"description": "\"workoutName\": \"x\", WorkoutStep"})", nullptr},
      {"no json at all", nullptr},
      {R"({"workoutName": "Broken", "steps": [)", "Unknown Import-Format in /w/g.sptx|"},
      {R"({"workoutName": "Empty", "steps": []})", "Error in file /w/g.sptx: no ERG/MRC/ZWO-Data found."},
      {R"({"workoutName": "Bad", "steps": [{"type": "WorkoutStep", "durationType": "TIME", "durationValue": "ten"}]})",
       "Unknown Import-Format in /w/g.sptx|"},
      // A distance at 0 W is ridden at next to no speed: too long to ride.
      {R"({"workoutName": "Zero", "steps": [{"type": "WorkoutStep", "durationType": "DISTANCE", "durationValue": 100, "targetType": "POWER", "targetValue": 0}]})",
       "Unknown Import-Format in /w/g.sptx|a leg of "},
  };
  for (const auto& c : cases) {
    ctx.clearInfos();
    TExercise& exercise = fresh();
    // Emptied before each run, so that a resetSkipState found afterwards was set by this document
    // and not by an earlier one.
    readers.record().requests = {};
    // The import is an argument and so has finished, with its messages posted, before
    // expectFailure starts to compare them.
    expectFailure(ctx, readers.importGarminJSON(exercise, "/w/g.sptx", 0, ctx.rider1(), c.doc), c.doc,
                  c.message);
    // A document of another format leaves the window's state alone.
    if (!c.message) {
      EXPECT_FALSE(readers.record().requests.resetSkipState) << c.doc;
    }
  }
}

TEST_F(GarminJson, UnknownStepTypesAreSkipped) {
  ctx.makeRider(1, "Road", 200);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importGarminJSON(exercise, "/w/g.sptx", 0, ctx.rider1(), R"({"workoutName": "U", "steps": [
      {"type": "WorkoutNote", "text": "hello"},
      {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 60, "targetType": "POWER", "targetValue": 100},
      {"stepOrder": 3},
      {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 0, "targetType": "OPEN"}]})"),
            kImported);
  // One of four entries is left. The note and the entry without a type are passed over without
  // failing the workout, and the step of 0 s adds no leg.
  EXPECT_EQ(structureOf(exercise), "60:100/XS");
}

// The code stands between "[CODE:" and "]" within the workout name, with other text before and
// after it. It must match a row of the library, which the map provides here for "abc".
TEST_F(GarminJson, ALibraryCodeOpensTheLibraryWorkout) {
  ctx.makeRider(1, "Road", 200);
  ctx.libraryRowsByCode["abc"] = 1;
  TExercise& exercise = fresh();
  const int result = readers.importGarminJSON(exercise, "/w/g.sptx", 0, ctx.rider1(),
      R"({"workoutName": "Tempo [CODE:abc] x", "steps": [{"type": "WorkoutStep", "durationType": "OPEN", "targetType": "OPEN"}]})");
  // A result of its own, different from kImported: the caller learns that the library workout is
  // to be opened. The open step in the document would convert, yet no display is prepared for it.
  EXPECT_EQ(result, kOpenedByCode);
  EXPECT_EQ(readers.record().libraryCode, "abc");
  EXPECT_TRUE(readers.record().openByCode);
  EXPECT_FALSE(readers.record().requests.prepareDisplay);
}

// ---- FinalSurge ----------------------------------------------------------------------------

TEST_F(FinalSurgeJson, StepsNestedRepeatsHeartRateAndRamp) {
  ctx.makeRider(1, "Road", 200);
  TExercise& exercise = fresh();
  ASSERT_EQ(readers.importFinalSurgeJSON(exercise, "/w/fs.sptx", 0, ctx.rider1(), fixture::kFinalSurge),
            kImported);
  EXPECT_EQ(structureOf(exercise), fixture::kFinalSurgeStructure);
  EXPECT_EQ(exercise.name, "FS Over-Unders");
  EXPECT_EQ(exercise.description, "Over-under intervals");
  const TLeg& warmUp = *exercise.sequenceList[0]->legList[0];
  EXPECT_EQ(warmUp.rpm, 90);
  EXPECT_EQ(warmUp.comment, "Warm up");
  EXPECT_EQ(warmUp.position, "WARMUP");
  // The third leg of the second sequence lies inside the unrolled repeats, so its position also
  // shows that the text is carried into them.
  const TLeg& under = *exercise.sequenceList[1]->legList[2];
  EXPECT_EQ(under.position, "seated");
  // Two neighbouring legs must be separate objects. If unrolling shared one leg between places,
  // changing one of them later would change the other too.
  EXPECT_NE(&under, exercise.sequenceList[1]->legList[1].get());
  // The heart-rate step keeps its values without a secondary target.
  const TLeg& heart = *exercise.sequenceList[2]->legList[0];
  EXPECT_EQ(heart.bpmMin, 80);
  EXPECT_EQ(heart.bpmMax, 80);
  EXPECT_TRUE(exercise.bpmErg);
  // Unlike the Garmin heart-rate step, the one here leaves the ratio flag unset, although bpmErg
  // is set by both.
  EXPECT_FALSE(exercise.ratioExercise);
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 250);
}

// The secondary target sets limits beside the watts and leaves them alone: heart rates of 126 and
// 144 become 70 and 80 percent of 180, and a cadence of 88.6 rounds to 89. Ramps convert each end
// by itself, so 80 to 100 percent of 200 W gives 160>200, and 5 to 10 m/s gives 42>249.
TEST_F(FinalSurgeJson, TargetsSecondaryTargetsAndDistances) {
  const struct {
    QString doc;
    const char* structure;
    // Here and in the two fields below, 0 means that the step names no such secondary target.
    int rpm;
    int bpmMin;
    int bpmMax;
  } cases[] = {
      {finalSurgeStep(R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "POWER", "primaryTargetValue": 200,
          "secondaryTargetType": "HEART_RATE", "secondaryTargetValueLow": 126, "secondaryTargetValueHigh": 144)"),
       "60:200/L", 0, 70, 80},
      {finalSurgeStep(R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "POWER", "primaryTargetValue": 200,
          "secondaryTargetType": "CADENCE", "secondaryTargetValue": 88.6)"),
       "60:200/L", 89, 0, 0},
      {finalSurgeStep(R"("durationType": "DISTANCE", "durationValue": 2, "durationValueType": "KILOMETER",
          "primaryTargetType": "POWER", "primaryTargetValue": 250)"),
       "200:250/XXL", 0, 0, 0},
      {finalSurgeStep(R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "SPEED",
          "primaryTargetValueLow": 5, "primaryTargetValueHigh": 10, "primaryTargetValueType": "METER")", "WorkoutRampStep"),
       "60:42>249/XS", 0, 0, 0},
      {finalSurgeStep(R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "POWER",
          "primaryTargetValueLow": 80, "primaryTargetValueHigh": 100, "primaryTargetValueType": "PERCENT")", "WorkoutRampStep"),
       "60:160>200/M", 0, 0, 0},
      {finalSurgeStep(R"("durationType": "OPEN", "primaryTargetType": "OPEN")"), "1800:110/XS", 0, 0, 0},
  };
  ctx.makeRider(1, "Road", 200);
  for (const auto& c : cases) {
    TExercise& exercise = fresh();
    ASSERT_EQ(readers.importFinalSurgeJSON(exercise, "/w/fs.sptx", 0, ctx.rider1(), c.doc), kImported)
        << c.doc;
    EXPECT_EQ(structureOf(exercise), c.structure) << c.doc;
    // Each document holds one step, so the first leg of the first sequence is all there is to
    // check.
    const TLeg& leg = *exercise.sequenceList[0]->legList[0];
    EXPECT_EQ(leg.rpm, c.rpm) << c.doc;
    EXPECT_EQ(leg.bpmMin, c.bpmMin) << c.doc;
    EXPECT_EQ(leg.bpmMax, c.bpmMax) << c.doc;
  }
}

TEST_F(FinalSurgeJson, ARampHoldingStepsRepeatsThemAndRampsAfter) {
  ctx.makeRider(1, "Road", 200);
  TExercise& exercise = fresh();
  // Each round of the ramp first rides the steps it holds and then the ramp itself, 30 s and 120
  // s, twice. The null repeatValue counts as one round and is no error. In all that is 60 + 2 *
  // 150 + 45 = 405 s.
  ASSERT_EQ(readers.importFinalSurgeJSON(exercise, "/w/fs.sptx", 0, ctx.rider1(), R"({"workoutName": "R", "steps": [
      {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 60, "primaryTargetType": "POWER", "primaryTargetValue": 100},
      {"type": "WorkoutRampStep", "repeatValue": 2, "durationType": "TIME", "durationValue": 120,
       "primaryTargetType": "POWER", "primaryTargetValueLow": 100, "primaryTargetValueHigh": 150, "steps": [
        {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 30, "primaryTargetType": "POWER", "primaryTargetValue": 300}]},
      {"type": "WorkoutRepeatStep", "repeatValue": null, "steps": [
        {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 45, "primaryTargetType": "POWER", "primaryTargetValue": 90}]}]})"),
            kImported);
  // A single round stays in the current sequence.
  EXPECT_EQ(structureOf(exercise), "60:100/XS | 30:300/XXL 120:100>150/XS x2 | 45:90/XS");
}

// The refused target is reported as targetType although its key in the document is
// primaryTargetType. A workout without steps is reported with the whole document in the message,
// where the Garmin reader names the file.
TEST_F(FinalSurgeJson, FailuresAndTheirMessages) {
  const QString text =
      "For this FinalSurge-Training-File we can´t convert the following type into a "
      "Zuduzi-Cycling-compatible info: ";
  // Kept in a variable because the posted message and the log line both quote the document
  // character by character.
  const QString empty = R"({"workoutName": "E", "steps": []})";
  const struct {
    QString doc;
    QString message;
  } cases[] = {
      {finalSurgeStep(R"("durationType": "CALORIES", "durationValue": 60)"),
       text + "durationType:CALORIES in /w/fs.sptx"},
      {finalSurgeStep(R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "PACE")"),
       text + "targetType:PACE in /w/fs.sptx"},
      {empty, "Error in JSON-Structure: " + empty + ": no ERG/MRC/ZWO-Data found."},
  };
  // Opened before the loop so that it covers all the imports; the line looked for at the end comes
  // from the last case.
  TLogCapture log;
  ctx.makeRider(1, "Road", 200);
  for (const auto& c : cases) {
    ctx.clearInfos();
    TExercise& exercise = fresh();
    EXPECT_EQ(readers.importFinalSurgeJSON(exercise, "/w/fs.sptx", 0, ctx.rider1(), c.doc), kImportFailed);
    EXPECT_EQ(ctx.errorTexts(), QStringList{c.message}) << c.doc;
  }
  EXPECT_TRUE(log.contains("Error in json " + empty));
}

TEST_F(FinalSurgeJson, ReadByTheGarminReaderItIsLeftAlone) {
  ctx.makeRider(1, "Road", 200);
  TExercise& exercise = fresh();
  EXPECT_EQ(readers.importGarminJSON(exercise, "/w/fs.sptx", 0, ctx.rider1(), fixture::kFinalSurge),
            kImportFailed);
  // Checks everything posted and not just the errors: a document meant for another reader must not
  // produce a notice of any kind.
  EXPECT_TRUE(ctx.posted().empty());
}

}  // namespace

namespace {

// The refusals name their own text numbers: a language file shows the texts
// of these numbers, so an English text with the wrong number shows something
// unrelated there. In show-ids mode every look-up gives its number.
TEST_F(GarminJson, RefusalsUseTheirOwnTextNumbers) {
  // The directory is new and empty, so neither of the two names passed to init below belongs to a
  // real file. The first one switches on the show-ids mode, which is confirmed before anything is
  // imported.
  QTemporaryDir languages;
  translation::init(languages.filePath("Spindora.lang.XX"));
  ASSERT_TRUE(translation::showIds());
  ctx.makeRider(1, "Road", 200);
  const QString calories = R"("durationType": "CALORIES", "durationValue": 60)";
  // The three imports run without clearing the messages between them, so the error texts stand in
  // the order of the calls: Garmin, FinalSurge, Humango.
  TExercise& garmin = fresh();
  readers.importGarminJSON(garmin, "/w/g.sptx", 0, ctx.rider1(), garminStep(calories));
  TExercise& finalSurge = fresh();
  readers.importFinalSurgeJSON(finalSurge, "/w/fs.sptx", 0, ctx.rider1(), finalSurgeStep(calories));
  TExercise& humango = fresh();
  readers.importHumangoJSON(humango, "/w/h.sptx", 0, ctx.rider1(), R"({"workout": {"summary": {"name": "H", "zone_unit": "POWER", "description": {}}, "blocks": [
      {"measurement_unit": "calories", "duration": 50},
      {"measurement_unit": "second", "duration": 60, "target_range": {"low": 250, "high": 250}}]}})");
  // Set back before the next ASSERT, because a failing ASSERT leaves the test at once and would
  // carry the show-ids mode into the tests that follow.
  translation::init(languages.filePath("missing"));  // back to the English defaults
  // Must be an ASSERT: the lines below index the list, which is only valid with three entries.
  ASSERT_EQ(ctx.errorTexts().size(), 3) << ctx.errorTexts().join("; ");
  EXPECT_EQ(ctx.errorTexts()[0], "2254 durationType:CALORIES in /w/g.sptx");
  EXPECT_EQ(ctx.errorTexts()[1], "2688 durationType:CALORIES in /w/fs.sptx");
  // Only the start is compared for Humango. Its refused measurement_unit is reported as
  // durationType, in the document's own small letters.
  EXPECT_TRUE(ctx.errorTexts()[2].startsWith("2689 durationType:calories in /w/h.sptx")) << ctx.errorTexts()[2];
}

}  // namespace
