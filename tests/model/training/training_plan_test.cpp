// The training model: the plan of a workout for a rider, the ride and file
// constructors, the small model operations and the deep copy.

#include "training_test_support.h"

namespace {

// Laps of a plan as (start ms, duration ms).
std::vector<std::pair<qint64, qint64>> lapTimes(const TTraining& training) {
  std::vector<std::pair<qint64, qint64>> times;
  // Takes the net duration, which leaves pauses out. Both numbers are in milliseconds, although
  // addLeg is given seconds.
  for (const auto& lap : training.lapList) times.emplace_back(lap->started, lap->durationNetto);
  return times;
}

// Two rounds of three legs would give six laps. The skip flags act on the ends of the whole
// sequence, not on every round, so four laps remain, each starting where the one before it ends.
TEST(TrainingPlan, RoundsAndSkipFlagsGiveOneLapPerRiddenLeg) {
  TExercise workout;
  workout.name = "Skips";
  TSequence* sequence = workout.addSequence();
  sequence->loops = 2;
  sequence->skipFirstLeg = true;
  sequence->skipLastLeg = true;
  addLeg(*sequence, 100, 60);
  addLeg(*sequence, 200, 30);
  addLeg(*sequence, 150, 90);
  LogCapture log;
  // The numbers are ftp, ftp5s, ftp1m and the maximum heart rate, with 0 where no value is known.
  // The rider may be null.
  TTraining plan("r1", "Rider", 250, 0, 0, 190, &workout, nullptr);
  // Round 1 without leg A, round 2 without leg C: B, C, A, B.
  const std::vector<std::pair<qint64, qint64>> expected = {
      {0, 30000}, {30000, 90000}, {120000, 60000}, {180000, 30000}};
  EXPECT_EQ(lapTimes(plan), expected);
  // The laps last 30 + 90 + 60 + 30 seconds. Net and gross agree because a plan contains no
  // pauses.
  EXPECT_EQ(plan.durationNetto, 210000);
  EXPECT_EQ(plan.durationBrutto, 210000);
  // No lap of a plan is under way. The ride constructor differs here: it points currentLap at its
  // first lap.
  EXPECT_EQ(plan.currentLap, nullptr);
  EXPECT_TRUE(log.messages().contains("create Training for Skips"));
  // Every lap carries one target entry at its planned start.
  for (const auto& lap : plan.lapList) {
    // The assertion ends the test on an empty list, where front() below would be undefined.
    ASSERT_EQ(lap->trainingValueList->size(), 1u);
    const TTrainingValue& target = *lap->trainingValueList->front();
    EXPECT_TRUE(target.isTarget);
    EXPECT_EQ(target.reason, "Target");
    EXPECT_EQ(target.milliseconds, lap->started);
    // The entry keeps its planned duration in seconds while the lap counts milliseconds, so 30000
    // in the lap is 30 here.
    EXPECT_EQ(target.durationPlanned, lap->durationNetto / 1000);
    EXPECT_EQ(target.watt, lap->watt);
  }
}

// One table row: the rider's thresholds, the targets of a single leg, then the values expected in
// the lap. Rows are filled by position, so a field that is moved or inserted shifts the numbers
// after it, and the neighbouring integers still compile. A -1 stands for a target that is not set
// or a result without a value.
struct ConversionCase {
  const char* name;
  // True reads the levels as percentages, false as plain watts.
  bool ratio;
  QString sport;
  int ftp, ftp5s, ftp1m, maxBPM;
  int levelRatio, levelRatioEnd, ratio5s, ratio1m, bpmMin, bpmMax;
  qint64 watt, wattEnd, wattCount, bpm, bpmCount;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConversionCase. A failing row is then printed by name instead of as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class PlanConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(PlanConversion, TurnsLegTargetsIntoPlannedValues) {
  const ConversionCase& c = GetParam();
  TExercise workout;
  workout.ratioExercise = c.ratio;
  TSequence* sequence = workout.addSequence();
  TLeg* leg = addLeg(*sequence, c.levelRatio, 60, c.levelRatioEnd, c.bpmMin, c.bpmMax);
  leg->levelRatio5s = c.ratio5s;
  leg->levelRatio1m = c.ratio1m;
  leg->rpm = 90;
  // riderWith takes the maximum heart rate before the ftp, while the constructor below takes the
  // ftp first. Both are integers, so a swap would still compile.
  auto rider = riderWith(c.sport, c.maxBPM, c.ftp);
  TTraining plan("r1", "Rider", c.ftp, c.ftp5s, c.ftp1m, c.maxBPM, &workout, rider.get());
  ASSERT_EQ(plan.lapList.size(), 1u);
  const TLap& lap = *plan.lapList.front();
  EXPECT_EQ(lap.watt, c.watt);
  EXPECT_EQ(lap.wattEnd, c.wattEnd);
  // The count also tells how the watts came about. In the table it is 1 for percentage levels with
  // an ftp, -1 where the percentages are kept for lack of one, and 0 for absolute watts.
  EXPECT_EQ(lap.wattCount, c.wattCount);
  // The target is the middle of the two bounds applied to the maximum: 70 and 80 give 75 % of 190,
  // 142.5, stored as 142. A single bound counts alone, 65 % of 200 being 130. With a maximum of 0
  // the middle percentage itself stays, 70, and bpmCount becomes -1.
  EXPECT_EQ(lap.bpm, c.bpm);
  EXPECT_EQ(lap.bpmCount, c.bpmCount);
  EXPECT_EQ(lap.rpm, 90);
  EXPECT_EQ(lap.rpmCount, 1);
}

// Percentage rows scale the ftp: 90 % of 250 is 225, and 101 % is 252.5, stored as 252. A 5-second
// ratio uses ftp5s instead, 110 % of 800 being 880, and drops the ramp end. With ftp5s at 0 the
// 1-minute pair takes over, 50 % of 400 being 200. Running divides by the level, so 300 becomes
// 250 at 120 % and 375 at 80 %, and a level of 0 yields -1.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanConversion,
    ::testing::Values(
        ConversionCase{"ratio_of_ftp", true, "Road", 250, 0, 0, 190, 90, -1, -1, -1, 70, 80,
                       225, -1, 1, 142, 1},
        ConversionCase{"ramp_of_ftp", true, "Road", 250, 0, 0, 190, 50, 101, -1, -1, -1, -1, 125,
                       252, 1, -1, 1},
        ConversionCase{"ratio_of_5s", true, "Road", 250, 800, 400, 190, 90, 120, 110, 50, -1, -1,
                       880, -1, 1, -1, 1},
        ConversionCase{"ratio_of_1min", true, "Road", 250, 0, 400, 190, 90, 120, 110, 50, -1, -1,
                       200, -1, 1, -1, 1},
        ConversionCase{"run_pace", true, "Run", 300, 0, 0, 190, 120, 80, -1, -1, -1, -1, 250,
                       375, 1, -1, 1},
        ConversionCase{"run_level_zero_has_no_target", true, "Run", 300, 0, 0, 190, 0, -1, -1, -1,
                       -1, -1, -1, -1, 1, -1, 1},
        ConversionCase{"no_ftp_keeps_percent", true, "Road", 0, 0, 0, 190, 90, 110, -1, -1, -1,
                       -1, 90, 110, -1, -1, 1},
        ConversionCase{"absolute_watts", false, "Road", 250, 0, 0, 190, 180, 220, -1, -1, -1, -1,
                       180, 220, 0, -1, 1},
        ConversionCase{"heart_rate_without_maximum", false, "Road", 250, 0, 0, 0, 180, -1, -1, -1,
                       60, 80, 180, -1, 0, 70, -1},
        ConversionCase{"heart_rate_one_bound", false, "Road", 250, 0, 0, 200, 180, -1, -1, -1, 65,
                       -1, 180, -1, 0, 130, 1}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// The second leg lasts twice as long and so weighs twice as much: the watts come to 33000 / 180,
// rounded to 183, the cadence to 70 and the heart rate to 153.
TEST(TrainingPlan, AveragesWeighRampsByTheirMiddleAndLegsByDuration) {
  TExercise workout;
  workout.ratioExercise = true;
  TSequence* sequence = workout.addSequence();
  addLeg(*sequence, 100, 60, -1, 60, 80);  // 250 W, 70 % of 200 bpm
  addLeg(*sequence, 40, 120, 80, 80, 80);  // ramp 100 -> 200 W counts 150
  sequence->legList[0]->rpm = 90;
  sequence->legList[1]->rpm = 60;
  TTraining plan("r1", "Rider", 250, 0, 0, 200, &workout, nullptr);
  EXPECT_EQ(plan.watt, roundEven((250.0 * 60 + 150.0 * 120) / 180));
  EXPECT_EQ(plan.rpm, roundEven((90.0 * 60 + 60.0 * 120) / 180));
  EXPECT_EQ(plan.bpm, roundEven((140.0 * 60 + 160.0 * 120) / 180));
  EXPECT_EQ(plan.wattCount, 1);
  EXPECT_EQ(plan.bpmCount, 1);
  // Balance and SmO2 have no target in a leg, so their counts stay at -1, unlike watts and heart
  // rate, which were planned.
  EXPECT_EQ(plan.balanceCount, -1);
  EXPECT_EQ(plan.smo2Count, -1);
  EXPECT_EQ(plan.climbCount, 0);
  EXPECT_EQ(plan.max5SecondsWatt, -1);
  EXPECT_EQ(plan.max90MinWatt, -1);
}

// For a run climb holds a sum weighted by seconds and climbCount the seconds: 2 * 100 + 0 * 300 is
// 200 over 400, an average incline of 0.5.
TEST(TrainingPlan, RunningPlanAveragesTheIncline) {
  TExercise workout;
  workout.ratioExercise = true;
  TSequence* sequence = workout.addSequence();
  addLeg(*sequence, 100, 100)->levelResistance = 2;
  addLeg(*sequence, 100, 300)->levelResistance = 0;
  auto runner = riderWith("Run", 190, 300, 700);
  // The maximum heart rate passed here is 0 although the rider has 190. The argument decides,
  // which is why bpmCount ends at -1.
  TTraining plan("r1", "Runner", 300, 0, 0, 0, &workout, runner.get());
  EXPECT_TRUE(plan.isRun);
  EXPECT_FALSE(plan.isBike);
  EXPECT_EQ(plan.weight, 700);
  EXPECT_EQ(plan.lapList[0]->lapClimb, 2);
  EXPECT_EQ(plan.lapList[0]->trainingValueList->front()->climb, 2);
  EXPECT_EQ(plan.climb, 200);
  EXPECT_EQ(plan.climbCount, 400);
  EXPECT_EQ(plan.bpmCount, -1);
}

// A null workout is allowed: the constructor logs it as nil and adds no laps, and calcNP returns 0
// instead of dividing by an empty list.
TEST(TrainingPlan, WithoutWorkoutTheTrainingStaysEmpty) {
  LogCapture log;
  TTraining plan("r1", "Rider", 250, 0, 0, 190, nullptr, nullptr);
  EXPECT_TRUE(plan.lapList.empty());
  EXPECT_EQ(plan.durationNetto, 0);
  EXPECT_EQ(plan.calcNP(), 0);
  EXPECT_TRUE(log.messages().contains("create Training for nil"));
}

// The arguments of addTargets are time, heart rate, watts, end watts, cadence, climb, planned
// seconds and distance, with -1 for a value that is not set.
TEST(TrainingValueList, TargetEntriesGoFirstIntoShortListsOrUpdateTheirTarget) {
  TTrainingValueList list;
  list.addTargets(0, 120, 10001, -1, 90, -1, 60, -1);  // above 10000 W: nothing
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.getTargetEntry(), nullptr);
  list.addBPMValue(100, 130, false);
  list.addTargets(200, 120, 250, 300, 90, 4, 60, 1000);
  ASSERT_EQ(list.size(), 2u);
  // This refers to the entry itself, not to its place in the list, so the checks after the second
  // addTargets call see the updated values through the same reference.
  const TTrainingValue& target = *list.front();  // before the raw value
  EXPECT_EQ(list.getTargetEntry(), &target);
  EXPECT_TRUE(target.isTarget);
  EXPECT_TRUE(target.toDisplay);
  EXPECT_FALSE(target.rawValue);
  EXPECT_EQ(target.wattEnd, 300);
  EXPECT_EQ(target.climb, 4);
  EXPECT_EQ(target.distance, 1000.0);
  // A second target in the short list updates the first, keeping climb and distance.
  list.addTargets(300, 140, 200, -1, 95, 9, 90, 2000);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(target.milliseconds, 300);
  EXPECT_EQ(target.watt, 200);
  EXPECT_EQ(target.durationPlanned, 90);
  EXPECT_EQ(target.climb, 4);
  EXPECT_EQ(target.distance, 1000.0);
  // In a longer list a new target entry is appended.
  for (int i = 0; i < 3; ++i) list.addWattValue(400 + i, 200, -1, false);
  // The list now holds five entries, two from before and three raw watt values, so this call makes
  // a sixth instead of touching the target at the front.
  list.addTargets(500, 140, 180, -1, 95, -1, 90, -1);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_TRUE(list.back()->isTarget);
  EXPECT_EQ(list.back()->distance, -1.0);
}

// The list starts with both distance bounds at its start time. The end of a pause moves both to
// 9000, so the time from 2000 to 9000 lies outside them.
TEST(TrainingValueList, PauseMarksAndFinishedSamples) {
  TTrainingValueList list(1500);
  EXPECT_EQ(list.millisecondsDistanceStart, 1500);
  EXPECT_EQ(list.millisecondsDistanceEnd, 1500);
  const TTrainingValue* start = list.addPauseStart(2000);
  EXPECT_TRUE(start->isPause);
  EXPECT_TRUE(start->isEmptyMark());
  const TTrainingValue* end = list.addPauseEnd(9000);
  EXPECT_FALSE(end->isPause);
  EXPECT_TRUE(end->isEmptyMark());
  EXPECT_EQ(end->reason, "PauseEnd");
  EXPECT_EQ(list.millisecondsDistanceStart, 9000);
  EXPECT_EQ(list.millisecondsDistanceEnd, 9000);
  // A finished sample covers a span, 9000 to 12000, and is meant for display, while the
  // single-sensor calls add raw entries. It can carry the pause flag and still not be an empty
  // mark, because it holds values.
  const TTrainingValue* sample =
      list.addValues(9000, 12000, 200, 140, 90, 100, 3700, 12, 6000, 3, 25.5, true, "Time");
  EXPECT_FALSE(sample->isEmptyMark());
  EXPECT_TRUE(sample->toDisplay);
  EXPECT_FALSE(sample->rawValue);
  EXPECT_EQ(sample->millisecondsEnd, 12000);
  EXPECT_EQ(sample->coreHsi, 12);
  EXPECT_TRUE(sample->isPause);
  const TTrainingValue* distance = list.addDistanceValue(12500, 3.5, false);
  EXPECT_TRUE(distance->rawValue);
  EXPECT_EQ(distance->reason, "Distance");
}

TEST(TrainingModel, RideConstructorDefaults) {
  TExercise workout;
  workout.name = "Intervals";
  workout.code = "int1";
  workout.filename = "/data/Intervals.sptx";
  addLeg(*workout.addSequence(), 200, 60);
  auto rider = riderWith("MTB", 190, 250);
  // In this mode the ride starts with a wattRatio of 0 that is not a percentage. The free ride
  // below, without a rider, starts at 100.
  rider->wattAdjustMode = true;
  TTraining training("r1", "Rider", "hr", "pw", "cad", "tr", "Shown name", 190, 250, 750, 1800,
                     &workout, true, rider.get());
  EXPECT_EQ(training.wattRatio, 0);
  EXPECT_FALSE(training.isWattRatioInPercent);
  EXPECT_EQ(training.sportType, "MTB");
  EXPECT_TRUE(training.isBike);
  EXPECT_EQ(training.exercise, "Shown name");
  EXPECT_EQ(training.exerciseCode, "int1");
  EXPECT_EQ(training.exerciseOriginalCode, "int1");  // no original code: its own
  EXPECT_EQ(training.exerciseFilename, "/data/Intervals.sptx");
  ASSERT_NE(training.exerciseDoneList, nullptr);
  ASSERT_EQ(training.lapList.size(), 1u);
  // currentLap is a plain pointer into lapList, which owns the laps, so it is valid only as long
  // as its lap stays in the list.
  EXPECT_EQ(training.currentLap, training.lapList.front().get());
  EXPECT_EQ(training.currentLap->started, 0);
  // An untouched lap has -99 as its target resistance but -1 as its target distance, so the two
  // cannot be tested against one common value.
  EXPECT_EQ(training.currentLap->targetResistance, -99);
  EXPECT_EQ(training.currentLap->distanceTarget, -1);
  ASSERT_NE(training.powerValueList, nullptr);
  ASSERT_NE(training.powerAllValueList, nullptr);
  ASSERT_NE(training.distanceToAdd, nullptr);
  ASSERT_NE(training.targetWattLevelCounterList, nullptr);
  EXPECT_EQ(training.nextWattCheck, -1.0);
  EXPECT_EQ(training.storeAthleteResultID, -1);
  EXPECT_EQ(training.max20MinWatt, -1);

  // With neither workout nor rider the sport falls back to BIKE, and the lists for ridden
  // stretches and heart rate levels are not created, so their users must expect null.
  TTraining freeRide("r1", "Rider", "", "", "", "", "Free", 0, 0, 0, 0, nullptr, false, nullptr);
  EXPECT_EQ(freeRide.sportType, "BIKE");
  EXPECT_EQ(freeRide.wattRatio, 100);
  EXPECT_EQ(freeRide.exerciseDoneList, nullptr);
  EXPECT_EQ(freeRide.targetBPMLevelCounterList, nullptr);
}

TEST(TrainingModel, FileConstructorDefaults) {
  TTraining training("/data/ride.sptt");
  EXPECT_EQ(training.filename, "/data/ride.sptt");
  EXPECT_EQ(training.max5SecondsWatt, -1);
  EXPECT_EQ(training.max20MinWatt, -1);
  EXPECT_EQ(training.max10SecondsWatt, 0);
  EXPECT_EQ(training.max90MinWatt, 0);
  EXPECT_TRUE(training.lapList.empty());
  // The lists that serve live recording stay null after this constructor, but exerciseDoneList
  // exists, which the stretch test below relies on.
  EXPECT_EQ(training.distanceToAdd, nullptr);
  EXPECT_EQ(training.powerAllValueList, nullptr);
  EXPECT_NE(training.exerciseDoneList, nullptr);
  EXPECT_EQ(training.sportType, "BIKE");
  EXPECT_TRUE(training.isBike);
}

// The comparison is case-sensitive and an empty sport counts as a bike. isBike does not follow
// sportType by itself, so setIsBike has to run after each change.
TEST(TrainingModel, SetIsBikeComparesExactly) {
  TTraining training("x");
  for (const auto& [sport, bike] :
       std::vector<std::pair<QString, bool>>{{"", true},
                                             {"BIKE", true},
                                             {"MTB", true},
                                             {"Triathlon", true},
                                             {"Road", true},
                                             {"road", false},
                                             {"bike", false},
                                             {"Run", false},
                                             {"Rower", false}}) {
    training.sportType = sport;
    training.setIsBike();
    EXPECT_EQ(training.isBike, bike) << sport.toStdString();
  }
}

// Each kept stretch adds two values, start then end, so four values mean two stretches. The second
// call is dropped for its start of -0.05 although it spans 6.05 seconds, and the third because
// exactly five seconds is not enough.
TEST(TrainingModel, RiddenStretchesLongerThanFiveSecondsAreKept) {
  TTraining training("x");
  training.addExerciseDoneSeconds(-0.04, 6);
  training.addExerciseDoneSeconds(-0.05, 6);
  training.addExerciseDoneSeconds(0, 5);
  training.addExerciseDoneSeconds(10, 15.5);
  ASSERT_EQ(training.exerciseDoneList->count(), 4);
  EXPECT_DOUBLE_EQ(training.exerciseDoneList->getValue(0), -0.04);
  EXPECT_DOUBLE_EQ(training.exerciseDoneList->getValue(1), 6);
  EXPECT_DOUBLE_EQ(training.exerciseDoneList->getValue(3), 15.5);
}

TEST(TrainingModel, DeepCopyKeepsTheCurrentLapAndCopiesEntriesWithoutDistance) {
  auto training = startedTraining();
  training->addWatt(200, 50, at(1000));
  for (int i = 1; i < 3; ++i) {
    training->lapList.push_back(std::make_unique<TLap>(0, i * 60000));
    training->currentLap = training->lapList.back().get();
  }
  // This finished sample has an end time and a distance of 25.0, so the checks below can tell what
  // the copy leaves behind. The heart rate added next becomes a second, raw entry.
  addSample(*training->currentLap, 121000, 124000, 260, 150, 90, 25.0);
  training->addBPM(150, at(125000));
  training->powerAllValueList->getValueForTime(1000);
  training->fillActualSeconds();
  training->riderName = "Not copied";
  training->max5SecondsWatt = 700;

  const auto copy = training->deepCopy();
  ASSERT_EQ(copy->lapList.size(), 3u);
  // The pointer must lead to the copy's own third lap. Taking over the source's pointer would tie
  // the copy to a lap it does not own.
  EXPECT_EQ(copy->currentLap, copy->lapList[2].get());
  const TLap& lap = *copy->currentLap;
  // The laps lose their start time in the copy, while the training itself keeps its own, as
  // checked further down.
  EXPECT_EQ(lap.started, -1);
  EXPECT_EQ(lap.trainingValueList->lapStarted, -1);
  ASSERT_EQ(lap.trainingValueList->size(), 2u);
  const TTrainingValue& sample = *lap.trainingValueList->front();
  EXPECT_EQ(sample.watt, 260);
  EXPECT_EQ(sample.milliseconds, 121000);
  EXPECT_EQ(sample.distance, -1.0);
  EXPECT_EQ(sample.millisecondsEnd, 0);
  EXPECT_TRUE(sample.reason.isEmpty());
  EXPECT_TRUE(lap.trainingValueList->back()->rawValue);
  EXPECT_EQ(lap.lapBPM, 150);
  EXPECT_EQ(copy->bpmCount, 1);
  EXPECT_EQ(copy->max5SecondsWatt, 700);
  EXPECT_TRUE(copy->riderName.isEmpty());
  EXPECT_EQ(copy->distanceToAdd, nullptr);
  EXPECT_EQ(copy->powerAllValueList->count(), 1);
  EXPECT_EQ(copy->started, training->started);

  // The copy is independent of its source.
  copy->currentLap->trainingValueList->clear();
  copy->powerAllValueList->addAllValues(100, at(2000));
  // The source still has both entries and its single power value after the copy was emptied and
  // extended, so no list is shared.
  EXPECT_EQ(training->currentLap->trainingValueList->size(), 2u);
  EXPECT_EQ(training->powerAllValueList->count(), 1);
}

}  // namespace
