#pragma once
// TManufacturerList: the makers of devices as learnt from their Device
// Information service, by identifier. The Bluetooth manager owns the one
// list, the known-device list reads it, and the connections file keeps it
// under the key "ManufacturerList" as "id|name;id|name". Device texts are
// arbitrary bytes of the device: every name is cleaned before it is kept, so
// that it can neither break the list's separators nor the log or the file.
//
// Every member may be used from any thread.

#include <QString>
#include <map>
#include <mutex>
#include <optional>

// Texts that come from a device (names, makers), made safe for the log, the
// connections file and the slot labels: control characters become blanks and
// the ends are trimmed.
QString bleSanitizeDeviceText(const QString& text);

class TManufacturerList {
public:
  // The maker of identifier; empty optional when none is known.
  std::optional<QString> value(const QString& identifier) const;
  bool contains(const QString& identifier) const;
  // Keeps (or replaces) the maker of identifier. ";" and "|" are taken out of
  // both texts; an empty identifier or maker is not kept.
  void insert(const QString& identifier, const QString& maker);
  int count() const;
  void clear();

  // Adds the entries of the configuration value: entries separated by ";",
  // each an identifier and a maker joined by "|". Entries of one character or
  // less and identifiers already present are skipped.
  void readConfigValue(const QString& value);
  // The configuration value of the whole list, ordered by identifier.
  QString toConfigValue() const;

private:
  mutable std::mutex mutex_;
  std::map<QString, QString> makers_;
};
