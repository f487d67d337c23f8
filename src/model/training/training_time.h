#pragma once
// Times inside a training: date-times (TDateTime, local days) turned into
// whole milliseconds, so that differences of values received a second apart
// are exactly 1000 and not 999 after floating-point error.

#include "foundation/date_time.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>

class TTrainingTime {
public:
  TTrainingTime() = delete;

  // The date-time as milliseconds since the day count's origin.
  static qint64 toMs(TDateTime value) {
    return std::llround(value * TDateTimeUtils::kMsecsPerDay);
  }
  // Whole milliseconds between two date-times, never negative.
  static qint64 msBetween(TDateTime a, TDateTime b) { return std::llabs(toMs(a) - toMs(b)); }
  static TDateTime addMs(TDateTime value, qint64 ms) {
    return value + double(ms) / TDateTimeUtils::kMsecsPerDay;
  }
};
