/*
 * Hooks the device connections into the display worker: each row either applies a pending list,
 * starts the connection thread or carries out gear requests. The lambdas keep a pointer to this
 * object, so it must outlive the worker's use of them.
 */
#include "app/connections/slot_worker_rows.h"

#include "devices/bluetooth_le_trainer.h"
#include "app/connections/ble_search_state.h"
#include "app/connections/slot_connector.h"

bool TSlotWorkerRows::processNewDeviceRunning() const {
  return searchState && searchState->processNewDeviceRunning;
}

void TSlotWorkerRows::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(9, [this] { shiftGears(); });
  worker.setRow(25, [this] { labels_.applyUpdateLabelList(processNewDeviceRunning()); });
  worker.setRow(63, [this] {
    if (connector && (connector->addNewDevice || connector->hasJobs() || connector->keepAliveDue()))
      connector->processBLEInitialisation();
  });
  worker.setRow(40, [this] {
    if (!processNewDeviceRunning()) checkBoxes_.applyEnableCheckBoxList();
  });
}

void TSlotWorkerRows::shiftGears() {
  shift(1, requests_.doZwiftClickActionUp1, requests_.doZwiftClickActionDown1);
  shift(2, requests_.doZwiftClickActionUp2, requests_.doZwiftClickActionDown2);
}

void TSlotWorkerRows::shift(int rider, std::atomic<bool>& up, std::atomic<bool>& down) {
  int step = 0;
  // The exchange takes the request even if a check below then drops it. With both flags set, Up
  // gives -1 now and Down stays set for the next run.
  if (up.exchange(false)) step = -1;
  else if (down.exchange(false)) step = 1;
  if (step == 0) return;
  if (trainingWithTrainer && !trainingWithTrainer(rider)) return;
  if (!controlVisible || !controlVisible(gearLabel(rider))) return;
  // The lock is held through the shift because the trainer pointer is valid only under it.
  const auto lock = slots_.readLock();
  auto* trainer = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
  if (!trainer) return;
  const int gear = trainer->shift(step, forceSimMode && forceSimMode(rider));
  labels_.addNewElement(gearLabel(rider), QString::number(gear));
}
