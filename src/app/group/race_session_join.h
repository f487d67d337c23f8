#pragma once
// TRaceSessionJoin: a race run's workout is open, so its station joins the
// run's group session ("RACE-<run>") through the ordinary join. The rows
// carry the lane (the organizer's "0"), a lane's row may come from another
// computer, and once joined a lane starts its ride at once while the
// organizer gets Stop. A join that fails puts the race dialog back with the
// reason, the event and the role unchanged.

#include <functional>

class TEventF;
class TGroupSessionController;

struct TRaceSessionJoinPorts {
  // The race scene is drawn (the clock difference is then measured first).
  std::function<bool()> sceneShown;
  // Joined as the organizer: Stop is enabled (the organizer ends the race).
  std::function<void()> organizerJoined;
  // Joined on a lane: the background goes and the race scene is drawn.
  std::function<void()> laneJoined;
};

class TRaceSessionJoin {
public:
  TRaceSessionJoin(TEventF& form, TGroupSessionController& controller, TRaceSessionJoinPorts ports);
  ~TRaceSessionJoin();
  TRaceSessionJoin(const TRaceSessionJoin&) = delete;
  TRaceSessionJoin& operator=(const TRaceSessionJoin&) = delete;

  // The library opened the run's workout: its session is joined.
  void prepareGroupSession();

private:
  TEventF& form;
  TGroupSessionController& controller;
  TRaceSessionJoinPorts ports;
};
