/*
 * Folds both riders' raw values in one pass and follows each fold that made samples with that
 * training's best powers. The combiner's lock is taken first and a training's lock only inside it,
 * so calling in here while holding a training's lock could deadlock. A pass leaves a redraw flag
 * that takeTrainingRefresh hands out once.
 */
#include "app/ride/sample_combiner.h"
#include "app/ride/ride_timing.h"

#include "foundation/mlog.h"
#include "model/training/training.h"

#include <cmath>

namespace {

using ride_timing::kMsPerDay;

constexpr double kJournalPeriod = 60000 / kMsPerDay;
constexpr double kBestPowerPeriod = 180000 / kMsPerDay;

}  // namespace

void TSampleCombiner::setRecording(int rider, TTraining* training) {
  std::lock_guard lock(mutex);
  recording[size_t(rider)] = training;
  // The period is shared, so a training handed over for one rider restarts the wait for both.
  if (training) lastCombinationX = now();
}

void TSampleCombiner::sync(bool doWrite, TDateTime nextWrite, int refresh,
                           const TWorkoutInfo& info, bool clock) {
  std::lock_guard lock(mutex);
  // Once the journal runs, its next write is kept here.
  if (doWrite && !doWriteCrashFile) nextCrashFileWrite = nextWrite;
  // Set after the test above, which needs the old value to see the journal being switched on.
  doWriteCrashFile = doWrite;
  trainingRefresh = refresh;
  position = info;
  clockRuns = clock;
}

TDateTime TSampleCombiner::lastTrainingValueCombinationX() const {
  std::lock_guard lock(mutex);
  return lastCombinationX;
}

void TSampleCombiner::restartPeriod(TDateTime when) {
  std::lock_guard lock(mutex);
  lastCombinationX = when;
}

bool TSampleCombiner::takeTrainingRefresh() {
  std::lock_guard lock(mutex);
  const bool refresh = doTrainingRefresh;
  doTrainingRefresh = false;
  return refresh;
}

bool TSampleCombiner::combineTrainingValues(bool force, TDateTime time) {
  std::lock_guard lock(mutex);
  bool anySet = false, anyPaused = false;
  for (TTraining* t : recording) {
    if (!t) continue;
    anySet = true;
    TTrainingGuard guard(t->mutex());
    anyPaused = anyPaused || t->isPause;
  }
  if (!anySet || !(clockRuns || anyPaused)) return false;
  // Rounding to whole milliseconds removes the noise of day fractions. With a refresh of 5000, a
  // gap of exactly 5000 still waits and 5001 goes on; force skips this wait but not the gate
  // before it.
  if (!force && std::llround((time - lastCombinationX) * kMsPerDay) <= trainingRefresh) return false;
  const TDateTime nowTime = now();
  const bool writeJournal = doWriteCrashFile && nowTime >= nextCrashFileWrite;
  // Moved on once, before the loop, so both riders' journals are written in the same pass, whether
  // or not their folds make samples.
  if (writeJournal) nextCrashFileWrite = nowTime + kJournalPeriod;
  bool made = false;
  for (int r = 0; r < 2; ++r) {
    TTraining* t = recording[size_t(r)];
    if (!t) continue;
    if (t->combineValues(false, 5 + r)) {
      made = true;
      bestPowers(*t, time);
    }
    if (writeJournal) t->appendToCrashFile(&position);
  }
  if (made) {
    doTrainingRefresh = clockRuns;
    // A pass without samples leaves this time alone, so the next value tries again without waiting
    // a new period.
    lastCombinationX = time;
  }
  return made;
}

std::vector<int> bestPowerWindows(const QString& exerciseCode) {
  if (exerciseCode == "pdt67") return {5000, 10000, 20000, 30000, 60000, 120000};
  if (exerciseCode == "pdtl5") return {180000, 300000, 480000};
  return {5000, 60000, 300000, 1200000};
}

// The best powers that matter for the workout's test, in a chain that stops
// at the first without a value.
void TSampleCombiner::bestPowers(TTraining& t, TDateTime time) {
  {
    TTrainingGuard guard(t.mutex());
    if (time < t.nextMaxWattCheck) return;
    t.inMaxWattCheck = true;
    // Moved on before the calculation, so one that throws is not tried again for three minutes.
    // The lock is released while the windows are computed; inMaxWattCheck marks that span.
    t.nextMaxWattCheck = time + kBestPowerPeriod;
  }
  try {
    for (int window : bestPowerWindows(t.exerciseCode))
      if (t.getMaxWattMin(window) <= 0) break;
  } catch (const std::exception& e) {
    mlog::error("Best powers: " + QString::fromUtf8(e.what()));
  }
  TTrainingGuard guard(t.mutex());
  t.inMaxWattCheck = false;
}
