#pragma once
// Starting a ride: the Play button's chain (group preparation, riders and
// sport, the start checks, route mode, the wait for the first pedal stroke,
// the group start), then the riders' trainings, the crash journal and the
// ride clock. A check that needs the user posts a question and ends the
// start; the answer records the choice and starts again, with the question
// panel's modalResultGiven set so the passed checks are not repeated.
// Also the preparation of a loaded workout for riding (initExercise) and the
// answers that choose how a workout is ridden. Main thread only.

#include "app/ride/ride_clock.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_targets.h"
#include "app/ride/start_checks.h"
#include "app/shell/answer_router.h"
#include "app/shell/tool_timer.h"

#include <functional>

class TRideStart {
public:
  struct TPorts {
    TRideState& state;
    TRideSettings& settings;
    TToolTimerState& timer;
    TRidePosts& posts;
    IRideView& view;
    IRideDevices& devices;
    IRideGroup& group;
    IRideMedia& media;
    IRideHistory& history;
    TStartChecks& checks;
    TRideClock& clock;
    TRideTargets& targets;
    std::function<qint64()> nowMs;  // epoch ms
    // The question panel's answer state: -1 while no answer re-entered the start.
    std::function<int()> modalResultGiven;
    std::function<void(int value)> setModalResultGiven;
    // Riders in the rider list; a second rider is assigned.
    std::function<int()> riderCount;
    std::function<bool()> rider2Assigned;
    std::function<void()> setToolTimerInterval;
    std::function<void(bool keepAwake)> changeIdleMode;
    // Stores "ExerciseName" and saves the changed configuration.
    std::function<void(const QString& name)> storeExerciseName;
    // The route recording of a rider's new training; false: none.
    std::function<bool(int rider)> initRouteRecording = {};
  };
  explicit TRideStart(TPorts ports) : p(std::move(ports)) {}

  // The host's question whether all riders are ready to start.
  static constexpr int kHostReadyQuestion = 48;

  // ---- Play ------------------------------------------------------------------------------
  void btPlayClick(const TControlId& sender) { btPlayClickX(sender); }
  void btPlayClickX(const TControlId& sender);
  void btPlayClickInner(const TControlId& sender);
  void clearNextLegInfo() { p.view.clearNextLegInfo(); }

  // ---- preparing ---------------------------------------------------------------------------
  void initExercise();
  void setTrainingValueCombination();
  void initTrainings(const TControlId& sender);
  void initPlay();
  // The targets of the leg just begun for every riding rider.
  void setLegTargets();

  // The answers to the questions of the start checks (58, 59, 92, 93, 24, 25).
  void registerAnswers(TAnswerRouter& router);

private:
  bool groupParticipant() const;
  bool participantTrainingPaused() const;
  bool checkRiders();
  bool checkSport();
  void refuseStart();
  bool groupStart();
  void startRider(int rider, bool newStart);
  void startTraining(int rider);
  void dropTraining(int rider, bool ticked);
  void createTraining(int rider);
  void setFirstTargets(int rider);
  void postGroupState(int rider, int sessionStatus, int userStatus);
  void chooseLevelResistanceAlt(int value, bool resetForcedSim);
  TDateTime now() const;

  TPorts p;
};
