/*
 * Checks counters that add up how often and how long named steps ran, and the text report built
 * from them. The clock is a function returning the fixture's now, so time passes only when a test
 * changes that member, and overall time and percentages come out exact. Durations are added as a
 * pair of times or directly in milliseconds and summed per name. The report puts the tool timer
 * rows first, then the named counters in sorted order and the extra lines last.
 */
#include "foundation/performance_info.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A TDateTime counts days, so a millisecond is this fraction of one.
constexpr double kMs = 1.0 / TDateTimeUtils::kMsecsPerDay;

// Counters with a clock the test moves by hand.
class PerformanceInfoTest : public testing::Test {
protected:
  // Declared before info, since members are initialised in this order and info measures its
  // overall time from its construction.
  TDateTime now = TDateTimeUtils::encodeDateTime(2024, 5, 1, 9, 42, 7, 316);
  TPerformanceInfo info{[this] { return now; }};
  TFormatSettings dot = TAppFormats::makeMyFormatSettings(QLocale::c());
};

TEST_F(PerformanceInfoTest, CounterAddsCountSumAndMax) {
  info.addEntry("dispatch", now, now + 10 * kMs);
  // The end lies 20 ms before the start and counts as 20, not -20: 10 + 20 + 30 gives the sum 60
  // and the maximum 30.
  info.addEntry("dispatch", now + 20 * kMs, now);  // absolute value
  info.addEntryDur("dispatch", 30);
  const auto entry = info.entry("dispatch");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->counter, 3);
  EXPECT_EQ(entry->millisecondsSum, 60);
  EXPECT_EQ(entry->millisecondsMax, 30);

  info.removeEntry("absent");
  EXPECT_EQ(info.entry("dispatch")->counter, 3);
  info.removeEntry("dispatch");
  EXPECT_FALSE(info.entry("dispatch"));
  // A removed counter starts again from zero: one call and 5 ms, with nothing left of the 60.
  info.addEntryDur("dispatch", 5);
  EXPECT_EQ(info.entry("dispatch")->counter, 1);
  EXPECT_EQ(info.entry("dispatch")->millisecondsSum, 5);
}

TEST_F(PerformanceInfoTest, ReportHasExactColumns) {
  info.addEntryDur("toolTimerTimeRiderDisplay-Timer", 10);
  info.addEntryDur("toolTimerTimeRiderDisplay-Timer", 20);
  info.addEntryDur("toolTimerTimeRiderDisplay-Timer", 30);
  info.addEntryDur("BLE-Write", 1234567);
  info.addToolTimerTimeDur(15);
  info.addToolTimerDiffDur(100);
  // 100 and 102 give the sum 202 and the average 101.0; 202 of 2469134 ms is 0.008 percent,
  // printed as 0.01.
  info.addToolTimerDiffDur(102);
  info.addString("extra line");
  now += 2469134 * kMs;  // twice the large sum
  const QString expected =
      "Performance-Info: Overall-Time 2.469.134ms\r\n"
      "     Counter       Time-Sum  Time-Average  Time-Max     %  Name\r\n" +
      QString(78, '-') + "\r\n"
      "           1             15          15.0        15  0.00  toolTimerTime\r\n"
      "           2            202         101.0       102  0.01  toolTimerDiff\r\n"
      // capital letters sort before small ones
      "           1      1.234.567   1,234,567.0 1.234.567 50.00  BLE-Write\r\n"
      "           3             60          20.0        30  0.00  toolTimerTimeRiderDisplay-Timer\r\n"
      "\r\n"
      "extra line";
  TFormatSettings settings = dot;
  // Affects the average column only: the other numbers keep their dots, as in 1.234.567 beside
  // 1,234,567.0.
  settings.thousandSeparator = ',';
  EXPECT_EQ(info.getOutput(settings), expected);
  // the extra lines go with one report only
  EXPECT_FALSE(info.getOutput(settings).contains("extra line"));
}

TEST_F(PerformanceInfoTest, ReportWithoutNamedCountersHasNoHeader) {
  info.addToolTimerTime(now, now + 40 * kMs);
  now += 1000 * kMs;
  // 40 of 1000 ms makes 4.00 percent. The toolTimerDiff row is left out because nothing was added
  // to it.
  EXPECT_EQ(info.getOutput(dot),
            "Performance-Info: Overall-Time 1.000ms\r\n"
            "           1             40          40.0        40  4.00  toolTimerTime");
  TPerformanceInfo fresh{[this] { return now; }};
  fresh.addEntryDur("a", 1);
  // no time has passed: the share is 0 rather than a division by zero
  EXPECT_TRUE(fresh.getOutput(dot).endsWith("  0.00  a"));
}

TEST_F(PerformanceInfoTest, SendLogsTrailFromAnotherThread) {
  std::thread writer([this] {
    for (int i = 0; i < 500; ++i) info.addSendLogsEntry("write " + QString::number(i));
  });
  // Each take empties the trail while the writer is still adding, so the pieces must join up to
  // 500 entries in their order.
  QStringList taken;
  while (taken.size() < 500) taken += info.takeSendLogsInfo();
  writer.join();
  EXPECT_EQ(taken.size(), 500);
  EXPECT_EQ(taken.first(), "09:42:07.316 write 0");
  EXPECT_EQ(taken.last(), "09:42:07.316 write 499");
  EXPECT_TRUE(info.takeSendLogsInfo().isEmpty());
}

}  // namespace
