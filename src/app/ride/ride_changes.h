#pragma once
// Everything that changes a running ride on the rider's request: manual
// and remote target changes, the riders' set-up switches (ERG/SIM, unit,
// scope), heart-rate ERG and the jumps, over one state their controls
// show. It answers question 40 (a change during a route recording) and
// runs the deferred ride-button actions 4, 5, 8 and 9. Main thread only,
// apart from the heart-rate check (any thread).

#include "app/ride/erg_sim_switch.h"
#include "app/ride/heart_rate_erg.h"
#include "app/ride/manual_changes.h"
#include "app/ride/ride_jumps.h"

#include <any>
#include <functional>

class TAnswerRouter;
class TDeferredActions;

class TRideChanges {
public:
  struct TPorts {
    TRideState& state;
    const TRideSettings& settings;
    TToolTimerState& timer;
    IRideDevices& devices;
    IRideGroup& group;
    IRideView& view;
    TRideClock& clock;
    std::function<qint64()> nowMs;  // epoch ms
    std::function<int()> modalResultGiven;
    std::function<void(int value)> setModalResultGiven;
    std::function<void(const QString& text, int yesCode, int noCode, std::any object,
                       const QString& string)>
        question;
    std::function<void(int rider)> displayRiderGrid;
    // May stay empty.
    std::function<void(int rider, int gear)> showGear;
    std::function<QString(int rider)> currentSpeedText;
    std::function<void(bool busy)> busy;
    std::function<void()> enableConnectionsSave;
    std::function<void(const QString& counter, qint64 ms)> timing;
    std::function<bool()> playlistsEnded;
  };
  explicit TRideChanges(TPorts ports);

  // Question 40's answers and the deferred actions 4, 5, 8, 9.
  void registerAnswers(TAnswerRouter& router);
  void registerActions(TDeferredActions& actions);

  // The controls' state after the ride moved on (each tick of the clock
  // and the display): the riders' controls act while their training runs,
  // the jump buttons follow the clock's start and stop and the position.
  void refresh();

  TRideChangeState& controls() { return controls_; }
  TManualChanges& manual() { return manual_; }
  TErgSimSwitch& ergSim() { return ergSim_; }
  TRideJumps& jumps() { return jumps_; }
  THeartRateErg& heartRate() { return heartRate_; }
  // The Yes to question 40 for a control of another part (the player's
  // step buttons) runs that part's step.
  void setOtherConfirmed(std::function<void(const TControlId& control)> handler) {
    otherConfirmed_ = std::move(handler);
  }

private:
  // The hidden heart-rate button of the rider pressed with a caption.
  void pressHeartRate(int rider, const QString& caption);
  void answerYes(const TControlId& control, const QString& string);

  TPorts p;
  TRideChangeState controls_;
  TManualChanges manual_;
  TErgSimSwitch ergSim_;
  TRideJumps jumps_;
  THeartRateErg heartRate_;
  std::function<void(const TControlId& control)> otherConfirmed_;
  // What refresh() saw last.
  bool clockRan_ = false;
  std::array<int, 3> position_{-1, -1, -1};
};
