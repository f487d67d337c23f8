#pragma once
// Workouts the editor tests build: sequences of legs given by duration,
// each leg's comment naming it, so a test can follow legs by name.

#include "model/workout/exercise.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>

struct TTestSeq {
  std::initializer_list<std::pair<const char*, int>> legs;  // name, seconds
  int loops = 1;
  bool skipFirst = false;
  bool skipLast = false;
};

inline std::unique_ptr<TExercise> editorTestWorkout(std::initializer_list<TTestSeq> sequences) {
  auto exercise = std::make_unique<TExercise>();
  exercise->ratioExercise = true;
  for (const TTestSeq& s : sequences) {
    TSequence* seq = exercise->addSequence();
    seq->loops = s.loops;
    seq->skipFirstLeg = s.skipFirst;
    seq->skipLastLeg = s.skipLast;
    for (const auto& [name, seconds] : s.legs) {
      TLeg* leg = seq->addLeg();
      leg->comment = name;
      leg->duration = seconds;
      leg->levelRatio = 60;
    }
  }
  return exercise;
}

// The legs' names per sequence: "A B|C".
inline QString editorTestNames(const TExercise& exercise) {
  QStringList sequences;
  for (const auto& seq : exercise.sequenceList) {
    QStringList legs;
    for (const auto& leg : seq->legList) legs << leg->comment;
    sequences << legs.join(' ');
  }
  return sequences.join('|');
}
