#include "model/training/training_time.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include <sys/stat.h>

namespace {

// 1970-01-01 as a date-time: 25,569 days after 1899-12-30.
constexpr qint64 kEpochDayMs = 25569LL * 86400000LL;

// The wall-clock fields read by mktime with a given summer-time flag; true
// when the zone has that time with that flag (mktime leaves the fields).
bool instantOf(const std::tm& fields, int isDst, qint64& seconds) {
  std::tm tm = fields;
  tm.tm_isdst = isDst;
  const std::time_t t = std::mktime(&tm);
  seconds = qint64(t);
  return t != std::time_t(-1) && tm.tm_isdst == isDst && tm.tm_hour == fields.tm_hour &&
         tm.tm_min == fields.tm_min && tm.tm_mday == fields.tm_mday;
}

}  // namespace

namespace {

// The instants a wall-clock reading (ms, read as UTC) stands for: none
// skipped by the spring change (then the one an hour on), one, or two shown
// by the autumn change (summer time first). Returns how many are in found;
// skipped tells the first case.
int instantsOf(qint64 wallMs, std::array<qint64, 2>& found, bool* skipped = nullptr) {
  const qint64 msOfSecond = ((wallMs % 1000) + 1000) % 1000;
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallMs - msOfSecond, Qt::UTC);
  std::tm fields{};
  fields.tm_year = wall.date().year() - 1900;
  fields.tm_mon = wall.date().month() - 1;
  fields.tm_mday = wall.date().day();
  fields.tm_hour = wall.time().hour();
  fields.tm_min = wall.time().minute();
  fields.tm_sec = wall.time().second();
  int count = 0;
  for (int isDst : {1, 0}) {
    qint64 seconds = 0;
    if (instantOf(fields, isDst, seconds)) found[size_t(count++)] = seconds * 1000 + msOfSecond;
  }
  if (skipped) *skipped = count == 0;
  if (count == 0) {  // skipped by the spring change
    std::tm tm = fields;
    tm.tm_isdst = -1;
    found[0] = qint64(std::mktime(&tm)) * 1000 + msOfSecond;
    return 1;
  }
  return count;
}

qint64 nearestInstant(const std::array<qint64, 2>& found, int count, qint64 hintUtcMs) {
  if (count == 1 || found[0] == found[1]) return found[0];
  // Shown twice: summer time comes first.
  if (hintUtcMs < 0) return std::min(found[0], found[1]);
  return std::llabs(found[0] - hintUtcMs) <= std::llabs(found[1] - hintUtcMs) ? found[0]
                                                                               : found[1];
}

constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;

// The zone as the C library reads it before each conversion: the TZ
// setting, or without one the zone file, which it reads again whenever the
// file's device, inode or modification time differ from the last read.
struct TZoneKey {
  bool tzSet = false;
  std::string tz;
  dev_t device = 0;
  ino_t inode = 0;
  qint64 modifiedNs = -1;
  bool operator==(const TZoneKey&) const = default;
};

TZoneKey zoneKeyNow() {
  TZoneKey key;
  if (const char* tz = std::getenv("TZ")) {
    key.tzSet = true;
    key.tz = tz;
    return key;
  }
  struct stat st {};
  if (::stat("/etc/localtime", &st) == 0) {
    key.device = st.st_dev;
    key.inode = st.st_ino;
    key.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return key;
}

// The quarters asked on this thread, kept across passes while the zone
// stays the one they were asked under: every read and rebuild of a ride asks
// the same few quarters, and one look at the zone costs far less than the
// two conversions a quarter takes. Quarters skipped by the spring change are
// not kept (their instant is taken from the reading itself). A fixed table,
// one place per quarter of the last sixteen hours or so: nothing is
// allocated, so a run that adds a quarter holds on to no memory.
class TSharedQuarters {
public:
  // False when the quarter is not known under the current zone.
  bool find(qint64 bucket, int& count, std::array<qint64, 2>& offsets) {
    TZoneKey now = zoneKeyNow();
    if (!(now == key_)) {
      for (TSlot& slot : slots_) slot.bucket = kEmpty;
      key_ = std::move(now);
      return false;
    }
    const TSlot& slot = slotOf(bucket);
    if (slot.bucket != bucket) return false;
    count = slot.count;
    offsets = slot.offsets;
    return true;
  }
  // Keeps a quarter asked under the zone find saw last.
  void keep(qint64 bucket, int count, const std::array<qint64, 2>& offsets) {
    slotOf(bucket) = {bucket, count, offsets};
  }

private:
  static constexpr qint64 kEmpty = std::numeric_limits<qint64>::min();
  struct TSlot {
    qint64 bucket = kEmpty;
    int count = 0;
    std::array<qint64, 2> offsets{};
  };
  TSlot& slotOf(qint64 bucket) {
    return slots_[size_t(((bucket % qint64(kSlots)) + qint64(kSlots)) % qint64(kSlots))];
  }
  static constexpr size_t kSlots = 64;
  TZoneKey key_;
  std::array<TSlot, kSlots> slots_{};
};

}  // namespace

qint64 TTrainingTime::utcMs(TDateTime local, qint64 hintUtcMs) {
  std::array<qint64, 2> found{};
  const int count = instantsOf(toMs(local) - kEpochDayMs, found);
  return nearestInstant(found, count, hintUtcMs);
}

qint64 TLocalInstants::utcMs(TDateTime local, qint64 hintUtcMs) {
  const qint64 wallMs = TTrainingTime::toMs(local) - kEpochDayMs;
  const qint64 bucket = wallMs >= 0 ? wallMs / kQuarterHourMs : (wallMs + 1) / kQuarterHourMs - 1;
  const char* zone = std::getenv("TZ");
  if (zoneSet_ != (zone != nullptr) || (zone != nullptr && zone_ != zone)) {
    quarters_.clear();
    last_ = nullptr;
    zoneSet_ = zone != nullptr;
    zone_ = zone != nullptr ? zone : "";
  }
  if (last_ == nullptr || last_->first != bucket) {
    if (lastQuarterOnly_) quarters_.clear();
    auto [it, added] = quarters_.try_emplace(bucket);
    if (added) {
      thread_local TSharedQuarters shared;
      TQuarter& quarter = it->second;
      if (!shared.find(bucket, quarter.count, quarter.offsets)) {
        std::array<qint64, 2> found{};
        bool skipped = false;
        quarter.count = instantsOf(wallMs, found, &skipped);
        for (int i = 0; i < quarter.count; ++i)
          quarter.offsets[size_t(i)] = wallMs - found[size_t(i)];
        if (!skipped) shared.keep(bucket, quarter.count, quarter.offsets);
      }
    }
    last_ = &*it;
  }
  const TQuarter& quarter = last_->second;
  std::array<qint64, 2> found{};
  for (int i = 0; i < quarter.count; ++i) found[size_t(i)] = wallMs - quarter.offsets[size_t(i)];
  return nearestInstant(found, quarter.count, hintUtcMs);
}

TDateTime TTrainingTime::utcDateTime(qint64 utcMs) {
  return double(utcMs + kEpochDayMs) / TDateTimeUtils::kMsecsPerDay;
}

qint64 TTrainingTime::utcMsOf(TDateTime utcDateTime) { return toMs(utcDateTime) - kEpochDayMs; }

TDateTime TTrainingTime::localDateTime(qint64 utcMs) {
  return TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(utcMs).toLocalTime());
}

QString TTrainingTime::zuluText(qint64 utcMs, bool withMs) {
  return TDateTimeUtils::isoUtcText(utcMs, withMs);
}
