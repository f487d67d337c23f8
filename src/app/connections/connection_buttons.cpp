/*
 * Keeps each button's enabled state and click tag in two maps behind one lock, with the starting
 * tags entered at construction. A control without an entry reads as enabled and has an empty tag.
 */
#include "app/connections/connection_buttons.h"

#include "app/connections/device_slots.h"

TConnectionButtons::TConnectionButtons() {
  tags_[kReconnectAll] = QStringLiteral("Reconnect All");
  tags_[kReconnectSome] = QStringLiteral("Reconnect Some");
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::rpm, TSlotKind::rpmII,
                           TSlotKind::bpm})
      tags_[TDeviceSlots::controls(rider, kind).reconnectButton] = QStringLiteral("Search New");
}

bool TConnectionButtons::enabled(const TControlId& control) const {
  std::lock_guard lock(mutex_);
  const auto it = enabled_.find(control);
  return it == enabled_.end() || it->second;
}

void TConnectionButtons::setEnabled(const TControlId& control, bool enabled) {
  {
    std::lock_guard lock(mutex_);
    enabled_[control] = enabled;
  }
  // Called after the lock is released: the mutex is not recursive, so a render function that asks
  // enabled() or tag() would otherwise block on its own thread.
  if (render) render(control, enabled);
}

QString TConnectionButtons::tag(const TControlId& control) const {
  std::lock_guard lock(mutex_);
  const auto it = tags_.find(control);
  return it == tags_.end() ? QString() : it->second;
}

void TConnectionButtons::setTag(const TControlId& control, const QString& tag) {
  std::lock_guard lock(mutex_);
  tags_[control] = tag;
}
