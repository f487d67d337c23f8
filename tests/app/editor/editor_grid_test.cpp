/*
 * Checks the rules that turn a workout into the legs grid's rows: its texts, keys, column widths
 * and row heights. The tests call TEditorGrid's functions directly, without a window or grid
 * widget, and compare plain values. Workouts come from editorTestWorkout, while legs and options
 * are built in place and often changed step by step, so later expectations in such a test depend
 * on the fields set before them.
 */
#include "app/editor/editor_grid.h"

#include "editor_test_workouts.h"

#include <gtest/gtest.h>

namespace {

QStringList column(const std::vector<TEditorRow>& rows, int c) {
  QStringList out;
  for (const TEditorRow& row : rows) out << row.cells[size_t(c)];
  return out;
}

}  // namespace

// Keys count sequence, round and leg from 0, while the shown numbers count from 1 and mark the
// second round with ¹. Skipping the first leg drops it from the first round only, so 0_0_0 is
// missing but 0_1_0 stays; skipping the last drops 0_1_2 only. The remaining legs keep their
// numbers, so the first row can read 1-2.
TEST(EditorGridTest, RoundsAndSkipsGiveOneRowPerRiddenLegWithKeysAndMarks) {
  struct TCase {
    bool skipFirst, skipLast;
    QStringList keys, numbers;
  } cases[] = {
      {true, false, {"0_0_1", "0_0_2", "0_1_0", "0_1_1", "0_1_2"}, {"1-2", "1-3", "1-1¹", "1-2¹", "1-3¹"}},
      {false, true, {"0_0_0", "0_0_1", "0_0_2", "0_1_0", "0_1_1"}, {"1-1", "1-2", "1-3", "1-1¹", "1-2¹"}},
  };
  for (const TCase& c : cases) {
    auto e = editorTestWorkout({{{{"A", 60}, {"B", 120}, {"C", 30}}, 2, c.skipFirst, c.skipLast}});
    const auto rows = TEditorGrid::rows(e.get(), {});
    EXPECT_EQ(column(rows, TEditorRow::kKeyColumn), c.keys);
    EXPECT_EQ(column(rows, 0), c.numbers);
    // Every key names the row it was read from.
    for (int i = 0; i < int(rows.size()); ++i) {
      // The round trip from row to key and back must land on the same row; rowOf counts rows from
      // 1, hence i + 1.
      int s = -1, r = -1, l = -1;
      ASSERT_TRUE(TEditorGrid::parseKey(rows[size_t(i)].cells[7], s, r, l));
      EXPECT_EQ(TEditorGrid::rowOf(*e, s, r, l), i + 1);
    }
  }
}

// The first round has no mark, then ¹ and ² take turns, so the fourth round shows ¹ again. Totals
// add every ridden round: 60, then 90 more each time, up to 420 s or 07:00.
TEST(EditorGridTest, LaterRoundsAlternateTheirMarksAndTotalsRunOn) {
  auto e = editorTestWorkout({{{{"A", 60}}, 1}, {{{"B", 90}}, 4}});
  const auto rows = TEditorGrid::rows(e.get(), {});
  EXPECT_EQ(column(rows, 0), QStringList({"1-1", "2-1", "2-1¹", "2-1²", "2-1¹"}));
  EXPECT_EQ(column(rows, 6), QStringList({"01:00", "02:30", "04:00", "05:30", "07:00"}));
  // A skipped leg has no row; a leg beyond the workout neither.
  auto skipped = editorTestWorkout({{{{"A", 60}, {"B", 60}}, 2, true}});
  EXPECT_EQ(TEditorGrid::rowOf(*skipped, 0, 0, 0), -1);
  // The first round holds only B in row 1, so A of the second round is row 2.
  EXPECT_EQ(TEditorGrid::rowOf(*skipped, 0, 1, 0), 2);
  EXPECT_EQ(TEditorGrid::rowOf(*skipped, 1, 0, 0), -1);
}

TEST(EditorGridTest, EmptyWorkoutHasNoRowsAndFillerKeysDoNotParse) {
  auto e = editorTestWorkout({});
  EXPECT_TRUE(TEditorGrid::rows(e.get(), {}).empty());
  EXPECT_TRUE(TEditorGrid::rows(nullptr, {}).empty());
  // The 7 shows that a failed parse leaves the caller's value alone. The keys fail for being
  // empty, too short, not numeric and too long.
  int s = 7, r = 7, l = 7;
  for (const QString key : {"", "1_2", "a_0_1", "1_2_3_4"}) {
    EXPECT_FALSE(TEditorGrid::parseKey(key, s, r, l)) << key.toStdString();
    EXPECT_EQ(s, 7);
  }
}

TEST(EditorGridTest, TargetTexts) {
  TLeg leg;
  leg.levelRatio = 200;
  TEditorGridOptions bike;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "200");
  leg.levelRatio5s = 90;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "200/90s");
  leg.levelRatio5s = -1;
  leg.levelRatio1m = 85;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "200/85m");
  leg.levelRatio1m = -1;
  leg.levelResistance = 5;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "5%/200");
  // The second alternative replaces the plain resistance of 5, which is still set.
  leg.levelResistanceAlt2 = 3;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "200/3%*");
  // The first alternative wins over the second, still 3, and loses the star.
  leg.levelResistanceAlt1 = 7;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "200/7%");
  // An end value makes the target a ramp, and the resistances still set no longer show.
  leg.levelRatioEnd = 150;
  EXPECT_EQ(TEditorGrid::targetText(leg, bike), "200-150");

  TLeg run;
  run.levelRatio = 300;
  TEditorGridOptions pace;
  pace.run = true;
  EXPECT_EQ(TEditorGrid::targetText(run, pace), "5:00");
  pace.metric = false;
  EXPECT_EQ(TEditorGrid::targetText(run, pace), "8:03");  // 300 × 1.60973 = 482.9 s
  run.levelResistance = 2;
  EXPECT_EQ(TEditorGrid::targetText(run, pace), "8:03+Ʌ2%");
  pace.ratioExercise = true;
  // In a run the ramp keeps its slope, unlike the bike's ramp above.
  run.levelRatio = 95;
  run.levelRatioEnd = 105;
  EXPECT_EQ(TEditorGrid::targetText(run, pace), "95-105+Ʌ2%");
}

TEST(EditorGridTest, CellTextsHeadersAndHeights) {
  TLeg leg;
  // 3725 s is 1 h, 2 min and 5 s; below an hour the text has minutes and seconds only.
  leg.duration = 3725;
  leg.rpm = 0;
  EXPECT_EQ(TEditorGrid::durationText(leg), "1:02:05");
  leg.duration = 300;
  leg.targetMeter = 12500;
  EXPECT_EQ(TEditorGrid::durationText(leg), "05:00/12.500m");
  EXPECT_EQ(TEditorGrid::bpmText(leg), "");
  leg.bpmMin = leg.bpmMax = 70;
  EXPECT_EQ(TEditorGrid::bpmText(leg), "70");
  leg.bpmMax = 80;
  EXPECT_EQ(TEditorGrid::bpmText(leg), "70-80");

  TEditorGridOptions o;
  // The percentage caption wins over pace while both flags are set.
  o.ratioExercise = true;
  o.run = true;
  EXPECT_EQ(TEditorGrid::headers(o)[2], "%FTPa");
  o.ratioExercise = false;
  EXPECT_EQ(TEditorGrid::headers(o)[2], "Pace");
  o.run = false;
  EXPECT_EQ(TEditorGrid::headers(o)[2], "Watt");
  EXPECT_EQ(TEditorGrid::headers(o)[7], "help");

  // Heights follow durations only beside a playlist and unless disabled.
  o.heightPerSecond = 0.5;
  EXPECT_EQ(TEditorGrid::legRow(leg, 0, 0, 0, 0, o).height, 25);
  o.playlistsHaveEntries = true;
  // 300 s at 0.5 per second gives 150 in place of the standard 25.
  EXPECT_EQ(TEditorGrid::legRow(leg, 0, 0, 0, 0, o).height, 150);
  o.disableHeight = true;
  EXPECT_EQ(TEditorGrid::legRow(leg, 0, 0, 0, 0, o).height, 25);
  // A row written with no total leaves the duration columns to the grid.
  EXPECT_TRUE(TEditorGrid::legRow(leg, 0, 0, 0, -1, o).cells[5].isEmpty());
}

TEST(EditorGridTest, RunWorkoutFollowsTheSportElseTheRunningMode) {
  TExercise e;
  EXPECT_TRUE(TEditorGrid::isRunWorkout(&e, true));
  EXPECT_FALSE(TEditorGrid::isRunWorkout(nullptr, false));
  // A sport that is set overrides the flag in both directions.
  e.sportType = "Run";
  EXPECT_TRUE(TEditorGrid::isRunWorkout(&e, false));
  e.sportType = "Bike";
  EXPECT_FALSE(TEditorGrid::isRunWorkout(&e, true));
}

TEST(EditorGridTest, ColumnWidthsShrinkInStages) {
  // Base 7 × 55 = 385, + 25 for the scroll bar.
  const auto wide = TEditorGrid::columnWidths(410 + 70, 55, false, false);
  // The spare 70 is shared equally, 10 for each of the seven columns.
  for (double w : wide) EXPECT_DOUBLE_EQ(w, 65);
  // rest −30: 12, 4 and 4 off the first three, then 5 each off cadence and heart rate.
  const auto narrow = TEditorGrid::columnWidths(410 - 30, 55, false, false);
  const double expected[] = {43, 51, 51, 50, 50, 55, 55};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(narrow[size_t(i)], expected[i]) << i;
  // rest −10 stays in the first stage, in proportion.
  const auto slight = TEditorGrid::columnWidths(400, 55, false, false);
  // The first stage can give 20, so a lack of 10 takes half of each share: 6, 2 and 2.
  EXPECT_DOUBLE_EQ(slight[0], 49);
  EXPECT_DOUBLE_EQ(slight[1], 53);
  EXPECT_DOUBLE_EQ(slight[3], 55);
  // Far too narrow: every stage, then all columns alike.
  const auto tiny = TEditorGrid::columnWidths(410 - 47, 55, false, false);
  // The stages give 40 of the missing 47, and the last 7 cost each column 1. The widths sum to
  // 338, which is 363 less the scroll bar's 25.
  const double last[] = {42, 50, 50, 47, 47, 50, 52};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(tiny[size_t(i)], last[i]) << i;
}

TEST(EditorGridTest, GridsArePaddedToTheTallest) {
  // Each call makes a different grid the tallest, and a shorter one must take its height.
  EXPECT_EQ(TEditorGrid::equaliseHeights(500, 300, 0).playList, 500);
  EXPECT_EQ(TEditorGrid::equaliseHeights(300, 500, 100).legs, 500);
  EXPECT_EQ(TEditorGrid::equaliseHeights(300, 100, 500).playList, 500);
  EXPECT_EQ(TEditorGrid::fillerHeight(300, 500), 200);
  // An empty grid (the playlists until they hold entries) is never padded.
  EXPECT_EQ(TEditorGrid::fillerHeight(0, 500), 0);
  EXPECT_EQ(TEditorGrid::fillerHeight(500, 500), 0);
}
