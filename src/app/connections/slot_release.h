#pragma once
// Letting the slots' live devices go: disconnectDevices (one slot by its
// name label, or every slot) for Reconnect All, the one-slot reconnect and
// the window's closing, and disconnectUncheckedDevices for slots whose boxes
// were unticked. A device is switched off, its link ended with a numbered
// reason (unless the slot's device reads through another slot's link) and
// freed; the rider's current cell of that value shows "-" while the rider's
// panel is shown.
//
// Main thread.

#include "app/connections/reconnect_core.h"

class TSlotRelease {
public:
  // The slots in the order they are visited (and numbered in the reasons):
  // BPM 1, BPM 2, RPM 1, RPM 1 II, RPM 2, RPM 2 II, Power 1, Power 2,
  // Power 1 II, Power 2 II, Trainer 1, Trainer 2.
  static const std::array<TSlotRef, 12>& order();

  // label: a slot's name label (lConnectionsPower1 stands for both power
  // slots of rider 1); empty: every slot. Returns how many were released.
  static int disconnectDevices(TReconnectCore& core, const QString& label);
  static int disconnectUncheckedDevices(TReconnectCore& core);
  // Releases one slot's device with reason; the grid cells as above.
  static bool release(TReconnectCore& core, int rider, TSlotKind kind, const QString& reason);

private:
  static void clearCells(TReconnectCore& core, int rider, TSlotKind kind, bool measuredCadence);
};
