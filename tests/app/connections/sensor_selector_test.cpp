// The sensor selector: what each context offers, which choice a stored
// sensor disables, the search each choice starts, the heart rate through an
// FTMS device, and the panel's layout when the window is low.

#include "app/connections/search_new.h"
#include "app/connections/sensor_selector.h"
#include "reconnect_rig.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Takes the path of a rider's click: searchNew presses a slot's reconnect button, the core's hook
// opens the selector in the context that fits the slot, and btSensorTypClick closes it and starts
// a search or edits the stored devices. Tests then read the services, the search code and the
// label texts from the shared core. Buttons count from 1, while the choices array and the mask
// bits count from 0. The texts and the panel layout come from static functions and are tested
// without a rig.
struct TSelectorRig : TReconnectRig {
  QWidget background;
  TGeometryStore geometry;
  TGeometryAdapter adapter{geometry};
  // Declared after the background, the geometry and the adapter it is built with, so it is
  // destroyed before them.
  std::unique_ptr<TfSensorSelector> selector;
  bool backgroundShown = false;
  QStringList opened;

  TSelectorRig() {
    TSensorSelectorHooks h;
    h.showBackground = [this] { backgroundShown = true; };
    h.hideBackground = [this] { backgroundShown = false; };
    h.backgroundVisible = [this] { return backgroundShown; };
    h.openMoreSensors = [this](int rider) { opened << "more" + QString::number(rider); };
    selector = std::make_unique<TfSensorSelector>(&background, geometry, adapter, core(), h);
    // The core asks this hook when a slot's search needs a choice first. The result of showForSlot
    // is passed back to the caller, and the two flags are not needed here.
    core().hooks.showSensorSelector = [this](int kind, int rider, bool, bool) {
      return selector->showForSlot(kind, rider);
    };
    sim.setEnabled(true);
  }
  // Which choices show (bits 0..5) and which of them are enabled.
  static std::pair<int, int> masks(const TSensorSelectorTexts& t) {
    // A choice counts as enabled only if it is also visible, so the second mask is always a subset
    // of the first. 0x37 is binary 110111: bit 3 is missing, so button 4 is off.
    int visible = 0, enabled = 0;
    for (int i = 0; i < 6; ++i) {
      if (t.choices[size_t(i)].visible) visible |= 1 << i;
      if (t.choices[size_t(i)].visible && t.choices[size_t(i)].enabled) enabled |= 1 << i;
    }
    return {visible, enabled};
  }
  // A slot's "Search New" as the rider clicks it.
  void searchNew(int rider, TSlotKind kind) {
    reconnect().btConnectionsBPM1ReconnectClick(TDeviceSlots::controls(rider, kind).reconnectButton);
  }
};

}  // namespace

TEST(SensorSelector, WhatEachContextOffers) {
  struct Row {
    int context;
    // In contexts 4 and 5 it enables the last visible choice, heart rate over FTMS: the mask goes
    // from 0x03 to 0x07 and from 0x01 to 0x03. In context 0 it changes the text of the first
    // choice.
    bool flag;
    // The kind of sensor already stored, -1 for none. It takes one choice away in contexts 0 and
    // 3, for example bit 1 for kind 1, which turns 0x3F into 0x3D. In context 1 it has no effect.
    int stored;
    int visible, enabled;
  };
  const Row rows[] = {
      {0, false, -1, 0x3F, 0x3F}, {0, false, 4, 0x3F, 0x37},  // Shimano stored: "Shimano Di2" off
      {3, false, 3, 0x3F, 0x1F},                              // a click remote: "RemoteClick" off
      {0, false, 1, 0x3F, 0x3D},  {1, false, 4, 0x3F, 0x3F},  {2, false, -1, 0x07, 0x07},
      {4, false, -1, 0x07, 0x03}, {4, true, -1, 0x07, 0x07},  {5, false, -1, 0x03, 0x01},
      {5, true, -1, 0x03, 0x03},  {6, false, -1, 0x03, 0x03},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.context << " " << row.flag << " " << row.stored);
    const TSensorSelectorTexts t = TfSensorSelector::translate(row.context, row.flag, row.stored);
    EXPECT_EQ(TSelectorRig::masks(t), std::make_pair(row.visible, row.enabled));
    EXPECT_FALSE(t.question.isEmpty());
  }
  // A power meter with cadence changes the cadence choice's line.
  EXPECT_TRUE(TfSensorSelector::translate(0, true, -1).choices[0].label.startsWith("Your Powermeter is getting"));
  EXPECT_EQ(TfSensorSelector::translate(0, false, -1).choices[0].label, "get the cadence and/or the speed");
  // Heart rate over FTMS explains itself the same way in both heart-rate contexts.
  EXPECT_EQ(TfSensorSelector::translate(5, true, -1).choices[1].label,
            TfSensorSelector::translate(4, true, -1).choices[2].label);
  EXPECT_TRUE(TfSensorSelector::translate(1, false, -1).choices[4].label.contains("misc protocols"));
}

TEST(SensorSelector, AStoredShifterDisablesItsChoiceAndTheTrainerContextEnablesAllAgain) {
  auto rig = std::make_unique<TSelectorRig>();
  rig->known(TDeviceType::RPM, "Di2 [AA0000000006]")->isShimanoSensor = true;
  // The shifter sits in the second cadence slot while the search below starts from the first, so
  // both slots of the rider have to be looked at.
  rig->store(1, TSlotKind::rpmII, "Di2 [AA0000000006]");
  rig->searchNew(1, TSlotKind::rpm);
  ASSERT_TRUE(rig->selector->isOpen());
  EXPECT_EQ(rig->selector->sensorType, 0);
  EXPECT_EQ(TSelectorRig::masks(rig->selector->texts()).second, 0x37);
  EXPECT_TRUE(rig->backgroundShown);
  rig->selector->btSensorSelectorCancelClick();
  EXPECT_FALSE(rig->selector->isOpen());
  EXPECT_FALSE(rig->backgroundShown);
  rig->searchNew(1, TSlotKind::trainer);
  EXPECT_EQ(rig->selector->sensorType, 1);
  // The choice disabled a moment ago must be enabled again, because nothing may carry over from
  // the previous opening.
  EXPECT_EQ(TSelectorRig::masks(rig->selector->texts()).second, 0x3F);
  // A disabled choice does nothing.
  rig->selector->showSensorSelector(0, false, true);
  rig->selector->btSensorTypClick(4);
  EXPECT_TRUE(rig->selector->isOpen());
}

TEST(SensorSelector, TheChoicesStartTheirSlotsSearch) {
  struct Row {
    TSlotKind slot;
    int rider, button;
    // Compared as a list, so the order of the services matters as well as their presence.
    QList<QUuid> services;
    // The code names the slot being searched, not just the kind: a trainer search is 8 for rider 1
    // and 9 for rider 2. Button 6 of the trainer context gives 4, the same as a power search of
    // rider 1.
    int searchFor;
  };
  const Row rows[] = {
      {TSlotKind::trainer, 1, 4, {TRAINER_SERVICE_STANDARD}, 8},
      {TSlotKind::trainer, 2, 2, {TRAINER_SERVICE_WAHOO}, 9},
      {TSlotKind::trainer, 1, 5, {TRAINER_SERVICE_STANDARD, TRAINER_SERVICE_TACX, TRAINER_SERVICE_CYCLEOPS}, 8},
      {TSlotKind::trainer, 1, 6, {POWER_SERVICE_FTMS, POWER_SERVICE_CP}, 4},
      {TSlotKind::power, 2, 1, {POWER_SERVICE_CP}, 6},
      {TSlotKind::power, 1, 2, {POWER_SERVICE_FTMS}, 4},
      {TSlotKind::rpm, 1, 3, {CORE_SERVICE}, 2},
      {TSlotKind::rpmII, 2, 5, {TRAIN_RED_SERVICE, MOXY_SERVICE}, 11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.slot) << " rider " << row.rider << " button " << row.button);
    // A new rig for each row, so that the search started by one row cannot influence the next.
    auto rig = std::make_unique<TSelectorRig>();
    rig->searchNew(row.rider, row.slot);
    ASSERT_TRUE(rig->selector->isOpen());
    rig->selector->btSensorTypClick(row.button);
    EXPECT_FALSE(rig->selector->isOpen());
    EXPECT_EQ(rig->services(), row.services);
    EXPECT_EQ(rig->controller->search()->searchFor, row.searchFor);
    // The search button now offers to stop, which shows that the search is really running.
    EXPECT_EQ(rig->controller->search()->searchTag, TSearchNew::kStopSearchNew);
  }
}

TEST(SensorSelector, TheSpeedChoiceOfThePowerContextSearchesCscEvenAfterAMuscleOxygenSearch) {
  auto rig = std::make_unique<TSelectorRig>();
  // Leftovers of earlier searches for other sensors. If they still had a say, the service list
  // below would not be RPM_SERVICE alone.
  rig->state().searchTrainRed = rig->state().searchMoxy = true;
  rig->manager().searchZwiftClick = true;
  rig->store(1, TSlotKind::rpm, "Cadence [AA0000000005]");
  rig->searchNew(1, TSlotKind::power);
  ASSERT_EQ(rig->selector->sensorType, 2);
  rig->selector->btSensorTypClick(3);
  EXPECT_EQ(rig->services(), QList<QUuid>{RPM_SERVICE});
  // The first cadence slot is taken: the second one searches.
  EXPECT_EQ(rig->controller->search()->searchFor, 10);
}

// The chosen belt search goes through the same reconnect path that opens the selector. The choice
// must be remembered for that one pass, or the panel would open again instead of searching.
TEST(SensorSelector, AHeartRateChoiceSearchesTheBeltAndNotTheSelectorAgain) {
  auto rig = std::make_unique<TSelectorRig>();
  rig->searchNew(2, TSlotKind::bpm);
  // The simulated stick makes this the context with ANT+.
  ASSERT_EQ(rig->selector->sensorType, 4);
  rig->selector->btSensorTypClick(1);
  EXPECT_FALSE(rig->selector->isOpen());
  EXPECT_EQ(rig->services(), QList<QUuid>{HR_SERVICE});
  EXPECT_EQ(rig->controller->search()->searchFor, 1);
  // The choice was used up: the next Search New asks again.
  rig->controller->search()->btConnectionsSearchNewClick(TSearchNew::kSearchNew);
  rig->core().buttons.setTag("btConnectionsBPM2Reconnect", "Search New");
  rig->searchNew(2, TSlotKind::bpm);
  EXPECT_TRUE(rig->selector->isOpen());
}

TEST(SensorSelector, HeartRateViaFtmsTakesThePowerMetersID) {
  auto rig = std::make_unique<TSelectorRig>();
  TDevice* meter = rig->known(TDeviceType::POWER, "Spin [AA0000000007]");
  // Marks the meter as an FTMS device, which is what lets its connection supply a heart rate too.
  meter->useFitnessMachine = true;
  rig->store(2, TSlotKind::power, "Spin [AA0000000007]");
  rig->selector->showSensorSelector(4, true, false);
  rig->selector->btSensorTypClick(3);
  TDevice* hr = nullptr;
  {
    // The device list is read under its lock, and the block releases it before the selector works
    // on the list again.
    auto lock = rig->devices.lock();
    hr = rig->devices.getDevice(TDeviceType::HEARTBEAT, "AA0000000007", true);
  }
  ASSERT_NE(hr, nullptr);
  EXPECT_TRUE(hr->useFitnessMachine);
  // Two entries of different type share one device ID: the meter stays as it is and a heart-rate
  // entry is added beside it.
  EXPECT_EQ(hr->getDeviceID(), meter->getDeviceID());
  EXPECT_EQ(rig->text("lConnectionsBPM2"), meter->getDeviceID());
  EXPECT_TRUE(rig->boxes.getCurrentState("cbConnectionsBPM2"));
  // Asked again, the same entry is used.
  const int count = rig->devices.count();
  rig->selector->showSensorSelector(4, true, false);
  rig->selector->btSensorTypClick(3);
  EXPECT_EQ(rig->devices.count(), count);
}

TEST(SensorSelector, FtmsIsAppendedToThePowerComboOnceInAnyCase) {
  struct Row {
    const char* before;
    const char* after;
  };
  // The word is searched anywhere in the text and without regard to case. Text that already
  // contains it keeps its own spelling.
  for (const Row& row : {Row{"Kickr", "Kickr ftms"}, Row{"Kickr FTMS", "Kickr FTMS"}, Row{"a Ftms b", "a Ftms b"}}) {
    SCOPED_TRACE(row.before);
    auto rig = std::make_unique<TSelectorRig>();
    rig->labels.addNewElement("eConnectionsPower1", row.before);
    rig->selector->showSensorSelector(5, true, true);
    rig->selector->btSensorTypClick(2);
    EXPECT_EQ(rig->text("eConnectionsPower1"), row.after);
  }
}

TEST(SensorSelector, ALowWindowShrinksTheButtonsUntilTheGapIsEight) {
  // Room enough: 30 between buttons of 60.
  TSensorSelectorLayout l = TfSensorSelector::layout(900, 1000, 6);
  EXPECT_EQ(l.gap, 30);
  EXPECT_EQ(l.buttonHeight, 60);
  // Six buttons have five gaps between them: 150 for the gaps, 160 for the fixed parts and 360 for
  // the buttons make 670.
  EXPECT_EQ(l.panelHeight, 5 * 30 + 160 + 360);
  EXPECT_EQ(l.panelWidth, 900);
  // The panel is centred: (1000 - 900) / 2 = 50.
  EXPECT_EQ(l.panelX, 50);
  EXPECT_EQ(l.y[1] - l.y[0], 90);
  // 560 high: (560 - 520) / 5 = 8 at once.
  l = TfSensorSelector::layout(560, 1000, 6);
  // The 520 are the fixed 160 plus six buttons of 60. The gap reaches eight without touching the
  // button height.
  EXPECT_EQ(l.buttonHeight, 60);
  EXPECT_EQ(l.gap, 8);
  // 530 high: 60 → 55 gives (530 - 490) / 5 = 8.
  l = TfSensorSelector::layout(530, 1000, 6);
  // At 60 the gap would be (530 - 520) / 5 = 2, so the height is reduced. At 55 the buttons take
  // 330, and with the fixed 160 that is 490.
  EXPECT_EQ(l.buttonHeight, 55);
  EXPECT_EQ(l.gap, 8);
  // Five gaps of 8 and the 490 fill the 530 exactly, leaving nothing above the panel.
  EXPECT_EQ(l.panelY, 0);
  // Far too low: the buttons stop at 20.
  l = TfSensorSelector::layout(100, 1000, 6);
  // Even at this height the buttons and the fixed parts need 280, more than the window has. The
  // shrinking must therefore end at a limit and not wait for a gap of eight.
  EXPECT_EQ(l.buttonHeight, 20);
  EXPECT_LT(l.gap, 8);
  EXPECT_EQ(l.cancelY, l.panelHeight - 50);
  EXPECT_EQ(l.cancelX, 900 - 20 - 160);
}
