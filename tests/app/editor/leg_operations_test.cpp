#include "app/editor/leg_operations.h"

#include "app/editor/editor_grid.h"
#include "editor_test_workouts.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

// A running ride on a workout: the ride state, the editor's port over it and
// the operations; the remaining time is checked against the workout itself.
class LegOperationsTest : public ::testing::Test {
protected:
  TRideState state;
  int nextNrCalls = 0;
  int targetCalls = 0;
  std::unique_ptr<TExercise> exercise;
  TEditorRidePort port{state, portHooks()};
  TLegOperations ops{[this] { return exercise.get(); }, port};

  TEditorRideHooks portHooks() {
    TEditorRideHooks h;
    h.initNextNr = [this] { ++nextNrCalls; };
    h.legTargetsChanged = [this] { ++targetCalls; };
    return h;
  }

  void load(std::unique_ptr<TExercise> workout) {
    exercise = std::move(workout);
    state.exercise = exercise.get();
  }
  // The ride runs in leg (seq, loop, leg) with gone seconds of it ridden.
  void rideAt(int seq, int loop, int leg, double gone) {
    state.buttons.pauseEnabled = true;
    state.buttons.playEnabled = state.buttons.playShown = false;
    state.buttons.pauseShown = true;
    state.curSeqNr = seq;
    state.curLoopNr = loop;
    state.curLegNr = leg;
    state.curSeq = exercise->sequenceList[size_t(seq)].get();
    state.curLeg = state.curSeq->legList[size_t(leg)].get();
    state.legDuration = state.curLeg->duration;
    state.legDurationGone = gone;
    state.legDurationRest = state.legDuration - gone;
    state.exerciseDurationPlanned = TLegOperations::riddenDuration(*exercise);
    state.exerciseDurationRest = trueRest();
  }
  // What the ride will still ride: the current leg's rest and every row after it.
  double trueRest() const {
    const auto rows = TEditorGrid::rows(exercise.get(), {});
    double rest = state.legDurationRest;
    bool after = false;
    for (const TEditorRow& row : rows) {
      if (after) rest += exercise->sequenceList[size_t(row.seqNr)]->legList[size_t(row.legNr)]->duration;
      if (row.seqNr == state.curSeqNr && row.loopNr == state.curLoopNr && row.legNr == state.curLegNr)
        after = true;
    }
    return after ? rest : -1;
  }
  // The ride's numbers name the ride's leg object.
  void expectPositionConsistent() const {
    ASSERT_GE(state.curSeqNr, 0);
    const TSequence& seq = *exercise->sequenceList[size_t(state.curSeqNr)];
    EXPECT_EQ(state.curSeq, &seq);
    ASSERT_LT(state.curLegNr, seq.legCount());
    EXPECT_EQ(state.curLeg, seq.legList[size_t(state.curLegNr)].get());
  }
  TLeg* legNamed(const QString& name) const {
    for (const auto& seq : exercise->sequenceList)
      for (const auto& leg : seq->legList)
        if (leg->comment == name) return leg.get();
    return nullptr;
  }
};

}  // namespace

TEST_F(LegOperationsTest, EditsElsewhereKeepTheRideOnItsLegWithTheRightRemainingTime) {
  load(editorTestWorkout({{{{"W", 300}}}, {{{"A", 60}, {"B", 120}, {"C", 30}}, 3}, {{{"D", 200}}}}));
  rideAt(1, 1, 1, 50);  // B, round 2
  TLeg* ridden = state.curLeg;
  const double legRest = state.legDurationRest;
  struct TStep {
    const char* what;
    std::function<bool()> run;
    bool structural = true;
  } steps[] = {
      {"add behind C (one per round)", [&] {
         TLeg* added = ops.select(1, 0, 2) ? ops.addLeg({.duration = 45}) : nullptr;
         if (added) added->comment = "N";
         return added != nullptr;
       }},
      {"delete the warm-up sequence", [&] { return ops.select(0, 0, 0) && ops.deleteSequence(); }},
      {"move D before C", [&] { return ops.moveLeg(1, 0, 2, 0); }},
      {"delete C", [&] {
         ops.select(0, 0, 3);
         return ops.edit.leg == legNamed("C") && ops.deleteLeg();
       }},
      {"a round more", [&] { return ops.select(0, 0, 0) && ops.changeLoops(+1); }},
      {"duration of D", [&] { return ops.select(0, 0, 2) && ops.setLegDuration(100); }, false},
      {"merge into B", [&] { return ops.select(0, 0, 1) && ops.mergeLeg(); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    const int calls = nextNrCalls;
    ASSERT_TRUE(step.run());
    EXPECT_EQ(state.curLeg, ridden);
    expectPositionConsistent();
    EXPECT_EQ(state.curLoopNr, 1);
    EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
    if (step.structural) {
      EXPECT_GT(nextNrCalls, calls);
    }
  }
  // The ridden leg never started over (the merge lengthened it by D's 100 s).
  EXPECT_DOUBLE_EQ(state.legDurationRest, legRest + 100);
  // The ride goes on under its pause button: the added leg enabled no Play.
  EXPECT_FALSE(state.buttons.playEnabled);
  EXPECT_FALSE(state.buttons.playShown);
  EXPECT_TRUE(state.buttons.pauseShown);
  EXPECT_EQ(editorTestNames(*exercise), "A B N");
}

TEST_F(LegOperationsTest, DurationEditInARepeatedSequenceCountsEveryRound) {
  load(editorTestWorkout({{{{"A", 60}, {"B", 120}}, 3}}));
  rideAt(0, 0, 0, 10);
  const double planned = state.exerciseDurationPlanned;
  ASSERT_TRUE(ops.select(0, 0, 1));
  ASSERT_TRUE(ops.setLegDuration(150));
  EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, planned + 3 * 30);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
  // The ridden leg's own duration reaches its rest.
  ASSERT_TRUE(ops.select(0, 1, 0));
  ASSERT_TRUE(ops.setLegDuration(90));
  EXPECT_DOUBLE_EQ(state.legDuration, 90);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 80);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
  EXPECT_FALSE(ops.setLegDuration(90));  // unchanged: nothing applied
}

TEST_F(LegOperationsTest, DeletingTheRiddenLegRestartsItsSequence) {
  LogCapture log;
  load(editorTestWorkout({{{{"A", 60}, {"B", 120}, {"C", 30}}}, {{{"D", 200}}}}));
  // Not running: the rules let the ridden leg go.
  rideAt(0, 0, 1, 40);
  state.buttons.pauseEnabled = false;
  ASSERT_TRUE(ops.select(0, 0, 1));
  ASSERT_TRUE(ops.deleteLeg());
  EXPECT_EQ(state.curLeg, legNamed("A"));
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_DOUBLE_EQ(state.legDurationGone, 0);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 60);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
  EXPECT_TRUE(log.messages().contains("Duration Line after change: 00:00/06:30"));
  // The only leg of the ridden sequence: the ride goes on in the one now there.
  rideAt(1, 0, 0, 10);
  state.buttons.pauseEnabled = false;
  ASSERT_TRUE(ops.select(1, 0, 0));
  ASSERT_TRUE(ops.deleteLeg());
  EXPECT_EQ(state.curLeg, legNamed("A"));
  expectPositionConsistent();
  EXPECT_EQ(ops.edit.leg, legNamed("A"));
}

TEST_F(LegOperationsTest, DeletingEverythingLeavesNoPositionAndDisablesPlay) {
  LogCapture log;
  load(editorTestWorkout({{{{"A", 60}}}}));
  rideAt(0, 0, 0, 0);
  state.buttons.pauseEnabled = false;
  ASSERT_TRUE(ops.select(0, 0, 0));
  ASSERT_TRUE(ops.deleteLeg());
  EXPECT_TRUE(exercise->sequenceList.empty());
  EXPECT_EQ(state.curLeg, nullptr);
  EXPECT_EQ(state.curSeqNr, -1);
  EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, 0);
  EXPECT_FALSE(state.buttons.playEnabled);
  EXPECT_EQ(ops.edit.seqNr, -1);
  // A stale position is logged, not acted on.
  EXPECT_FALSE(ops.deleteLeg());
  EXPECT_TRUE(log.messages().contains("Strange editLeg-Infos: -1 -1 -1"));
  // The first new leg puts the ride on it and enables Play.
  TLeg* first = ops.addLeg({});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->duration, 180);
  EXPECT_EQ(first->levelRatio, 60);
  EXPECT_EQ(exercise->sequenceList.front()->name, "Seq 1");
  EXPECT_EQ(state.curLeg, first);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 180);
  EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, 180);
  EXPECT_TRUE(state.buttons.playEnabled);
  EXPECT_TRUE(log.messages().contains("enabledPlay (btLegNewClick)"));
}

TEST_F(LegOperationsTest, LiveEditRulesCompareTheEditWithTheRide) {
  load(editorTestWorkout({{{{"A", 60}}}, {{{"B", 60}, {"C", 60}, {"D", 60}}, 2}, {{{"E", 60}}}}));
  rideAt(1, 0, 1, 0);  // C
  struct TCase {
    int seq, leg;
    bool down, up, add, del;
  } cases[] = {
      {0, 0, true, true, false, false},   // an earlier sequence
      {1, 0, false, false, false, false}, // before the ridden leg
      {1, 1, false, false, true, false},  // the ridden leg
      {1, 2, true, false, true, true},    // right after it
      {2, 0, true, true, true, true},     // a later sequence
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString("%1-%2").arg(c.seq).arg(c.leg).toStdString());
    ASSERT_TRUE(ops.select(c.seq, 0, c.leg));
    EXPECT_EQ(ops.canMoveLegDown(), c.down);
    EXPECT_EQ(ops.canMoveLegUp(), c.up);
    EXPECT_EQ(ops.canAddLeg(), c.add);
    EXPECT_EQ(ops.canDeleteLeg(), c.del);
  }
  // Rounds: minus is refused in the ridden sequence's last round only.
  ASSERT_TRUE(ops.select(1, 0, 2));
  EXPECT_TRUE(ops.canDecreaseLoops());
  rideAt(1, 1, 1, 0);
  EXPECT_FALSE(ops.canDecreaseLoops());
  EXPECT_FALSE(ops.changeLoops(-1));
  EXPECT_EQ(exercise->sequenceList[1]->loops, 2);
  // Stopped, every rule holds.
  state.buttons.pauseEnabled = false;
  ASSERT_TRUE(ops.select(1, 0, 0));
  EXPECT_TRUE(ops.canDecreaseLoops() && ops.canDeleteLeg() && ops.canAddLeg() && ops.canMoveLegUp());
}

TEST_F(LegOperationsTest, MergeTakesTheNextLegsTimeOnlyWhenItMayGo) {
  load(editorTestWorkout({{{{"A", 120}, {"B", 60}, {"C", 30}}}}));
  rideAt(0, 0, 1, 0);
  ASSERT_TRUE(ops.select(0, 0, 0));
  EXPECT_FALSE(ops.mergeLeg());  // B is being ridden
  state.buttons.pauseEnabled = false;
  ASSERT_TRUE(ops.mergeLeg());
  EXPECT_EQ(editorTestNames(*exercise), "A C");
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->duration, 180);
  ASSERT_TRUE(ops.select(0, 0, 1));
  EXPECT_FALSE(ops.mergeLeg());  // the last leg has no next one
}

TEST_F(LegOperationsTest, LoopItemsSetCountAndSkipFlags) {
  load(editorTestWorkout({{{{"A", 60}, {"B", 60}, {"C", 60}}}}));
  ASSERT_TRUE(ops.select(0, 0, 0));
  ASSERT_TRUE(ops.applyLoopItem("3-"));
  TSequence& seq = *exercise->sequenceList[0];
  EXPECT_EQ(seq.loops, 3);
  EXPECT_FALSE(seq.skipFirstLeg);
  EXPECT_TRUE(seq.skipLastLeg);
  EXPECT_EQ(TLegOperations::loopItemOf(seq), "3-");
  EXPECT_FALSE(ops.applyLoopItem("3-"));  // unchanged
  EXPECT_FALSE(ops.applyLoopItem("Loops"));
  ASSERT_TRUE(ops.applyLoopItem("1"));
  EXPECT_EQ(seq.loops, 1);
  EXPECT_FALSE(seq.skipLastLeg);
  // Minus at 2 clears both flags; plus to 2 takes them from the boxes.
  ASSERT_TRUE(ops.changeLoops(+1, true, true));
  EXPECT_TRUE(seq.skipFirstLeg && seq.skipLastLeg);
  ASSERT_TRUE(ops.changeLoops(-1));
  EXPECT_FALSE(seq.skipFirstLeg || seq.skipLastLeg);
  EXPECT_EQ(TLegOperations::loopItems().size(), 25);
}

TEST_F(LegOperationsTest, LoopChoiceCannotEndTheRiddenSequenceBeforeTheRide) {
  LogCapture log;
  load(editorTestWorkout({{{{"A", 60}, {"B", 60}}, 5}}));
  rideAt(0, 2, 0, 0);
  ASSERT_TRUE(ops.select(0, 0, 1));
  EXPECT_FALSE(ops.applyLoopItem("2"));
  EXPECT_FALSE(ops.applyLoopItem("3"));
  EXPECT_EQ(exercise->sequenceList[0]->loops, 5);
  EXPECT_TRUE(log.messages().contains("Loops 3 refused: the ride is in round 3 of this sequence"));
  ASSERT_TRUE(ops.applyLoopItem("4"));
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
  ASSERT_TRUE(ops.applyLoopItem("10"));
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
}

TEST_F(LegOperationsTest, UnrollGivesTheRowsInRideOrderAndMapsTheRide) {
  load(editorTestWorkout({{{{"A", 60}, {"B", 120}, {"C", 30}}, 3, true}}));
  rideAt(0, 1, 2, 5);  // C of round 2: the unrolled list's fifth leg
  const double rest = state.exerciseDurationRest;
  ASSERT_TRUE(ops.select(0, 0, 1));
  ASSERT_TRUE(ops.unrollSequence());
  EXPECT_EQ(editorTestNames(*exercise), "B C A B C A B C");
  const TSequence& seq = *exercise->sequenceList[0];
  EXPECT_EQ(seq.loops, 1);
  EXPECT_FALSE(seq.skipFirstLeg);
  EXPECT_EQ(state.curLegNr, 4);
  EXPECT_EQ(state.curLoopNr, 0);
  expectPositionConsistent();
  EXPECT_EQ(state.curLeg->comment, "C");
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, rest);
  EXPECT_DOUBLE_EQ(trueRest(), rest);
}

TEST_F(LegOperationsTest, FillToPlaylistAddsOneLegPerRemainingEntry) {
  // 450 s end exactly with entry 2: entries 3 and 4 become legs with their beat.
  load(editorTestWorkout({{{{"A", 200}, {"B", 250}}}}));
  rideAt(0, 0, 0, 20);
  const std::vector<TPlaylistPart> list{{200.4, 100}, {250.3, 110}, {90.7, 120}, {60, 130}};
  EXPECT_EQ(ops.fillToPlaylist(list), 2);
  const TSequence& seq = *exercise->sequenceList[0];
  ASSERT_EQ(seq.legCount(), 4);
  EXPECT_EQ(seq.legList[2]->duration, 90);
  EXPECT_EQ(seq.legList[2]->rpm, 120);
  EXPECT_EQ(seq.legList[3]->duration, 60);
  EXPECT_EQ(seq.legList[3]->rpm, 130);
  EXPECT_EQ(seq.legList[3]->levelRatio, 60);  // the last leg's targets
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, trueRest());
  EXPECT_EQ(state.curLeg, legNamed("A"));

  // A workout ending 30 s into entry 3: the first new leg is its rest.
  load(editorTestWorkout({{{{"A", 480}}}}));
  rideAt(0, 0, 0, 0);
  ops.edit = {};
  EXPECT_EQ(ops.fillToPlaylist({{200, 0}, {250, 0}, {100, 0}, {50, 0}}), 2);
  EXPECT_EQ(exercise->sequenceList[0]->legList[1]->duration, 70);
  EXPECT_EQ(TLegOperations::riddenDuration(*exercise), 600);
  // A workout as long as the playlist gets nothing.
  EXPECT_EQ(ops.fillToPlaylist({{600, 0}}), 0);
}

TEST_F(LegOperationsTest, MovingALegKeepsItsObjectAndRemovesAnEmptiedSequence) {
  load(editorTestWorkout({{{{"A", 60}}}, {{{"B", 60}, {"C", 60}}}}));
  TLeg* a = legNamed("A");
  a->commentTrans.setText("Anfang", "de");
  rideAt(1, 0, 1, 0);  // C
  ASSERT_TRUE(ops.moveLeg(0, 0, 1, 1));
  EXPECT_EQ(editorTestNames(*exercise), "B A C");
  EXPECT_EQ(legNamed("A"), a);
  EXPECT_EQ(a->commentTrans.getText("de"), "Anfang");
  EXPECT_EQ(state.curLeg, legNamed("C"));
  EXPECT_EQ(state.curSeqNr, 0);
  EXPECT_EQ(state.curLegNr, 2);
  EXPECT_EQ(ops.edit.leg, a);
  // Moving the ridden leg starts it over.
  state.legDurationGone = 30;
  ASSERT_TRUE(ops.moveLeg(0, 2, 0, 0));
  EXPECT_EQ(state.curLegNr, 0);
  EXPECT_DOUBLE_EQ(state.legDurationGone, 0);
}

TEST_F(LegOperationsTest, DraggedRowsMoveTheirLegsOnlyWhileNoSequenceRepeats) {
  load(editorTestWorkout({{{{"A", 60}, {"B", 60}, {"C", 60}}}, {{{"D", 60}}}, {{{"E", 60}, {"F", 60}}}}));
  struct TCase {
    int from, to;
    const char* names;
  } cases[] = {
      {1, 3, "B C A|D|E F"},  // within a sequence
      {4, 6, "B C A|E D F"},  // the only leg of a sequence: behind the later one's first, its own goes
      {5, 1, "B C D A|E F"},  // to an earlier sequence: before its last leg
      {2, 99, "B D A|E C F"}, // below the last row: into the last sequence, behind its first leg
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString("%1 to %2").arg(c.from).arg(c.to).toStdString());
    ASSERT_TRUE(ops.dropRow(c.from, c.to));
    EXPECT_EQ(editorTestNames(*exercise), c.names);
  }
  EXPECT_FALSE(ops.dropRow(2, 2));
  exercise->sequenceList[1]->loops = 2;
  EXPECT_FALSE(ops.canDragRows());
  EXPECT_FALSE(ops.dropRow(1, 3));
  EXPECT_EQ(editorTestNames(*exercise), "B D A|E C F");
}
