#pragma once
// A rider's set-up overlay: the switch between ERG (power target) and SIM
// (slope) for his trainer, the unit of his manual steps (watts or percent)
// and their scope (the current target or the whole workout). Switching
// ERG/SIM during the ride commands the trainer at once; switching unit or
// scope converts the running change of the workout so that the target
// does not jump. Also the up/down images' mode (virtual gears) after a
// switch or a sequence start. Main thread only.

#include "app/ride/ride_change_state.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_state.h"

#include <functional>
#include <optional>

class TErgSimSwitch {
public:
  struct TPorts {
    TRideState& state;
    TRideChangeState& controls;
    IRideDevices& devices;
    const TRideSettings& settings;
    // The busy cursor while the trainer switches.
    std::function<void(bool busy)> busy;
    std::function<void(int rider)> displayRiderGrid;
    std::function<void(int rider)> displayWattChange;
    // The rider's setting changed: the riders are saved with the connections.
    std::function<void()> enableConnectionsSave;
    std::function<void()> redisplaySimpleExercise;
  };
  explicit TErgSimSwitch(TPorts ports) : p(std::move(ports)) {}

  // btRider1ERGSIMClick (rider 0), btRider2ERGSIMClick (rider 1). With a
  // sender the rider's mode flips; without one the mode set elsewhere
  // (sequence start, ride start) is applied.
  void btRiderERGSIMClick(int rider, bool withSender);
  // The unit switch ("+/-" or "%") and the scope switch ("Current" or "All").
  void btRiderSetupChangeModeClick(int rider, bool withSender);
  void btRiderSetupScopeModeClick(int rider, bool withSender);
  // The set-up image opens the rider's overlay, its exit closes it.
  void btRiderSetupBtClick(int rider);
  void btRiderSetupExitClick(int rider);
  // The riders' virtual-gear flags and which images show.
  void resetWattButtons();

  // Riders of compatible sports may ride together: one missing, both on
  // bikes, or both of the same sport.
  static bool haveCompatibleRiderTypes(const TRider* rider1, const TRider* rider2);
  // A running change of the workout in the other unit for a lap target:
  // neutral stays neutral; nullopt when no percentage follows (target 0 W).
  static std::optional<int> convertedRatio(int ratio, bool toPercent, int lapTarget);

private:
  bool riding(int rider) const;
  void toSim(int rider);
  void toErg(int rider);

  TPorts p;
};
