// Chart axes and the folding of the distance ridden.

#include "training_test_support.h"

#include <thread>

namespace {

// The order must match the table of member pointers in the axis test, which is indexed by
// int(c.field). A new enumerator placed in only one of the two would put the sample values into
// the wrong member.
enum class Field { bpm, watt, rpm, balance, core, coreHsi, smo2, climb };

struct AxisCase {
  // Becomes the last part of the gtest name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  Field field;
  std::vector<int> values;
  std::vector<int> targets;  // target entries with these watts
  std::vector<int> expected; // empty: no axis at all
  QString sport = "BIKE";
};

// gtest finds this by argument lookup and prints the case by name instead of as raw bytes.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

// Both ends are included: range(200, 212) gives 13 values. The step must be positive, or the loop
// does not end properly.
std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> values;
  for (int v = from; v <= to; v += step) values.push_back(v);
  return values;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::unique_ptr<TIntegerList> axisOf(const TTraining& training, Field field) {
  switch (field) {
    case Field::bpm: return training.getMinMaxBPM();
    case Field::watt: return training.getMinMaxWatt();
    case Field::rpm: return training.getMinMaxRPM();
    case Field::balance: return training.getMinMaxBalance();
    case Field::core: return training.getMinMaxCore();
    case Field::coreHsi: return training.getMinMaxCoreHSI();
    case Field::smo2: return training.getMinMaxSmo2();
    case Field::climb: return training.getMinMaxClimb();
  }
  // Only reached for a value outside the enumeration. Without a default label the compiler can
  // still warn about an enumerator that has no case.
  return nullptr;
}

class ChartAxis : public ::testing::TestWithParam<AxisCase> {};

// Fills the current lap with one sample per value, adds the targets and compares the axis as four
// numbers: lower bound, upper bound, step and number of whole steps. For {80, 190, 15, 7}, 110 /
// 15 gives 7.
TEST_P(ChartAxis, BoundsStepAndCount) {
  const AxisCase& c = GetParam();
  auto training = startedTraining();
  training->sportType = c.sport;
  TLap& lap = *training->currentLap;
  int ms = 0;
  for (int value : c.values) {
    TTrainingValue* sample = addSample(lap, ms, ms + 1000, -1);
    ms += 1000;
    qint32 TTrainingValue::*fields[] = {&TTrainingValue::bpm,     &TTrainingValue::watt,
                                        &TTrainingValue::rpm,     &TTrainingValue::balance,
                                        &TTrainingValue::core,    &TTrainingValue::coreHsi,
                                        &TTrainingValue::smo2,    &TTrainingValue::climb};
    sample->*fields[int(c.field)] = value;
  }
  // Pause samples count for the axes too.
  if (!c.values.empty()) lap.trainingValueList->back()->isPause = true;
  for (int watt : c.targets) {
    auto target = std::make_unique<TTrainingValue>();
    target->isTarget = true;
    target->watt = watt;
    // Only the target of 100 is a ramp, up to 300. Its axis runs from 90 to 310, so both ends of
    // the ramp must count.
    target->wattEnd = watt == 100 ? 300 : -1;
    lap.trainingValueList->push_back(std::move(target));
  }
  const auto axis = axisOf(*training, c.field);
  // The return keeps the null axis from being dereferenced below.
  if (c.expected.empty()) {
    EXPECT_EQ(axis, nullptr);
    return;
  }
  ASSERT_NE(axis, nullptr);
  const std::vector<int> got(axis->values().begin(), axis->values().end());
  EXPECT_EQ(got, c.expected);
}

// The list lengths matter for trimming. The 40 power values are 39 from the range plus one, and
// stay untrimmed; the trimmed ride has 3 + 54 + 3 = 60; the run has 13 + 3 = 16, just enough.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartAxis,
    ::testing::Values(
        AxisCase{"heart_rate", Field::bpm, {95, 120, 172}, {}, {80, 190, 15, 7}},
        AxisCase{"heart_rate_low", Field::bpm, {20, 60}, {}, {0, 70, 10, 7}},
        AxisCase{"power_40_values", Field::watt, concat(range(0, 380, 10), {200}), {},
                 {0, 390, 40, 9}},
        // More than 50 values: three dropouts and three spikes are trimmed.
        AxisCase{"power_trimmed", Field::watt,
                 concat(concat({0, 0, 0}, std::vector<int>(54, 200)), {1500, 1500, 1500}),
                 {180},
                 {170, 210, 5, 8}},
        // A run trims ten from the bottom once it has 16 values.
        AxisCase{"pace_trimmed", Field::watt, concat(range(200, 212), {400, 500, 600}), {},
                 {0, 230, 25, 9}, "Run"},
        AxisCase{"power_with_ramp_target", Field::watt, {}, {100}, {90, 310, 25, 8}},
        AxisCase{"power_none", Field::watt, {}, {}, {0, 0, 5, 0}},
        AxisCase{"cadence", Field::rpm, {60, 85, 110}, {}, {55, 115, 10, 6}},
        AxisCase{"cadence_spike", Field::rpm, {60, 85, 110, 350}, {}, {55, 115, 10, 6}},
        AxisCase{"core", Field::core, {3700, 3800, 3900}, {}, {3695, 3905, 25, 8}},
        AxisCase{"oxygen_small", Field::smo2, {10, 25}, {}, {6, 30, 3, 8}},
        AxisCase{"balance_narrow", Field::balance, {96, 104}, {}, {90, 110, 2, 10}},
        AxisCase{"balance_wide", Field::balance, {80, 104}, {}, {80, 120, 4, 10}},
        AxisCase{"climb_none", Field::climb, {}, {}, {-1, 0, 1, 1}},
        // Values below 0 are no values: the axis starts at 0.
        AxisCase{"climb", Field::climb, {-200, 300}, {}, {0, 300, 30, 10}},
        AxisCase{"heat_strain", Field::coreHsi, {0}, {}, {-10, 90, 10, 10}},
        AxisCase{"heat_strain_none", Field::coreHsi, {}, {}, {}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

// Speed readings arrive on the service thread while the clock tick folds
// them: no metre may be lost or counted twice.
TEST(CumulateDistance, ConcurrentReadingsAndFolding) {
  auto training = startedTraining();
  constexpr int kReadings = 3000;
  std::thread service([&training] {
    for (int i = 0; i < kReadings; ++i) {
      auto reading = std::make_unique<TMySpeed>();
      // 2.5 and its multiples here are exact in binary, so the sum does not depend on how the
      // readings are grouped between folds.
      reading->lastDistance = 2.5;
      reading->millis = 250;
      training->addSpeed(reading, true, false, at(i * 250));
    }
  });
  // These folds race with the service thread; how many readings each one finds differs from run to
  // run, and the totals must not.
  for (int tick = 0; tick < 300; ++tick) training->cumulateDistance(false, at(tick * 100));
  // Join first: only then are all readings in, and the last fold, timed after the last reading,
  // can pick up what the loop left.
  service.join();
  training->cumulateDistance(false, at(kReadings * 250));
  // 3000 readings of 2.5 make 7500 for the training and for its only lap, and 3000 times 250 ms
  // make 750000 ms.
  EXPECT_DOUBLE_EQ(training->distance, kReadings * 2.5);
  EXPECT_DOUBLE_EQ(training->currentLap->distance, kReadings * 2.5);
  EXPECT_EQ(training->speedDuration, kReadings * 250);
}

}  // namespace
