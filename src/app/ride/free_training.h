#pragma once
// The free training: a ride without a plan (the library's "Free Training",
// one sequence of 900-s legs) in which the rider sets his target by hand.
// The ride turns what he rides into a workout: a change after more than
// 10 s in a leg cuts that leg at the time ridden and starts a new 900-s leg,
// a leg that runs out is followed by another, each leg's level comes from
// the power ridden, and the chart's scale grows with the power. At the stop
// a ride of more than 10 s is kept as the workout file
// "FreeTraining_<yyyyMMddhhmm>.sptx" in the rider's own workouts; a shorter
// one is dropped and the free training is loaded afresh.
//
// Main thread only.

#include "app/ride/ride_ports.h"
#include "app/ride/ride_state.h"

#include <QDateTime>

#include <functional>

class TFreeTraining {
public:
  struct TPorts {
    TRideState& state;
    IRideDevices& devices;
    const TRideSettings& settings;
    std::function<qint64()> nowMs;       // epoch ms
    std::function<void()> displayExercise = {};  // the workout redrawn
    std::function<void()> displayLegInfo = {};
    std::function<void()> displayExerciseProgress = {};
    // The rider's power gauge reaches at least power (W): its maximum
    // grows and the gauges are set up again.
    std::function<void(int rider, int power)> widenGauge = {};
    // The rider's own workouts folder (where a kept free training goes).
    std::function<QString()> ownWorkoutsFolder = {};
    // The kept workout's file becomes the current workout.
    std::function<void(const QString& file)> openKept = {};
    // The library's free training is loaded again (readExercise "0").
    std::function<void()> reloadFreeTraining = {};
  };
  explicit TFreeTraining(TPorts ports) : p(std::move(ports)) {}

  // After a target change; level -1: from the power ridden now.
  void updateFreeTrainingLeg(int level);
  // Cuts the current leg at the time ridden and appends a new 900-s leg.
  void appendFreeTrainingLeg();
  // The current leg's level (and zone); level -1: from the power ridden.
  void setFreeTrainingLegLevel(int level);
  // The chart's and the rider's gauge scale after a manual change.
  void adjustFreeTrainingScale(int rider);
  // The ride clock ended a leg: the free training grows by a new leg.
  void extend();
  // The display worker's row 24: a change asked for a new leg or level.
  void redisplayStep();
  // The stop keeps the ridden free training as a workout or drops it.
  void stopFreeTraining();

  // The zone of a level e (% of the FTP, or of the pace in run display).
  static int zoneOf(int e, bool run);
  static QString keptFilename(const QString& folder, const QDateTime& now);
  static constexpr int kLegSeconds = 900;
  static constexpr double kCutAfterSeconds = 10.0;
  static constexpr qint64 kKeepAfterMs = 10000;

private:
  // The rider the free training follows (rider 1 when he rides), -1: none.
  int ridingRider() const;
  // A fresh free training in place of the ridden one (same object, the
  // library keeps it).
  static void reset(TExercise& exercise, bool run);

  TPorts p;
};
