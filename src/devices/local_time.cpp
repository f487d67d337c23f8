#include "devices/local_time.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kUnixEpochDays = 25569;  // 1899-12-30 to 1970-01-01

// The offset to UTC and the span of UTC times in which it holds.
struct TSpan {
  qint64 fromMs = 1;  // empty until the first look-up
  qint64 untilMs = 0;
  qint64 checkedMs = 0;
  qint64 offsetMs = 0;
};

std::mutex mutex_;
TSpan span_;

TSpan lookUp(qint64 utcMs) {
  TSpan span;
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
  span.offsetMs = qint64(utc.toLocalTime().offsetFromUtc()) * 1000;
  span.checkedMs = utcMs;
  span.fromMs = std::numeric_limits<qint64>::min();
  span.untilMs = std::numeric_limits<qint64>::max();
  const QTimeZone zone = QTimeZone::systemTimeZone();
  if (zone.isValid() && zone.hasTransitions()) {
    const auto previous = zone.previousTransition(utc.addMSecs(1));
    const auto next = zone.nextTransition(utc);
    if (previous.atUtc.isValid()) span.fromMs = previous.atUtc.toMSecsSinceEpoch();
    if (next.atUtc.isValid()) span.untilMs = next.atUtc.toMSecsSinceEpoch();
  }
  if (span.fromMs > utcMs || span.untilMs <= utcMs) {
    // The zone's table disagrees with the local clock: hold the offset for
    // this moment only, until the next recheck.
    span.fromMs = utcMs;
    span.untilMs = utcMs + 1;
  }
  return span;
}
}  // namespace

TDateTime TLocalTime::dateOf(qint64 utcMs) {
  qint64 offsetMs = 0;
  {
    std::lock_guard lock(mutex_);
    const bool inSpan = utcMs >= span_.fromMs && utcMs < span_.untilMs;
    const bool fresh = std::llabs(utcMs - span_.checkedMs) < kRecheckMs;
    if (!inSpan || !fresh) span_ = lookUp(utcMs);
    offsetMs = span_.offsetMs;
  }
  const qint64 local = utcMs + offsetMs;
  // Whole days and the time of day, as TDateTimeUtils::fromQDateTime forms them.
  qint64 days = local / kMsPerDay;
  qint64 msOfDay = local % kMsPerDay;
  if (msOfDay < 0) {
    msOfDay += kMsPerDay;
    --days;
  }
  return double(days + kUnixEpochDays) + double(msOfDay) / TDateTimeUtils::kMsecsPerDay;
}

void TLocalTime::reset() {
  std::lock_guard lock(mutex_);
  span_ = TSpan{};
}
