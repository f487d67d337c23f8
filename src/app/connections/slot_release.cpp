/*
 * Releases slot devices and afterwards blanks the grid cells that no longer have a source. Both
 * disconnect loops walk order(), filter by label or by tick box, and pass the slot to release,
 * which frees the device first and clears the cells second. That sequence matters because
 * clearCells asks which devices the rider still has.
 */
#include "app/connections/slot_release.h"

#include "app/connections/notification_processor.h"
#include "devices/ble_log.h"
#include "devices/bluetooth_le_rpm.h"

// The position in this list plus one is the number written into the disconnect reasons, so a moved
// entry changes what the log shows for its slot.
const std::array<TSlotRef, 12>& TSlotRelease::order() {
  static const std::array<TSlotRef, 12> visited{
      TSlotRef{1, TSlotKind::bpm},     TSlotRef{2, TSlotKind::bpm},     TSlotRef{1, TSlotKind::rpm},
      TSlotRef{1, TSlotKind::rpmII},   TSlotRef{2, TSlotKind::rpm},     TSlotRef{2, TSlotKind::rpmII},
      TSlotRef{1, TSlotKind::power},   TSlotRef{2, TSlotKind::power},   TSlotRef{1, TSlotKind::powerII},
      TSlotRef{2, TSlotKind::powerII}, TSlotRef{1, TSlotKind::trainer}, TSlotRef{2, TSlotKind::trainer}};
  return visited;
}

// Expects the slot to be released already. A missing visibility hook counts as a hidden panel, and
// the grid then stays untouched.
void TSlotRelease::clearCells(TReconnectCore& core, int rider, TSlotKind kind, bool measuredCadence) {
  if (!core.hooks.riderPanelVisible || !core.hooks.riderPanelVisible(rider)) return;
  TRiderGrid& grid = core.processor.grid(rider);
  TRiderGridCell dash(QStringLiteral("-"), TRiderGridCell::kNoColor);
  dash.value = 0;
  const auto cadenceSensor = [&] {
    return core.hasDevice(rider, TSlotKind::rpm) || core.hasDevice(rider, TSlotKind::rpmII);
  };
  switch (kind) {
    case TSlotKind::bpm: grid.set(TRiderGrid::heartRate, TRiderGrid::current, dash); break;
    case TSlotKind::rpm:
    case TSlotKind::rpmII:
      if (measuredCadence) grid.set(TRiderGrid::cadence, TRiderGrid::current, dash);
      break;
    case TSlotKind::power:
    case TSlotKind::powerII: {
      const TSlotKind other = kind == TSlotKind::power ? TSlotKind::powerII : TSlotKind::power;
      // Both power slots feed the same cells, so while the other one still holds a device its
      // values stay. Cadence is dashed as well when neither RPM slot holds a sensor that could
      // supply it.
      if (core.hasDevice(rider, other)) break;
      grid.set(TRiderGrid::power, TRiderGrid::current, dash);
      if (!cadenceSensor()) grid.set(TRiderGrid::cadence, TRiderGrid::current, dash);
      break;
    }
    case TSlotKind::trainer: break;
  }
}

bool TSlotRelease::release(TReconnectCore& core, int rider, TSlotKind kind, const QString& reason) {
  // Whether the sensor measured cadence must be read before the release, as the object is gone
  // afterwards. The read lock ends with the inner block, before releaseDevice changes the slot.
  bool measuredCadence = false;
  {
    const auto lock = core.deviceSlots.readLock();
    if (auto* rpm = core.deviceSlots.deviceAs<TBluetoothLERPM>(rider, kind)) measuredCadence = rpm->isRPMDevice();
  }
  if (!core.deviceSlots.releaseDevice(rider, kind, reason)) return false;
  clearCells(core, rider, kind, measuredCadence);
  return true;
}

int TSlotRelease::disconnectDevices(TReconnectCore& core, const QString& label) {
  int count = 0;
  for (size_t i = 0; i < order().size(); ++i) {
    const auto [rider, kind] = order()[i];
    // A label picks the slots of one name label, an empty label picks them all. Rider 1's Power
    // label matches the entries at index 6 and 8, which gives the reasons "disconnectDevices 7"
    // and "disconnectDevices 9".
    if (!label.isEmpty()) {
      // The Power slot's label stands for both power slots of its rider.
      const TSlotKind named = kind == TSlotKind::powerII ? TSlotKind::power : kind;
      if (TDeviceSlots::controls(rider, named).nameLabel != label) continue;
    }
    if (release(core, rider, kind, "disconnectDevices " + QString::number(i + 1))) ++count;
  }
  if (label.isEmpty() && count > 0) TBleLog::info("Disconnected " + QString::number(count) + " devices.");
  return count;
}

int TSlotRelease::disconnectUncheckedDevices(TReconnectCore& core) {
  int count = 0;
  for (size_t i = 0; i < order().size(); ++i) {
    const auto [rider, kind] = order()[i];
    // Empty slots are passed over here, yet they still count in the numbering, because the reason
    // carries the list position and not the number released so far.
    if (core.ticked(rider, kind) || !core.hasDevice(rider, kind)) continue;
    if (release(core, rider, kind, "disconnectUncheckedDevices " + QString::number(i + 1))) ++count;
  }
  return count;
}
