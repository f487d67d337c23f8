#pragma once
// A rider's targets of a leg: power (watts, or a percentage of the FTP, the
// best 5-second or the best 1-minute power), running pace, cadence, heart
// rate and slope, handed to the rider's ride session, which stores them in
// the current lap and commands the trainer. Targets are rounded to the
// nearest whole number, halves to the even neighbour. Main thread only.

#include "app/ride/ride_state.h"

#include <functional>
#include <optional>

// What the target of a leg depends on besides the leg.
struct TTargetBasis {
  int ftp = -1;     // W, or the threshold pace in s/km for runs; below 1 = not known
  int best5s = -1;  // W
  int best1m = -1;  // W
  int maxBPM = 0;
  bool ratioExercise = false;  // the leg's levels are percentages
  bool run = false;
  bool fromLeg = true;     // false keeps the trainer's current power
  int currentWatt = -1;    // the trainer's current power when not fromLeg
};

struct TLegTargets {
  int watt = -1;     // W (pace in s/km for runs); -1 none
  int wattEnd = -1;  // end of a ramp; -1 none
  int bpm = -1;
  int rpm = -1;
  bool operator==(const TLegTargets&) const = default;
};

// The target table of one leg.
TLegTargets legTargets(const TLeg& leg, const TTargetBasis& basis);
// The slope (whole percent, below -98 = ridden by power) of a leg in the
// riding mode (-1/0 ERG, 1 Mixed, 2 SIM).
int legSlope(const TLeg& leg, int useLevelResistanceAlt);

class TRideTargets {
public:
  struct TPorts {
    TRideState& state;
    std::function<qint64()> nowMs;  // epoch ms
    // The rider's grid head and target row changed.
    std::function<void(int rider)> displayRiderGrid;
    // A route step for the Bluetooth service thread (the route follower).
    std::function<void()> addGpxCheck = {};
  };
  explicit TRideTargets(TPorts ports) : p(std::move(ports)) {}

  // One rider's (0 or 1) targets from leg; hasRoute: the leg's sequence
  // follows a route; onlyWhenRunning: nothing unless the training runs.
  void setTargetValues(int rider, bool hasRoute, bool fromLeg, bool onlyWhenRunning,
                       const TLeg& leg);
  // Leads the power along a ramp leg; throttles itself (every 3 s, runs 20 s).
  void changeWattForRamp();
  // Before a rider's own resume on a ramp leg: the trainer resumes with the
  // ramp's level of now.
  void rampBeforeResume(int rider);

private:
  // The rider's offset applied to the target, and its text.
  int applyOffset(int rider, const TLeg& leg, bool forceSIM, int target);
  // The slope leads each trainer in steps when it jumps; the slope to send.
  int flatStep(const TLeg& leg, bool hasRoute, bool forceSIM, int slope);
  void rampRider(int rider, double level);
  // The target row's heart-rate, route and pace cells.
  static void heartRateCell(const TLeg& leg, int maxBPM, TRiderGridHead& grid);
  void routeCell(TRiderGridHead& grid);
  static void paceCell(const TLeg& leg, int ftp, bool ratioExercise, int slope, TRiderGridHead& grid);
  // The ramp's level of the current position (percent or watts as the leg
  // has it); none off a ramp.
  std::optional<double> rampLevel() const;
  // The rider's power (or pace) target at level, with his offset; the
  // lap's ramp targets follow. None for a run's level of 0.
  std::optional<double> rampTarget(int rider, double level);

  TPorts p;
};
