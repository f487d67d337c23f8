/*
 * Keeps timed watt values and answers two questions about them: the mean over the last few seconds
 * and the best mean over a chosen window length. Both ways of adding go through one append step,
 * which keeps the times, the break marker indices and the order flag in step with the values. The
 * best-mean search picks its algorithm by that flag and stores where to resume per window length,
 * so a repeated search looks mainly at new starts. Public methods take the non-recursive lock, so
 * they must not call one another; the private helpers expect it to be held.
 */
#include "model/training/power_value_list.h"

#include "foundation/mlog.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

// One entry earlier than its predecessor clears the order flag for the life of this list, even if
// that entry is dropped later.
void TPowerValueList::append(int watt, TDateTime time) {
  const qint64 ms = TTrainingTime::toMs(time);
  if (!ms_.empty() && ms < ms_.back()) ordered_ = false;
  if (watt < 0) markers_.push_back(qint64(values_.size()));
  values_.push_back({watt, time});
  ms_.push_back(ms);
}

int TPowerValueList::addValue(int watt, TDateTime time) {
  std::lock_guard guard(mutex_);
  qint64 sum = 0;
  qint64 count = 0;
  if (watt >= 0) {
    append(watt, time);
    sum = watt;
    count = 1;
  }
  const qint64 now = TTrainingTime::toMs(time);
  // Walk the older entries from the newest; everything beyond the window goes.
  for (qint64 i = qint64(values_.size()) - (watt >= 0 ? 2 : 1); i >= 0; --i) {
    // With 100 W at 0 ms, 200 W at 2000 ms and a new 230 W at 5000 ms, the second is kept and the
    // first dropped, giving 430 / 2 = 215.
    if (std::llabs(now - ms_[size_t(i)]) <= kWindowMs) {
      sum += values_[size_t(i)].watt;
      ++count;
      continue;
    }
    const qint64 dropped = i + 1;
    values_.erase(values_.begin(), values_.begin() + dropped);
    ms_.erase(ms_.begin(), ms_.begin() + dropped);
    // Marker indices shift with the erased front: with 3 entries dropped, markers 1 and 5 become
    // just 2.
    std::erase_if(markers_, [dropped](qint64 index) { return index < dropped; });
    for (qint64& index : markers_) index -= dropped;
    // Prefix sums and resume indices refer to the old positions, so both start afresh.
    prefix_.clear();
    caches_.clear();
    break;
  }
  if (logDetails)
    mlog::connectionsInfo("TPowerValueList.addValue: " + QString::number(sum) + "/" +
                              QString::number(count),
                          true);
  return count == 0 ? watt : roundEven(double(sum) / double(count));
}

void TPowerValueList::addAllValues(int watt, TDateTime time) {
  std::lock_guard guard(mutex_);
  append(watt, time);
}

int TPowerValueList::getValue() const {
  std::lock_guard guard(mutex_);
  if (values_.empty()) return 0;
  qint64 sum = 0;
  for (const TPowerValue& value : values_) sum += value.watt;
  return int(sum / qint64(values_.size()));
}

// Holds one sum more than there are values, and adds only the missing ones: watts 100, -1, 200
// give 0, 100, 100, 300.
void TPowerValueList::extendPrefix() {
  if (prefix_.empty()) prefix_.push_back(0);
  for (size_t i = prefix_.size() - 1; i < values_.size(); ++i)
    prefix_.push_back(prefix_.back() + std::max(0, values_[i].watt));
}

// The search as stated: every start walks its window entry by entry. Used
// when the times are not in order, where the two-pointer scan cannot work.
int TPowerValueList::searchLinear(int millis, qint64 start, int best, TSearchCache& cache) {
  const qint64 n = qint64(values_.size());
  const qint64 last = n - 1;
  for (qint64 s = start; s <= n - 2; ++s) {
    // Ends the whole search; the resume index stays put, so these starts get their turn once later
    // entries complete their windows.
    if (std::llabs(ms_[size_t(last)] - ms_[size_t(s)]) < millis) break;
    if (values_[size_t(s)].watt < 0) continue;
    qint64 sum = values_[size_t(s)].watt;
    qint64 k = 1;
    bool complete = false;
    for (qint64 j = s + 1; j < n; ++j) {
      if (values_[size_t(j)].watt < 0) {
        cache.resumeIndex = j + 1;
        break;
      }
      sum += values_[size_t(j)].watt;
      ++k;
      if (std::llabs(ms_[size_t(j)] - ms_[size_t(s)]) >= millis) {
        complete = true;
        break;
      }
    }
    if (!complete || k < 2) continue;
    cache.resumeIndex = s + 1;
    const int average = int(sum / k);
    if (average >= best) best = cache.best = average;
  }
  return best;
}

// The same result in one pass: with times in order the window end only moves
// forward, the sums come from prefix sums and the first break marker after a
// start decides whether its window is given up.
int TPowerValueList::searchOrdered(int millis, qint64 start, int best, TSearchCache& cache) {
  extendPrefix();
  const qint64 n = qint64(values_.size());
  const qint64 last = n - 1;
  qint64 end = 0;
  auto marker = std::upper_bound(markers_.begin(), markers_.end(), start);
  for (qint64 s = start; s <= n - 2; ++s) {
    // Also guarantees that the search for the window end below stops at the last entry at the
    // latest.
    if (ms_[size_t(last)] - ms_[size_t(s)] < millis) break;
    if (values_[size_t(s)].watt < 0) continue;
    end = std::max(end, s + 1);
    while (ms_[size_t(end)] - ms_[size_t(s)] < millis) ++end;
    while (marker != markers_.end() && *marker <= s) ++marker;
    if (marker != markers_.end() && *marker <= end) {
      cache.resumeIndex = *marker + 1;
      continue;
    }
    cache.resumeIndex = s + 1;
    const qint64 k = end - s + 1;
    // For 100, 200 and 300 W at 0, 1000 and 2000 ms and a 2000 ms window, this is (600 - 0) / 3 =
    // 200.
    const int average = int((prefix_[size_t(end + 1)] - prefix_[size_t(s)]) / k);
    if (average >= best) best = cache.best = average;
  }
  return best;
}

int TPowerValueList::getValueForTime(int millis) {
  std::lock_guard guard(mutex_);
  try {
    const auto found = caches_.find(millis);
    // The search works on a copy, so an exception leaves the stored state as it was.
    TSearchCache cache = found != caches_.end() ? found->second : TSearchCache{};
    const qint64 start = cache.resumeIndex;
    const int best = found != caches_.end() ? cache.best : 0;
    const TSearchCache before = cache;
    const int result = ordered_ ? searchOrdered(millis, start, best, cache)
                                : searchLinear(millis, start, best, cache);
    // A key is kept once a search moved its resume index (the best found so
    // far comes with it, 0 when only a break marker was met).
    if (found != caches_.end() || cache.resumeIndex != before.resumeIndex ||
        cache.best != before.best)
      caches_[millis] = cache;
    return result;
  } catch (const std::exception& e) {
    mlog::info("getValueForTime-Error for " + QString::number(millis) + ": " + e.what());
    return 0;
  }
}

std::unique_ptr<TPowerValueList> TPowerValueList::deepCopy() const {
  std::lock_guard guard(mutex_);
  auto copy = std::make_unique<TPowerValueList>();
  // Appending again rebuilds times, markers and the order flag from the values alone.
  for (const TPowerValue& value : values_) copy->append(value.watt, value.time);
  return copy;
}

int TPowerValueList::count() const {
  std::lock_guard guard(mutex_);
  return int(values_.size());
}

TPowerValue TPowerValueList::at(int index) const {
  std::lock_guard guard(mutex_);
  // An index out of range, negative ones included, throws std::out_of_range.
  return values_.at(size_t(index));
}

std::vector<TPowerValue> TPowerValueList::values() const {
  std::lock_guard guard(mutex_);
  return values_;
}

bool TPowerValueList::cachedSearch(int millis, qint64& resumeIndex, int& best) const {
  std::lock_guard guard(mutex_);
  const auto found = caches_.find(millis);
  if (found == caches_.end()) return false;
  resumeIndex = found->second.resumeIndex;
  best = found->second.best;
  return true;
}
