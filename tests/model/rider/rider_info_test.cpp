/*
 * Checks the texts a rider is turned into: the "|"-separated settings string, the workout plan
 * string, the short summary and the yearly log table. The tests build a TRider, give it settings
 * where the call takes them, and either compare the whole text or read it back through TConfigList
 * to look at single entries. Where current-year totals matter, a FixedRiderClock is created before
 * the rider, because the rider gets its achievement years when it is built. Changing a piece, its
 * order or its escaping therefore shows up here.
 */
#include "foundation/config_list.h"
#include "foundation/scramble.h"
#include "model/rider/rider_list.h"
#include "model/workout/rider_plan.h"
#include "rider_test_support.h"

#include <gtest/gtest.h>

namespace {

// The settings the cloud passes: dates like 2024-03-05 14:07.
TFormatSettings cloudSettings() {
  // Starts from the application's settings and overrides the separators and date patterns. Times
  // have no seconds, so 03:04:05 is written as 03:04.
  TFormatSettings s = TAppFormats::myFormatSettings();
  s.dateSeparator = '-';
  s.timeSeparator = ':';
  s.shortDateFormat = s.longDateFormat = "YYYY-MM-DD";
  s.shortTimeFormat = s.longTimeFormat = "hh:mm";
  s.decimalSeparator = '.';
  s.thousandSeparator = ',';
  return s;
}

// Returns the value of the first entry with this key. The "<missing>" result keeps an absent key
// apart from one that is present with an empty value.
QString entryValue(const TConfigList& list, const QString& key) {
  for (const auto& entry : list)
    if (entry->key == key) return entry->value;
  return "<missing>";
}

}  // namespace

TEST(RiderInfo, PiecesInOrderForAPlainRider) {
  // The clock must stand before the rider is built: 2023 yields the two years 2022 and 2023, hence
  // two groups of meter, duration and workouts pieces below.
  FixedRiderClock clock(dateOf(2023, 5, 1));
  TRider rider;
  rider.name = "Anna";
  rider.email = "anna@x.org";
  rider.gender = "female";
  rider.achievementList.getRiderAchievement(2023)->meter = 4200;
  rider.achievementList.getRiderAchievement(2023)->meterAdd = 999;  // other installations: not sent
  rider.useTrainingDataPlatform = 5;
  rider.downloadTrainingDataPlatform = 4;
  rider.creationDate = dateOf(2022, 1, 2, 3, 4, 5);
  rider.typeStr = "Road";
  rider.levelStr = "Pro";
  rider.distStr = "Long";
  // A negative best value is sent unchanged, while the best values not set here are sent as 0.
  rider.best5sec = -1;
  rider.best20sec = 800;
  rider.autoLap = true;
  rider.wattAdjustMode = true;
  // The whole string is compared, so the order of the pieces is pinned too. A birthday that was
  // never set is still sent, as day zero of TDateTime, 1899-12-30.
  const QString expected =
      "name=Anna|email=" + scrambleToHex("anna@x.org", 6819) +
      "|gender=female|meter2022=0|duration2022=0|workouts2022=0|meter2023=4200|duration2023=0|"
      "workouts2023=0|useTrainingDataPlatform=5|downloadTrainingDataPlatform=4|"
      "creationDate=2022-01-02 03:04|typeStr=Road|levelStr=Pro|distStr=Long|best5sec=-1|"
      "best20sec=800|best1min=0|best4min=0|best5min=0|best20min=0|autoLap=true|"
      "dateOfBirth=1899-12-30|controlConfig=true/false|displayConfig=|favorits=|";
  EXPECT_EQ(rider.getRiderInfo(cloudSettings()), expected);
}

TEST(RiderInfo, DevicesZonesAndNewestDetails) {
  FixedRiderClock clock(dateOf(2022, 5, 1));
  TRider rider;
  rider.name = "B";
  // A device piece joins id and in-use flag with a backslash. An id without its flag gives
  // "\false", as for c2, and power2Device carries the id alone.
  rider.bpmDeviceID = "hr";
  rider.bpmDevice = true;
  rider.rpm2ndDeviceID = "c2";
  rider.power2ndDeviceID = "p2";
  // The flag is set but powerDeviceID is not, so no powerDevice piece may appear: the id decides,
  // not the flag.
  rider.powerDevice = true;
  rider.trainerDeviceID = "t";
  // The numbers are min, max, minAbs and maxAbs. The backslash in the name must become "/" because
  // a backslash separates name, lower and upper bound in a zone piece.
  rider.bpmZones = zoneList("", {{-1, -1, 0, 120}, {-1, -1, 0, 0}}, "a\\b");
  rider.pwrZones = zoneList("", {{0, 55, -1, -1}}, "Z1");
  addDetails(rider, dateOf(2022, 2, 3, 4, 5, 6), 180, 250, 700, 1800);
  // Dated after the clock's 2022-05-01, yet this is the entry sent: the newest one wins without
  // regard to the current date.
  addDetails(rider, dateOf(2023, 2, 3, 4, 5, 6), 181, 251, 701, 1801);
  const QString text = rider.getRiderInfo(cloudSettings());
  EXPECT_TRUE(text.contains("|bpmDevice=hr\\true|rpm2Device=c2\\false|power2Device=p2|"
                            "trainerDevice=t\\false|gender=|"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("rpmDevice="));
  EXPECT_FALSE(text.contains("|powerDevice="));
  // maxAbs 120 is above 0: absolute. Both at 0: relative, with "%".
  EXPECT_TRUE(text.contains("|bpm0=a/b\\0\\120|bpm1=Zone 2\\-1\\-1%|pwr0=Z1\\0\\55%|"));
  EXPECT_TRUE(text.endsWith("|detailsDate=2023-02-03 04:05|maxBPM=181|ftp>251|weight>701|"
                            "height>1801|"));
}

TEST(RiderInfo, SeparatorsInValuesCannotInjectPieces) {
  FixedRiderClock clock(dateOf(2022, 5, 1));
  TRider rider;
  // If this "|" were written as it is, the reader would see a separate email piece ahead of the
  // real one.
  rider.name = "Eve|email=evil";
  rider.favorits = "a|ftp>1";
  rider.displayConfig = "x=y";
  rider.pwrZones = zoneList("", {{0, 55, -1, -1}}, "Z|1");
  TConfigList parsed;
  parsed.readFromString(rider.getRiderInfo(cloudSettings()));
  // A "|" travels as its character reference, which readers unescape.
  EXPECT_EQ(entryValue(parsed, "name"), "Eve&#124;email=evil");
  // entryValue takes the first match and the name comes before the email, so a split name would
  // return "evil" here.
  EXPECT_EQ(entryValue(parsed, "email"), scrambleToHex("", 6819));
  EXPECT_EQ(entryValue(parsed, "favorits"), "a&#124;ftp>1");
  // An "=" inside a value needs no escape: the text after the first "=" is kept whole.
  EXPECT_EQ(entryValue(parsed, "displayConfig"), "x=y");
  EXPECT_EQ(entryValue(parsed, "pwr0"), "Z&#124;1\\0\\55%");
  // Body values are stored with the whole piece as key, so a split favorits value would be found
  // under "ftp>1" with an empty value instead of "<missing>".
  EXPECT_EQ(entryValue(parsed, "ftp>1"), "<missing>");
}

TEST(RiderInfo, ParsedBackThroughTheConfigurationStore) {
  FixedRiderClock clock(dateOf(2022, 5, 1));
  TRider rider;
  rider.name = "Carl";
  rider.email = "c@x.org";
  rider.dateOfBirth = dateOf(1984, 6, 30);
  addDetails(rider, dateOf(2022, 2, 3, 4, 5, 6), 0, 260, 0, 0);
  TConfigList parsed;
  parsed.readFromString(rider.getRiderInfo(cloudSettings()));
  EXPECT_EQ(entryValue(parsed, "name"), "Carl");
  // The text can be recovered only with the number it was scrambled with, so writer and reader
  // have to agree on 6819.
  EXPECT_EQ(unscrambleFromHex(entryValue(parsed, "email"), 6819), "c@x.org");
  EXPECT_EQ(entryValue(parsed, "dateOfBirth"), "1984-06-30");
  EXPECT_EQ(entryValue(parsed, "controlConfig"), "false/false");
  EXPECT_EQ(entryValue(parsed, "detailsDate"), "2022-02-03 04:05");
  // The body values travel in the key of a piece without "=".
  EXPECT_EQ(entryValue(parsed, "ftp>260"), "");
  // A zero weight is sent as well. The empty result proves the key exists, since an absent one
  // would give "<missing>".
  EXPECT_EQ(entryValue(parsed, "weight>0"), "");
  // The fallback of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(parsed.getIntValue("meter2022", -1), 0);
}

TEST(RiderInfo, WorkoutPlanInfo) {
  TRider rider;
  // Without a riderPlan the result is an empty string, not pieces with empty values.
  EXPECT_EQ(rider.getWorkoutplanInfo(cloudSettings()), "");
  rider.riderPlan = std::make_unique<TRiderPlan>();
  rider.riderPlan->plan = "Base";
  rider.riderPlan->activatedAt = dateOf(2024, 1, 2, 3, 4);
  rider.riderPlan->lastUpdate = dateOf(2024, 2, 3, 4, 5);
  EXPECT_EQ(rider.getWorkoutplanInfo(cloudSettings()),
            "workoutplan=Base|activatedAt=2024-01-02 03:04|lastUpdate=2024-02-03 04:05|");
  // The date is the last argument here but comes third in the entry text, ahead of 3600 and 3500.
  rider.riderPlan->addDoneExercise("C1", "one.sptx", 3600, 3500, dateOf(2024, 2, 3, 4, 5));
  rider.riderPlan->addDoneExercise("", "two|x.sptx", 60, 61, dateOf(2024, 2, 4, 5, 6));
  TConfigList parsed;
  parsed.readFromString(rider.getWorkoutplanInfo(cloudSettings()));
  EXPECT_EQ(entryValue(parsed, "entry0"), "C1;one.sptx;2024-02-03 04:05;3600;3500");
  // The empty first field keeps its ";", so the positions of the later fields do not shift.
  EXPECT_EQ(entryValue(parsed, "entry1"), ";two&#124;x.sptx;2024-02-04 05:06;60;61");
}

TEST(RiderInfo, ShortInfo) {
  FixedRiderClock clock(dateOf(2025, 6, 1));
  TFormatSettings settings = cloudSettings();
  // Swapping the two separators shows that the number format comes from the settings passed in.
  settings.thousandSeparator = '.';
  settings.decimalSeparator = ',';
  TRider rider;
  rider.typeStr = "Run";
  // Type, level and distance are joined by single blanks even when empty, which leaves two
  // trailing blanks.
  EXPECT_EQ(rider.getShortInfo(settings), "Runner  ");

  rider.levelStr = "Pro";
  rider.distStr = "Long";
  TRiderAchievement* year = rider.achievementList.getRiderAchievement(2025);
  // The second line adds both parts: 1234500 + 100 = 1234600 m, shown as 1.234,6 km, and 1000 +
  // 234 = 1.234 workouts.
  year->meter = 1234500;
  year->meterAdd = 100;
  year->workouts = 1000;
  year->workoutsAdd = 234;
  year->duration = 0;
  EXPECT_EQ(rider.getShortInfo(settings), "Runner Pro Long");  // no seconds: no second line
  // 3909 seconds are 1 hour (3600), 5 minutes (300) and 9 seconds, shown as 1:05:09.
  year->durationAdd = 3909;  // the ...Add parts count
  EXPECT_EQ(rider.getShortInfo(settings),
            "Runner Pro Long\r\n1.234,6 km in 1.234 workouts (duration: 1:05:09 ) in 2025");
}

TEST(RiderInfo, ShortInfoStartsTheCurrentYear) {
  FixedRiderClock clock(dateOf(2026, 1, 1));
  TRider rider;  // created with the years up to 2026
  // The clock moves after the rider was built, so its list still ends at 2026. getShortInfo has to
  // append 2027 itself, a side effect on the list.
  clock.set(dateOf(2027, 1, 1));
  rider.getShortInfo(cloudSettings());
  EXPECT_EQ(rider.achievementList.back()->year, 2027);
}

TEST(RiderInfo, LogTableOfYearlyTotals) {
  FixedRiderClock clock(dateOf(2023, 5, 1));
  TRiderList riders;
  {
    // An empty list still logs the heading and a zero sum. The block ends this capture before the
    // second one starts.
    LogCapture log;
    riders.logRiderWorkouts();
    EXPECT_EQ(log.messages(), QStringList({"", "Rider-Info:", "===========", "Sum: 0 0/0", ""}));
  }
  auto a = std::make_unique<TRider>();
  a->name = "A";
  a->dbID = "db";
  a->riderID = "{a}";
  a->achievementList.getRiderAchievement(2022)->workouts = 3;
  a->achievementList.getRiderAchievement(2022)->meter = 1234567;
  a->achievementList.getRiderAchievement(2022)->duration = 7200;
  a->achievementList.getRiderAchievement(2023)->meterAdd = 5;  // only ...Add: not logged
  riders.add(std::move(a));
  auto b = std::make_unique<TRider>();
  b->name = "B";
  b->riderID = "{b}";
  b->achievementList.getRiderAchievement(2023)->meter = 2000000000;
  // Each value fits in 32 bits, but the sum 4,001,234,567 is above 2,147,483,647. The years are
  // set in reverse, yet the log follows the list order, 2022 first.
  b->achievementList.getRiderAchievement(2022)->meter = 2000000000;  // sums need 64 bits
  riders.add(std::move(b));
  LogCapture log;
  riders.logRiderWorkouts();
  // The empty dbID of B leaves two blanks in its lines. Durations are logged as plain seconds with
  // grouping, so two hours read 7.200.
  EXPECT_EQ(log.messages(), QStringList({"", "Rider-Info:", "===========",
                                         "Rider A db {a} 2022 3 1.234.567/7.200",
                                         "Rider B  {b} 2022 0 2.000.000.000/0",
                                         "Rider B  {b} 2023 0 2.000.000.000/0",
                                         "Sum: 3 4.001.234.567/7.200", ""}));
}
