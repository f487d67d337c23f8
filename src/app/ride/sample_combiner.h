#pragma once
// Sample combining: after each sensor value of a running ride the riders'
// trainings fold the raw values received since the last run into samples,
// at most once per trainingRefresh ms; best powers are recomputed every 3
// minutes and the crash journal is appended at most once a minute.
//
// Threads: combineTrainingValues runs on the thread that processed the
// sensor value (the Bluetooth service thread); the main thread hands over
// the trainings being recorded, the journal switch and the ride's position
// (sync after each clock step). Everything here is guarded by one lock, and
// each fold runs under its training's own lock; a training handed over is
// not freed before setRecording(rider, nullptr) has returned.

#include "foundation/date_time.h"
#include "model/training/crash_journal.h"

#include <QString>

#include <array>
#include <functional>
#include <mutex>
#include <vector>

class TTraining;

// The best-power windows (ms) recomputed during a ride, by the workout's code.
std::vector<int> bestPowerWindows(const QString& exerciseCode);

class TSampleCombiner {
public:
  explicit TSampleCombiner(std::function<TDateTime()> now) : now(std::move(now)) {}

  // ---- main thread -------------------------------------------------------------------------
  void setRecording(int rider, TTraining* training);
  // The ride's journal switch and next write time (taken when the journal
  // starts), the combining period, the position for journal records and
  // whether the ride clock runs.
  void sync(bool doWriteCrashFile, TDateTime nextCrashFileWrite, int trainingRefresh,
            const TWorkoutInfo& position, bool clockRuns);
  TDateTime lastTrainingValueCombinationX() const;
  // The next fold is timed from when (after a pause or a lap).
  void restartPeriod(TDateTime when);
  // The training tab is to be redrawn (cleared by the call).
  bool takeTrainingRefresh();

  // ---- the sensor thread -------------------------------------------------------------------
  // True when a rider's training made samples.
  bool combineTrainingValues(bool force, TDateTime time);

private:
  void bestPowers(TTraining& training, TDateTime time);

  std::function<TDateTime()> now;
  mutable std::mutex mutex;
  std::array<TTraining*, 2> recording{nullptr, nullptr};
  bool doWriteCrashFile = false;
  TDateTime nextCrashFileWrite = 0;
  int trainingRefresh = 5000;
  TWorkoutInfo position;
  bool clockRuns = false;
  TDateTime lastCombinationX = 0;
  bool doTrainingRefresh = false;
};
