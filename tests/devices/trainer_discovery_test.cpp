// Trainer and power-device discovery on simulated GATT tables: the dialect
// rules, the FTMS overrides, treadmill versus bike, the range readings with
// their texts, and the power source a device offers.

#include "trainer_ride_rig.h"
#include "trainer_test_support.h"


#include <gtest/gtest.h>

namespace {

using TTable = std::vector<TSimGattTable::TService>;
// The control point takes commands by write and answers them by indication.
constexpr TBleProperties kWriteIndicate = bpWrite | bpIndicate;

// The ranges are listed without a value here; the tests that read them bring their own table.
const TSimGattTable::TService kFtmsBike{TRAINER_SERVICE_STANDARD,
                                        {{INDOOR_BIKE_DATA_CHARACTERISTIC, bpNotify},
                                         {POWER_WRITE_FTMS, kWriteIndicate},
                                         {POWER_RANGE_CHARACTERISTIC, bpRead},
                                         {INCLINATION_RANGE_CHARACTERISTIC, bpRead},
                                         {RESISTANCE_RANGE_CHARACTERISTIC, bpRead}}};
// Two characteristics, one to listen on and one to write to, unlike Bkool's single one below,
// which does both.
const TSimGattTable::TService kTacx{TRAINER_SERVICE_TACX,
                                    {{POWER_WRITE_TACX_READ, bpNotify}, {POWER_WRITE_TACX_WRITE, bpWrite}}};
const TSimGattTable::TService kCyclingPower{POWER_SERVICE_CP, {{PW_MEASUREMENT_CHARACTERISTIC, bpNotify}}};
const TSimGattTable::TService kBkool{TRAINER_SERVICE_BKOOL, {{POWER_WRITE_BKOOL_WRITE, bpWrite | bpNotify}}};

// One row of the dialect test: what the device offers and how it was listed, then what discovery
// must make of it.
struct TDialectCase {
  const char* name;
  TTable table;
  // The dialect that the driver is created with; discovery may replace it by the one in provider.
  TProvider listed;
  bool overwriteDeviceType;
  TProvider provider;
  QUuid write;  // null: none found
  // Expected for a device with the Xplova add-on, which gives the driver a second characteristic
  // to write to, for initialisation.
  bool xplova;
};

TEST(TrainerDiscovery, DialectRules) {
  const TDialectCase cases[] = {
      {"ftms", {kFtmsBike}, TProvider::STANDARD, false, TProvider::STANDARD, POWER_WRITE_FTMS, false},
      {"wahoo that offers bkool is bkool", {kCyclingPower, kBkool}, TProvider::WAHOO, false, TProvider::BKOOL,
       POWER_WRITE_BKOOL_WRITE, false},
      {"ftms with tacx, overwritten", {kFtmsBike, kTacx}, TProvider::STANDARD, true, TProvider::TACX,
       POWER_WRITE_TACX_WRITE, false},
      {"ftms with tacx, not overwritten", {kFtmsBike, kTacx}, TProvider::STANDARD, false, TProvider::STANDARD,
       POWER_WRITE_FTMS, false},
      {"wahoo without its characteristic falls back to ftms", {kCyclingPower, kFtmsBike}, TProvider::WAHOO, false,
       TProvider::STANDARD, POWER_WRITE_FTMS, false},
      {"wahoo without any control", {kCyclingPower}, TProvider::WAHOO, false, TProvider::WAHOO, QUuid(), false},
      {"tacx with the xplova add-on", {kTacx, {XPLOVA_SERVICE, {{POWER_WRITE_XPLOVA_ADDON_WRITE, bpWrite}}}},
       TProvider::TACX, false, TProvider::TACX, POWER_WRITE_TACX_WRITE, true},
      {"cycleops", {{TRAINER_SERVICE_CYCLEOPS, {{POWER_WRITE_CYCLEOPS_WRITE, bpWrite | bpNotify}}}},
       TProvider::CYCLEOPS, false, TProvider::CYCLEOPS, POWER_WRITE_CYCLEOPS_WRITE, false},
  };
  // Counts up, so that each row gets a peripheral with an address of its own.
  quint64 address = 0xD15C00000001;
  for (const TDialectCase& c : cases) {
    TLogCapture log;
    TRideRig rig;
    // Set before the driver is created and discovery runs. It decides between two dialects on one
    // device: with FTMS and Tacx both present, true picks Tacx and false keeps FTMS.
    rig.manager->overwriteDeviceType = c.overwriteDeviceType;
    auto* p = rig.add(std::make_unique<TSimGattTable>(address++, c.table));
    auto t = rig.trainer(p, c.listed);
    // True means that services were found, not that the trainer can be controlled: the Wahoo row
    // without any control passes here as well.
    ASSERT_TRUE(t->GetServiceAndCharacteristics()) << c.name;
    EXPECT_EQ(t->provider, c.provider) << c.name;
    TBleCharacteristic* write = t->FMeasurementGattCharactWrite;
    // A missing characteristic is compared as a null QUuid, which is how the table writes "none".
    EXPECT_EQ(write ? write->uuid() : QUuid(), c.write) << c.name;
    EXPECT_EQ(t->noWriteServiceFound.load(), c.write.isNull()) << c.name;
    EXPECT_EQ(t->isXplova.load(), c.xplova) << c.name;
    EXPECT_EQ(t->writeInitCharacteristic() != nullptr, c.xplova) << c.name;
    // Subscribed unless nothing was found or the dialect is Tacx.
    const bool subscribed = !c.write.isNull() && c.provider != TProvider::TACX;
    // Tacx counts as finished although it has no subscription yet; only a device without a control
    // characteristic does not.
    EXPECT_EQ(t->finishedInitialisation.load(), !c.write.isNull()) << c.name;
    TBleCharacteristic* notifying = t->FMeasurementGattCharact;
    // The null check comes first, as the row without control may have no characteristic to ask
    // about.
    EXPECT_EQ(notifying && p->isSubscribed(notifying->uuid()), subscribed) << c.name;
  }
}

// Falling back must change the dialect itself and not just the characteristic, or the FTMS control
// point would receive Wahoo bytes.
TEST(TrainerDiscovery, FallbackToFtmsSendsFtmsCommands) {
  TRideRig rig;
  auto* p = rig.add(std::make_unique<TSimGattTable>(0xD15C00000010, TTable{kCyclingPower, kFtmsBike}));
  auto t = rig.trainer(p, TProvider::WAHOO);
  TLogCapture log;
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  EXPECT_EQ(log.starting("Wahoo-Trainer-Characteristic not found").size(), 1);
  // 200 W is 0x00C8, sent low byte first after the FTMS op code 05.
  t->setWatt(200, true, false, false, false, false);
  // Lets the queue run, which carries the write out to the simulated device.
  rig.run();
  // The FTMS control point got the FTMS command, not Wahoo's 42 C8 00.
  EXPECT_EQ(p->findCharacteristic(TRAINER_SERVICE_STANDARD, POWER_WRITE_FTMS)->value(), hex("05C800"));
  // The log shows the bytes in decimal: C8 is 200.
  EXPECT_TRUE(log.has("Write Value [0] 5 [1] 200 [2] 0"));
}

TEST(TrainerDiscovery, TreadmillOrBikeAndTheirRangeReadings) {
  // The table offers both treadmill and bike data, so the sport alone decides. The ranges are
  // minimum, maximum and step, low byte first: speed 100, 2000, 10 in hundredths is 1-20 km/h by
  // 0.1, and inclination -100 to 150 in tenths is -10 to 15 %.
  const TTable table = {{TRAINER_SERVICE_STANDARD,
                         {{TREADMILL_DATA_CHARACTERISTIC, bpNotify},
                          {INDOOR_BIKE_DATA_CHARACTERISTIC, bpNotify},
                          {POWER_WRITE_FTMS, kWriteIndicate},
                          {SPEED_RANGE_CHARACTERISTIC, bpRead, hex("6400D0070A00")},
                          {INCLINATION_RANGE_CHARACTERISTIC, bpRead, hex("9CFF96000500")},
                          {POWER_RANGE_CHARACTERISTIC, bpRead, hex("0000D0070100")},
                          {RESISTANCE_RANGE_CHARACTERISTIC, bpRead, hex("0000C8000A00")}}}};
  struct Case {
    QString sport;
    bool treadmill;
    // In the order of arrival. A treadmill reports speed and inclination, a bike power,
    // inclination and resistance.
    QStringList texts;
  };
  const Case cases[] = {
      {"Run", true, {"1-20 kmh [0.1]", "-10-15%"}},
      {"Road", false, {"0-2000 Watt [1]", "-10-15%", "0-20l"}},
  };
  for (const Case& c : cases) {
    TRideRig rig;
    auto* p = rig.add(std::make_unique<TSimGattTable>(0xD15C00000020, table));
    auto t = rig.trainer(p, TProvider::STANDARD, c.sport);
    ASSERT_TRUE(t->GetServiceAndCharacteristics());
    rig.run();
    EXPECT_EQ(t->isTreadmill.load(), c.treadmill) << c.sport.toStdString();
    EXPECT_EQ(rig.connections.rangeTexts, c.texts) << c.sport.toStdString();
    if (!c.treadmill) {
      EXPECT_EQ(t->minWatt, 0);
      EXPECT_EQ(t->maxWatt, 2000);
      EXPECT_EQ(t->wattSteps, 1);
      // The field keeps the raw tenths, while the text shows 200 as 20.
      EXPECT_EQ(t->maxResistance, 200);
    }
  }
}

TEST(TrainerDiscovery, RangeReadersRejectShortRecords) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  EXPECT_EQ(t->readPowerRange(hex("0000D0070100")), "0-2000 Watt [1]");
  // Four bytes hold minimum and maximum but no step. The whole record is refused instead of being
  // used in part.
  EXPECT_EQ(t->readPowerRange(hex("0000D007")), "");
  EXPECT_EQ(t->maxWatt, 2000);  // kept
  EXPECT_EQ(t->readSpeedRange(hex("6400D0070A00")), "1-20 kmh [0.1]");
  EXPECT_EQ(t->readInclinationRange(hex("9CFF96000500")), "-10-15%");
  EXPECT_EQ(t->readInclinationRange(hex("9CFF")), "");
  // 10 and 250 are tenths, shown as 1 and 25.
  EXPECT_EQ(t->readResistanceRange(hex("0A00FA000A00")), "1-25l");
  EXPECT_EQ(t->minResistance, 10);
}

// The flags, low byte first, tell which fields precede the heart rate. 45 02 is 0x0245: bit 0 set
// means no speed, then come cadence (bit 2), power (bit 6) and heart rate (bit 9), so the rate is
// in byte 6. With 0x0244 the speed is present and moves it to byte 8. 8C is 140.
TEST(TrainerDiscovery, HeartRateInIndoorBikeData) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  EXPECT_EQ(t->getBPM(hex("4502 B400 FA00 8C")), 140);
  EXPECT_EQ(t->getBPM(hex("4402 B80B B400 FA00 8C")), 140);
  // FF in a field that is present gives -1, unlike the -2 for a record without a heart rate.
  EXPECT_EQ(t->getBPM(hex("4402 B80B B400 FA00 FF")), -1);
  EXPECT_EQ(t->getBPM(hex("4400 B80B B400 FA00")), -2);
  EXPECT_EQ(t->getBPM(hex("4402 B80B B400 FA00")), -2);  // too short for its heart rate
  EXPECT_EQ(t->getBPM(hex("02")), -2);
  EXPECT_EQ(t->getSensorLocation(16), "Chain Ring");
  EXPECT_EQ(t->getSensorLocation(17), "Unknown (17)");
}

TEST(TrainerDiscovery, HeartRateLinesAtMostEvery30SecondsUnlessDetailed) {
  TLogCapture log;
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  auto lines = [&] { return log.starting("getBPM-Bike (Trainer)").size(); };
  // Ten calls at 0, 3 and so on up to 27 s; the clock then stands at 30 s with one line logged.
  for (int i = 0; i < 10; ++i) {
    t->getBPM(hex("4502 B400 FA00 8C"));
    rig.clock.advance(3000);
  }
  EXPECT_EQ(lines(), 1);
  rig.clock.advance(1000);  // 31 s after the first line
  // A record without a heart rate logs its line too, once the time is up.
  t->getBPM(hex("4500 B400 FA00"));
  EXPECT_EQ(lines(), 2);
  TBluetoothLETrainer::logDetails = true;
  for (int i = 0; i < 3; ++i) t->getBPM(hex("4502 B400 FA00 8C"));
  // Static, so it must be switched off again for the tests that follow.
  TBluetoothLETrainer::logDetails = false;
  EXPECT_EQ(lines(), 5);
}

TEST(TrainerDiscovery, KnownMakerAndOtherServices) {
  TRideRig rig;
  const TTable table = {kFtmsBike, kCyclingPower, {DEVICE_INFO_SERVICE, {{MANUFACTURER_CHARACTERISTIC, bpRead}}}};
  auto* p = rig.add(std::make_unique<TSimGattTable>(0xD15C00000030, table));
  // Entered before discovery, which then takes the name from the list and leaves the device
  // information service alone, as the missing log line below shows.
  rig.manager->manufacturerList.insert(p->identifier(), "Maker");
  auto t = rig.trainer(p, TProvider::STANDARD);
  TLogCapture log;
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  EXPECT_EQ(t->manufacturer.get(), "Maker");
  EXPECT_TRUE(log.has("Trainer-Manufacturer: Maker"));
  EXPECT_FALSE(log.has("INFO-Service found"));
  EXPECT_TRUE(t->hasPowerReadService);
  EXPECT_TRUE(t->hasPowerReadServiceFTMS);
}

TEST(TrainerDiscovery, NoServicesGiveFalse) {
  TRideRig rig;
  auto* p = rig.add(std::make_unique<TSimGattTable>(0xD15C00000040, TTable{kFtmsBike}));
  // The table does hold a service; the fault makes the device answer as if it had none.
  p->faults.noServices = true;
  auto t = rig.trainer(p, TProvider::STANDARD);
  TLogCapture log;
  EXPECT_FALSE(t->GetServiceAndCharacteristics());
  EXPECT_TRUE(log.has("No services found!"));
}

// ---- power devices

TEST(PowerDiscovery, PowerSourceAndSecondCadence) {
  struct Case {
    const char* name;
    TTable table;
    QString sport;
    bool fitnessMachine;
    // Null for second means that there is no extra cadence source.
    QUuid measurement, second;
    // Expected from the data that the device offers: the treadmill sets run for the cyclist as
    // well as for the runner.
    bool rower, run;
  };
  const TSimGattTable::TService csc{RPM_SERVICE, {{RPM_MEASUREMENT_CHARACTERISTIC, bpNotify}}};
  const TSimGattTable::TService rower{POWER_SERVICE_FTMS,
                                      {{ROWER_DATA_CHARACTERISTIC, bpNotify}, {POWER_WRITE_FTMS, kWriteIndicate}}};
  const TSimGattTable::TService treadmill{POWER_SERVICE_FTMS, {{TREADMILL_DATA_CHARACTERISTIC, bpNotify}}};
  const Case cases[] = {
      {"meter", {kCyclingPower}, "Road", false, PW_MEASUREMENT_CHARACTERISTIC, QUuid(), false, false},
      {"meter with csc", {kCyclingPower, csc}, "Road", false, PW_MEASUREMENT_CHARACTERISTIC,
       RPM_MEASUREMENT_CHARACTERISTIC, false, false},
      {"ftms bike", {kFtmsBike}, "Road", true, INDOOR_BIKE_DATA_CHARACTERISTIC, QUuid(), false, false},
      {"rower", {rower}, "Rower", true, ROWER_DATA_CHARACTERISTIC, QUuid(), true, false},
      {"treadmill for a runner", {treadmill}, "Run", true, TREADMILL_DATA_CHARACTERISTIC, QUuid(), false, true},
      {"treadmill for a cyclist", {treadmill}, "Road", true, TREADMILL_DATA_CHARACTERISTIC, QUuid(), false, true},
  };
  quint64 address = 0xB0E000000001;
  for (const Case& c : cases) {
    TRideRig rig;
    auto* p = rig.add(std::make_unique<TSimGattTable>(address++, c.table));
    auto w = rig.power(p, c.sport);
    ASSERT_TRUE(w->GetServiceAndCharacteristics()) << c.name;
    EXPECT_EQ(w->useFitnessMachine.load(), c.fitnessMachine) << c.name;
    TBleCharacteristic* m = w->FMeasurementGattCharact;
    TBleCharacteristic* second = w->FMeasurementGattCharact2nd;
    EXPECT_EQ(m ? m->uuid() : QUuid(), c.measurement) << c.name;
    EXPECT_EQ(second ? second->uuid() : QUuid(), c.second) << c.name;
    // Goes together with the second characteristic: set just for the meter that also has a cadence
    // service.
    EXPECT_EQ(w->useCSPForRPM.load(), !c.second.isNull()) << c.name;
    EXPECT_EQ(w->isRower.load(), c.rower) << c.name;
    EXPECT_EQ(w->isRun.load(), c.run) << c.name;
    EXPECT_TRUE(p->isSubscribed(c.measurement)) << c.name;
  }
}

TEST(PowerDiscovery, TrainerDialectsOfAPowerDevice) {
  TRideRig rig;
  const TTable table = {kCyclingPower, kFtmsBike, kTacx};
  auto* p = rig.add(std::make_unique<TSimGattTable>(0xB0E000000010, table));
  auto w = rig.power(p);
  // Set before discovery, which must leave the choice as it is because the device offers cycling
  // power too.
  w->useFitnessMachine = false;  // both offered: the configuration decides
  ASSERT_TRUE(w->GetServiceAndCharacteristics());
  EXPECT_FALSE(w->useFitnessMachine);
  // The two sources are chosen separately, so the power can come from the cycling power service
  // and the cadence from FTMS.
  EXPECT_TRUE(w->useFitnessMachineForRPM);  // cadence from Indoor Bike Data
  EXPECT_TRUE(w->hasTrainerServiceStandard);
  EXPECT_FALSE(w->hasTrainerServiceTacx);  // the first match wins
}

}  // namespace
