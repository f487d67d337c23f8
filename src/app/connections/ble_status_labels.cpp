/*
 * Turns device and Bluetooth states into translated, coloured status texts. deviceStatus chooses
 * between replacing a label's whole text and replacing one item of it, so that other items, such
 * as the battery level, can survive a change of state. Without a label list the writers do nothing
 * and current gives an empty text.
 */
#include "app/connections/ble_status_labels.h"

#include "devices/my_bluetooth_le.h"
#include "foundation/translation.h"

QString TBleStatusLabels::text(int id, const QString& defaultText) const {
  // A translate_ function, when set, takes the place of the global translation.
  return translate_ ? translate_(id, defaultText) : translation::get(id, defaultText);
}

QString TBleStatusLabels::current(const QString& label) const {
  return labels_ ? labels_->getCurrentText(label) : QString();
}

void TBleStatusLabels::whole(const QString& label, const QString& text, quint32 color) {
  if (labels_) labels_->addNewElementWithColor(label, text, color);
}

void TBleStatusLabels::item(const QString& label, int index, const QString& text, quint32 color) {
  if (labels_) labels_->replaceTextItem(label, text, index, color);
}

void TBleStatusLabels::word(const QString& label, const QString& text, quint32 color) {
  // An empty label stays empty: a status word appears only where a status is already shown.
  if (!current(label).isEmpty()) item(label, 0, text, color);
}

void TBleStatusLabels::deviceStatus(const QString& label, const TDeviceStatus& s) {
  if (!labels_ || label.isEmpty()) return;
  using R = TDeviceStatusReason;
  const quint32 connect = TMyBluetoothLE::connectColor, connected = TMyBluetoothLE::connectedColor,
                error = TMyBluetoothLE::errorColor;
  switch (s.state) {
    case TDeviceState::connecting: whole(label, text(1173, "connect"), connect); break;
    // The message is shown as it arrives, without translation.
    case TDeviceState::failed: whole(label, s.message, error); break;
    case TDeviceState::connected: word(label, text(1174, "connected"), connected); break;
    case TDeviceState::error:
      // Without services the error replaces everything, even in an empty label; other errors
      // change only the first item.
      if (s.reason == R::noServices) whole(label, text(1176, "error"), error);
      else word(label, text(1176, "error"), error);
      break;
    case TDeviceState::disconnected:
      // An unsubscription replaces the whole text, a skipped one only the word.
      if (s.reason == R::unsubscribed) {
        if (!current(label).isEmpty()) whole(label, text(1177, "disconnected"), error);
      } else {
        word(label, text(1177, "disconnected"), error);
      }
      break;
    // Only item 2 changes, so the status word at item 0 stays.
    case TDeviceState::batteryPending: item(label, 2, "?? %", connected); break;
    case TDeviceState::reconnected: labels_->addNewElement(label, "reconnected"); break;
  }
}

void TBleStatusLabels::bluetoothState(TBluetoothState state) {
  if (!labels_) return;
  // Every state other than enabling is shown as enabled.
  labels_->addNewElement(connectionsStatusLabel, state == TBluetoothState::enabling
                                                     ? QStringLiteral("Try to enable BluetoothLE")
                                                     : QStringLiteral("enabled BluetoothLE"));
}
