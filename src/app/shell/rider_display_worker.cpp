#include "app/shell/rider_display_worker.h"

#include "foundation/mlog.h"
#include "foundation/performance_info.h"

TRiderDisplayWorker::TRiderDisplayWorker(TClock clock) : clock_(std::move(clock)) {}

namespace {

std::function<bool()> workerRowNotEnding(std::function<void()> row) {
  if (!row) return {};
  return [row = std::move(row)] {
    row();
    return false;
  };
}

}  // namespace

void TRiderDisplayWorker::setRow(int number, std::function<void()> row) {
  store(number, workerRowNotEnding(std::move(row)), false);
}

void TRiderDisplayWorker::replaceRow(int number, std::function<void()> row) {
  store(number, workerRowNotEnding(std::move(row)), true);
}

void TRiderDisplayWorker::setEndingRow(int number, std::function<bool()> row) {
  if (!mayEndRun(number)) {
    // No other row may hold back the rows after it.
    setRow(number, row ? std::function<void()>([row = std::move(row)] { row(); }) : std::function<void()>());
    return;
  }
  store(number, std::move(row), false);
}

// Two owners of one row would each believe their requests are served; only
// the later one is. The log names the row so that the second owner is found.
void TRiderDisplayWorker::store(int number, std::function<bool()> row, bool replacing) {
  if (number < 1 || number > kRows) return;
  if (row && rows_[number] && !replacing)
    logLine("riderDisplayTimer row " + QString::number(number) +
            " registered twice: the later registration replaces the earlier");
  rows_[number] = std::move(row);
}

void TRiderDisplayWorker::logLine(const QString& line) const {
  if (logError) logError(line);
  else mlog::error(line);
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
      logLine("riderDisplayTimer row " + QString::number(number) + ": " + e.what());
    }
  }
  if (performanceInfo_) performanceInfo_->addEntryDur("RiderDisplay-Timer", clock_() - runTime_);
}
