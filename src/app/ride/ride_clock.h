#pragma once
// The ride clock's position steps: the leg that follows the current one,
// whether the current leg ends by distance, and the start of a sequence.
// Main thread only.

#include "app/ride/ride_ports.h"
#include "app/ride/ride_route_port.h"
#include "app/ride/ride_state.h"
#include "app/shell/tool_timer.h"

#include <functional>

class TRideClock {
public:
  struct TPorts {
    TRideState& state;
    // The parts of a sequence start that belong to the buttons and the
    // speed models (each may stay empty).
    std::function<void()> updateWattButtons;
    std::function<void()> resetWattButtons;
    std::function<void(int rider)> switchBackFromForcedSIM;
    std::function<void()> setSpeedCalculatorGradeZero;
    std::function<void()> startDoneLine;
    std::function<void()> syncExercise;
    // The clocks: the wall clock for date-times and logs, a monotonic one
    // that measures the steps (a wall clock set back moves nothing).
    std::function<qint64()> nowMs;
    std::function<qint64()> monotonicMs;
    // This station hosts the group session, or there is none: the real
    // clocks run whoever rides.
    std::function<bool()> realClocksAlwaysRun;
    // The targets of the new leg for the riding riders.
    std::function<void()> setLegTargets;
    // The workout's end (stop and store).
    std::function<void()> finishExercise;
    std::function<void()> displayLegInfo;
    std::function<void()> displayExerciseProgress;
    std::function<void(int seqNr, int legNr, int loopNr)> displayLegDescription;
    std::function<void()> playAlarm;
    // The next-info box's time-out lives with the tool timer.
    TToolTimerState* timer = nullptr;
    // Power matching and the trainers' keep-alive; the wrong-gear hint
    // (information for 15 s).
    IRideDevices* devices = nullptr;
    const TRideSettings* settings = nullptr;
    std::function<void(const QString& text)> showWrongGear;
    // The route follower's part of the steps (null: no routes followed).
    IRideClockRoute* route = nullptr;
    // A free training's leg ended: it grows by a new leg.
    std::function<void()> extendFreeTraining = {};
    // After each tick: the training tab follows the samples combined since the last one.
    std::function<void()> trainingTabRefresh = {};
  };
  explicit TRideClock(TPorts ports) : p(std::move(ports)) {}

  // nextSeqNr, nextLoopNr, nextLegNr from the current position.
  void initNextNr();
  // riders: 0 every riding rider, 1 rider 1 only, 2 rider 2 only.
  void checkForTargetMeter(int riders);
  // Prepares exercise.sequenceList[curSeqNr]; without force only when the
  // sequence changed (or a route sequence is entered in a later round).
  void initCurSeq(bool force);
  // One position one leg back; atLegEnd puts it at that leg's end. The
  // leg's targets follow at the end of the next step (timerStep).
  void initLastNr(bool atLegEnd);

  // The tick of the tool timer while the ride clock runs.
  void timerTimer();
  // Applies one step of seconds (negative: backwards). manual: not ridden
  // time (jumps, corrections); jump: the done intervals close and reopen;
  // lapGPX: a running route recording closes with a lap.
  void timerStep(bool manual, bool jump, bool lapGPX, double step);
  // The ride clock starts measuring from now.
  void startClock();

  // Steps above this many seconds are taken as a sleeping computer.
  static constexpr double kMaxStep = 600;

  // The last route ride continued: the freshly prepared workout stands
  // `point` route points into `sequence` (the planned time of the sequences
  // before it and of those points counts as ridden), before Play.
  void continueRouteAt(int sequence, int point);
  // A newly prepared workout starts from its beginning.
  void resetResume();

  // Resume position of a crash recovery, a group session or a continued
  // route ride.
  int skipCurGPXZoom = 0;
  double skipCurGPXTime = 0;
  bool inSkipSeq = false;
  bool nextSkipSeq = false;

private:
  void resumeInSequence();
  void advanceClocks(bool manual, bool jump, double step);
  bool stepBackwards();
  void legRest();
  void nextLegHints();
  // False when the loop of leg ends is over.
  bool endLegs(int& zeroLegs, bool& legChanged);
  void startNextLeg(double overshoot);
  void startLegTargets();
  void journalPosition();
  // Power matching, the wrong-gear hint and the keep-alive, once per period
  // after a combination.
  void renewal(TDateTime now);
  void keepAlive(TRideRider& rider, IRideKeepAlive& trainer, TDateTime now);
  bool riding(const TRideRider& rider) const;

  qint64 lastStepMono = 0;
  // The route's end held the ride in this step (isNotGpxEnd stepped back).
  bool routeHeld = false;
  // initLastNr moved the position into an earlier leg whose targets are
  // not set yet.
  bool legEnteredBackwards = false;

  TPorts p;
};
