#include "devices/local_time.h"

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

// Runs the test body in a named zone and restores the process's zone after.
class LocalTimeTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) oldTz_ = tz;
    setZone(GetParam());
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    TLocalTime::reset();
  }
  static void setZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
    TLocalTime::reset();
  }
  static TDateTime expected(qint64 ms) {
    return TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms));
  }

private:
  bool hadTz_ = false;
  std::string oldTz_;
};

// Every second around both switches of the year, in order and then once
// back across them: the kept offset must never outlive its span.
TEST_P(LocalTimeTest, EqualsTheSystemsLocalTimeAcrossTheSwitches) {
  const qint64 spring = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
  const qint64 autumn = QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
  for (qint64 at : {spring, autumn}) {
    for (qint64 ms = at - 7200000; ms < at + 7200000; ms += 997) ASSERT_EQ(TLocalTime::dateOf(ms), expected(ms)) << ms;
    for (qint64 ms = at + 7200000; ms > at - 7200000; ms -= 60013) ASSERT_EQ(TLocalTime::dateOf(ms), expected(ms)) << ms;
  }
  // Far apart, before the epoch and the day of the program's own epoch.
  for (qint64 ms : {qint64(0), qint64(-86400000) * 400, qint64(1'700'000'000'123), qint64(-2209161600000)})
    EXPECT_EQ(TLocalTime::dateOf(ms), expected(ms)) << ms;
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeTest,
                         ::testing::Values("UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                                           "Asia/Kolkata"));

TEST(LocalTimeZoneChange, AChangedZoneIsSeenWithinAMinute) {
  const char* old = std::getenv("TZ");
  const std::string oldTz = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  TLocalTime::reset();
  const qint64 t0 = 1'700'000'000'000;
  EXPECT_EQ(TDateTimeUtils::toQDateTime(TLocalTime::dateOf(t0)).time().hour(), 22);
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const TDateTime later = TLocalTime::dateOf(t0 + TLocalTime::kRecheckMs);
  EXPECT_EQ(later, TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(t0 + TLocalTime::kRecheckMs)));
  EXPECT_EQ(TDateTimeUtils::toQDateTime(later).time().hour(), 23);
  if (old) setenv("TZ", oldTz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  TLocalTime::reset();
}
