#pragma once
// The device connections' view of the drivers' states: each reported state
// becomes the text of the slot's status label as the main window shows it.
// The label holds a "/"-separated list: item 0 the connection word
// ("connect", "connected", "error", "disconnected", translated), item 2 the
// battery level. Labels are written only through the window's pending
// labels, from any thread.

#include "app/shell/update_label_list.h"
#include "devices/ble_ports.h"
#include "devices/device_status.h"

#include <QString>

class TBleStatusLabels : public IDeviceStatusSink {
public:
  // translate empty: the program's translation table.
  explicit TBleStatusLabels(TUpdateLabelList* labels, TBleTranslate translate = {})
      : labels_(labels), translate_(std::move(translate)) {}

  void deviceStatus(const QString& statusLabel, const TDeviceStatus& status) override;
  void bluetoothState(TBluetoothState state) override;

  // The connections page's line of the Bluetooth state.
  static inline const QString connectionsStatusLabel = QStringLiteral("lConnectionsStatus");

private:
  QString text(int id, const QString& defaultText) const;
  QString current(const QString& label) const;
  void whole(const QString& label, const QString& text, quint32 color);
  void item(const QString& label, int index, const QString& text, quint32 color);
  // Item 0 changes only on a label that shows something.
  void word(const QString& label, const QString& text, quint32 color);

  TUpdateLabelList* labels_;
  TBleTranslate translate_;
};
