#pragma once
// Small lists of numbers for sliding windows, averages and look-ups, and two
// number helpers: the geodesic distance of two coordinates and a relative
// difference in percent. A list belongs to one thread at a time.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <vector>

struct TInteger {
  qint64 value = 0;
};
struct TIntegerPair {
  qint64 value1 = 0;
  qint64 value2 = 0;
};
struct TDouble {
  double value = 0;
};
struct TDoublePair {
  double value1 = 0;
  double value2 = 0;
};

// Integers in the order they came; with maxSize above 0 a sliding window of
// the newest maxSize values. Index errors raise std::out_of_range.
class TIntegerList {
public:
  TIntegerList() = default;
  explicit TIntegerList(int maxSize) : maxSize(maxSize) {}
  // Every part of values split at delimiter, read strictly (EConvertError
  // for a bad part); maxSize becomes the number of parts, so the list is full.
  TIntegerList(const QString& values, QChar delimiter);

  int maxSize = -1;  // 0 or less: no limit

  void addValue(qint64 pvalue);
  qint64 getValue(int i) const;
  void update(int index, qint64 newValue);
  bool containsValue(qint64 pvalue) const;
  // Sum / count; 0 for an empty list.
  double getAverage() const;
  // Swaps each index in turn with one drawn from 0..count-2.
  void randomSwap();
  int count() const { return static_cast<int>(items_.size()); }
  void clear() { items_.clear(); }
  // Orders by value, ascending (the list's Comparer).
  void sort();
  const std::deque<qint64>& values() const { return items_; }

private:
  void checkIndex(int i) const;
  std::deque<qint64> items_;
};

class TIntegerPairList {
public:
  void addValue(qint64 value1, qint64 value2) { items_.push_back({value1, value2}); }
  // value2 of the first pair with this value1; -1 when there is none.
  qint64 getValue2For(qint64 value1) const;
  int count() const { return static_cast<int>(items_.size()); }
  const std::vector<TIntegerPair>& items() const { return items_; }

private:
  std::vector<TIntegerPair> items_;
};

class TDoubleList {
public:
  void addValue(double pvalue) { items_.push_back(pvalue); }
  double getValue(int i) const;
  // Mean of the values above 0; without any: 1.0 when empty, else -1.0.
  double getPosAverage() const;
  // At least three values and each of the last three below 0.
  bool last3PosNegative() const;
  int count() const { return static_cast<int>(items_.size()); }

private:
  std::vector<double> items_;
};

class TDoublePairList {
public:
  void addValue(double pvalue1, double pvalue2) { items_.push_back({pvalue1, pvalue2}); }
  int count() const { return static_cast<int>(items_.size()); }
  const std::vector<TDoublePair>& items() const { return items_; }

private:
  std::vector<TDoublePair> items_;
};

class TIntegerUtils {
public:
  TIntegerUtils() = delete;
  // Metres between (Lat1, Lon1) and (Lat2, Lon2) on the WGS-84 ellipsoid
  // (Andoyer); note the order: both latitudes first. 0 for identical points.
  static double Distance(long double Lat1, long double Lat2, long double Lon1, long double Lon2);
  // Round(|value1 - value2| * 100 / value1); 0 when value1 is 0.
  static int getDiffInPercent(int value1, int value2);
  // Rounds to the nearest integer, halves to the even neighbour, saturating:
  // a value beyond the int range gives INT_MIN or INT_MAX (a plain
  // conversion is undefined there and wraps to INT_MIN on x86), NaN gives 0.
  // Decoders then see an out-of-range value instead of a negative one.
  static int roundEven(double value);
};
