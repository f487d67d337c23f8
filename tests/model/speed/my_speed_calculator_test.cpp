// The bicycle physics: the default rider's values, speeds and powers on the
// flat, uphill, downhill and at altitude, and speed-for-power as the inverse
// of power-for-speed.

#include "model/speed/my_speed_calculator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the calculator against fixed numbers and against its own power equation. setRider settles
// weight, rolling value and frontal areas; setGradeHeight follows it, and after both calls the
// speed and power methods are ready to use. The helper here does this for most tests, passing zero
// weight and height so that the calculator falls back to its defaults. Tests that need another
// rider, or no setRider call at all, build their own object.
TMySpeedCalculator defaultRider(double grade, double height = 0) {
  TMySpeedCalculator c;
  c.setRider(0, 0, true, false, false, 0);
  c.setGradeHeight(grade, height);
  return c;
}

TEST(SpeedModel, DefaultRiderValues) {
  const TMySpeedCalculator c = defaultRider(0);
  EXPECT_DOUBLE_EQ(c.systemWeight, 82.5);
  EXPECT_NEAR(c.Aup, 0.504, 1e-12);
  EXPECT_NEAR(c.Anormal, 0.432, 1e-12);
  EXPECT_EQ(c.defaultWattFlat, 98);  // 97.5 rounds to the even neighbour
  EXPECT_EQ(c.defaultWattAscent, 105);
  EXPECT_EQ(c.defaultWattDescent, 90);
  EXPECT_NEAR(c.rho, 1.2048, 1e-4);
  // Rolling resistance alone on the flat: 82.5 * 0.0033 * 9.81 = 2.671.
  EXPECT_NEAR(c.FRG, 2.671, 1e-3);
  EXPECT_NEAR(c.CDA, 0.3564, 1e-4);
}

TEST(SpeedModel, BikeKindsTakeTheFirstMatchOfEachStep) {
  struct Case {
    bool road, tri, mtb;
    double cr, weight, anormal;
  };
  // 70 kg, 1.75 m.
  const Case cases[] = {
      {true, false, false, 0.0033, 77.5, 1.75 * 0.24},
      {false, true, false, 0.0033, 78.5, 1.75 * 0.21},
      {false, false, true, 0.0046, 82.5, 1.75 * 0.28},
      // Road and MTB: rolling values and area from MTB, bike weight from road.
      {true, false, true, 0.0046, 77.5, 1.75 * 0.28},
  };
  for (const Case& k : cases) {
    TMySpeedCalculator c;
    // Weight goes in as tenths of a kilogram and height as millimetres, so 700 and 1750 mean 70 kg
    // and 1.75 m.
    c.setRider(700, 1750, k.road, k.tri, k.mtb, 200);
    EXPECT_DOUBLE_EQ(c.CR, k.cr);
    EXPECT_DOUBLE_EQ(c.systemWeight, k.weight);
    EXPECT_NEAR(c.Anormal, k.anormal, 1e-12);
    EXPECT_NEAR(c.Aup, 1.75 * 0.28, 1e-12);
  }
}

TEST(SpeedModel, SpeedsAndPowersOnGrades) {
  struct Case {
    double grade;
    int power;
    double kmh;
  };
  // The last row coasts: at 0 W the slope alone holds 36.09 km/h.
  const Case speeds[] = {{0, 200, 33.26}, {0, 100, 25.68}, {2, 200, 23.59}, {5, 200, 14.78}, {-3, 0, 36.09}};
  for (const Case& k : speeds)
    EXPECT_NEAR(defaultRider(k.grade).getSpeedForWattRPM(k.power, 90), k.kmh, 0.005) << k.grade << " " << k.power;
  EXPECT_NEAR(defaultRider(0).getSpeedForWattRPM(0, 0), 0.0, 0.001);

  // Here kmh is the input and power the expected result; below coasting speed it turns negative,
  // as in -86 W at 20 km/h.
  const Case powers[] = {{0, 151, 30}, {0, 53, 20}, {5, 519, 30}, {-3, -86, 20}};
  for (const Case& k : powers) EXPECT_EQ(defaultRider(k.grade).getWattForSpeed(k.kmh), k.power) << k.grade;
  // The climb uses the upright area: 0.4158 / 0.504 is the same 0.825 as 0.3564 / 0.432 on the
  // flat.
  EXPECT_NEAR(defaultRider(2).CDA, 0.4158, 1e-4);
}

TEST(SpeedModel, AltitudeThinsTheAir) {
  const TMySpeedCalculator high = defaultRider(0, 1000);
  EXPECT_NEAR(high.rho, 1.0641, 1e-4);
  EXPECT_GT(high.getSpeedForWattRPM(200, 90), defaultRider(0).getSpeedForWattRPM(200, 90));
}

TEST(SpeedModel, SpeedForPowerInvertsPowerForSpeed) {
  for (double grade : {-6.0, -3.0, 0.0, 1.9, 2.0, 4.0, 8.0, 15.0}) {
    for (double height : {0.0, 1500.0}) {
      TMySpeedCalculator c;
      c.setRider(850, 1900, false, false, true, 280);
      c.setGradeHeight(grade, height);
      for (int p = 0; p <= 1000; p += 25) {
        const double v = c.getSpeedForWattRPM(p, 90);
        ASSERT_TRUE(std::isfinite(v)) << grade << " " << p;
        if (v <= 0) continue;  // a steep descent cannot be slowed by pedalling
        // One watt of slack, because getWattForSpeed gives whole watts.
        EXPECT_LE(std::abs(c.getWattForSpeed(v) - p), 1) << grade << " " << height << " " << p;
      }
    }
  }
}

TEST(SpeedModel, AgreesWithANumericRootOfThePowerEquation) {
  // Bisection on the unrounded power equation, written from the formula.
  const TMySpeedCalculator c = defaultRider(3, 400);
  auto power = [&](double kmh) {
    const double v = kmh / 3.6;
    return (c.rho / 2 * c.CDA * v * v + c.FRG + c.CRN * v) * c.CM * v;
  };
  for (int p : {50, 150, 300, 600}) {
    double lo = 0, hi = 120;
    // Keeps the root between lo and hi; 200 halvings of 120 km/h shrink the gap to double
    // precision.
    for (int i = 0; i < 200; ++i) ((power((lo + hi) / 2) < p) ? lo : hi) = (lo + hi) / 2;
    EXPECT_NEAR(c.getSpeedForWattRPM(p, 0), lo, 0.01) << p;
  }
}

TEST(SpeedModel, CalculatorWithoutRiderBecomesTheDefaultRider) {
  TMySpeedCalculator fresh;
  fresh.setGradeHeight(0, 0);
  EXPECT_DOUBLE_EQ(fresh.systemWeight, 82.5);
  // Same speed as the explicit default rider reaches at 200 W on the flat.
  EXPECT_NEAR(fresh.getSpeedForWattRPM(200, 0), 33.26, 0.005);
}

TEST(SpeedModel, OtherKindsGetAnUprightAreaOfTheirOwn) {
  // A runner's or rower's calculator does not keep an earlier rider's area.
  TMySpeedCalculator c;
  c.setRider(600, 1600, false, true, false, 200);
  // With no bike kind set, 1.6 * 0.21 from the first rider must give way to 2.0 * 0.28, and 14 kg
  // is added to the 90.
  c.setRider(900, 2000, false, false, false, 200);
  c.setGradeHeight(0, 0);
  EXPECT_NEAR(c.Anormal, 2.0 * 0.28, 1e-12);
  EXPECT_DOUBLE_EQ(c.systemWeight, 104.0);
  EXPECT_DOUBLE_EQ(c.CR, 0.005);
}

}  // namespace
