#pragma once
// Power histories of a training: the short window from which the current
// power is shown, and the whole history of a ride in which the best average
// power over a window length is searched.
//
// Every list has its own lock; each public operation holds it for its whole
// run, so recording (Bluetooth service thread), pause markers (main thread)
// and best-power searches (either thread) may use one list at once.

#include "foundation/date_time.h"

#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One power value; a negative watt is a break marker (a pause began here).
struct TPowerValue {
  qint32 watt = 0;
  TDateTime time = 0;
};

class TPowerValueList {
public:
  // The current-power window keeps the values of this many ms before the newest.
  static constexpr qint64 kWindowMs = 3500;

  // Detailed device-connection logging ("Log details" of the connections
  // page): addValue then writes its sum and count to the connection log.
  static inline std::atomic<bool> logDetails{false};

  TPowerValueList() = default;
  TPowerValueList(const TPowerValueList&) = delete;
  TPowerValueList& operator=(const TPowerValueList&) = delete;

  // Adds a value to the current-power window (a negative one only drops old
  // values) and returns the current power: the rounded mean of the values of
  // the last 3.5 s, or watt itself when the window is empty.
  int addValue(int watt, TDateTime time);
  // Appends a value, or a break marker when watt is negative.
  void addAllValues(int watt, TDateTime time);
  // Integer mean of all values; 0 when empty.
  int getValue() const;
  // Best mean of the entries of a window of millis ms (an entry completes the
  // window when it lies millis ms or more after the first). Windows holding a
  // break marker do not count. Resumes after the last complete window of an
  // earlier search of the same length. 0 when nothing qualifies.
  int getValueForTime(int millis);

  // Values and caches are independent of the source; the caches start empty.
  std::unique_ptr<TPowerValueList> deepCopy() const;

  int count() const;
  TPowerValue at(int index) const;
  std::vector<TPowerValue> values() const;
  // The resume state of a window length: false when no search stored one.
  bool cachedSearch(int millis, qint64& resumeIndex, int& best) const;

private:
  struct TSearchCache {
    qint64 resumeIndex = 0;  // lastFoundI
    int best = 0;            // lastFound
  };
  int searchLinear(int millis, qint64 start, int best, TSearchCache& cache);
  int searchOrdered(int millis, qint64 start, int best, TSearchCache& cache);
  void append(int watt, TDateTime time);
  void extendPrefix();

  mutable std::mutex mutex_;
  std::vector<TPowerValue> values_;
  std::vector<qint64> ms_;        // the values' times in whole ms
  std::vector<qint64> prefix_;    // sums of the watts before each index (markers as 0)
  std::vector<qint64> markers_;   // indices of break markers, ascending
  bool ordered_ = true;           // times never decrease
  std::map<int, TSearchCache> caches_;
};
