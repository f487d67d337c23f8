#pragma once
// The states of the Connections page's buttons that the searches and
// reconnects switch: enabled or not, and the tag that says what a click
// does ("Search New", "Reconnect", "Stop Search New", "Stop Reconnect",
// "Reconnect All", "Stop Reconnect All", "Reconnect Some"). Code compares
// tags, never captions; captions, hints and colours go through the pending
// labels. The widgets render the enabled states through render.
//
// Threads: set on the main thread; read from any thread (the connection
// thread asks whether Reconnect All is enabled). One lock guards the maps.

#include "app/shell/update_label_list.h"

#include <functional>
#include <map>
#include <mutex>

class TConnectionButtons {
public:
  static inline const QString kReconnectAll = QStringLiteral("btConnectionsReconnectAll");
  static inline const QString kReconnectSome = QStringLiteral("btReconnectSome");
  static inline const QString kSearchNew = QStringLiteral("btConnectionsSearchNew");
  static inline const QString kSearchFor = QStringLiteral("cbConnectionsSearchFor");
  static inline const QString kBatteryStatus = QStringLiteral("btConnectionsBatteryStatusY");
  static inline const QString kClearAll = QStringLiteral("btConnectionsClearAll");

  TConnectionButtons();

  // A control never set is enabled.
  bool enabled(const TControlId& control) const;
  void setEnabled(const TControlId& control, bool enabled);
  QString tag(const TControlId& control) const;
  void setTag(const TControlId& control, const QString& tag);

  // Shows an enabled state on the control (main thread); empty: nothing.
  std::function<void(const TControlId& control, bool enabled)> render;

private:
  mutable std::mutex mutex_;
  std::map<TControlId, bool> enabled_;
  std::map<TControlId, QString> tags_;
};
