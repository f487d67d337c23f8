// Run control of a training: start, tick, pause, resume, laps and stop,
// with the durations, pause marks, journal hooks and trainer commands.
// Trainer commands are sent after the training's lock is released, so a
// trainer that waits for its write queue never blocks recording.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/crash_journal.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_fold.h"
#include "model/training/training_time.h"

namespace {

// TDateTime counts in days, so seconds are divided by the 86400 of a day before they are added to
// a time.
constexpr double kTenSeconds = 10.0 / 86400.0;
constexpr double kOneSecond = 1.0 / 86400.0;

QString dateText(TDateTime value, const TTraining& training) {
  return TStringUtils::myDatetimeToStr(value, training.myFormatSettings);
}

// setWatt with the flags every run-control call uses.
void sendWatt(ITrainingTrainer& trainer, qint32 watt, bool forceSim = false) {
  trainer.setWatt(watt, true, false, false, false, forceSim);
}

// Callers pass a netto of 0 for time spent paused. The ride's totals grow even when there is no
// current lap. The caller holds the lock.
void addDurations(TTraining& training, qint64 netto, qint64 brutto) {
  training.durationNetto += netto;
  training.durationBrutto += brutto;
  if (training.currentLap != nullptr) {
    training.currentLap->durationNetto += netto;
    training.currentLap->durationBrutto += brutto;
  }
}

// The end of an entry: its group end, or its time when it has none.
qint32 entryEnd(const TTrainingValue& value) {
  return value.millisecondsEnd != 0 ? value.millisecondsEnd : value.milliseconds;
}

}  // namespace

// Works in three steps: clocks under the lock, trainer commands without it, then the state flags
// under the lock again. isStarted therefore turns true only after the trainer has its commands.
// After a crash the trainer is left alone here, and resume starts it.
void TTraining::start(TDateTime startedAt, bool fromCrash) {
  {
    TTrainingGuard guard(mutex_);
    lastTick = now();
    // The UTC value is stored together with the local time it was worked out for, so the two must
    // be changed as a pair.
    lastTickUtcMs_ = TTrainingTime::utcMs(lastTick, utcClock());
    lastTickUtcFor_ = lastTick;
    started = startedAt > 0 ? startedAt : lastTick;
    if (startedAt <= 0) {
      startedUtcMs_ = lastTickUtcMs_;
      startedUtcFor_ = started;
    }
    // Only a route consisting of a single part with a single point takes the start time; a longer
    // one keeps its own times.
    if (gpxValueListList != nullptr && gpxValueListList->size() == 1 &&
        gpxValueListList->front()->size() == 1) {
      TTrainingGPXValueList& part = *gpxValueListList->front();
      part.startTime = part.lastTime = part.front()->time = lastTick;
    }
    if (!fromCrash && powerDevice != nullptr) powerDevice->setLastSpeedTimeExt(lastTick);
  }
  if (!fromCrash && trainer != nullptr && currentLap != nullptr) {
    const TLap& lapNow = *currentLap;
    if (trainer->isRunning()) {
      if (!containsGPXParts) sendWatt(*trainer, lapNow.targetWatt);
      // The lap's target is sent multiplied by ten, so a target of 5 goes out as 50.
      trainer->setResistance(lapNow.targetResistance * 10, true, false);
      nextWattCheck = now() + kTenSeconds;
    } else {
      trainer->start();
      if (lapNow.wattMode) {
        // The level for the target power is worked out before the power itself is sent, as in
        // resume.
        if (trainer->useLevelResistanceERG() && trainer->inWattMode())
          trainer->calcLevelResistanceForWatt(lapNow.targetWatt);
        sendWatt(*trainer, lapNow.targetWatt, forceSimMode);
        if (forceSimMode) trainer->setResistance(0, true, true);
        // A target below -98 stands for no resistance at all: nothing is sent and nextWattCheck
        // stays as it was.
        nextWattCheck = now() + kTenSeconds;
      } else if (lapNow.targetResistance >= -98) {
        trainer->setResistance(lapNow.targetResistance * 10, true, false);
        nextWattCheck = now() + kTenSeconds;
      }
    }
  }
  TTrainingGuard guard(mutex_);
  isStarted = true;
  isPause = false;
  mlog::info("Start training at " + dateText(lastTick, *this) + " " +
             TStringUtils::BoolToStr(isStarted));
}

// Applies to a running trainer with a current lap; otherwise nothing is sent and the result is
// false. containsGPXParts is stored first because start and resume read it to decide whether they
// may send the lap's power.
bool TTraining::prestart(bool containsGPX) {
  if (trainer == nullptr || !trainer->isRunning() || currentLap == nullptr) return false;
  containsGPXParts = containsGPX;
  trainer->start();
  if (!containsGPX) sendWatt(*trainer, currentLap->targetWatt, forceSimMode);
  trainer->setResistance(currentLap->targetResistance * 10, true, false);
  nextWattCheck = now() + kTenSeconds;
  mlog::info("Prestart for treadmill " + dateText(now(), *this));
  return true;
}

void TTraining::tick() {
  TTrainingGuard guard(mutex_);
  const TDateTime time = now();
  const qint64 d = advanceTick(time);
  // A tick of 1000 ms during a pause adds 1000 to the gross durations and 0 to the net ones.
  addDurations(*this, isPause ? 0 : d, d);
  cumulateDistance(false, time);
}

void TTraining::pause(std::unique_ptr<TWorkoutInfo> workoutInfo) {
  {
    TTrainingGuard guard(mutex_);
    const TDateTime time = now();
    mlog::info("Pause training at " + dateText(time, *this));
    // The mark is placed one millisecond after the current time, behind an entry recorded at this
    // very moment.
    if (currentLap != nullptr) currentLap->trainingValueList->addPauseStart(entryTime(time) + 1);
    const qint64 d = advanceTick(time);
    // addWatt passes no negative values to this list, so -1 is distinct from a reading and marks
    // the break.
    if (powerAllValueList != nullptr) powerAllValueList->addAllValues(-1, time);
    // The time since the last tick was still ridden, so it counts as net and gross.
    addDurations(*this, d, d);
    // Pending distance is folded in first, then the entries are closed, and only then is the
    // journal written, so that it receives the finished state.
    cumulateDistance(true, time);
    combineValues(true, 3);
    if (!crashFilename.isEmpty()) appendToCrashFile(workoutInfo.get());
  }
  if (trainer != nullptr) {
    if (trainer->isRunning()) {
      // The current values must be read before the zeros are sent, since resume restores them from
      // here.
      resistanceBeforePause = trainer->currentResistance();
      wattBeforePause = trainer->currentWatt();
      sendWatt(*trainer, 0);
    } else if (trainer->inWattMode()) {
      resistanceBeforePause = -990;
      wattBeforePause = trainer->currentWatt();
      trainer->setLevelResistance(0);
      sendWatt(*trainer, 0);
    } else {
      resistanceBeforePause = trainer->currentResistance();
      if (forceSimMode) {
        wattBeforePause = trainer->currentWatt();
        trainer->setCurrentWatt(0);
      } else {
        // A negative power tells resume to bring back the resistance instead of a power target.
        wattBeforePause = -1;
      }
      trainer->setResistance(0, true, forceSimMode);
    }
    trainer->pause();
  } else {
    wattBeforePause = currentWatt;
  }
  // The flag is set after the trainer commands, so readings that arrive in the meantime still
  // count as ridden.
  TTrainingGuard guard(mutex_);
  isPause = true;
}

// Mirrors pause: the marks and durations come first under the lock, then the trainer gets its
// earlier load back unlocked, and the pause flag falls last. Until then new readings are still
// stored as paused.
void TTraining::resume(std::unique_ptr<TWorkoutInfo> workoutInfo, bool fromCrash) {
  qint32 t = 0;
  {
    TTrainingGuard guard(mutex_);
    const TDateTime time = now();
    mlog::info("Resume training at " + dateText(time, *this));
    t = entryTime(time);
    if (currentLap != nullptr) currentLap->trainingValueList->addPauseEnd(t);
    const qint64 d = advanceTick(time);
    combineValues(true, 2);
    if (!crashFilename.isEmpty()) appendToCrashFile(workoutInfo.get());
    // The time since the last tick belongs to the pause, so it goes into the gross durations
    // alone.
    addDurations(*this, 0, d);
  }
  if (trainer != nullptr) {
    if (!trainer->isRunning()) {
      if (fromCrash)
        trainer->start();
      else
        trainer->resume();
    }
    // After a crash no earlier load is sent; nextWattCheck is set one second ahead instead of ten.
    if (fromCrash) {
      nextWattCheck = now() + kOneSecond;
    } else {
      if (trainer->isRunning()) {
        if (!containsGPXParts) sendWatt(*trainer, wattBeforePause, forceSimMode);
        trainer->setResistance(resistanceBeforePause, true, forceSimMode);
      } else if (wattBeforePause < 0 || forceSimMode) {
        if (forceSimMode) trainer->setCurrentWatt(wattBeforePause);
        trainer->setResistance(resistanceBeforePause, true, forceSimMode);
      } else {
        if (trainer->useLevelResistanceERG()) trainer->calcLevelResistanceForWatt(wattBeforePause);
        sendWatt(*trainer, wattBeforePause, forceSimMode);
      }
      nextWattCheck = now() + kTenSeconds;
    }
  }
  TTrainingGuard guard(mutex_);
  if (powerDevice != nullptr) {
    // Without this, addDistanceFromLastSpeed would measure from before the pause and turn the
    // standstill into distance. The list's distance times move to the resume point for the same
    // stretch.
    powerDevice->setLastSpeedTimeExt(lastTick);
    if (currentLap != nullptr) {
      TTrainingValueList& list = *currentLap->trainingValueList;
      list.lastStoredMilliseconds = list.millisecondsDistanceStart =
          list.millisecondsDistanceEnd = t;
    }
  }
  isPause = false;
}

// Returns false when the training is not started, has no lap, or the current lap is too short and
// force is not set.
bool TTraining::lap(bool force, std::unique_ptr<TWorkoutInfo> /*workoutInfo*/) {
  TTrainingGuard guard(mutex_);
  if (!isStarted || currentLap == nullptr) return false;
  const TDateTime time = now();
  const qint64 d = advanceTick(time);
  durationBrutto += d;
  // The old lap ends one millisecond before the new one begins: with d at 400 the ride gains 400
  // and the lap 399.
  currentLap->durationBrutto += d - 1;
  if (!isPause) {
    durationNetto += d;
    currentLap->durationNetto += d - 1;
  }
  // A refused lap keeps the time just added and simply runs on. A gross duration of 1000 ms is
  // refused, 1001 ms is accepted.
  if (currentLap->durationBrutto <= 1000 && !force) {
    mlog::info("Adjust old lap");
    return false;
  }
  mlog::info("Start new lap");
  // Has to run while currentLap is still the old lap, with a time just before the new lap's start.
  cumulateDistance(true, TTrainingTime::addMs(time, -1));
  // Milliseconds from the start of the ride to the last speed sample, or 0 when there is no
  // sample.
  const qint32 w =
      powerDevice != nullptr && powerDevice->lastSpeedTimeExt() > 0
          ? qint32(std::llabs(utcOf(powerDevice->lastSpeedTimeExt()) - startedUtc()))
          : 0;
  // The list owns the laps through pointers, so this one stays valid when the list grows.
  TLap* previous = currentLap;
  lapList.push_back(std::make_unique<TLap>(w, entryTime(time)));
  currentLap = lapList.back().get();
  // The old lap's list is named explicitly because currentLap already points to the new lap. The
  // fold comes before its last stored time is carried over below.
  TTrainingFold::combineValues(*previous->trainingValueList, true, gpxValueListList.get(),
                               myFormatSettings, 1);
  currentLap->trainingValueList->lastStoredMilliseconds =
      previous->trainingValueList->lastStoredMilliseconds;
  if (gpxValueListList != nullptr && gpxValueListList->size() == lapList.size() &&
      gpxValueListList->back()->size() == 1) {
    TTrainingGPXValueList& part = *gpxValueListList->back();
    part.startTime = part.front()->time = lastTick;
  }
  return true;
}

void TTraining::stop(std::unique_ptr<TWorkoutInfo> workoutInfo) {
  {
    TTrainingGuard guard(mutex_);
    ended = now();
    // A crashed training gets no further time or distance, since the span since its last tick was
    // not recorded.
    if (!isCrashed) {
      const qint64 d = advanceTick(ended);
      addDurations(*this, isPause ? 0 : d, d);
      cumulateDistance(true, ended);
      combineValues(true, 4);
    }
    if (!crashFilename.isEmpty()) {
      appendToCrashFile(workoutInfo.get());
      stopCrashFile();
    }
  }
  if (trainer != nullptr) {
    sendWatt(*trainer, 0);
    if (trainer->isRunning()) trainer->setResistance(0, true, false);
    trainer->stop();
    trainer->reset();
  }
  TTrainingGuard guard(mutex_);
  isStopped = true;
  isStarted = false;
  isPause = false;
  removeTrailingPauseEntries();
  mlog::info("Stopped training at " + dateText(ended, *this) + " " +
             TStringUtils::BoolToStr(isStarted));
}

// A pause at the very end of a ride is no part of it: its marks go, and the
// gross durations lose the time they covered.
void TTraining::removeTrailingPauseEntries() {
  if (currentLap == nullptr) return;
  TTrainingValueList& list = *currentLap->trainingValueList;
  // At least one entry remains, and an empty slot or an entry outside a pause ends the loop.
  while (list.size() > 1 && list.back() && list.back()->isPause) {
    const TTrainingValue* before = list[list.size() - 2].get();
    // The span runs from the end of the previous entry to the end of the mark: a mark ending at
    // 65000 after an entry ending at 60000 takes 5000 ms off. Net durations are untouched, as they
    // did not grow during the pause.
    const qint64 span = entryEnd(*list.back()) - (before != nullptr ? entryEnd(*before) : 0);
    durationBrutto -= span;
    currentLap->durationBrutto -= span;
    list.pop_back();
  }
}
