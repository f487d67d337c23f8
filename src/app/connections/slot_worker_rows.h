#pragma once
// The device connections' rows of the deferred-action worker and the
// requests they serve: the pending label texts (row 25) and check-box
// states (row 40, while no found device is being connected), the virtual
// gear shifts of the shifter buttons (row 9) and the "Reconnect Some" button
// (row 20). Requests are posted from any thread; the rows run on the main
// thread.

#include "app/connections/device_slots.h"
#include "app/display/rider_display_worker.h"
#include "app/display/update_label_list.h"

#include <atomic>
#include <functional>

class TBleSearchState;

struct TSlotRequests {
  // Gear buttons of rider 1 and 2: Up is one gear easier (-1), Down harder.
  std::atomic<bool> doZwiftClickActionUp1{false}, doZwiftClickActionDown1{false},
      doZwiftClickActionUp2{false}, doZwiftClickActionDown2{false};
  // 0 nothing, 1 show, 2 hide; a lasting state, applied on every run.
  std::atomic<int> doShowReconnectSome{0};
  void setShowReconnectSome(bool show) { doShowReconnectSome = show ? 1 : 2; }
};

class TSlotWorkerRows {
public:
  TSlotWorkerRows(TDeviceSlots& deviceSlots, TUpdateLabelList& labels,
                  TEnableCheckBoxList& checkBoxes, TSlotRequests& requests)
      : slots_(deviceSlots), labels_(labels), checkBoxes_(checkBoxes), requests_(requests) {}

  void registerRows(TRiderDisplayWorker& worker);

  // Row 9: one shift per rider and run; Up before Down.
  void shiftGears();

  TBleSearchState* searchState = nullptr;
  // The rider's training is set up with a trainer.
  std::function<bool(int rider)> trainingWithTrainer;
  std::function<bool(int rider)> forceSimMode;
  // Whether a control is shown (the gear label).
  std::function<bool(const TControlId& control)> controlVisible;
  // Shows or hides the "Reconnect Some" button (nothing when it is so already).
  std::function<void(bool show)> showReconnectSomeButton;

  static TControlId gearLabel(int rider) { return "lRider" + QString::number(rider) + "Gear"; }

private:
  void shift(int rider, std::atomic<bool>& up, std::atomic<bool>& down);
  bool processNewDeviceRunning() const;

  TDeviceSlots& slots_;
  TUpdateLabelList& labels_;
  TEnableCheckBoxList& checkBoxes_;
  TSlotRequests& requests_;
};
