#pragma once
// The running display's treadmill check (checkRunDisplay): the treadmill
// keeps the belt's speed and the pace the header's info was made for, and
// the header's info tells how far the runner's pace is from the target
// pace, as a share ("105%") or, for a rider who adjusts in seconds, as
// minutes and seconds ("+0:12"). It looks again every 0.5 s on a ramp leg
// and every 10 s otherwise, and only reworks the info after a change of
// 5 s/km or more.
//
// Threads: runs on the Bluetooth service thread with each treadmill value;
// the model's texts are guarded by the model, the free training's redisplay
// is the one synchronous call to the main thread (the port's).

#include "app/display/rider_grid.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

// A rider's treadmill as the check keeps it: the pace the info was last
// made for (s/km) and the belt's speed (0.1 km/h).
struct TRunTreadmill {
  int currentWatt = -1;
  int currentResistance = -990;
};

class TRunDisplayCheck {
public:
  // What the ride tells of the workout and the leg (set on the main thread
  // whenever a leg or its targets change).
  struct TFacts {
    bool runDisplay = false;      // the workout is a run
    bool rampLeg = false;         // a ramp leg, no route followed
    bool simpleExercise = false;  // a free training
    // Each rider adjusts his targets in seconds (wattAdjustMode).
    std::array<bool, 2> inSeconds{};
  };
  struct TPorts {
    std::function<qint64()> nowMs;
    // The rider's (1 or 2) treadmill, handed to use (may change it); false
    // when the rider runs without one.
    std::function<bool(int rider, const std::function<void(TRunTreadmill&)>& use)> treadmill;
    // A free training redraws and widens its scale for the rider (on the
    // main thread, waited for).
    std::function<void(int rider)> redisplaySimpleExercise;
  };
  static constexpr qint64 kRampCheckMs = 500;
  static constexpr qint64 kCheckMs = 10000;
  // A pace this close (s/km) counts as the same.
  static constexpr int kSamePace = 5;

  explicit TRunDisplayCheck(TPorts ports) : p(std::move(ports)) {}

  void setFacts(const TFacts& facts);
  TFacts facts() const;
  // rider 1 or 2, model its grid, kmh the belt's speed.
  void checkRunDisplay(TRiderGrid& model, int rider, double kmh);
  // The header's info for a pace against the target pace: empty when they
  // are equal or either is none.
  static QString paceInfo(int pace, int target, bool inSeconds);

  // The time of the next look (epoch ms); a new leg looks again soon.
  std::atomic<qint64> nextCheckRunDisplay{0};

private:
  TPorts p;
  mutable std::mutex mutex_;
  TFacts facts_;
};
