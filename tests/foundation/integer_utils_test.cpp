/*
 * Checks the value lists, with their size limit, averages, search and index checks, and the
 * numeric helpers for distance, percentage and rounding. The lists are filled through addValue or
 * from a text and then compared as plain vectors. The helpers are run through tables of inputs,
 * with emphasis on values where a plain formula or cast would fail: equal points, a zero base, NaN
 * and numbers outside the int range.
 */
#include "foundation/integer_utils.h"

#include "foundation/convert_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {
// values() is called twice, so both calls must refer to the same container; iterators from two
// separate copies would not form a range.
std::vector<qint64> valuesOf(const TIntegerList& list) {
  return {list.values().begin(), list.values().end()};
}
}  // namespace

TEST(IntegerListTest, SlidingWindowKeepsTheNewestValues) {
  // The argument is the largest number of values kept: adding 4 drops 1 and adding 5 drops 2.
  TIntegerList window(3);
  for (int v : {1, 2, 3, 4, 5}) window.addValue(v);
  EXPECT_EQ(valuesOf(window), (std::vector<qint64>{3, 4, 5}));
  EXPECT_DOUBLE_EQ(window.getAverage(), 4.0);

  // The number of values in the text becomes the limit, so adding 40 pushes out 10.
  TIntegerList fromText("10,20,30", ',');
  EXPECT_EQ(fromText.maxSize, 3);
  fromText.addValue(40);
  EXPECT_EQ(valuesOf(fromText), (std::vector<qint64>{20, 30, 40}));
  EXPECT_THROW(TIntegerList("1,x,3", ','), EConvertError);

  // A limit of 0 means no limit, not a list that stays empty.
  TIntegerList unlimited(0);
  for (int i = 0; i < 1000; ++i) unlimited.addValue(i);
  EXPECT_EQ(unlimited.count(), 1000);
}

TEST(IntegerListTest, AccessAveragesAndSearch) {
  TIntegerList list;
  // An empty list has the average 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(list.getAverage(), 0.0);
  for (int v : {5, -3, 7}) list.addValue(v);
  EXPECT_EQ(list.getValue(1), -3);
  list.update(1, 9);
  EXPECT_TRUE(list.containsValue(9));
  EXPECT_FALSE(list.containsValue(-3));
  // The valid indexes are 0 to 2 here; the count itself and negative numbers throw.
  EXPECT_THROW(list.getValue(3), std::out_of_range);
  EXPECT_THROW(list.update(-1, 0), std::out_of_range);
  list.sort();
  EXPECT_EQ(valuesOf(list), (std::vector<qint64>{5, 7, 9}));

  // Values beyond 32 bits and long sums stay exact.
  TIntegerList big;
  // Twice this value is 2^63 - 2, which just fits into 64 bits. The tolerance is there because
  // doubles near 2^62 lie 512 or more apart.
  big.addValue(std::numeric_limits<qint64>::max() / 2);
  big.addValue(std::numeric_limits<qint64>::max() / 2);
  EXPECT_NEAR(big.getAverage(), static_cast<double>(std::numeric_limits<qint64>::max()) / 2.0, 1e3);
  TIntegerList many;
  // The sum of 6000000000 does not fit into 32 bits.
  for (int i = 0; i < 3; ++i) many.addValue(2000000000);
  EXPECT_DOUBLE_EQ(many.getAverage(), 2000000000.0);
}

TEST(IntegerListTest, RandomSwapKeepsTheValues) {
  TIntegerList list;
  for (int v = 0; v < 20; ++v) list.addValue(v);
  // Only the set of values is compared, since a shuffle may by chance give the old order.
  list.randomSwap();
  std::vector<qint64> shuffled = valuesOf(list);
  std::sort(shuffled.begin(), shuffled.end());
  TIntegerList sorted;
  for (int v = 0; v < 20; ++v) sorted.addValue(v);
  EXPECT_EQ(shuffled, valuesOf(sorted));
  TIntegerList one;
  one.addValue(42);
  // A single value has no partner to swap with and must stay where it is.
  one.randomSwap();
  EXPECT_EQ(one.getValue(0), 42);
}

TEST(ValueListsTest, PairsAndDoubles) {
  TIntegerPairList pairs;
  pairs.addValue(1, 10);
  pairs.addValue(2, 20);
  pairs.addValue(1, 30);
  // The first pair with the key wins, so the later 30 is not seen; a key that is absent gives -1.
  EXPECT_EQ(pairs.getValue2For(1), 10);
  EXPECT_EQ(pairs.getValue2For(3), -1);

  struct Row {
    std::vector<double> values;
    double posAverage;
    bool last3Negative;
  };
  // Only values above zero enter the average: 2, -4, 4 gives 3. Without such a value the result is
  // -1, and for an empty list 1. The flag needs three values, and the last three must all be below
  // zero, so two negatives or a final 0 leave it false.
  const std::vector<Row> rows = {
      {{}, 1.0, false},          {{-1, 0}, -1.0, false},           {{2, -4, 4}, 3.0, false},
      {{-1, -2}, -1.0, false},   {{5, -1, -2, -3}, 5.0, true},      {{-1, -2, 0}, -1.0, false},
  };
  for (const Row& r : rows) {
    TDoubleList list;
    for (double v : r.values) list.addValue(v);
    EXPECT_DOUBLE_EQ(list.getPosAverage(), r.posAverage);
    EXPECT_EQ(list.last3PosNegative(), r.last3Negative);
  }
  TDoubleList d;
  d.addValue(1.5);
  EXPECT_DOUBLE_EQ(d.getValue(0), 1.5);
  EXPECT_THROW(d.getValue(1), std::out_of_range);
  TDoublePairList dp;
  dp.addValue(1.0, 2.0);
  EXPECT_DOUBLE_EQ(dp.items()[0].value2, 2.0);
}

// Reference distances: the equatorial degree (a * pi / 180) and meridian arcs
// integrated numerically from the WGS-84 meridian radius of curvature.
// Andoyer's first-order formula is good to about 1e-5 of the distance.
TEST(IntegerUtilsTest, DistanceAgreesWithTheEllipsoid) {
  struct Row {
    double lat1, lat2, lon1, lon2, metres, tolerance;
  };
  // The tolerances follow the accuracy of the formula: 1e-5 of 4425968 m is about 44 m, hence 45.
  // Along the equator the result is far closer, so that row allows only 1 cm.
  const std::vector<Row> rows = {
      {0, 0, 0, 1, 111319.4908, 0.01},
      {50, 51, 8, 8, 111238.6809, 1.5},
      {50, 50.001, 8, 8, 111.2291, 0.0015},
      {-10, 30, 20, 20, 4425968.231, 45},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(TIntegerUtils::Distance(r.lat1, r.lat2, r.lon1, r.lon2), r.metres, r.tolerance);
  // The argument order is both latitudes first.
  EXPECT_NEAR(TIntegerUtils::Distance(50, 50, 8, 8.001), TIntegerUtils::Distance(50, 50, 8.001, 8), 1e-9);
}

TEST(IntegerUtilsTest, DistanceOfIdenticalAndAntipodalPoints) {
  // Compared exactly: the angle between equal points is zero, and the formula divides by it, which
  // would give NaN without a separate case.
  EXPECT_EQ(TIntegerUtils::Distance(52.5, 52.5, 13.4, 13.4), 0.0);
  EXPECT_EQ(TIntegerUtils::Distance(0, 0, 0, 0), 0.0);
  // The other degenerate case, with half the equator as result: pi times 6378137 m.
  const double antipodal = TIntegerUtils::Distance(0, 0, 0, 180);
  EXPECT_TRUE(std::isfinite(antipodal));
  EXPECT_NEAR(antipodal, 20037508.3, 1.0);
}

TEST(IntegerUtilsTest, DiffInPercent) {
  // The difference counts without its sign and relative to the first argument: 50 of 200 is 25, 50
  // of 150 is 33. A first argument of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(TIntegerUtils::getDiffInPercent(200, 150), 25);
  EXPECT_EQ(TIntegerUtils::getDiffInPercent(150, 200), 33);
  EXPECT_EQ(TIntegerUtils::getDiffInPercent(8, 9), 12);  // 12.5 to even
  EXPECT_EQ(TIntegerUtils::getDiffInPercent(0, 5), 0);
  // Far beyond the int range: the largest int, not a negative number.
  EXPECT_EQ(TIntegerUtils::getDiffInPercent(1, std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
}

TEST(IntegerUtilsTest, RoundEvenSaturatesAtTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  struct Case {
    double value;
    int expected;
  };
  // Ties go to the even neighbour, also right below the limit. Beyond the int range the nearest
  // limit is returned, because casting such a double to int is undefined in C++; NaN has no
  // nearest limit and gives 0.
  const Case cases[] = {
      {2.5, 2},   {3.5, 4},    {-2.5, -2},   {-3.5, -4}, {0.49999, 0}, {-0.5, 0},
      {2147483646.5, 2147483646}, {2147483647.0, kMax}, {-2147483648.0, kMin},
      {4.03e9, kMax},  // 65535 crank revolutions in 1/1024 s, in rpm
      {-4.03e9, kMin}, {1e300, kMax}, {-1e300, kMin},
      {std::numeric_limits<double>::infinity(), kMax}, {-std::numeric_limits<double>::infinity(), kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TIntegerUtils::roundEven(c.value), c.expected) << c.value;
}
