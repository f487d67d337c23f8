#pragma once
// The device connections' rows of the deferred-action worker and the
// requests they serve: the pending label texts (row 25) and check-box
// states (row 40, while no found device is being connected), the virtual
// gear shifts of the shifter buttons (row 9) and the connection thread of a
// found device, of posted radio work or of a trainer's keep-alive (row 63).
// Requests are posted from any thread; the rows run on the main thread.

#include "app/connections/device_slots.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/update_label_list.h"

#include <atomic>
#include <functional>

class TBleSearchState;
class TSlotConnector;

struct TSlotRequests {
  // Gear buttons of rider 1 and 2: Up is one gear easier (-1), Down harder.
  std::atomic<bool> doZwiftClickActionUp1{false}, doZwiftClickActionDown1{false},
      doZwiftClickActionUp2{false}, doZwiftClickActionDown2{false};
  // The "Reconnect Some" button and the reconnect panel under the chart:
  // 0 nothing, 1 show, 2 hide; a lasting state, applied on every run. A
  // request is made only when it changes what is shown (the view notes it).
  std::atomic<int> doShowReconnectSome{0}, doShowReconnectInfo{0};
  std::atomic<bool> reconnectSomeShown{false}, reconnectInfoShown{false};
  void setShowReconnectSome(bool show) { request(doShowReconnectSome, reconnectSomeShown, show); }
  void setShowReconnectInfo(bool show) { request(doShowReconnectInfo, reconnectInfoShown, show); }

private:
  static void request(std::atomic<int>& state, const std::atomic<bool>& shown, bool show) {
    if (show && !shown) state = 1;
    else if (!show && shown) state = 2;
  }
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
  // Row 63 starts its connection thread for a handed-over device.
  TSlotConnector* connector = nullptr;
  // The rider's training is set up with a trainer.
  std::function<bool(int rider)> trainingWithTrainer;
  std::function<bool(int rider)> forceSimMode;
  // Whether a control is shown (the gear label).
  std::function<bool(const TControlId& control)> controlVisible;

  static TControlId gearLabel(int rider) { return "lRider" + QString::number(rider) + "Gear"; }

private:
  void shift(int rider, std::atomic<bool>& up, std::atomic<bool>& down);
  bool processNewDeviceRunning() const;

  TDeviceSlots& slots_;
  TUpdateLabelList& labels_;
  TEnableCheckBoxList& checkBoxes_;
  TSlotRequests& requests_;
};
