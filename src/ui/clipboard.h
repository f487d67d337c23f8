#pragma once
// The system clipboard as the help and debug pages fill it: lines of text,
// each ended by a line break, appended to what is there or replacing it.

#include <QString>
#include <QStringList>

class TClipboard {
public:
  TClipboard() = delete;

  // Main thread only; nothing without a GUI application.
  static void strToClipboard(const QString& help, bool clear);
  static void toClipboard(const QStringList& list, bool clear);
};
