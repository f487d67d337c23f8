#pragma once
// The entries of a training that folding has closed, as the kill tests
// compare the ride before the kill with the training stored after it: one
// text per entry, lap by lap.

#include "model/training/training.h"

#include <QStringList>

#include <algorithm>

// One entry as both sides compare it. A pause mark has no end of its own
// (files and journal write its start there).
inline QString entryText(const TTrainingValue& v) {
  const bool mark = v.reason == "PauseStart" || v.reason == "PauseEnd";
  return QStringList{QString::number(v.milliseconds),
                     QString::number(mark ? v.milliseconds : v.millisecondsEnd),
                     QString::number(v.watt),         QString::number(v.rpm),
                     QString::number(v.bpm),          v.isPause ? "P" : "V",
                     v.reason}
      .join('|');
}

// No targets, no raw or provisional values.
inline QStringList closedEntries(const TTraining& t) {
  TTrainingGuard guard(t.mutex());
  QStringList entries;
  for (const auto& lap : t.lapList)
    for (const auto& v : *lap->trainingValueList)
      if (v && !v->isTarget && v->toDisplay && v->reason != "Prov") entries << entryText(*v);
  return entries;
}

// Where after (the entries of the ride after its resume, beginning with
// the entry that follows the journaled ones) leaves a gap of more than a
// second (maxGapMs) between samples or goes back in time; empty: none.
// lastEnd: the end of the last journaled entry. samples: the samples counted.
// A pause's end is no sample: the ride's first values after it come when
// the rider pedals again.
inline QString firstGapOrRepeat(const QStringList& after, qint64 lastEnd, int& samples,
                                qint64 maxGapMs = 1000) {
  samples = 0;
  for (const QString& entry : after) {
    const qint64 from = entry.section('|', 0, 0).toLongLong();
    const qint64 to = entry.section('|', 1, 1).toLongLong();
    if (from < lastEnd) return "goes back: " + entry;
    if (entry.section('|', 5, 5) == "V" && entry.section('|', 6, 6) != "PauseEnd") {
      if (samples > 0 && from - lastEnd > maxGapMs) return "gap before " + entry;
      ++samples;
    }
    lastEnd = std::max(lastEnd, to);
  }
  return {};
}
