// Durations, structure text, maxima and the automatic workout type.
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cmath>

namespace {

// How often a leg is ridden: the sequence's rounds, less the rounds its skip
// flags leave it out of.
qint64 legMultiplier(const TSequence& sequence, size_t index) {
  const qint64 loops = sequence.loops;
  // Needs at least one leg: for an empty list the unsigned size would wrap. The caller asks only
  // from inside its loop over the legs.
  const size_t last = sequence.legList.size() - 1;
  // A single leg is first and last at once and loses both rounds, so this case must come before
  // the two below, which take off one each.
  if (last == 0 && sequence.skipFirstLeg && sequence.skipLastLeg) return loops - 2;
  if (index == 0 && sequence.skipFirstLeg) return loops - 1;
  if (index == last && sequence.skipLastLeg) return loops - 1;
  return loops;
}

}  // namespace

qint64 TExercise::sequenceDuration(const TSequence& sequence) {
  qint64 duration = 0;
  // Legs of 60, 120 and 30 s in 3 rounds with skipLastLeg give 180 + 360 + 60 = 600 s.
  for (size_t i = 0; i < sequence.legList.size(); ++i)
    duration += qint64(sequence.legList[i]->duration) * legMultiplier(sequence, i);
  return duration;
}

int TExercise::getDuration() const {
  // Deferred legs are still in the file, so the total kept with them answers without reading it.
  if (deferredLegs) return saturated(deferredLegs->duration);
  qint64 duration = 0;
  for (const auto& sequence : sequenceList) duration += sequenceDuration(*sequence);
  return saturated(duration);
}

int TExercise::getDurationExt() const {
  qint64 duration = 0;
  // Counts one round of each sequence without its last leg; loops and skip flags play no part.
  // Writing i + 1 < size() keeps an empty list from wrapping.
  for (const auto& sequence : sequenceList)
    for (size_t i = 0; i + 1 < sequence->legList.size(); ++i)
      duration += sequence->legList[i]->duration;
  return saturated(duration);
}

void TExercise::setWorkoutStruct() {
  // Must come first: the text needs the levels of each leg, not just a total.
  readDeferredLegs();
  QString text;
  if (bpmErg)
    text = ratioExercise ? QStringLiteral("bpm-ratio") : QStringLiteral("bpm-abs");
  else
    text = ratioExercise ? QStringLiteral("ratio") : QStringLiteral("abs");
  // A steady leg of 300 s at 100 and a ramp of 60 s from 80 to 120 give "ratio;300-100;60-80-120".
  for (const TLeg* leg : getAllLegs()) {
    text += u';' + QString::number(leg->duration) + u'-' + QString::number(leg->levelRatio);
    if (leg->levelRatioEnd >= 1) text += u'-' + QString::number(leg->levelRatioEnd);
  }
  workoutStruct = text;
}

int TExercise::getMaxWatt(int ftp, int ftpS, int ftpM) const {
  // A floor for the result: with ftp 250 it is 400, so a leg at 120 % (300 W) does not show, while
  // one at 180 % raises it to 450.
  int result = ftp > 0 ? roundEven(1.6 * ftp) : 0;
  const double f = (ftp > 0 ? ftp : 100) / 100.0;
  for (const auto& sequence : sequenceList) {
    for (const auto& leg : sequence->legList) {
      if (ratioExercise) {
        result = std::max({result, roundEven(f * leg->levelRatio), roundEven(f * leg->levelRatioEnd),
                           roundEven(ftpS / 100.0 * leg->levelRatio5s),
                           roundEven(ftpM / 100.0 * leg->levelRatio1m)});
      } else {
        result = std::max({result, leg->levelRatio, leg->levelRatioEnd});
      }
    }
  }
  return result;
}

int TExercise::getMaxBPM(int maxBPM) const {
  int result = maxBPM >= 1 ? roundEven(1.1 * maxBPM) : 0;
  // Heart-rate targets are percentages of the maximum heart rate.
  const double h = (maxBPM > 0 ? maxBPM : 180) / 100.0;
  for (const auto& sequence : sequenceList) {
    for (const auto& leg : sequence->legList) {
      // A range counts with its middle: 70 to 80 % of 180 gives 75 * 1.8 = 135. Without an upper
      // bound bpmMin stands alone.
      const int bpm = leg->bpmMin >= 1 && leg->bpmMax > 0
                          ? roundEven((double(leg->bpmMin) + leg->bpmMax) / 2 * h)
                          : roundEven(h * leg->bpmMin);
      result = std::max(result, bpm);
    }
  }
  return result;
}

int TExercise::getMaxRPM() const {
  int result = 0;
  for (const auto& sequence : sequenceList)
    for (const auto& leg : sequence->legList) result = std::max(result, leg->rpm);
  return result;
}

int TExercise::getMaxLevelRatio() const {
  int result = 0;
  for (const auto& sequence : sequenceList)
    for (const auto& leg : sequence->legList)
      result = std::max({result, leg->levelRatio, leg->levelRatioEnd});
  return result;
}

void TExercise::autoSetExerciseType() {
  // The limits below are percentages, so a workout with absolute levels keeps its type.
  if (!ratioExercise) return;
  const int m = getMaxLevelRatio();
  // The highest level alone decides, however short its leg. Limits belong to the lower type: 125
  // is SPEED, 126 HIIT; a workout without legs gives 0 and so RECOM.
  if (m > 125)
    exerciseType = TExerciseType::HIIT;
  else if (m > 110)
    exerciseType = TExerciseType::SPEED;
  else if (m > 90)
    exerciseType = TExerciseType::POWER;
  else if (m > 65)
    exerciseType = TExerciseType::ENDURANCE;
  else
    exerciseType = TExerciseType::RECOM;
}
