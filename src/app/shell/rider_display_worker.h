#pragma once
// The deferred-action worker (the ride display timer): a periodic job of the
// tool timer that carries out on the main thread what other threads and
// timers requested. Its 64 rows run in a fixed order on every run; each
// owner registers its rows by number (the way answer rows register with the
// answer router), and the worker knows none of them. A row tests its own
// request, clears it and does the work.
//
// Rows 42, 43 and 57 may end a run early; the later rows then wait for the
// next run. A row that fails is logged and the run goes on with the next
// row, so that one broken request never starves the others. Each run's
// duration goes to the performance counter "RiderDisplay-Timer".
//
// Main thread only: the tool timer calls riderDisplayTimer inside its tick.

#include <QString>

#include <array>
#include <functional>

class TPerformanceInfo;

class TRiderDisplayWorker {
public:
  static constexpr int kRows = 64;
  using TClock = std::function<qint64()>;  // epoch ms

  explicit TRiderDisplayWorker(TClock clock);

  // A row that runs on every run. Each row has one owner: registering a row
  // that holds one already is logged as an error ("registered twice") and
  // the later registration replaces the earlier. An empty row releases it.
  void setRow(int number, std::function<void()> row);
  // A row that may end the run (true); only rows 42, 43 and 57 may.
  void setEndingRow(int number, std::function<bool()> row);
  // A deliberate takeover: the program's row replaces a default the shell
  // registered for itself, without the error.
  void replaceRow(int number, std::function<void()> row);
  bool hasRow(int number) const;

  // One run: every row in order.
  void riderDisplayTimer();
  // The clock reading at the start of the run (rows compare with it).
  qint64 runTime() const { return runTime_; }
  // A fresh clock reading.
  qint64 now() const { return clock_(); }

  void setPerformanceInfo(TPerformanceInfo* info) { performanceInfo_ = info; }
  // Where failing rows are logged (empty: the error log).
  std::function<void(const QString&)> logError;

private:
  void store(int number, std::function<bool()> row, bool replacing);
  void logLine(const QString& line) const;
  static bool mayEndRun(int number) { return number == 42 || number == 43 || number == 57; }

  TClock clock_;
  std::array<std::function<bool()>, kRows + 1> rows_;
  qint64 runTime_ = 0;
  TPerformanceInfo* performanceInfo_ = nullptr;
};
