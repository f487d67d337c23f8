// The device set-up page's choices: what opening shows for a rider's known
// trainer, power meter and shifter, and what Back stores in the device
// list, when it asks for a save and when it applies the trainer settings.

#include "app/connections/setup_choices.h"
#include "devices/device_list.h"
#include "model/rider/rider.h"

#include <gtest/gtest.h>

namespace {

struct TSetupRig {
  TDeviceList devices;
  TRider rider;
  TSetupRig() { rider.typeStr = "Road"; }
  TDevice* add(TDeviceType type, const QString& id, const QString& description = "Device") {
    return devices.add(std::make_unique<TDevice>(type, id, description));
  }
  TDevice* trainer(const QString& shifter) {
    TDevice* d = add(TDeviceType::TRAINER, "AA0000000001", "Trainer");
    d->hasTrainerServiceStandard = true;
    d->trainerVirtShifter = shifter;
    rider.trainerDeviceID = "Trainer [AA0000000001]";
    return d;
  }
  TSetupChoices open() { return TSetupPage::open(rider, 1, devices); }
  TSetupStored back(const TSetupChoices& c) { return TSetupPage::store(c, rider, devices); }
};

}  // namespace

TEST(SetupPage, MediumKeptOrEditedIsStoredAndReopened) {
  TSetupRig rig;
  TDevice* trainer = rig.trainer("OFF");
  TSetupChoices c = rig.open();
  ASSERT_TRUE(c.trainerSection);
  EXPECT_EQ(c.preset, TVirtShiftPreset::off);
  EXPECT_FALSE(c.numbersShown());
  c.choosePreset(TVirtShiftPreset::medium);
  TSetupStored r = rig.back(c);
  EXPECT_EQ(trainer->trainerVirtShifter, "MEDIUM/14/6/120");
  EXPECT_TRUE(r.store);
  EXPECT_TRUE(r.apply);

  c = rig.open();
  c.numbers = "15/6/120";
  rig.back(c);
  EXPECT_EQ(trainer->trainerVirtShifter, "MEDIUM+/15/6/120");
  c = rig.open();
  EXPECT_EQ(c.preset, TVirtShiftPreset::medium);
  EXPECT_EQ(c.numbers, "15/6/120");
  EXPECT_TRUE(c.numbersShown());
  // Nothing changed: nothing stored, nothing applied.
  r = rig.back(c);
  EXPECT_FALSE(r.store);
  EXPECT_FALSE(r.apply);
}

TEST(SetupPage, UnknownWordsOpenOffAndSimEmulationOffersMedium) {
  TSetupRig rig;
  TDevice* trainer = rig.trainer("TURBO/1/2/3");
  EXPECT_EQ(rig.open().preset, TVirtShiftPreset::off);
  EXPECT_TRUE(rig.open().numbers.isEmpty());
  trainer->trainerVirtShifter = "OFF";
  trainer->trainerSIMModeEmulation = true;
  trainer->trainerSIMModeMax = 150;
  const TSetupChoices c = rig.open();
  EXPECT_EQ(c.preset, TVirtShiftPreset::medium);
  EXPECT_EQ(c.numbers, "14/6/120");
  EXPECT_TRUE(c.simMaxShown());
  EXPECT_EQ(c.simItem, 5);  // "max 15%"
}

TEST(SetupPage, EmulationWithoutAChosenMaximumStoresTheDefaults) {
  TSetupRig rig;
  TDevice* trainer = rig.trainer("OFF");
  TSetupChoices c = rig.open();
  c.erg = c.sim = true;
  c.ergItem = c.simItem = -1;
  const TSetupStored r = rig.back(c);
  EXPECT_TRUE(trainer->trainerERGModeEmulation);
  EXPECT_EQ(trainer->trainerERGModeMax, 500);
  EXPECT_TRUE(trainer->trainerSIMModeEmulation);
  EXPECT_EQ(trainer->trainerSIMModeMax, 100);
  EXPECT_TRUE(r.apply);
  // A chosen maximum is stored by its value (SIM in tenths of a percent).
  c.ergItem = 3;  // "max 800 Watt"
  c.simItem = 15;  // "max 25%"
  EXPECT_TRUE(rig.back(c).apply);
  EXPECT_EQ(trainer->trainerERGModeMax, 800);
  EXPECT_EQ(trainer->trainerSIMModeMax, 250);
}

TEST(SetupPage, AProtocolChangeAloneSavesWithoutApplying) {
  TSetupRig rig;
  TDevice* trainer = rig.trainer("OFF");
  trainer->setDeviceIDDescription("AA0000000001", "Wahoo KICKR");
  trainer->hasPowerReadServiceFTMS = true;
  TSetupChoices c = rig.open();
  ASSERT_TRUE(c.protocolShown);
  EXPECT_EQ(c.providerTag, "WAHOO");
  EXPECT_TRUE(c.ftms);
  c.ftms = false;
  const TSetupStored r = rig.back(c);
  EXPECT_TRUE(r.store);
  EXPECT_FALSE(r.apply);
  EXPECT_FALSE(trainer->hasTrainerServiceStandard);
  EXPECT_TRUE(trainer->hasTrainerServiceWahoo);
  // Back to FTMS drops the vendor dialects.
  c.ftms = true;
  rig.back(c);
  EXPECT_TRUE(trainer->hasTrainerServiceStandard);
  EXPECT_FALSE(trainer->hasTrainerServiceWahoo);
  // Without Wahoo in its name the protocol choice is not offered.
  trainer->setDeviceIDDescription("AA0000000001", "Elite");
  EXPECT_FALSE(rig.open().protocolShown);
}

TEST(SetupPage, PowerMeterWithBothProtocolsAndTheShifter) {
  TSetupRig rig;
  TDevice* power = rig.add(TDeviceType::POWER, "BB0000000001", "Pedals");
  power->hasPowerReadServiceCP = power->hasPowerReadServiceFTMS = true;
  power->hasCPRPM = true;
  power->checkedRPMBalance = true;
  rig.rider.powerDeviceID = "BB0000000001";
  // The first cadence slot holds no shifter; the second one's Di2 counts.
  rig.add(TDeviceType::RPM, "CC0000000001", "Cadence");
  TDevice* di2 = rig.add(TDeviceType::RPM, "CC0000000002", "Di2");
  di2->isShimanoSensor = true;
  rig.rider.rpmDeviceID = "CC0000000001";
  rig.rider.rpm2ndDeviceID = "CC0000000002";
  rig.trainer("HARD/18/8/120");

  TSetupChoices c = rig.open();
  ASSERT_TRUE(c.powerSection);
  EXPECT_EQ(c.powerText, "Your power meter supports two power transfer protocols. Which one should we use?\n"
                         "Your powermeter returns cadence but no balance in CP-Mode.");
  EXPECT_FALSE(c.powerFtms);
  ASSERT_TRUE(c.shifterSection);
  EXPECT_TRUE(c.shifterSecond);
  EXPECT_TRUE(c.shiftGearShown());
  c.powerFtms = true;
  c.shiftGear = true;
  TSetupStored r = rig.back(c);
  EXPECT_TRUE(r.store);
  EXPECT_FALSE(r.apply);
  EXPECT_TRUE(r.shifterChanged);
  EXPECT_TRUE(power->useFitnessMachine);
  EXPECT_TRUE(di2->virtShifterUsage);
  // Cycling Power chosen again forces it.
  c.powerFtms = false;
  rig.back(c);
  EXPECT_FALSE(power->useFitnessMachine);
  EXPECT_TRUE(power->forceCyclingPower);
  // With virtual shifting off the shifter's use is not offered nor stored.
  c.choosePreset(TVirtShiftPreset::off);
  c.shiftGear = false;
  EXPECT_FALSE(c.shiftGearShown());
  r = rig.back(c);
  EXPECT_FALSE(r.shifterChanged);
  EXPECT_TRUE(di2->virtShifterUsage);
}

TEST(SetupPage, ARunnerOrARiderWithoutDevicesGetsNoSections) {
  TSetupRig rig;
  rig.trainer("MEDIUM/14/6/120");
  rig.rider.typeStr = "Run";
  TSetupChoices c = rig.open();
  EXPECT_FALSE(c.trainerSection);
  EXPECT_FALSE(c.powerSection);
  EXPECT_FALSE(c.shifterSection);
  // Back with no section stores nothing.
  EXPECT_FALSE(rig.back(c).store);
  TSetupRig empty;
  EXPECT_FALSE(empty.open().trainerSection);
}
