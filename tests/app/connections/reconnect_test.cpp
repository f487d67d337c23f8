// Reconnect All, the pre-search and the slot buttons: what a run collects
// (services, counters, the reconnect list), which slots take part, ANT+
// heart-rate slots, the stops, and the buttons' enabled states and tags;
// the report of the devices that did not finish their set-up, with hints.

#include "app/connections/connect_first.h"
#include "app/connections/search_new.h"
#include "app/connections/slot_worker_rows.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/bluetooth_le_trainer.h"
#include "reconnect_rig.h"

#include <gtest/gtest.h>

namespace {

// This address is also the one of the rig's kBike, so the two labels stand for one device as soon
// as the address is compared.
const QString kTacx = QStringLiteral("Neo [AA0000000001]");
const QString kKickr = QStringLiteral("Kickr [AA0000000002]");

}  // namespace

// Trainer slots of both riders come before the power slots: rider 2's trainer stands ahead of
// rider 1's power meter in the reconnect list below.
TEST(ReconnectAll, CollectsEachServiceOnceInSlotOrderWithItsCounter) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  // The flag on the known device selects the counter its slot raises. The power meter gets no flag
  // and so counts as a plain power device.
  rig.known(TDeviceType::TRAINER, kTacx)->hasTrainerServiceTacx = true;
  rig.known(TDeviceType::TRAINER, kKickr)->hasTrainerServiceWahoo = true;
  rig.known(TDeviceType::POWER, kMeter);
  rig.store(1, TSlotKind::trainer, kTacx);
  rig.store(2, TSlotKind::trainer, kKickr);
  rig.store(1, TSlotKind::power, kMeter);
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);

  // Three devices lead to two services: the Wahoo trainer raises its own counter below but adds no
  // third entry here.
  EXPECT_EQ(rig.services(), (QList<QUuid>{TRAINER_SERVICE_TACX, POWER_SERVICE_CP}));
  EXPECT_EQ(rig.state().searchTrainerDevicesTacx, 1);
  EXPECT_EQ(rig.state().searchTrainerDevicesWahoo, 1);
  EXPECT_EQ(rig.state().searchPowerDevices, 1);
  // The sum of the three counters above, 1 + 1 + 1. The same number appears in the button texts
  // further down.
  EXPECT_EQ(rig.state().remainSearchNumber(), 3);
  EXPECT_EQ(rig.state().bleReconnectList.toList(),
            (QStringList{"AA0000000001", "AA0000000002", "AA0000000003"}));
  // The first service is discovered at once and the periods are timed.
  EXPECT_EQ(rig.state().lastReconnectUUID.get(), TRAINER_SERVICE_TACX);
  EXPECT_TRUE(rig.periods().bleTimerEnabled());
  EXPECT_TRUE(rig.state().inReconnectAll);
  EXPECT_EQ(rig.core().buttons.tag(TConnectionButtons::kReconnectAll), "Stop Reconnect All");
  EXPECT_EQ(rig.text(TConnectionButtons::kReconnectAll), "Stop Reconnect All (3)");
  EXPECT_EQ(rig.text(TConnectionButtons::kReconnectSome), " Reconnect All (3) .");
  // A user's Reconnect All starts with an empty connection log.
  EXPECT_EQ(rig.logClears, 1);
}

// Power II has no tick box of its own, so the box of the first power slot decides for both: ticked
// gives 2 power devices, unticked gives 0 and keeps the second address out of the list.
TEST(ReconnectAll, ADeviceOfBothRidersIsSearchedOnceAndPowerIIOnlyWithPowerTicked) {
  struct Row {
    bool powerTicked;
    int powerCount;
  };
  for (const Row row : {Row{true, 2}, Row{false, 0}}) {
    SCOPED_TRACE(row.powerTicked);
    auto rigOwner = std::make_unique<TReconnectRig>();
    TReconnectRig& rig = *rigOwner;
    rig.known(TDeviceType::TRAINER, kKickr)->hasTrainerServiceStandard = true;
    rig.store(1, TSlotKind::trainer, kKickr);
    rig.store(2, TSlotKind::trainer, kKickr);
    rig.store(1, TSlotKind::power, kMeter, row.powerTicked);
    rig.store(1, TSlotKind::powerII, "Second [AA0000000009]");
    rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
    EXPECT_EQ(rig.state().bleReconnectList.toList().count("AA0000000002"), 1);
    // Counters count slots while the reconnect list holds addresses: one trainer used by two
    // riders counts 2 here but is listed once.
    EXPECT_EQ(rig.state().searchTrainerDevicesStandard, 2);
    EXPECT_EQ(rig.state().searchPowerDevices, row.powerCount);
    EXPECT_EQ(rig.state().bleReconnectList.toList().contains("AA0000000009"), row.powerTicked);
  }
}

TEST(ReconnectAll, HeartRateOverFtmsAndAntPlusBeltsAddNoHeartRateService) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  // Rider 2's belt delivers through the FTMS trainer: never searched alone.
  rig.known(TDeviceType::HEARTBEAT, kBelt)->useFitnessMachine = true;
  rig.store(2, TSlotKind::bpm, kBelt);
  rig.store(1, TSlotKind::bpm, "ANT+ 123");
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  EXPECT_FALSE(rig.services().contains(HR_SERVICE));
  EXPECT_EQ(rig.state().bleReconnectList.count(), 0);
  // Only the ANT+ search with the Bluetooth timer, no discovery.
  EXPECT_TRUE(rig.controller->antConnector()->searchHRM1());
  EXPECT_FALSE(rig.controller->antConnector()->searchHRM2());
  // The count of 1 is rider 1's ANT+ belt; rider 2's belt adds nothing. ANT+ searches share this
  // counter with Bluetooth belts although they never enter the Bluetooth reconnect list.
  EXPECT_EQ(rig.state().searchBPMDevices, 1);
  EXPECT_TRUE(rig.periods().bleTimerEnabled());
  // inReconnectAll stays false because no Bluetooth device is searched, yet the button carries the
  // stop tag, as the ANT+ search is still running. Code that asks whether a search runs can't rely
  // on this flag alone.
  EXPECT_FALSE(rig.state().inReconnectAll);
  EXPECT_EQ(rig.core().buttons.tag(TConnectionButtons::kReconnectAll), "Stop Reconnect All");

  // The one-slot reconnect of rider 2's belt keeps it out of the list too.
  auto oneOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& one = *oneOwner;
  one.known(TDeviceType::HEARTBEAT, kBelt)->useFitnessMachine = true;
  one.store(2, TSlotKind::bpm, kBelt);
  // Gives the slot button its tag from the stored label before the click, as the window would show
  // it.
  one.reconnect().enableReconnectRemoveButtons();
  // One handler serves the slot buttons of both riders; the control name passed in picks the slot,
  // here rider 2's belt despite the BPM1 in the method name.
  one.reconnect().btConnectionsBPM1ReconnectClick("btConnectionsBPM2Reconnect");
  EXPECT_EQ(one.state().bleReconnectList.count(), 0);
  EXPECT_EQ(one.state().searchBPMDevices, 0);
}

TEST(ReconnectAll, TwoAntPlusBeltsAloneStartNoBluetoothDiscovery) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.store(1, TSlotKind::bpm, "ANT+ 123");
  rig.store(2, TSlotKind::bpm, "ANT+ 456");
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  EXPECT_TRUE(rig.services().isEmpty());
  // The timer below runs without a discovery: it is what times the ANT+ search, so an enabled
  // timer is no proof that Bluetooth is scanning.
  EXPECT_FALSE(rig.manager().discoveryRuns);
  EXPECT_EQ(rig.state().searchBPMDevices, 2);
  EXPECT_TRUE(rig.periods().bleTimerEnabled());
  EXPECT_TRUE(rig.antReceiver.started());
}

TEST(ReconnectAll, NothingToSearchOnlyRewritesTheReconnectSomeText) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  // With no slot stored there is no stop tag to undo and no timer to end; the text just shows a
  // zero for each of its four counts.
  EXPECT_EQ(rig.text(TConnectionButtons::kReconnectSome), " Reconnect Some (0/0/0/0)");
  EXPECT_FALSE(rig.periods().bleTimerEnabled());
}

TEST(PreSearch, StartsForWaitingSlotsStopsByItselfAfterAMinuteAndCtrlStopsOnlyIt) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.store(1, TSlotKind::bpm, kBelt);
  // The flag is a request: the start itself happens in the worker's next timer call, so nothing
  // runs until riderDisplayTimer is called.
  rig.reconnect().doCheckStartPreBLESearch = true;
  rig.worker.riderDisplayTimer();
  EXPECT_TRUE(rig.state().inPreBLESearch);
  EXPECT_TRUE(rig.state().preBLESearch);
  EXPECT_EQ(rig.services(), (QList<QUuid>{HR_SERVICE}));
  // The pre-search neither clears the log nor disconnects anything.
  EXPECT_EQ(rig.logClears, 0);
  // No belt answers: the worker stops it once 60,000 ms have passed.
  rig.clock.advance(60000);
  // The limit is exclusive. At exactly 60,000 ms the search still runs, and the one extra
  // millisecond below ends it. A change from "greater" to "greater or equal" would fail here.
  rig.worker.riderDisplayTimer();
  EXPECT_TRUE(rig.state().inPreBLESearch);
  rig.clock.advance(1);
  rig.worker.riderDisplayTimer();
  EXPECT_FALSE(rig.state().inPreBLESearch);
  EXPECT_FALSE(rig.periods().bleTimerEnabled());
  EXPECT_TRUE(rig.logged("Stop PreBLESearch because of time"));
  EXPECT_TRUE(rig.logged("start finishConnectionsReconnect for Stop Reconnect!"));

  // A Reconnect All click with Ctrl held during a pre-search ends it only.
  rig.reconnect().doCheckStartPreBLESearch = true;
  rig.worker.riderDisplayTimer();
  ASSERT_TRUE(rig.state().inPreBLESearch);
  // The hook stands in for the keyboard, so the click is handled as one with Ctrl held.
  rig.core().hooks.controlKeyPressed = [] { return true; };
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectSome);
  EXPECT_FALSE(rig.state().inPreBLESearch);
  EXPECT_FALSE(rig.periods().bleTimerEnabled());
  // An empty service list shows that the click did not go on to collect services for a Reconnect
  // All of its own.
  EXPECT_TRUE(rig.services().isEmpty());
}

TEST(PreSearch, NotStartedWithoutWaitingSlotsOrWhenSwitchedOff) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  // Called directly instead of through the request flag and the worker, so each of the three calls
  // shows its own result at once: no slot stored, switched off by the hook, then allowed.
  rig.reconnect().checkStartPreBLESearch();
  EXPECT_FALSE(rig.state().inPreBLESearch);
  rig.store(1, TSlotKind::rpm, "Cadence [AA0000000005]");
  rig.core().hooks.disablePreBLESearch = [] { return true; };
  rig.reconnect().checkStartPreBLESearch();
  EXPECT_FALSE(rig.state().inPreBLESearch);
  // An unset hook counts as "not disabled", so the same slot that was refused a moment ago now
  // starts the search.
  rig.core().hooks.disablePreBLESearch = nullptr;
  rig.reconnect().checkStartPreBLESearch();
  EXPECT_TRUE(rig.state().inPreBLESearch);
}

TEST(PreSearch, ReconnectsTheStoredDevicesAndEndsWhenAllAreFound) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  // The simulated address must equal the one in brackets in the stored label, as the reconnect
  // list is made of these addresses; the belt's matches kBelt.
  rig.add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  rig.add(std::make_unique<TSimCscSensor>(0xAA0000000005, "Cadence"));
  rig.store(1, TSlotKind::bpm, kBelt);
  rig.store(1, TSlotKind::rpm, "Cadence [AA0000000005]");
  rig.reconnect().checkStartPreBLESearch();
  // The cadence sensor connects in the first period although the belt was stored first, since
  // services are searched one period at a time.
  ASSERT_TRUE(rig.settle([&] { return rig.hasDevice(1, TSlotKind::rpm); }));
  // The next period searches the belt.
  rig.endPeriod();
  // The run ends by itself once both stored devices are connected; no stop click and no time limit
  // is involved.
  ASSERT_TRUE(rig.settle([&] { return !rig.state().inReconnectAll; }));
  EXPECT_TRUE(rig.hasDevice(1, TSlotKind::bpm));
  EXPECT_FALSE(rig.state().preBLESearch);
  EXPECT_FALSE(rig.state().inPreBLESearch);
  // A loss after the end is not forgotten by the pre-search's time limit.
  rig.state().bleUpdateConnectList.addNew(kBelt);
  ++rig.state().updateConnectBPMDevices;
  rig.clock.advance(2 * TReconnect::kPreSearchMs);
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(rig.state().isReconnectSome(), 1);
  EXPECT_FALSE(rig.periods().bleTimerEnabled());
  EXPECT_TRUE(rig.logged("Found all BLE-Connection(s)"));
  EXPECT_EQ(rig.text("lConnectionsStatus"), "Finished Bluetooth-LE-Connect");
  EXPECT_EQ(rig.core().buttons.tag(TConnectionButtons::kReconnectAll), "Reconnect All");
}

TEST(SlotButtons, ReconnectWithADeviceSearchNewWithoutOneAndEnabledByBoxesAndSport) {
  struct Row {
    TSlotKind kind;
    bool label, slotTicked;
    int sport;
    const char* tag;
    bool reconnectEnabled, removeEnabled;
  };
  // The first two rows differ in the tick alone: without it Reconnect is disabled, but Remove
  // stays enabled so that an unused device can still be removed. Without a label there is nothing
  // to remove, so Remove is disabled in those rows.
  const Row rows[] = {
      {TSlotKind::bpm, true, true, 0, "Reconnect", true, true},
      {TSlotKind::bpm, true, false, 0, "Reconnect", false, true},
      {TSlotKind::bpm, false, true, 5, "Search New", true, false},
      {TSlotKind::trainer, false, true, 5, "Search New", false, false},  // a swimmer has no trainer
      {TSlotKind::trainer, false, true, 7, "Search New", true, false},   // a runner's treadmill
      {TSlotKind::rpm, true, true, 4, "Reconnect", true, false},         // remove follows the sport
  };
  for (const Row& row : rows) {
    // Packs kind and sport into one number for the failure message: a kind of value 2 with sport 5
    // would read 205.
    SCOPED_TRACE(int(row.kind) * 100 + row.sport);
    auto rigOwner = std::make_unique<TReconnectRig>();
    TReconnectRig& rig = *rigOwner;
    rig.reconnect().sportIndex = [&row](int) { return row.sport; };
    // slotTicked takes effect only together with a label. The other branch adds just the rider's
    // box and leaves the slot without a label or a box entry.
    if (row.label) rig.store(1, row.kind, "Device [AA0000000007]", row.slotTicked);
    else rig.boxes.addNewElement("cbConnectionsRider1");
    rig.reconnect().enableReconnectRemoveButtons();
    const TSlotControls c = TDeviceSlots::controls(1, row.kind);
    EXPECT_EQ(rig.core().buttons.tag(c.reconnectButton), row.tag);
    EXPECT_EQ(rig.core().buttons.enabled(c.reconnectButton), row.reconnectEnabled);
    EXPECT_EQ(rig.core().buttons.enabled(c.removeButton), row.removeEnabled);
    EXPECT_EQ(rig.text(c.reconnectButton), row.label ? "Reconnect" : "Search New");
  }
}

TEST(OneSlotReconnect, SearchesTheSlotsDeviceAndCountsAnFtmsPowerMeterAsReconnectAllDoes) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  // This flag moves the meter from the plain power counter to the FTMS one, and the service
  // searched changes with it.
  rig.known(TDeviceType::POWER, kMeter)->useFitnessMachine = true;
  rig.store(1, TSlotKind::power, kMeter);
  rig.reconnect().enableReconnectRemoveButtons();
  const TControlId button = TDeviceSlots::controls(1, TSlotKind::power).reconnectButton;
  rig.reconnect().btConnectionsBPM1ReconnectClick(button);
  EXPECT_EQ(rig.services(), (QList<QUuid>{POWER_SERVICE_FTMS}));
  EXPECT_EQ(rig.state().searchPowerDevicesFTMS, 1);
  EXPECT_EQ(rig.state().searchPowerDevices, 0);
  EXPECT_EQ(rig.core().buttons.tag(button), "Stop Reconnect");
  // While one slot is searching, Reconnect All is locked, so the two kinds of run can't be started
  // over each other.
  EXPECT_FALSE(rig.core().buttons.enabled(TConnectionButtons::kReconnectAll));
  // The button again stops it.
  rig.reconnect().btConnectionsBPM1ReconnectClick(button);
  EXPECT_FALSE(rig.periods().bleTimerEnabled());
  EXPECT_EQ(rig.core().buttons.tag(button), "Reconnect");
  EXPECT_TRUE(rig.logged("start finishConnectionsReconnect for Stop Reconnect!"));
}

TEST(ReconnectAll, TwoDevicesFoundInOneScanAreBothConnected) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.add(std::make_unique<TSimPowerMeter>(0xAA0000000003, "Meter"));
  rig.add(std::make_unique<TSimPowerMeter>(0xAA0000000008, "Meter2"));
  rig.store(1, TSlotKind::power, kMeter);
  rig.store(1, TSlotKind::powerII, "Meter2 [AA0000000008]");
  rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  // One scan reports both; the second waits while the first is handed over.
  ASSERT_TRUE(rig.settle([&] { return !rig.state().inReconnectAll; })) << rig.logLines.join("\n").toStdString();
  EXPECT_TRUE(rig.hasDevice(1, TSlotKind::power));
  EXPECT_TRUE(rig.hasDevice(1, TSlotKind::powerII));
  EXPECT_TRUE(rig.logged("Found all BLE-Connection(s)"));
}

namespace {

// A device object in the slot that never finished its set-up.
template <class T>
T* unfinished(TReconnectRig& rig, int rider, TSlotKind kind, TSimPeripheral* peripheral) {
  rig.sim.startScan(1000, {});
  rig.manager().addDiscovered(peripheral);
  auto device = std::make_unique<T>(&rig.manager(), peripheral->identifier(), QString(), nullptr,
                                    TProvider::STANDARD);
  // The raw pointer must be taken before the move, as the slots own the device afterwards. Callers
  // may use it to set flags while the device stays in its slot.
  T* raw = device.get();
  rig.controller->deviceSlots().setDevice(rider, kind, std::move(device));
  return raw;
}

QString replugHint(const QString& name) {
  return "Please remove this device from power supply for a short time, plug it and try it again: " + name;
}

}  // namespace

TEST(ReportUnfinished, ListsEachDeviceOnceAndItsHintsUnlessClosingCancelledOrRacing) {
  struct Case {
    const char* what;
    bool closing, cancelled, race;
    bool info;
  };
  const Case cases[] = {
      {"the information with the hints", false, false, false, true},
      {"closing", true, false, false, false},
      {"cancelled by hand", false, true, false, false},
      {"a race event: the reconnect panel instead", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rigOwner = std::make_unique<TReconnectRig>();
    TReconnectRig& rig = *rigOwner;
    auto* sensor = rig.add(std::make_unique<TSimCscSensor>(0xAB0000000001, "Sensor"));
    auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xAB0000000002, "Belt"));
    unfinished<TBluetoothLERPM>(rig, 1, TSlotKind::rpm, sensor);
    // The same sensor sits in the RPM slots of both riders, yet the list below names it once.
    unfinished<TBluetoothLERPM>(rig, 2, TSlotKind::rpm, sensor);
    unfinished<TBluetoothLEHeartbeat>(rig, 1, TSlotKind::bpm, belt);
    rig.state().closing = c.closing;
    rig.manager().cancelledManual = c.cancelled;
    // A race code that is not empty is what marks the ride as a race event.
    if (c.race) rig.core().connectFirst->hooks.eventRaceCode = [] { return QString("R1"); };
    // The list is returned in every case; closing, cancelling and racing merely suppress the
    // information window.
    const QString list = rig.reconnect().reportUnfinishedDevices();
    EXPECT_EQ(list, "Sensor [AB0000000001] (RPM/SPEED), Belt [AB0000000002] (BPM)");
    if (c.info)
      EXPECT_EQ(rig.infos, QStringList{"Can´t connect all devices:" + list + "\n\n" +
                                       replugHint("Sensor [AB0000000001]") + "\n" +
                                       replugHint("Belt [AB0000000002]")});
    else
      EXPECT_TRUE(rig.infos.isEmpty());
    // In a race the worker is asked for the reconnect panel through this request, so exactly one
    // of the two ways of telling the rider is used.
    EXPECT_EQ(rig.core().requests.doShowReconnectInfo.load(), c.race ? 1 : 0);
  }
}

TEST(ReportUnfinished, AReadOnlyTreadmillAsksToTickTheReadingLineOnly) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.core().connectFirst->hooks.runDisplay = [] { return true; };
  auto* treadmill = rig.add(std::make_unique<TSimFtmsTrainer>(0xAB0000000003, "Mill"));
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xAB0000000004, "Belt"));
  // The returned pointer is used to mark the treadmill as one that offers no service for writing,
  // which selects the other opening text of the message.
  unfinished<TBluetoothLETrainer>(rig, 1, TSlotKind::trainer, treadmill)->noWriteServiceFound = true;
  unfinished<TBluetoothLEHeartbeat>(rig, 1, TSlotKind::bpm, belt);
  const QString list = rig.reconnect().reportUnfinishedDevices();
  // The treadmill itself gets no hint: it is there, only not controllable.
  EXPECT_EQ(rig.infos, QStringList{"Unfortunately, the device is not controllable, but can only be read.|Therefore, "
                                   "please only tick the treadmill (read) line: " +
                                   list + "\n\n" + replugHint("Belt [AB0000000004]")});
}

TEST(ReportUnfinished, AWrongWahooTrainerStartsTheSearchAgainWithoutTheListQuestion) {
  auto rigOwner = std::make_unique<TReconnectRig>();
  TReconnectRig& rig = *rigOwner;
  rig.sim.setEnabled(true);
  TSearchNew& search = *rig.controller->search();
  QStringList questions;
  search.view.comboItems = [](const TControlId&) { return QStringList{"Kickr [AB0000000005]"}; };
  search.view.postQuestion = [&](const QString& text, int, const TControlId&, const QString&) { questions << text; };
  search.searchFor = 8;
  // The manager is looking for a Wahoo trainer while the unfinished device is another bike; this
  // is what turns the usual hint into the "wrong ble-device" one.
  rig.manager().searchWahooTrainer = true;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xAB0000000005, "Bike"));
  unfinished<TBluetoothLETrainer>(rig, 1, TSlotKind::trainer, bike);
  rig.reconnect().reportUnfinishedDevices();
  EXPECT_EQ(rig.infos.size(), 1);
  // value(0) yields an empty string if no information was shown, so a missing message fails the
  // test instead of reading past the end.
  EXPECT_TRUE(rig.infos.value(0).endsWith(
      "\n\nI recognized the wrong ble-device as Wahoo-Trainer (Bike [AB0000000005]). Please process searching."));
  // The report just leaves a request; the worker's next timer call takes it, clears it and starts
  // the search.
  ASSERT_TRUE(rig.state().repeatSearchWahooTrainer);
  rig.worker.riderDisplayTimer();
  EXPECT_FALSE(rig.state().repeatSearchWahooTrainer);
  EXPECT_EQ(search.searchTag, TSearchNew::kStopSearchNew);
  // The combo box already offers a device, but the repeated search goes ahead without asking about
  // that list, and no question is left pending.
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(search.searchNewQuestion, 0);
}
