#pragma once
// The riders' virtual speed: each power device's bicycle model gets its
// rider's weight, height, bike kind and FTP (initSpeedCalculators), and
// during a route the route's gradient and altitude (setSpeedCalculatorGrade,
// also from the Bluetooth service thread). A free-standing model of the
// first present rider turns a route's distances into times when a route
// workout is read (createSpeedCalculator). A workout kept in a folder named
// "MTB" is always ridden as a mountain bike.
//
// Threads: initSpeedCalculators and createSpeedCalculator on the main
// thread; setSpeedCalculatorGrade on any thread. The models take their own
// lock; the devices are held in place by the device connections meanwhile.

#include "app/ride/ride_ports.h"
#include "app/ride/ride_state.h"

#include <functional>
#include <memory>

class TMySpeedCalculator;

class TSpeedModels {
public:
  struct TPorts {
    const TRideState& state;
    IRideDevices& devices;
    // Today, for the riders' weight and height.
    std::function<TDateTime()> today;
  };
  explicit TSpeedModels(TPorts ports) : p(std::move(ports)) {}

  void initSpeedCalculators();
  // For the workout being read from file (empty: the loaded workout's path).
  std::unique_ptr<TMySpeedCalculator> createSpeedCalculator(const QString& file = {}) const;
  void setSpeedCalculatorGrade(double height, double grade);

  // A folder named exactly "MTB" in path, with "/" or "\" between folders.
  static bool mtbPath(const QString& path);
  struct TBike {
    bool isRoad = false, isTri = false, isMTB = false;
    bool operator==(const TBike&) const = default;
  };
  // The rider's type as the model's bike ("Road", "Triathlon", "MTB", case
  // as written); an MTB path overrides it.
  static TBike bikeOf(const QString& typeStr, bool mtb);

private:
  bool workoutInMtbFolder() const;

  TPorts p;
};
