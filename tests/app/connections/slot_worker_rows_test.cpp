// The device connections' rows of the deferred-action worker: gear shifts
// of the shifter buttons and the check-box states.

#include "app/connections/slot_worker_rows.h"
#include "slots_rig.h"

#include <gtest/gtest.h>

namespace {

// Registers the slot rows with a worker whose clock stands at 0, on top of the simulated slots. A
// test sets request flags or adds check-box entries, calls riderDisplayTimer for one pass and
// reads labels, gears and what is left pending. The training hook answers true for every rider,
// and gearShown decides whether the gear counts as visible.
struct TRowsRig : TSlotsRig {
  TEnableCheckBoxList checkBoxes;
  TSlotRequests requests;
  TSlotWorkerRows rows{deviceSlots, labels, checkBoxes, requests};
  TRiderDisplayWorker worker{[] { return qint64(0); }};
  bool gearShown = true;

  TRowsRig() {
    rows.searchState = searchState.get();
    rows.trainingWithTrainer = [](int) { return true; };
    rows.controlVisible = [this](const TControlId&) { return gearShown; };
    rows.registerRows(worker);
  }
  // The raw pointer is taken before the move; the slot owns the trainer afterwards, so the pointer
  // is valid only while it stays there.
  TBluetoothLETrainer* trainer(int rider, TSimPeripheral* p) {
    auto t = std::make_unique<TBluetoothLETrainer>(manager.get(), p->identifier(),
                                                   TDeviceSlots::controls(rider, TSlotKind::trainer).statusLabel,
                                                   deviceSlots.statusSink(), TProvider::STANDARD);
    EXPECT_TRUE(t->GetServiceAndCharacteristics());
    TBluetoothLETrainer* raw = t.get();
    deviceSlots.setDevice(rider, TSlotKind::trainer, std::move(t));
    return raw;
  }
};

}  // namespace

TEST(SlotWorkerRows, UpAtGearTenShowsNineAndNothingShiftsWhileTheGearIsHidden) {
  TRowsRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xC10000000001, "Bike"));
  TBluetoothLETrainer* t = rig.trainer(1, bike);
  t->virtGear = 10;
  // Both requests are set together, but a pass carries out one: up takes 10 to 9 first, then down
  // takes 9 back to 10.
  rig.requests.doZwiftClickActionUp1 = true;
  rig.requests.doZwiftClickActionDown1 = true;
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(rig.labels.getCurrentText("lRider1Gear"), "9");
  EXPECT_EQ(t->virtGear, 9);
  // Down waited for the next run.
  EXPECT_TRUE(rig.requests.doZwiftClickActionDown1);
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(rig.labels.getCurrentText("lRider1Gear"), "10");
  EXPECT_FALSE(rig.requests.doZwiftClickActionDown1);
  // A request made while the gear is hidden is used up without a shift, so it cannot take effect
  // later when the gear shows again.
  rig.gearShown = false;
  rig.requests.doZwiftClickActionUp1 = true;
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(t->virtGear, 10);
  EXPECT_FALSE(rig.requests.doZwiftClickActionUp1);
  // Rider 2 has no trainer: the request is dropped.
  rig.gearShown = true;
  rig.requests.doZwiftClickActionDown2 = true;
  rig.worker.riderDisplayTimer();
  EXPECT_TRUE(rig.labels.getCurrentText("lRider2Gear").isEmpty());
}

TEST(SlotWorkerRows, CheckBoxesWaitForConnecting) {
  TRowsRig rig;
  rig.checkBoxes.addNewElement("cbConnectionsPower1");
  // While a connect is running the pass leaves the entry in the list; the first pass after it
  // takes the entry out.
  rig.searchState->processNewDeviceRunning = true;
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(rig.checkBoxes.count(), 1);
  rig.searchState->processNewDeviceRunning = false;
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(rig.checkBoxes.count(), 0);
}
