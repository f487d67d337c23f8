// Totals of a training: best powers, normalized power, stress score,
// energy, highest and lowest values, lap duration at a distance target.

#include "training_test_support.h"

#include <cmath>
#include <set>

namespace {

double fourthRootMean(std::initializer_list<std::pair<double, double>> blocks) {
  double sum = 0;
  double weight = 0;
  for (const auto& [mean, w] : blocks) {
    sum += std::pow(mean, 4) * w;
    weight += w;
  }
  return std::nearbyint(std::pow(sum / weight, 0.25));
}

std::unique_ptr<TTraining> planWithLap(qint64 watt, qint64 wattEnd, qint64 durationMs) {
  auto training = std::make_unique<TTraining>("plan.sptt");
  auto lap = std::make_unique<TLap>(0, 0);
  lap->watt = watt;
  lap->wattEnd = wattEnd;
  lap->durationNetto = durationMs;
  training->lapList.push_back(std::move(lap));
  return training;
}

TEST(NormalizedPower, PlannedLapsAreConstantsOrRampsInThreeSecondSteps) {
  EXPECT_EQ(planWithLap(200, -1, 60000)->calcNP(), 200);
  // 21 values 100, 105, ... 200: blocks of ten with weights 1, 1 and 0.1.
  EXPECT_EQ(planWithLap(100, 200, 60000)->calcNP(),
            fourthRootMean({{122.5, 1}, {172.5, 1}, {200, 0.1}}));
  // 10 s: values 100, 133, 167, 200 and a third of a step at the end power.
  EXPECT_EQ(planWithLap(100, 200, 10000)->calcNP(),
            std::nearbyint((100 + 133 + 167 + 200 + 200 / 3.0) / (4 + 1 / 3.0)));
  // Shorter than one step: the start power counts for the whole lap.
  EXPECT_EQ(planWithLap(100, 200, 2000)->calcNP(), 100);
}

TEST(NormalizedPower, SamplesFormThirtySecondBlocks) {
  auto training = startedTraining(190, 250);
  TLap& lap = *training->currentLap;
  // Six samples at 100 W, then six at 300 W, each 5 s long.
  for (int i = 0; i < 12; ++i) addSample(lap, i * 5000, (i + 1) * 5000, i < 6 ? 100 : 300);
  // Left out: a pause sample, a target entry and a sample below 1 W.
  addSample(lap, 61000, 62000, 900, -1, -1, -1.0, true);
  lap.trainingValueList->addTargets(0, -1, 999, -1, -1, -1, 60, -1);
  addSample(lap, 62000, 63000, 0);
  // The first 300 W sample ends at 35 s and closes the first block.
  const double expected =
      fourthRootMean({{(6 * 100 + 300) / 7.0, 35000 / 30000.0}, {300, 25000 / 30000.0}});
  EXPECT_EQ(training->calcNP(), expected);
  EXPECT_EQ(lap.calcNP(), expected);

  // A lap's first block starts at the lap's start.
  TLap later(0, 60000);
  addSample(later, 60000, 75000, 200);
  addSample(later, 75000, 95000, 100);
  EXPECT_EQ(later.calcNP(), fourthRootMean({{150, 35000 / 30000.0}}));
}

TEST(NormalizedPower, WithoutPowerThereIsNoNPAndNoStress) {
  auto training = startedTraining(190, 250);
  training->addBPM(140, at(1000));
  training->addBPM(141, at(2000));
  training->durationNetto = 3600000;
  EXPECT_EQ(training->calcNP(), 0);
  EXPECT_EQ(training->calcTSS(training->calcNP()), 0);
  // A started training without a lap of several samples gives 0 too.
  auto fresh = startedTraining(190, 250);
  EXPECT_EQ(fresh->calcNP(), 0);
  EXPECT_EQ(TLap(0, 0).calcNP(), 0);
}

TEST(TrainingTotals, StressScore) {
  auto training = startedTraining(190, 250);
  training->durationNetto = 3600000;
  EXPECT_EQ(training->calcTSS(250), 100);
  EXPECT_EQ(training->calcTSS(200), 64);
  EXPECT_EQ(training->calcTSS(0), 0);
  training->ftp = 0;
  EXPECT_EQ(training->calcTSS(250), 0);
  training->lapList.clear();
  training->currentLap = nullptr;
  training->ftp = 250;
  EXPECT_EQ(training->calcTSS(250), 0);
}

struct KcalCase {
  const char* name;
  bool isRun;
  qint64 watt, wattCount, durationMs;
  int weight;
  int expected;
};

void PrintTo(const KcalCase& c, std::ostream* os) { *os << c.name; }

class Energy : public ::testing::TestWithParam<KcalCase> {};

TEST_P(Energy, FromAveragePowerOrPace) {
  const KcalCase& c = GetParam();
  TTraining training("x");
  training.isRun = c.isRun;
  training.watt = c.watt;
  training.wattCount = c.wattCount;
  training.durationNetto = c.durationMs;
  training.weight = c.weight;
  EXPECT_EQ(training.getKCAL(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Energy,
    ::testing::Values(KcalCase{"bike_hour_200w", false, 720000, 3600, 3600000, 0, 688},
                      // A stored training keeps its average with count 0 or 1.
                      KcalCase{"stored_average", false, 200, 0, 3600000, 0, 688},
                      KcalCase{"run_without_weight", true, 300, 1, 3600000, 0, 885},
                      KcalCase{"run_fast_capped", true, 200, 1, 3600000, 800, 1161},
                      KcalCase{"run_slow_floored", true, 600, 1, 1800000, 700, 314},
                      KcalCase{"run_without_pace", true, 0, 0, 3600000, 700, 0}),
    [](const ::testing::TestParamInfo<KcalCase>& info) { return std::string(info.param.name); });

TEST(TrainingTotals, EnergyOfAStoppedTrainingIsLoggedAndLapsUseTheirTrainingsFormula) {
  LogCapture log;
  TTraining training("x");
  training.watt = 200;
  training.wattCount = 1;
  training.durationNetto = 3600000;
  training.isStopped = true;
  EXPECT_EQ(training.getKCAL(), 688);
  EXPECT_TRUE(log.messages().contains("KCAL-calc based on 200 1 200 3600000 688 false"));
  TLap lap(0, 0);
  lap.watt = 600;
  lap.wattCount = 3;
  lap.durationNetto = 1800000;
  EXPECT_EQ(lap.getKCAL(), 344);
  // A run lap's power is its pace: 1 h at 300 s/km of a rider without weight.
  lap.watt = 300;
  lap.wattCount = 1;
  lap.durationNetto = 3600000;
  EXPECT_EQ(lap.getKCAL(true, 0), 885);
  EXPECT_EQ(lap.getKCAL(true, 800), 944);  // 80 kg
}

TEST(BestPowers, RecomputedWhileRidingAndKeptAfterTheStop) {
  auto training = startedTraining();
  for (int i = 0; i <= 10; ++i) training->addWatt(200, -1, at(i * 1000));
  EXPECT_EQ(training->get5SecondMax(), 200);
  EXPECT_EQ(training->max5SecondsWatt, -1);
  for (int i = 11; i <= 20; ++i) training->addWatt(400, -1, at(i * 1000));
  EXPECT_EQ(training->get5SecondMax(), 400);
  EXPECT_EQ(training->max5SecondsWatt, -1);
  training->isStopped = true;
  EXPECT_EQ(training->get5SecondMax(), 400);
  EXPECT_EQ(training->max5SecondsWatt, 400);
  // Later values no longer change the kept value.
  training->powerAllValueList->addAllValues(900, at(21000));
  training->powerAllValueList->addAllValues(900, at(27000));
  EXPECT_EQ(training->get5SecondMax(), 400);
  // A window the ride never filled finds 0, which is kept as well.
  EXPECT_EQ(training->get90MinMax(), 0);
  EXPECT_EQ(training->max90MinWatt, 0);
}

TEST(BestPowers, StoredValuesStartAndLapsDecide) {
  TTraining noStart("x");
  EXPECT_EQ(noStart.getMaxWattMin(5000), -1);
  EXPECT_EQ(noStart.get1MinMax(), -1);
  EXPECT_EQ(noStart.max1MinWatt, -1);

  auto stored = startedTraining();
  for (int i = 0; i <= 10; ++i) stored->addWatt(200, -1, at(i * 1000));
  stored->isStored = true;
  stored->max5SecondsWatt = 450;
  EXPECT_EQ(stored->getMaxWattMin(5000), 450);
  EXPECT_EQ(stored->getMaxWattMin(10000), 200);  // not a stored window
  // A stored training keeps what its getters compute.
  EXPECT_EQ(stored->get10SecondMax(), 200);
  EXPECT_EQ(stored->max10SecondsWatt, 200);

  TTraining noLaps("x");
  noLaps.started = rideStart();
  EXPECT_EQ(noLaps.getMaxWattMin(5000), -1);
}

// A training read from a file has no power history: the samples decide.
TEST(BestPowers, FromSamplesWithoutHistory) {
  LogCapture log;
  mlog::setLoggingConfig("1010");
  TTraining training("read.sptt");
  training.started = rideStart();
  auto lap = std::make_unique<TLap>(0, 0);
  lap->trainingValueList->addTargets(0, -1, 999, -1, -1, -1, 60, -1);
  const int watts[] = {100, 100, 400, 400, 400, 400, 400, 100};
  for (int i = 0; i < 8; ++i) addSample(*lap, (i + 1) * 1000, (i + 2) * 1000, watts[i]);
  training.lapList.push_back(std::move(lap));
  // Windows from 1000 to 6000 (mean 300) and from 2000 to 7000 (350).
  EXPECT_EQ(training.getMaxWattMin(5000), 350);
  EXPECT_TRUE(log.messages().contains("Result 350"));
  // Longer windows need more than ten samples.
  EXPECT_EQ(training.getMaxWattMin(6000), 0);

  // A pause sample moves the next window's start behind it.
  TTraining paused("read.sptt");
  paused.started = rideStart();
  auto pausedLap = std::make_unique<TLap>(0, 0);
  const int more[] = {500, 500, 100, 100, 100, 100, 100, 100, 100};
  for (int i = 0; i < 9; ++i) addSample(*pausedLap, (i + 1) * 1000, (i + 2) * 1000, more[i]);
  pausedLap->trainingValueList->insert(pausedLap->trainingValueList->begin() + 2,
                                       std::make_unique<TTrainingValue>());
  (*pausedLap->trainingValueList)[2]->isPause = true;
  (*pausedLap->trainingValueList)[2]->milliseconds = 2500;
  paused.lapList.push_back(std::move(pausedLap));
  // The first window (500, 500, 100 x 4) still counts; the next starts after the pause.
  EXPECT_EQ(paused.getMaxWattMin(5000), roundEven(1400 / 6.0));
}

// A ride whose first sample lies at 0 ms: the window opened there is full like
// any other, and the windows after it are searched too.
TEST(BestPowers, FromSamplesStartingAtZero) {
  TTraining training("read.sptt");
  training.started = rideStart();
  auto lap = std::make_unique<TLap>(0, 0);
  const int watts[] = {100, 100, 100, 100, 100, 100, 400, 400, 400, 400, 400, 400, 100};
  for (int i = 0; i < 13; ++i) addSample(*lap, i * 1000, (i + 1) * 1000, watts[i]);
  training.lapList.push_back(std::move(lap));
  // The first window, from 0 to 5000 ms, holds six samples of 100 W.
  EXPECT_EQ(training.getMaxWattMin(3000), 400);
  EXPECT_EQ(training.getMaxWattMin(5000), 400);

  // Only one window fits, the one opened at 0 ms.
  TTraining shortRide("read.sptt");
  shortRide.started = rideStart();
  auto shortLap = std::make_unique<TLap>(0, 0);
  for (int i = 0; i < 7; ++i) addSample(*shortLap, i * 1000, (i + 1) * 1000, 250);
  shortRide.lapList.push_back(std::move(shortLap));
  EXPECT_EQ(shortRide.getMaxWattMin(5000), 250);
}

struct FillCase {
  const char* code;
  std::set<int> windows;  // seconds filled
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.code; }

class SetMaxValues : public ::testing::TestWithParam<FillCase> {};

TEST_P(SetMaxValues, FillsTheWindowsOfTheTestWorkout) {
  const FillCase& c = GetParam();
  auto training = startedTraining();
  training->exerciseOriginalCode = c.code;
  training->setMaxValues(true);  // no history yet: nothing
  EXPECT_EQ(training->max5SecondsWatt, -1);
  for (int i = 0; i <= 30; ++i) training->addWatt(250, -1, at(i * 1000));
  training->max10MinWatt = 123;  // set already: left alone
  training->setMaxValues(true);
  const std::vector<std::pair<int, qint32>> fields = {
      {5, training->max5SecondsWatt}, {10, training->max10SecondsWatt},
      {20, training->max20SecondsWatt}, {30, training->max30SecondsWatt},
      {60, training->max1MinWatt},     {120, training->max2MinWatt},
      {180, training->max3MinWatt},    {240, training->max4MinWatt},
      {300, training->max5MinWatt},    {480, training->max8MinWatt},
      {1200, training->max20MinWatt},  {3600, training->max60MinWatt},
      {5400, training->max90MinWatt}};
  for (const auto& [seconds, value] : fields) {
    // Windows longer than the ride find nothing (0); untouched ones stay -1.
    const int expected = c.windows.count(seconds) ? (seconds <= 30 ? 250 : 0) : -1;
    EXPECT_EQ(value, expected) << seconds << " s";
  }
  EXPECT_EQ(training->max10MinWatt, 123);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetMaxValues,
    ::testing::Values(FillCase{"pdt67", {5, 10, 20, 30, 60, 120}}, FillCase{"pdtl5", {180, 300, 480}},
                      FillCase{"diysd", {20, 240, 1200}}, FillCase{"ftpvo", {20, 60}},
                      FillCase{"ftpfs", {5, 60, 300}}, FillCase{"inscy", {5, 60, 300}},
                      FillCase{"other", {5, 60, 300, 1200}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.code); });

TEST(TrainingTotals, HighestAndLowestValues) {
  auto training = startedTraining();
  TLap& lap = *training->currentLap;
  addSample(lap, 1000, 2000, 100, 120, 80);
  addSample(lap, 2000, 3000, 0, 150, 95);
  addSample(lap, 3000, 4000, 150, 130, 310);
  lap.trainingValueList->addPauseEnd(4000);
  addSample(lap, 5000, 6000, 990, 199, 200, -1.0, true);  // paused: never counted
  lap.trainingValueList->addTargets(0, 160, 300, -1, 100, -1, 60, -1);
  TTrainingValue* special = addSample(lap, 6000, 7000, -1);
  special->core = 3750;
  special->coreHsi = 0;
  special->smo2 = 5500;
  special->climb = -3;
  TTrainingValue* other = addSample(lap, 7000, 8000, -1);
  other->core = 3810;
  other->coreHsi = 12;
  other->smo2 = 6100;
  other->climb = 4;
  training->wattCount = training->bpmCount = training->rpmCount = 3;
  training->coreCount = training->coreHsiCount = training->smo2Count = training->climbCount = 2;
  lap.wattCount = lap.bpmCount = lap.rpmCount = 3;
  lap.coreCount = lap.coreHSICount = lap.smo2Count = lap.climbCount = 2;

  EXPECT_EQ(training->getMaxWatt(false), 150);
  EXPECT_EQ(training->getMaxWatt(true), 300);
  EXPECT_EQ(training->getMinWatt(false), 100);
  EXPECT_EQ(training->getMinWatt(true), 300);
  EXPECT_EQ(training->getMaxBPM(false), 150);
  EXPECT_EQ(training->getMaxBPM(true), 160);
  EXPECT_EQ(training->getMaxRPM(false), 310);
  EXPECT_EQ(training->getMaxCore(), 3810);
  EXPECT_EQ(training->getMinCore(), 3750);
  EXPECT_EQ(training->getMaxCoreHSI(), 12);
  EXPECT_EQ(training->getMinCoreHSI(), 0);
  EXPECT_EQ(training->getMaxSmo2(), 6100);
  EXPECT_EQ(training->getMinSmo2(), 5500);
  EXPECT_EQ(training->getMaxClimb(), 4);
  EXPECT_EQ(lap.getMaxWatt(), 150);
  EXPECT_EQ(lap.getMaxBPM(), 150);
  EXPECT_EQ(lap.getMinCore(), 3750);
  EXPECT_EQ(lap.getMinCoreHSI(), 0);
  EXPECT_EQ(lap.getMaxClimb(), 4);

  // Without values: -1, or the laps' targets for power, heart rate and cadence.
  training->coreCount = 0;
  lap.smo2Count = 0;
  EXPECT_EQ(training->getMaxCore(), -1);
  EXPECT_EQ(training->getMinCore(), -1);
  EXPECT_EQ(lap.getMaxSmo2(), -1);
  training->wattCount = 0;
  lap.targetWatt = 220;
  EXPECT_EQ(training->getMaxWatt(false), 220);
  EXPECT_EQ(training->getMinWatt(false), 220);
}

TEST(TrainingTotals, MaxSpeedOfSamplesWithDistance) {
  auto training = startedTraining();
  addSample(*training->currentLap, 10000, 11000, 200, -1, -1, 50.0);
  addSample(*training->currentLap, 0, 1000, 200, -1, -1, 90.0);  // no time: skipped
  training->lapList.push_back(std::make_unique<TLap>(0, 20000));
  addSample(*training->lapList.back(), 20000, 21000, 200, -1, -1, 80.0);
  EXPECT_DOUBLE_EQ(training->getMaxSpeed(), 5.0);
  EXPECT_DOUBLE_EQ(training->lapList.back()->getMaxSpeed(), 4.0);
}

struct DistanceCase {
  const char* name;
  double target, ridden;
  std::vector<std::pair<int, double>> samples;  // millisecondsEnd, distance
  qint64 expected;
};

void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

class DistanceTarget : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceTarget, TakesTheSurplusBackFromTheEnd) {
  const DistanceCase& c = GetParam();
  TLap lap(0, 0);
  lap.distanceTarget = qint32(c.target);
  lap.distance = c.ridden;
  lap.durationNetto = 200000;
  for (const auto& [end, metres] : c.samples) addSample(lap, end - 4000, end, 200, -1, -1, metres);
  EXPECT_EQ(lap.recalcDurationForDistanceTarget(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DistanceTarget,
    ::testing::Values(
        DistanceCase{"not_reached", 1000, 990, {{196000, 20}, {200000, 20}}, 200000},
        DistanceCase{"part_of_last", 1000, 1012, {{196000, 20}, {200000, 20}}, 200000 - 2400},
        DistanceCase{"whole_last", 1000, 1020, {{196000, 20}, {200000, 20}}, 200000 - 4000},
        DistanceCase{"two_samples", 1000, 1030,
                     {{192000, 20}, {196000, 20}, {200000, 20}}, 200000 - 4000 - 2000},
        // The first sample is never examined.
        DistanceCase{"only_first_left", 1000, 1100, {{196000, 20}, {200000, 20}}, 200000 - 4000}),
    [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

}  // namespace
