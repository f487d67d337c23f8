/*
 * Turns group-session values into the text stored in a row and back again. The write and read
 * functions come in pairs for colours, start times and UTC stamps, while the rest only produce
 * display text. Unreadable input yields -1 or an invalid date instead of an error, so callers have
 * to test for that.
 */
#include "online/group/group_session_codec.h"

#include "foundation/translation.h"

#include <QTimeZone>

#include <cmath>

// 0xFF90EE90 becomes "-7278960". The no-colour value doesn't survive a round trip: "9474192" reads
// back as 9474192, and the text "-1" reads back as opaque white.
QString TGroupSessionCodec::colourText(qint64 colour) {
  if (colour == -1) return QString::number(kNoColourValue);
  return QString::number(qint32(quint32(colour)));
}

qint64 TGroupSessionCodec::colourFromText(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) return -1;
  return qint64(quint32(value));
}

QString TGroupSessionCodec::secondsToMsText(double seconds) {
  return QString::number(qint64(std::llround(seconds * 1000.0)));
}

QString TGroupSessionCodec::startTimeText(const QDateTime& local) {
  if (local.time() == QTime(0, 0)) return local.date().toString(QStringLiteral("yyyy-MM-dd"));
  return local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QDateTime TGroupSessionCodec::parseStartTime(const QString& text) {
  const QString t = text.trimmed();
  QDateTime value = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
  if (value.isValid()) return value;
  value = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (value.isValid()) return value;
  const QDate date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  return date.isValid() ? date.startOfDay() : QDateTime();
}

// The fixed width in UTC makes text order equal time order, which the worker's freshness test
// relies on.
QString TGroupSessionCodec::zuluText(qint64 epochMs) {
  return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"));
}

QDateTime TGroupSessionCodec::parseZulu(const QString& text) {
  QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!value.isValid()) return {};
  return value.toUTC();
}

QString TGroupSessionCodec::videoLink(const QString& text) {
  return text == QLatin1String("null") ? QString() : text;
}

QString TGroupSessionCodec::sessionStatusText(int sessionStatus) {
  switch (sessionStatus) {
    case 0: return translation::get(1395, "planned");
    case 1: return translation::get(1401, "connected");
    case 2: return translation::get(1396, "starts soon");
    case 3: return translation::get(1397, "started");
    case 4: return translation::get(1398, "pause");
    case 5: return translation::get(1399, "stopped");
    case 6: return translation::get(1400, "finished");
    default: return {};
  }
}

// 65250 gives "1:05,250" and 3723004 gives "1:02:03,004". The sign is taken off first because /
// and % would otherwise carry it into every part.
QString TGroupSessionCodec::durationMsText(qint64 milliseconds) {
  const bool negative = milliseconds < 0;
  qint64 ms = negative ? -milliseconds : milliseconds;
  const qint64 hours = ms / 3600000;
  const qint64 minutes = (ms / 60000) % 60;
  const qint64 seconds = (ms / 1000) % 60;
  ms %= 1000;
  const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, '0'); };
  QString text = hours > 0 ? QString::number(hours) + ":" + two(minutes) : QString::number(minutes);
  text += ":" + two(seconds) + "," + QString::number(ms).rightJustified(3, '0');
  return negative ? "-" + text : text;
}
