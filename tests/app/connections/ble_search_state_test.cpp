// The searches' bookkeeping of the device connections: the counters summed
// and shown (negative ones read as none), the reset, and the end of a search
// for one kind of device in the manager's UUID list; the lost slots' counters
// and list, and the decision of a slot's reconnect around the driver of a
// simulated heart-rate belt in its slot.

#include "app/connections/ble_search_state.h"
#include "app/connections/connection_buttons.h"
#include "ble_test_devices.h"
#include "devices/ble_uuids.h"
#include "platform/ble/ble_clock.h"
#include "platform/ble/sim_ble_backend.h"
#include "slots_rig.h"

#include <gtest/gtest.h>

namespace {

// The tests check the bookkeeping by writing the state's public counters and lists directly, then
// comparing sums, texts and what a reset leaves. For these a bare rig is enough: a state over a
// manager, with a simulated backend and a manual clock. The reconnect tests need a live driver, so
// they use TLostBeltRig, which connects a sensor to a simulated belt and takes its state from the
// slots rig. There tryToReconnect is judged by its result, the counter, the list, the labels and
// the log together.
struct TBleSearchRig {
  // Members are built in this order and destroyed in reverse. The clock has to come first because
  // sim and service are built on it; manager takes pointers to both, and state is built on
  // manager.
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TBluetoothLEService service{clock, {}};
  TMyBluetoothManager manager{&sim, &service, {}};
  TBleSearchState state{manager};
  // The destructor's body runs before any member is destroyed, so the service is stopped while the
  // clock, backend and manager still exist.
  ~TBleSearchRig() { service.stop(); }
};

TEST(BleSearchState, CountersAreSummedShownAndReset) {
  TBleSearchRig rig;
  TBleSearchState& state = rig.state;
  // The order of the next checks matters: the sum still sees -1, then building the text sets the
  // negative counter to 0, which the last check finds.
  state.searchTrainerDevicesTacx = -1;
  EXPECT_EQ(state.remainSearchNumber(), -1) << "summed as they are";
  EXPECT_EQ(state.getSearchNumbersAsString(false), "0/0/0/0/0/0/0/0/0");
  EXPECT_EQ(state.searchTrainerDevicesTacx, 0);

  // The three trainer counters share the first field (1 + 2 + 0 = 3) and the two power counters
  // the second (1 + 1 = 2). The short form is the total: 3+2+3+4+5+6+7+8+9 = 47.
  state.searchTrainerDevicesStandard = 1;
  state.searchTrainerDevicesBkool = 2;
  state.searchPowerDevices = 1;
  state.searchPowerDevicesFTMS = 1;
  state.searchBPMDevices = 3;
  state.searchRPMDevices = 4;
  state.searchCoreDevices = 5;
  state.searchShimanoDevices = 6;
  state.searchZwiftClickDevices = 7;
  state.searchTrainRedDevices = 8;
  state.searchMoxyDevices = 9;
  EXPECT_EQ(state.getSearchNumbersAsString(false), "3/2/3/4/5/6/7/8/9");
  EXPECT_EQ(state.getSearchNumbersAsString(true), "47");

  state.reconnectAllRetries = 4;
  state.bleReconnectList.append("x");
  // This list belongs to the manager, not to the state, yet the reset has to empty it as well.
  rig.manager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  state.resetSearchNumbers();
  EXPECT_EQ(state.remainSearchNumber(), 0);
  EXPECT_EQ(state.reconnectAllRetries, 0);
  EXPECT_EQ(state.bleReconnectList.count(), 0);
  EXPECT_EQ(rig.manager.bluetoothLEDeviceTypeList.count(), 0);
}

TEST(BleSearchState, EndingTheSearchForOneKindStartsTheRetriesAnew) {
  TBleSearchRig rig;
  rig.manager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  rig.manager.bluetoothLEDeviceTypeList.append(RPM_SERVICE);
  rig.manager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  rig.state.reconnectAllRetries = 2;
  // One call takes out one entry, the first match: HR, RPM, HR becomes RPM, HR. The retries go
  // back to 0 although a heart-rate search is still listed.
  rig.state.removeDiscoverDeviceType(HR_SERVICE);
  EXPECT_EQ(rig.manager.bluetoothLEDeviceTypeList.toList(), QList<QUuid>({RPM_SERVICE, HR_SERVICE}));
  EXPECT_EQ(rig.state.reconnectAllRetries, 0);
}

TEST(BleSearchState, LostCountersAreSummedShownAndReset) {
  TBleSearchRig rig;
  TBleSearchState& state = rig.state;
  state.updateConnectTrainerDevices = 1;
  state.updateConnectRPMDevices = 2;
  state.bleUpdateConnectList.append("label");
  EXPECT_EQ(state.getUpdateNumbersAsString(), "1/0/0/2");
  // Despite its name the method returns the sum of the lost slots (1 + 2), not a yes or no.
  EXPECT_EQ(state.isReconnectSome(), 3);
  state.resetUpdateNumbers();
  EXPECT_EQ(state.isReconnectSome(), 0);
  EXPECT_EQ(state.bleUpdateConnectList.count(), 0);

  // Each slot kind counts on its own counter; the second slots share the first's.
  const std::pair<TSlotKind, std::atomic<int>*> kinds[] = {
      {TSlotKind::trainer, &state.updateConnectTrainerDevices}, {TSlotKind::power, &state.updateConnectPowerDevices},
      {TSlotKind::powerII, &state.updateConnectPowerDevices},   {TSlotKind::rpm, &state.updateConnectRPMDevices},
      {TSlotKind::rpmII, &state.updateConnectRPMDevices},       {TSlotKind::bpm, &state.updateConnectBPMDevices}};
  // Addresses are compared, since after the reset equal values could not tell one counter from
  // another.
  for (const auto& [kind, counter] : kinds) EXPECT_EQ(&state.updateConnectCounter(kind), counter);

  // A search reset with its lost slots empties them too.
  state.updateConnectBPMDevices = 1;
  state.bleUpdateConnectList.append("label");
  state.resetSearchNumbers(false);
  EXPECT_EQ(state.isReconnectSome(), 0);
  EXPECT_EQ(state.bleUpdateConnectList.count(), 0);
}

// A heart-rate belt in rider 1's slot, its driver on a simulated belt.
struct TLostBeltRig : TSlotsRig {
  // The base rig is complete before this initialiser runs, so add() can be used here. The rig
  // receives the unique_ptr; the raw pointer is kept to set faults on the belt.
  TSimHeartRateBelt* belt = add(std::make_unique<TSimHeartRateBelt>(0xB2, "Belt"));
  const QString status = TDeviceSlots::controls(1, TSlotKind::bpm).statusLabel;
  TBleSearchState& state = *searchState;
};

TEST(SlotReconnect, TryToReconnectPaths) {
  // A row holds the starting state, the switches of the call and what must be left afterwards. An
  // empty status means the label kept the empty text set before the call. lastLog has to occur
  // somewhere in the log, not at its end.
  struct Row {
    const char* name;
    bool listed;
    int counter;
    bool force;
    bool box1, box2;
    bool dropLink;
    bool adapterOff;
    bool result;
    int counterAfter;
    bool stillListed;
    QString status;
    QString lastLog;
  };
  // The number in the log is the label's index in the list: 1 behind "other", or -1 when absent.
  // An unchecked box gives the slot up (2 becomes 1, entry removed, result false), while a failed
  // reconnect keeps both counter and entry for another try. A forced reconnect of an unlisted slot
  // leaves the counter at 0 instead of going below.
  const std::vector<Row> rows = {
      {"not waiting, no force", false, 1, false, true, true, false, false, true, 1, false, "", "try to reconnect (-1)"},
      {"listed but counter 0", true, 0, false, true, true, false, false, true, 0, true, "", "try to reconnect (1)"},
      {"unchecked box", true, 2, false, true, false, false, false, false, 1, false, "", "try to reconnect (1)"},
      {"still subscribed", true, 1, false, true, true, false, false, true, 0, false, "reconnected", "reconnect HR1"},
      {"dropped link comes back", true, 1, false, true, true, true, false, true, 0, false, "reconnected",
       "reconnect HR1"},
      {"adapter off", true, 1, false, true, true, true, true, false, 1, true, "", "Can´t reconnect HR1"},
      {"forced while not listed", false, 0, true, true, true, false, false, true, 0, false, "reconnected",
       "reconnect HR1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLogCapture log;
    TLostBeltRig rig;
    TBleSearchState& state = rig.state;
    auto* s = rig.connectAs<TTestSensor>(1, TSlotKind::bpm, rig.belt);
    // This entry stands in front of the belt's, so the checks also show that removing the belt
    // leaves other slots' entries alone.
    state.bleUpdateConnectList.append("other");
    if (row.listed) state.bleUpdateConnectList.append("Belt label");
    state.updateConnectBPMDevices = row.counter;
    if (row.dropLink) {
      // The fault is due at the current time, so a single tick drops the link without moving the
      // clock, before the reconnect is asked for.
      rig.belt->faults.disconnectAtMs = rig.clock.nowMs();
      rig.sim.tick();
    }
    if (row.adapterOff) rig.sim.setAdapterState(TBleAdapterState::off);
    // The label and the log are emptied after the set-up, so that the checks below see this one
    // call's output.
    rig.labels.addNewElement(rig.status, "");
    log.clear();
    const bool r = state.tryToReconnect(*s, rig.labels, "Belt label", rig.status, row.box1, row.box2, "HR1",
                                        row.force, state.updateConnectBPMDevices);
    EXPECT_EQ(r, row.result);
    EXPECT_EQ(state.updateConnectBPMDevices.load(), row.counterAfter);
    EXPECT_EQ(state.bleUpdateConnectList.indexOf("Belt label") >= 0, row.stillListed);
    EXPECT_EQ(state.bleUpdateConnectList.indexOf("other"), 0);
    EXPECT_EQ(rig.labels.getCurrentText(rig.status), row.status);
    EXPECT_EQ(s->reconnected, row.status == "reconnected" ? 1 : 0);
    EXPECT_FALSE(state.tryToReconnectRunning);
    // The counters are shown unless the slot was left alone.
    const bool answered = !row.result || row.status == "reconnected";
    EXPECT_EQ(rig.labels.getCurrentText(TConnectionButtons::kReconnectSome),
              answered ? "Reconnect Some (0/0/" + QString::number(row.counterAfter) + "/0)" : QString());
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.value(0), "try to reconnect");
    EXPECT_TRUE(lines.contains(row.lastLog)) << lines.join(" | ").toStdString();
    // The unchecked row is answered without an attempt to monitor; the adapter-off row makes the
    // attempt and then fails.
    EXPECT_EQ(lines.contains("try to monitor HR1 again"), row.box1 && row.box2 && answered);
  }
}

// The flag shows a reconnect in work to the other threads while it runs.
TEST(SlotReconnect, TheRunningFlagIsSetWhileTheLinkIsRevived) {
  struct TWatchingSensor : TTestSensor {
    using TTestSensor::TTestSensor;
    TBleSearchState* state = nullptr;
    bool sawRunning = false;
    // The callback runs inside tryToReconnect, where the flag can be seen set; after the call it
    // is already false. The state pointer must be filled before the reconnect, as it is used here
    // without a null check.
    void onReconnected() override { sawRunning = state->tryToReconnectRunning; }
  };
  TLostBeltRig rig;
  auto* s = rig.connectAs<TWatchingSensor>(1, TSlotKind::bpm, rig.belt);
  s->state = &rig.state;
  EXPECT_TRUE(rig.state.tryToReconnect(*s, rig.labels, "Belt label", rig.status, true, true, "HR1", true,
                                       rig.state.updateConnectBPMDevices));
  EXPECT_TRUE(s->sawRunning);
  EXPECT_FALSE(rig.state.tryToReconnectRunning);
}

}  // namespace
