#pragma once
// Rounding and sums of the workout metrics. Durations and targets come from
// files that may be downloaded, so results beyond the integer range saturate
// instead of overflowing.

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cmath>

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
inline int roundEven(double value) {
  const double rounded = std::nearbyint(value);
  if (std::isnan(rounded)) return 0;
  return static_cast<int>(std::clamp(rounded, double(INT_MIN), double(INT_MAX)));
}

inline int saturated(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}
