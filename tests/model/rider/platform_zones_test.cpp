/*
 * Each test hands a JSON body to one of a rider's platform readers and compares the outcome
 * through the single text form of its zones. The rider's type string is set first, because it
 * decides which sport's entry of the body a reader takes. A successful read replaces the rider's
 * zones object, while a failed one leaves it null and writes one log line. The expected texts
 * therefore pin down how open bounds are closed, how values are rounded, which list names are
 * chosen and how paces share the fields for power.
 */
#include "model/rider/platform_zones.h"
#include "model/rider/rider.h"
#include "rider_test_support.h"
#include "test_paths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Only the type differs from a default rider. In these tests "Road" and "MTB" select the bike
// entries and "Run" the running ones, while "Swim" and "Rower" stand for sports that a platform
// may have no zones for.
std::unique_ptr<TRider> riderOfType(const QString& type) {
  auto rider = std::make_unique<TRider>();
  rider->typeStr = type;
  return rider;
}

// A file that cannot be opened gives an empty string and reports nothing itself, so the caller
// goes on with an empty body.
QString validationText(const QString& name) {
  QFile file(validationFile("bad-inputs/" + name));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString zonesText(const TRider& rider) {
  return rider.platformZones ? rider.platformZones->toStr() : QStringLiteral("<none>");
}

// A TrainingPeaks athlete-zones body.
const char* const kTrainingPeaks = R"({
  "HeartRateZones": {
    "Bike": {"MaximumHeartRate": 185, "Zones": [
      {"Label": "Z1", "Minimum": 0, "Maximum": 120},
      {"Label": "Z2", "Minimum": 121, "Maximum": -1}]},
    "Run": {"MaximumHeartRate": 190, "Zones": [{"Label": "R1", "Maximum": 150}]}
  },
  "PowerZones": {
    "Bike": {"Threshold": 250, "Zones": [
      {"Label": "Z1", "Maximum": 140}, {"Label": "Z2", "Maximum": 190},
      {"Label": "Z3", "Maximum": -1}]}
  },
  "SpeedZones": {
    "Run": {"Threshold": 4.0, "Zones": [
      {"Label": "Easy", "Maximum": 2.5}, {"Label": "Hard", "Maximum": -1}]}
  }
})";

}  // namespace

// The parts are source, threshold, maximum heart rate, power list and heart-rate list, separated
// by "|". A list is its own source followed by "/name?bound" for each zone. An empty or absent
// list leaves its part blank, but its separator stays, so a text with no zones still ends in "||".
TEST(PlatformZones, TextForm) {
  TPlatformZones zones;
  zones.source = "Xert";
  zones.ftp = 255;
  EXPECT_EQ(zones.toStr(), "Xert|255|0||");
  zones.wattZoneList = std::make_unique<TPlatformZoneList>();  // empty list: no part
  zones.wattZoneList->source = "Bike";
  EXPECT_EQ(zones.toStr(), "Xert|255|0||");
  // The bound is passed as text and converted by the constructor. The third argument replaces a
  // negative bound only, so "7" stays 7 here although the replacement is 0.
  zones.wattZoneList->push_back(std::make_unique<TPlatformZone>("a|b", "7", 0));
  zones.bpmZoneList = std::make_unique<TPlatformZoneList>();
  zones.bpmZoneList->source = "HR";
  zones.bpmZoneList->push_back(std::make_unique<TPlatformZone>("Z1", "-5", 250));
  // Nothing is escaped; a negative bound took the replacement.
  EXPECT_EQ(zones.toStr(), "Xert|255|0|Bike/a|b?7|HR/Z1?250");
}

// The constructor throws on fractional or empty text instead of rounding or assuming 0. A negative
// bound is the platforms' mark for "no upper limit" and is no error: "-1" with replacement 9999
// gives 9999.
TEST(PlatformZones, ZoneBoundMustBeAWholeNumber) {
  EXPECT_THROW(TPlatformZone("Z", "12.5", 0), std::exception);
  EXPECT_THROW(TPlatformZone("Z", "", 0), std::exception);
  EXPECT_EQ(TPlatformZone("Z", "-1", 9999).max, 9999);
}

// Open bounds are closed by kind: -1 becomes 9999 in the power list and 250 in the heart-rate
// list. The power zones carry no "Minimum", so that key is not needed for a read.
TEST(PlatformZones, TrainingPeaksBikeRider) {
  auto rider = riderOfType("Road");
  rider->readZonesFromTrainingPeaksJSON(kTrainingPeaks);
  EXPECT_EQ(zonesText(*rider),
            "TrainingPeaks|250|185|Bike/Z1?140/Z2?190/Z3?9999|Bike/Z1?120/Z2?250");
}

// Runners have no fields of their own for pace: the threshold pace goes where a cyclist's FTP is
// kept, and the speed zones fill the power list. The heart-rate zones come from the "Run" member,
// with its own maximum of 190.
TEST(PlatformZones, TrainingPeaksRunnerGetsPaces) {
  auto rider = riderOfType("Run");
  rider->readZonesFromTrainingPeaksJSON(kTrainingPeaks);
  // 4.0 m/s is 250 s/km; 2.5 m/s 400 s/km; an open speed zone gets 0.
  EXPECT_EQ(zonesText(*rider), "TrainingPeaks|250|190|Run/Easy?400/Hard?0|Run/R1?150");
}

// A sport without its own member falls back to "Default", and that word then becomes the source of
// the list. An empty HeartRateZones object is still a valid document: it gives zeros and no lists.
TEST(PlatformZones, TrainingPeaksDefaultMembersAndOtherSports) {
  const char* body = R"({"HeartRateZones": {"Default": {"MaximumHeartRate": 180,
      "Zones": [{"Label": "H", "Maximum": -1}]}},
    "PowerZones": {"Default": {"Threshold": 200, "Zones": [{"Label": "P", "Maximum": -1}]}}})";
  auto bike = riderOfType("MTB");
  bike->readZonesFromTrainingPeaksJSON(body);
  EXPECT_EQ(zonesText(*bike), "TrainingPeaks|200|180|Default/P?9999|Default/H?250");
  auto swimmer = riderOfType("Swim");  // heart rate only; no power keys needed
  swimmer->readZonesFromTrainingPeaksJSON(R"({"HeartRateZones": {}})");
  EXPECT_EQ(zonesText(*swimmer), "TrainingPeaks|0|0||");
}

// Every reader has to give up the whole document on a bad value instead of keeping the part it had
// already read. The table pairs each bad body with the rider type that makes its reader reach the
// bad value.
TEST(PlatformZones, BadDocumentLeavesNoZonesAndOneLogLine) {
  struct Case {
    const char* what;
    const char* type;
    // The call is stored as a function because the readers differ: the Tredict one takes two
    // documents, the others one.
    std::function<void(TRider&)> read;
    const char* expectedPrefix;
  };
  const Case cases[] = {
      {"malformed JSON", "Road",
       [](TRider& r) { r.readZonesFromTrainingPeaksJSON("{\"HeartRateZones\": "); },
       "Cannot read Zones from TrainingPeaks: "},
      {"required key missing", "Road",
       [](TRider& r) { r.readZonesFromTrainingPeaksJSON(R"({"PowerZones": {}})"); },
       "Cannot read Zones from TrainingPeaks: "},
      {"fractional whole number", "Road",
       [](TRider& r) {
         // 185.5 is rejected, not rounded: a maximum heart rate has to be whole in the text. Other
         // readers do round certain values, such as Xert's threshold of 254.5.
         r.readZonesFromTrainingPeaksJSON(
             R"({"HeartRateZones": {"Bike": {"MaximumHeartRate": 185.5, "Zones": []}}})");
       },
       "Cannot read Zones from TrainingPeaks: "},
      {"zero speed", "Run",
       [](TRider& r) {
         // A pace is 1000 divided by the speed in m/s, so a speed of 0 has no pace. The empty
         // "Zones" list makes the threshold the only value that can fail.
         r.readZonesFromTrainingPeaksJSON(
             R"({"HeartRateZones": {}, "SpeedZones": {"Run": {"Threshold": 0, "Zones": []}}})");
       },
       "Cannot read Zones from TrainingPeaks: "},
      {"2Peak without heart_rate", "Road",
       [](TRider& r) { r.readZonesFrom2PeakJSON(R"({"Cycling": {"power": {}}})"); },
       "Cannot read Zones from 2Peak: "},
      {"Xert without wotd", "Road",
       [](TRider& r) { r.readZonesFromXertJSON(R"({"signature": {"ftp": 255.4}})"); },
       "Cannot read Zones from Xert: "},
      {"Athletica element without end", "Road",
       [](TRider& r) { r.readZonesFromAthleticaJSON(R"({"bike": [{"heartRateEnd": 120}, {}]})"); },
       "Cannot read Zones from Athletica: "},
      {"Tredict without capacity", "Road",
       [](TRider& r) { r.readZonesFromTredictJSON("{}", "{}"); }, "Cannot read Zones from Tredict: "},
      {"intervals names shorter than zones", "Road",
       [](TRider& r) {
         // Zones and names are matched by position. The bound 150 has no name at index 1, so the
         // document fails instead of yielding a nameless zone.
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Ride"],
           "power_zones": [], "power_zone_names": [],
           "hr_zones": [120, 150], "hr_zone_names": ["Z1"]}]})");
       },
       "Cannot read Zones from Intervals: "},
      // Numbers beyond the range of whole numbers are bad values too.
      {"2Peak pace of 99999999 minutes", "Run",
       [](TRider& r) { r.readZonesFrom2PeakJSON(validationText("05-zones-2peak-pace-overflow.json")); },
       "Cannot read Zones from 2Peak: "},
      {"Xert threshold 1e100", "Road",
       [](TRider& r) { r.readZonesFromXertJSON(validationText("05-zones-xert-ftp-1e100.json")); },
       "Cannot read Zones from Xert: "},
      {"TrainingPeaks speed near zero", "Run",
       [](TRider& r) {
         // The speed is above zero and passes as a number, but 1000 / 1e-300 is about 1e303 s/km,
         // far beyond what a whole number can hold.
         r.readZonesFromTrainingPeaksJSON(
             R"({"HeartRateZones": {}, "SpeedZones": {"Run": {"Threshold": 1e-300, "Zones": []}}})");
       },
       "Cannot read Zones from TrainingPeaks: "},
      {"intervals power zone 1e300", "Road",
       [](TRider& r) {
         // Power zones are percentages of the FTP, so the bound would be 250 * 1e300 / 100. The
         // range has to be checked on that result and not just on the FTP, which is ordinary here.
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Ride"], "ftp": 250,
           "power_zones": [1e300], "power_zone_names": ["Z1"],
           "hr_zones": [], "hr_zone_names": []}]})");
       },
       "Cannot read Zones from Intervals: "},
      {"intervals FTP 2E50", "Road",
       [](TRider& r) {
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Ride"], "ftp": 2E50,
           "max_hr": 190, "power_zones": [55, 75], "power_zone_names": ["Z1", "Z2"],
           "hr_zones": [130, 150], "hr_zone_names": ["Z1", "Z2"]}]})");
       },
       "Cannot read Zones from Intervals: "},
      // A threshold below zero is no threshold: zones built from it would be.
      {"intervals FTP -250", "Road",
       [](TRider& r) {
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Ride"], "ftp": -250,
           "power_zones": [55, 75], "power_zone_names": ["Z1", "Z2"],
           "hr_zones": [], "hr_zone_names": []}]})");
       },
       "Cannot read Zones from Intervals: "},
      {"intervals negative threshold pace", "Run",
       [](TRider& r) {
         // Without the check, -4.0 m/s would turn into -250 s/km. All lists are empty, so only the
         // threshold can cause the failure.
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Run"],
           "threshold_pace": -4.0, "pace_zones": [], "pace_zone_names": [],
           "hr_zones": [], "hr_zone_names": []}]})");
       },
       "Cannot read Zones from Intervals: "},
      {"intervals maximum heart rate -185", "Road",
       [](TRider& r) {
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Ride"], "max_hr": -185,
           "power_zones": [], "power_zone_names": [], "hr_zones": [], "hr_zone_names": []}]})");
       },
       "Cannot read Zones from Intervals: "},
      {"TrainingPeaks maximum heart rate -1", "Road",
       [](TRider& r) {
         // A -1 means "open" only as the Maximum of a zone. As the maximum heart rate it has no
         // such meaning and is a bad value.
         r.readZonesFromTrainingPeaksJSON(
             R"({"HeartRateZones": {"Bike": {"MaximumHeartRate": -1, "Zones": []}}})");
       },
       "Cannot read Zones from TrainingPeaks: "},
      {"intervals zero pace zone", "Run",
       [](TRider& r) {
         // The percentage scales the speed: 0 % of 4.0 m/s is standing still, which has no pace.
         // The threshold itself is valid, so this covers the zone's own check.
         r.readZonesFromIntervalsJSON(R"({"sportSettings": [{"types": ["Run"],
           "threshold_pace": 4.0, "pace_zones": [0], "pace_zone_names": ["Z1"],
           "hr_zones": [], "hr_zone_names": []}]})");
       },
       "Cannot read Zones from Intervals: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    auto rider = riderOfType(c.type);
    // This valid document gives the rider zones to lose. It must log nothing itself, because the
    // count below allows a single line for both reads.
    rider->readZonesFromXertJSON(R"({"signature": {"ftp": 1}, "wotd": {}})");
    ASSERT_NE(rider->platformZones, nullptr);  // zones from before must go too
    c.read(*rider);
    EXPECT_EQ(rider->platformZones, nullptr);
    const QStringList lines = log.messages();
    // Fatal on purpose: the checks below index the first line.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(c.expectedPrefix)) << lines[0].toStdString();
    EXPECT_GT(lines[0].size(), QString(c.expectedPrefix).size());  // the error's message follows
  }
}

// 2Peak writes a pace as minutes, a dot and seconds, and the digits after the dot are a count, not
// a fraction. So 4.30 is 4 * 60 + 30 = 270 and "4.5" is 4 * 60 + 5 = 245. The reader needs the
// number's text, since 4.30 parsed as a floating-point value would lose its zero and read as 4:03.
// The last zone is open whatever its value: Z4 becomes 0, and the bike's Z2 of 200 becomes 9999.
TEST(PlatformZones, TwoPeakZKeysAndPaces) {
  const char* body = R"({
    "Cycling": {"heart_rate": {"Z1": 120, "Z2": 140, "Z3": 160},
                "power": {"Z1": 150, "Z2": 200}},
    "Running": {"heart_rate": {"Z1": 130, "Z2": 150},
                "pace": {"Z1": 5, "Z2": 4.30, "Z3": "4.5", "Z4": "4.0"}}})";  // numbers as written
  auto bike = riderOfType("Road");
  bike->readZonesFrom2PeakJSON(body);
  EXPECT_EQ(zonesText(*bike), "2Peak|0|0|Cycling/Z1?150/Z2?9999|Cycling/Z1?120/Z2?140/Z3?250");
  auto runner = riderOfType("Run");
  runner->readZonesFrom2PeakJSON(body);
  EXPECT_EQ(zonesText(*runner), "2Peak|0|0|Running/Z1?300/Z2?270/Z3?245/Z4?0|Running/Z1?130/Z2?250");
  auto rower = riderOfType("Rower");  // no entry for the sport: only the source
  rower->readZonesFrom2PeakJSON(body);
  EXPECT_EQ(zonesText(*rower), "2Peak|0|0||");
}

// The keys are tried in order from Z1. With Z2 missing, Z3 is never reached, and Z1 is then the
// last zone and opens to 250. Eight power keys stop at Z7, which keeps its own value 7 instead of
// opening.
TEST(PlatformZones, TwoPeakStopsAtTheFirstMissingKeyAndAtSeven) {
  auto bike = riderOfType("Road");
  bike->readZonesFrom2PeakJSON(R"({"Cycling": {"heart_rate": {"Z1": 1, "Z3": 3},
      "power": {"Z1": 1, "Z2": 2, "Z3": 3, "Z4": 4, "Z5": 5, "Z6": 6, "Z7": 7, "Z8": 8}}})");
  EXPECT_EQ(zonesText(*bike),
            "2Peak|0|0|Cycling/Z1?1/Z2?2/Z3?3/Z4?4/Z5?5/Z6?6/Z7?7|Cycling/Z1?250");
}

// The workout id follows the "wotd" object: an id there is taken over, an empty object clears it,
// and a document without the object fails and leaves the old id alone. The other signature values
// do not reach the zones text.
TEST(PlatformZones, XertThresholdAndWorkoutOfTheDay) {
  auto rider = riderOfType("Road");
  rider->workoutOfTheDayID = "old";
  rider->readZonesFromXertJSON(
      R"({"success": true, "signature": {"ftp": 254.5, "ltp": 200, "hie": 20},
          "wotd": {"name": "Sweet", "workoutId": "abc123"}})");
  EXPECT_EQ(zonesText(*rider), "Xert|254|0||");  // halves to even
  EXPECT_EQ(rider->workoutOfTheDayID, "abc123");
  rider->readZonesFromXertJSON(R"({"signature": {"ftp": 255}, "wotd": {}})");
  EXPECT_EQ(rider->workoutOfTheDayID, "");
  rider->workoutOfTheDayID = "kept";
  rider->readZonesFromXertJSON(R"({"signature": {"ftp": 255}})");  // fails at "wotd"
  EXPECT_EQ(rider->workoutOfTheDayID, "kept");
}

// Nine elements are built with power ends 100, 150, null and so on, and heart-rate ends 100, 110
// up to 180. The two lists close independently: power at the null of the third element, heart rate
// at the seventh, whose own end of 160 gives way to 250.
TEST(PlatformZones, AthleticaListsCloseAtNullAndAtSeven) {
  QString elements;
  for (int k = 0; k < 9; ++k) {
    if (k) elements += ",";
    const QString powerEnd = k == 2 ? "null" : QString::number(100 + 50 * k);
    elements += QString(R"({"zone": "Z%1", "end": %2, "heartRateEnd": %3})")
                    .arg(k + 1)
                    .arg(powerEnd)
                    .arg(100 + 10 * k);
  }
  auto bike = riderOfType("Road");
  bike->readZonesFromAthleticaJSON("{\"bike\": [" + elements + "]}");
  ASSERT_NE(bike->platformZones, nullptr);
  const TPlatformZones& zones = *bike->platformZones;
  // The size checks are fatal because the lines after them index into the lists.
  ASSERT_EQ(zones.wattZoneList->size(), 3u);
  EXPECT_EQ(zones.wattZoneList->at(2)->max, 9999);
  ASSERT_EQ(zones.bpmZoneList->size(), 7u);
  EXPECT_EQ(zones.bpmZoneList->at(5)->max, 150);
  EXPECT_EQ(zones.bpmZoneList->at(6)->max, 250);  // the seventh is open
  EXPECT_EQ(zones.bpmZoneList->at(6)->name, "Z7");
}

// A description is preferred to the zone number, and an element with neither is named by its
// position, as in "Zone 2*". An indoor end replaces the outdoor one where present (135.5 rounds to
// 136), and the others keep "end"; the list is then marked "(Indoor)". The last element is open
// even without a null: the runner's 300 becomes 0 and 160 becomes 250.
TEST(PlatformZones, AthleticaNamesIndoorEndsAndRunners) {
  const char* body = R"({"bike": [
      {"description": "Recovery", "zone": "1", "end": 140, "endIndoor": 135.5,
       "heartRateEnd": 120},
      {"end": 200, "heartRateEnd": 150},
      {"end": null, "heartRateEnd": null}],
    "run": [{"end": 330, "heartRateEnd": 140}, {"end": 300, "heartRateEnd": 160}]})";
  auto bike = riderOfType("Road");
  bike->readZonesFromAthleticaJSON(body);
  EXPECT_EQ(zonesText(*bike),
            "Athletica|0|0|bike (Indoor)/Recovery?136/Zone 2*?200/Zone 3*?9999"
            "|bike/Recovery?120/Zone 2*?150/Zone 3*?250");
  auto runner = riderOfType("Run");
  runner->readZonesFromAthleticaJSON(body);
  EXPECT_EQ(zonesText(*runner), "Athletica|0|0|run/Zone 1*?330/Zone 2*?0|run/Zone 1*?140/Zone 2*?250");
  auto swimmer = riderOfType("Swim");
  swimmer->readZonesFromAthleticaJSON(body);
  EXPECT_EQ(zonesText(*swimmer), "Athletica|0|0||");
}

// The newest capacity entry names the list, but its empty ftp and hrMax are skipped, so 230 and
// 182 come from the older one. Of several zone sets the one with the latest timestamp is used. A
// list's source joins both timestamps and leaves out the second date when it equals the first:
// power shows 2024-02-01T07:00:00 in full, heart rate only 07:00:00.
TEST(PlatformZones, TredictCapacityAndNewestZoneSet) {
  const char* capacity = R"({"capacity": {"cycling": [
      {"timestamp": "2023-01-01T08:00:00.000Z", "ftp": 230, "hrMax": 182},
      {"timestamp": "2024-03-01T08:15:00.000Z", "ftp": "", "hrMax": ""}],
    "running": [{"timestamp": "2024-02-01T10:00:00.000Z", "ftpa": 270, "hrMax": 190}]}})";
  const char* zones = R"({"zones": {
    "cycling": {
      "heartrate": {"2023-05-01T07:00:00.000Z": [{"name": "old", "to": 1}],
                    "2024-03-01T07:00:00.000Z": [{"name": "HR1", "to": 130.4},
                                                  {"name": "HR2", "to": -1}]},
      "power": {"2024-02-01T07:00:00.000Z": [{"name": "P1", "to": 180}]}},
    "running": {"heartrate": {}, "pace": {"2024-02-01T07:00:00.000Z": [{"name": "Easy", "to": 360}]}}}})";
  auto bike = riderOfType("Road");
  bike->readZonesFromTredictJSON(zones, capacity);
  EXPECT_EQ(zonesText(*bike),
            "Tredict|230|182|2024-03-01T08:15:00/2024-02-01T07:00:00/P1?180"
            "|2024-03-01T08:15:00/07:00:00/HR1?130/HR2?250");
  // No heart-rate set: no list and no maximum heart rate.
  auto runner = riderOfType("Run");
  runner->readZonesFromTredictJSON(zones, capacity);
  EXPECT_EQ(zonesText(*runner), "Tredict|270|0|2024-02-01T10:00:00/07:00:00/Easy?360|");
  // No capacity for the sport: an object without even a source.
  auto rower = riderOfType("Rower");
  rower->readZonesFromTredictJSON(zones, capacity);
  EXPECT_EQ(zonesText(*rower), "|0|0||");
}

// Power bounds are percentages of the FTP, rounded with halves to even: 55, 65 and 75 % of 250 are
// 137.5, 162.5 and 187.5, giving 138, 162 and 188. Heart-rate bounds are taken as they are, even
// 999. For the runner 80 % of 4.0 m/s is 3.2 m/s, or 312.5 s/km, which becomes 312. A null indoor
// FTP falls back to "ftp".
TEST(PlatformZones, IntervalsSportSettings) {
  const char* body = R"({"id": "i1", "sportSettings": [
    {"types": ["Ride", "VirtualRide", "GravelRide"], "indoor_ftp": null, "ftp": 250,
     "power_zones": [55, 65, 75], "power_zone_names": ["Z1", "Z2", "Z3"],
     "max_hr": 185, "hr_zones": [120, 150, 999], "hr_zone_names": ["H1", "H2", "H3"]},
    {"types": ["Run", "TrailRun"], "threshold_pace": 4.0,
     "pace_zones": [80, 100], "pace_zone_names": ["Slow", "Fast"],
     "hr_zones": [], "hr_zone_names": []},
    {"types": ["Swim"], "hr_zones": [1], "hr_zone_names": ["S"]}]})";
  auto bike = riderOfType("Road");
  bike->readZonesFromIntervalsJSON(body);
  EXPECT_EQ(zonesText(*bike),
            "Intervals.icu|250|185|ride/virtualride/gravelride/Z1?138/Z2?162/Z3?188"
            "|ride/virtualride/gravelride/H1?120/H2?150/H3?999");
  auto runner = riderOfType("Run");
  runner->readZonesFromIntervalsJSON(body);
  EXPECT_EQ(zonesText(*runner), "Intervals.icu|250|0|run/trailrun/Slow?312/Fast?250|");
}

// Without a threshold the percentages are applied to 100, and that 100 is also reported as the
// FTP. When several settings fit the rider, the later one replaces the earlier one completely,
// lists included. There the indoor FTP of 300 takes precedence over 250, so 50 % gives 150.
TEST(PlatformZones, IntervalsWithoutThresholdAndLaterSettingsWin) {
  const char* body = R"({"sportSettings": [
    {"types": ["Ride"], "power_zones": [50, 200], "power_zone_names": ["a", "b"],
     "hr_zones": [], "hr_zone_names": []},
    {"types": ["VirtualRide"], "indoor_ftp": 300, "ftp": 250,
     "power_zones": [50], "power_zone_names": ["v"], "hr_zones": [], "hr_zone_names": []}]})";
  auto bike = riderOfType("Road");
  bike->readZonesFromIntervalsJSON(R"({"sportSettings": [
    {"types": ["Ride"], "power_zones": [50, 200], "power_zone_names": ["a", "b"],
     "hr_zones": [], "hr_zone_names": []}]})");
  EXPECT_EQ(zonesText(*bike), "Intervals.icu|100|0|ride/a?50/b?200|");  // percent of 100
  bike->readZonesFromIntervalsJSON(body);
  EXPECT_EQ(zonesText(*bike), "Intervals.icu|300|0|virtualride/v?150|");
}

// Escaped quotes, digits and brackets inside a label have to survive as text, and a label given as
// the bare number 7 is read as "7". An empty PowerZones object leaves the threshold at 0 and the
// power part blank.
TEST(PlatformZones, NumbersKeepTheirTextAndStringsStayUntouched) {
  auto bike = riderOfType("Road");
  bike->readZonesFromTrainingPeaksJSON(R"({"HeartRateZones": {"Bike": {"MaximumHeartRate": 185,
      "Zones": [{"Label": "Z\"1\" -5 [2] \\", "Maximum": -1}, {"Label": "7", "Maximum": 1e2}]}},
    "PowerZones": {}})");
  // 1e2 is no whole number as written: the read fails.
  EXPECT_EQ(bike->platformZones, nullptr);
  bike->readZonesFromTrainingPeaksJSON(R"({"HeartRateZones": {"Bike": {"MaximumHeartRate": 185,
      "Zones": [{"Label": "Z\"1\" -5 [2] \\", "Maximum": -1}, {"Label": 7, "Maximum": 100}]}},
    "PowerZones": {}})");
  EXPECT_EQ(zonesText(*bike), "TrainingPeaks|0|185||Bike/Z\"1\" -5 [2] \\?250/7?100");
}
