// The tables that give an imported leg its level, the chart scale of a new
// workout and the sport type taken from the riders.

#include "fake_import_context.h"
#include "model/workout/import/import_steps.h"

#include <gtest/gtest.h>

namespace {

// Each pair of rows sits on both sides of a limit, and the limit belongs to the lower level: 55 is
// still XS, 56 is S. Negative percents fall into XS, and from 151 on it is XXXL.
TEST(LegLevelTables, PercentBoundaries) {
  const struct {
    int percent;
    TLegLevel level;
  } cases[] = {{-5, TLegLevel::XS},  {55, TLegLevel::XS},   {56, TLegLevel::S},
               {75, TLegLevel::S},   {76, TLegLevel::M},    {90, TLegLevel::M},
               {91, TLegLevel::L},   {105, TLegLevel::L},   {106, TLegLevel::XL},
               {120, TLegLevel::XL}, {121, TLegLevel::XXL}, {150, TLegLevel::XXL},
               {151, TLegLevel::XXXL}};
  for (const auto& c : cases) {
    TLeg leg;
    // Starts from a level other than most expected ones, so a setter that left the leg untouched
    // would show.
    leg.legLevel = TLegLevel::L;
    TImportSteps::setLegLevelFromPercent(leg, c.percent);
    EXPECT_EQ(leg.legLevel, c.level) << c.percent;
  }
}

// Zones mostly share a level in pairs, such as 3 and 4 for L, but 2 stands alone as M. Zone 0
// counts as S, and only negative zones give XS.
TEST(LegLevelTables, ZoneBoundaries) {
  const struct {
    int zone;
    TLegLevel level;
  } cases[] = {{-1, TLegLevel::XS}, {0, TLegLevel::S},    {1, TLegLevel::S},
               {2, TLegLevel::M},   {3, TLegLevel::L},    {4, TLegLevel::L},
               {5, TLegLevel::XL},  {6, TLegLevel::XL},   {7, TLegLevel::XXL},
               {8, TLegLevel::XXL}, {9, TLegLevel::XXXL}};
  for (const auto& c : cases) {
    TLeg leg;
    leg.legLevel = TLegLevel::L;
    TImportSteps::setLegLevelFromZone(leg, c.zone);
    EXPECT_EQ(leg.legLevel, c.level) << c.zone;
  }
}

// The scale must be greater than the peak, so 99 gives 100 but 100 gives 120.
TEST(ChartScale, FirstScaleAboveThePeakAndNothingFrom2000) {
  TFakeImportContext ctx;
  TImportSteps steps(ctx);
  const struct {
    int peak;
    int scale;
  } cases[] = {{0, 100}, {99, 100}, {100, 120}, {300, 350}, {1999, 2000}, {2000, 77}, {5000, 77}};
  for (const auto& c : cases) {
    TExercise exercise;
    // 77 is no scale of the table; finding it afterwards proves that peaks from 2000 on leave the
    // field alone.
    exercise.maxLevelRatioDisplay = 77;
    steps.setMaxLevelRatioDisplay(exercise, c.peak);
    EXPECT_EQ(exercise.maxLevelRatioDisplay, c.scale) << c.peak;
  }
  // The editor is asked to select the last scale set (none from 2000 on).
  EXPECT_EQ(steps.requests().editorMaxRatio, 2000);
  TExercise exercise;
  steps.setMaxLevelRatioDisplay(exercise, 130);
  EXPECT_EQ(steps.requests().editorMaxRatio, 150);
  // The context's own value stays at -1, as the steps only record the request.
  EXPECT_EQ(ctx.editorMaxRatio, -1);
}

// With both riders present the first one's tick decides. A sole rider counts whatever the tick
// says, and without riders the workout keeps its "Swim".
TEST(SportTypeFromRider, OnlyRiderOrTickedFirstElseSecond) {
  const struct {
    bool rider1;
    bool rider2;
    bool tick1;
    const char* expected;
  } cases[] = {{false, false, false, "Swim"}, {true, false, false, "Run"},
               {false, true, true, "MTB"},    {true, true, true, "Run"},
               {true, true, false, "MTB"}};
  for (const auto& c : cases) {
    // A new context for each row, since riders made for one row would otherwise still be there in
    // the next.
    TFakeImportContext ctx;
    if (c.rider1) ctx.makeRider(1, "Run", 250);
    if (c.rider2) ctx.makeRider(2, "MTB", 200);
    ctx.tick1 = c.tick1;
    TExercise exercise;
    exercise.sportType = "Swim";
    TImportSteps(ctx).setSportTypeFromRider(exercise);
    EXPECT_EQ(exercise.sportType, c.expected) << c.rider1 << c.rider2 << c.tick1;
  }
}

TEST(TickedRiderFtp, FirstTickedRiderPresentElse360) {
  TFakeImportContext ctx;
  TImportSteps steps(ctx);
  // 360 stands in when no ticked rider is present; with both ticked, rider 1 goes first.
  EXPECT_EQ(steps.ftpOfTickedRider(), 360);
  ctx.makeRider(1, "Road", 250);
  ctx.makeRider(2, "Road", 200);
  EXPECT_EQ(steps.ftpOfTickedRider(), 360);  // present but not ticked
  ctx.tick2 = true;
  EXPECT_EQ(steps.ftpOfTickedRider(), 200);
  ctx.tick1 = true;
  EXPECT_EQ(steps.ftpOfTickedRider(), 250);
}

}  // namespace
