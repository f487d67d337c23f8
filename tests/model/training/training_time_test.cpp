// Local wall-clock times turned into instants: the per-quarter-hour memo of
// a whole pass gives what asking the zone each time gives, around the
// changes of summer time and in zones with odd offsets.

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
// machine's zone the clock reads another quarter hour, and every quarter
// asked from then on follows the new zone, the ones asked before included.
TEST(LocalInstants, LastQuarterOnlyFollowsAChangeOfZone) {
  const QDate day(2024, 6, 3);
  TLocalInstants instants(true);
  {
    TimeZoneScope berlin("Europe/Berlin");
    instants.utcMs(wall(day, 10 * 60));
    instants.utcMs(wall(day, 11 * 60));
  }
  TimeZoneScope newYork("America/New_York");
  for (int minutes : {5 * 60, 10 * 60, 12 * 60})
    EXPECT_EQ(instants.utcMs(wall(day, minutes)), TTrainingTime::utcMs(wall(day, minutes))) << minutes;
}

}  // namespace
