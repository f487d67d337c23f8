#pragma once
// Pausing a ride: the Pause button pauses the whole ride (the clock stops,
// every rider still riding pauses), a rider's own button pauses and
// resumes only him while a second rider rides (alone, it pauses and
// resumes the whole ride), auto-pause pauses a rider who stops pedalling
// during a power leg and resumes him when he pedals again, and each rider
// closes his current lap. Resuming the whole ride is Play (TRideStart).
//
// Threads: everything runs on the main thread, except checkAutoPauseEnter
// and checkAutoPauseLeave, which the sensor path calls with each power
// value on the Bluetooth service thread: they only set the state's request
// flags (atomics); the deferred-action worker's auto-pause duty applies
// them on the main thread through btRiderPlayClick.

#include "app/ride/ride_ports.h"
#include "app/ride/ride_state.h"
#include "app/shell/tool_timer.h"

#include <functional>

class TRidePause {
public:
  struct TPorts {
    TRideState& state;
    TRideSettings& settings;
    TToolTimerState& timer;
    IRideView& view;
    IRideDevices& devices;
    IRideGroup& group;
    IRideMedia& media;
    IRideHistory& history;
    std::function<qint64()> nowMs;  // epoch ms
    // Play's inner start (btPlayClickInner): resumes the whole ride.
    std::function<void(const TControlId& sender)> resume;
    // The sample combining is timed again from this moment (after a pause
    // or a lap); may stay empty.
    std::function<void(TDateTime when)> restartCombination;
    // A rider's own resume is about to command his trainer (the ramp leads
    // it to where the ramp is now); may stay empty.
    std::function<void(int rider)> beforeRiderResume = {};
  };
  explicit TRidePause(TPorts ports) : p(std::move(ports)) {}

  // ---- the whole ride ----------------------------------------------------------------------
  void btPauseClick(const TControlId& sender) { btPauseClickX(sender); }
  void btPauseClickX(const TControlId& sender);

  // ---- one rider (0 or 1) ------------------------------------------------------------------
  void btRiderPlayClick(int rider) { toggleRiderPause(rider); }
  void toggleRiderPause(int rider);

  // ---- auto-pause --------------------------------------------------------------------------
  // A power of 0 from rider 1 (forRider1) or rider 2 at time: requests his
  // auto-pause when he is watched, not paused and his lap's target is above
  // 10 W. At most one entry check every 4 s for both riders.
  bool checkAutoPauseEnter(bool forRider1, TDateTime time);
  // A power above 0 from an auto-paused rider requests his continue.
  bool checkAutoPauseLeave(bool forRider1);

  // ---- laps --------------------------------------------------------------------------------
  void btLapClick(int rider);
  // The training tab's Lap: both riders.
  void btTrainingLapClick();

private:
  bool groupMember() const;
  bool twoRiderMode(int rider) const;
  bool riding(int rider) const;
  TDateTime now() const;
  void pauseTraining(int rider);
  void resumeTraining(int rider);

  TPorts p;
};

// Sets the session grid's inUpdate flag while rows are written and clears
// it on every way out.
class TGroupRowsUpdate {
public:
  explicit TGroupRowsUpdate(IRideGroup& group) : group(group) { group.setInUpdate(true); }
  ~TGroupRowsUpdate() { group.setInUpdate(false); }
  TGroupRowsUpdate(const TGroupRowsUpdate&) = delete;
  TGroupRowsUpdate& operator=(const TGroupRowsUpdate&) = delete;

private:
  IRideGroup& group;
};
