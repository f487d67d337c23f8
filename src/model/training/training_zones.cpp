// Time in zones of a training: planned seconds from the workout's legs and
// actual seconds from the recorded samples.

#include "model/rider/rider.h"
#include "model/training/training.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <optional>

namespace {

constexpr int kRampStepSeconds = 3;

// A leg's power level as percent of the reference FTP; none when it cannot
// be converted (no reference, or a pace of 0).
std::optional<int> levelPercent(int level, bool ratioExercise, bool isRun, int referenceFTP) {
  // Tested first because the level already is a percentage: a ratio workout may come with a
  // referenceFTP of -1, which must not reach the divisions below.
  if (ratioExercise) return level;
  if (referenceFTP <= 0) return std::nullopt;
  if (isRun) {
    if (level <= 0) return std::nullopt;
    // A faster pace is a smaller number, so the quotient is turned round: a reference of 240 s/km
    // and a leg at 300 s/km give 80 %.
    return roundEven(double(referenceFTP) / level * 100.0);
  }
  return roundEven(double(level) / referenceFTP * 100.0);
}

}  // namespace

// Adds to what the tables already hold, so callers pass new or zeroed ones. Takes no lock itself;
// both callers below hold mutex_. It walks sequenceList, which is empty while the legs are
// deferred, so they must be read before.
void TTraining::addPlannedTime(const TExercise& workout, int referenceFTP) {
  if (workout.filename.isEmpty() && !workout.importedExercise) return;
  const auto addPower = [&](int level, int seconds) {
    const std::optional<int> percent =
        levelPercent(level, workout.ratioExercise, isRun, referenceFTP);
    if (percent && targetWattLevelCounterList)
      targetWattLevelCounterList->addToLevelCounter(-1, *percent, seconds, true, isRun);
  };
  for (const auto& sequence : workout.sequenceList) {
    for (int round = 0; round < sequence->loops; ++round) {
      for (const auto& leg : sequence->legList) {
        if (leg->getBPM() > 0 && targetBPMLevelCounterList)
          targetBPMLevelCounterList->addToLevelCounter(-1, leg->getBPM(), leg->duration, true,
                                                       false);
        // A negative end level marks a steady leg; an end of 0 is still a ramp.
        if (leg->levelRatioEnd < 0) {
          addPower(leg->levelRatio, leg->duration);
          continue;
        }
        // A ramp is counted in 3-s steps at the level it has reached.
        if (leg->duration <= 0) continue;
        for (int t = 0; t <= leg->duration; t += kRampStepSeconds) {
          const int level = roundEven(double(t) / leg->duration *
                                          (leg->levelRatioEnd - leg->levelRatio) +
                                      leg->levelRatio);
          // The last step gets the rest, so the steps add up to the leg: 10 s become 3, 3, 3 and
          // 1. With 9 s the loop also reaches t = 9, which adds 0 s.
          const int seconds =
              t + kRampStepSeconds < leg->duration ? kRampStepSeconds : leg->duration - t;
          addPower(level, seconds);
        }
      }
    }
  }
}

void TTraining::createTargetLevelLists(const TExercise* workout, const TRider* rider) {
  TTrainingGuard guard(mutex_);
  if (workout == nullptr) return;
  targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
  targetBPMLevelCounterList->fillWithBPMDefaults(rider);
  targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
  targetWattLevelCounterList->fillWithWattDefaults(
      rider, rider != nullptr && rider->typeStr == QLatin1String("Run"));
  // The -1 is never divided by: isRatioExercise() is true only with ratioExercise set, and
  // levelPercent then returns the level unchanged.
  const int referenceFTP =
      workout->isRatioExercise() ? -1 : (rider != nullptr ? rider->getFTP(0) : 150);
  addPlannedTime(*workout, referenceFTP);
}

void TTraining::updateTargetLevelLists(const TExercise* workout) {
  TTrainingGuard guard(mutex_);
  if (workout == nullptr || (!targetBPMLevelCounterList && !targetWattLevelCounterList)) return;
  // The tables and their actual seconds stay. Without this reset the planned time would be counted
  // twice.
  for (TLevelCounterList* table : {targetBPMLevelCounterList.get(), targetWattLevelCounterList.get()})
    if (table != nullptr)
      for (const auto& zone : *table) zone->targetSeconds = 0;
  addPlannedTime(*workout, workout->isRatioExercise() ? -1 : ftp);
}

// Credits each value with the time since the last counted value of its kind: heart rates at 1000
// and 4000 ms give 3000 ms to the second one's zone. The two clocks are separate because an entry
// may carry just one of the values, and they run on across laps.
void TTraining::fillActualSeconds() {
  TTrainingGuard guard(mutex_);
  TLevelCounterList* heartRate = targetBPMLevelCounterList.get();
  TLevelCounterList* power = targetWattLevelCounterList.get();
  if (heartRate) heartRate->resetActualSeconds();
  if (power) power->resetActualSeconds();
  qint64 lastHeartRate = 0;
  qint64 lastPower = 0;
  for (const auto& lap : lapList) {
    for (const auto& value : *lap->trainingValueList) {
      if (!value || value->isPause || value->isTarget) continue;
      const qint64 ms = value->milliseconds;
      // A sample without values (a pause end) restarts both counts.
      if (value->bpm <= 0 && value->watt <= 0 && value->rpm <= 0) {
        lastHeartRate = lastPower = ms;
        continue;
      }
      if (value->bpm > 0 && heartRate && maxBPM > 0) {
        heartRate->addToLevelCounter(value->bpm, roundEven(value->bpm * 100.0 / maxBPM),
                                     int(ms - lastHeartRate), false, false);
        lastHeartRate = ms;
      }
      if (value->watt > 0 && power && ftp > 0) {
        const int percent = isRun ? roundEven(double(ftp) / value->watt * 100.0)
                                  : roundEven(value->watt * 100.0 / ftp);
        power->addToLevelCounter(value->watt, percent, int(ms - lastPower), false, isRun);
        lastPower = ms;
      }
    }
  }
  // Up to here the zones hold milliseconds. Rounding after summing keeps the fractions: three
  // spans of 400 ms give 1 s, where each alone would round to 0.
  for (TLevelCounterList* table : {heartRate, power})
    if (table != nullptr)
      for (const auto& zone : *table) zone->actualSeconds = roundEven(zone->actualSeconds / 1000.0);
}
