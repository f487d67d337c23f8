#pragma once
// The ride's part of resuming after a crash: on the workout loaded again, it
// creates the riders' trainings, rebuilds them from their journals (paused,
// marked crashed, journaling on in the same files), puts the ride at the
// position journaled last (a free training gets its legs back from the
// laps), restores the route position and GPS track parts, and leaves Play
// for a crash at most 60 minutes old and Stop in any case. Play then
// continues the trainings (TRideStart), Stop stores them (TRideStop).
// Main thread.

#include "app/ride/ride_clock.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_start.h"
#include "app/ride/ride_targets.h"
#include "app/shell/crash_resume.h"

#include <functional>

class TRideResume : public ICrashResumeRide {
public:
  struct TPorts {
    TRideState& state;
    const TRideSettings& settings;
    TRideStart& start;
    TRideClock& clock;
    TRideTargets& targets;
    IRideView& view;
    IRideDevices& devices;
    std::function<qint64()> nowMs;  // epoch ms
    // The workout chart again (a free training's rebuilt legs).
    std::function<void()> redrawExercise;
    // The training tab shows rider 2's training ("Training Rider 2").
    std::function<bool()> rider2TrainingShown;
  };
  explicit TRideResume(TPorts ports) : p(std::move(ports)) {}

  bool trainingRunning() const override;
  bool rebuild(const TResumeJournals& journals, bool freeTraining) override;
  void discard() override;
  QStringList routeFiles() const override;

private:
  struct TJournalParts;
  // Rebuilds one rider's training; false when the crash is too old to go on.
  bool rebuildTraining(int rider, const TResumeJournal& journal, TWorkoutInfo& position,
                       TJournalParts& parts);
  void rebuildFreeTrainingLegs(const TTraining& training);
  // The position journaled last; false when it lay beyond the workout.
  bool takePosition(const TWorkoutInfo& position, bool freeTraining);
  void restoreRoutePosition();
  void restoreTrackParts(int rider, TJournalParts& parts);
  void allowResume(int rider, bool markWritten);

  TPorts p;
};
