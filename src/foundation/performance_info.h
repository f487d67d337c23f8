#pragma once
// Timing statistics of the running program: how often named pieces of work
// ran (tool-timer dispatch, display worker, device writes, ...), how long they
// took in total and at most, and their share of the run time. The report is a
// fixed-width table written to the log and into log bundles.
//
// The counters are used by the main thread's timers; the device-write trail
// is filled by the thread that writes to the trainer and drained on the main
// thread. Everything is guarded by one lock.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TPerformanceEntry {
public:
  explicit TPerformanceEntry(QString name) : name(std::move(name)) {}
  QString name;
  qint64 millisecondsSum = 0;
  qint64 millisecondsMax = 0;
  qint64 counter = 0;

  void add(qint64 milliseconds);
};

class TPerformanceInfo {
public:
  using TClock = std::function<TDateTime()>;

  // clock: the time source (the system clock when empty); tests inject one.
  explicit TPerformanceInfo(TClock clock = {});

  void addEntry(const QString& name, TDateTime beginTime, TDateTime endTime);
  void addEntryDur(const QString& name, qint64 duration);
  void addToolTimerTime(TDateTime beginTime, TDateTime endTime);
  void addToolTimerDiff(TDateTime beginTime, TDateTime endTime);
  void addToolTimerTimeDur(qint64 duration);
  void addToolTimerDiffDur(qint64 duration);
  // The counter starts again from zero on its next use.
  void removeEntry(const QString& name);

  // Appends "hh:mm:ss.zzz <text>" to the device-write trail.
  void addSendLogsEntry(const QString& text);
  // The trail so far, which is cleared in the same step.
  QStringList takeSendLogsInfo();
  // Lines appended to the next report, then dropped.
  void addString(const QString& line);

  // The report (lines separated by CR LF).
  QString getOutput(const TFormatSettings& myFormatSettings);

  // A copy of one counter (for checks); nullptr-like empty entry when absent.
  std::unique_ptr<TPerformanceEntry> entry(const QString& name) const;

  TDateTime startTime = 0;
  // A time stamp the tool timer keeps here for its own use (main thread).
  TDateTime lastTimerToolTimer = 0;
  // Time stamps of the trail: the locale with "-", ":" and "hh:mm:ss.zzz".
  TFormatSettings myFormatSettings;

private:
  static qint64 millisecondsBetween(TDateTime a, TDateTime b);
  void addTo(TPerformanceEntry& entry, qint64 milliseconds);
  TPerformanceEntry& named(const QString& name);
  QString counterLine(const TPerformanceEntry& entry, qint64 overall,
                      const TFormatSettings& settings) const;

  TClock clock_;
  mutable std::mutex mutex_;
  std::map<QString, std::unique_ptr<TPerformanceEntry>> performanceList_;  // by name
  TPerformanceEntry toolTimerDiff_{QStringLiteral("toolTimerDiff")};
  TPerformanceEntry toolTimerTime_{QStringLiteral("toolTimerTime")};
  QStringList addStrings_;
  QStringList addSendLogsInfo_;
};
