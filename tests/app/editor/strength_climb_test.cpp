// Interval workouts rebuilt on a climb video: route sequences for the hard
// runs, pauses for the easy ones and for hard runs after the video's end,
// and a playlist 2 exactly as long as the workout.
#include "app/editor/strength_climb.h"

#include "media/play_list.h"
#include "model/workout/exercise.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// The path holds the three parts offered() is checked for at the end: a freeMedia folder, a gpx
// folder and "climb" in the file name. The refused cases there each spoil one of them.
const QString kClimbVideo =
    QStringLiteral("/home/r/Documents/Spindora/media/freeMedia/gpx/Alpe climb.mp4");

// Puts all legs, in the order given, into one sequence named "Intervals". Names such as "Seq 2" in
// the expected results can therefore only come from generate().
std::unique_ptr<TExercise> climbWorkout(std::initializer_list<std::pair<TLegLevel, int>> legs) {
  auto exercise = std::make_unique<TExercise>();
  TSequence* seq = exercise->addSequence();
  seq->name = "Intervals";
  for (const auto& [level, seconds] : legs) {
    TLeg* leg = seq->addLeg();
    leg->legLevel = level;
    leg->duration = seconds;
  }
  return exercise;
}

// "pause 300" or "video 0+120".
QStringList climbEntries(const TPlayList& list) {
  QStringList out;
  for (int k = 0; k < list.count(); ++k) {
    const TPlayEntry& e = *list[k];
    // A video entry reads start plus length, both in seconds: "video 120+80" plays from 120 to
    // 200. A pause shows no start position.
    out << (e.isPause() ? "pause " + QString::number(e.duration)
                        : "video " + QString::number(e.startPos) + "+" +
                              QString::number(e.duration));
  }
  return out;
}

// "Name:legs seconds[@offset]" per sequence.
QStringList climbSequences(const TExercise& exercise) {
  QStringList out;
  for (const auto& seq : exercise.sequenceList) {
    QStringList legs;
    for (const auto& leg : seq->legList) legs << QString::number(leg->duration);
    QString text = seq->name + ":" + legs.join(',');
    // The offset appears only when a route file is attached, so an expected text without "@" also
    // checks that the sequence has no route.
    if (!seq->gpxFilename.isEmpty()) text += "@" + QString::number(seq->gpxOffset);
    out << text;
  }
  return out;
}

}  // namespace

TEST(StrengthClimbTest, WorkedExample) {
  using L = TLegLevel;
  // S and M legs are easy here, XL and XXL hard. The first hard run takes 120 of the video's 200
  // seconds, the second gets the remaining 80 plus a pause of 40, and the third finds nothing
  // left.
  auto exercise = climbWorkout({{L::S, 300}, {L::XL, 120}, {L::S, 180}, {L::XL, 120},
                                {L::S, 180}, {L::XXL, 60}, {L::M, 300}});
  TPlayList list2;
  ASSERT_TRUE(TStrengthClimb::generate(*exercise, list2, kClimbVideo, 200));
  // Seq 4 starts at offset 120, where Seq 2 stopped, and keeps its route although the video covers
  // only 80 of its 120 seconds. Seq 6 would start after the video's end and gets no route.
  EXPECT_EQ(climbSequences(*exercise),
            (QStringList{"Intervals:300", "Seq 2:120@0", "Seq 3:180", "Seq 4:120@120",
                         "Seq 5:180", "Seq 6:60", "Seq 7:300"}));
  // The pause of 40 that fills up the second hard run stays separate from the easy 180 after it;
  // neighbouring pauses are not merged.
  EXPECT_EQ(climbEntries(list2),
            (QStringList{"pause 300", "video 0+120", "pause 180", "video 120+80", "pause 40",
                         "pause 180", "pause 60", "pause 300"}));
  EXPECT_EQ(list2.getDuration(), 1260);
  EXPECT_EQ(exercise->getDuration(), 1260);
  EXPECT_EQ(exercise->sequenceList[1]->gpxFilename,
            "/home/r/Documents/Spindora/media/freeMedia/gpx/Alpe climb.mp4.gpx.zip");
  // maxDuration is the length of the whole video, not the 120 seconds this entry plays.
  EXPECT_EQ(list2[1]->maxDuration, 200);
}

TEST(StrengthClimbTest, HardRunsJoinAndTheListKeepsTheWorkoutsLength) {
  using L = TLegLevel;
  struct Case {
    const char* name;
    // This only refers to an array that lives as long as the cases table. A Case copied out of the
    // table must not outlive it.
    std::initializer_list<std::pair<TLegLevel, int>> legs;
    int video;
    QStringList sequences;
    QStringList entries;
  };
  // With 1000 seconds of video the joined run lasts 60 + 90 = 150, so the next one starts at 150.
  // With 100 seconds the same run becomes 100 of video and 50 of pause. When the workout starts
  // hard, "Intervals" disappears, but the numbering still begins at Seq 2.
  const Case cases[] = {
      {"two hard legs in a row are one route run",
       {{L::S, 100}, {L::L, 60}, {L::XL, 90}, {L::S, 100}, {L::L, 30}},
       1000,
       {"Intervals:100", "Seq 2:60,90@0", "Seq 3:100", "Seq 4:30@150"},
       {"pause 100", "video 0+150", "pause 100", "video 150+30"}},
      {"the video ends in the second leg of a run",
       {{L::S, 100}, {L::L, 60}, {L::XL, 90}, {L::S, 100}, {L::L, 30}},
       100,
       {"Intervals:100", "Seq 2:60,90@0", "Seq 3:100", "Seq 4:30"},
       {"pause 100", "video 0+100", "pause 50", "pause 100", "pause 30"}},
      {"a first hard leg leaves no empty sequence",
       {{L::XL, 60}, {L::S, 100}, {L::XL, 60}, {L::S, 100}},
       1000,
       {"Seq 2:60@0", "Seq 3:100", "Seq 4:60@60", "Seq 5:100"},
       {"video 0+60", "pause 100", "video 60+60", "pause 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto exercise = climbWorkout(c.legs);
    // Read before generate(), which rewrites the exercise in place; afterwards the original length
    // could no longer be compared.
    const int total = exercise->getDuration();
    TPlayList list2;
    ASSERT_TRUE(TStrengthClimb::generate(*exercise, list2, kClimbVideo, c.video));
    EXPECT_EQ(climbSequences(*exercise), c.sequences);
    EXPECT_EQ(climbEntries(list2), c.entries);
    EXPECT_EQ(list2.getDuration(), total);
    EXPECT_EQ(exercise->getDuration(), total);
  }
}

TEST(StrengthClimbTest, UnknownVideoLengthChangesNothing) {
  using L = TLegLevel;
  auto exercise = climbWorkout({{L::S, 300}, {L::XL, 120}, {L::S, 180}, {L::XL, 120}});
  TPlayList list2;
  // With a length of -1 the refusal has to come before any change: the workout keeps its single
  // sequence of four legs and the playlist stays empty.
  EXPECT_FALSE(TStrengthClimb::generate(*exercise, list2, kClimbVideo, -1));
  EXPECT_EQ(climbSequences(*exercise), QStringList{"Intervals:300,120,180,120"});
  EXPECT_EQ(list2.count(), 0);
}

TEST(StrengthClimbTest, OfferedOnlyWhenEveryConditionHolds) {
  using L = TLegLevel;
  auto k3 = climbWorkout({{L::S, 300}, {L::XL, 120}, {L::S, 180}, {L::XL, 120}});
  // Differs from k3 only in the level of the last leg, so the lengths are equal and the single
  // hard leg is what gets it refused.
  auto oneHard = climbWorkout({{L::S, 300}, {L::XL, 120}, {L::S, 180}, {L::S, 120}});
  // The accepted baseline. Each refused row departs from it in one condition, so a failure points
  // to that condition.
  EXPECT_TRUE(TStrengthClimb::offered(kClimbVideo, true, true, *k3, false));
  struct Case {
    const char* name;
    QString video;
    bool list2Empty, routeExists, rideStarted;
    // Borrowed from k3 and oneHard, which live until the end of the test.
    const TExercise* exercise;
  };
  const Case refused[] = {
      {"no free media", "/d/Spindora/media/myVideos/gpx/Alpe climb.mp4", true, true, false,
       k3.get()},
      {"no gpx folder", "/d/Spindora/media/freeMedia/video/Alpe climb.mp4", true, true, false,
       k3.get()},
      {"no climb", "/d/Spindora/media/freeMedia/gpx/Alpe valley.mp4", true, true, false,
       k3.get()},
      {"playlist 2 in use", kClimbVideo, false, true, false, k3.get()},
      {"no route file", kClimbVideo, true, false, false, k3.get()},
      {"not an interval workout", kClimbVideo, true, true, false, oneHard.get()},
      {"ride started", kClimbVideo, true, true, true, k3.get()},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TStrengthClimb::offered(c.video, c.list2Empty, c.routeExists, *c.exercise,
                                         c.rideStarted));
  }
  // The suffix is added to the full name; ".mp4" is kept.
  EXPECT_EQ(TStrengthClimb::routeFileOf("/a/b.mp4"), "/a/b.mp4.gpx.zip");
}
