#pragma once
// Files and summaries shared by the import tests.

#include "../workout_fixtures.h"
#include "fake_import_context.h"
#include "model/workout/exercise.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ostream>

// QString in gtest's failure messages.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
  return out << text.toStdString();
}

// Writes text (UTF-8, as given) into dir and returns the path.
inline QString writeText(const QTemporaryDir& dir, const QString& name, const QString& text) {
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  return path;
}

// One leg as "duration:levelRatio>levelRatioEnd/level" (the end only for a
// ramp), legs of a sequence separated by blanks, sequences by " | " with
// "xN" for their loops.
inline QString legText(const TLeg& leg) {
  QString text = QString("%1:%2").arg(leg.duration).arg(leg.levelRatio);
  if (leg.levelRatioEnd != -1) text += QString(">%1").arg(leg.levelRatioEnd);
  return text + "/" + leg.getLegLevelStr();
}

inline QString structureOf(const TExercise& exercise) {
  QStringList sequences;
  for (const auto& sequence : exercise.sequenceList) {
    QStringList legs;
    for (const auto& leg : sequence->legList) legs << legText(*leg);
    QString text = legs.join(' ');
    if (sequence->loops != 1) text += QString(" x%1").arg(sequence->loops);
    sequences << text;
  }
  return sequences.join(" | ");
}
