// Planned-workout records of every platform kind, the sort order, the sport
// match and the choice of the workout of the day.

#include "online/platforms/planned_workouts.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Minutes and seconds stay zero, and the hour does too unless it is given, so with three arguments
// the result is midnight, the value the day-only fields are compared with.
TDateTime plannedTestDay(int y, int m, int d, int h = 0) {
  return TDateTimeUtils::encodeDateTime(y, m, d, h, 0, 0);
}

// Keeps the list's own order, so comparing the result with an expected list checks sorting and
// dropped records as well as the ids.
QStringList idsOf(const TTrainingPeaksExerciseList& list) {
  QStringList ids;
  for (int i = 0; i < list.count(); ++i) ids << list.at(i).id;
  return ids;
}

// The two records differ on purpose in how they write the same fields: Completed is the text
// "TRUE" in one and a plain false in the other, the planned time is a number or null, and the
// change date ends in Z or in an offset with milliseconds.
const char* kTpAnswer =
    R"([{"Id":11,"Title":"Sweet spot","Description":"2x20","WorkoutDay":"2026-12-13T00:00:00",)"
    R"("WorkoutType":"Bike","Completed":"TRUE","TotalTimePlanned":1.5,"LastModifiedDate":"2026-12-01T10:20:30Z"},)"
    R"({"Id":12,"Title":"Easy","WorkoutDay":"2026-12-14T00:00:00","WorkoutType":"Run","Completed":false,)"
    R"("TotalTimePlanned":null,"LastModifiedDate":"2026-12-02T08:00:00.123+01:00"}])";

}  // namespace

// One fixture per kind: the records an answer gives and their order.
TEST(PlannedWorkouts, EveryKindCutsItsAnswerIntoRecords) {
  // PushingLimits, 2Peak and Humango are each given records from the 19th or later, which must be
  // dropped against this last date. The other kinds get no record beyond it.
  const TDateTime lastDate = plannedTestDay(2026, 12, 15);
  const struct {
    const char* name;
    TPlannedKind kind;
    QString answer;
    // The expected ids show how each kind names a record. Intervals appends a file name to the
    // number, 77 with its HR target giving "77/download.json", and must not pick up the nested
    // step ids "s1" and "s2". PushingLimits numbers what it keeps without gaps: a, b and d become
    // 0, 1 and 2 once c and e are dropped. TrainerDay and Athletica join day and title, and Final
    // Surge takes json_fs_v1 before WorkoutKey.
    QStringList ids;
  } cases[] = {
      {"TrainingPeaks", TPlannedKind::trainingPeaks, kTpAnswer, {"11", "12"}},
      {"Today's Plan", TPlannedKind::todaysPlan,
       R"([{"id":1,"workoutId":501,"name":"Tempo","startTs":1797120000000,"type":"ride","durationSecs":3600}])",
       {"501"}},
      {"Tredict reversed", TPlannedKind::tredict,
       R"([{"id":"A","title":"a","date":"2026-12-13","updatedAt":"2026-12-01T00:00:00Z","sportType":"cycling"},)"
       R"({"id":"B","title":"b","date":"2026-12-14","updatedAt":"2026-12-01T00:00:00Z","sportType":"cycling"},)"
       R"({"id":"C","title":"c","date":"2026-12-15","updatedAt":"2026-12-01T00:00:00Z","sportType":"cycling"}])",
       {"C", "B", "A"}},
      {"Intervals nested string ids", TPlannedKind::intervals,
       R"([{"id":77,"name":"VO2","updated":"2026-12-01T00:00:00Z","start_date_local":"2026-12-13T00:00:00",)"
       R"("type":"Ride","moving_time":3600,"paired_activity_id":null,"workout_doc":{"target":"HR",)"
       R"("steps":[{"id":"s1","duration":60},{"id":"s2","duration":60}]}},)"
       R"({"id":78,"name":"Z2","updated":"2026-12-01T00:00:00Z","start_date_local":"2026-12-14T00:00:00",)"
       R"("type":"EBikeRide","moving_time":null,"indoor":true,"workout_doc":{"steps":[]}}])",
       {"77/download.json", "78/download.zwo"}},
      {"SpeedVille", TPlannedKind::speedVille,
       R"([{"trainingsessionId":"sv1","workoutName":"Climb","date":"2026-12-13T06:00:00Z","level":3,"prio":1,"isDone":false}])",
       {"sv1"}},
      {"PushingLimits drops a later day, indexes the rest", TPlannedKind::pushingLimits,
       R"([{"name":"a","date":"2026-12-13T00:00:00Z","sport":"Bike"},{"name":"b","date":"2026-12-14T00:00:00Z","sport":"Bike"},)"
       R"({"name":"c","date":"2026-12-20T12:00:00Z","sport":"Bike"},{"name":"d","date":"2026-12-14T08:00:00Z","sport":"Bike"},)"
       R"({"name":"e","date":"2026-12-21T12:00:00Z","sport":"Bike"}])",
       {"0", "1", "2"}},
      {"2Peak", TPlannedKind::twoPeak,
       R"([{"date":"2026-12-13","workoutName":"x","sport":"Bike","steps":[{"d":1}]},{"date":"2026-12-19","workoutName":"late"}])",
       {"2026-12-13"}},
      {"Final Surge key fallback", TPlannedKind::finalSurge,
       R"([{"WorkoutKey":"k1","json_fs_v1":"fs1","WorkoutDate":"2026-12-13","WorkoutTypeName":"Rad"},)"
       R"({"WorkoutKey":"k2","WorkoutDate":"2026-12-14","WorkoutTypeName":"Laufen"}])",
       {"fs1", "k2"}},
      {"TrainerDay sorted by day", TPlannedKind::trainerDay,
       R"([{"date":"2026-12-15","title":"B","workoutType":"bike"},{"date":"2026-12-13","title":"A","workoutType":"bike","segments":[]}])",
       {"2026-12-13 A", "2026-12-15 B"}},
      {"Athletica", TPlannedKind::athletica,
       R"([{"workout_date":"2026-12-13","workout_name":"Base","planned_duration":3600}])", {"2026-12-13 Base"}},
      {"Humango drops a later day", TPlannedKind::humango,
       R"([{"completed":false,"workout_id":9,"name":"H","date":"Sun, 13 Dec 2026 00:00:00 GMT","duration":1800},)"
       R"({"completed":false,"workout_id":10,"name":"late","date":"Sat, 19 Dec 2026 00:00:00 GMT","duration":null}])",
       {"9"}},
  };
  for (const auto& c : cases) {
    // Names the running case in any failure message, since all kinds share the same few checks.
    SCOPED_TRACE(c.name);
    const TTrainingPeaksExerciseList list(c.answer, lastDate, c.kind);
    EXPECT_FALSE(list.hasError);
    EXPECT_EQ(idsOf(list), c.ids);
    // An empty array is a valid answer: it gives no records, but it must not count as an error for
    // any kind.
    const TTrainingPeaksExerciseList empty("[]", lastDate, c.kind);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(empty.hasError);
  }
}

TEST(PlannedWorkouts, TrainingPeaksFields) {
  const TTrainingPeaksExerciseList list(kTpAnswer, 0, TPlannedKind::trainingPeaks);
  ASSERT_EQ(list.count(), 2);
  const TTrainingPeaksExercise& first = list.at(0);
  EXPECT_EQ(first.title, "Sweet spot");
  EXPECT_EQ(first.description, "2x20");
  // Completed came as the text "TRUE", so this covers the text form, while the second record
  // covers the JSON boolean.
  EXPECT_TRUE(first.completed);
  // The planned time comes in hours and is kept in seconds: 1.5 * 3600 = 5400.
  EXPECT_DOUBLE_EQ(first.duration, 5400);
  EXPECT_DOUBLE_EQ(first.workoutDay, plannedTestDay(2026, 12, 13));
  EXPECT_DOUBLE_EQ(first.lastModifiedDate, TDateTimeUtils::encodeDateTime(2026, 12, 1, 10, 20, 30));
  // This answer has no field about the workout's structure, and -1 keeps that apart from 0, which
  // the Intervals record below gets for an empty step list.
  EXPECT_EQ(first.hasSteps, -1);
  const TTrainingPeaksExercise& second = list.at(1);
  EXPECT_DOUBLE_EQ(second.duration, -1);  // the grid shows "?"
  EXPECT_FALSE(second.completed);
  // An offset in the text is applied: the date is UTC.
  EXPECT_DOUBLE_EQ(second.lastModifiedDate, TDateTimeUtils::encodeDateTime(2026, 12, 2, 7, 0, 0, 123));
}

TEST(PlannedWorkouts, FieldsOfTheOtherKinds) {
  const TTrainingPeaksExerciseList intervals(
      R"([{"id":77,"name":"VO2","updated":"2026-12-01T00:00:00Z","start_date_local":"2026-12-13T00:00:00",)"
      R"("type":"EBikeRide","indoor":true,"moving_time":null,"paired_activity_id":null,"workout_doc":{"steps":[]}}])",
      0, TPlannedKind::intervals);
  ASSERT_EQ(intervals.count(), 1);
  // The platform's own sport name is mapped to a common one, so EBikeRide becomes Bike, just as
  // Final Surge's Laufen becomes Run further down.
  EXPECT_EQ(intervals.at(0).workoutType, "Bike");
  EXPECT_EQ(intervals.at(0).indoor, 1);
  EXPECT_EQ(intervals.at(0).hasSteps, 0);
  // Completion follows from paired_activity_id: null means still open, while the day-choice test
  // below writes 5 there to mark a workout as done.
  EXPECT_FALSE(intervals.at(0).completed);
  // A null moving_time gives 0 here, unlike the null planned time of TrainingPeaks and the null
  // duration of Humango, which give -1.
  EXPECT_DOUBLE_EQ(intervals.at(0).duration, 0);

  const TTrainingPeaksExerciseList plan(
      R"([{"id":1,"workoutId":5,"name":"T","startTs":1797120000000,"createdTime":1797033600000,"type":"ride",)"
      R"("durationSecs":3600,"training":4200,"preDescr":"<p>warm</p>","notes":"<p>eat</p>","fileId":3,"isPremium":true}])",
      0, TPlannedKind::todaysPlan);
  ASSERT_EQ(plan.count(), 1);
  // Both durationSecs (3600) and training (4200) are present, and training wins.
  EXPECT_DOUBLE_EQ(plan.at(0).duration, 4200);
  // The two HTML texts lose their tags and are joined with "|", the same mark that replaces a line
  // break in the Final Surge description below.
  EXPECT_EQ(plan.at(0).description, "warm|eat");
  // The record has no flag that speaks of completion, only fields such as fileId, and is still
  // expected to count as completed.
  EXPECT_TRUE(plan.at(0).completed);
  EXPECT_EQ(plan.at(0).userType, 1);

  const TTrainingPeaksExerciseList surge(
      R"([{"WorkoutKey":"k","WorkoutDate":"2026-12-13","WorkoutTitle":"S","WorkoutDescription":"a\r\nb",)"
      R"("WorkoutTypeName":"Laufen","PlannedTime":null,"HasStructuredWorkout":true,"WorkoutCompleted":true}])",
      0, TPlannedKind::finalSurge);
  ASSERT_EQ(surge.count(), 1);
  // Without json_fs_v1 the id falls back to WorkoutKey, so id and workoutKey hold the same text
  // here.
  EXPECT_EQ(surge.at(0).id, "k");
  EXPECT_EQ(surge.at(0).workoutKey, "k");
  EXPECT_EQ(surge.at(0).workoutType, "Run");
  EXPECT_EQ(surge.at(0).description, "a|b");
  EXPECT_EQ(surge.at(0).hasSteps, 1);
  EXPECT_TRUE(surge.at(0).completed);

  // The Windows line breaks are there to be removed: the decoded file is expected back as one
  // line.
  const QString zwo = "<workout_file>\r\n<sportType>run</sportType>\r\n</workout_file>";
  const TTrainingPeaksExerciseList athletica(
      R"([{"workout_date":"2026-12-13","workout_name":"Base","workout_file_base64":")" +
          QString::fromLatin1(zwo.toUtf8().toBase64()) + R"(","workout_completed":true}])",
      0, TPlannedKind::athletica);
  ASSERT_EQ(athletica.count(), 1);
  EXPECT_EQ(athletica.at(0).zwo, "<workout_file><sportType>run</sportType></workout_file>");
  // The JSON around the file names no sport, so Run can only come from the sportType element
  // inside the decoded file.
  EXPECT_EQ(athletica.at(0).workoutType, "Run");
  EXPECT_EQ(athletica.at(0).hasSteps, 1);

  // Humango's blocks repeat keys of the workout: they are not searched, but carried.
  const TTrainingPeaksExerciseList humango(
      R"([{"completed":false,"blocks":[{"name":"block name","sport":"Swim"}],"brick_summaries":[],)"
      R"("workout_id":9,"name":"H","sport":"Bike","date":"Sun, 13 Dec 2026 00:00:00 GMT","duration":null}])",
      0, TPlannedKind::humango);
  // Humango drops the 19th when the last date is the 15th, but keeps this record with a last date
  // of 0, so 0 acts as no limit.
  ASSERT_EQ(humango.count(), 1);
  // The name inside blocks comes first in the text, so a plain search for the key would return
  // "block name" instead of "H". The same trap is set for the sport, with Swim ahead of Bike.
  EXPECT_EQ(humango.at(0).title, "H");
  EXPECT_EQ(humango.at(0).workoutType, "Bike");
  EXPECT_DOUBLE_EQ(humango.at(0).duration, -1);
  EXPECT_TRUE(humango.at(0).zwo.contains("block name"));
  EXPECT_DOUBLE_EQ(humango.at(0).workoutDay, plannedTestDay(2026, 12, 13));
}

// Sixty records go in with scores falling from 60 to 1, so neither the cut to fifty nor the order
// can come out right by keeping the input order.
TEST(PlannedWorkouts, XertKeepsTheFiftyLowestScoresSelectedFirst) {
  QString answer = "[";
  for (int i = 0; i < 60; ++i) {
    // Scores 60 down to 1; the selected one has score 30.
    const int score = 60 - i;
    // The score is written with a fraction, 30.2 for the selected record, while the checks below
    // expect whole numbers, so the fraction has to be dropped.
    answer += QString(R"(%1{"_id":"x%2","path":"p%2","name":"W%2","updated_at":"2026-12-01T00:00:00Z",)"
                      R"("advisorScore":%3.2,"selected":%4,"adu":600})")
                  .arg(i ? "," : "")
                  .arg(i)
                  .arg(score)
                  .arg(score == 30 ? "true" : "false");
  }
  answer += "]";
  const TTrainingPeaksExerciseList list(answer, 0, TPlannedKind::xert);
  EXPECT_FALSE(list.hasError);
  ASSERT_EQ(list.count(), 50);
  // Score 30 belongs to i = 30, and the id is taken from path ("p30"), not from _id ("x30").
  EXPECT_EQ(list.at(0).id, "p30");
  EXPECT_TRUE(list.at(0).selected);
  EXPECT_EQ(list.at(1).score, 1);
  // Scores 1 to 50 survive. With 30 moved to the front, index 1 holds score 1, index 29 holds 29,
  // index 30 holds 31, and the last index, 49, holds 50.
  EXPECT_EQ(list.at(49).score, 50);
  // These records carry no planned day, which is stored as -1.
  EXPECT_DOUBLE_EQ(list.at(1).workoutDay, -1);
}

// A record that cannot be read is left out; the others stay, whatever the
// process's locale.
TEST(PlannedWorkouts, ABrokenRecordKeepsTheOthers) {
  // The planned time of 1.25 has a decimal point on purpose: a parser that followed a German
  // locale would expect a comma and misread it.
  const QString good = R"({"Id":%1,"Title":"t","WorkoutDay":"2026-12-13T00:00:00","WorkoutType":"Bike",)"
                       R"("Completed":false,"TotalTimePlanned":1.25,"LastModifiedDate":"2026-12-01T00:00:00Z"})";
  const struct {
    const char* name;
    QString third;
    QStringList ids;
  } cases[] = {
      {"a date that is none", R"({"Id":3,"Title":"t","WorkoutDay":"soon","LastModifiedDate":"2026-12-01T00:00:00Z"})",
       {"1", "2", "4"}},
      {"a number that is none",
       R"({"Id":3,"WorkoutDay":"2026-12-13T00:00:00","TotalTimePlanned":"1,5","LastModifiedDate":"2026-12-01T00:00:00Z"})",
       {"1", "2", "4"}},
      // The cut record runs into the next one: both are lost.
      {"a record cut off", R"({"Id":3,"Title":"t","WorkoutDay":"2026-12-13T00:00)", {"1", "2"}},
  };
  const QLocale before;
  // Calling setlocale with a null pointer only asks for the current setting. The answer is copied
  // into a string because a later setlocale call may overwrite the buffer it points to.
  const std::string cBefore = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // The C library and Qt keep separate locales, so both are switched. If the system lacks the
    // German one, setlocale returns null and changes nothing, and only the Qt half of that round
    // differs.
    std::setlocale(LC_ALL, locale);
    QLocale::setDefault(QLocale(QString(locale) == "C" ? "C" : "de_DE"));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + locale);
      const TTrainingPeaksExerciseList list("[" + good.arg(1) + "," + good.arg(2) + "," + c.third + "," +
                                                good.arg(4) + "]",
                                            0, TPlannedKind::trainingPeaks);
      // The error flag and the surviving records go together: a broken record sets the flag but
      // does not empty the list.
      EXPECT_TRUE(list.hasError);
      EXPECT_EQ(idsOf(list), c.ids);
      // Guards the access below, so that an empty list shows up as the failed id check above
      // instead of a read past the end.
      if (list.count() > 0) {
        // 1.25 hours * 3600 = 4500 seconds, in both locales.
        EXPECT_DOUBLE_EQ(list.at(0).duration, 4500);
      }
    }
  }
  // Both locales belong to the whole process and would leak into later tests. The loop above uses
  // EXPECT only, since a failing ASSERT would return from the test before this point.
  std::setlocale(LC_ALL, cBefore.c_str());
  QLocale::setDefault(before);
  // An error object is no list: nothing, and nothing broken.
  const TTrainingPeaksExerciseList error(R"({"Message":"Authorization has been denied"})", 0,
                                         TPlannedKind::trainingPeaks);
  EXPECT_EQ(error.count(), 0);
  EXPECT_FALSE(error.hasError);
}

// The rider's type and the workout's sport use different vocabularies, so the match works by group
// and ignores case: Road, MTB and Triathlon all accept a cycling name, and Kayak goes with Rower.
TEST(PlannedWorkouts, SportMatch) {
  const struct {
    const char* rider;
    const char* workout;
    bool same;
  } cases[] = {
      {"Road", "Bike", true},     {"MTB", "ride", true},       {"Triathlon", "Cycling", true},
      {"Run", "Bike", false},     {"Run", "Running", true},    {"Rower", "rowing", true},
      {"Kayak", "Rower", true},   {"Ski", "XC-Ski", true},     {"Swim", "Swim", true},
      {"Road", "Run", false},     {"Walk", "walk", true},      {"Rower", "Bike", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rider) + " " + c.workout);
    EXPECT_EQ(TTrainingPeaksExerciseList::sameType(c.rider, c.workout), c.same);
  }
}

// The workout of the day among records of several days.
TEST(PlannedWorkouts, WorkoutOfTheDay) {
  // Builds one Intervals record. The flags become the fields that kind is read from: completed
  // turns into a paired activity id, and hasSteps into a list with a single empty step, which is
  // enough to count as structure.
  const auto rec = [](int id, int day, const char* type, bool completed = false, bool indoor = false,
                      int hasSteps = 1) {
    return QString(R"({"id":%1,"name":"w%1","updated":"2026-12-01T00:00:00Z","start_date_local":)"
                   R"("2026-12-%2T07:00:00","type":"%3","indoor":%4,"paired_activity_id":%5,"workout_doc":{"steps":%6}})")
        .arg(id)
        .arg(day, 2, 10, QChar('0'))
        .arg(type)
        .arg(indoor ? "true" : "false")
        .arg(completed ? "5" : "null")
        .arg(hasSteps ? "[{}]" : "[]");
  };
  // It is 15:00 while the records start at 07:00, so the choice has to go by whole days. In the
  // first case yesterday's workout is 32 hours back and tomorrow's only 16 ahead, yet yesterday's
  // is expected, as both are one day away.
  const TDateTime today = plannedTestDay(2026, 12, 13, 15);
  const struct {
    const char* name;
    // The order of records matters where nothing else decides: of two equal workouts on one day,
    // the first in the list wins. In the indoor and completed cases the expected record stands
    // second, so position alone cannot produce it.
    QStringList records;
    const char* riderType;
    QString expected;  // empty: none
  } cases[] = {
      {"yesterday beats tomorrow", {rec(1, 14, "Ride"), rec(2, 12, "Ride")}, "Road", "2/download.zwo"},
      {"open beats completed today", {rec(1, 13, "Ride", true), rec(2, 13, "Ride")}, "Road", "2/download.zwo"},
      {"indoor preferred", {rec(1, 13, "Ride"), rec(2, 13, "Ride", false, true)}, "Road", "2/download.zwo"},
      {"first of a day otherwise", {rec(1, 13, "Ride"), rec(2, 13, "Ride")}, "Road", "1/download.zwo"},
      {"no structure is no candidate", {rec(1, 13, "Ride", false, false, 0), rec(2, 15, "Ride")}, "Road",
       "2/download.zwo"},
      {"a runner never gets a ride", {rec(1, 13, "Ride"), rec(2, 16, "Ride")}, "Run", ""},
      {"a rower matches rowing", {rec(1, 13, "Ride"), rec(2, 14, "Rowing")}, "Rower", "2/download.zwo"},
      {"earlier days only", {rec(1, 10, "Ride", true), rec(2, 11, "Ride")}, "Road", "2/download.zwo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TTrainingPeaksExerciseList list("[" + c.records.join(",") + "]", 0, TPlannedKind::intervals);
    // Stops the test at once, because a record lost in parsing would make the choice below
    // meaningless.
    ASSERT_FALSE(list.hasError);
    // The result is a plain pointer, null when no record fits; it is read while the list is still
    // alive and is not deleted here.
    const TTrainingPeaksExercise* found = list.getWorkoutOfTheDay(c.riderType, today);
    // Qt treats a null string and an empty one as equal, so QString() matches the "" of the
    // runner's case.
    EXPECT_EQ(found ? found->id : QString(), c.expected);
  }
  // A default-built list has no records, and the search must return null instead of touching a
  // first element.
  EXPECT_EQ(TTrainingPeaksExerciseList().getWorkoutOfTheDay("Road", today), nullptr);
}
