#pragma once
// The device connections' view of the drivers' states: each reported state
// becomes the text of the slot's status label as the main window shows it.
// The label holds a "/"-separated list: item 0 the connection word
// ("connect", "connected", "error", "disconnected", translated), item 2 the
// battery level. Labels are written only through the window's pending
// labels, from any thread.

#include "devices/ble_ports.h"
#include "devices/device_status.h"

#include <QString>

// The main window's pending control texts: labels are named, never touched
// directly; the main thread applies what is posted.
class IPendingLabels {
public:
  virtual ~IPendingLabels() = default;
  // The label's text as it will be after everything posted so far.
  virtual QString getCurrentText(const QString& label) = 0;
  virtual void addNewElement(const QString& label, const QString& text) = 0;
  virtual void addNewElementWithColor(const QString& label, const QString& text, quint32 argb) = 0;
};

class TBleStatusLabels : public IDeviceStatusSink {
public:
  // translate empty: the program's translation table.
  explicit TBleStatusLabels(IPendingLabels* labels, TBleTranslate translate = {})
      : labels_(labels), translate_(std::move(translate)) {}

  void deviceStatus(const QString& statusLabel, const TDeviceStatus& status) override;
  void reconnectCounters(const QString& numbers) override;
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

  IPendingLabels* labels_;
  TBleTranslate translate_;
};
