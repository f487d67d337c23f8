// Local wall-clock times turned into instants: the per-quarter-hour memo of
// a whole pass gives what asking the zone each time gives, around the
// changes of summer time and in zones with odd offsets.

#include "model/training/training.h"
#include "model/training/training_time.h"
#include "time_zone_scope.h"

#include <QDateTime>

#include <utility>

#include <gtest/gtest.h>

namespace {

TDateTime wall(const QDate& date, int minutes) {
  return TDateTimeUtils::fromQDateTime(
      QDateTime(date, QTime(0, 0)).addSecs(qint64(minutes) * 60 + 17));
}

TEST(LocalInstants, SameInstantsAsTheZoneAroundEveryChange) {
  struct Case {
    const char* zone;
    QDate spring, autumn;
  };
  const Case cases[] = {{"Europe/Berlin", {2024, 3, 31}, {2024, 10, 27}},
                        {"America/New_York", {2024, 3, 10}, {2024, 11, 3}},
                        {"Australia/Lord_Howe", {2024, 10, 6}, {2024, 4, 7}},  // half-hour steps
                        {"Asia/Kathmandu", {2024, 3, 31}, {2024, 10, 27}}};   // +05:45, none
  for (const Case& c : cases) {
    TimeZoneScope scope(c.zone);
    for (const auto& [day, lastQuarterOnly] :
         {std::pair{c.spring, false}, {c.autumn, false}, {c.spring, true}, {c.autumn, true}}) {
      TLocalInstants instants(lastQuarterOnly);  // one pass: the memo fills as it goes
      qint64 hint = -1;
      for (int minute = 0; minute < 6 * 60; minute += 1) {
        const TDateTime local = wall(day, minute);
        for (qint64 h : {qint64(-1), hint, hint + 3600000}) {
          EXPECT_EQ(instants.utcMs(local, h), TTrainingTime::utcMs(local, h))
              << c.zone << " " << day.toString().toStdString() << " minute " << minute;
        }
        hint = TTrainingTime::utcMs(local, hint);
      }
      // Backwards as well (a binary search jumps about).
      for (int minute = 6 * 60 - 1; minute >= 0; minute -= 7)
        EXPECT_EQ(instants.utcMs(wall(day, minute)), TTrainingTime::utcMs(wall(day, minute)));
    }
  }
}

// A training keeps its memo for the whole ride: after a change of the
// machine's zone every quarter asked from then on follows the new zone, the
// ones asked before included, the last one asked too (a stored training read
// after the change may fall in it).
TEST(LocalInstants, LastQuarterOnlyFollowsAChangeOfZone) {
  const QDate day(2024, 6, 3);
  TLocalInstants instants(true);
  {
    TimeZoneScope berlin("Europe/Berlin");
    instants.utcMs(wall(day, 10 * 60));
    instants.utcMs(wall(day, 11 * 60));
  }
  TimeZoneScope newYork("America/New_York");
  for (int minutes : {11 * 60, 5 * 60, 10 * 60, 12 * 60})
    EXPECT_EQ(instants.utcMs(wall(day, minutes)), TTrainingTime::utcMs(wall(day, minutes))) << minutes;
}

// Every read and rebuild of a ride makes a pass of its own over the same few
// quarters: a pass after a change of zone asks the new zone, for a quarter a
// pass before asked too, and going back to a zone asks that one again.
TEST(LocalInstants, EachPassFollowsTheZoneItRunsIn) {
  const QDate day(2024, 10, 27);  // Berlin's doubled hour, not New York's
  const int minutes[] = {2 * 60 + 20, 2 * 60 + 40, 9 * 60};
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Europe/Berlin", "UTC"}) {
    TimeZoneScope scope(zone);
    TLocalInstants pass;
    for (int minute : minutes)
      for (qint64 hint : {qint64(-1), TTrainingTime::utcMs(wall(day, minute)) + 3600000})
        EXPECT_EQ(pass.utcMs(wall(day, minute), hint),
                  TTrainingTime::utcMs(wall(day, minute), hint))
            << zone << " minute " << minute;
  }
}

// A resumed ride's first tick: the clock's reading is the instant the UTC
// clock tells (in the doubled hour, the second reading when that is meant),
// and a start journaled in the doubled hour is its summer reading, as a
// start read from a file; a start in the hour the clock skips is an hour on.
TEST(TrainingTicks, FirstTickOfAResumedRideThroughTheChanges) {
  const TimeZoneScope berlin("Europe/Berlin");
  const auto utc = [](QDate d, int h, int m) {
    return QDateTime(d, QTime(h, m), Qt::UTC).toMSecsSinceEpoch();
  };
  const auto reading = [](QDate d, int h, int m) {
    return TDateTimeUtils::encodeDateTime(d.year(), d.month(), d.day(), h, m, 0);
  };
  const QDate autumn(2024, 10, 27), spring(2024, 3, 31);
  const struct {
    TDateTime clock;
    qint64 clockUtc;
    TDateTime start;
    qint64 lastTickUtc, startedUtc;
  } rows[] = {
      // 02:40 CET (the second 02:40) resumes a ride journaled from 02:10.
      {reading(autumn, 2, 40), utc(autumn, 1, 40), reading(autumn, 2, 10), utc(autumn, 1, 40),
       utc(autumn, 0, 10)},
      // 02:40 CEST, the first reading.
      {reading(autumn, 2, 40), utc(autumn, 0, 40), reading(autumn, 2, 10), utc(autumn, 0, 40),
       utc(autumn, 0, 10)},
      // 03:10 CEST resumes a ride whose journal says 02:30, a reading the clock skipped.
      {reading(spring, 3, 10), utc(spring, 1, 10), reading(spring, 2, 30), utc(spring, 1, 10),
       utc(spring, 1, 30)},
  };
  for (const auto& r : rows) {
    TTraining t(QStringLiteral("tick.sptt"));
    t.clock = [&r] { return r.clock; };
    t.utcClock = [&r] { return r.clockUtc; };
    t.startTicks(r.start, true);
    EXPECT_EQ(t.lastTickUtc(), r.lastTickUtc);
    EXPECT_EQ(t.startedUtc(), r.startedUtc);
    EXPECT_DOUBLE_EQ(t.started, r.start);
  }
}

}  // namespace
