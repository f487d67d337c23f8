// A sample workout end to end: its plan (laps, averages, NP, zones) and the
// totals of a simulated ride of it, printed for reading and checked for
// consistency.

#include "training_test_support.h"

#include <iostream>
#include <random>

namespace {

// Warm-up ramp, five rounds of 3 min at 110 % and 2 min at 60 % (the last
// recovery left out), cool-down ramp.
std::unique_ptr<TExercise> sampleWorkout() {
  auto workout = std::make_unique<TExercise>();
  workout->name = "Sample intervals";
  workout->code = "sampl";
  workout->filename = "/data/Sample intervals.sptx";
  workout->ratioExercise = true;
  TSequence* warmUp = workout->addSequence();
  addLeg(*warmUp, 45, 600, 75, 60, 70)->rpm = 85;
  TSequence* intervals = workout->addSequence();
  // Five rounds of two legs less the skipped last one make nine laps, so with the two ramps the
  // plan has eleven.
  intervals->loops = 5;
  intervals->skipLastLeg = true;
  addLeg(*intervals, 110, 180, -1, 85, 90)->rpm = 95;
  addLeg(*intervals, 60, 120, -1, 65, 70)->rpm = 85;
  TSequence* coolDown = workout->addSequence();
  addLeg(*coolDown, 70, 300, 40)->rpm = 80;
  return workout;
}

// Stands in for the folding of raw entries into 3-s samples: the mean of
// each value over the entries of one group.
void foldInto3sSamples(TLap& lap) {
  // The entries now belong to this function and are freed when it returns. A moved-from list has
  // no promised content, hence the clear before it is filled again.
  auto entries = std::move(*lap.trainingValueList);
  lap.trainingValueList->clear();
  // The inner loop advances i. It takes at least the entry that opened the group, so the outer
  // loop ends. Groups start at their first entry, not at multiples of 3000: entries at 0, 1000,
  // 2000 and 3000 ms give one sample from 0 to 3000, and the last entry opens the next.
  for (size_t i = 0; i < entries.size();) {
    const int groupStart = entries[i]->milliseconds;
    qint64 sums[3] = {0, 0, 0};
    // Each value has its own count because an entry may lack some of them (-1). Watts of 200, -1
    // and 210 average 205, not 136.
    int counts[3] = {0, 0, 0};
    int end = groupStart;
    for (; i < entries.size() && entries[i]->milliseconds < groupStart + 3000; ++i) {
      const TTrainingValue& e = *entries[i];
      const int values[3] = {e.watt, e.bpm, e.rpm};
      for (int k = 0; k < 3; ++k)
        if (values[k] >= 0) sums[k] += values[k], ++counts[k];
      end = e.milliseconds;
    }
    // A value that no entry of the group carried stays -1, which also avoids dividing by zero.
    const auto mean = [&](int k) { return counts[k] ? roundEven(double(sums[k]) / counts[k]) : -1; };
    // The last entry is taken to last one second, the step of the simulated ride.
    lap.trainingValueList->addValues(groupStart, end + 1000, mean(0), mean(1), mean(2), -1, -1,
                                     -1, -1, -1, -1.0, false, "Time");
  }
}

void printZones(const char* title, const TLevelCounterList& zones) {
  std::cout << title << "\n";
  for (const auto& zone : zones)
    std::cout << "  " << zone->longName.leftJustified(22).toStdString() << " <= "
              << zone->maxPercentage << " % (" << zone->maxValue << ")  planned "
              << zone->targetSeconds << " s, ridden " << zone->actualSeconds << " s\n";
}

TEST(SampleWorkout, PlanAndSimulatedRide) {
  const auto workout = sampleWorkout();
  // Weight is in tenths of a kilogram, so 780 is 78 kg.
  auto rider = riderWith("Road", 185, 260, 780, 480);

  // ---- The plan ------------------------------------------------------------------
  TTraining plan(rider->riderID, "Sample rider", 260, 0, 0, 185, workout.get(), rider.get());
  std::cout << "Plan of \"" << workout->name.toStdString() << "\" for FTP 260 W, max HR 185\n";
  for (const auto& lap : plan.lapList)
    std::cout << "  lap at " << lap->started / 1000 << " s, " << lap->durationNetto / 1000
              << " s: " << lap->watt << (lap->wattEnd >= 0 ? " -> " + std::to_string(lap->wattEnd) : "")
              << " W, " << lap->bpm << " bpm, " << lap->rpm << " rpm\n";
  const double planNP = plan.calcNP();
  std::cout << "  duration " << plan.durationNetto / 1000 << " s, average " << plan.watt
            << " W, NP " << planNP << " W, TSS " << plan.calcTSS(planNP) << ", "
            << plan.bpm << " bpm, " << plan.rpm << " rpm\n";
  printZones("  power zones", *plan.targetWattLevelCounterList);
  printZones("  heart-rate zones", *plan.targetBPMLevelCounterList);

  ASSERT_EQ(plan.lapList.size(), 11u);  // warm-up, 9 interval legs, cool-down
  // 2280 s in all; the recovery left out is why there are four of 120 s, not five.
  EXPECT_EQ(plan.durationNetto, (600 + 5 * 180 + 4 * 120 + 300) * 1000);
  EXPECT_GT(planNP, plan.watt);  // intervals weigh more than their mean
  int plannedPower = 0;
  for (const auto& zone : *plan.targetWattLevelCounterList) plannedPower += zone->targetSeconds;
  // The zones count every round, the skipped recovery too.
  EXPECT_EQ(plannedPower, 600 + 5 * 180 + 5 * 120 + 300);

  // ---- A simulated ride ------------------------------------------------------------
  TTraining ride(rider->riderID, "Sample rider", "hr", "pm", "cad", "", workout->name, 185, 260,
                 780, 1800, workout.get(), true, rider.get());
  // at() counts from rideStart(), so the ride has to start there for its samples to begin at 0 ms.
  ride.started = rideStart();
  ride.isStarted = true;
  // The fixed seed repeats the ride from run to run, but the standard leaves the algorithm of
  // normal_distribution open, so another library may give other watts. Checks on power therefore
  // need a tolerance or a plain ordering.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 8);
  qint64 ms = 0;
  // The ride follows the plan lap by lap. Index 0 uses the lap the ride already has; each later
  // one closes the lap before it and opens its own at the current ms.
  for (size_t index = 0; index < plan.lapList.size(); ++index) {
    const TLap& planned = *plan.lapList[index];
    if (index > 0) {
      foldInto3sSamples(*ride.currentLap);
      ride.lapList.push_back(std::make_unique<TLap>(0, ms));
      // lapList owns the lap and currentLap only points to it. The pointer survives growth of the
      // list, since the lap itself stays where it is on the heap.
      ride.currentLap = ride.lapList.back().get();
    }
    const qint64 seconds = planned.durationNetto / 1000;
    for (qint64 s = 0; s < seconds; ++s, ms += 1000) {
      // Runs from 0 to just under 1: a ramp from 100 to 200 W over 600 s is at 150 W when s is 300
      // and ends a little below 200. A negative wattEnd means constant power.
      const double share = double(s) / seconds;
      const double target =
          planned.wattEnd < 0 ? planned.watt : planned.watt + share * (planned.wattEnd - planned.watt);
      // Noise must not push the power below 0, as negative values mean no value.
      ride.addWatt(std::max(0, roundEven(target + noise(random))), 100, at(ms));
      // Follows the target without the noise: 200 W gives 150 bpm.
      ride.addBPM(roundEven(100 + target / 4.0), at(ms + 10));
      ride.addRPM(int(planned.rpm), at(ms + 20));
    }
    ride.currentLap->durationNetto = ride.currentLap->durationBrutto = planned.durationNetto;
  }
  // The loop folds a lap only when the next one begins, so the last lap is folded here.
  foldInto3sSamples(*ride.currentLap);
  ride.durationNetto = ride.durationBrutto = ms;
  ride.ended = at(ms);
  // Best powers are kept in their fields only once the ride is stopped, so this comes before the
  // getters below.
  ride.isStopped = true;
  ride.isStarted = false;
  ride.fillActualSeconds();

  const double np = ride.calcNP();
  // In a ride watt is the sum of wattCount values and has to be divided; in the plan above it is
  // the average already.
  std::cout << "Simulated ride: " << ride.durationNetto / 1000 << " s, average "
            << roundEven(double(ride.watt) / ride.wattCount) << " W, NP " << np << " W, TSS "
            << ride.calcTSS(np) << ", " << ride.getKCAL() << " kcal\n"
            << "  best powers: 5 s " << ride.get5SecondMax() << ", 1 min " << ride.get1MinMax()
            << ", 5 min " << ride.get5MinMax() << ", 20 min " << ride.get20MinMax() << " W\n"
            << "  highest power " << ride.getMaxWatt(false) << " W, lowest " << ride.getMinWatt(false)
            << " W, highest heart rate " << ride.getMaxBPM(false) << ", highest cadence "
            << ride.getMaxRPM(false) << "\n";
  printZones("  power zones", *ride.targetWattLevelCounterList);
  printZones("  heart-rate zones", *ride.targetBPMLevelCounterList);

  // A longer window can be cut into shorter ones, and one of those is at least as strong as the
  // whole, so best powers fall as windows grow.
  EXPECT_GE(ride.get5SecondMax(), ride.get1MinMax());
  EXPECT_GE(ride.get1MinMax(), ride.get5MinMax());
  EXPECT_GE(ride.get5MinMax(), ride.get20MinMax());
  // Filled by the get20MinMax() calls above. The ride lasts 38 min, so the window fits.
  EXPECT_GE(ride.max20MinWatt, 1);  // kept after the stop
  EXPECT_NEAR(np, planNP, 10);
  int ridden = 0;
  for (const auto& zone : *ride.targetWattLevelCounterList) ridden += zone->actualSeconds;
  // Unlike the planned seconds, these leave out the skipped recovery: about 2280, not 2400.
  EXPECT_NEAR(ridden, ms / 1000, 3);
  // Cadence has no noise and the mean of equal values is that value, so the 95 rpm of the hard
  // legs comes through exactly.
  EXPECT_EQ(ride.getMaxRPM(false), 95);
}

}  // namespace
