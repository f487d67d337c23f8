/*
 * Rebuilds the clipboard text from whole lines: the present text, unless it is to be cleared, is
 * split, the new lines go after it, and the result replaces the clipboard's content.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
void linesToClipboard(const QStringList& lines, bool clear) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  QStringList holder;
  if (!clear) {
    const QString current = clipboard->text();
    if (!current.isEmpty()) {
      holder = current.split('\n');
      // Without this, "a\n" would split into "a" and "", and an append would leave a blank line
      // between.
      if (holder.last().isEmpty()) holder.removeLast();  // the break after the last line
      for (QString& line : holder)
        if (line.endsWith('\r')) line.chop(1);
    }
  }
  holder.append(lines);
  clipboard->setText(holder.isEmpty() ? QString() : holder.join('\n') + '\n');
}
}  // namespace

void TClipboard::strToClipboard(const QString& help, bool clear) {
  linesToClipboard(QStringList{help}, clear);
}

void TClipboard::toClipboard(const QStringList& list, bool clear) { linesToClipboard(list, clear); }
