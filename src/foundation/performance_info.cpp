/*
 * Collects durations in named counters and two fixed tool-timer counters, and prints them as a
 * table on request. The add methods turn a pair of times into milliseconds and update a counter
 * under the shared lock. getOutput reads the counters without resetting them, so each report
 * covers the time since construction or since the counter was removed. The trail of send entries
 * is separate and is emptied by its own take method.
 */
#include "foundation/performance_info.h"

#include "foundation/string_utils.h"

#include <algorithm>
#include <cmath>

// Does no locking; the owner of a shared entry must hold its lock.
void TPerformanceEntry::add(qint64 milliseconds) {
  ++counter;
  millisecondsSum += milliseconds;
  millisecondsMax = std::max(millisecondsMax, milliseconds);
}

TPerformanceInfo::TPerformanceInfo(TClock clock)
    : clock_(clock ? std::move(clock) : TClock(&TDateTimeUtils::now)) {
  // Fixed reference point for the overall time, and thus for the percentages in every report.
  startTime = clock_();
  myFormatSettings = TFormatSettings::fromLocale();
  myFormatSettings.dateSeparator = '-';
  myFormatSettings.timeSeparator = ':';
  myFormatSettings.shortTimeFormat = QStringLiteral("hh:mm:ss.zzz");
  myFormatSettings.longTimeFormat = QStringLiteral("hh:mm:ss.zzz");
}

qint64 TPerformanceInfo::millisecondsBetween(TDateTime a, TDateTime b) {
  // Times count in days, so a difference of 0.25 gives 21,600,000 ms. The absolute value makes the
  // order of the arguments irrelevant, and rounding removes the error of the day fractions.
  return std::llround(std::fabs(b - a) * TDateTimeUtils::kMsecsPerDay);
}

void TPerformanceInfo::addTo(TPerformanceEntry& entry, qint64 milliseconds) {
  std::lock_guard lock(mutex_);
  entry.add(milliseconds);
}

// Call with mutex_ held, which is not recursive. The reference stays valid until removeEntry
// erases the name, so it must not be used after the lock is released.
TPerformanceEntry& TPerformanceInfo::named(const QString& name) {
  auto& slot = performanceList_[name];
  if (!slot) slot = std::make_unique<TPerformanceEntry>(name);
  return *slot;
}

void TPerformanceInfo::addEntry(const QString& name, TDateTime beginTime, TDateTime endTime) {
  addEntryDur(name, millisecondsBetween(beginTime, endTime));
}

void TPerformanceInfo::addEntryDur(const QString& name, qint64 duration) {
  std::lock_guard lock(mutex_);
  named(name).add(duration);
}

void TPerformanceInfo::addToolTimerTime(TDateTime beginTime, TDateTime endTime) {
  addTo(toolTimerTime_, millisecondsBetween(beginTime, endTime));
}

void TPerformanceInfo::addToolTimerDiff(TDateTime beginTime, TDateTime endTime) {
  addTo(toolTimerDiff_, millisecondsBetween(beginTime, endTime));
}

void TPerformanceInfo::addToolTimerTimeDur(qint64 duration) { addTo(toolTimerTime_, duration); }

void TPerformanceInfo::addToolTimerDiffDur(qint64 duration) { addTo(toolTimerDiff_, duration); }

void TPerformanceInfo::removeEntry(const QString& name) {
  std::lock_guard lock(mutex_);
  performanceList_.erase(name);
}

void TPerformanceInfo::addSendLogsEntry(const QString& text) {
  // Built before locking, so the lock covers only the append.
  const QString stamp =
      TStringUtils::formatDateTime(myFormatSettings.longTimeFormat, clock_(), myFormatSettings);
  std::lock_guard lock(mutex_);
  addSendLogsInfo_ << stamp + QStringLiteral(" ") + text;
}

QStringList TPerformanceInfo::takeSendLogsInfo() {
  std::lock_guard lock(mutex_);
  QStringList lines;
  lines.swap(addSendLogsInfo_);
  return lines;
}

void TPerformanceInfo::addString(const QString& line) {
  std::lock_guard lock(mutex_);
  addStrings_ << line;
}

// Searches the named counters only, not the two tool-timer ones. The copy can be read without the
// lock.
std::unique_ptr<TPerformanceEntry> TPerformanceInfo::entry(const QString& name) const {
  std::lock_guard lock(mutex_);
  const auto found = performanceList_.find(name);
  if (found == performanceList_.end()) return nullptr;
  return std::make_unique<TPerformanceEntry>(*found->second);
}

// Needs a counter above 0 for the average. Named entries satisfy this because they are created and
// first counted under one lock; getOutput checks the fixed ones. Four runs totalling 1500 ms in
// 60,000 ms give an average of 375 and a share of 2.50.
QString TPerformanceInfo::counterLine(const TPerformanceEntry& entry, qint64 overall,
                                      const TFormatSettings& settings) const {
  const float average = float(double(entry.millisecondsSum) / double(entry.counter));
  // A report within the first millisecond has no meaningful share: 0.
  const float share = overall > 0 ? float(double(entry.millisecondsSum) * 100.0 / double(overall))
                                  : 0.0f;
  const QString shareText =
      QString::number(double(share), 'f', 2).replace('.', settings.decimalSeparator);
  return QStringLiteral("  ") +
         TStringUtils::minLength(TStringUtils::IntToStrFormated(entry.counter), 10) +
         TStringUtils::minLength(TStringUtils::IntToStrFormated(entry.millisecondsSum), 15) +
         TStringUtils::FloatToStrX(double(average), 14, settings) +
         TStringUtils::minLength(TStringUtils::IntToStrFormated(entry.millisecondsMax), 10) +
         TStringUtils::minLength(shareText, 6) + QStringLiteral("  ") + entry.name;
}

QString TPerformanceInfo::getOutput(const TFormatSettings& settings) {
  const qint64 overall = millisecondsBetween(startTime, clock_());
  std::lock_guard lock(mutex_);
  QStringList lines;
  lines << QStringLiteral("Performance-Info: Overall-Time ") +
               TStringUtils::IntToStrFormated(overall) + QStringLiteral("ms");
  if (!performanceList_.empty()) {
    lines << QStringLiteral("     Counter       Time-Sum  Time-Average  Time-Max     %  Name")
          << QString(78, '-');
  }
  for (const TPerformanceEntry* fixed : {&toolTimerTime_, &toolTimerDiff_})
    if (fixed->counter > 0) lines << counterLine(*fixed, overall, settings);
  // The map keeps its keys sorted, so the rows appear in order of name.
  for (const auto& [name, entry] : performanceList_) lines << counterLine(*entry, overall, settings);
  if (!addStrings_.isEmpty()) {
    // The empty string puts a blank line between the table and the extra lines, which appear in
    // this one report only.
    lines << QString() << addStrings_;
    addStrings_.clear();
  }
  return lines.join(QStringLiteral("\r\n"));
}
