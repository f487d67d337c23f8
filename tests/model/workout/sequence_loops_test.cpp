// A workout file asking for an absurd number of rounds must not make the
// ride order allocate billions of entries.

#include "model/workout/exercise_list.h"
#include "workout_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Writes a one-sequence workout and reads it back through the list, so the round count passes
// through the file reader as text. The answer is null unless the list holds exactly one exercise,
// so callers must test it first.
std::unique_ptr<TExercise> readLoops(const QTemporaryDir& dir, const QString& loops) {
  const QString file = dir.filePath("loops.sptx");
  QFile out(file);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(("<Spindora><SpindoraExercise><name>Loops</name><sequence><name>Block</name><loops>" + loops +
             "</loops><leg><duration>60</duration></leg><leg><duration>30</duration></leg></sequence>"
             "</SpindoraExercise></Spindora>")
                .toUtf8());
  // Closing flushes the buffered text; the reader opens the same path next and must find the whole
  // document.
  out.close();
  TExerciseList list;
  EXPECT_TRUE(list.read(file, "EN", dir.filePath("app/"), dir.filePath("data/"), QString(), QString(), "All"));
  return list.count() == 1 ? list.take(0) : nullptr;
}

}  // namespace

TEST(SequenceLoops, AbsurdCountIsBoundedWhenReadOrdinaryCountsStay) {
  QTemporaryDir dir;
  struct Case {
    QString loops;
    int expected;
    bool logged;
  };
  // 1001 is the smallest count that gets reduced and 1000 the largest that stays, so the two cases
  // pin both sides of the limit.
  for (const Case& c : {Case{"2000000000", TSequence::kMaxLoops, true}, Case{"1001", TSequence::kMaxLoops, true},
                        Case{"1000", 1000, false}, Case{"12", 12, false}, Case{"1", 1, false}}) {
    SCOPED_TRACE(c.loops.toStdString());
    TLogCapture log;
    auto exercise = readLoops(dir, c.loops);
    ASSERT_TRUE(exercise);
    EXPECT_EQ(exercise->sequenceList[0]->loops, c.expected);
    EXPECT_EQ(log.contains("Loops of sequence Block reduced from " + c.loops + " to 1000"), c.logged);
    // Each round rides both legs, so 12 rounds give 24 legs and 90 * 60 * 12 = 64800 seconds.
    EXPECT_EQ(exercise->getAllLegs().size(), std::size_t(2 * c.expected));
    EXPECT_EQ(exercise->getDuration(), 90 * 60 * c.expected);  // leg durations are minutes in the file
  }
}

TEST(SequenceLoops, RideOrderOfASequenceBuiltInMemoryIsBoundedToo) {
  TExercise exercise;
  // No reader sees this count, so the bound must hold where the ride order is built. Skipping
  // drops A from the first round and B from the last, leaving 2 * 1000 - 2 legs.
  addSequence(exercise, {60, 30}, 2000000000, true, true);
  const TLegRefs legs = exercise.getAllLegs();
  EXPECT_EQ(legs.size(), std::size_t(2 * TSequence::kMaxLoops - 2));
  EXPECT_EQ(legNames(exercise.getAllLegs()).left(4), "BABA");
  EXPECT_EQ(legNames(exercise.getAllLegsReverse()).left(4), "ABAB");
}
