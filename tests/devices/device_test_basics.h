#pragma once
// Small helpers that several device test files share (one definition, so
// that the files also build together in one batch).

#include "devices/device_list.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

// The longest wait for a hand-over between the test and the Bluetooth
// service thread.
inline constexpr auto kLongWait = std::chrono::milliseconds(20000);

// Bytes from hex digits: hex("0A1B").
inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// A new device in the list.
inline TDevice* addDevice(TDeviceList& list, TDeviceType type, const QString& id,
                          const QString& description = {}) {
  return list.add(std::make_unique<TDevice>(type, id, description));
}
