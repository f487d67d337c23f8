/*
 * Checks the figures worked out from a workout: durations, the structure text, power and training
 * load estimates, peak values and the automatic type. Most tests build a TExercise through
 * addSequence, set leg fields by hand and compare getter results with numbers that can be checked
 * on paper. The power estimates take another path: they parse workoutStruct, so those tests assign
 * the text directly and need no legs. ratioExercise decides whether a level is read as a
 * percentage or as watts. The last test feeds in huge values and expects INT_MAX or -1.
 */
#include "workout_fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkoutMetricsTest, SequenceAndWorkoutDurations) {
  TExercise exercise;
  // Three rounds of 240 s make 720 s. The first leg drops out of the first round only and the last
  // leg out of the final round only, so 720 - 60 - 60 = 600. Without the loop it is one round less
  // both skips: 240 - 120 = 120.
  TSequence* sequence = addSequence(exercise, {60, 120, 60}, 3, true, true);
  EXPECT_EQ(sequence->getDuration(), 600);
  EXPECT_EQ(sequence->getDurationWithoutLoop(), 120);
  EXPECT_EQ(exercise.getDuration(), 600);
  // The duration agrees with the ride order.
  int ridden = 0;
  // getAllLegs lists the legs as ridden, with rounds repeated and skips applied: 180 + 240 + 180
  // s.
  for (const TLeg* leg : exercise.getAllLegs()) ridden += leg->duration;
  EXPECT_EQ(ridden, 600);
}

TEST(WorkoutMetricsTest, DurationRulesAtTheirEdges) {
  struct {
    std::initializer_list<int> legs;
    int loops;
    bool skipFirst, skipLast;
    int sequence, workout;
  } const cases[] = {
      {{100}, 3, true, true, 100, 100},        // one leg, both flags: loops - 2
      {{100}, 2, true, false, 100, 100},
      {{100, 50}, 1, true, false, 50, 50},     // skips subtracted with one round
      {{100, 50}, 2, false, true, 250, 250},
      {{}, 3, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    TExercise exercise;
    TSequence* sequence = addSequence(exercise, c.legs, c.loops, c.skipFirst, c.skipLast);
    EXPECT_EQ(sequence->getDuration(), c.sequence);
    EXPECT_EQ(exercise.getDuration(), c.workout);
  }
  TExercise none;
  EXPECT_EQ(none.getDuration(), 0);
}

TEST(WorkoutMetricsTest, DurationBeforeTheLastLegs) {
  TExercise exercise;
  addSequence(exercise, {60, 120, 300}, 4, true, true);
  // Loops and skip flags play no part here: the result is one round without its final leg, 60 +
  // 120 = 180. A further sequence adds its own legs except the last, hence 45 more and not 55.
  EXPECT_EQ(exercise.getDurationExt(), 180);
  addSequence(exercise, {45, 10});
  EXPECT_EQ(exercise.getDurationExt(), 225);
}

TEST(WorkoutMetricsTest, StructureText) {
  TExercise exercise;
  exercise.ratioExercise = true;
  TSequence* sequence = addSequence(exercise, {600, 300});
  sequence->legList[0]->levelRatio = 55;
  sequence->legList[1]->levelRatio = 70;
  sequence->legList[1]->levelRatioEnd = 90;
  exercise.setWorkoutStruct();
  // After the mode prefix, a leg is written as duration-level, with a third number only when it
  // has an end level.
  EXPECT_EQ(exercise.workoutStruct, "ratio;600-55;300-70-90");
  sequence->legList[1]->levelRatioEnd = 0;  // no ramp
  sequence->loops = 2;
  sequence->skipFirstLeg = true;
  exercise.ratioExercise = false;
  exercise.setWorkoutStruct();
  // Two rounds are written out leg by leg instead of as a loop count, and the skipped 600 s leg is
  // missing from the first round only.
  EXPECT_EQ(exercise.workoutStruct, "abs;300-70;600-55;300-70");
  exercise.bpmErg = true;
  exercise.setWorkoutStruct();
  EXPECT_TRUE(exercise.workoutStruct.startsWith("bpm-abs;"));
  exercise.ratioExercise = true;
  exercise.setWorkoutStruct();
  EXPECT_TRUE(exercise.workoutStruct.startsWith("bpm-ratio;"));
}

struct TNPCase {
  const char* structure;
  int ftp;
  int np, durationNP, tss;
};

class NormalisedPowerTest : public testing::TestWithParam<TNPCase> {};

TEST_P(NormalisedPowerTest, Estimate) {
  const TNPCase& c = GetParam();
  TExercise exercise;
  exercise.workoutStruct = c.structure;
  // calcNP both returns the estimate and stores it together with the duration it covers, so the
  // fields are checked as well as the result.
  EXPECT_EQ(exercise.calcNP(c.ftp), c.np);
  EXPECT_EQ(exercise.np, c.np);
  EXPECT_EQ(exercise.durationNP, c.durationNP);
  EXPECT_EQ(exercise.calcTSS(c.ftp), c.tss);
  EXPECT_EQ(exercise.tss, c.tss);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormalisedPowerTest,
    testing::Values(
        TNPCase{"abs;3600-200", 250, 200, 3600, 64},
        TNPCase{"ratio;3600-80", 250, 200, 3600, 64},
        TNPCase{"bpm-ratio;3600-80", 250, 200, 3600, 64},  // "bpm-ratio" counts as ratio
        TNPCase{"abs;30-100-200", 250, 153, 30, 0},        // one full group and a tenth
        // Two constant legs weigh by their duration: (1800*100^4 + 1800*300^4)/3600.
        TNPCase{"abs;1800-100;1800-300", 300, 253, 3600, 71},
        // A ramp with a remainder adds the end value with its share.
        TNPCase{"abs;31-100-200", 200, 155, 31, 1},
        TNPCase{"abs;3600-200", 0, 200, 3600, 0},          // no FTP: no TSS
        TNPCase{"", 250, -1, -1, 0},
        TNPCase{"ratio", 250, -1, -1, 0}));

TEST(WorkoutMetricsTest, MalformedStructureGivesNoEstimateAndALogLine) {
  // In order: level missing, level not a number, duration not a number, a ramp of only 2 s, and a
  // duration of zero.
  const char* malformed[] = {"abs;600", "abs;600-x", "abs;x-100", "abs;2-100-200", "abs;0-100"};
  for (const char* structure : malformed) {
    TLogCapture log;
    TExercise exercise;
    exercise.workoutStruct = structure;
    // A leftover value shows that a failed parse overwrites np with -1 instead of keeping the old
    // estimate.
    exercise.np = 5;
    EXPECT_EQ(exercise.calcNP(250), -1) << structure;
    EXPECT_EQ(exercise.np, -1);
    EXPECT_EQ(exercise.durationNP, -1);
    EXPECT_EQ(exercise.calcTSS(250), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Can\u00B4t read workoutStruct ") + structure)) << structure;
  }
}

TEST(WorkoutMetricsTest, HighestPower) {
  TExercise exercise;
  exercise.ratioExercise = true;
  TSequence* sequence = addSequence(exercise, {60, 60});
  sequence->legList[0]->levelRatio = 120;
  EXPECT_EQ(exercise.getMaxWatt(200, 900, 400), 320);  // 1.6 x FTP exceeds 240
  EXPECT_EQ(exercise.getMaxWatt(0, 0, 0), 120);        // no FTP: 100 W per 100 %
  sequence->legList[1]->levelRatio5s = 150;
  // A 5 s level is a percentage of the second argument: 150 % of 900 is 1350. The 1 min level
  // below uses the third: 400 % of 400 is 1600.
  EXPECT_EQ(exercise.getMaxWatt(200, 900, 400), 1350);
  sequence->legList[1]->levelRatio1m = 400;
  EXPECT_EQ(exercise.getMaxWatt(200, 900, 400), 1600);
  exercise.ratioExercise = false;
  sequence->legList[0]->levelRatio = 250;
  sequence->legList[1]->levelRatioEnd = 350;
  // In watts mode the 5 s and 1 min levels still set on the leg are ignored. The ramp's end of 350
  // beats 1.6 x 200 = 320, but loses to 1.6 x 250 = 400 in the next check.
  EXPECT_EQ(exercise.getMaxWatt(200, 900, 400), 350);
  EXPECT_EQ(exercise.getMaxWatt(250, 900, 400), 400);
}

TEST(WorkoutMetricsTest, HighestHeartRateCadenceAndIntensity) {
  TExercise exercise;
  TSequence* sequence = addSequence(exercise, {60, 60});
  // The leg counts with the middle of its range: 85 % of 180 is 153. The other leg's -1 bounds add
  // nothing.
  sequence->legList[0]->bpmMin = 80;
  sequence->legList[0]->bpmMax = 90;
  sequence->legList[1]->bpmMin = -1;
  sequence->legList[1]->bpmMax = -1;
  EXPECT_EQ(exercise.getMaxBPM(180), 198);  // 1.1 x 180 beats the leg's 153
  EXPECT_EQ(exercise.getMaxBPM(0), 153);    // 180 assumed, no start value
  sequence->legList[0]->bpmMin = 100;
  sequence->legList[0]->bpmMax = 0;          // no upper bound: the lower one
  EXPECT_EQ(exercise.getMaxBPM(0), 180);
  EXPECT_EQ(exercise.getMaxRPM(), 0);
  sequence->legList[1]->rpm = 95;
  EXPECT_EQ(exercise.getMaxRPM(), 95);
  sequence->legList[0]->levelRatio = 80;
  sequence->legList[1]->levelRatioEnd = 130;
  // The end level of a ramp counts too, so 130 beats the 80 of the first leg.
  EXPECT_EQ(exercise.getMaxLevelRatio(), 130);
}

TEST(WorkoutMetricsTest, AutomaticTypeAtItsBoundaries) {
  // Pairs on either side of each limit: a type starts just above 125, 110, 90 and 65, so the limit
  // itself belongs to the lower type.
  struct {
    int highest;
    TExerciseType type;
  } const cases[] = {{126, TExerciseType::HIIT},     {125, TExerciseType::SPEED},
                     {111, TExerciseType::SPEED},    {110, TExerciseType::POWER},
                     {91, TExerciseType::POWER},     {90, TExerciseType::ENDURANCE},
                     {66, TExerciseType::ENDURANCE}, {65, TExerciseType::RECOM}};
  for (const auto& c : cases) {
    TExercise exercise;
    exercise.ratioExercise = true;
    exercise.exerciseType = TExerciseType::MISC;
    addSequence(exercise, {60})->legList[0]->levelRatio = c.highest;
    exercise.autoSetExerciseType();
    EXPECT_EQ(exercise.exerciseType, c.type) << c.highest;
  }
  TExercise watts;
  watts.exerciseType = TExerciseType::MISC;
  // Read as a percentage, 300 would give HIIT; as watts it leaves the type alone.
  addSequence(watts, {60})->legList[0]->levelRatio = 300;
  watts.autoSetExerciseType();
  EXPECT_EQ(watts.exerciseType, TExerciseType::MISC);  // only ratio workouts
}

}  // namespace

namespace {

// Values from a downloaded file may be absurd; the figures saturate instead
// of overflowing (the sanitizer build stops on an overflow).
TEST(WorkoutMetricsTest, AbsurdValuesSaturate) {
  TExercise exercise;
  exercise.ratioExercise = true;
  TSequence* sequence = addSequence(exercise, {3600, 3600}, 2000000000);
  // 7200 s times 2000000000 rounds is far beyond the int range.
  EXPECT_EQ(sequence->getDuration(), INT_MAX);
  EXPECT_EQ(sequence->getDurationWithoutLoop(), 7200);
  EXPECT_EQ(exercise.getDuration(), INT_MAX);
  sequence->legList[0]->levelRatio = INT_MAX;
  sequence->legList[0]->bpmMin = INT_MAX;
  sequence->legList[0]->bpmMax = INT_MAX;
  EXPECT_EQ(exercise.getMaxWatt(250, 0, 0), INT_MAX);
  EXPECT_EQ(exercise.getMaxBPM(180), INT_MAX);
  exercise.workoutStruct = "abs;2147483647-100;2147483647-100";
  // The two durations fit an int one by one but their sum does not, so there is no estimate. A
  // level that is too large, as in the next text, is capped at INT_MAX instead.
  EXPECT_EQ(exercise.calcNP(250), -1);
  exercise.workoutStruct = "ratio;3600-2147483647";
  EXPECT_EQ(exercise.calcNP(250), INT_MAX);
  EXPECT_GT(exercise.calcTSS(250), 0);
}

}  // namespace
