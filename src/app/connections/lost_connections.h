#pragma once
// Lost connections: a dropped link (or a sensor silent for more than 5 s)
// marks its slot lost: the grid's cell shows "-" in light grey, the slot's
// status "disconnected", and its name label enters the lost-device list
// once. Outside a ride the "Reconnect Some" button under the chart offers a
// reconnect; during a ride it starts at once. Reconnect Some first tries to
// resume each lost device directly (on the connection thread) and searches
// only for those that do not answer: one through its slot's reconnect, more
// through Reconnect All.
//
// checkLastCon runs on the Bluetooth layer's event thread (slots, grids and
// lists under their locks, controls through the pending lists and the
// requests); everything else on the main thread.

#include "app/connections/reconnect_core.h"

#include "foundation/date_time.h"

class TBleDevice;
class TRiderDisplayWorker;

class TLostConnections {
public:
  explicit TLostConnections(TReconnectCore& core);

  // sender: the dropped device (null: every slot); time below 0: the loss is
  // certain, else the local date-time against which silence is measured.
  void checkLastCon(const TBleDevice* sender, TDateTime time);
  // The ride engine's start check and a loss during a ride.
  void startAutoReconnect();
  // The button's click (sender kReconnectSome) or the automatic run (empty).
  void btReconnectSomeClick(const TControlId& sender);
  // The panel's boxes: "cbRSBPM1" … "cbRSTrainer2", "cbRSRider1"/"2".
  void cbRSBPM1Change(const TControlId& sender, bool checked);

  // Rows 19 and 20: the panel and the button shown or hidden as requested.
  void registerRows(TRiderDisplayWorker& worker);
  // Applies the button's look; the view shows or hides it.
  void showReconnectSomeButton(bool show);

  // The widgets: show or hide the button or the panel (main thread).
  std::function<void(bool show)> showButton;
  std::function<void(bool show)> showPanel;

  static constexpr qint64 kSilenceMs = 5000;

private:
  struct TLost;
  struct TResume;
  bool lose(int rider, TSlotKind kind, const TBleDevice* sender, TDateTime time);
  void clearGrid(int rider, TSlotKind kind);
  void resume(std::vector<TResume> wanted, bool byUser);
  void afterResume(const QString& names, const std::vector<TControlId>& buttons, bool byUser);

  TReconnectCore& c_;
};
