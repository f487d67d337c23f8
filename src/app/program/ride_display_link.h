#pragma once
// The exercise panel on the ride engine: what the panel and the worker's
// ride-time duties read of the ride (position and clocks, the riders'
// numbers, the route position, the trainers and their slope ramp) comes from
// the ride's state, and the ride's view calls (leg information, leg
// description, clock steps, done lines, next-information box) reach the
// panel. The laps of a new leg close here too, before its targets are set.
//
// Main thread only; the riders' trainings are read under their locks.

#include "app/display/disable_during_training.h"
#include "app/display/exercise_display.h"
#include "app/display/ride_duties.h"
#include "app/display/ride_duty_ports.h"
#include "app/display/ride_state_port.h"
#include "app/ride/ride_ports.h"

#include <functional>

class TMySpeed;
class TRideState;
class TTraining;
class TLeg;

// What the ride does on the duties' requests (each may stay empty).
struct TRideDisplayHooks {
  std::function<void()> pauseRide;   // btPauseClickX
  std::function<void()> pauseRideForGroup;  // btPauseClickX("sgGroupSession")
  std::function<void()> resumeRide;  // btPlayClickInner
  std::function<void()> stopRide;    // btStopClickX
  std::function<void(int rider)> riderPlayClick;
  // The ride clock advances by seconds (TRideClock::timerStep).
  std::function<void(double seconds, bool manual, bool jump, bool lapGPX)> timerStep;
  std::function<void()> addGpxCheck;
  std::function<std::optional<double>()> takeNextTimeDiff = {};
  std::function<bool()> groupGuest;  // a group session this station does not host
  // The route follower's speed comparison (compareSpeed, curGpxKmh).
  std::function<void(TRouteRide& route)> routeSpeed = {};
  std::function<qint64()> nowMs;
};

class TRideDisplayLink : public IRideStatePort,
                         public IRideControlPort,
                         public IRouteRidePort,
                         public ITrainerPort,
                         public IRideView {
public:
  TRideDisplayLink(TRideState& state, IRideDevices& devices, TExerciseDisplay& display,
                   TRideDisplayHooks hooks);
  // A leg's information was shown (the heart-rate table bolds the leg's rows).
  std::function<void(const TLeg* leg)> legShown;

  // The laps of the riders whose box "Auto Lap" is ticked close at a new
  // leg (before its targets, which belong to the new lap).
  void closeLegLaps();
  // The ride's auto-pause chains, which the duties apply.
  TAutoPauseLinks autoPauseFlags();
  // A rider's speed sample of the notification processing (Bluetooth
  // thread) for the duties; without a sample of some length nothing.
  static std::optional<TSpeedSample> speedSample(const TMySpeed* speed, TTraining* training,
                                                 int wattValue);

  // IRideStatePort
  TRideProgress progress() const override;
  TLegTextRiders riders() const override;

  // IRideControlPort
  bool rideRunning() const override;
  bool rideActive() const override;
  void pauseRide() override;
  void pauseRideForGroup() override;
  void resumeRide() override;
  void stopRide() override;
  void riderPlayClick(int rider) override;
  void timerStep(double seconds, bool first, bool second, bool third) override;
  void addGpxCheck() override;

  // IRouteRidePort
  std::optional<TRouteEndState> routeEndState() const override;
  TRouteRide routeRide() const override;
  std::optional<double> takeNextTimeDiff() override;

  // ITrainerPort
  bool hasTrainer(int rider) const override;
  void setResistance(int rider, int tenths) override;
  TResistanceRamp ramp() const override;
  void setRamp(const TResistanceRamp& ramp) override;

  // The controls a ride disables from its start to its stop or end.
  TDisableDuringTraining& disableDuringTraining() { return disabled; }

  // IRideView
  void renderButtons(const TRideButtons& buttons) override;
  void showNextInfo(const QString& text, quint32 borderColour) override;
  void hideNextInfo() override;
  bool nextInfoVisible() const override;
  void clearNextLegInfo() override;
  void displayLegInfo() override;
  void displayLegDescription(int seqNr, int legNr, int loopNr) override;
  void displayExerciseProgress() override;
  void startDoneLine() override;
  void clearDoneLines() override;
  void enableAllAndClear() override;

private:
  // The rider whose distance drives the route (useOfGPXData 1 or 2), or -1.
  int routeRider() const;

  TRideState& state;
  IRideDevices& devices;
  TExerciseDisplay& display;
  TRideDisplayHooks hooks;
  TDisableDuringTraining disabled;
  bool rideActiveShown = false;  // the buttons last showed a ride (Stop enabled)
};
