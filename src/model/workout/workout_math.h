#pragma once
// Rounding and sums of the workout metrics. Durations and targets come from
// files that may be downloaded, so results beyond the integer range saturate
// instead of overflowing.

#include "foundation/integer_utils.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4);
// the base library's one saturating rounding.
inline int roundEven(double value) { return TIntegerUtils::roundEven(value); }

inline int saturated(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}
