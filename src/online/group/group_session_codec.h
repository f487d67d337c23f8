#pragma once
// How the values of a group-session row are written and read back: colours
// of the value cells, durations in milliseconds, the planned start, the
// UTC time stamps and the video-chat links.

#include <QDateTime>
#include <QString>

class TGroupSessionCodec {
public:
  // The text a cell without colour is sent as.
  static constexpr qint64 kNoColourValue = 9474192;

  // An ARGB colour as a signed 32-bit decimal; -1 (no colour) as "9474192".
  static QString colourText(qint64 colour);
  // The ARGB value of a colour text; -1 when it is no number.
  static qint64 colourFromText(const QString& text);
  // Round(seconds × 1000) as decimal text.
  static QString secondsToMsText(double seconds);
  // "YYYY-MM-DD hh:mm:ss.zzz" of a local time; the date only at midnight.
  static QString startTimeText(const QDateTime& local);
  // Reads both forms; invalid when the text is neither.
  static QDateTime parseStartTime(const QString& text);
  // UTC "YYYY-MM-DDThh:mm:ss.zzzZ" of an instant (epoch ms).
  static QString zuluText(qint64 epochMs);
  // The instant of a zulu text; invalid when unreadable.
  static QDateTime parseZulu(const QString& text);
  // The link as stored; "null" counts as empty.
  static QString videoLink(const QString& text);
  // A duration as "m:ss,zzz" ("h:mm:ss,zzz" from one hour on).
  static QString durationMsText(qint64 milliseconds);
  // The status row's text of a session status; empty for unknown values.
  static QString sessionStatusText(int sessionStatus);
};
