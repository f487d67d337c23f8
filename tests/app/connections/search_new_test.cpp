// Search New on the simulated backend: the services per choice, what a
// found device becomes, the offer of listed devices, the stop and its
// choice of a device, the progress bar and Bluetooth switched off.

#include "app/connections/search_new.h"
#include "connect_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

struct TSearchRig : TConnectRig {
  TSearchNew search{*manager, *searchState, deviceList, labels, checkBoxes, connector, clock};
  std::map<TControlId, QStringList> combos;
  QStringList found, questions, errors;
  std::vector<int> codes;
  // What the last offer carried: the asking control, the first listed name.
  TControlId asked;
  QString firstListed;

  TSearchRig() {
    search.view.comboItems = [this](const TControlId& combo) { return combos[combo]; };
    search.view.addFound = [this](const QString& text) { found << text; };
    search.view.postQuestion = [this](const QString& text, int code, const TControlId& sender,
                                      const QString& first) {
      questions << text;
      codes.push_back(code);
      asked = sender;
      firstListed = first;
    };
    search.view.showError = [this](const QString& text) { errors << text; };
  }
  bool searching() const { return search.searchTag == TSearchNew::kStopSearchNew; }
};

}  // namespace

TEST(SearchNew, TheServicesOfEachChoice) {
  struct Row {
    int choice;
    std::function<void(TBleSearchState&, TMyBluetoothManager&)> flags;
    std::vector<QUuid> services;
  };
  const auto none = [](TBleSearchState&, TMyBluetoothManager&) {};
  const Row rows[] = {
      {1, none, {HR_SERVICE}},
      {2, none, {RPM_SERVICE}},
      {10, [](TBleSearchState& s, TMyBluetoothManager&) { s.searchCore = true; }, {CORE_SERVICE}},
      {3, [](TBleSearchState& s, TMyBluetoothManager&) { s.searchTrainRed = s.searchMoxy = true; },
       {TRAIN_RED_SERVICE, MOXY_SERVICE}},
      {11, [](TBleSearchState&, TMyBluetoothManager& m) { m.searchZwiftClick = true; }, {ZWIFT_CLICK_SERVICE}},
      {4, [](TBleSearchState& s, TMyBluetoothManager&) {
         s.searchFitnessMachinePowerMeter = s.searchCyclingPWPowerMeter = true;
       }, {POWER_SERVICE_FTMS, POWER_SERVICE_CP}},
      {6, none, {}},  // no power flag: nothing to search
      {8, [](TBleSearchState& s, TMyBluetoothManager&) { s.searchFTMSTrainer = s.searchOtherTrainer = true; },
       {TRAINER_SERVICE_STANDARD, TRAINER_SERVICE_TACX, TRAINER_SERVICE_CYCLEOPS}},
      {9, [](TBleSearchState& s, TMyBluetoothManager& m) {
         s.searchFTMSTrainer = true;
         m.searchWahooTrainer = true;
       }, {TRAINER_SERVICE_WAHOO}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.choice);
    // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
    row.flags(*rig.searchState, *rig.manager);
    EXPECT_EQ(TSearchNew::serviceList(row.choice, *rig.searchState, *rig.manager).services, row.services);
  }
}

TEST(SearchNew, ATrainerSearchScansItsFirstServiceAndMarksTheDeviceByTheServiceSearched) {
  TLogCapture log;
  // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
  rig.searchState->searchFTMSTrainer = rig.searchState->searchOtherTrainer = true;
  rig.search.searchFor = 8;
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  ASSERT_TRUE(rig.searching());
  EXPECT_TRUE(log.has("Discover TRAINER-Service-Devices"));
  EXPECT_EQ(rig.manager->bluetoothLEDeviceTypeList.count(), 3);
  // The second service of the list is being searched: FE-C.
  rig.searchState->searchBluetoothLEDeviceTypeIndex = 1;
  rig.search.processNewDevice("E10000000001", "Flux", -1);
  const TDevice* d = rig.deviceList.getDevice(TDeviceType::TRAINER, "E10000000001", false);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->hasTrainerServiceTacx);
  EXPECT_FALSE(d->hasTrainerServiceStandard);
  EXPECT_EQ(rig.found, QStringList{"TRAINER (Flux [E10000000001])"});
  // The first new device ends the search.
  EXPECT_FALSE(rig.searching());
  EXPECT_EQ(rig.search.progress, 100);
  EXPECT_TRUE(log.has("Found new device: Flux [E10000000001]"));
}

TEST(SearchNew, AKnownDeviceIsOnlyLogged) {
  TLogCapture log;
  // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
  rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::HEARTBEAT, "E20000000001", "My belt"));
  rig.search.searchFor = 0;
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  rig.search.processNewDevice("E20000000001", "Belt", -1);
  EXPECT_TRUE(rig.searching());
  EXPECT_TRUE(rig.found.isEmpty());
  EXPECT_FALSE(log.starting("Know Belt [E20000000001] as My belt/").isEmpty());
}

// Another connect run (a reconnect's count-down) may change the list of
// searched services while a search is under way: a device the list already
// holds is still known by the kind the rider searches for, never taken as
// new (rider 1's belt for rider 2).
TEST(SearchNew, AKnownDeviceStaysKnownWhenTheSearchedServicesChangeMeanwhile) {
  const std::pair<const char*, std::function<void(TBluetoothUUIDsList&)>> changes[] = {
      {"emptied", [](TBluetoothUUIDsList& list) { list.clear(); }},
      {"a trainer's service", [](TBluetoothUUIDsList& list) {
         list.clear();
         list.append(TRAINER_SERVICE_STANDARD);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TLogCapture log;
    const auto owner = std::make_unique<TSearchRig>();
    TSearchRig& rig = *owner;
    rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::HEARTBEAT, "E20000000001", "My belt"));
    rig.search.searchFor = 1;  // Heartbeat (BPM) 2
    rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
    change(rig.manager->bluetoothLEDeviceTypeList);
    rig.search.processNewDevice("E20000000001", "Belt", -1);
    EXPECT_TRUE(rig.searching());
    EXPECT_TRUE(rig.found.isEmpty());
    EXPECT_EQ(rig.deviceList.count(), 1);
  }
}

TEST(SearchNew, ListedDevicesAreOfferedOnceAndNeverForHeartRate) {
  // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
  rig.combos[TDeviceSlots::controls(1, TSlotKind::bpm).combo] = {"Belt [A1]"};
  rig.combos[TDeviceSlots::controls(1, TSlotKind::rpm).combo] = {"Csc [B1]", "Csc [B2]"};
  rig.search.searchFor = 0;
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  EXPECT_TRUE(rig.questions.isEmpty());
  EXPECT_TRUE(rig.searching());
  rig.search.btConnectionsSearchNewClick("btConnectionsBPM1Reconnect");
  // A cadence search asks first, with both sensors and code 26.
  rig.search.searchFor = 2;
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  ASSERT_EQ(rig.questions.size(), 1);
  EXPECT_TRUE(rig.questions[0].contains("Csc [B1]\r\nCsc [B2]"));
  EXPECT_EQ(rig.codes, std::vector<int>{26});
  EXPECT_FALSE(rig.searching());
  // The second time it starts at once.
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  EXPECT_TRUE(rig.searching());
  EXPECT_EQ(rig.questions.size(), 1);
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  // Yes to the offer for rider 2's cadence slot starts the held-back
  // search from the button that asked.
  rig.search.searchFor = 3;
  rig.combos[TDeviceSlots::controls(2, TSlotKind::rpm).combo] = {"Csc [B3]"};
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  ASSERT_EQ(rig.questions.size(), 2);
  EXPECT_FALSE(rig.searching());
  EXPECT_EQ(rig.asked, "btConnectionsSearchNew");
  EXPECT_EQ(rig.firstListed, "Csc");
  rig.search.searchAnyway(rig.asked);
  EXPECT_TRUE(rig.searching());
}

TEST(SearchNew, OnlyAStopBySearchNewTakesTheLastListedDevice) {
  for (const char* sender : {"btConnectionsSearchNew", "btConnectionsRPM1Reconnect"}) {
    SCOPED_TRACE(sender);
    // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
    const TSlotControls slot = TDeviceSlots::controls(1, TSlotKind::rpm);
    rig.combos[slot.combo] = {"Csc [B1]", "Csc [B2]"};
    rig.search.checkedNewBLE = " 2 ";
    rig.search.searchFor = 2;
    rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
    ASSERT_TRUE(rig.searching());
    rig.search.btConnectionsSearchNewClick(sender);
    EXPECT_FALSE(rig.searching());
    const bool takes = QString(sender) == "btConnectionsSearchNew";
    EXPECT_EQ(rig.labels.getCurrentText(slot.nameLabel), takes ? "B2" : "");
    EXPECT_EQ(rig.connector.addNewDevice.load(), takes);
    if (takes) {
      EXPECT_EQ(rig.connector.addNewDeviceIdentifier.get(), "B2");
    }
  }
}

TEST(SearchNew, TheProgressBarStartsOverPastItsEnd) {
  // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
  rig.search.progress = 95;
  rig.search.addConnectionsProgress(10, "step");
  EXPECT_EQ(rig.search.progress, 10);
  rig.search.addConnectionsProgress(100, "");
  EXPECT_EQ(rig.search.progress, 100);
  EXPECT_EQ(rig.labels.getCurrentText("lConnectionsStatus"), "step");
}

TEST(SearchNew, WithBluetoothOffTheRowStaysIdleAfterTenTries) {
  // On the heap: its service thread outlives no stack frame of another test.
  const auto owner = std::make_unique<TSearchRig>();
  TSearchRig& rig = *owner;
  rig.sim.setAdapterState(TBleAdapterState::off);
  rig.search.searchFor = 0;
  const qint64 start = rig.clock.nowMs();
  rig.search.btConnectionsSearchNewClick("btConnectionsSearchNew");
  EXPECT_EQ(rig.clock.nowMs() - start, 10000);
  EXPECT_EQ(rig.errors, QStringList{"You have to enable Bluetooth in OS first."});
  EXPECT_FALSE(rig.searching());
}
