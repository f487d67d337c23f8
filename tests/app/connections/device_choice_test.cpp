// Choosing a known device for a slot on the simulated devices: the
// identifier of a slot text, the refusals of a power device used twice by a
// rider, the use button storing a device, the stop of Search New handing
// one over, a device moving to the other rider with its live link, the
// warning between sports, the slot combos' lists and a pick while they are
// filled.

#include "app/connections/device_choice.h"
#include "model/rider/rider.h"
#include "reconnect_rig.h"

#include <gtest/gtest.h>

#include <thread>

namespace {


// Sends the hooks of the choice into counters, so a test can read from them what a click on the
// use button set off. The hooks capture this, so the rig must stay at one address; the tests
// therefore hold it in a unique_ptr.
struct TChoiceRig : TReconnectRig {
  // busy is a balance, not a count: on adds 1 and off takes 1 away. Zero after a click means that
  // no busy cursor was left on.
  int saves = 0, busy = 0, riderBoxChanges = 0;
  std::array<std::unique_ptr<TRider>, 2> riders;

  TChoiceRig() {
    TDeviceChoiceHooks& h = choice().hooks;
    h.saveConnections = [this] { ++saves; };
    h.riderBoxChanged = [this](const QString&) { ++riderBoxChanges; };
    // Riders are numbered from 1, the array from 0, so rider 2 is riders[1]. The rig keeps
    // ownership, and the pointer is null until profile() has been called for that rider.
    h.rider = [this](int r) { return riders[size_t(r - 1)].get(); };
    choice().view.busyCursor = [this](bool on) { busy += on ? 1 : -1; };
    controller->search()->view.addFound = [this](const QString& text) { choice().addFound(text); };
  }
  TDeviceChoice& choice() { return *controller->choice(); }
  TSearchNew& search() { return *controller->search(); }
  // The found list of choice with device id selected.
  void pick(int searchFor, const QString& deviceId) {
    // Must come before the selection, because the found list belongs to the chosen search entry.
    // selectFound takes a position, so the device is looked up by its id; an id that is not in the
    // list selects nothing.
    choice().cbConnectionsSearchForChange(searchFor);
    const auto& founds = choice().founds();
    for (size_t i = 0; i < founds.size(); ++i)
      if (founds[i].deviceId == deviceId) choice().selectFound(int(i));
  }
  bool ticked(const QString& box) const { return boxes.getCurrentState(box); }
  void profile(int rider, const QString& type) {
    riders[size_t(rider - 1)] = std::make_unique<TRider>();
    riders[size_t(rider - 1)]->typeStr = type;
  }
};

}  // namespace

TEST(DeviceChoice, TheIdentifierOfASlotText) {
  // Brackets win over parentheses: "HRM (Belt [AA0000000004])" gives what stands in the brackets.
  // Without brackets the text in the parentheses counts, and a text with neither, the empty one
  // included, comes back whole.
  const std::pair<QString, QString> rows[] = {
      {"HRM (Belt [AA0000000004])", "AA0000000004"},
      {"POWER (Meter 12)", "Meter 12"},
      {"Belt [AA0000000004]", "AA0000000004"},
      {"ANT+ 123", "ANT+ 123"},
      {"", ""},
  };
  for (const auto& [text, identifier] : rows) EXPECT_EQ(TDeviceChoice::parseDeviceIdentifier(text), identifier) << text.toStdString();
}

TEST(DeviceChoice, APowerDeviceUsedAsTheRidersOtherPowerDeviceIsRefused) {
  // A row gives the entry picked in the search-for box, the rider, the slot that already holds the
  // meter and the expected refusal. Entry 5 aims at rider 1's second power slot while the first
  // holds the meter, so the refusal names the first.
  struct Row {
    int choice;
    int rider;
    TSlotKind holds;
    QString text;
  };
  const Row rows[] = {
      {5, 1, TSlotKind::power, "Remove this device from Rider 1 as first power device first."},
      {7, 2, TSlotKind::power, "Remove this device from Rider 2 as first power device first."},
      {4, 1, TSlotKind::powerII, "Remove this device from Rider 1 as second power device first."},
      {6, 2, TSlotKind::powerII, "Remove this device from Rider 2 as second power device first."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.choice);
    auto owner = std::make_unique<TChoiceRig>();
    TChoiceRig& rig = *owner;
    rig.known(TDeviceType::POWER, kMeter);
    rig.store(row.rider, row.holds, kMeter);
    const TSlotControls target = TDeviceSlots::controls(row.rider, TSearchNew::choice(row.choice).kind);
    // Taken before the click, so the check below compares the label with itself and does not
    // depend on the text an unused label has.
    const QString before = rig.text(target.nameLabel);
    rig.pick(row.choice, kMeter);
    rig.choice().btConnectionsSearchUseClick("btConnectionsSearchUse");
    EXPECT_EQ(rig.infos, QStringList{row.text});
    EXPECT_EQ(rig.text(target.nameLabel), before);
    EXPECT_EQ(rig.saves, 0);
    EXPECT_EQ(rig.busy, 0);
  }
}

TEST(DeviceChoice, UseWithNothingSelectedChangesNothing) {
  auto owner = std::make_unique<TChoiceRig>();
  TChoiceRig& rig = *owner;
  rig.known(TDeviceType::HEARTBEAT, kBelt);
  rig.boxes.addNewElement("cbConnectionsRider1");
  rig.choice().cbConnectionsSearchForChange(0);
  // The precondition of this test: the belt is known, but filling the found list selects nothing,
  // so the click meets index -1.
  ASSERT_EQ(rig.choice().foundIndex(), -1);
  rig.choice().btConnectionsSearchUseClick("btConnectionsSearchUse");
  EXPECT_EQ(rig.text("lConnectionsBPM1"), "");
  EXPECT_EQ(rig.search().progress.load(), 0);
  EXPECT_EQ(rig.saves, 0);
  EXPECT_EQ(rig.busy, 0);
}

TEST(DeviceChoice, UseStoresABeltForTheActiveRiderAndThePreSearchConnectsIt) {
  auto owner = std::make_unique<TChoiceRig>();
  TChoiceRig& rig = *owner;
  rig.add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  // The description differs from the device's text so that two targets can be told apart: the name
  // label takes kBelt, the combo takes the description.
  rig.known(TDeviceType::HEARTBEAT, kBelt)->setDeviceIDDescription(kBelt, "Polar H10");
  rig.boxes.addNewElement("cbConnectionsRider1");
  QList<int> progress;
  // The whole course of the bar is recorded because the pre-search starts it over; the 100 of the
  // finished use is checked as the first entry.
  rig.search().view.setProgress = [&progress](int value) { progress << value; };
  rig.pick(0, kBelt);
  rig.choice().btConnectionsSearchUseClick("btConnectionsSearchUse");
  const TSlotControls bpm = TDeviceSlots::controls(1, TSlotKind::bpm);
  EXPECT_EQ(rig.text(bpm.nameLabel), kBelt);
  EXPECT_EQ(rig.text(bpm.combo), "Polar H10");
  const auto status = rig.labels.pending(bpm.statusLabel);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "not connected");
  EXPECT_EQ(status->color, 0xFF000000u);
  EXPECT_TRUE(rig.ticked(bpm.checkBox));
  EXPECT_EQ(rig.saves, 1);
  EXPECT_EQ(rig.busy, 0);
  // "Done!" fills the bar; no pre-search ran, so one starts for the stored
  // belt (its bar starts over) and connects it.
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.first(), 100);
  EXPECT_TRUE(rig.state().inPreBLESearch);
  // Storing only starts the connection, which is why the status above still reads "not connected".
  // The slot becomes ready during the rounds that settle runs.
  ASSERT_TRUE(rig.settle([&] { return rig.core().deviceSlots.ready(1, TSlotKind::bpm); }));
}

TEST(DeviceChoice, UseDuringThePreSearchRestartsIt) {
  auto owner = std::make_unique<TChoiceRig>();
  TChoiceRig& rig = *owner;
  rig.known(TDeviceType::HEARTBEAT, kBelt);
  // A trainer out of reach keeps the pre-search going.
  rig.store(1, TSlotKind::trainer, kBike);
  // At this point the trainer is the only device this test has stored, and the belt is merely
  // known. Finding the belt's identifier in the reconnect list at the end shows that the restart
  // took the new slot in.
  rig.reconnect().checkStartPreBLESearch();
  ASSERT_TRUE(rig.state().inPreBLESearch);
  rig.pick(0, kBelt);
  rig.choice().btConnectionsSearchUseClick("btConnectionsSearchUse");
  EXPECT_TRUE(rig.logged("Restart BLE-Presearch btConnectionsSearchUseClick btConnectionsSearchUse"));
  EXPECT_TRUE(rig.state().bleReconnectList.toList().contains("AA0000000004"));
}

TEST(DeviceChoice, TheStopOfSearchNewHandsTheFoundBeltOverAtOnce) {
  auto owner = std::make_unique<TChoiceRig>();
  TChoiceRig& rig = *owner;
  rig.add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  rig.boxes.addNewElement("cbConnectionsRider1");
  rig.choice().cbConnectionsSearchForChange(0);
  rig.search().btConnectionsSearchNewClick("btConnectionsSearchNew");
  // The discovery's report reaches the main thread: found, stop, use.
  rig.sim.tick();
  TMainThread::checkSynchronize();
  ASSERT_EQ(rig.choice().founds().size(), 1u);
  EXPECT_TRUE(rig.controller->connector().addNewDevice);
  EXPECT_EQ(rig.controller->connector().addNewDeviceIdentifier.get(), "AA0000000004");
  EXPECT_TRUE(rig.controller->connector().addNewDeviceFirstContact);
  // A device new to the program enters the label with its bare identifier, unlike the known belt
  // of the earlier test, whose label shows kBelt.
  EXPECT_EQ(rig.text("lConnectionsBPM1"), "AA0000000004");
  EXPECT_EQ(rig.search().progress.load(), 100);
  EXPECT_EQ(rig.text("lConnectionsStatus"), "Done!");
  EXPECT_FALSE(rig.state().processNewDeviceRunning);
  ASSERT_TRUE(rig.settle([&] { return rig.core().deviceSlots.ready(1, TSlotKind::bpm); }));
  // Nothing else is wanted: the hand-over ends the connect run of the search.
  ASSERT_TRUE(rig.settle([&] { return rig.logged("start finishConnectionsReconnect for Finished search"); }));
  EXPECT_TRUE(rig.logged("Found all BLE-Connection(s)"));
}

TEST(DeviceChoice, ATrainerOfRiderOneChosenForRiderTwoMovesWithItsLinkAndSwitchesRiderOneOff) {
  auto owner = std::make_unique<TChoiceRig>();
  TChoiceRig& rig = *owner;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xAA0000000001, "Bike"));
  rig.known(TDeviceType::TRAINER, kBike)->hasTrainerServiceStandard = true;
  rig.store(1, TSlotKind::trainer, kBike);
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  ASSERT_TRUE(rig.settle([&] { return rig.core().deviceSlots.ready(1, TSlotKind::trainer) && !rig.state().inReconnectAll; }));
  // The trainer's first reports are in: its answers are sent within these
  // rounds, and every one sent is processed (its maker's name, its ranges)
  // before the slot's texts are taken to compare.
  rig.settle([] { return false; }, 10);
  // An empty service queue means that no command is waiting, but changes to the labels may still
  // be queued for the main thread. The checkSynchronize after it lets them through; otherwise the
  // texts copied next could be out of date before the click.
  ASSERT_TRUE(TMainThread::waitFor([&] { return rig.controller->service().list().count() == 0; },
                                   std::chrono::seconds(30)));
  TMainThread::checkSynchronize();
  const QString riderOneStatus = rig.status(1, TSlotKind::trainer);
  const QString riderOneLabel = rig.text("lConnectionsTrainer1");
  rig.boxes.addNewElement("cbConnectionsRider2");
  rig.profile(1, "Road");
  rig.profile(2, "Road");
  rig.pick(9, kBike);
  rig.choice().btConnectionsSearchUseClick("btConnectionsSearchUse");
  EXPECT_FALSE(rig.ticked("cbConnectionsRider1"));
  EXPECT_FALSE(rig.ticked("cbRSRider1"));
  EXPECT_EQ(rig.riderBoxChanges, 1);
  EXPECT_TRUE(rig.logged("Device AA0000000001 " + kBike +
                         " can be used activly only for one rider, so I deactivate Rider 1"));
  EXPECT_FALSE(rig.hasDevice(1, TSlotKind::trainer));
  // Checked without a settle in between: the link is carried over in the click itself. A slot that
  // had to connect again would not be ready yet.
  EXPECT_TRUE(rig.core().deviceSlots.ready(2, TSlotKind::trainer));
  EXPECT_EQ(rig.text("lConnectionsTrainer2"), riderOneLabel);
  const auto mine = rig.labels.pending("lConnectionsTrainer2Status");
  const auto theirs = rig.labels.pending("lConnectionsTrainer1Status");
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(mine->text, riderOneStatus);
  EXPECT_EQ(mine->color, 0xFF006400u);
  EXPECT_EQ(theirs->text, "Disconnected (Switched)");
  EXPECT_EQ(theirs->color, 0xFFA95DE4u);
  // Taken over, not stored again: no save of a first store.
  EXPECT_EQ(rig.saves, 0);
  // The moved link reports into rider 2's slot from now on.
  {
    const auto lock = rig.core().deviceSlots.readLock();
    EXPECT_EQ(rig.core().deviceSlots.device(2, TSlotKind::trainer)->statusLabelX.get(), "lConnectionsTrainer2Status");
  }
  // Setting the fault to the present time makes the link drop in the next tick. The report must
  // reach rider 2 alone, which the unchanged text of rider 1 proves.
  bike->faults.disconnectAtMs = rig.clock.nowMs();
  rig.sim.tick();
  ASSERT_TRUE(rig.settle([&] {
    return rig.status(2, TSlotKind::trainer).startsWith("disconnected");
  }));
  EXPECT_EQ(rig.status(1, TSlotKind::trainer), "Disconnected (Switched)");
}

TEST(DeviceChoice, OneDeviceForBothRidersWarnsOnlyBetweenRidersOfOneSport) {
  struct Row {
    const char* first;
    const char* second;
    bool warned;
  };
  // Road and MTB are both cycling and warn; Road with Run and Run with Row are different sports
  // and do not. The return value and rider 2's unticked box are the same in all three rows, so the
  // sport decides only about the message.
  for (const Row row : {Row{"Road", "MTB", true}, Row{"Road", "Run", false}, Row{"Run", "Row", false}}) {
    SCOPED_TRACE(std::string(row.first) + " " + row.second);
    auto owner = std::make_unique<TChoiceRig>();
    TChoiceRig& rig = *owner;
    rig.store(1, TSlotKind::power, kMeter);
    rig.store(2, TSlotKind::power, kMeter);
    rig.profile(1, row.first);
    rig.profile(2, row.second);
    EXPECT_TRUE(rig.choice().checkDeviceUsage(1, true));
    EXPECT_FALSE(rig.ticked("cbConnectionsRider2"));
    EXPECT_EQ(rig.infos.contains("Both user have minimum one same device configured so they can´t activated "
                                 "parallel"),
              row.warned);
  }
}

TEST(DeviceChoice, TheSlotCombosListTheirKindAndAPickWhileTheyFillIsIgnored) {
  auto owner = std::make_unique<TChoiceRig>();
  TChoiceRig& rig = *owner;
  rig.known(TDeviceType::HEARTBEAT, kBelt);
  rig.known(TDeviceType::RPM, "Cadence [AA0000000005]");
  rig.boxes.addNewElement("cbConnectionsRider1");
  std::map<TControlId, bool> enabled;
  int picks = 0;
  rig.choice().view.setComboEnabled = [&](const TControlId& combo, bool on) { enabled[combo] = on; };
  // A pick arriving while the combos are rebuilt.
  rig.choice().view.comboChanged = [&](const TControlId& combo) {
    if (combo != "eConnectionsBPM1") return;
    ++picks;
    rig.choice().eConnectionsBPM1ChangeProc(combo, kBelt, 1);
  };
  // The connection thread's refill runs on the main thread.
  std::thread worker([&] { rig.choice().FillConnectionsCombos(); });
  // The main thread processes nothing during the join, so FillConnectionsCombos has to return
  // without waiting for its refill; a waiting call would hang here. That is also why the list is
  // still empty on the next line.
  worker.join();
  EXPECT_TRUE(rig.choice().comboItems("eConnectionsBPM1").empty());
  TMainThread::checkSynchronize();
  // One pick was made and the label is still empty: together these show that the pick was ignored
  // and not just never sent.
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(rig.text("lConnectionsBPM1"), "");
  // An entry pairs the bare identifier with the text. Rider 2's combo gets the belt although no
  // slot of rider 2 uses it, and the cadence sensor appears in rider 1's second cadence combo in
  // the same way.
  EXPECT_EQ(rig.choice().comboItems("eConnectionsBPM2"), (std::vector<TComboItem>{{"AA0000000004", kBelt}}));
  EXPECT_EQ(rig.choice().comboItems("eConnectionsRPM1II").size(), 1u);
  EXPECT_TRUE(rig.choice().comboItems("eConnectionsPower1").empty());
  EXPECT_TRUE(enabled["eConnectionsBPM1"]);
  EXPECT_FALSE(enabled["eConnectionsTrainer2"]);
  // Picked afterwards, the belt enters the slot.
  rig.choice().view.comboChanged = {};
  rig.choice().eConnectionsBPM1ClosePopup("eConnectionsBPM1", 0);
  EXPECT_EQ(rig.text("lConnectionsBPM1"), kBelt);
  EXPECT_EQ(rig.controller->search()->searchFor, 0);
}
