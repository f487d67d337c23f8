// The discovery periods: Search New cycling its services, a reconnect that
// counts its periods and asks to skip what is missing (2, or 94 when other
// devices were seen), the texts naming devices, and the answers.

#include "app/connections/search_new.h"
#include "reconnect_rig.h"

#include <gtest/gtest.h>

namespace {

// Drives the search through whole discovery periods on a test rig and checks what the rider would
// be asked and what happens after the answer. A test stores device labels in rider slots, starts a
// reconnect or Search New, then calls endPeriod() to use up one period at a time. Questions are
// collected in rig.questions instead of being answered, so the tests play the rider by calling the
// answer methods of periods() themselves. Order matters: slots must be stored before the reconnect
// click that reads them, and the question comes only with the sixth period.
const QString kTrainer = QStringLiteral("Bike [AA0000000001]");

// A reconnect of rider 1's stored FTMS trainer that never answers, its six
// periods used up.
void missingTrainer(TReconnectRig& rig) {
  // The service flag ties the stored trainer to the FTMS service. Without it the search for that
  // service would not count this trainer as one of its devices, as SlotDeviceTexts shows with a
  // Tacx trainer.
  rig.known(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceStandard = true;
  rig.store(1, TSlotKind::trainer, kTrainer);
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  // Runs five periods, 1 to 5, which must pass silently; the sixth, after the check, raises the
  // question. The check needs a rig that has not asked anything yet.
  for (int period = 1; period < 6; ++period) rig.endPeriod();
  EXPECT_TRUE(rig.questions.empty());
  rig.endPeriod();
}

}  // namespace

TEST(DiscoveryPeriods, SearchNewCyclesItsTrainerServicesAndNeverAsks) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.boxes.addNewElement("cbConnectionsRider1");
  rig.reconnect().enableReconnectRemoveButtons();
  TSearchNew& search = *rig.controller->search();
  rig.state().searchFTMSTrainer = rig.state().searchOtherTrainer = true;
  search.searchFor = 8;
  search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  // With both trainer flags set the list holds three services, and its order is the order in which
  // the periods below walk through them.
  ASSERT_EQ(rig.services(),
            (QList<QUuid>{TRAINER_SERVICE_STANDARD, TRAINER_SERVICE_TACX, TRAINER_SERVICE_CYCLEOPS}));
  EXPECT_TRUE(rig.periods().bleTimerEnabled());
  EXPECT_FALSE(rig.core().buttons.enabled(TConnectionButtons::kReconnectAll));
  const QString base = "BluetoothLE enabled - Search Trainer (Bike)";
  // The search starts on the standard service, so the first period to end moves it on to TACX, the
  // second to SARIS/CYCLEOPS, and the third wraps round to the standard one, whose text has no
  // suffix. The fourth shows that the cycle repeats.
  for (const QString& expected : {base + " - TACX", base + " - SARIS/CYCLEOPS", base, base + " - TACX"}) {
    rig.endPeriod();
    EXPECT_EQ(rig.text("lConnectionsStatus"), expected);
  }
  // Together with the four above this makes 14 periods, well past the six after which a reconnect
  // asks. The retry counter must stay at 0, since only a reconnect counts its periods.
  for (int period = 0; period < 10; ++period) rig.endPeriod();
  EXPECT_TRUE(rig.questions.empty());
  EXPECT_EQ(rig.state().reconnectAllRetries, 0);
}

TEST(DiscoveryPeriods, AStoredTrainerNeverFoundIsOfferedForSkippingAfterSixPeriods) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  missingTrainer(rig);
  ASSERT_EQ(rig.questions.size(), 1u);
  // Two spaces stand before the question mark: a device text ends with its own space, and the
  // closing " ?" brings another.
  EXPECT_EQ(rig.questions[0].text, "Should I skip the following device " + kTrainer + "  ?");
  EXPECT_EQ(rig.questions[0].yes, 2);
  EXPECT_EQ(rig.questions[0].no, 2);
  // The search rests while the question is open, until an answer starts it again.
  EXPECT_FALSE(rig.periods().bleTimerEnabled());

  // A trainer nobody stored was seen meanwhile: the question offers it (94).
  auto otherOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& other = *otherOwner;
  // The stranger has to be added before missingTrainer(), because the periods in which it can be
  // seen run inside that helper.
  other.add(std::make_unique<TSimFtmsTrainer>(0xCC0000000009, "Stranger"))->faults.duplicateAdvertisements = true;
  missingTrainer(other);
  EXPECT_EQ(other.state().lastDeviceIdentifier.get(), "CC0000000009");
  ASSERT_EQ(other.questions.size(), 1u);
  EXPECT_EQ(other.questions[0].text, "Should I skip the following device " + kTrainer +
                                         "  ? We found other Bluetooth-IDs, should we use this??");
  EXPECT_EQ(other.questions[0].yes, 94);
}

TEST(DiscoveryPeriods, MissingDevicesAreNamedOnceInTheSingularOrPlural) {
  // Two missing belts.
  auto beltsOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& belts = *beltsOwner;
  belts.store(1, TSlotKind::bpm, "Belt [AA0000000004]");
  belts.store(2, TSlotKind::bpm, "Strap [AA0000000005]");
  belts.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  for (int period = 0; period < 6; ++period) belts.endPeriod();
  ASSERT_EQ(belts.questions.size(), 1u);
  EXPECT_EQ(belts.questions[0].text,
            "Should I skip the following devices Belt [AA0000000004] Strap [AA0000000005]  ?");

  // One trainer stored for both riders.
  auto sharedOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& shared = *sharedOwner;
  shared.known(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceStandard = true;
  shared.store(1, TSlotKind::trainer, kTrainer);
  shared.store(2, TSlotKind::trainer, kTrainer);
  shared.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  for (int period = 0; period < 6; ++period) shared.endPeriod();
  ASSERT_EQ(shared.questions.size(), 1u);
  // Two slots hold the same label, yet the device is named once and the singular is used: the
  // wording follows the number of different devices, not of slots.
  EXPECT_EQ(shared.questions[0].text, "Should I skip the following device " + kTrainer + "  ?");
}

TEST(DiscoveryPeriods, APowerSlotServedByTheConnectedTrainerIsNotListed) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xAA0000000001, "Bike"));
  rig.known(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceStandard = true;
  rig.store(1, TSlotKind::trainer, kTrainer);
  rig.store(1, TSlotKind::power, "Meter [AA0000000003]");
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  ASSERT_TRUE(rig.settle([&] { return rig.hasDevice(1, TSlotKind::trainer); }));
  (void)bike;
  // Once the trainer is connected its service leaves the search, so the periods that follow count
  // for the power meter alone. No such meter is simulated, so it can never answer.
  ASSERT_EQ(rig.services(), (QList<QUuid>{POWER_SERVICE_CP}));
  for (int period = 0; period < 6; ++period) rig.endPeriod();
  // The trainer is tried as the power device on the connection thread.
  ASSERT_TRUE(rig.settle([&] { return rig.core().deviceSlots.slot(1, TSlotKind::power).servedByTrainer.load(); }));
  // Waited for separately, as the slot may be marked as served before the meter's identifier has
  // left the list.
  ASSERT_TRUE(rig.settle([&] { return !rig.state().bleReconnectList.contains("AA0000000003"); }));
  EXPECT_TRUE(rig.questions.empty());
}

TEST(DiscoveryPeriods, SlotDeviceTexts) {
  struct Row {
    const char* combo;
    const char* label;
    const char* text;
  };
  // When either text contains the other, the combo text alone is used; otherwise both are joined
  // as label-combo. The empty combo needs its own case, because an empty string is contained in
  // every string and the result would be a lone space.
  const Row rows[] = {
      {"Kickr", "Kickr", "Kickr "},
      {"Kickr [AA01]", "AA01", "Kickr [AA01] "},             // the label occurs in the combo
      {"Kickr", "Kickr [AA01]", "Kickr "},                   // the combo occurs in the label
      {"Kickr", "AA01", "AA01-Kickr "},
      {"", "AA01", "AA01 "},                                 // an empty combo names nothing
  };
  for (const Row& row : rows)
    EXPECT_EQ(TDiscoveryPeriods::getSlotDeviceText(row.combo, row.label), row.text) << row.combo << "|" << row.label;
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  EXPECT_EQ(rig.periods().getSearchedDevicesText(HR_SERVICE), "additional devices");
  rig.store(1, TSlotKind::bpm, "Belt [AA0000000004]");
  EXPECT_EQ(rig.periods().getSearchedDevicesText(HR_SERVICE), "Belt [AA0000000004]");
  rig.known(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceTacx = true;
  rig.store(2, TSlotKind::trainer, kTrainer);
  EXPECT_EQ(rig.periods().getSearchedDevicesText(TRAINER_SERVICE_TACX), kTrainer);
  // The stored trainer is flagged for Tacx only, so a search for the standard service finds no
  // slot to name and falls back to the general wording.
  EXPECT_EQ(rig.periods().getSearchedDevicesText(TRAINER_SERVICE_STANDARD), "additional devices");
  EXPECT_EQ(rig.periods().getSlotDeviceTextWithType(TDeviceType::TRAINER, kTrainer, kTrainer),
            "TRAINER " + kTrainer + " ");
}

TEST(DiscoveryPeriods, YesSkipsTheSearchedServicesSlotsNoSearchesOn) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.known(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceStandard = true;
  rig.store(1, TSlotKind::trainer, kTrainer);
  rig.store(1, TSlotKind::bpm, "Belt [AA0000000004]");
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  ASSERT_EQ(rig.services(), (QList<QUuid>{TRAINER_SERVICE_STANDARD, HR_SERVICE}));
  for (int period = 0; period < 6; ++period) rig.endPeriod();
  ASSERT_EQ(rig.questions.size(), 1u);
  // No: the retries start again and the same service is searched on.
  rig.periods().continueSearchAfterQuestion();
  EXPECT_EQ(rig.state().reconnectAllRetries, 0);
  EXPECT_TRUE(rig.periods().bleTimerEnabled());
  EXPECT_EQ(rig.state().lastReconnectUUID.get(), TRAINER_SERVICE_STANDARD);
  // A full six periods are needed again before the second question, because the answer No set the
  // counter back to 0.
  for (int period = 0; period < 6; ++period) rig.endPeriod();
  ASSERT_EQ(rig.questions.size(), 2u);
  // Yes: the trainer leaves the list and its counter, its service the search.
  rig.periods().skipMissingDevices();
  EXPECT_EQ(rig.services(), (QList<QUuid>{HR_SERVICE}));
  EXPECT_EQ(rig.state().searchTrainerDevicesStandard, 0);
  // The list holds bare identifiers, without the name and brackets of the label.
  EXPECT_EQ(rig.state().bleReconnectList.toList(), QStringList{"AA0000000004"});
  EXPECT_EQ(rig.state().lastReconnectUUID.get(), HR_SERVICE);
  EXPECT_TRUE(rig.periods().bleTimerEnabled());
  // Yes once more: nothing is left, the run ends.
  for (int period = 0; period < 6; ++period) rig.endPeriod();
  rig.periods().skipMissingDevices();
  EXPECT_FALSE(rig.periods().bleTimerEnabled());
  EXPECT_TRUE(rig.logged("start finishConnectionsReconnect for Finish Reconnect!"));
}

TEST(DiscoveryPeriods, OkTo94RenamesOnlyAWholeDifferentIdentifier) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  missingTrainer(rig);
  // AA00000000012 begins with the old identifier AA0000000001 and has one more digit. Replacing
  // text parts would turn it into BB00000000072, so the rename must compare whole identifiers.
  rig.known(TDeviceType::TRAINER, "Other [AA00000000012]");  // holds the old id as a part
  // Nothing seen yet: nothing is renamed and the rider is told why.
  EXPECT_FALSE(rig.periods().useOtherIdentifier());
  EXPECT_EQ(rig.infos.size(), 1);
  QString oldId, newId;
  // Captures the pair handed to the hook, old identifier first, so that the rename of the riders'
  // devices can be checked without stored riders.
  rig.periods().renameRiderDevices = [&](const QString& o, const QString& n) { oldId = o, newId = n; };
  // The stored trainer now reports under another identifier.
  rig.add(std::make_unique<TSimFtmsTrainer>(0xBB0000000007, "Bike"))->faults.duplicateAdvertisements = true;
  for (int period = 0; period < 6; ++period) rig.endPeriod();
  ASSERT_EQ(rig.questions.size(), 2u);
  EXPECT_EQ(rig.questions[1].yes, 94);
  ASSERT_TRUE(rig.periods().useOtherIdentifier());
  EXPECT_EQ(oldId, "AA0000000001");
  EXPECT_EQ(newId, "BB0000000007");
  EXPECT_EQ(rig.text(TDeviceSlots::controls(1, TSlotKind::trainer).nameLabel), "Bike [BB0000000007]");
  EXPECT_EQ(rig.state().bleReconnectList.toList(), QStringList{"BB0000000007"});
  // The search goes on and connects it under its new identifier.
  ASSERT_TRUE(rig.settle([&] { return rig.hasDevice(1, TSlotKind::trainer); }, 200));
  // Held to the end of the test, so that both lookups see the device list under the same lock.
  auto lock = rig.devices.lock();
  EXPECT_NE(rig.devices.getDevice(TDeviceType::TRAINER, "BB0000000007", true), nullptr);
  // The decoy must still be found under its full, unchanged label.
  EXPECT_NE(rig.devices.getDevice(TDeviceType::TRAINER, "Other [AA00000000012]", true), nullptr);
}
