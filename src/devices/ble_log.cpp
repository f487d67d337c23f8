/*
 * Sends each log line to mlog first and then to the optional capture, which all threads share
 * behind one mutex.
 */
#include "devices/ble_log.h"

#include "foundation/mlog.h"

#include <mutex>

namespace {
// Built on first use, so a line logged during static initialisation already finds a working mutex;
// capture() does the same.
std::mutex& captureMutex() {
  static std::mutex m;
  return m;
}
TBleLog::TCapture& capture() {
  static TBleLog::TCapture c;
  return c;
}

// The capture runs with the mutex held: it must not log through TBleLog or call setCapture, or it
// would lock the mutex twice.
void captureLine(TBleLog::TChannel channel, const QString& text) {
  std::lock_guard lock(captureMutex());
  if (capture()) capture()(channel, text);
}
}  // namespace

void TBleLog::setCapture(TCapture c) {
  std::lock_guard lock(captureMutex());
  capture() = std::move(c);
}

void TBleLog::info(const QString& text) {
  mlog::info(text);
  captureLine(TChannel::info, text);
}

void TBleLog::debug(const QString& text) {
  mlog::debug(text);
  captureLine(TChannel::debug, text);
}

void TBleLog::error(const QString& text) {
  mlog::error(text);
  captureLine(TChannel::error, text);
}

void TBleLog::connectionsInfo(const QString& text, bool forceTabInfo) {
  mlog::connectionsInfo(text, forceTabInfo);
  captureLine(TChannel::connectionsInfo, text);
}

void TBleLog::connectionsDebug(const QString& text) {
  mlog::connectionsDebug(text, true);
  captureLine(TChannel::connectionsDebug, text);
}

void TBleLog::connectionsError(const QString& text) {
  mlog::connectionsError(text, true);
  captureLine(TChannel::connectionsError, text);
}
