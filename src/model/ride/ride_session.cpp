// Run control of a ride: start, tick, pause, resume, laps and stop, with
// the durations, pause marks, journal hooks and trainer commands.
// Trainer commands are sent after the training's lock is released, so a
// trainer that waits for its write queue never blocks recording.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/ride/ride_session.h"
#include "model/training/crash_journal.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training_fold.h"
#include "model/training/training_time.h"

#include <algorithm>

namespace {

// Times are counted in days here, so a second is 1/86400 and can be added straight to now().
constexpr double kOneSecond = 1.0 / 86400.0;

QString dateText(TDateTime value, const TTraining& training) {
  return TStringUtils::myDatetimeToStr(value, training.myFormatSettings);
}

}  // namespace

// Ticks are set up first and the ride is marked started last, after the trainer has its first
// targets. A ride restored from a crash gets no trainer command here; resume() with fromCrash
// starts the trainer instead.
void TRideSession::start(TDateTime startedAt, bool fromCrash) {
  training_.startTicks(startedAt, fromCrash);
  if (!fromCrash && trainer != nullptr && training_.currentLap != nullptr) {
    const TLap& lapNow = *training_.currentLap;
    if (trainer->isRunning()) {
      // No start() is sent in this branch, as prestart() works under the same isRunning()
      // condition and sends it itself. With GPX parts the lap's watt target is held back and only
      // the resistance goes out.
      if (!training_.containsGPXParts) sendWatt(*trainer, lapNow.targetWatt);
      // The trainer takes ten times the lap's figure, so a target of 3 is sent as 30. The values
      // saved by pause() are already on that scale and go back unscaled.
      trainer->setResistance(lapNow.targetResistance * 10, true, false);
      training_.nextWattCheck = now() + kTenSeconds;
    } else {
      trainer->start();
      if (lapNow.wattMode) {
        if (trainer->useLevelResistanceERG() && trainer->inWattMode())
          trainer->calcLevelResistanceForWatt(lapNow.targetWatt);
        sendWatt(*trainer, lapNow.targetWatt, training_.forceSimMode);
        if (training_.forceSimMode) trainer->setResistance(0, true, true);
        training_.nextWattCheck = now() + kTenSeconds;
      } else if (lapNow.targetResistance >= -98) {
        // A target of -98 still passes, as -980. From -99 down the lap sends no resistance and
        // leaves nextWattCheck as it was.
        trainer->setResistance(lapNow.targetResistance * 10, true, false);
        training_.nextWattCheck = now() + kTenSeconds;
      }
    }
  }
  training_.markStarted();
}

// Returns false and changes nothing unless a running trainer and a current lap exist. The GPX flag
// is stored for start() and resume(), which decide by it whether watts are sent.
bool TRideSession::prestart(bool containsGPX) {
  if (trainer == nullptr || !trainer->isRunning() || training_.currentLap == nullptr) return false;
  training_.containsGPXParts = containsGPX;
  trainer->start();
  if (!containsGPX) sendWatt(*trainer, training_.currentLap->targetWatt, training_.forceSimMode);
  trainer->setResistance(training_.currentLap->targetResistance * 10, true, false);
  training_.nextWattCheck = now() + kTenSeconds;
  mlog::info("Prestart for treadmill " + dateText(now(), training_));
  return true;
}

void TRideSession::tick() { training_.tickAt(now()); }

// Works in three steps: book the ride up to now under the lock, save and zero the trainer's load
// without it, then take the lock again to set isPause. The flag therefore turns true only after
// the trainer has been told to pause.
void TRideSession::pause(std::unique_ptr<TWorkoutInfo> workoutInfo) {
  {
    TTrainingGuard guard(training_.mutex());
    const TDateTime time = now();
    mlog::info("Pause training at " + dateText(time, training_));
    // The pause start lies one past the entry time: at entry 60000 the mark is 60001. resume()
    // sets its end mark without such an offset.
    if (training_.currentLap != nullptr)
      training_.currentLap->trainingValueList->addPauseStart(training_.entryTime(time) + 1);
    const qint64 d = training_.advanceTick(time);
    if (training_.powerAllValueList != nullptr) training_.powerAllValueList->addAllValues(-1, time);
    // The first argument is net time, the second gross. The stretch up to the pause was ridden, so
    // it counts in both.
    training_.addDurations(d, d);
    training_.cumulateDistance(true, time);
    training_.combineValues(true, 3);
    if (!training_.crashFilename.isEmpty()) training_.appendToCrashFile(workoutInfo.get());
  }
  if (trainer != nullptr) {
    if (trainer->isRunning()) {
      // Both values must be read before the zero watt command, because resume() sends them back.
      training_.resistanceBeforePause = trainer->currentResistance();
      training_.wattBeforePause = trainer->currentWatt();
      sendWatt(*trainer, 0);
    } else if (trainer->inWattMode()) {
      // This is -99 on the tenfold scale, below the limit start() accepts. When resume() restores
      // by watts it doesn't read this value.
      training_.resistanceBeforePause = -990;
      training_.wattBeforePause = trainer->currentWatt();
      trainer->setLevelResistance(0);
      sendWatt(*trainer, 0);
    } else {
      training_.resistanceBeforePause = trainer->currentResistance();
      if (training_.forceSimMode) {
        training_.wattBeforePause = trainer->currentWatt();
        trainer->setCurrentWatt(0);
      } else {
        // A negative watt value tells resume() to restore the resistance alone and to leave
        // currentWatt untouched.
        training_.wattBeforePause = -1;
      }
      trainer->setResistance(0, true, training_.forceSimMode);
    }
    trainer->pause();
  } else {
    training_.wattBeforePause = training_.currentWatt;
  }
  TTrainingGuard guard(training_.mutex());
  training_.isPause = true;
}

void TRideSession::resume(std::unique_ptr<TWorkoutInfo> workoutInfo, bool fromCrash) {
  qint32 t = 0;
  {
    TTrainingGuard guard(training_.mutex());
    const TDateTime time = now();
    mlog::info("Resume training at " + dateText(time, training_));
    t = training_.entryTime(time);
    if (training_.currentLap != nullptr) training_.currentLap->trainingValueList->addPauseEnd(t);
    const qint64 d = training_.advanceTick(time);
    training_.combineValues(true, 2);
    if (!training_.crashFilename.isEmpty()) training_.appendToCrashFile(workoutInfo.get());
    // The paused stretch adds to gross time only: after a pause of 30000, net grows by 0 and gross
    // by 30000.
    training_.addDurations(0, d);
  }
  if (trainer != nullptr) {
    if (!trainer->isRunning()) {
      if (fromCrash)
        trainer->start();
      else
        trainer->resume();
    }
    if (fromCrash) {
      // After a crash no saved load is sent from here; the next watt check is merely due after one
      // second instead of the usual delay.
      training_.nextWattCheck = now() + kOneSecond;
    } else {
      bool powerSent = true;
      if (trainer->isRunning()) {
        powerSent = !training_.containsGPXParts;
        if (powerSent) sendWatt(*trainer, training_.wattBeforePause, training_.forceSimMode);
        trainer->setResistance(training_.resistanceBeforePause, true, training_.forceSimMode);
      } else if (training_.wattBeforePause < 0 || training_.forceSimMode) {
        powerSent = training_.forceSimMode;
        if (powerSent) trainer->setCurrentWatt(training_.wattBeforePause);
        trainer->setResistance(training_.resistanceBeforePause, true, training_.forceSimMode);
      } else {
        if (trainer->useLevelResistanceERG())
          trainer->calcLevelResistanceForWatt(training_.wattBeforePause);
        sendWatt(*trainer, training_.wattBeforePause, training_.forceSimMode);
      }
      // The power the trainer has now is the one later changes start from.
      if (powerSent && training_.wattBeforePause >= 0) {
        // The lock covers just this write and is released at the end of the block, before the
        // function takes it again below.
        TTrainingGuard guard(training_.mutex());
        training_.currentWatt = training_.wattBeforePause;
      }
      training_.nextWattCheck = now() + kTenSeconds;
    }
  }
  TTrainingGuard guard(training_.mutex());
  if (training_.powerDevice != nullptr) {
    training_.powerDevice->setLastSpeedTimeExt(training_.lastTick);
    if (training_.currentLap != nullptr) {
      TTrainingValueList& list = *training_.currentLap->trainingValueList;
      // All three marks move to the resume time, so the distance window opens there and doesn't
      // reach back into the pause.
      list.lastStoredMilliseconds = list.millisecondsDistanceStart = list.millisecondsDistanceEnd =
          t;
    }
  }
  training_.isPause = false;
}

// Runs entirely under the lock and sends the trainer nothing. False means no new lap, yet once
// past the first check the tick and durations have already advanced.
bool TRideSession::lap(bool force, std::unique_ptr<TWorkoutInfo> /*workoutInfo*/) {
  TTrainingGuard guard(training_.mutex());
  if (!training_.isStarted || training_.currentLap == nullptr) return false;
  const TDateTime time = now();
  const qint64 d = training_.advanceTick(time);
  training_.durationBrutto += d;
  // The lap gets one less than the ride: a step of 1000 adds 999 here. This matches the distance
  // below, which is closed one millisecond before the boundary.
  training_.currentLap->durationBrutto += d - 1;
  if (!training_.isPause) {
    training_.durationNetto += d;
    training_.currentLap->durationNetto += d - 1;
  }
  // A lap of exactly 1000 is still refused and simply goes on; 1001 passes, and force skips the
  // test.
  if (training_.currentLap->durationBrutto <= 1000 && !force) {
    mlog::info("Adjust old lap");
    return false;
  }
  mlog::info("Start new lap");
  training_.cumulateDistance(true, TTrainingTime::addMs(time, -1));
  // Offset of the last speed time from the ride's start, 0 without a device or a speed time. A
  // start at 1000 and a speed time at 301000 give 300000.
  const qint32 w =
      training_.powerDevice != nullptr && training_.powerDevice->lastSpeedTimeExt() > 0
          ? qint32(std::llabs(training_.utcOf(training_.powerDevice->lastSpeedTimeExt()) -
                              training_.startedUtc()))
          : 0;
  // The pointer survives the push_back, since the list holds smart pointers and growing it doesn't
  // move the laps themselves.
  TLap* previous = training_.currentLap;
  training_.lapList.push_back(std::make_unique<TLap>(w, training_.entryTime(time)));
  training_.currentLap = training_.lapList.back().get();
  // The old lap is named explicitly because currentLap already points to the new one. Its values
  // are folded before the new list copies its last stored time.
  TTrainingFold::combineValues(*previous->trainingValueList, true, training_.gpxValueListList.get(),
                               training_.myFormatSettings, 1);
  const TTrainingValueList& before = *previous->trainingValueList;
  TTrainingValueList& fresh = *training_.currentLap->trainingValueList;
  fresh.lastStoredMilliseconds = before.lastStoredMilliseconds;
  // Without a power device's speed time the distance window would start at
  // the ride's start, and the new lap's first sample would get only a
  // sliver of the distance ridden since the last one: it starts where the
  // previous lap shared out its last distance.
  if (w <= 0)
    fresh.millisecondsDistanceStart = fresh.millisecondsDistanceEnd =
        std::max(before.millisecondsDistanceEnd, before.lastStoredMilliseconds);
  // The new lap is already counted here, so with three laps there must be three parts. Only a
  // newest part still holding a single value is moved to the last tick; a longer one keeps its
  // times.
  if (training_.gpxValueListList != nullptr &&
      training_.gpxValueListList->size() == training_.lapList.size() &&
      training_.gpxValueListList->back()->size() == 1) {
    TTrainingGPXValueList& part = *training_.gpxValueListList->back();
    part.startTime = part.front()->time = training_.lastTick;
  }
  return true;
}

void TRideSession::stop(std::unique_ptr<TWorkoutInfo> workoutInfo) {
  {
    TTrainingGuard guard(training_.mutex());
    training_.ended = now();
    // A crashed ride skips this last booking, so its durations and distance stay as they are.
    if (!training_.isCrashed) {
      const qint64 d = training_.advanceTick(training_.ended);
      // Stopping during a pause adds the remaining stretch to gross time only.
      training_.addDurations(training_.isPause ? 0 : d, d);
      training_.cumulateDistance(true, training_.ended);
      training_.combineValues(true, 4);
    }
    if (!training_.crashFilename.isEmpty()) {
      // The last state has to be appended before the crash file is stopped.
      training_.appendToCrashFile(workoutInfo.get());
      training_.stopCrashFile();
    }
  }
  if (trainer != nullptr) {
    // The load is taken off first, then the trainer is stopped and reset, all outside the lock.
    sendWatt(*trainer, 0);
    if (trainer->isRunning()) trainer->setResistance(0, true, false);
    trainer->stop();
    trainer->reset();
  }
  TTrainingGuard guard(training_.mutex());
  training_.isStopped = true;
  training_.isStarted = false;
  training_.isPause = false;
  // A ride stopped while paused still has the start mark set by pause(), with no end mark from
  // resume().
  training_.removeTrailingPauseEntries();
  mlog::info("Stopped training at " + dateText(training_.ended, training_) + " " +
             TStringUtils::BoolToStr(training_.isStarted));
}
