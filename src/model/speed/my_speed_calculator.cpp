/*
 * Models the balance of pedalling power against air drag, gravity and rolling resistance. setRider
 * supplies weight, areas and coefficients, and setGradeHeight turns them into the forces and drag
 * area that both conversions read. A new rider therefore takes full effect only with the next
 * setGradeHeight. Public methods lock once and leave the work to unlocked helpers.
 */
#include "model/speed/my_speed_calculator.h"
#include "foundation/integer_utils.h"

#include <cmath>

namespace {
constexpr double kGravity = 9.81;
// Air density at sea level and the barometric exponent of the model. The
// base is the five-digit value the model was fitted with, not e.
constexpr double kRhoSeaLevel = 1.2047857752004094;
constexpr double kBase = 2.71828;
constexpr double kDragShare = 0.825;

}  // namespace

TMySpeedCalculator::TMySpeedCalculator(const TMySpeedCalculator& other) {
  std::lock_guard guard(other.lock_);
  copyValues(other);
}

TMySpeedCalculator& TMySpeedCalculator::operator=(const TMySpeedCalculator& other) {
  // Self-assignment must leave before the lock, which would otherwise take the same mutex twice.
  if (this == &other) return *this;
  std::scoped_lock guard(lock_, other.lock_);
  copyValues(other);
  return *this;
}

void TMySpeedCalculator::copyValues(const TMySpeedCalculator& o) {
  grade = o.grade;
  rho = o.rho;
  systemWeight = o.systemWeight;
  FRG = o.FRG;
  CR = o.CR;
  CRN = o.CRN;
  CM = o.CM;
  Aup = o.Aup;
  Anormal = o.Anormal;
  CDA = o.CDA;
  defaultWattFlat = o.defaultWattFlat;
  defaultWattAscent = o.defaultWattAscent;
  defaultWattDescent = o.defaultWattDescent;
}

void TMySpeedCalculator::setRider(int weight, int height, bool isRoad, bool isTri, bool isMTB,
                                  int ftp) {
  std::lock_guard guard(lock_);
  setRiderUnlocked(weight, height, isRoad, isTri, isMTB, ftp);
}

double TMySpeedCalculator::currentGrade() const {
  std::lock_guard guard(lock_);
  return grade;
}

// The caller must hold lock_, which is not recursive; setGradeHeight calls this while holding it.
void TMySpeedCalculator::setRiderUnlocked(int weight, int height, bool isRoad, bool isTri,
                                          bool isMTB, int ftp) {
  if (isMTB) {
    CR = 0.0046;
    CM = 1.06;
  } else if (isRoad || isTri) {
    CR = 0.0033;
    CM = 1.03;
  } else {
    CR = 0.005;
    CM = 1.09;
  }
  if (weight <= 0) weight = 750;
  if (height <= 0) height = 1800;
  int bikeWeight = 140;
  if (isRoad) bikeWeight = 75;
  else if (isTri) bikeWeight = 85;
  else if (isMTB) bikeWeight = 125;
  systemWeight = (weight + bikeWeight) / 10.0;

  const double h = height / 1000.0;
  Aup = h * 0.28;
  if (isMTB) Anormal = h * 0.28;
  else if (isRoad) Anormal = h * 0.24;
  else if (isTri) Anormal = h * 0.21;
  else Anormal = h * 0.28;  // upright, like the generic bike's rider

  if (ftp <= 0) ftp = 150;
  defaultWattFlat = TIntegerUtils::roundEven(ftp * 0.65);
  defaultWattAscent = TIntegerUtils::roundEven(ftp * 0.7);
  defaultWattDescent = TIntegerUtils::roundEven(ftp * 0.6);
}

void TMySpeedCalculator::setGradeHeight(double newGrade, double height) {
  std::lock_guard guard(lock_);
  grade = newGrade;
  const double slope = std::atan(grade / 100.0);
  // This must come before the forces, which use CR and systemWeight.
  if (systemWeight <= 0 || Anormal <= 0 || Aup <= 0) setRiderUnlocked(0, 0, true, false, false, 150);
  // The air thins with altitude: at 1000 m the factor is about 0.883, giving a density of about
  // 1.064.
  rho = kRhoSeaLevel * std::pow(kBase, -12.58623 * height / 101325.0);
  FRG = (std::sin(slope) + CR * std::cos(slope)) * kGravity * systemWeight;
  CRN = CR * std::cos(slope);
  CDA = kDragShare * (grade >= 2 ? Aup : Anormal);
}

// Force times speed, raised by the drivetrain loss. The default road rider (82.5 kg with bike) at
// 36 km/h, grade 0 and altitude 0 has 21.47 N drag and 2.70 N rolling resistance; times 1.03 and
// 10 m/s that is 249 W.
int TMySpeedCalculator::getWattForSpeed(double V) const {
  std::lock_guard guard(lock_);
  const double v = V / 3.6;
  return TIntegerUtils::roundEven((rho / 2 * CDA * v * v + FRG + CRN * v) * CM * v);
}

double TMySpeedCalculator::getSpeedForWattRPM(int P, int) const {
  std::lock_guard guard(lock_);
  // The power equation as a cubic in v, solved in closed form (Cardano).
  const double k = CDA * rho;
  // Both are divisors below, and both are 0 until a rider and a grade are set.
  if (k <= 0 || CM <= 0) return 0;
  const double Q = -CRN * CRN * CRN / 27 + 2 * FRG * CRN / (3 * k * k) + P / (CM * k);
  const double R = (3 * FRG - 2 * CRN / k) * 2 / (9 * k);
  const double shift = (2.0 / 3.0) * CRN / k;
  const double D = Q * Q + R * R * R;
  double t = 0;
  if (D >= 0) {
    const double s = std::sqrt(D);
    // Both roots keep their sign, so a negative sum cannot give NaN.
    t = std::cbrt(Q + s) + std::cbrt(Q - s);
  } else {
    // D below 0 implies a negative R, so the square roots are real and the acos argument stays
    // within -1 and 1. A third of the angle is at most 60 degrees, which picks the largest of
    // three real roots.
    t = 2 * std::sqrt(-R) * std::cos(std::acos(Q / std::sqrt(-R * R * R)) / 3);
  }
  return (t - shift) * 3.6;
}
