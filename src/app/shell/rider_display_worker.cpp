#include "app/shell/rider_display_worker.h"

#include "foundation/mlog.h"
#include "foundation/performance_info.h"

TRiderDisplayWorker::TRiderDisplayWorker(TClock clock) : clock_(std::move(clock)) {}

void TRiderDisplayWorker::setRow(int number, std::function<void()> row) {
  if (number < 1 || number > kRows) return;
  rows_[number] = row ? std::function<bool()>([row = std::move(row)] {
    row();
    return false;
  })
                      : std::function<bool()>();
}

void TRiderDisplayWorker::setEndingRow(int number, std::function<bool()> row) {
  if (number < 1 || number > kRows) return;
  if (!mayEndRun(number)) {
    // No other row may hold back the rows after it.
    setRow(number, [row = std::move(row)] { row(); });
    return;
  }
  rows_[number] = std::move(row);
}

bool TRiderDisplayWorker::hasRow(int number) const {
  return number >= 1 && number <= kRows && rows_[number] != nullptr;
}

void TRiderDisplayWorker::riderDisplayTimer() {
  runTime_ = clock_();
  for (int number = 1; number <= kRows; ++number) {
    const auto& row = rows_[number];
    if (!row) continue;
    try {
      if (row() && mayEndRun(number)) break;
    } catch (const std::exception& e) {
      const QString line = "riderDisplayTimer row " + QString::number(number) + ": " + e.what();
      if (logError) logError(line);
      else mlog::error(line);
    }
  }
  if (performanceInfo_) performanceInfo_->addEntryDur("RiderDisplay-Timer", clock_() - runTime_);
}
