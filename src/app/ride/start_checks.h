#pragma once
// The checks before a ride starts: the workout is there and not empty, how
// a workout with alternative slopes is ridden (ERG, SIM or Mixed), the
// media files of the play lists are present, the device connections get
// their devices first, a race lane rider does not start with devices
// missing; then whether the ride waits for the first pedal stroke and how
// route sequences are ridden. A check that needs the user posts its
// question and answers false; the answer records the choice and starts
// again. Main thread only.

#include "app/ride/ride_ports.h"
#include "app/shell/tool_timer.h"

#include <functional>

class TStartChecks {
public:
  struct TPorts {
    TRideState& state;
    TToolTimerState& timer;
    TRideSettings& settings;
    TRidePosts& posts;
    IRideView& view;
    IRideDevices& devices;
    IRideGroup& group;
    IRideMedia& media;
    // Chooses the tool timer's interval (the route mode changes it).
    std::function<void()> setToolTimerInterval;
    std::function<qint64()> nowMs;  // epoch ms
  };
  explicit TStartChecks(TPorts ports) : p(std::move(ports)) {}

  bool checkStartPossible();
  bool checkAutoPauseForStart();
  // True when the question about route durations was posted.
  bool askGPXDurationMode();

  // The media check alone (step 3 of checkStartPossible): true when every
  // file is there.
  bool checkMediaFiles();

private:
  bool askLevelResistanceAlt();
  bool powerReady(int rider) const;

  TPorts p;
};
