// Releasing and deleting devices on the program's connections over
// simulated devices: the remove buttons with question 67, "Delete All
// Devices" (62), the known-devices grid with the worker's row 55,
// disconnectDevices by slot label, and the answers 65 and 66.

#include "app/connections/device_release.h"
#include "app/connections/slot_release.h"
#include "app/shell/answer_router.h"
#include "ui/grid_view.h"
#include "model/rider/rider_list.h"
#include "reconnect_rig.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <set>

namespace {


// Catches the questions of TDeviceRelease in asked instead of showing them; answer() then runs the
// handler that registerAnswers put in the router. Counters take the place of saving, refilling the
// combos and reporting a change. The list of riders starts empty, so a test adds those it needs.
struct TReleaseRig : TReconnectRig {
  TRiderList riders;
  std::unique_ptr<TDeviceRelease> release;
  TAnswerRouter router;
  struct TAsked {
    QString text;
    int yes = 0, no = 0;
    std::any object;
  };
  std::vector<TAsked> asked;
  int saves = 0, combos = 0, changes = 0;
  QStringList emptied;

  TReleaseRig() {
    TDeviceReleaseHooks h;
    h.showQuestion = [this](const QString& text, int yes, int no, std::any object) {
      asked.push_back({text, yes, no, std::move(object)});
    };
    h.saveConnections = [this] { ++saves; };
    h.emptySearchFounds = [this] { emptied << "cbConnectionsSearchFounds"; };
    // The hooks are complete before they are handed over, and the release exists before its
    // answers and its worker row are registered. Without registerRows the worker's timer would not
    // carry out a deletion asked for in the grid.
    release = std::make_unique<TDeviceRelease>(core(), riders, h);
    release->registerAnswers(router);
    release->registerRows(worker);
    core().hooks.fillConnectionsCombos = [this] { ++combos; };
    core().hooks.enableConnectionsSave = [this] { ++changes; };
  }
  // The stored slots connect through Reconnect All.
  void connectStored() {
    reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
    // A failed ASSERT leaves only this helper, not the test that called it, so several tests check
    // hasDevice again where they depend on the link. The helper must return void for ASSERT to
    // compile.
    ASSERT_TRUE(settle([&] { return !state().inReconnectAll; }, 400)) << logLines.join("\n").toStdString();
  }
  void answer(bool yes) {
    ASSERT_FALSE(asked.empty());
    // The question is taken off the list before its handler runs, because a handler may ask again
    // and add to asked. Afterwards the list holds just what is still open or newly asked.
    TAsked q = std::move(asked.back());
    asked.pop_back();
    QString string;
    TAnswer a{q.yes, q.no, q.object, string, {}, {}};
    const TAnswerRouter::THandler* row = yes ? router.yesRow(q.yes) : router.noRow(q.yes, q.no);
    ASSERT_NE(row, nullptr);
    (*row)(a);
  }
  bool knows(TDeviceType type, const QString& id) {
    // The lock stays held while the list is searched. Parsing first lets a test pass the full text
    // or the bare identifier: "Other [AA0000000009]" and "AA0000000009" lead to the same device.
    auto lock = devices.lock();
    return devices.getDevice(type, TDeviceList::parseDeviceIdentifier(id), true) != nullptr;
  }
  TRider* rider(const QString& bpm) {
    auto r = std::make_unique<TRider>();
    r->bpmDeviceID = bpm;
    return riders.add(std::move(r));
  }
};

// A rig with one belt that is known, stored for rider 1 and connected. It is passed on by pointer
// because its hooks captured this, so the object must not move.
std::unique_ptr<TReleaseRig> beltRig() {
  auto rig = std::make_unique<TReleaseRig>();
  rig->add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  rig->known(TDeviceType::HEARTBEAT, kBelt);
  rig->store(1, TSlotKind::bpm, kBelt);
  rig->connectStored();
  return rig;
}

}  // namespace

TEST(ReleasingDevices, ABeltReleasedByTheUserAsks67AndReleaseOnlyKeepsItKnown) {
  auto rig = beltRig();
  ASSERT_TRUE(rig->hasDevice(1, TSlotKind::bpm));
  rig->release->removeClick(1, TSlotKind::bpm, true);
  EXPECT_FALSE(rig->hasDevice(1, TSlotKind::bpm));
  EXPECT_EQ(rig->core().label(1, TSlotKind::bpm), "");
  EXPECT_EQ(rig->core().buttons.tag("btConnectionsBPM1Reconnect"), "Search New");
  EXPECT_FALSE(rig->boxes.getCurrentState("cbConnectionsBPM1"));
  EXPECT_TRUE(rig->logged("BLE-Device disconnect: Remove"));
  ASSERT_EQ(rig->asked.size(), 1u);
  // Question 67 carries the device it asks about, so the answer does not need the slot, which is
  // already empty. Yes keeps the device in the list and saves nothing; no deletes it and saves.
  EXPECT_EQ(rig->asked[0].yes, 67);
  EXPECT_TRUE(rig->asked[0].text.startsWith("I have released the device from rider"));
  EXPECT_EQ(std::any_cast<TKnownDevice>(rig->asked[0].object).id, kBelt);
  rig->answer(true);
  EXPECT_TRUE(rig->knows(TDeviceType::HEARTBEAT, kBelt));
  EXPECT_EQ(rig->saves, 0);
  EXPECT_TRUE(rig->logged("ModalResultObject (69)"));
}

TEST(ReleasingDevices, RemoveDeletesTheDeviceItWasAskedAboutAndSaves) {
  auto rig = beltRig();
  rig->release->removeClick(1, TSlotKind::bpm, true);
  // Deleted meanwhile by other means: the answer finds nothing and deletes nothing else.
  auto stale = rig->asked.back();
  rig->answer(false);
  EXPECT_FALSE(rig->knows(TDeviceType::HEARTBEAT, kBelt));
  EXPECT_EQ(rig->saves, 1);
  EXPECT_TRUE(rig->logged("ModalResultObject (43)"));
  // A second device of the same kind is now in the list. The copied question still carries kBelt,
  // so answering no once more must not touch this one, as an answer that went by kind or position
  // would.
  rig->known(TDeviceType::HEARTBEAT, "Other [AA0000000009]");
  rig->asked.push_back(std::move(stale));
  rig->answer(false);
  EXPECT_TRUE(rig->knows(TDeviceType::HEARTBEAT, "AA0000000009"));
}

TEST(ReleasingDevices, ABeltRider2AlsoUsesIsReleasedWithoutAQuestion) {
  auto rig = beltRig();
  rig->store(2, TSlotKind::bpm, kBelt);
  rig->release->removeClick(1, TSlotKind::bpm, true);
  EXPECT_TRUE(rig->asked.empty());
  EXPECT_TRUE(rig->knows(TDeviceType::HEARTBEAT, kBelt));
  // An empty slot still resets its controls and asks nothing.
  rig->release->removeClick(1, TSlotKind::rpm, true);
  EXPECT_TRUE(rig->asked.empty());
  EXPECT_EQ(rig->text("cbConnectionsRPM1"), "Additional Sensor");
}

TEST(ReleasingDevices, ThePowerSlotOfTheTrainersDeviceEmptiesWhileTheTrainerKeepsDelivering) {
  auto rig = std::make_unique<TReleaseRig>();
  auto* bike = rig->add(std::make_unique<TSimFtmsTrainer>(0xAA0000000001, "Bike"));
  rig->known(TDeviceType::TRAINER, kBike)->hasTrainerServiceStandard = true;
  rig->store(1, TSlotKind::trainer, kBike);
  rig->connectStored();
  ASSERT_TRUE(rig->hasDevice(1, TSlotKind::trainer));
  ASSERT_TRUE(rig->hasDevice(1, TSlotKind::power)) << "the trainer serves the power slot";
  // The bike was stored for the trainer slot alone, and the power slot is served over the same
  // link. Emptying the power slot must therefore not disconnect, and the log line that the belt's
  // release writes has to be missing.
  rig->release->removeClick(1, TSlotKind::power, true);
  EXPECT_FALSE(rig->hasDevice(1, TSlotKind::power));
  EXPECT_FALSE(rig->logged("BLE-Device disconnect: Remove"));
  {
    const auto lock = rig->controller->deviceSlots().readLock();
    TMyBluetoothLE* trainer = rig->controller->deviceSlots().device(1, TSlotKind::trainer);
    ASSERT_NE(trainer, nullptr);
    EXPECT_TRUE(trainer->isConnected());
  }
  EXPECT_EQ(rig->controller->deviceSlots().slot(1, TSlotKind::trainer).state, TDeviceState::connected);
  // The trainer's set-up commands (control first) are still queued when the
  // connect run ends; the release must leave them to the service's worker.
  ASSERT_TRUE(TMainThread::waitFor([&] { return rig->controller->service().list().count() == 0; },
                                   std::chrono::seconds(30)))
      << rig->controller->service().list().describe().join(",").toStdString();
  // Control is granted only if the queued request really reached the trainer, so this fails when
  // the release throws away commands that belong to the shared link.
  EXPECT_TRUE(bike->controlGranted());
}

TEST(ReleasingDevices, DeleteAllReleasesEnabledSlotsAndForgetsEveryDevice) {
  auto rig = beltRig();
  TRider* one = rig->rider(kBelt);
  one->trainerDeviceID = kBike;
  rig->release->btConnectionsClearAllClick();
  ASSERT_EQ(rig->asked.size(), 1u);
  EXPECT_EQ(rig->asked[0].yes, 62);
  EXPECT_EQ(rig->asked[0].no, 0);
  rig->answer(true);
  EXPECT_FALSE(rig->hasDevice(1, TSlotKind::bpm));
  EXPECT_EQ(rig->devices.count(), 0);
  EXPECT_EQ(one->bpmDeviceID, "");
  EXPECT_EQ(one->trainerDeviceID, "");
  EXPECT_EQ(rig->emptied, QStringList{"cbConnectionsSearchFounds"});
  // No question for the released slots.
  EXPECT_TRUE(rig->asked.empty());
}

TEST(ReleasingDevices, DeleteAllReleasesTheEnabledSlotsOfBothRidersInTurnAndSkipsDisabledOnes) {
  auto rig = std::make_unique<TReleaseRig>();
  auto* belt = rig->add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  auto* belt2 = rig->add(std::make_unique<TSimHeartRateBelt>(0xAA0000000005, "Belt2"));
  auto* bike = rig->add(std::make_unique<TSimFtmsTrainer>(0xAA0000000001, "Bike"));
  rig->known(TDeviceType::HEARTBEAT, kBelt);
  rig->known(TDeviceType::HEARTBEAT, "Belt2 [AA0000000005]");
  rig->known(TDeviceType::TRAINER, kBike)->hasTrainerServiceStandard = true;
  rig->store(1, TSlotKind::bpm, kBelt);
  rig->store(2, TSlotKind::bpm, "Belt2 [AA0000000005]");
  rig->store(1, TSlotKind::trainer, kBike);
  rig->connectStored();
  ASSERT_TRUE(rig->hasDevice(1, TSlotKind::power)) << "the trainer serves the power slot";
  ASSERT_TRUE(rig->hasDevice(2, TSlotKind::bpm));
  // Every other slot names a device it has not reached.
  struct TNamed {
    int rider;
    TSlotKind kind;
    const char* label;
  };
  const TNamed others[] = {{1, TSlotKind::rpm, "Cad [AA0000000011]"},   {1, TSlotKind::rpmII, "Spd [AA0000000012]"},
                           {2, TSlotKind::trainer, "Bike2 [AA0000000021]"}, {2, TSlotKind::power, "Meter [AA0000000003]"},
                           {2, TSlotKind::rpm, "Cad2 [AA0000000022]"},  {2, TSlotKind::rpmII, "Spd2 [AA0000000023]"}};
  // These are stored after connectStored() has finished, so the slots get names but no device. A
  // release of them shows by the emptied label and not by a lost link.
  for (const TNamed& n : others) rig->store(n.rider, n.kind, n.label);
  // Rider 2 paddles: the trainer and cadence slots offer no Remove.
  rig->reconnect().sportIndex = [](int rider) { return rider == 2 ? 5 : 1; };
  // Has to run after the sport is set, because the buttons it leaves enabled are what Delete All
  // goes by. Rider 2 loses Remove for the trainer and both cadence slots.
  rig->reconnect().enableReconnectRemoveButtons();
  TRider* one = rig->rider(kBelt);
  one->trainerDeviceID = kBike;
  TRider* two = rig->rider("Belt2 [AA0000000005]");
  two->rpmDeviceID = "Cad2 [AA0000000022]";

  // Each release refills the combos: the slot that emptied since the last
  // refill is the one just released.
  constexpr TSlotRef kAll[] = {{1, TSlotKind::trainer}, {1, TSlotKind::power}, {1, TSlotKind::rpm},
                               {1, TSlotKind::rpmII},   {1, TSlotKind::bpm},   {2, TSlotKind::trainer},
                               {2, TSlotKind::power},   {2, TSlotKind::rpm},   {2, TSlotKind::rpmII},
                               {2, TSlotKind::bpm}};
  QStringList released;
  std::set<QString> empty;
  rig->core().hooks.fillConnectionsCombos = [&] {
    for (const TSlotRef& s : kAll) {
      const QString name = TDeviceSlots::controls(s.rider, s.kind).nameLabel;
      // insert reports true just the first time a label is seen empty, so a slot is listed once,
      // at the refill that follows its release. After the first refill the set holds rider 1's
      // trainer, and the next one adds the power slot. Slots emptied between the same two refills
      // would come out in the order of kAll.
      if (rig->core().label(s.rider, s.kind).isEmpty() && empty.insert(name).second) released << name;
    }
  };
  rig->release->btConnectionsClearAllClick();
  rig->answer(true);

  const QStringList order{"lConnectionsTrainer1", "lConnectionsPower1", "lConnectionsRPM1",
                          "lConnectionsRPM1II",   "lConnectionsBPM1",   "lConnectionsPower2",
                          "lConnectionsBPM2"};
  EXPECT_EQ(released, order);
  EXPECT_TRUE(rig->asked.empty());
  // The slots without Remove keep their device names; every device list entry
  // and every rider's identifier are gone all the same.
  EXPECT_EQ(rig->core().label(2, TSlotKind::trainer), "Bike2 [AA0000000021]");
  EXPECT_EQ(rig->core().label(2, TSlotKind::rpmII), "Spd2 [AA0000000023]");
  EXPECT_EQ(rig->devices.count(), 0);
  EXPECT_EQ(one->bpmDeviceID, "");
  EXPECT_EQ(one->trainerDeviceID, "");
  EXPECT_EQ(two->bpmDeviceID, "");
  EXPECT_EQ(two->rpmDeviceID, "");
  EXPECT_EQ(rig->emptied, QStringList{"cbConnectionsSearchFounds"});
  // No slot holds a device and no link is left, the trainer's included
  // (its power wrapper went second and took the link down).
  for (const TSlotRef& s : kAll) EXPECT_FALSE(rig->hasDevice(s.rider, s.kind));
  rig->settle([&] { return !belt->isConnected() && !belt2->isConnected() && !bike->isConnected(); }, 50);
  EXPECT_FALSE(belt->isConnected());
  EXPECT_FALSE(belt2->isConnected());
  EXPECT_FALSE(bike->isConnected());
}

TEST(ReleasingDevices, DeleteAllWithNoDevicesStillClearsTheRidersAndRefillsTheCombos) {
  auto rig = std::make_unique<TReleaseRig>();
  TRider* one = rig->rider(kBelt);
  one->power2ndDeviceID = kMeter;
  rig->release->clearAll();
  EXPECT_EQ(one->bpmDeviceID, "");
  EXPECT_EQ(one->power2ndDeviceID, "");
  // At least one refill and one change notice are asked for, not an exact number: clearing may
  // trigger several, but an empty device list must not skip them.
  EXPECT_GE(rig->combos, 1);
  EXPECT_GE(rig->changes, 1);
}

TEST(KnownDevicesGrid, DeletingTheLastRowLeavesTheHeaderAndSavesAtOnce) {
  auto rig = std::make_unique<TReleaseRig>();
  rig->known(TDeviceType::HEARTBEAT, kBelt);
  TRider* one = rig->rider(kBelt);
  rig->store(1, TSlotKind::bpm, kBelt);
  rig->release->displayDeviceGrid();
  TGridModel& grid = rig->release->grid();
  ASSERT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.cell(0, 0), "AA0000000004");
  EXPECT_EQ(grid.picture(0, TDeviceRelease::kColumnDelete), "DeleteA");
  // Only the Delete column asks for a deletion, which the worker carries out.
  rig->release->sgDevicesCellClick(0, 1);
  EXPECT_FALSE(rig->release->doDeleteDevice);
  // The click only raises a flag; the deletion waits until the worker's timer runs. The flag must
  // drop with that run, or the next one would take up the same request again.
  rig->release->sgDevicesCellClick(0, TDeviceRelease::kColumnDelete);
  EXPECT_TRUE(rig->release->doDeleteDevice);
  rig->worker.riderDisplayTimer();
  EXPECT_FALSE(rig->release->doDeleteDevice);
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_EQ(grid.header(0), "ID");
  EXPECT_EQ(grid.header(TDeviceRelease::kColumnDelete), "Delete");
  EXPECT_EQ(rig->saves, 1);
  EXPECT_EQ(rig->devices.count(), 0);
  // The slot and the rider let go of it.
  EXPECT_EQ(rig->core().label(1, TSlotKind::bpm), "");
  EXPECT_EQ(one->bpmDeviceID, "");
}

TEST(KnownDevicesGrid, ARowDeletesItsOwnDeviceAfterTheListChanged) {
  auto rig = std::make_unique<TReleaseRig>();
  rig->known(TDeviceType::HEARTBEAT, kBelt);
  rig->known(TDeviceType::POWER, kMeter);
  // The same identifier as a trainer and as a power meter are two devices.
  rig->known(TDeviceType::TRAINER, kMeter);
  rig->release->displayDeviceGrid();
  // Row 2 is the trainer while the grid shows belt, power meter, trainer. Once the belt is gone
  // the list has two entries and index 2 lies behind its end, so the deletion must go by the kind
  // and identifier the row was filled with.
  rig->release->sgDevicesCellClick(2, TDeviceRelease::kColumnDelete);
  {
    // Before the worker runs, the first device goes elsewhere.
    auto lock = rig->devices.lock();
    rig->devices.removeDevice(TDeviceType::HEARTBEAT, kBelt);
  }
  rig->worker.riderDisplayTimer();
  EXPECT_TRUE(rig->knows(TDeviceType::POWER, kMeter));
  EXPECT_FALSE(rig->knows(TDeviceType::TRAINER, kMeter));
  EXPECT_EQ(rig->devices.count(), 1);
}

// A zoom grows the grid's font after the columns took their texts' widths
// (the Extra tab opened before the zoom reached it): the columns fit the
// identifiers, names and kinds in the new font again, whole.
TEST(KnownDevicesGrid, TheColumnsFitTheirTextsAfterTheZoomGrowsTheGridsFont) {
  auto rig = std::make_unique<TReleaseRig>();
  rig->known(TDeviceType::HEARTBEAT, kBelt);
  rig->known(TDeviceType::TRAINER, kMeter);
  TGridView view;
  view.resize(700, 250);
  rig->release->setView(&view);
  rig->release->displayDeviceGrid();
  TGridModel& grid = rig->release->grid();
  ASSERT_EQ(grid.rowCount(), 2);
  QFont font = view.font();
  // The larger font comes after displayDeviceGrid(), which fitted the columns to the old one.
  // Setting it on the view must itself bring about a new fit, as nothing else here asks for it.
  font.setPixelSize(26);
  view.setFont(font);
  const QFontMetricsF metrics(view.font());
  for (int row = 0; row < grid.rowCount(); ++row)
    for (const int column : {0, 1, 2}) {
      // Columns 0 to 2 hold text; the Delete column shows a picture and is left out. An empty cell
      // would pass the width check without proving anything, so it fails the test first.
      const QString text = grid.cell(row, column);
      ASSERT_FALSE(text.isEmpty());
      // Qt draws a cell's text inside its focus frame's margin on each side.
      EXPECT_LE(metrics.horizontalAdvance(text), view.columnWidth(column) - 6) << text.toStdString();
    }
  // Destroys the release while the view lives on. No EXPECT follows, since the point is that the
  // font change below does not call into the destroyed object.
  rig.reset();
  // The view outlives the release: a later font change reaches nothing.
  font.setPixelSize(13);
  view.setFont(font);
}

TEST(DisconnectDevices, ASlotLabelReleasesItsSlotsOnly) {
  // power, powerII and belt say whether the slot still holds its device afterwards. The label of
  // the first power slot empties both power slots, that of the second leaves all three slots
  // alone, and an empty label releases all three.
  struct Row {
    QString label;
    bool power, powerII, belt;
    const char* summary;
  };
  const Row rows[] = {{"lConnectionsPower1", false, false, true, nullptr},
                      {"lConnectionsPower1II", true, true, true, nullptr},
                      {"lConnectionsBPM1", true, true, false, nullptr},
                      {"", false, false, false, "Disconnected 3 devices."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label.toStdString());
    auto rig = std::make_unique<TReleaseRig>();
    rig->add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
    rig->add(std::make_unique<TSimPowerMeter>(0xAA0000000003, "Meter"));
    rig->add(std::make_unique<TSimPowerMeter>(0xAA0000000008, "Meter2"));
    rig->store(1, TSlotKind::bpm, kBelt);
    rig->store(1, TSlotKind::power, kMeter);
    rig->store(1, TSlotKind::powerII, "Meter2 [AA0000000008]");
    rig->connectStored();
    ASSERT_TRUE(rig->hasDevice(1, TSlotKind::powerII));
    rig->reconnect().disconnectDevices(row.label);
    EXPECT_EQ(rig->hasDevice(1, TSlotKind::power), row.power);
    EXPECT_EQ(rig->hasDevice(1, TSlotKind::powerII), row.powerII);
    EXPECT_EQ(rig->hasDevice(1, TSlotKind::bpm), row.belt);
    if (row.summary) {
      EXPECT_TRUE(rig->logged(row.summary));
      // Numbered in visiting order: BPM 1 first, Power 1 7th, Power 1 II 9th.
      EXPECT_TRUE(rig->logged("BLE-Device disconnect: disconnectDevices 1"));
      // The number is the place in the visiting order, not a running count of releases: three
      // devices are disconnected, yet this line ends in 9.
      EXPECT_TRUE(rig->logged("BLE-Device disconnect: disconnectDevices 9"));
    }
  }
}

TEST(DisconnectDevices, TheRidersCellsShowADashWhileThePanelIsShown) {
  auto rig = beltRig();
  rig->core().hooks.riderPanelVisible = [](int rider) { return rider == 1; };
  // A reading is put in first, so the dash and the 0 below must have been written by the
  // disconnect and are not just what an unused cell shows. The panel hook answers true for rider 1
  // alone, whose grid this is.
  rig->grid1.set(TRiderGrid::heartRate, TRiderGrid::current, TRiderGridCell("133", TRiderGridCell::kNoColor));
  rig->reconnect().disconnectDevices(QString());
  EXPECT_EQ(rig->grid1.get(TRiderGrid::heartRate, TRiderGrid::current).textX, "-");
  EXPECT_EQ(rig->grid1.get(TRiderGrid::heartRate, TRiderGrid::current).value, 0);
}

TEST(ReleasingDevices, Answers65And66SearchCyclingPowerMetersForTheirRider) {
  for (int rider : {1, 2}) {
    SCOPED_TRACE(rider);
    auto rig = std::make_unique<TReleaseRig>();
    rig->state().searchFitnessMachinePowerMeter = true;
    rig->manager().searchWahooTrainer = true;
    // The question is entered by hand, and answer() finds its handler by the yes number alone. 65
    // leads to search entry 4 for rider 1, 66 to entry 6 for rider 2. The two flags set above must
    // be cleared on the way.
    rig->asked.push_back({"", rider == 1 ? 65 : 66, 0, {}});
    rig->answer(true);
    EXPECT_TRUE(rig->state().searchCyclingPWPowerMeter);
    EXPECT_FALSE(rig->state().searchFitnessMachinePowerMeter);
    EXPECT_FALSE(rig->manager().searchWahooTrainer);
    EXPECT_EQ(rig->services(), QList<QUuid>{POWER_SERVICE_CP});
    EXPECT_EQ(rig->controller->search()->searchFor, rider == 1 ? 4 : 6);
  }
}
