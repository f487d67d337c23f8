#pragma once
// One rider's ride as it is being ridden: run control (start, tick, pause,
// resume, laps, stop), the trainer targets of the current leg and the
// rider's power and slope adjustments. The session drives the rider's
// trainer through its port and writes what happens into the training,
// which stays the record (laps, entries, totals, journal, files).
//
// Threads: the session is driven from the main thread; it takes the
// training's lock for every change of the record and releases it before a
// trainer command is written, so a trainer that waits for its write queue
// never blocks recording.

#include "model/ride/training_trainer_port.h"
#include "model/training/training.h"

#include <memory>

class TWorkoutInfo;

class TRideSession {
public:
  // Borrows the training; trainer may be null (no trainer connected).
  explicit TRideSession(TTraining& training, ITrainingTrainer* trainer = nullptr)
      : trainer(trainer), training_(training) {}
  TRideSession(const TRideSession&) = delete;
  TRideSession& operator=(const TRideSession&) = delete;

  TTraining& training() const { return training_; }

  ITrainingTrainer* trainer = nullptr;  // the trainer's port; not owned
  // The training's clock.
  TDateTime now() const { return training_.now(); }

  // ---- Run control ---------------------------------------------------------------------
  void start(TDateTime startedAt, bool fromCrash);
  // A treadmill starts its belt before the ride; false without one.
  bool prestart(bool containsGPX);
  void tick();
  void pause(std::unique_ptr<TWorkoutInfo> workoutInfo);
  void resume(std::unique_ptr<TWorkoutInfo> workoutInfo, bool fromCrash);
  bool lap(bool force, std::unique_ptr<TWorkoutInfo> workoutInfo);
  void stop(std::unique_ptr<TWorkoutInfo> workoutInfo);

  // ---- Targets and adjustments -----------------------------------------------------------
  void setTargets(int targetBPM, int targetWatt, int targetWattEnd, int targetResistance,
                  int targetRPM, int durationPlanned, int distanceTarget, bool wattMode,
                  bool wontSentWatt, std::unique_ptr<TWorkoutInfo> workoutInfo);
  void changeWatt(int addWatt, bool setNextWattCheck, bool recalcLevelResistance);
  void setWatt(int newWatt);
  // The power a paused training resumes with (a ramp moved on meanwhile).
  void setResumeWatt(int watt);
  void changeResistance(int addResistance);
  void changeWattRatio(int addWattRatio, bool myWattRatioInPercent);
  void changeGpxRatio(int addGpxRatio);
  int getCurrentWattExt() const;
  int getCurrentWattDiff() const;
  int getCurrentWattDiffRatio() const;
  bool renewWatt();
  bool checkTargetCurrentDiffInWattForWrongGear();
  int getDiffInPercent();

private:
  // The next check of the trainer's power follows this long after (days).
  static constexpr double kTenSeconds = 10.0 / 86400.0;

  // A power target as every run-control and target step sends it.
  static void sendWatt(ITrainingTrainer& trainer, qint32 watt, bool forceSim = false) {
    trainer.setWatt(watt, true, false, false, false, forceSim);
  }

  TTraining& training_;
};
