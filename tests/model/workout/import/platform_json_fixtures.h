/*
 * Supplies the platform reader tests with sample documents, the leg structures expected from them
 * and a common test class. A test makes its riders, takes an empty workout from fresh(), hands it
 * to a reader with one of the documents, and compares structureOf() of the result with the
 * matching structure string. Documents and strings belong together: a change to a duration, target
 * or repeat in one needs the same change in the other. Watts and levels in the strings also depend
 * on the rider's FTP, so a test has to create the rider with the FTP its document is meant for.
 * Failed imports go through expectFailure(), which reads the messages from the same context that
 * the readers write for.
 */
#pragma once
// Small workouts shaped like each platform's real JSON, the times of the
// riders' speed model, and the set-up the platform reader tests share.

#include "import_test_support.h"
#include "model/workout/import/platform_json_readers.h"
#include "model/workout/import/workout_importer.h"

#include "foundation/integer_utils.h"

#include <memory>

// Seconds a road rider (75 kg, 1.80 m) with ftp takes for km with watts:
// the readers' speed model on the flat at sea level.
inline int roadSeconds(int ftp, double km, int watts) {
  // Weight goes in as tenths of a kilogram and height as millimetres, so 75 kg and 1.80 m are 750
  // and 1800.
  const TMySpeedCalculator model = speedCalculatorFor({750, 1800, true, false, false, ftp});
  // Kilometres over km/h give hours, and 3600 turns them into seconds: 5 km at 36 km/h would take
  // 500 s. The speed is asked for at a cadence of 80.
  return TIntegerUtils::roundEven(km * 3600.0 / model.getSpeedForWattRPM(watts, 80));
}

// GoogleTest builds a new object for each test, so context, readers and folder start afresh and no
// messages or riders carry over.
class PlatformJson : public ::testing::Test {
protected:
  void SetUp() override {
    // Lets the context look at the record the readers fill; expectFailure() depends on it for the
    // posted messages.
    ctx.watched = &readers.record();
    // A fixed import date keeps results independent of the day the tests run.
    ctx.importDate = TDateTimeUtils::encodeDate(2026, 3, 14);
  }
  // A new empty current workout, as the dispatcher hands the readers.
  TExercise& fresh() {
    // The old workout goes before the new one is made, so a reference from an earlier call must
    // not be used after this.
    ctx.freeExercise();
    return ctx.newExercise();
  }
  QString file(const QString& name, const QString& text) { return writeText(dir, name, text); }

  QTemporaryDir dir;
  TFakeImportContext ctx;
  // Declared after ctx because it is built from it: members are constructed in this order and
  // destroyed in reverse, so the context outlives the readers.
  TPlatformJsonReaders readers{ctx};
};

// A failed import: -1, and nothing posted for a document that is not of the
// format (message nullptr), else one error message that starts with message.
inline void expectFailure(const TFakeImportContext& window, int result, const QString& doc,
                          const char* message) {
  // Not fatal, so the messages are still checked when the result is wrong.
  EXPECT_EQ(result, kImportFailed) << doc;
  if (!message) {
    // Looks at all posted messages and not just the errors, so a hint or warning would fail as
    // well.
    EXPECT_TRUE(window.posted().empty()) << doc;
    return;
  }
  // Has to be fatal, since the next line reads the first element. It leaves only this helper; the
  // calling loop goes on with its next row.
  ASSERT_EQ(window.errorTexts().size(), 1) << doc;
  // Only the start is compared, which lets a row leave out text from the JSON parser.
  EXPECT_TRUE(window.errorTexts()[0].startsWith(message)) << window.errorTexts()[0];
}

namespace fixture {

// TrainingPeaks structure of a bike workout: warm-up ramp, 3 repetitions of
// two steps, a kilometre at FTP and a flat cool-down.
inline const char* const kTrainingPeaksBike = R"({
  "Title": "Sweet Spot Builder",
  "Type": "Bike",
  "Structure": [
    {"IntensityClass": "WarmUp", "Name": "Warm up", "Type": "Step",
     "Length": {"Unit": "Second", "Value": 600},
     "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 50, "MinValue": 40, "MaxValue": 60},
     "CadenceTarget": {"Unit": "rpm", "MinValue": 85, "MaxValue": 95}},
    {"IntensityClass": "Active", "Type": "Repetition",
     "Length": {"Unit": "Repetition", "Value": 3},
     "Steps": [
       {"IntensityClass": "Active", "Name": "Sweet spot", "Length": {"Unit": "Second", "Value": 480},
        "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 90, "MinValue": 88, "MaxValue": 92},
        "Notes": "Stay seated\\nsmooth"},
       {"IntensityClass": "Rest", "Length": {"Unit": "Second", "Value": 120},
        "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 55}}
     ]},
    {"IntensityClass": "Active", "Name": "Tempo km", "Type": "Step",
     "Length": {"Unit": "Meter", "Value": 1000},
     "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 100}},
    {"IntensityClass": "CoolDown", "Name": "Cool Down", "Type": "Step",
     "Length": {"Unit": "Second", "Value": 300},
     "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 50}}
  ]
})";
// The warm-up climbs from its minimum to its maximum, 40 to 60. The cool-down names only 50 and is
// expected to fall from 60 to 40; its level XS fits the 50, as 60 alone would be S. The 1000 m
// become a leg of 100 s, which is 36 km/h.
inline const char* const kTrainingPeaksBikeStructure =
    "600:40>60/XS | 480:90/M 120:55/XS x3 | 100:100/L | 300:60>40/XS";

// intervals.icu workout document: warm-up ramp, 3 reps, two plain steps.
inline const char* const kIntervals = R"({
  "description": "Threshold session",
  "target": "POWER",
  "sportSettings": {"id": "Threshold 3x8", "types": ["Ride", "VirtualRide"]},
  "steps": [
    {"duration": 600, "ramp": true, "warmup": true, "text": "Warm up",
     "power": {"units": "%ftp", "start": 50, "end": 75}},
    {"reps": 3, "text": "3x", "steps": [
      {"duration": 480, "power": {"units": "%ftp", "value": 95}, "cadence": {"start": 90, "end": 100}},
      {"duration": 240, "power": {"units": "%ftp", "value": 55}}
    ]},
    {"duration": 300, "power": {"units": "%ftp", "start": 60, "end": 70}, "hr": {"value": 70}},
    {"duration": 300, "cooldown": true, "power": {"units": "%ftp", "value": 45}}
  ]
})";
// Only the step marked as a ramp keeps both ends. The later one from 60 to 70 has no such mark and
// becomes a steady 65, its middle. The ramp's XS goes with its start of 50, since the middle of
// 62.5 would be S.
inline const char* const kIntervalsStructure = "600:50>75/XS | 480:95/L 240:55/XS x3 | 300:65/S 300:45/XS";

// Garmin training-interface workout (rider FTP 200).
inline const char* const kGarmin = R"({
  "workoutId": 12345, "ownerId": 678, "workoutName": "Garmin Sweet Spot",
  "description": "Two blocks of sweet spot", "sport": "CYCLING",
  "steps": [
    {"type": "WorkoutStep", "stepId": 1, "stepOrder": 1, "intensity": "WARMUP",
     "description": "Easy spin", "durationType": "TIME", "durationValue": 600,
     "durationValueType": null, "targetType": "POWER", "targetValue": null,
     "targetValueLow": 50, "targetValueHigh": 75, "targetValueType": "PERCENT",
     "extraValueCadence": 90.5},
    {"type": "WorkoutRepeatStep", "stepId": 2, "stepOrder": 2,
     "repeatType": "REPEAT_UNTIL_STEPS_CMPLT", "repeatValue": 4, "steps": [
      {"type": "WorkoutStep", "stepId": 3, "stepOrder": 3, "intensity": "INTERVAL",
       "description": "Hard \"steps\":[{\"type\":\"WorkoutStep\"", "durationType": "TIME",
       "durationValue": 300, "targetType": "POWER", "targetValue": 75, "targetValueType": "PERCENT"},
      {"type": "WorkoutStep", "stepId": 4, "stepOrder": 4, "intensity": "RECOVERY",
       "durationType": "TIME", "durationValue": 120, "targetType": "OPEN"}
    ]},
    {"type": "WorkoutStep", "stepId": 5, "stepOrder": 5, "intensity": "ACTIVE",
     "durationType": "DISTANCE", "durationValue": 5, "durationValueType": "KILOMETER",
     "targetType": "POWER", "targetValue": 200},
    {"type": "WorkoutStep", "stepId": 6, "stepOrder": 6, "intensity": "COOLDOWN",
     "durationType": "OPEN", "targetType": "HEART_RATE", "targetValue": 126}
  ]
})";
// The road rider's model rides the 5 km at 200 W in 541 s.
inline const char* const kGarminStructure =
    "600:100>150/XS | 300:150/S 120:110/XS x4 | 541:200/L 1800:70/XS";

// FinalSurge workout (rider FTP 200) with a nested repeat and a ramp step.
inline const char* const kFinalSurge = R"({
  "workoutName": "FS Over-Unders", "description": "Over-under intervals",
  "steps": [
    {"type": "WorkoutStep", "intensity": "WARMUP", "title": "Warm up", "durationType": "TIME",
     "durationValue": 600, "primaryTargetType": "POWER", "primaryTargetValueType": "PERCENT",
     "primaryTargetValue": null, "primaryTargetValueLow": 50, "primaryTargetValueHigh": 60,
     "secondaryTargetType": "CADENCE", "secondaryTargetValueLow": 85, "secondaryTargetValueHigh": 95},
    {"type": "WorkoutRepeatStep", "repeatValue": 3, "steps": [
      {"type": "WorkoutStep", "intensity": "ACTIVE", "title": "Over", "durationType": "TIME",
       "durationValue": 120, "primaryTargetType": "POWER", "primaryTargetValue": 105,
       "primaryTargetValueType": "PERCENT"},
      {"type": "WorkoutRepeatStep", "repeatValue": 2, "steps": [
        {"type": "WorkoutStep", "title": "Under", "comment": "seated", "durationType": "TIME",
         "durationValue": 60, "primaryTargetType": "POWER", "primaryTargetValue": 180}
      ]}
    ]},
    {"type": "WorkoutStep", "title": "Steady HR", "durationType": "TIME", "durationValue": 600,
     "primaryTargetType": "HEART_RATE", "primaryTargetValue": 144},
    {"type": "WorkoutRampStep", "title": "Ramp down", "durationType": "TIME", "durationValue": 300,
     "primaryTargetType": "POWER", "primaryTargetValueStart": 150, "primaryTargetValueFinish": 100}
  ]
})";
// At an FTP of 200, 50 to 60 percent is a steady 110 W and 105 percent is 210 W, while the 180 has
// no percent type and is taken as watts. A sequence has just one loop count, so the inner repeat
// of 2 is written out as two equal legs within the outer x3.
inline const char* const kFinalSurgeStructure =
    "600:110/XS | 120:210/L 60:180/M 60:180/M x3 | 600:75/XS 300:150>100/S";

// Humango workout (rider FTP 250) with a repeat block.
inline const char* const kHumango = R"({
  "workout": {
    "id": "hg-1",
    "summary": {"name": "Humango Tempo", "zone_unit": "POWER", "sport": "cycling",
                "description": {"general": "Tempo with cadence work", "coach": "Keep it smooth"}},
    "blocks": [
      {"type": "warmup", "measurement_unit": "second", "duration": 600, "description": "Easy",
       "zone_target": {"zone": "Z1"}, "target_range": {"low": 120, "high": 150}},
      {"repeat": 3, "blocks": [
        {"type": "work", "measurement_unit": "second", "duration": 300, "description": "Tempo",
         "zone_target": {"zone": "Z3"}, "cadence_min": 85, "cadence_max": 95,
         "target_range": {"low": 200, "high": 240}},
        {"type": "recovery", "measurement_unit": "second", "duration": 120,
         "zone_target": {"zone": "recovery"}, "target_range": {"low": 130}}
      ]},
      {"type": "cooldown", "measurement_unit": "open", "zone_target": {"zone": "Z1"},
       "target_range": {"high": 125}}
    ]
  }
})";
// A full range gives its middle, 120 and 150 making 135 W, or 54 percent of 250 and so XS. A lone
// low or high value is taken as it stands. The open cool-down has no duration and gets 1800 s.
inline const char* const kHumangoStructure = "600:135/XS | 300:220/M 120:130/XS x3 | 1800:125/XS";

// Xert workout download (rider FTP 250); the last interval ends in its duration.
inline const char* const kXert = R"({
  "success": true,
  "workout": {
    "_id": "5f1", "name": "Xert Climb", "description": "Sustained climbing",
    "rating": "Hard", "focus": "Climber",
    "workout": [
      {"_id": "a", "name": "Warm-up", "power_start": 125, "power_end": 200, "duration": 600, "sequence": 1},
      {"_id": "b", "name": "Climb", "power_start": 250, "power_end": 250, "duration": 1200, "sequence": 2},
      {"_id": "c", "name": "Cool-down", "power_start": 150, "power_end": 100, "duration": 300}
    ]
  }
})";
// Levels follow the starting power at an FTP of 250: 125 W is 50 percent, so XS, and 150 W is 60
// percent, so S. Equal start and end leave out the ">" part.
inline const char* const kXertStructure = "600:125>200/XS 1200:250/L 300:150>100/S";

// TrainerDay workout in percent of FTP.
inline const char* const kTrainerDay = R"({
  "title": "TD Ramps", "dominantZone": "Sweet Spot", "description": "Ramps and steady",
  "author": "Coach", "intensityMetric": "percentOfFtp",
  "segments": [[2.5, 60, 80, 90, null, "Spin up", null, 5, ["Stand up"]],
               [10, 88, 88, null],
               [5, 50, null]],
  "tags": ["sweetspot"]
})";
// Targets stay in percent, so the levels need no FTP: 88 is M and 50 is XS. Nothing repeats, so
// all legs share one sequence.
inline const char* const kTrainerDayStructure = "150:60>80/S 600:88/M 300:50/XS";

}  // namespace fixture
