#pragma once
// The speed model: one speed sample (TMySpeed), the common currency of every
// speed source, and a bicycle physics model (TMySpeedCalculator) that gives
// the power needed for a speed and the speed reached with a power, from the
// rider's weight, height and bike kind and the road's grade and altitude.
//
// A power device's calculator is asked on the Bluetooth service thread
// while the ride sets its rider (main thread) and the route's grade (any
// thread): every method takes the calculator's own lock. Read the fields
// directly only where no other thread changes the calculator.

#include <QtGlobal>

#include <mutex>

class TMySpeed {
public:
  double lastDistance = 0;  // m covered in the sample's interval
  double curKmH = 0;        // km/h
  int millis = 0;           // length of the interval in ms
  bool freeInstance = true;  // whoever receives the sample frees it
};

class TMySpeedCalculator {
public:
  double grade = 0;         // %
  double rho = 0;           // air density, kg/m³
  double systemWeight = 0;  // rider plus bike, kg
  double FRG = 0;           // gravity and rolling force, N
  double CR = 0;            // rolling-resistance coefficient
  double CRN = 0;           // CR × cos(slope)
  double CM = 0;            // drivetrain loss factor
  double Aup = 0;           // frontal area climbing, m²
  double Anormal = 0;       // frontal area on the flat and downhill, m²
  double CDA = 0;           // drag area in use, m²
  int defaultWattFlat = 0;
  int defaultWattAscent = 0;
  int defaultWattDescent = 0;

  TMySpeedCalculator() = default;
  // Copies the model's values (not its lock).
  TMySpeedCalculator(const TMySpeedCalculator& other);
  TMySpeedCalculator& operator=(const TMySpeedCalculator& other);

  // weight in 0.1 kg, height in mm (0 or less: 75.0 kg, 1.80 m), ftp in W
  // (0 or less: 150). With more than one kind set, the first match of each
  // step applies; with none, a generic bike.
  void setRider(int weight, int height, bool isRoad, bool isTri, bool isMTB, int ftp);
  // grade in %, height the altitude in m. A calculator without a rider is
  // set up as the default road rider first.
  void setGradeHeight(double grade, double height);
  // Power in W at the pedals for a speed in km/h; negative downhill.
  int getWattForSpeed(double V) const;
  // Speed in km/h reached with power P (W, not negative); rpm is not used.
  double getSpeedForWattRPM(int P, int rpm) const;
  // The grade (%) last set.
  double currentGrade() const;

private:
  void setRiderUnlocked(int weight, int height, bool isRoad, bool isTri, bool isMTB, int ftp);
  void copyValues(const TMySpeedCalculator& other);

  mutable std::mutex lock_;
};
