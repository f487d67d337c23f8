/*
 * Riders are written into the XML connections file and read back, and the result is compared field
 * by field, line by line or byte by byte. Other tests write such files by hand, to show what the
 * reader makes of missing, malformed, nested or repeated elements. The fixture gives each test its
 * own temporary folder, which also serves as the place where plan files are looked up. Saving can
 * change a rider in memory, so the comparisons after a round trip are against the rider as it
 * stands after the save.
 */
#include "foundation/config_list.h"
#include "foundation/scramble.h"
#include "model/rider/platform_zones.h"
#include "model/rider/rider_list.h"
#include "model/workout/rider_plan.h"
#include "rider_test_support.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

// Named: the fixture below derives test classes, which must not use types
// of an anonymous namespace.
namespace rider_file_test {

// One settings object serves both saving and reading, so a difference after a round trip cannot
// come from differing formats.
const TFormatSettings& fs() { return TAppFormats::myFormatSettings(); }

// The bearer lifetimes are computed from this fixed instant, so they are the same in every run. A
// TDateTime counts days: one hour is 1 / 24.0 and one second 1 / 86400.0.
const TDateTime kFileNow = dateOf(2025, 3, 4, 12, 0, 0);

// The assertion needs a function returning void, and it leaves only this helper: a calling test
// records the failure but carries on.
void writeText(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

// An unreadable file gives an empty text, which then shows up as a difference in the caller's
// comparison.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A connections file holding only a rider section with the given rider lines.
QString fileWithRiders(const QStringList& riders) {
  // The rider lines are inserted as they are, without escaping, so that tests can put nested or
  // malformed markup into them. A caller wanting a literal "&" or "<" has to escape it.
  QString text = "<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraRiderList>\r\n";
  for (const QString& rider : riders)
    text += "    <SpindoraRider>\r\n" + rider + "\r\n    </SpindoraRider>\r\n";
  return text + "  </SpindoraRiderList>\r\n</Spindora>\r\n";
}

// A rider with every stored field set to something other than its default.
std::unique_ptr<TRider> fullRider(const QString& id, const QString& email) {
  // A field lost by the writer or the reader goes unnoticed if it is still at its default. A field
  // added to the rider therefore needs a distinctive value here and a comparison in
  // expectSameRider.
  auto rider = std::make_unique<TRider>();
  rider->riderID = id;
  rider->dbID = "db-" + id;
  // The umlaut checks the UTF-8 encoding, the other signs the escaping of XML text.
  rider->name = "Jörg & <Anna> \"Q\"";
  rider->email = email;
  rider->verifiedEmail = email;
  rider->bpmDeviceID = "hr-1";
  rider->rpmDeviceID = "cad-1";
  rider->rpm2ndDeviceID = "cad-2";
  rider->powerDeviceID = "pm-1";
  rider->power2ndDeviceID = "pm-2";
  rider->trainerDeviceID = "kickr";
  rider->gender = "female";
  rider->currentPlan = "Base & Build";
  rider->wattAdjustMode = true;
  // This has to differ from the mode: a missing scope element follows the mode when read, so equal
  // values would hide a scope that was never stored.
  rider->wattAdjustScope = false;
  rider->displayConfig = "1;2;3";
  rider->fitProductId = 3121;
  rider->favorits = "a.sptx,b&c.sptx";
  rider->lastSync = "2025-03-01 10:00";
  rider->allowSync = false;
  rider->syncRider = "sync-1";
  // Asking for a year creates its entry when there is none yet. The counters left at 0 are not
  // written at all, so they also check that a missing counter reads as 0.
  rider->achievementList.getRiderAchievement(2023)->meter = 123456;
  rider->achievementList.getRiderAchievement(2023)->workoutsAdd = 7;
  rider->achievementList.getRiderAchievement(2024)->duration = 3600;
  rider->achievementList.getRiderAchievement(2024)->durationAdd = 1800;
  rider->achievementList.getRiderAchievement(2024)->meterAdd = 5;
  rider->achievementList.getRiderAchievement(2024)->workouts = 2;
  // Single bits far apart, 0, 2, 7 and 18, so that a set cut to 8 or 16 bits would be noticed.
  rider->useTrainingDataPlatform = 1 | 4 | 128 | 262144;
  rider->downloadTrainingDataPlatform = 4;
  int n = 0;
  for (const TPlatformInfo& info : platformTable()) {
    ++n;
    // The running number makes each token unique, which reveals tokens stored under the wrong
    // platform. The id does the same for tokens mixed up between two riders.
    rider->refreshToken(info.platform) = QString("refresh-%1-%2").arg(id).arg(n);
    rider->bearer(info.platform) = QString("bearer-%1-%2").arg(id).arg(n);
    // The lifetimes lie n hours after the fixed instant, plus 123 milliseconds that are lost if
    // the file keeps whole seconds only.
    rider->bearerLifetime(info.platform) = kFileNow + n / 24.0 + 0.123 / 86400.0;
  }
  rider->athleticaAthletId = "ath-" + id;
  rider->corosOpenId = "open-" + id;
  rider->creationDate = dateOf(2022, 5, 6, 7, 8, 9);
  rider->typeStr = "MTB";
  rider->levelStr = "Pro";
  rider->distStr = "Long";
  rider->best5sec = 900;
  rider->best20sec = 700;
  rider->best1min = 500;
  rider->best4min = 380;
  rider->best5min = 350;
  rider->best20min = 290;
  rider->tpAccountPremium = 1;
  rider->bpmDevice = true;
  rider->rpmDevice = true;
  // Off although the device has an id, so a reader that derived the flag from the id would be
  // caught.
  rider->rpm2ndDevice = false;
  rider->powerDevice = true;
  rider->trainerDevice = true;
  rider->autoLap = false;
  rider->dateOfBirth = dateOf(1984, 6, 30);
  rider->platformZonesStr = "TrainingPeaks|250|185|Bike/Z1?140|";
  // The four numbers are min, max, minAbs and maxAbs, with -1 for "not set". The heart-rate zones
  // here are absolute and the power zones relative, which covers both stored forms.
  rider->bpmZones = zoneList("individual & co", {{-1, -1, 0, 120}, {-1, -1, 121, 150}});
  rider->pwrZones = zoneList("TrainingPeaks", {{0, 55, -1, -1}, {56, 75, -1, -1}});
  addDetails(*rider, dateOf(2023, 1, 2, 3, 4, 5), 180, 250, 754, 1800);
  addDetails(*rider, dateOf(2024, 1, 2, 3, 4, 5), 181, 251, 755, 1801);
  return rider;
}

// `expected` must not be null; only `actual` is checked. Zones are compared by position, so their
// order in the file matters too.
void expectSameZones(const TRiderZoneList* actual, const TRiderZoneList* expected) {
  ASSERT_NE(actual, nullptr);
  ASSERT_EQ(actual->count(), expected->count());
  EXPECT_EQ(actual->source, expected->source);
  for (int i = 0; i < actual->count(); ++i) {
    const TRiderZone& a = *(*actual)[i];
    const TRiderZone& e = *(*expected)[i];
    EXPECT_EQ(a.name, e.name);
    // Only the bounds of the zone's kind are stored; the others read as -1.
    const bool absolute = e.minAbs >= 0 || e.maxAbs >= 0;
    EXPECT_EQ(a.min, absolute ? -1 : e.min);
    EXPECT_EQ(a.max, absolute ? -1 : e.max);
    EXPECT_EQ(a.minAbs, absolute ? e.minAbs : -1);
    EXPECT_EQ(a.maxAbs, absolute ? e.maxAbs : -1);
  }
}

// `a` is the rider read back and `e` the one saved. A fatal check in here ends the comparison of
// this rider but not the calling test.
void expectSameRider(const TRider& a, const TRider& e) {
  EXPECT_EQ(a.riderID, e.riderID);
  EXPECT_EQ(a.dbID, e.dbID);
  EXPECT_EQ(a.name, e.name);
  EXPECT_EQ(a.email, e.email);
  EXPECT_EQ(a.verifiedEmail, e.verifiedEmail);
  EXPECT_EQ(a.bpmDeviceID, e.bpmDeviceID);
  EXPECT_EQ(a.rpmDeviceID, e.rpmDeviceID);
  EXPECT_EQ(a.rpm2ndDeviceID, e.rpm2ndDeviceID);
  EXPECT_EQ(a.powerDeviceID, e.powerDeviceID);
  EXPECT_EQ(a.power2ndDeviceID, e.power2ndDeviceID);
  EXPECT_EQ(a.trainerDeviceID, e.trainerDeviceID);
  EXPECT_EQ(a.gender, e.gender);
  EXPECT_EQ(a.currentPlan, e.currentPlan);
  EXPECT_EQ(a.wattAdjustMode, e.wattAdjustMode);
  EXPECT_EQ(a.wattAdjustScope, e.wattAdjustScope);
  EXPECT_EQ(a.displayConfig, e.displayConfig);
  EXPECT_EQ(a.fitProductId, e.fitProductId);
  EXPECT_EQ(a.favorits, e.favorits);
  EXPECT_EQ(a.lastSync, e.lastSync);
  EXPECT_EQ(a.allowSync, e.allowSync);
  EXPECT_EQ(a.syncRider, e.syncRider);
  ASSERT_EQ(a.achievementList.size(), e.achievementList.size());
  for (size_t i = 0; i < a.achievementList.size(); ++i) {
    const TRiderAchievement& x = *a.achievementList[i];
    const TRiderAchievement& y = *e.achievementList[i];
    EXPECT_EQ(x.year, y.year);
    EXPECT_EQ(x.meter, y.meter);
    EXPECT_EQ(x.meterAdd, y.meterAdd);
    EXPECT_EQ(x.duration, y.duration);
    EXPECT_EQ(x.durationAdd, y.durationAdd);
    EXPECT_EQ(x.workouts, y.workouts);
    EXPECT_EQ(x.workoutsAdd, y.workoutsAdd);
  }
  EXPECT_EQ(a.useTrainingDataPlatform, e.useTrainingDataPlatform);
  EXPECT_EQ(a.downloadTrainingDataPlatform, e.downloadTrainingDataPlatform);
  for (const TPlatformInfo& info : platformTable()) {
    SCOPED_TRACE(info.display);
    // The token accessors hand out references that can be assigned to, so they are called on a
    // non-const rider. Nothing is changed through them here.
    TRider& ma = const_cast<TRider&>(a);
    TRider& me = const_cast<TRider&>(e);
    EXPECT_EQ(ma.refreshToken(info.platform), me.refreshToken(info.platform));
    EXPECT_EQ(ma.bearer(info.platform), me.bearer(info.platform));
    // The tolerance of 1e-8 days is about 0.86 milliseconds. It absorbs the rounding of the date
    // text but still notices a lost millisecond part.
    EXPECT_NEAR(ma.bearerLifetime(info.platform), me.bearerLifetime(info.platform), 1e-8);
  }
  EXPECT_EQ(a.athleticaAthletId, e.athleticaAthletId);
  EXPECT_EQ(a.corosOpenId, e.corosOpenId);
  EXPECT_NEAR(a.creationDate, e.creationDate, 1e-8);
  EXPECT_EQ(a.typeStr, e.typeStr);
  EXPECT_EQ(a.levelStr, e.levelStr);
  EXPECT_EQ(a.distStr, e.distStr);
  EXPECT_EQ(a.best5sec, e.best5sec);
  EXPECT_EQ(a.best20sec, e.best20sec);
  EXPECT_EQ(a.best1min, e.best1min);
  EXPECT_EQ(a.best4min, e.best4min);
  EXPECT_EQ(a.best5min, e.best5min);
  EXPECT_EQ(a.best20min, e.best20min);
  EXPECT_EQ(a.tpAccountPremium, e.tpAccountPremium);
  EXPECT_EQ(a.bpmDevice, e.bpmDevice);
  EXPECT_EQ(a.rpmDevice, e.rpmDevice);
  EXPECT_EQ(a.rpm2ndDevice, e.rpm2ndDevice);
  EXPECT_EQ(a.powerDevice, e.powerDevice);
  EXPECT_EQ(a.trainerDevice, e.trainerDevice);
  EXPECT_EQ(a.autoLap, e.autoLap);
  // Compared exactly, unlike the other dates: a whole day has no fraction that could be rounded.
  EXPECT_EQ(a.dateOfBirth, e.dateOfBirth);
  EXPECT_EQ(a.platformZonesStr, e.platformZonesStr);
  expectSameZones(a.bpmZones.get(), e.bpmZones.get());
  expectSameZones(a.pwrZones.get(), e.pwrZones.get());
  ASSERT_EQ(a.riderDetailsList.size(), e.riderDetailsList.size());
  for (size_t i = 0; i < a.riderDetailsList.size(); ++i) {
    EXPECT_NEAR(a.riderDetailsList[i]->date, e.riderDetailsList[i]->date, 1e-8);
    EXPECT_EQ(a.riderDetailsList[i]->maxBPM, e.riderDetailsList[i]->maxBPM);
    EXPECT_EQ(a.riderDetailsList[i]->ftp, e.riderDetailsList[i]->ftp);
    EXPECT_EQ(a.riderDetailsList[i]->weight, e.riderDetailsList[i]->weight);
    EXPECT_EQ(a.riderDetailsList[i]->height, e.riderDetailsList[i]->height);
  }
}

// The setup script installs xmllint: a missing one fails the check instead
// of letting it pass unchecked.
testing::AssertionResult xmllintAccepts(const QString& file) {
  // The program is looked up in the search path. With --noout it prints no document, only its
  // complaints, and checks that the file is well formed without knowing its elements.
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (xmllint.isEmpty()) return testing::AssertionFailure() << "xmllint is not installed";
  QProcess process;
  process.start(xmllint, {"--noout", file});
  process.waitForFinished();
  // The exit code means something only after a normal exit, so a crashed xmllint is tested for
  // first and counts as a failure.
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << process.readAllStandardError().toStdString();
}

// Log lines of elements that fell back to their defaults.
int ignoredValueLines(const LogCapture& log) {
  // Only the prefix is compared, so the count does not depend on the element named in the line,
  // and log lines of other kinds are left out.
  int count = 0;
  for (const QString& line : log.messages())
    if (line.startsWith("Ignore unreadable value of ")) ++count;
  return count;
}

class RiderFileTest : public testing::Test {
protected:
  // A fatal failure during set-up keeps the test body from running, so no test works with a folder
  // that could not be created.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const QString& name) const { return dir.path() + "/" + name; }
  // The slash at the end belongs to the value: plan file names are appended to this path directly.
  QString appPathRef() const { return dir.path() + "/"; }

  // Saves the riders as the connections file, checks the file with xmllint
  // and reads it back into `restored`; the one rider read, or null (with a
  // failure) when the read failed or found another number of riders.
  const TRider* saveAndReadOneRider(TRiderList& riders, TRiderList& restored, bool flag) {
    // Each call writes the same file name, so a later call in one test overwrites the earlier
    // file. `flag` goes to the reader as the default for a missing watt-adjust mode.
    const QString file = path("Spindora.spcc");
    TConfigList config;
    config.saveAs(file, nullptr, &riders, fs());
    EXPECT_TRUE(xmllintAccepts(file)) << readText(file).toStdString();
    const QString error = restored.read(file, appPathRef(), fs(), flag);
    // The pointer belongs to `restored` and is valid only as long as that list keeps the rider.
    if (error.isEmpty() && restored.size() == 1) return restored[0].get();
    // This failure is not fatal, so callers have to assert that the result is not null before
    // using it.
    ADD_FAILURE() << "read back: \"" << error.toStdString() << "\", " << restored.size()
                  << " riders";
    return nullptr;
  }

  // Removed with its contents when the fixture is destroyed; each test gets a new fixture and with
  // it a new folder.
  QTemporaryDir dir;
  FixedRiderClock clock{kFileNow};
};

}  // namespace rider_file_test

using namespace rider_file_test;

// Configuration values and riders share one file, and each part has its own reader. Both are run
// on the same file to show that neither disturbs the other.
TEST_F(RiderFileTest, TwoRidersRoundTripThroughTheConfigurationStore) {
  TRiderList riders;
  riders.add(fullRider("{A-1}", "a@x.org"));
  riders.add(fullRider("{B-2}", "b@x.org"));
  riders.add(std::make_unique<TRider>());  // empty: not stored
  TConfigList config;
  config.storeStringValue("PlusMinusWattMode", "true");
  const QString file = path("Spindora.spcc");
  saveConnectionsFile(config, file, nullptr, riders, fs());
  EXPECT_TRUE(xmllintAccepts(file)) << readText(file).toStdString();
  // The file holds platform tokens, so nobody but its owner may have read access.
  EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

  TConfigList reread;
  reread.read(file);
  EXPECT_EQ(reread.getStringValue("PlusMinusWattMode", "", false), "true");
  TRiderList restored;
  EXPECT_EQ(restored.read(file, appPathRef(), fs(), false), "");
  // Fatal because the loop indexes both lists. The third rider was added last, so leaving it out
  // does not shift the positions of the other two.
  ASSERT_EQ(restored.size(), 2u);
  // The second cadence sensor stayed where it was: the first slot was used.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    expectSameRider(*restored[i], *riders[i]);
  }
  // A second save of the restored list writes the same lines.
  QStringList first;
  QStringList second;
  riders.save(first, fs());
  restored.save(second, fs());
  EXPECT_EQ(first, second);
}

TEST_F(RiderFileTest, SectionLinesAndElementForms) {
  TRiderList riders;
  // A rider with nothing in it is skipped, but the section's opening and closing lines are written
  // all the same.
  riders.add(std::make_unique<TRider>());
  QStringList lines;
  riders.save(lines, fs());
  EXPECT_EQ(lines, QStringList({"  <SpindoraRiderList>", "  </SpindoraRiderList>"}));

  auto rider = std::make_unique<TRider>();
  rider->riderID = "{R}";
  rider->bpmDeviceID = "hr";
  // One zone for each way of telling the kinds apart: only an upper absolute bound, only relative
  // bounds, and no bound at all.
  rider->bpmZones = zoneList("S", {{-1, -1, -1, 0}, {60, 70, -1, -1}, {-1, -1, -1, -1}});
  // The added 123 milliseconds have to appear in the date text as ".123".
  addDetails(*rider, dateOf(2024, 3, 5, 14, 7, 9) + 0.123 / 86400.0, 0, 0, 0, 0);
  // Strava has a bearer but no refresh token, TrainingPeaks the reverse. Each token is written on
  // its own, and a lifetime only together with its bearer.
  rider->stravaPlatformBearer = "only-bearer";
  rider->stravaPlatformBearerLifeTime = dateOf(2024, 3, 5, 14, 7, 9);
  rider->tpPlatformRefreshToken = "only-refresh";
  // The empty rider goes first, so that the lines below come from the new one alone.
  riders.clear();
  riders.add(std::move(rider));
  lines.clear();
  riders.save(lines, fs());
  const QString text = lines.join("\n");
  // A rider without a name is stored under this placeholder.
  EXPECT_TRUE(lines.contains("      <name>Mister/Miss X</name>"));
  EXPECT_TRUE(lines.contains("      <strava2PlatformBearer>" + scrambleToHex("only-bearer", 9148) +
                             "</strava2PlatformBearer>"));
  EXPECT_TRUE(lines.contains("      <strava2PlatformBearerLifetime>2024-03-05 14:07:09.000"
                             "</strava2PlatformBearerLifetime>"));
  EXPECT_FALSE(text.contains("strava2PlatformRefreshToken"));
  EXPECT_TRUE(text.contains("<tp2PlatformRefreshToken>"));
  EXPECT_FALSE(text.contains("tp2PlatformBearer"));  // no bearer: no lifetime either
  EXPECT_FALSE(text.contains("only-"));              // tokens only as hexadecimal text
  // maxAbs 0 is absolute; all absolute bounds -1 makes a relative zone.
  const QString zoneLines = "      <bpmZone source=\"S\">\n        <name>Zone 1</name>\n"
                            "        <minAbs>-1</minAbs>\n        <maxAbs>0</maxAbs>\n"
                            "      </bpmZone>\n      <bpmZone source=\"S\">\n"
                            "        <name>Zone 2</name>\n        <min>60</min>\n"
                            "        <max>70</max>\n      </bpmZone>\n"
                            "      <bpmZone source=\"S\">\n        <name>Zone 3</name>\n"
                            "        <min>-1</min>\n        <max>-1</max>\n      </bpmZone>";
  EXPECT_TRUE(text.contains(zoneLines)) << text.toStdString();
  // A details entry with four zeros is only its date.
  EXPECT_TRUE(text.contains("      <riderDetails>\n        <date>2024-03-05 14:07:09.123</date>\n"
                            "      </riderDetails>"));
  // Counters of 0 are not written.
  EXPECT_FALSE(text.contains("<meter20"));
  // Fields still at their defaults are left out of the file, and their absence means the default
  // again when it is read.
  EXPECT_FALSE(text.contains("<fitProductId>"));
  EXPECT_FALSE(text.contains("<dateOfBirth>"));
  EXPECT_FALSE(text.contains("<platformZones>"));
}

// The move happens while saving and changes the rider in memory as well as the written lines. The
// id and its flag move together, the second slot is emptied, and the display is marked for an
// update. If the first slot is in use, nothing moves.
TEST_F(RiderFileTest, LoneSecondCadenceSensorMovesToTheFirstSlot) {
  TRiderList riders;
  auto rider = std::make_unique<TRider>();
  rider->name = "A";
  rider->rpm2ndDeviceID = "cad-2";
  rider->rpm2ndDevice = true;
  // The list owns the rider from here on. The returned pointer is kept to see what the save does
  // to it.
  TRider* r = riders.add(std::move(rider));
  QStringList lines;
  riders.save(lines, fs());
  EXPECT_TRUE(lines.contains("      <rpmDeviceID>cad-2</rpmDeviceID>"));
  EXPECT_TRUE(lines.contains("      <rpm2ndDeviceID></rpm2ndDeviceID>"));
  EXPECT_TRUE(lines.contains("      <rpmDevice>true</rpmDevice>"));
  EXPECT_TRUE(lines.contains("      <rpm2ndDevice>false</rpm2ndDevice>"));
  EXPECT_EQ(r->rpmDeviceID, "cad-2");
  EXPECT_EQ(r->rpm2ndDeviceID, "");
  EXPECT_TRUE(r->rpmDevice);
  EXPECT_FALSE(r->rpm2ndDevice);
  EXPECT_TRUE(r->updateDisplay);
}

TEST_F(RiderFileTest, DefaultsOfMissingElementsAndLegacyForms) {
  const QString file = path("legacy.spcc");
  // Only a few elements are given, so nearly all values checked below are the reader's defaults.
  // "TRUE" checks that flags are read without regard to case, and the token uses an older spelling
  // of its element name.
  writeText(file, fileWithRiders({
                      "      <riderID>{L}</riderID>\r\n      <name>Old</name>\r\n"
                      "      <powerDeviceID>pm</powerDeviceID>\r\n"
                      "      <powerDevice>TRUE</powerDevice>\r\n"
                      "      <bpmDevice>true</bpmDevice>\r\n"
                      "      <todaysPlanPlatformRefreshToken>" +
                      scrambleToHex("tp-legacy", 9148) +
                      "</todaysPlanPlatformRefreshToken>\r\n"
                      "      <meter2021>5</meter2021>\r\n      <meter2022>7</meter2022>",
                  }));
  TRiderList riders;
  // The last argument is the default for the watt-adjust mode, which this file does not contain.
  EXPECT_EQ(riders.read(file, appPathRef(), fs(), true), "");
  ASSERT_EQ(riders.size(), 1u);
  const TRider& r = *riders[0];
  EXPECT_EQ(r.todaysplanPlatformRefreshToken, "tp-legacy");
  EXPECT_EQ(r.useTrainingDataPlatform, -1);  // every bit on
  EXPECT_EQ(r.downloadTrainingDataPlatform, -1);
  EXPECT_EQ(r.typeStr, "Road");
  EXPECT_EQ(r.levelStr, "Beginner");
  EXPECT_EQ(r.distStr, "Short");
  EXPECT_EQ(r.best5sec, -1);
  EXPECT_EQ(r.best20min, -1);
  EXPECT_EQ(r.tpAccountPremium, -1);
  EXPECT_TRUE(r.autoLap);
  EXPECT_TRUE(r.allowSync);
  EXPECT_TRUE(r.wattAdjustMode);   // the caller's default
  EXPECT_TRUE(r.wattAdjustScope);  // follows the mode
  EXPECT_TRUE(r.powerDevice);
  EXPECT_FALSE(r.bpmDevice);  // no identifier: the flag is not read
  // The years are in rising order in the file, but the newest comes first in the list: index 0 is
  // 2022 with its 7 metres, not 2021.
  EXPECT_EQ(r.achievementList[0]->meter, 7);
  EXPECT_EQ(r.achievementList[0]->year, 2022);
  EXPECT_EQ(r.bpmZones, nullptr);
  EXPECT_FALSE(r.syncPlatformTokens);
}

// 1099511627777 is 2 to the power of 40, plus 1. A 32-bit read would keep only the low part, 1,
// and quietly drop a platform.
TEST_F(RiderFileTest, PlatformSetsAreReadAs64Bit) {
  const QString file = path("sets.spcc");
  writeText(file, fileWithRiders({"      <name>A</name>\r\n"
                                  "      <useTrainingDataPlatform>1099511627777"
                                  "</useTrainingDataPlatform>\r\n"
                                  "      <downloadTrainingDataPlatform>-1"
                                  "</downloadTrainingDataPlatform>"}));
  TRiderList riders;
  riders.read(file, appPathRef(), fs(), true);
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(riders[0]->useTrainingDataPlatform, (qint64(1) << 40) + 1);
  EXPECT_EQ(riders[0]->downloadTrainingDataPlatform, -1);
}

// A bad value costs only its own element: the valid 600 and 700 beside the bad ones are kept. The
// five log lines stand for the sprint value, the creation date, the platform set, the details date
// and the FTP. 2.5 is refused, not cut to 2, and the details entry stays in the list although its
// date reads as 0.
TEST_F(RiderFileTest, MalformedValuesFallBackPerElement) {
  LogCapture log;
  const QString file = path("hand-edited.spcc");
  writeText(file, fileWithRiders({"      <name>A</name>\r\n"
                                  "      <best5sec>fast</best5sec>\r\n"
                                  "      <best20sec>600</best20sec>\r\n"
                                  "      <creationDate>yesterday</creationDate>\r\n"
                                  "      <useTrainingDataPlatform>x</useTrainingDataPlatform>\r\n"
                                  "      <riderDetails>\r\n        <date>2024-02-30 x</date>\r\n"
                                  "        <ftp>2.5</ftp>\r\n        <weight>700</weight>\r\n"
                                  "      </riderDetails>"}));
  TRiderList riders;
  EXPECT_EQ(riders.read(file, appPathRef(), fs(), true), "");
  ASSERT_EQ(riders.size(), 1u);
  const TRider& r = *riders[0];
  EXPECT_EQ(r.best5sec, -1);
  EXPECT_EQ(r.best20sec, 600);
  EXPECT_EQ(r.creationDate, 0);
  EXPECT_EQ(r.useTrainingDataPlatform, -1);
  ASSERT_EQ(r.riderDetailsList.size(), 1u);
  EXPECT_EQ(r.riderDetailsList[0]->date, 0);
  EXPECT_EQ(r.riderDetailsList[0]->ftp, 0);
  EXPECT_EQ(r.riderDetailsList[0]->weight, 700);
  EXPECT_EQ(ignoredValueLines(log), 5);
}

// An element holding an element instead of text used to throw out of the
// reader, and the start lost every rider with its platform logins.
TEST_F(RiderFileTest, BooleanHoldingAnElementFallsBackAndTheOtherRidersLoad) {
  LogCapture log;
  TRiderList riders;
  EXPECT_EQ(riders.read(validationFile("bad-inputs/08-connections-rider-boolean-holds-element.spcc"),
                        appPathRef(), fs(), false),
            "");
  ASSERT_EQ(riders.size(), 2u);
  EXPECT_EQ(riders[0]->name, "Anna");
  EXPECT_FALSE(riders[0]->wattAdjustMode) << "the reader's default";
  EXPECT_EQ(riders[1]->name, "Ben");

  // The trainer flag falls back to false and the lap flag to true, so each bad element takes its
  // own default and not a common one. The trainer has an id because a device flag without one is
  // not looked at.
  const QString file = path("nested.spcc");
  writeText(file, fileWithRiders({"      <riderID>{R-3}</riderID>\r\n      <name>C</name>\r\n"
                                  "      <trainerDeviceID>T1</trainerDeviceID>\r\n"
                                  "      <trainerDevice><a>true</a></trainerDevice>\r\n"
                                  "      <autoLap><b/></autoLap>\r\n"
                                  "      <allowSync>false</allowSync>"}));
  TRiderList more;
  EXPECT_EQ(more.read(file, appPathRef(), fs(), true), "");
  ASSERT_EQ(more.size(), 1u);
  EXPECT_FALSE(more[0]->trainerDevice);
  EXPECT_TRUE(more[0]->autoLap);
  EXPECT_FALSE(more[0]->allowSync) << "the elements after the bad ones are read";
  // The log has been collecting since the start of the test: one line comes from the first file
  // and two from this one.
  EXPECT_EQ(ignoredValueLines(log), 3);
}

// A repeated id is only reported. Dropping the second rider would lose its data, so both stay in
// the order of the file, and the message is logged once for the pair.
TEST_F(RiderFileTest, SameRiderIdTwiceIsLoggedAndBothAreRead) {
  LogCapture log;
  const QString file = path("twice.spcc");
  writeText(file, fileWithRiders({"      <riderID>{X}</riderID>\r\n      <name>One</name>",
                                  "      <riderID>{X}</riderID>\r\n      <name>Two</name>",
                                  "      <riderID>{Y}</riderID>\r\n      <name>Three</name>"}));
  TRiderList riders;
  riders.read(file, appPathRef(), fs(), true);
  ASSERT_EQ(riders.size(), 3u);
  EXPECT_EQ(riders[1]->name, "Two");
  EXPECT_EQ(log.messages().filter("Same Rider-ID twice").size(), 1);
  EXPECT_TRUE(log.messages().contains("Same Rider-ID twice {X}"));
}

// An empty id element and a missing one both read as no id. Such riders must not be compared with
// each other, or each file with two of them would log a false duplicate.
TEST_F(RiderFileTest, RidersWithoutIdAreNoSameRiderTwice) {
  LogCapture log;
  const QString file = path("noid.spcc");
  writeText(file, fileWithRiders({"      <riderID>{X}</riderID>\r\n      <name>One</name>",
                                  "      <riderID></riderID>\r\n      <name>Two</name>",
                                  "      <name>Three</name>"}));
  TRiderList riders;
  riders.read(file, appPathRef(), fs(), true);
  ASSERT_EQ(riders.size(), 3u);
  EXPECT_TRUE(log.messages().filter("Same Rider-ID twice").isEmpty()) << log.messages().join('\n').toStdString();
}

// A failed read returns a message and leaves the riders already in the list untouched, yet the
// flag for changed tokens is reset even then. A file without a rider section is not an error and
// gives an empty message.
TEST_F(RiderFileTest, UnreadableFileAndMissingSection) {
  TRiderList riders;
  riders.add(fullRider("{keep}", "k@x.org"));
  riders.changedPlatformToken = true;
  const QString broken = path("broken.spcc");
  // The elements are never closed, so parsing fails as a whole although a rider section has begun.
  writeText(broken, "<Spindora><SpindoraRiderList><SpindoraRider>");
  const QString error = riders.read(broken, appPathRef(), fs(), true);
  EXPECT_TRUE(error.endsWith(": Can´t read info for " + broken)) << error.toStdString();
  EXPECT_EQ(riders.size(), 1u);  // nothing lost
  EXPECT_FALSE(riders.changedPlatformToken);

  const QString missing = path("none.spcc");
  writeText(missing, "<Spindora><SpindoraConfig/></Spindora>");
  EXPECT_EQ(riders.read(missing, appPathRef(), fs(), true), "");
  const QString twice = path("twice.spcc");
  writeText(twice, "<Spindora><SpindoraRiderList><SpindoraRider><name>A</name></SpindoraRider>"
                   "</SpindoraRiderList><spindoraRiderList/></Spindora>");
  EXPECT_EQ(riders.read(twice, appPathRef(), fs(), true), "");
  EXPECT_EQ(riders.size(), 1u);
}

// Each text holds at least one character that XML treats specially. The zone source matters in
// particular because it is written as an attribute, where an unescaped quote would end the value
// early.
TEST_F(RiderFileTest, SpecialCharactersKeepTheFileWellFormed) {
  TRiderList riders;
  auto rider = std::make_unique<TRider>();
  rider->riderID = "{<&>}";
  rider->name = "A\"B'C<D>&E";
  rider->typeStr = "Road & <MTB>";
  rider->levelStr = "Pro \"X\"";
  rider->distStr = "Long&Short";
  rider->favorits = "x<y.sptx";
  rider->lastSync = "2025 & later";
  rider->syncRider = "<sync>";
  rider->bpmZones = zoneList("individuell \"&\" <ü>", {{-1, -1, 0, 100}});
  rider->platformZonesStr = "A|1|2|x<y?3|";
  rider->gender = QString("f") + QChar(1) + "x";  // XML forbids control characters
  riders.add(std::move(rider));
  TRiderList restored;
  const TRider* read = saveAndReadOneRider(riders, restored, true);
  ASSERT_NE(read, nullptr);
  const TRider& r = *read;
  EXPECT_EQ(r.riderID, "{<&>}");
  EXPECT_EQ(r.name, "A\"B'C<D>&E");
  EXPECT_EQ(r.typeStr, "Road & <MTB>");
  EXPECT_EQ(r.levelStr, "Pro \"X\"");
  EXPECT_EQ(r.distStr, "Long&Short");
  EXPECT_EQ(r.favorits, "x<y.sptx");
  EXPECT_EQ(r.lastSync, "2025 & later");
  EXPECT_EQ(r.syncRider, "<sync>");
  ASSERT_NE(r.bpmZones, nullptr);
  EXPECT_EQ(r.bpmZones->source, "individuell \"&\" <ü>");
  EXPECT_EQ(r.platformZonesStr, "A|1|2|x<y?3|");
  EXPECT_EQ(r.gender, "fx");
}

// The reader decodes most texts twice (the parser, then their references):
// a text that itself looks like a reference, or becomes one once the control
// characters XML cannot carry are dropped, must come back as saved, and the
// file read and saved again must be the same bytes.
TEST_F(RiderFileTest, TextsLookingLikeReferencesReadBackAsSaved) {
  struct Case {
    QString text;
    QString readBack;
  };
  // The first four texts are complete or partial references and must come back unchanged. The last
  // two form one only after a control character is dropped: "c&", 0x1A and "gt;" become "c&gt;",
  // which must not turn into "c>". Escaping therefore has to act on the text without its control
  // characters.
  const Case cases[] = {
      {"{&gt;}", "{&gt;}"},
      {"A &amp; B", "A &amp; B"},
      {"&#38;&#60;", "&#38;&#60;"},
      {"&quot&apos;", "&quot&apos;"},
      {QString("c&") + QChar(0x1A) + "gt;", "c&gt;"},
      {QString("A ") + QChar(0x1F) + "amp; &" + QChar(0x02) + "amp;", "A amp; &amp;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TRiderList riders;
    auto rider = std::make_unique<TRider>();
    // All these fields get the same text, so one that is escaped differently from the rest stands
    // out. The first cadence slot is filled too, which keeps the save from moving the second
    // sensor's id.
    for (QString* field : {&rider->riderID, &rider->dbID, &rider->name, &rider->email,
                           &rider->verifiedEmail, &rider->bpmDeviceID, &rider->rpmDeviceID,
                           &rider->rpm2ndDeviceID, &rider->powerDeviceID,
                           &rider->power2ndDeviceID, &rider->trainerDeviceID, &rider->gender,
                           &rider->currentPlan, &rider->displayConfig, &rider->platformZonesStr})
      *field = c.text;
    // The fourth argument names the zone, so zone names go through the same cases.
    rider->bpmZones = zoneList("S", {{60, 70, -1, -1}}, c.text);
    riders.add(std::move(rider));
    TRiderList restored;
    const TRider* read = saveAndReadOneRider(riders, restored, false);
    ASSERT_NE(read, nullptr);
    const TRider& r = *read;
    for (const QString* field : {&r.riderID, &r.dbID, &r.name, &r.email, &r.verifiedEmail,
                                 &r.bpmDeviceID, &r.rpmDeviceID, &r.rpm2ndDeviceID,
                                 &r.powerDeviceID, &r.power2ndDeviceID, &r.trainerDeviceID,
                                 &r.gender, &r.currentPlan, &r.displayConfig,
                                 &r.platformZonesStr})
      EXPECT_EQ(field->toStdString(), c.readBack.toStdString());
    ASSERT_NE(r.bpmZones, nullptr);
    EXPECT_EQ((*r.bpmZones)[0]->name.toStdString(), c.readBack.toStdString());

    const QString file = path("Spindora.spcc");
    // The text has to be fetched before the second save, which overwrites the same file.
    const QString saved = readText(file);
    TConfigList config;
    config.saveAs(file, nullptr, &restored, fs());
    EXPECT_EQ(readText(file).toStdString(), saved.toStdString());
  }
}

// A zones object takes precedence over the stored text: "older text" is not written once the rider
// has read zones. The text form of the object goes into the file instead.
TEST_F(RiderFileTest, PlatformZonesObjectIsStoredAsItsText) {
  TRiderList riders;
  auto rider = std::make_unique<TRider>();
  rider->name = "A";
  rider->platformZonesStr = "older text";
  rider->readZonesFromXertJSON(R"({"signature": {"ftp": 255}, "wotd": {}})");
  riders.add(std::move(rider));
  QStringList lines;
  riders.save(lines, fs());
  EXPECT_TRUE(lines.contains("      <platformZones>Xert|255|0||</platformZones>"));
}

TEST_F(RiderFileTest, PlanFileBesideTheConnectionsFileIsLoaded) {
  TRiderPlan plan;
  plan.createNewRiderPlan("{P}", "Base Plan");
  // The plan file is found by name alone: "RiderPlan_", the rider's id and ".sprp" in the folder
  // given to the reader. {Q} has no such file and simply gets no plan.
  plan.writeXML(path("RiderPlan_{P}.sprp"), fs());
  const QString file = path("plan.spcc");
  writeText(file, fileWithRiders({"      <riderID>{P}</riderID>\r\n      <name>A</name>",
                                  "      <riderID>{Q}</riderID>\r\n      <name>B</name>"}));
  TRiderList riders;
  riders.read(file, appPathRef(), fs(), true);
  ASSERT_EQ(riders.size(), 2u);
  ASSERT_NE(riders[0]->riderPlan, nullptr);
  EXPECT_EQ(riders[0]->riderPlan->plan, "Base Plan");
  EXPECT_EQ(riders[1]->riderPlan, nullptr);
}

// The rider id comes from the file: one with a folder part must not lead the
// plan reader out of the data root.
TEST_F(RiderFileTest, PlanFileNameTakesNoFolderFromTheRiderId) {
  // This folder makes the check meaningful. With it, "data/RiderPlan_{P}/../../outside.sprp" leads
  // to the plan written below; without it the path might not resolve, and the plan would stay null
  // for the wrong reason.
  ASSERT_TRUE(QDir().mkpath(path("data/RiderPlan_{P}")));
  TRiderPlan plan;
  plan.createNewRiderPlan("{P}", "Outside");
  plan.writeXML(path("outside.sprp"), fs());
  const QString file = path("data/plan.spcc");
  writeText(file, fileWithRiders({"      <riderID>{P}/../../outside</riderID>\r\n"
                                  "      <name>A</name>"}));
  TRiderList riders;
  riders.read(file, path("data/"), fs(), true);
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(riders[0]->riderPlan, nullptr);
  // An id with a slash or a backslash gives no file name at all, instead of one with the folder
  // part removed. Both separators are refused on every platform.
  EXPECT_EQ(riderPlanFile(path("data/"), "{P}/../../outside"), "");
  EXPECT_EQ(riderPlanFile(path("data/"), "a\\..\\b"), "");
  EXPECT_EQ(riderPlanFile(path("data/"), "{P}"), path("data/RiderPlan_{P}.sprp"));
}

TEST_F(RiderFileTest, SaveWhileAnotherThreadStoresTokensAndZones) {
  // The workout-of-the-day fetch refreshes tokens and reads platform zones on
  // its own thread while the connections page saves.
  TRiderList riders;
  // The worker uses this pointer while the list is being saved, so the rider must stay in the list
  // until the worker has ended.
  TRider* rider = riders.add(fullRider("{T}", "t@x.org"));
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      // Token and zones take different routes, one through the list and one through the rider
      // itself, and a save reads both. Either could change in the middle of a save.
      riders.setXertBearer("bearer-" + QString::number(i), 3600, 0, rider);
      rider->readZonesFromXertJSON(QString(R"({"signature": {"ftp": %1}, "wotd": {}})").arg(i));
    }
  });
  for (int i = 0; i < 200; ++i) {
    QStringList lines;
    riders.save(lines, fs());
    // The closing line shows that the save ran to its end. Which token or zones it caught depends
    // on timing and is not checked.
    ASSERT_EQ(lines.last(), "  </SpindoraRiderList>");
  }
  // Only after the worker has ended is the result certain: its last pass has i = 199, which the
  // final save has to show as the threshold.
  worker.join();
  QStringList lines;
  riders.save(lines, fs());
  EXPECT_TRUE(lines.contains("      <platformZones>Xert|199|0||</platformZones>"));
}
