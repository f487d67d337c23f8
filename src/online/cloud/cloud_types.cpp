/*
 * Converts name=value lists to JSON and reads typed numbers out of rows, where unreadable text
 * gives a default instead of an error.
 */
#include "online/cloud/cloud_types.h"

#include <QJsonValue>

TCloudValues TCloudValues::fromLines(const QStringList& lines) {
  TCloudValues values;
  for (const QString& line : lines) {
    // Only the first "=" separates: "a=b=c" gives column a the value "b=c". A line without "="
    // gets an empty value, not a null.
    const int equals = line.indexOf('=');
    if (equals < 0) values.add(line, QString());
    else values.add(line.left(equals), line.mid(equals + 1));
  }
  return values;
}

QJsonObject TCloudValues::toJson() const {
  QJsonObject json;
  // A column added twice ends up with its last value, since insert replaces an existing key.
  for (const TCloudValue& v : *this) json.insert(v.column, v.isNull ? QJsonValue() : QJsonValue(v.value));
  return json;
}

qint64 TCloudRow::id() const {
  const QString text = values_.contains("ID") ? values_.value("ID").toString() : values_.value("id").toString();
  return text.toLongLong();
}

int TCloudRow::int32(const QString& column, int defaultValue) const {
  bool ok = false;
  const int value = text(column).trimmed().toInt(&ok);
  return ok ? value : defaultValue;
}

qint64 TCloudRow::int64(const QString& column, qint64 defaultValue) const {
  bool ok = false;
  const qint64 value = text(column).trimmed().toLongLong(&ok);
  return ok ? value : defaultValue;
}
