/*
 * Keeps lists of numbers with checked access and simple statistics, and computes distances and
 * percentages. Integers enter through addValue, which drops items from the front once a limit is
 * set, so the front is the oldest value until sort or randomSwap reorders the list. Percentages
 * get their final rounding and range limit from roundEven.
 */
#include "foundation/integer_utils.h"

#include "foundation/string_utils.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

TIntegerList::TIntegerList(const QString& values, QChar delimiter) {
  const QStringList parts = values.split(delimiter);
  maxSize = static_cast<int>(parts.size());
  for (const QString& part : parts) addValue(TStringUtils::strToInt64(part));
}

void TIntegerList::addValue(qint64 pvalue) {
  items_.push_back(pvalue);
  // A loop, because maxSize is public and may be lowered on a filled list. With 2, 3, 4 held and
  // maxSize cut to 2, adding 5 drops two items and leaves 4, 5.
  if (maxSize > 0)
    while (static_cast<int>(items_.size()) > maxSize) items_.pop_front();
}

void TIntegerList::checkIndex(int i) const {
  // Must run before the cast to size_t, which would turn a negative index into a huge one.
  if (i < 0 || i >= count())
    throw std::out_of_range(QString("List index out of bounds (%1)").arg(i).toStdString());
}

qint64 TIntegerList::getValue(int i) const {
  checkIndex(i);
  return items_[static_cast<std::size_t>(i)];
}

void TIntegerList::update(int index, qint64 newValue) {
  checkIndex(index);
  items_[static_cast<std::size_t>(index)] = newValue;
}

bool TIntegerList::containsValue(qint64 pvalue) const {
  return std::find(items_.begin(), items_.end(), pvalue) != items_.end();
}

double TIntegerList::getAverage() const {
  if (items_.empty()) return 0;
  // A wide sum: large values or long windows cannot overflow it.
  long double sum = 0;
  for (qint64 v : items_) sum += static_cast<long double>(v);
  return static_cast<double>(sum / static_cast<long double>(items_.size()));
}

void TIntegerList::randomSwap() {
  const int n = count();
  if (n < 2) return;
  for (int i = 0; i < n; ++i) {
    const int j = static_cast<int>(QRandomGenerator::global()->bounded(n - 1));
    std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
  }
}

// Afterwards the front holds the smallest value, so a full window drops that one next, not the
// oldest.
void TIntegerList::sort() { std::sort(items_.begin(), items_.end()); }

qint64 TIntegerPairList::getValue2For(qint64 value1) const {
  for (const TIntegerPair& pair : items_)
    if (pair.value1 == value1) return pair.value2;
  return -1;
}

double TDoubleList::getValue(int i) const {
  if (i < 0 || i >= count())
    throw std::out_of_range(QString("List index out of bounds (%1)").arg(i).toStdString());
  return items_[static_cast<std::size_t>(i)];
}

double TDoubleList::getPosAverage() const {
  double sum = 0;
  int positives = 0;
  // For 4, -2, 0, 6 only 4 and 6 count: 10 / 2 gives 5.
  for (double v : items_) {
    if (v > 0) {
      sum += v;
      ++positives;
    }
  }
  if (positives == 0) return items_.empty() ? 1.0 : -1.0;
  return sum / positives;
}

bool TDoubleList::last3PosNegative() const {
  const std::size_t n = items_.size();
  // The size test comes first because n is unsigned: n - 3 would wrap around on a shorter list. A
  // zero among the three gives false.
  return n >= 3 && items_[n - 1] < 0 && items_[n - 2] < 0 && items_[n - 3] < 0;
}

double TIntegerUtils::Distance(long double Lat1, long double Lat2, long double Lon1,
                               long double Lon2) {
  constexpr long double a = 6378137.0L;
  constexpr long double f = 1.0L / 298.257223563L;
  constexpr long double rad = 3.14159265358979323846264338327950288L / 180.0L;
  const long double F = (Lat1 + Lat2) / 2 * rad;
  const long double G = (Lat1 - Lat2) / 2 * rad;
  const long double L = (Lon1 - Lon2) / 2 * rad;
  const long double sinG2 = std::pow(std::sin(G), 2), cosG2 = std::pow(std::cos(G), 2);
  const long double sinF2 = std::pow(std::sin(F), 2), cosF2 = std::pow(std::cos(F), 2);
  const long double sinL2 = std::pow(std::sin(L), 2), cosL2 = std::pow(std::cos(L), 2);
  // S + C is 1, and w below is half the angle between the points seen from the centre. A quarter
  // of the equator (latitudes 0, longitudes 0 and 90) gives S = C = 0.5, w = pi/4 and D of about
  // 10018754 m.
  const long double S = sinG2 * cosL2 + cosF2 * sinL2;
  const long double C = cosG2 * cosL2 + sinF2 * sinL2;
  if (S <= 0) return 0;  // identical points: the formula would divide 0 by 0
  // With C at 0 the quotient is infinite and atan gives pi/2; the return below then keeps H1 from
  // dividing by 0.
  const long double w = std::atan(std::sqrt(S / (C > 0 ? C : 0.0L)));
  const long double D = 2 * w * a;
  if (C <= 0) return static_cast<double>(D);  // antipodal points: half a great circle
  const long double R = std::sqrt(S * C) / w;
  const long double H1 = (3 * R - 1) / (2 * C);
  const long double H2 = (3 * R + 1) / (2 * S);
  return static_cast<double>(D * (1 + f * H1 * sinF2 * cosG2 - f * H2 * cosF2 * sinG2));
}

int TIntegerUtils::getDiffInPercent(int value1, int value2) {
  if (value1 == 0) return 0;
  // Relative to value1, so the order matters: 8 and 9 give 12.5, rounded to 12, while 9 and 8 give
  // 11. Converting to double first keeps the subtraction from overflowing int.
  const double diff = std::fabs(static_cast<double>(value1) - value2) * 100.0 / value1;
  return roundEven(diff);
}

int TIntegerUtils::roundEven(double value) {
  // NaN fails both range comparisons below and would reach the cast, so it is caught first.
  if (std::isnan(value)) return 0;
  // Follows the current rounding mode; the default one turns 2.5 into 2 and 3.5 into 4.
  const double rounded = std::nearbyint(value);
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}
