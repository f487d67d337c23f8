// Time in zones: default and rider zone tables, planned seconds from the
// workout, actual seconds from the samples.

#include "training_test_support.h"

namespace {

// One field of every zone, in table order.
std::vector<int> column(const TLevelCounterList& list, qint32 TLevelCounter::*field) {
  std::vector<int> values;
  for (const auto& zone : list) values.push_back(zone.get()->*field);
  return values;
}
std::vector<int> maxValues(const TLevelCounterList& list) {
  return column(list, &TLevelCounter::maxValue);
}
std::vector<int> percentages(const TLevelCounterList& list) {
  return column(list, &TLevelCounter::maxPercentage);
}
std::vector<int> targetSeconds(const TLevelCounterList& list) {
  return column(list, &TLevelCounter::targetSeconds);
}
std::vector<int> actualSeconds(const TLevelCounterList& list) {
  return column(list, &TLevelCounter::actualSeconds);
}

TEST(ZoneTables, HeartRateDefaults) {
  auto rider = riderWith("Road", 190, 250);
  TLevelCounterList list;
  list.fillWithBPMDefaults(rider.get());
  EXPECT_EQ(maxValues(list), (std::vector<int>{112, 133, 152, 171, 1898}));
  EXPECT_EQ(percentages(list), (std::vector<int>{59, 70, 80, 90, 999}));
  EXPECT_EQ(list[0]->longName, "Health zone");
  EXPECT_EQ(list[4]->shortName, "Danger");
}

TEST(ZoneTables, CyclingDefaultsTakeTheOneMinuteBestForZoneSix) {
  for (const auto& [best, zone6] : std::vector<std::pair<int, int>>{{450, 180}, {300, 149}, {0, 149}}) {
    auto rider = riderWith("Road", 190, 250, 0, best);
    TLevelCounterList list;
    list.fillWithWattDefaults(rider.get(), false);
    EXPECT_FALSE(list.runDisplay);
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[5]->maxPercentage, zone6) << best;
    EXPECT_EQ(list[5]->maxValue, roundEven(zone6 / 100.0 * 250)) << best;
    EXPECT_EQ(list[4]->longName, QString::fromUtf8("VO\u00B2max"));
    EXPECT_EQ(list[6]->maxPercentage, 999);
  }
}

TEST(ZoneTables, RunnerPaceZones) {
  auto runner = riderWith("Run", 190, 300);
  TLevelCounterList list;
  list.fillWithWattDefaults(runner.get(), false);
  EXPECT_TRUE(list.runDisplay);
  EXPECT_EQ(list[0]->longName, "Zone 1");
  EXPECT_EQ(list[0]->maxValue, 385);
  EXPECT_EQ(list[3]->maxValue, 297);
  EXPECT_EQ(list[5]->maxPercentage, 150);
  // A slow pace is a large number and falls into the lowest zone.
  list.addToLevelCounter(400, 75, 60, false, true);
  EXPECT_EQ(list[0]->actualSeconds, 60);
  list.addToLevelCounter(290, 103, 30, false, true);
  EXPECT_EQ(list[4]->actualSeconds, 30);
}

TEST(ZoneTables, RiderZonesWithAnOpenTopZoneWhenNeeded) {
  auto rider = riderWith("Road", 180, 200);
  rider->bpmZones = zoneList("individual", {{0, 60, -1, -1}, {60, 100, -1, -1}});
  TLevelCounterList closed;
  closed.fillWithBPMDefaults(rider.get());
  EXPECT_EQ(percentages(closed), (std::vector<int>{60, 100}));  // last max 100: no Danger zone
  EXPECT_EQ(maxValues(closed), (std::vector<int>{108, 180}));
  EXPECT_EQ(closed[0]->longName, closed[0]->shortName);

  rider->bpmZones = zoneList("individual", {{0, 60, -1, -1}, {-1, -1, -1, 160}});
  TLevelCounterList open;
  open.fillWithBPMDefaults(rider.get());
  // An absolute bound gives its percentage of the maximum; the Danger zone follows.
  EXPECT_EQ(percentages(open), (std::vector<int>{60, 89, 999}));
  EXPECT_EQ(maxValues(open), (std::vector<int>{108, 160, roundEven(9.99 * 180)}));
  EXPECT_EQ(open[2]->longName, "Danger zone");

  rider->pwrZones = zoneList("individual", {{0, 55, -1, -1}, {55, 120, -1, -1}});
  TLevelCounterList power;
  power.fillWithWattDefaults(rider.get(), false);
  EXPECT_EQ(percentages(power), (std::vector<int>{55, 120, 999}));
  EXPECT_EQ(power[2]->shortName, "Neurom.Power");
}

TEST(ZoneTables, AbsoluteZonesWithoutReferenceHaveNoPercentage) {
  auto rider = riderWith("Road", 0, 0);
  rider->pwrZones = zoneList("individual", {{-1, -1, 0, 150}, {-1, -1, 150, 900}});
  TLevelCounterList list;
  list.fillWithWattDefaults(rider.get(), false);
  ASSERT_EQ(list.size(), 2u);  // the last bound of 900 W is open already
  EXPECT_EQ(list[0]->maxPercentage, -1);
  EXPECT_EQ(list[0]->maxValue, 150);
  // The absolute bound still places a value.
  list.addToLevelCounter(120, -1, 5, false, false);
  EXPECT_EQ(list[0]->actualSeconds, 5);
}

TEST(ZoneTables, RunnerZonesGetAZoneThatMatchesNoPace) {
  auto runner = riderWith("Run", 190, 300);
  runner->pwrZones = zoneList("individual", {{0, 80, 0, 400}, {80, 100, 400, 300}});
  TLevelCounterList list;
  list.fillWithWattDefaults(runner.get(), false);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]->maxPercentage, 0);
  EXPECT_EQ(list[2]->maxValue, 0);
}

TEST(ZoneTables, FirstMatchingZoneTakesTheSeconds) {
  auto rider = riderWith("Road", 190, 200);
  TLevelCounterList list;
  list.fillWithWattDefaults(rider.get(), false);
  list.addToLevelCounter(150, -1, 10, true, false);   // 150 W <= 178 W (89 %)
  list.addToLevelCounter(-1, 105, 20, true, false);   // no value: the percentage
  list.addToLevelCounter(5000, 2500, 30, true, false);  // above every bound
  list.updateToLevelCounter(56, 7);
  EXPECT_EQ(targetSeconds(list), (std::vector<int>{0, 7, 10, 0, 20, 0, 0}));
  list.resetActualSeconds();
  EXPECT_EQ(list[2]->targetSeconds, 10);
}

TEST(PlannedZoneTime, RampsAreCountedInThreeSecondSteps) {
  TExercise workout;
  workout.filename = "/w/ramp.sptx";
  workout.ratioExercise = true;
  TSequence* sequence = workout.addSequence();
  addLeg(*sequence, 100, 10, 200);     // 100 .. 190 % in steps of 3, 3, 3 and 1 s
  addLeg(*sequence, 60, 20, -1, 70, 80);  // 75 % of the maximum heart rate
  auto rider = riderWith("Road", 190, 200);
  TTraining training("r1", "Rider", "", "", "", "", "Ramp", 190, 200, 750, 1800, &workout, true,
                     rider.get());
  const TLevelCounterList& power = *training.targetWattLevelCounterList;
  // Zones end at 55, 74, 89, 104, 119, 149 and 999 %: 60 % is zone 2,
  // 100 % zone 4, 130 % zone 6, 160 % and 190 % zone 7.
  EXPECT_EQ(targetSeconds(power), (std::vector<int>{0, 20, 0, 3, 0, 3, 4}));
  // Only the leg with a heart-rate target plans heart-rate time.
  EXPECT_EQ(targetSeconds(*training.targetBPMLevelCounterList),
            (std::vector<int>{0, 0, 20, 0, 0}));
}

TEST(PlannedZoneTime, WattTargetsAreConvertedWithTheRidersFTP) {
  TExercise workout;
  workout.importedExercise = true;  // never stored, but imported
  TSequence* sequence = workout.addSequence();
  sequence->loops = 2;
  addLeg(*sequence, 200, 60);  // 200 W of 250 W: 80 % (zone 3)
  auto rider = riderWith("Road", 190, 250);
  TTraining training("r1", "Rider", "", "", "", "", "Watts", 190, 250, 750, 1800, &workout, true,
                     rider.get());
  EXPECT_EQ(training.targetWattLevelCounterList->at(2)->targetSeconds, 120);

  // Without a file and not imported: tables, but no planned time.
  TExercise unsaved;
  addLeg(*unsaved.addSequence(), 200, 60);
  TTraining fresh("r1", "Rider", "", "", "", "", "Watts", 190, 250, 750, 1800, &unsaved, true,
                  rider.get());
  EXPECT_EQ(targetSeconds(*fresh.targetWattLevelCounterList), std::vector<int>(7, 0));

  // After an edit the planned time is rebuilt with the training's FTP.
  training.ftp = 400;  // 200 W are now 50 % (zone 1)
  workout.sequenceList.front()->loops = 1;
  training.updateTargetLevelLists(&workout);
  EXPECT_EQ(targetSeconds(*training.targetWattLevelCounterList),
            (std::vector<int>{60, 0, 0, 0, 0, 0, 0}));
  // A training without FTP cannot place watt targets and skips them.
  training.ftp = 0;
  training.updateTargetLevelLists(&workout);
  EXPECT_EQ(targetSeconds(*training.targetWattLevelCounterList), std::vector<int>(7, 0));
  training.updateTargetLevelLists(nullptr);  // nothing happens
}

TEST(ActualZoneTime, SamplesCreditTheTimeSinceTheLastOfTheirKind) {
  auto rider = riderWith("Road", 200, 200);
  TExercise workout;
  addLeg(*workout.addSequence(), 100, 60);
  TTraining training("r1", "Rider", "", "", "", "", "Ride", 200, 200, 750, 1800, &workout, true,
                     rider.get());
  TLap& lap = *training.currentLap;
  addSample(lap, 3000, 6000, 100, 100);   // 3 s: 50 % power (zone 1), 50 % HR (zone 1)
  addSample(lap, 6000, 9000, 160, 150);   // 3 s: 80 % (zone 3), 75 % (zone 3)
  lap.trainingValueList->addPauseStart(9000);
  addSample(lap, 12000, 15000, 400, 190, -1, -1.0, true);  // paused: passed over
  lap.trainingValueList->addPauseEnd(20000);  // restarts both counts
  addSample(lap, 23000, 26000, 230, -1);  // 3 s: 115 % (zone 5); no heart rate
  addSample(lap, 27500, 30000, -1, 185);  // 7.5 s since 20 s: 92.5 % HR (zone 5)
  training.fillActualSeconds();
  EXPECT_EQ(actualSeconds(*training.targetWattLevelCounterList),
            (std::vector<int>{3, 0, 3, 0, 3, 0, 0}));
  EXPECT_EQ(actualSeconds(*training.targetBPMLevelCounterList), (std::vector<int>{3, 0, 3, 0, 8}));
  // A second count gives the same seconds.
  training.fillActualSeconds();
  EXPECT_EQ(actualSeconds(*training.targetWattLevelCounterList),
            (std::vector<int>{3, 0, 3, 0, 3, 0, 0}));
  EXPECT_EQ(actualSeconds(*training.targetBPMLevelCounterList), (std::vector<int>{3, 0, 3, 0, 8}));
}

TEST(ActualZoneTime, RunPacesAndMissingReferences) {
  auto runner = riderWith("Run", 190, 300);
  auto training = startedTraining(0, 300, runner.get());
  const TExercise empty;
  training->createTargetLevelLists(&empty, runner.get());
  addSample(*training->currentLap, 5000, 6000, 400, 150);  // pace 400: zone 1; no max HR
  training->fillActualSeconds();
  EXPECT_EQ(training->targetWattLevelCounterList->at(0)->actualSeconds, 5);
  EXPECT_EQ(actualSeconds(*training->targetBPMLevelCounterList), std::vector<int>(5, 0));
  // A training without tables is left alone.
  auto bare = startedTraining();
  addSample(*bare->currentLap, 5000, 6000, 200, 150);
  bare->fillActualSeconds();
  EXPECT_EQ(bare->targetWattLevelCounterList, nullptr);
}

TEST(ZoneTables, DeepCopyTakesEveryField) {
  auto rider = riderWith("Road", 190, 250);
  TLevelCounterList list;
  list.fillWithWattDefaults(rider.get(), false);
  list[1]->targetSeconds = 40;
  list[1]->actualSeconds = 30;
  list[1]->startAngle = 12.5f;
  list[1]->endAngle = 40.0f;
  const auto copy = list.deepCopy();
  ASSERT_EQ(copy->size(), 7u);
  EXPECT_EQ(copy->at(1)->targetSeconds, 40);
  EXPECT_EQ(copy->at(1)->actualSeconds, 30);
  EXPECT_EQ(copy->at(1)->startAngle, 12.5f);
  EXPECT_EQ(copy->at(1)->endAngle, 40.0f);
  EXPECT_EQ(copy->at(1)->longName, "Endurance");
  EXPECT_NE(copy->at(1).get(), list[1].get());
}

}  // namespace
