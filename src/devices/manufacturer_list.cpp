#include "devices/manufacturer_list.h"

#include <QStringList>

namespace {
// The separators of the configuration value may not appear inside an entry.
QString withoutSeparators(const QString& text) {
  QString r = bleSanitizeDeviceText(text);
  r.remove(';');
  r.remove('|');
  return r.trimmed();
}
}  // namespace

QString bleSanitizeDeviceText(const QString& text) {
  QString r = text;
  for (QChar& c : r) {
    const char16_t u = c.unicode();
    // C0 and C1 controls, DEL, and unpaired halves of surrogate pairs would
    // make a line of the log or the XML file unreadable. A byte-order mark
    // is invisible too: a name or identifier holding one cannot be told
    // from the same text without it.
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xFEFF || u == 0xFFFE || u == 0xFFFF) c = QChar(' ');
  }
  for (qsizetype i = 0; i < r.size(); ++i) {
    if (r[i].isHighSurrogate() && i + 1 < r.size() && r[i + 1].isLowSurrogate()) {
      ++i;
    } else if (r[i].isSurrogate()) {
      r[i] = QChar(' ');
    }
  }
  return r.trimmed();
}

std::optional<QString> TManufacturerList::value(const QString& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = makers_.find(identifier);
  if (it == makers_.end()) return std::nullopt;
  return it->second;
}

bool TManufacturerList::contains(const QString& identifier) const {
  return value(identifier).has_value();
}

void TManufacturerList::insert(const QString& identifier, const QString& maker) {
  const QString id = withoutSeparators(identifier);
  const QString name = withoutSeparators(maker);
  if (id.isEmpty() || name.isEmpty()) return;
  std::lock_guard lock(mutex_);
  makers_[id] = name;
}

int TManufacturerList::count() const {
  std::lock_guard lock(mutex_);
  return int(makers_.size());
}

void TManufacturerList::clear() {
  std::lock_guard lock(mutex_);
  makers_.clear();
}

void TManufacturerList::readConfigValue(const QString& value) {
  const QStringList entries = value.split(';');
  for (const QString& entry : entries) {
    if (entry.size() <= 1) continue;
    const qsizetype bar = entry.indexOf('|');
    if (bar < 0) continue;
    const QString id = entry.left(bar);
    if (contains(id)) continue;
    insert(id, entry.mid(bar + 1));
  }
}

QString TManufacturerList::toConfigValue() const {
  std::lock_guard lock(mutex_);
  QStringList entries;
  for (const auto& [id, maker] : makers_) entries << id + "|" + maker;
  return entries.join(';');
}
