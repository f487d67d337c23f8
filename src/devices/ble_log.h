#pragma once
// The log calls of the Bluetooth drivers. Every line goes to mlog on its
// channel; a capture, when set, sees the same lines, so that tests can check
// the drivers' log texts without reading log files.

#include "foundation/string_utils.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

class TBleLog {
public:
  TBleLog() = delete;
  enum class TChannel { info, debug, error, connectionsInfo, connectionsDebug, connectionsError };

  static void info(const QString& text);
  static void debug(const QString& text);
  static void error(const QString& text);
  // Device-connection lines; the drivers copy them to the connections
  // page's log view unless forceTabInfo is false.
  static void connectionsInfo(const QString& text, bool forceTabInfo = true);
  static void connectionsDebug(const QString& text);
  static void connectionsError(const QString& text);

  using TCapture = std::function<void(TChannel, const QString&)>;
  // Installs (or, with an empty function, removes) the capture.
  static void setCapture(TCapture capture);
};

// The drivers' short forms for their log lines; a driver's file takes the
// ones it uses with `using`.
namespace ble_log {
inline void log(const QString& text) { TBleLog::connectionsInfo(text); }
inline QString b2s(bool value) { return TStringUtils::BoolToStr(value); }
inline QString num(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }
}  // namespace ble_log
