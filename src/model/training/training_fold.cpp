#include "model/training/training_fold.h"

#include "foundation/mlog.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_value_list.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// The eight averaged values of an entry, each with its sum and count field
// and its plausibility limit.
struct TFoldField {
  qint32 TTrainingValue::*value;
  qint32 TTrainingValue::*sum;
  qint32 TTrainingValue::*count;
  qint32 limit;
};

const TFoldField kFields[] = {
    {&TTrainingValue::bpm, &TTrainingValue::bpmSum, &TTrainingValue::bpmCount,
     TTrainingFold::kMaxBPM},
    {&TTrainingValue::rpm, &TTrainingValue::rpmSum, &TTrainingValue::rpmCount,
     TTrainingFold::kMaxRPM},
    {&TTrainingValue::watt, &TTrainingValue::wattSum, &TTrainingValue::wattCount,
     TTrainingFold::kMaxWatt},
    {&TTrainingValue::balance, &TTrainingValue::balanceSum, &TTrainingValue::balanceCount,
     TTrainingFold::kMaxBalance},
    {&TTrainingValue::core, &TTrainingValue::coreSum, &TTrainingValue::coreCount,
     TTrainingFold::kMaxCore},
    {&TTrainingValue::coreHsi, &TTrainingValue::coreHsiSum, &TTrainingValue::coreHsiCount,
     TTrainingFold::kMaxCoreHsi},
    {&TTrainingValue::smo2, &TTrainingValue::smo2Sum, &TTrainingValue::smo2Count,
     TTrainingFold::kMaxSmo2},
    {&TTrainingValue::climb, &TTrainingValue::climbSum, &TTrainingValue::climbCount,
     TTrainingFold::kMaxClimb},
};
constexpr int kFieldCount = 8;

// One open group while the pass walks the list.
struct TGroup {
  int head = -1;
  qint32 start = 0;
  qint32 end = 0;
  qint64 sum[kFieldCount] = {};
  qint64 count[kFieldCount] = {};
  double distSum = 0;

  void takeOwn(const TTrainingValue& v) {
    for (int f = 0; f < kFieldCount; ++f) {
      const qint32 value = v.*kFields[f].value;
      sum[f] = value >= 0 ? value : 0;
      count[f] = value >= 0 ? 1 : 0;
    }
  }
  void add(const TTrainingValue& v) {
    for (int f = 0; f < kFieldCount; ++f) {
      const qint32 value = v.*kFields[f].value;
      if (value < 0) continue;
      sum[f] += value;
      ++count[f];
    }
  }
};

class TFoldPass {
public:
  TFoldPass(TTrainingValueList& list, bool force, TTrainingGPXValueListList* gpx,
            const TFormatSettings& settings, int sender)
      : list_(list), force_(force), gpx_(gpx), settings_(settings), sender_(sender) {}

  void run() {
    guarded(0, [this] { removeMissing(); });
    guarded(1, [this] { mergeEqualTimes(); });
    guarded(2, [this] { group(); });
    guarded(3, [this] { removeMarked(); });
  }

private:
  template <typename F>
  void guarded(int step, F work) {
    try {
      work();
    } catch (const std::exception& e) {
      mlog::error("CombineValuesError(" + QString::number(step) + "):" + QString::number(sender_) +
                  "/" + QString::number(step) + "/" + QString::number(list_.size()) + "/" +
                  QString::number(list_.nextToCombineIndex) + "/" + QString::number(current_) +
                  " " + QString::fromUtf8(e.what()));
    }
  }

  void removeMissing() {
    for (int i = int(list_.size()) - 1; i >= list_.nextToCombineIndex && i >= 0; --i) {
      if (list_[size_t(i)]) continue;
      mlog::info("need to delete invalid TrainingValueList-entry: " + QString::number(i));
      list_.erase(list_.begin() + i);
      mlog::info("deleted invalid TrainingValueList-entry");
    }
  }

  void mergeEqualTimes() {
    for (int i = int(list_.size()) - 1; i >= list_.nextToCombineIndex + 1; --i) {
      current_ = i;
      TTrainingValue& entry = *list_[size_t(i)];
      TTrainingValue& before = *list_[size_t(i - 1)];
      if (TTrainingFold::isSkipped(entry) || !entry.rawValue || !before.rawValue ||
          entry.milliseconds != before.milliseconds)
        continue;
      for (const TFoldField& f : kFields) {
        const qint32 value = entry.*f.value;
        if (before.*f.value == -1 && value >= 0 && value < f.limit) before.*f.value = value;
      }
      if (entry.distance > -1 && entry.distance < TTrainingFold::kMaxDistance)
        before.distance =
            roundEven(before.distance) == -1 ? entry.distance : before.distance + entry.distance;
      list_.erase(list_.begin() + i);
    }
  }

  void openHead(int index) {
    TTrainingValue& v = *list_[size_t(index)];
    group_ = TGroup{};
    group_.head = index;
    group_.start = v.milliseconds;
    group_.end = v.millisecondsEnd > 0 ? v.millisecondsEnd : v.milliseconds;
    for (int f = 0; f < kFieldCount; ++f) {
      if (v.*kFields[f].count > 0) {
        group_.sum[f] = v.*kFields[f].sum;
        group_.count[f] = v.*kFields[f].count;
      } else if (v.*kFields[f].value >= 0) {
        group_.sum[f] = v.*kFields[f].value;
        group_.count[f] = 1;
      }
    }
    if (v.distance > -1) group_.distSum += v.distance;
    // A raw entry opening a list's first group (a new lap) widens the
    // window to its time like any later entry: a group of that entry alone
    // would otherwise find the window empty and drop the distance.
    if (v.rawValue && v.distance > 0 && v.milliseconds > list_.millisecondsDistanceEnd)
      list_.millisecondsDistanceEnd = v.milliseconds;
  }

  // The end of the last sample an earlier pass closed: the samples before
  // the pass's start are closed ones and marks.
  qint32 closedEnd() const {
    qint32 end = list_.lastStoredMilliseconds;
    for (int i = std::min(list_.nextToCombineIndex, int(list_.size()) - 1); i >= 0; --i) {
      const TTrainingValue& v = *list_[size_t(i)];
      if (TTrainingFold::isSkipped(v) || !isClosedSample(v)) continue;
      return std::max(end, v.millisecondsEnd);
    }
    return end;
  }

  // A device's notification can reach the list after a pass has closed
  // the sample its time belongs to. That sample may be journaled already,
  // so the entry counts from the sample's end: stamped as it came, it
  // would open a sample that starts before the last one ends.
  void stampLateEntry(TTrainingValue& v) const {
    if (!v.rawValue) return;
    if (v.milliseconds < closedEnd_) v.milliseconds = closedEnd_;
    if (v.millisecondsEnd > 0 && v.millisecondsEnd < closedEnd_) v.millisecondsEnd = closedEnd_;
  }

  void group() {
    const int count = int(list_.size());
    closedEnd_ = closedEnd();
    for (int i = std::max(0, list_.nextToCombineIndex); i < count; ++i) {
      current_ = i;
      TTrainingValue& v = *list_[size_t(i)];
      if (TTrainingFold::isSkipped(v)) continue;
      // A sample closed by an earlier pass may already be in the crash
      // journal; reopening it would change what was journaled, so later
      // entries start a group of their own.
      if (group_.head < 0 && isClosedSample(v)) continue;
      stampLateEntry(v);
      if (group_.head < 0) {
        openHead(i);
        continue;
      }
      const bool lastThree = i >= count - 3;
      const bool tooLate =
          v.milliseconds - group_.start > TTrainingValueList::combineBecauseOfTimeRatio &&
          !(force_ && lastThree);
      if (!tooLate) {
        group_.end = std::max(group_.end, v.milliseconds);
        marked_.push_back(i);
        group_.add(v);
        if (v.distance > 0 && v.milliseconds > list_.millisecondsDistanceEnd) {
          list_.millisecondsDistanceEnd = v.milliseconds;
          group_.distSum += v.distance;
          if (group_.distSum > 80) logDistance("[XDIST] Add (0, >80): ", v);
        }
        continue;
      }
      close(QStringLiteral("Time"));
      group_ = TGroup{};
      group_.head = i;
      group_.start = group_.end = v.milliseconds;
      list_.millisecondsDistanceStart = list_.millisecondsDistanceEnd;
      group_.takeOwn(v);
      if (v.distance > 0 && v.milliseconds > list_.millisecondsDistanceEnd) {
        list_.millisecondsDistanceEnd = v.milliseconds;
        group_.distSum = v.distance;
        if (group_.distSum > 80) logDistance("[XDIST] Cumulate (1, >80): ", v);
      }
    }
    if (group_.head < 0) return;
    if (force_)
      close(QStringLiteral("Force"));
    else
      keepProvisional();
  }

  static bool isClosedSample(const TTrainingValue& v) {
    return !v.rawValue && (v.reason == QLatin1String("Time") || v.reason == QLatin1String("Force"));
  }

  void logDistance(const char* text, const TTrainingValue& v) {
    mlog::info(QLatin1String(text) + QString::number(group_.distSum) + " " +
               QString::number(v.distance) + " " + QString::number(v.milliseconds) + " " +
               QString::number(group_.sum[2]) + " " + QString::number(group_.count[2]) + " " +
               QString::number(v.watt));
  }

  void setAverages(TTrainingValue& head) {
    head.rawValue = false;
    for (int f = 0; f < kFieldCount; ++f)
      if (group_.count[f] > 0)
        head.*kFields[f].value = roundEven(double(group_.sum[f]) / double(group_.count[f]));
    head.millisecondsEnd = group_.end;
    head.toDisplay = true;
  }

  void close(const QString& reason) {
    TTrainingValue& head = *list_[size_t(group_.head)];
    setAverages(head);
    closedEnd_ = std::max(closedEnd_, group_.end);
    for (const TFoldField& f : kFields) head.*f.sum = head.*f.count = 0;
    head.reason = reason;
    const qint32 span = list_.millisecondsDistanceEnd - list_.millisecondsDistanceStart;
    if (span <= 0 && !head.isPause) {
      head.distance = 0;
      return;
    }
    if (group_.distSum > 0 && !head.isPause && span > 0) {
      head.distance = double(head.millisecondsEnd - list_.lastStoredMilliseconds) / span *
                      group_.distSum;
      if (head.distance > 80 || head.distance < 0.05)
        mlog::info("[XDIST] Cumulate because of " + reason +
                   (head.distance > 80 ? " (>80): " : " (<0.05): ") +
                   QString::number(group_.start) + " " + QString::number(current_) + " " +
                   QString::number(list_.lastStoredMilliseconds) + " " +
                   QString::number(head.millisecondsEnd) + "/" +
                   QString::number(list_.millisecondsDistanceStart) + " " +
                   QString::number(list_.millisecondsDistanceEnd) + " " +
                   QString::number(group_.distSum) + " " + QString::number(head.distance));
    } else {
      head.distance = 0;
    }
    if (gpx_ != nullptr && !gpx_->empty() && gpx_->running &&
        head.millisecondsEnd >= gpx_->firstTimeInMillis)
      gpx_->back()->addValues(head, head.millisecondsEnd - list_.lastStoredMilliseconds,
                              settings_);
    list_.lastStoredMilliseconds = head.millisecondsEnd;
    // The distance up to here is shared out: the next group's window starts
    // after it also when this close was forced and the list goes on (a
    // close by time restarts it anyway), or that group would share its
    // distance over this one's time as well.
    list_.millisecondsDistanceStart = list_.millisecondsDistanceEnd;
  }

  void keepProvisional() {
    TTrainingValue& head = *list_[size_t(group_.head)];
    setAverages(head);
    for (int f = 0; f < kFieldCount; ++f) {
      head.*kFields[f].sum = qint32(group_.sum[f]);
      head.*kFields[f].count = qint32(group_.count[f]);
    }
    head.reason = QStringLiteral("Prov");
    head.distance = group_.distSum;
    provisional_ = group_.head;
  }

  // The next pass starts at the provisional sample, also when marks were
  // appended behind it (a target set between two passes): starting at the
  // last entry would pass over the sample and leave it open for good.
  void removeMarked() {
    int removedBefore = 0;
    for (auto it = marked_.rbegin(); it != marked_.rend(); ++it) {
      list_.erase(list_.begin() + *it);
      if (*it < provisional_) ++removedBefore;
    }
    marked_.clear();
    const int last = std::max(0, int(list_.size()) - 1);
    list_.nextToCombineIndex =
        provisional_ >= 0 ? std::min(last, provisional_ - removedBefore) : last;
  }

  TTrainingValueList& list_;
  const bool force_;
  TTrainingGPXValueListList* gpx_;
  const TFormatSettings& settings_;
  const int sender_;
  TGroup group_;
  std::vector<int> marked_;
  int provisional_ = -1;  // index of the provisional sample this pass kept
  qint32 closedEnd_ = 0;  // where the last closed sample ends
  int current_ = -1;
};

}  // namespace

bool TTrainingFold::isSkipped(const TTrainingValue& value) {
  return value.isTarget || value.isEmptyMark();
}

void TTrainingFold::combineValues(TTrainingValueList& list, bool force,
                                  TTrainingGPXValueListList* gpx, const TFormatSettings& settings,
                                  int sender) {
  list.inCombine = true;
  TFoldPass(list, force, gpx, settings, sender).run();
  list.inCombine = false;
}

bool TTraining::combineValues(bool force, int sender) {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr || currentLap->trainingValueList == nullptr) return false;
  int step = 1;
  try {
    TTrainingFold::combineValues(*currentLap->trainingValueList, force, gpxValueListList.get(),
                                 myFormatSettings, sender);
    step = 2;
    if (!force) tickAt(now());
  } catch (const std::exception& e) {
    mlog::error("combineValues (" + QString::number(step) + ": " + QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}
