/*
 * Copies the set-up page's values out of a rider's known devices and back again, with a plain
 * TSetupChoices value in between. Both directions find the devices afresh by the rider's stored
 * ids under the list's lock, so no device pointer outlives a call. A section flag set on opening
 * decides whether store() looks at that device, so what was not shown is not written. Every write
 * follows a comparison with the stored value, and the result reports only real changes.
 */
#include "app/connections/setup_choices.h"

#include "devices/device_list.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "app/connections/connections_common.h"

namespace {

using connections_common::tr;

// An empty id gives null without asking the list. The pointer belongs to the list, so callers use
// it only while they hold the list's lock.
TDevice* known(const TDeviceList& devices, TDeviceType type, const QString& id) {
  if (id.isEmpty()) return nullptr;
  return devices.getDevice(type, TDeviceList::parseDeviceIdentifier(id), true);
}

bool isShifter(const TDevice* d) { return d && (d->isShimanoSensor || d->isZwiftClickSensor); }

// The shifter of the first cadence slot, else the second's; second tells which.
TDevice* shifterOf(const TRider& rider, const TDeviceList& devices, bool& second) {
  TDevice* first = known(devices, TDeviceType::RPM, rider.rpmDeviceID);
  // second also becomes true when neither slot holds a shifter, so it means something only
  // together with a non-null result.
  second = !isShifter(first);
  TDevice* d = second ? known(devices, TDeviceType::RPM, rider.rpm2ndDeviceID) : first;
  return isShifter(d) ? d : nullptr;
}

// The sentence on what the meter's Cycling Power data carries.
QString powerSentence(const TDevice& d) {
  // hasBalance counts only once checkedRPMBalance is set; until then the sentence speaks of
  // cadence alone.
  if (d.hasCPRPM) {
    if (!d.checkedRPMBalance) return tr(2729, "Your powermeter returns cadence in CP-Mode.");
    return d.hasBalance ? tr(2725, "Your powermeter returns cadence and balance in CP-Mode.")
                        : tr(2728, "Your powermeter returns cadence but no balance in CP-Mode.");
  }
  if (!d.checkedRPMBalance) return tr(2730, "Your powermeter returns no cadence in CP-Mode.");
  return d.hasBalance ? tr(2727, "Your powermeter returns no cadence but balance in CP-Mode.")
                      : tr(2726, "Your powermeter returns no cadence and no balance in CP-Mode.");
}

void openTrainer(TSetupChoices& c, const TDevice& d) {
  c.trainerSection = true;
  const bool wahoo = d.getDeviceID().toLower().contains("wahoo") ||
                     d.rawDescription().toLower().contains("wahoo");
  // Both conditions are needed for the radios. Otherwise protocolShown stays false and
  // storeTrainer() leaves the service flags alone.
  if (d.hasPowerReadServiceFTMS && wahoo) {
    c.providerText = c.providerTag = QStringLiteral("WAHOO");
    c.protocolShown = true;
  }
  c.ftms = d.hasTrainerServiceStandard;
  const TVirtualGears::TStored stored = TVirtualGears::parse(d.trainerVirtShifter);
  c.preset = stored.preset;
  c.numbers = stored.numbers;
  c.erg = d.trainerERGModeEmulation;
  c.ergItem = TVirtualGears::ergItemOf(d.trainerERGModeMax);
  c.sim = d.trainerSIMModeEmulation;
  // SIM emulation always comes with virtual shifting.
  if (c.sim && c.preset == TVirtShiftPreset::off) c.choosePreset(TVirtShiftPreset::medium);
  c.simItem = TVirtualGears::simItemOf(d.trainerSIMModeMax);
}

void storeTrainer(const TSetupChoices& c, TDevice& d, TSetupStored& result) {
  // Preset and numbers are joined into one string again, so a changed number counts as a change
  // even under the same preset.
  const QString shifter = TVirtualGears::compose(c.preset, c.numbers);
  if (shifter != d.trainerVirtShifter) {
    d.trainerVirtShifter = shifter;
    result.store = result.apply = true;
  }
  // A new protocol is only saved; unlike the emulation settings it does not ask for the trainer
  // settings to be applied.
  if (c.protocolShown && c.ftms != d.hasTrainerServiceStandard) {
    result.store = true;
    d.hasTrainerServiceStandard = c.ftms;
    if (c.ftms) {
      d.hasTrainerServiceTacx = d.hasTrainerServiceWahoo = false;
    } else if (c.providerTag == "WAHOO") {
      d.hasTrainerServiceWahoo = true;
    } else {
      d.hasTrainerServiceTacx = true;
    }
  }
  // A box or its maximum that changed is stored and applied.
  const auto emulation = [&](bool ticked, int item, const QStringList& items, int factor, int fallback,
                             bool& stored, int& maximum) {
    if (ticked != stored) {
      stored = ticked;
      result.store = result.apply = true;
    }
    // An unticked box keeps its stored maximum, so ticking it again later brings the old value
    // back.
    if (!ticked) return;
    // The factor turns the combo's number into the stored unit: an item value of 8 is stored as 8
    // for ERG and as 80 for SIM. With no item chosen (-1) the fallback is stored, without the
    // factor.
    const int value = item >= 0 && item < items.size() ? TVirtualGears::itemValue(items[item]) * factor
                                                       : fallback;
    if (value == maximum) return;
    maximum = value;
    result.store = result.apply = true;
  };
  emulation(c.erg, c.ergItem, TVirtualGears::ergMaxItems(), 1, TVirtualGears::kDefaultErgMax,
            d.trainerERGModeEmulation, d.trainerERGModeMax);
  emulation(c.sim, c.simItem, TVirtualGears::simMaxItems(), 10, TVirtualGears::kDefaultSimMax,
            d.trainerSIMModeEmulation, d.trainerSIMModeMax);
}

}  // namespace

void TSetupChoices::choosePreset(TVirtShiftPreset chosen) {
  preset = chosen;
  numbers = TVirtualGears::numbers(chosen);
}

TSetupChoices TSetupPage::open(const TRider& rider, int riderNumber, const TDeviceList& devices) {
  TSetupChoices c;
  c.rider = riderNumber;
  // For a rider who is not on a bike no section opens, and store() then changes nothing.
  if (!rider.isBike()) return c;
  auto lock = devices.lock();
  if (const TDevice* trainer = known(devices, TDeviceType::TRAINER, rider.trainerDeviceID))
    openTrainer(c, *trainer);
  const TDevice* power = known(devices, TDeviceType::POWER, rider.powerDeviceID);
  if (power && power->hasPowerReadServiceCP && power->hasPowerReadServiceFTMS) {
    c.powerSection = true;
    c.powerText = tr(2724, "Your power meter supports two power transfer protocols. Which one should we use?") +
                  "|" + powerSentence(*power);
    c.powerText.replace('|', '\n');
    c.powerFtms = power->useFitnessMachine;
  }
  // With both ids empty shifterOf() would find nothing but still set shifterSecond, so it is not
  // called.
  if (!rider.rpmDeviceID.isEmpty() || !rider.rpm2ndDeviceID.isEmpty()) {
    if (const TDevice* shifter = shifterOf(rider, devices, c.shifterSecond)) {
      c.shifterSection = true;
      c.shifterText = shifter->isShimanoSensor
                          ? tr(2697, "How do you want to use the buttons of the connected Di2 shifter?")
                          : tr(2766, "How do you want to use the buttons of the connected RemoteClick?");
      c.shiftGear = shifter->virtShifterUsage;
    }
  }
  return c;
}

TSetupStored TSetupPage::store(const TSetupChoices& c, const TRider& rider, TDeviceList& devices) {
  TSetupStored result;
  auto lock = devices.lock();
  if (c.trainerSection)
    if (TDevice* trainer = known(devices, TDeviceType::TRAINER, rider.trainerDeviceID))
      storeTrainer(c, *trainer, result);
  if (c.powerSection)
    if (TDevice* power = known(devices, TDeviceType::POWER, rider.powerDeviceID);
        power && c.powerFtms != power->useFitnessMachine) {
      power->useFitnessMachine = c.powerFtms;
      // Turning FTMS off also sets forceCyclingPower on the meter.
      if (!c.powerFtms) power->forceCyclingPower = true;
      result.store = true;
    }
  // This follows the preset chosen on the page, not the stored one: switching virtual shifting off
  // keeps the stored use of the buttons.
  if (c.shiftGearShown()) {
    bool second = false;
    if (TDevice* shifter = shifterOf(rider, devices, second); shifter && c.shiftGear != shifter->virtShifterUsage) {
      shifter->virtShifterUsage = c.shiftGear;
      result.store = result.shifterChanged = true;
    }
  }
  return result;
}
