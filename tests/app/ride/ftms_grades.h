#pragma once
// The grades a simulated FTMS trainer was sent: its indoor-bike simulation
// commands (0x11) in its control-point log, in 0.01 %.

#include <QByteArray>
#include <QList>

inline QList<int> ftmsGrades(const QList<QByteArray>& log) {
  QList<int> g;
  for (const QByteArray& b : log)
    if (b.size() >= 5 && quint8(b[0]) == 0x11) g << qint16(quint8(b[3]) | (quint8(b[4]) << 8));
  return g;
}
