// The zones question and the taking over of a platform's zones.

#include "fake_platforms.h"
#include "qt_print.h"

#include "model/rider/platform_zones.h"
#include "model/rider/rider.h"
#include "model/training/level_counter_list.h"
#include "online/platforms/platform_zones_import.h"

#include <gtest/gtest.h>

namespace {

// Builds a platform's zone list in the order given. Each number is handed on as text, since that
// is the form TPlatformZone takes its upper bound in. The order matters to the tests below,
// because the lower bound of a last open zone is worked out from the zone before it.
std::unique_ptr<TPlatformZoneList> zoneListOf(const QString& source, const QList<QPair<QString, int>>& zones) {
  auto list = std::make_unique<TPlatformZoneList>();
  list->source = source;
  for (const auto& [name, max] : zones) list->push_back(std::make_unique<TPlatformZone>(name, QString::number(max), 0));
  return list;
}

std::unique_ptr<TRider> zonesRider(const QString& type) {
  auto rider = std::make_unique<TRider>();
  rider->riderID = "r1";
  rider->name = "Anna";
  rider->typeStr = type;
  return rider;
}

// Turns a rider's zones into one line that a test can compare: the source, then name:max/maxAbs
// for each zone. After an import, max holds the percentage and maxAbs the platform's own value, so
// "Z1:55/137" is 137 W at 55 % of the FTP. A missing list gives "none", which shows that this kind
// of zone was not taken over.
QString zonesOf(const TRiderZoneList* list) {
  if (!list) return "none";
  QStringList parts;
  for (const TRiderZone* z : *list) parts << QString("%1:%2/%3").arg(z->name).arg(z->max).arg(z->maxAbs);
  return list->source + " " + parts.join(" ");
}

}  // namespace

TEST(PlatformZonesImport, AskedOncePerChangeWithASummary) {
  auto rider = zonesRider("Road");
  rider->readZonesFromTrainingPeaksJSON(QString::fromUtf8(TFakePlatforms::kTrainingPeaksZones));
  // The last zone has no upper bound, so it is shown from one above its neighbour: 187 + 1 gives
  // Z3>=188, and 120 + 1 gives HR2>=121.
  EXPECT_EQ(TPlatformZonesImport::question(*rider, "TrainingPeaks"),
            "Anna TrainingPeaks: Should we import your Power-/Heartrate-Zones?"
            "|FTP : 250 (Z1<=137, Z2<=187, Z3>=188)|BPM (max.) : 185 (HR1<=120, HR2>=121)");
  // The first question left its mark in platformZonesStr, so the same values are not asked about
  // twice.
  EXPECT_EQ(TPlatformZonesImport::question(*rider, "TrainingPeaks"), "");
  // One changed value is enough to ask again, now with the wording for changed zones.
  rider->platformZones->ftp = 260;
  EXPECT_TRUE(TPlatformZonesImport::question(*rider, "TrainingPeaks")
                  .startsWith("Anna TrainingPeaks: Your Power-/Heartrate-Zones has changed. Should we import them?"));
  // Nothing in them: no question, and nothing marked.
  const QString asked = rider->platformZonesStr;
  rider->platformZones = std::make_unique<TPlatformZones>();
  EXPECT_EQ(TPlatformZonesImport::question(*rider, "TrainingPeaks"), "");
  EXPECT_EQ(rider->platformZonesStr, asked);
}

// Checks the summary text alone, without a rider or a remembered question. A bound of 9999 counts
// as open, so Z2 after 150 reads Z2>=151. For a runner the numbers are seconds: 300 is 05:00, and
// the open last zone with 0 starts one second faster, 299 or 04:59.
TEST(PlatformZonesImport, Summaries) {
  const struct {
    const char* name;
    int ftp;
    int maxBPM;
    QList<QPair<QString, int>> power;
    QList<QPair<QString, int>> heart;
    bool runner;
    QString text;
  } cases[] = {
      {"FTP alone", 250, 0, {}, {}, false, "|FTP : 250"},
      {"one zone: its name", 0, 180, {}, {{"All", 180}}, false, "|BPM (max.) : 180 (All)"},
      {"no FTP", 0, 0, {{"Z1", 150}, {"Z2", 9999}}, {}, false, "|(Z1<=150, Z2>=151)"},
      {"paces", 300, 0, {{"Easy", 360}, {"Tempo", 300}, {"Fast", 0}}, {}, true,
       "|FTPa : 05:00 (Easy<=06:00, Tempo>=05:00, Fast<=04:59)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPlatformZones zones;
    zones.source = "X";
    zones.ftp = c.ftp;
    zones.maxBPM = c.maxBPM;
    if (!c.power.isEmpty()) zones.wattZoneList = zoneListOf("Bike", c.power);
    if (!c.heart.isEmpty()) zones.bpmZoneList = zoneListOf("HR", c.heart);
    EXPECT_EQ(TPlatformZonesImport::summary(zones, c.runner), c.text);
  }
}

// Percentages are rounded: 137 of 250 is 54.8, so 55, and 9999 of 250 gives 4000. Paces divide the
// other way round, as fewer seconds mean faster: 300 / 360 gives 83 and 300 / 270 gives 111, while
// the zone with 0 is left out. An applyType of 0 takes both kinds, 1 only power, 2 only heart
// rate. Without an FTP the base is 100, but no FTP is reported as applied.
TEST(PlatformZonesImport, TakingOver) {
  const struct {
    const char* name;
    const char* type;
    int applyType;
    int ftp;
    QList<QPair<QString, int>> power;
    QString pwr, bpm;
    std::optional<int> ftpField, bpmField;
  } cases[] = {
      {"power zones in percent of the FTP", "Road", 0, 250, {{"Z1", 137}, {"Z2", 187}, {"Z3", 225}, {"Z4", 9999}},
       "TP (Bike) Z1:55/137 Z2:75/187 Z3:90/225 Z4:4000/9999", "TP (HR) H1:67/120 H2:555/999", 250, 180},
      {"paces: faster is more", "Run", 0, 300, {{"Easy", 360}, {"Hard", 270}, {"Open", 0}},
       "TP (Bike) Easy:83/360 Hard:111/270", "TP (HR) H1:67/120 H2:555/999", 300, 180},
      {"power only", "Road", 1, 250, {{"Z1", 125}}, "TP (Bike) Z1:50/125", "none", 250, std::nullopt},
      {"heart rate only", "Road", 2, 250, {{"Z1", 125}}, "none", "TP (HR) H1:67/120 H2:555/999", std::nullopt, 180},
      {"no FTP anywhere: 100 W", "Road", 1, 0, {{"Z1", 80}}, "TP (Bike) Z1:80/80", "none", std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rider = zonesRider(c.type);
    auto zones = std::make_unique<TPlatformZones>();
    zones->source = "TP";
    zones->ftp = c.ftp;
    zones->maxBPM = 180;
    zones->wattZoneList = zoneListOf("Bike", c.power);
    // H2 is the last heart zone, and its 250 comes out as 999 absolute, which is 555 % of the 180
    // above. H1 stays at 120, or 67 %.
    zones->bpmZoneList = zoneListOf("HR", {{"H1", 120}, {"H2", 250}});
    rider->platformZones = std::move(zones);
    const TAppliedPlatformValues applied = TPlatformZonesImport::apply(*rider, c.applyType);
    EXPECT_EQ(zonesOf(rider->pwrZones.get()), c.pwr);
    EXPECT_EQ(zonesOf(rider->bpmZones.get()), c.bpm);
    EXPECT_EQ(applied.ftp, c.ftpField);
    EXPECT_EQ(applied.maxBPM, c.bpmField);
    EXPECT_EQ(applied.pace, QString(c.type) == "Run" ? "05:00" : "");
  }
}

// The platform's last zone without upper bound (TrainingPeaks writes -1)
// stays the rider's last zone: the zone tables of a ride add none above it
// and show no bound for it.
TEST(PlatformZonesImport, AnOpenLastZoneStaysTheLastZoneOfTheRidersTables) {
  auto rider = zonesRider("Road");
  rider->readZonesFromTrainingPeaksJSON(QString::fromUtf8(TFakePlatforms::kTrainingPeaksZones));
  TPlatformZonesImport::apply(*rider, 0);
  // One limit serves both tables: a bound of 999 or more prints as ">", whether it stems from
  // heart rate or from power. The whole list is compared, so an additional zone at the end would
  // fail the test.
  const auto names = [](const TLevelCounterList& zones) {
    QStringList list;
    for (const auto& zone : zones)
      list << zone->longName + (zone->maxValue >= 999 ? QString(">") : "<=" + QString::number(zone->maxValue));
    return list;
  };
  TLevelCounterList power;
  power.fillWithWattDefaults(rider.get(), false);
  EXPECT_EQ(names(power), QStringList({"Z1<=137", "Z2<=187", "Z3>"}));
  TLevelCounterList heart;
  heart.fillWithBPMDefaults(rider.get());
  EXPECT_EQ(names(heart), QStringList({"HR1<=120", "HR2>"}));
}
