#pragma once
// The layer's trace: finer lines than the remote-link log, written only for
// the enabled items and only to a registered sink, always on the main thread
// and in the order they were made. The program enables no item and registers
// no sink, so the trace stays silent; the remote-link log lines (mlog::
// remoteInfo) are written regardless.

#include <QString>

#include <functional>

enum class TTetheringLogItem { Manager, Adapter, Protocol, Comm, CommThread, Profile };

class TTetheringLog {
public:
  using TDoLog = std::function<void(const QString& msg)>;

  TTetheringLog() = delete;

  static void AddLogItem(TTetheringLogItem item);
  static void RemoveLogItem(TTetheringLogItem item);
  static bool IsLoggingItem(TTetheringLogItem item);
  // Empty: no sink (messages are dropped).
  static void RegisterLog(TDoLog doLog);
  // Queues msg for the sink; each call hands exactly one delivery to the
  // main thread, so messages reach the sink in order.
  static void Log(const QString& msg);
  // Log(msg) when item is on.
  static void Trace(TTetheringLogItem item, const QString& msg) {
    if (IsLoggingItem(item)) Log(msg);
  }
};
