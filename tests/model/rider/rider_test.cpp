/*
 * Checks the rules of the rider model: which dated body values apply, how yearly achievements
 * grow, how zones are ordered and get lower bounds, and how the sport type steers device and
 * readiness checks. Many tests run a table of cases, each on a fresh object, except where a case
 * deliberately builds on the one before. The last tests query a TRiderList, which owns the riders
 * added to it. Text comparisons differ in how they treat upper and lower case from one method to
 * another, so the tables pin this for each method.
 */
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "rider_test_support.h"

#include <gtest/gtest.h>

namespace {

// Gives the rider a name besides the type, so that list queries which skip empty riders still see
// it.
std::unique_ptr<TRider> namedRiderOfType(const QString& type) {
  auto rider = std::make_unique<TRider>();
  rider->typeStr = type;
  rider->name = "R";
  return rider;
}

}  // namespace

TEST(RiderDetails, RiderWithoutEntriesAnswersZeroAtAnyDate) {
  TRider rider;
  for (TDateTime date : {0.0, dateOf(2024, 3, 1), -5.0}) {
    EXPECT_EQ(rider.getFTP(date), 0);
    EXPECT_EQ(rider.getMaxBPM(date), 0);
    EXPECT_EQ(rider.getWeight(date), 0);
    EXPECT_EQ(rider.getHeight(date), 0);
    // The four value getters turn a missing entry into 0, but this one returns null, so its
    // callers have to check.
    EXPECT_EQ(rider.getRiderDetails(date), nullptr);
  }
}

TEST(RiderDetails, DatedRuleTakesTheNewestEntryNotAfterTheDate) {
  TRider rider;
  addDetails(rider, dateOf(2024, 1, 10), 180, 200, 750, 1800);
  // The weight of 0 is deliberate: it shows that each value comes from the one chosen entry and is
  // not filled in from the older one.
  addDetails(rider, dateOf(2024, 6, 1), 185, 250, 0, 1810);
  struct Case {
    const char* what;
    TDateTime date;
    int ftp, maxBPM, weight, height;
  };
  // With entries on 2024-01-10 and 2024-06-01, March picks January's ftp of 200, while the exact
  // instant of the second already gives 250. A date that no entry precedes falls back to the
  // newest entry, not the oldest. TDateTime counts days, so 1/86400000 is one millisecond.
  const Case cases[] = {
      {"between the entries", dateOf(2024, 3, 1), 200, 180, 750, 1800},
      {"same instant as the second", dateOf(2024, 6, 1), 250, 185, 0, 1810},
      {"before every entry gives the newest", dateOf(2023, 12, 31), 250, 185, 0, 1810},
      {"date 0 gives the newest", 0, 250, 185, 0, 1810},
      {"negative date gives the newest", -1, 250, 185, 0, 1810},
      {"after every entry", dateOf(2025, 1, 1), 250, 185, 0, 1810},
      {"one millisecond before the second", dateOf(2024, 6, 1) - 1.0 / 86400000.0, 200, 180, 750,
       1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rider.getFTP(c.date), c.ftp);
    EXPECT_EQ(rider.getMaxBPM(c.date), c.maxBPM);
    // A stored 0 stays 0: no fallback to an older entry.
    EXPECT_EQ(rider.getWeight(c.date), c.weight);
    EXPECT_EQ(rider.getHeight(c.date), c.height);
  }
}

TEST(RiderDetails, CheckForNewRiderDetailsAppendsOnlyOnChange) {
  FixedRiderClock clock(dateOf(2025, 2, 3, 10, 0, 0));
  TRider rider;
  addDetails(rider, dateOf(2024, 1, 10), 180, 200, 750, 1800);
  struct Case {
    const char* what;
    int maxBPM, ftp, weight, height;
    size_t expectedCount;
  };
  // The cases share one rider and must run in this order. Each compares with the newest entry: ftp
  // 210 differs from 200 and makes two entries, the same values again add none, and height 1790
  // makes three.
  const Case cases[] = {
      {"same four values", 180, 200, 750, 1800, 1},
      {"ftp changed", 180, 210, 750, 1800, 2},
      {"same as the new newest", 180, 210, 750, 1800, 2},
      {"height changed", 180, 210, 750, 1790, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rider.checkForNewRiderDetails(c.maxBPM, c.ftp, c.weight, c.height);
    // Stops the test on a wrong count, since the code after the loop indexes the second entry.
    ASSERT_EQ(rider.riderDetailsList.size(), c.expectedCount);
  }
  // A new entry repeats the unchanged values and is dated now.
  const TRiderDetails& second = *rider.riderDetailsList[1];
  EXPECT_EQ(second.date, dateOf(2025, 2, 3, 10, 0, 0));
  EXPECT_EQ(second.maxBPM, 180);
  EXPECT_EQ(second.ftp, 210);
  EXPECT_EQ(second.weight, 750);
  EXPECT_EQ(second.height, 1800);
}

TEST(RiderAchievements, YearsFrom2022ToTheCurrentYear) {
  FixedRiderClock clock(dateOf(2025, 7, 1));
  TRider rider;
  // The years 2022 to 2025 give four entries at construction, taken from the fixed clock.
  ASSERT_EQ(rider.achievementList.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const TRiderAchievement& entry = *rider.achievementList[size_t(i)];
    EXPECT_EQ(entry.year, 2022 + i);
    EXPECT_EQ(entry.meter + entry.meterAdd + entry.workouts + entry.workoutsAdd + entry.duration +
                  entry.durationAdd,
              0);
  }
  // Asking for an unknown year appends it and returns a pointer to the entry the list owns, so
  // this getter changes the list.
  TRiderAchievement* next = rider.achievementList.getRiderAchievement(2026);
  ASSERT_EQ(rider.achievementList.size(), 5u);
  EXPECT_EQ(next, rider.achievementList.back().get());
  EXPECT_EQ(next->year, 2026);
  // An existing year is found, not appended again.
  EXPECT_EQ(rider.achievementList.getRiderAchievement(2023), rider.achievementList[1].get());
  EXPECT_EQ(rider.achievementList.size(), 5u);
}

TEST(RiderAchievements, NoEntriesBefore2022) {
  TRiderAchievementList list;
  // The argument is the last year to create. Counting starts at 2022, so 2021 adds nothing and
  // 2022 adds exactly one entry.
  list.createAllRiderAchievements(2021);
  EXPECT_TRUE(list.empty());
  list.createAllRiderAchievements(2022);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->year, 2022);
}

TEST(RiderZones, ComparerTable) {
  struct Case {
    const char* what;
    int aMax, aMaxAbs, bMax, bMaxAbs;
    bool run;
    int expectedSign;
  };
  // maxAbs decides only when both zones have one, and -1 means not set. In the third case 80
  // against 60 gives a positive sign, although comparing maxAbs (-1 against 100) would give a
  // negative one. Run display flips the result, so 400 sorts before 350.
  const Case cases[] = {
      {"both absolute: by maxAbs", 90, 100, 10, 150, false, -1},
      {"both absolute, equal", 1, 100, 2, 100, false, 0},
      {"one maxAbs -1: by max although the other has maxAbs", 80, -1, 60, 100, false, 1},
      {"maxAbs 0 counts as set", 50, 0, 10, 5, false, -1},
      {"relative zones by max", 55, -1, 75, -1, false, -1},
      {"run display reverses: slower pace first", 90, 400, 10, 350, true, -1},
      {"run display reverses relative", 55, -1, 75, -1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRiderZoneList list;
    list.isRunDisplay = c.run;
    TRiderZone a;
    a.max = c.aMax;
    a.maxAbs = c.aMaxAbs;
    TRiderZone b;
    b.max = c.bMax;
    b.maxAbs = c.bMaxAbs;
    const int result = list.Comparer(a, b);
    // Reduces the result to -1, 0 or 1, because only its sign matters for the order and not its
    // size.
    EXPECT_EQ((result > 0) - (result < 0), c.expectedSign);
  }
}

TEST(RiderZones, SortUsesComparer) {
  TRiderZoneList list;
  list.isRunDisplay = true;
  // Added unsorted, so that neither insertion order nor its reverse would pass.
  for (int pace : {350, 400, 300}) {
    auto zone = std::make_unique<TRiderZone>();
    zone->maxAbs = pace;
    list.add(std::move(zone));
  }
  list.sort();
  EXPECT_EQ(list[0]->maxAbs, 400);  // slowest pace first
  EXPECT_EQ(list[2]->maxAbs, 300);
}

TEST(RiderZones, SetMinValueTable) {
  struct Case {
    const char* what;
    bool run;
    bool absolute;
    std::vector<int> upper;
    std::vector<int> expectedLower;
  };
  // Each lower bound follows from the upper bound of the zone before. Power counts up: 100 gives
  // 101, and the first zone starts at 0. Pace counts down because a smaller number is faster: 400
  // gives 399, and the first zone starts at 9999.
  const Case cases[] = {
      {"power zones", false, true, {100, 150, 9999}, {0, 101, 151}},
      {"pace zones", true, true, {400, 350, 0}, {9999, 399, 349}},
      {"relative zones", false, false, {55, 75, 90}, {0, 56, 76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRiderZoneList list;
    list.isRunDisplay = c.run;
    for (int upper : c.upper) {
      auto zone = std::make_unique<TRiderZone>();
      (c.absolute ? zone->maxAbs : zone->max) = upper;
      list.add(std::move(zone));
    }
    list.setMinValue();
    for (int i = 0; i < list.count(); ++i) {
      EXPECT_EQ(c.absolute ? list[i]->minAbs : list[i]->min, c.expectedLower[size_t(i)]) << i;
      // Only the named bound is written.
      EXPECT_EQ(c.absolute ? list[i]->min : list[i]->minAbs, -1) << i;
    }
  }
}

TEST(RiderZones, SetMinValueLeavesZonesWithoutBoundsAlone) {
  TRiderZoneList list;
  list.add(std::make_unique<TRiderZone>());
  auto second = std::make_unique<TRiderZone>();
  // Deriving from the unset -1 of the first zone would give a lower bound of 0, so the method has
  // to test for an unset bound before adding 1.
  second->max = 60;
  list.add(std::move(second));
  list.setMinValue();
  EXPECT_EQ(list[0]->min, -1);
  EXPECT_EQ(list[0]->minAbs, -1);
  EXPECT_EQ(list[1]->min, -1);  // the previous zone has no bound
}

TEST(RiderZones, NonOwningListLeavesZonesToTheirOwner) {
  TRiderZone zone;
  {
    // With false the list does not delete its zones. This zone lives on the stack, so a delete by
    // the list would be invalid.
    TRiderZoneList view(false);
    view.add(&zone);
  }
  zone.max = 5;  // still alive (ASan reports a use after free otherwise)
  EXPECT_EQ(zone.max, 5);
}

TEST(RiderSport, TypeTextsAndSportComparisons) {
  struct TypeCase {
    const char* type;
    const char* display;
  };
  // Only the exact text "Run" gets another display text. "run" and the empty text come back
  // unchanged.
  const TypeCase types[] = {{"MTB", "MTB"},     {"Road", "Road"}, {"Triathlon", "Triathlon"},
                            {"Rower", "Rower"}, {"Swim", "Swim"}, {"Kayak", "Kayak"},
                            {"Ski", "Ski"},     {"Run", "Runner"}, {"run", "run"},
                            {"Walk", "Walk"},   {"", ""}};
  for (const TypeCase& c : types) EXPECT_EQ(TRider::getTypeStrInfo(c.type), c.display) << c.type;

  auto road = namedRiderOfType("road");
  auto mtb = namedRiderOfType("MTB");
  auto run = namedRiderOfType("Run");
  auto run2 = namedRiderOfType("Run");
  auto runLower = namedRiderOfType("run");
  // Lower-case "road" counts as a bike here, unlike in isReadyForTest, where it falls under the
  // other rule.
  EXPECT_TRUE(road->isBike());
  EXPECT_FALSE(run->isBike());
  // A null rider is accepted and counts as the same sport, so callers need no check of their own.
  EXPECT_TRUE(road->isSameSportType(nullptr));
  EXPECT_TRUE(road->isSameSportType(mtb.get()));
  EXPECT_TRUE(run->isSameSportType(run2.get()));
  EXPECT_FALSE(run->isSameSportType(runLower.get()));  // case-sensitive
  EXPECT_FALSE(run->isSameSportType(road.get()));
}

TEST(RiderSport, ReadyForTest) {
  struct Case {
    const char* type;
    const char* name;
    const char* power;
    const char* power2;
    const char* trainer;
    bool expected;
  };
  // A bike needs a name, a trainer and a power meter, where the second meter will do. Other types
  // pass without a trainer but need the first power meter: the last case has P2 and a trainer and
  // still fails.
  const Case cases[] = {
      {"Road", "A", "P", "", "T", true},
      {"Road", "A", "", "P2", "T", true},
      {"Road", "A", "P", "", "", false},
      {"MTB", "", "P", "", "T", false},
      {"road", "A", "P", "", "", true},  // lower case: the non-bike rule
      {"Run", "A", "P", "", "", true},
      {"Run", "A", "", "P2", "T", false},
  };
  for (const Case& c : cases) {
    TRider rider;
    rider.typeStr = c.type;
    rider.name = c.name;
    rider.powerDeviceID = c.power;
    rider.power2ndDeviceID = c.power2;
    rider.trainerDeviceID = c.trainer;
    EXPECT_EQ(rider.isReadyForTest(), c.expected) << c.type << "/" << c.name << "/" << c.power;
  }
}

TEST(RiderSport, EmptinessAndDevices) {
  TRider rider;
  EXPECT_TRUE(rider.isEmpty());
  EXPECT_TRUE(rider.isEmptyDevice());
  EXPECT_FALSE(rider.hasAnyDevice());

  TRider withBirthday;
  // A birthday alone makes the rider non-empty, while isEmptyDevice stays true because no device
  // id is set.
  withBirthday.dateOfBirth = dateOf(1984, 6, 30);
  EXPECT_FALSE(withBirthday.isEmpty());
  EXPECT_TRUE(withBirthday.isEmptyDevice());

  TRider withDetails;
  // The mere presence of a details entry counts, even with four zeros in it.
  addDetails(withDetails, dateOf(2024, 1, 1), 0, 0, 0, 0);
  EXPECT_FALSE(withDetails.isEmpty());

  TRider withDevices;
  withDevices.rpm2ndDeviceID = "cad-2";
  withDevices.trainerDeviceID = "kickr";
  withDevices.trainerDevice = true;
  EXPECT_TRUE(withDevices.hasAnyDevice());
  EXPECT_FALSE(withDevices.isEmptyDevice());
  withDevices.removeDevices();
  EXPECT_FALSE(withDevices.hasAnyDevice());
  // hasAnyDevice is already false at this point, so it goes by the ids and ignores this flag.
  EXPECT_TRUE(withDevices.trainerDevice);  // the in-use flags stay
}

namespace {

// Test double for the lookup that calcSetupDetails receives as an argument. It says yes to one
// chosen id, so no real device data is needed.
class FakeDeviceLookup : public TRiderDeviceLookup {
public:
  QString dualServicePowerMeter;
  bool readsPowerThroughCPAndFTMS(const QString& id) const override {
    return id == dualServicePowerMeter;
  }
};

}  // namespace

TEST(RiderSport, CalcSetupDetails) {
  FakeDeviceLookup devices;
  devices.dualServicePowerMeter = "pm-dual";
  struct Case {
    const char* type;
    const char* trainer;
    const char* power;
    bool expected;
  };
  // A bike has setup details with a trainer or with a power meter the lookup accepts. Running has
  // none, not even with a treadmill or pm-dual. The lower-case "triathlon" still counts as a bike.
  const Case cases[] = {
      {"Road", "kickr", "", true},       {"Road", "", "pm-dual", true},
      {"Road", "", "pm-single", false},  {"Road", "", "", false},
      {"Run", "treadmill", "", false},   {"Run", "", "pm-dual", false},
      {"triathlon", "kickr", "", true},
  };
  for (const Case& c : cases) {
    TRider rider;
    rider.typeStr = c.type;
    rider.trainerDeviceID = c.trainer;
    rider.powerDeviceID = c.power;
    // Starts from the opposite value, so the check below fails if the method only returns its
    // result and does not store it.
    rider.hasSetupDetails = !c.expected;
    EXPECT_EQ(rider.calcSetupDetails(devices), c.expected) << c.type << c.trainer << c.power;
    EXPECT_EQ(rider.hasSetupDetails, c.expected);
  }
}

TEST(RiderList, QueriesOverTheList) {
  TRiderList list;
  auto empty = std::make_unique<TRider>();
  // An id alone does not make a rider non-empty, so the queries below have to pass over this first
  // entry.
  empty->riderID = "{e}";
  list.add(std::move(empty));
  auto a = namedRiderOfType("Road");
  a->riderID = "{a}";
  a->powerDeviceID = "pm";
  list.add(std::move(a));
  auto b = namedRiderOfType("Road");
  b->riderID = "{b}";
  list.add(std::move(b));

  EXPECT_EQ(list.getRider("{b}"), list[2].get());
  // Ids are compared case-sensitively, and an unknown id gives null.
  EXPECT_EQ(list.getRider("{B}"), nullptr);
  // Empty riders are skipped even when their id is not in the list.
  EXPECT_EQ(list.getNotContains({"{x}"}), list[1].get());
  EXPECT_EQ(list.getNotContains({"{a}"}), list[2].get());
  // The empty rider is the only one left outside the given ids, and it is not offered as a result.
  EXPECT_EQ(list.getNotContains({"{a}", "{b}"}), nullptr);
  EXPECT_EQ(list.countNotEmpty(), 2);
  // Only rider a has a device id. Rider b counts as non-empty but not as a rider with devices.
  EXPECT_EQ(list.countNotEmptyDevice(), 1);
}

TEST(RiderList, HasDifferentTypeOfRiderTable) {
  struct Case {
    std::vector<const char*> types;
    bool expected;
  };
  // Road, MTB and Triathlon count as one type, and an empty text goes with Triathlon but differs
  // from Run and Swim. "Road" and "road" differ here, although isSameSportType matches "road" with
  // "MTB". A single rider can never differ.
  const Case cases[] = {
      {{"Road", "MTB"}, false}, {{"Road", "Run"}, true},     {{"Run", "Run"}, false},
      {{"Run", ""}, true},      {{"", "Triathlon"}, false}, {{"Road"}, false},
      {{"", "", "Swim"}, true}, {{"Road", "road"}, true},    {{"Swim", "Swim", "Run"}, true},
  };
  for (const Case& c : cases) {
    TRiderList list;
    // Collects the types of the case for the failure message, as these cases carry no description.
    QString label;
    for (const char* type : c.types) {
      list.add(namedRiderOfType(type));
      label += QString(type) + ",";
    }
    EXPECT_EQ(list.hasDifferentTypeOfRider(), c.expected) << label.toStdString();
  }
}
