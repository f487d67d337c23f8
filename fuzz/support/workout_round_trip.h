#pragma once
// What the program does with a workout after reading or importing it: the
// library and the ride screen walk it, the editor saves it, the library
// reads the file again. The harnesses of the workout readers share it.

#include "fuzz_harness.h"
#include "model/workout/exercise_list.h"

#include <QStringList>

#include <exception>

// The library's and the ride screen's look at a workout.
inline void walkWorkout(TExercise& exercise) {
  const TLegRefs legs = exercise.getAllLegs();
  for (const TLeg* leg : legs)
    if (leg->duration < 0) fuzzFinding(QString("a leg of %1 s is ridden").arg(leg->duration));
  exercise.getDuration();
  exercise.getDurationExt();
  exercise.getMaxWatt(250, 900, 400);
  exercise.getMaxBPM(190);
  exercise.getMaxRPM();
  exercise.getMaxLevelRatio();
  exercise.toDebugString();
}

inline QStringList linesOf(const TExercise& exercise, const TFuzzRun& run) {
  return exercise.exerciseLines(run.appPath(), run.dataRoot(), QString(), QString());
}

// The workouts of a file as the library reads them; a read that fails is a
// finding (the file was written by the program itself).
inline void readBack(TExerciseList& list, const QString& file, const TFuzzRun& run,
                     const QString& what) {
  try {
    if (!list.read(file, "EN", run.appPath(), run.dataRoot(), QString(), QString(), "All"))
      fuzzFinding(what + ": the saved file reads as empty");
  } catch (const std::exception& e) {
    fuzzFinding(what + ": the saved file cannot be read again: " + QString::fromUtf8(e.what()));
  }
}

// Saves exercise into its file and reads the file again: the workout
// must read back as saved, and the file's other workouts as they were.
inline void saveAndReadBack(TExercise& exercise, const TFuzzRun& run,
                            const QList<QStringList>& othersBefore = {}) {
  try {
    exercise.saveAs(run.appPath(), run.dataRoot(), QString(), QString());
  } catch (const std::exception&) {
    return;  // a refused save reports itself and writes nothing
  }
  const QStringList saved = linesOf(exercise, run);
  TExerciseList back;
  readBack(back, exercise.filename, run, "after saving " + exercise.name);
  const TExercise* again = nullptr;
  for (int i = 0; i < back.count(); ++i)
    if (back[i]->nrInFile == exercise.nrInFile) again = back[i];
  if (!again) fuzzFinding("the saved workout is missing from its file");
  fuzzExpectEqual(saved, linesOf(*again, run), "a saved workout reads back different");
  for (qsizetype i = 0; i < othersBefore.size(); ++i) {
    if (i == exercise.nrInFile || othersBefore[i].isEmpty()) continue;
    const TExercise* other = nullptr;
    for (int j = 0; j < back.count(); ++j)
      if (back[j]->nrInFile == i) other = back[j];
    if (!other) fuzzFinding(QString("saving one workout lost workout %1 of the file").arg(i));
    fuzzExpectEqual(othersBefore[i], linesOf(*other, run),
                    QString("saving one workout changed workout %1 of the file").arg(i));
  }
}
