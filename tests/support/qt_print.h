#pragma once
// Readable Qt texts in GoogleTest failure messages, and the log as messages.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << "{";
  for (const QString& text : list) *os << " \"" << text.toStdString() << "\"";
  *os << " }";
}

// The messages of a log file's lines, without time, thread and level.
inline QStringList logMessages(const QString& file) {
  QFile log(file);
  if (!log.open(QIODevice::ReadOnly)) return {};
  QStringList result;
  static const QRegularExpression kLine("^\\S+ \\S+-(?:Info|Debug|Error) (.*)$");
  for (const QString& line : QString::fromUtf8(log.readAll()).split("\r\n")) {
    const auto match = kLine.match(line);
    if (match.hasMatch()) result << match.captured(1);
  }
  return result;
}
