// The exercise chart's geometry on fixed chart sizes: grid, bars, ramps,
// loops and their labels, running workouts, routes, clicks and the gear
// overlay; and the painted picture with the progress line.

#include "app/display/exercise_chart.h"
#include "app/display/exercise_chart_view.h"
#include "app/display/exercise_progress.h"
#include "foundation/integer_utils.h"
#include "workout_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The default options give the full chart with grid, background and clickable keys; a test of
// previews or paces passes its own.
TExerciseChartGeometry draw(const TExercise& exercise, double w, double h,
                            TExerciseChartOptions options = {}) {
  return TExerciseChart::draw(&exercise, w, h, options);
}

// One sum per shape is enough, because a NaN or an infinity in any term leaves the sum non-finite.
// A chart without shapes passes, so tests that expect bars must check for them separately.
bool finite(const TExerciseChartGeometry& chart) {
  for (const auto& s : chart.shapes)
    if (!std::isfinite(s.x + s.y + s.width + s.height + s.heightEnd)) return false;
  return true;
}

}  // namespace

TEST(ExerciseChartGrid, TenMinuteLinesDottedAndEveryThirtyMinutesDashDotDot) {
  struct TCase {
    int seconds;
    std::vector<double> xs;
    std::vector<TChartDash> dashes;
  };
  // A line's x is width × 600 n / duration: for 1800 s on 600 px that is 200, 400 and 600. A line
  // falling exactly on the right edge is kept, 599 s is one second too short for any, and every
  // third line changes its dash.
  const TCase cases[] = {
      {599, {}, {}},
      {1800, {200, 400, 600}, {TChartDash::Dot, TChartDash::Dot, TChartDash::DashDotDot}},
      {2400, {150, 300, 450, 600}, {TChartDash::Dot, TChartDash::Dot, TChartDash::DashDotDot, TChartDash::Dot}},
  };
  for (const TCase& c : cases) {
    TWorkoutBuilder b;
    b.leg(c.seconds, 50);
    const auto chart = draw(*b.exercise, 600, 200);
    // This has to stop the test on a mismatch, because the loop below indexes the grid by the
    // expected count.
    ASSERT_EQ(chart.grid.size(), c.xs.size()) << c.seconds;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_DOUBLE_EQ(chart.grid[i].x, c.xs[i]) << c.seconds;
      EXPECT_EQ(chart.grid[i].dash, c.dashes[i]) << c.seconds;
      EXPECT_EQ(chart.grid[i].colour, 0xFF717981u);
      EXPECT_DOUBLE_EQ(chart.grid[i].height, 200);
    }
  }
  // Previews have no grid.
  TWorkoutBuilder b;
  b.leg(1800, 50);
  TExerciseChartOptions preview;
  // A preview also loses its background, and its bars carry empty keys, so a click cannot be
  // traced to a leg.
  preview.full = false;
  const auto chart = draw(*b.exercise, 600, 200, preview);
  EXPECT_TRUE(chart.grid.empty());
  EXPECT_EQ(chart.background, 0u);
  EXPECT_TRUE(chart.shapes.front().key.isEmpty());
}

TEST(ExerciseChartBars, HeightsWidthsColoursAndTheFivePixelMinimum) {
  TWorkoutBuilder b;
  // With a scale of 200 on 200 px and 1000 s on 1000 px, one percent and one second are one pixel
  // each, so the expected sizes can be read straight from the legs.
  b.exercise->maxLevelRatioDisplay = 200;
  b.leg(2, 100, TLegLevel::XS);    // 2 px wide
  b.leg(598, 150, TLegLevel::XL);
  b.leg(400, 50, TLegLevel::XXL, 150);  // a ramp
  const auto chart = draw(*b.exercise, 1000, 200);
  ASSERT_EQ(chart.shapes.size(), 3u);
  const auto& narrow = chart.shapes[0];
  EXPECT_DOUBLE_EQ(narrow.x, 0);
  EXPECT_DOUBLE_EQ(narrow.width, 5);  // drawn 5 px wide...
  EXPECT_DOUBLE_EQ(narrow.height, 100);
  EXPECT_DOUBLE_EQ(narrow.y, 100);
  EXPECT_EQ(narrow.fill, TLeg::getLegLevelColorX(0));
  // The key holds sequence, round and leg, each counted from 0.
  EXPECT_EQ(narrow.key, "RECT_0_0_0");
  const auto& next = chart.shapes[1];
  EXPECT_DOUBLE_EQ(next.x, 2);  // ...the next starts at its unclamped x
  EXPECT_DOUBLE_EQ(next.width, 598);
  EXPECT_DOUBLE_EQ(next.height, 150);
  EXPECT_EQ(next.fill, TLeg::getLegLevelColorX(4));
  const auto& ramp = chart.shapes[2];
  EXPECT_DOUBLE_EQ(ramp.x, 600);
  EXPECT_DOUBLE_EQ(ramp.width, 400);
  EXPECT_DOUBLE_EQ(ramp.height, 50);
  EXPECT_DOUBLE_EQ(ramp.heightEnd, 150);
  // A ramp's y is the top of its starting edge, 200 - 50 = 150; the taller end shows only in
  // heightEnd.
  EXPECT_DOUBLE_EQ(ramp.y, 150);
  EXPECT_EQ(ramp.fill, TLeg::getLegLevelColorX(5));
}

TEST(ExerciseChartBars, LoopsWithSkippedFirstAndLastLegsAndTheirLabels) {
  TWorkoutBuilder b;
  TSequence& seq = b.sequence(3);
  // The first leg is left out of the first round only and the last leg out of the last round only:
  // 3 × 3 - 2 = 7 bars, which is why the chart is 700 px wide.
  seq.skipFirstLeg = seq.skipLastLeg = true;
  for (int k = 0; k < 3; ++k) b.leg(100, 50);
  const auto chart = draw(*b.exercise, 700, 100);  // 100 s = 100 px
  std::vector<QString> keys, labels;
  std::vector<double> xs;
  for (const auto& s : chart.shapes) {
    keys.push_back(s.key);
    xs.push_back(s.x);
  }
  for (const auto& l : chart.labels) labels.push_back(l.text);
  const std::vector<QString> wantKeys{"RECT_0_0_1", "RECT_0_0_2", "RECT_0_1_0", "RECT_0_1_1",
                                      "RECT_0_1_2", "RECT_0_2_0", "RECT_0_2_1"};
  EXPECT_EQ(keys, wantKeys);
  EXPECT_EQ(xs, (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
  // A label counts legs from 1 by their place in the sequence, so the skipped leg still uses up
  // its number and the first label is "1.2". The raised digit counts the rounds already repeated
  // and is absent in the first round.
  const std::vector<QString> wantLabels{"1.2",
                                        "1.3",
                                        QString::fromUtf8("1.1¹"),
                                        QString::fromUtf8("1.2¹"),
                                        QString::fromUtf8("1.3¹"),
                                        QString::fromUtf8("1.1²"),
                                        QString::fromUtf8("1.2²")};
  EXPECT_EQ(labels, wantLabels);
  EXPECT_DOUBLE_EQ(chart.labels[0].x, 4);
  // Four pixels stay free on each side of the bar: 100 - 2 × 4 = 92.
  EXPECT_DOUBLE_EQ(chart.labels[0].width, 92);
  EXPECT_TRUE(chart.labels[0].leading);
}

TEST(ExerciseChartBars, ABadRoundCountDrawsNoMoreRoundsThanTheRideRides) {
  TWorkoutBuilder b;
  b.sequence(2'000'000);
  b.leg(10, 50);
  const auto chart = draw(*b.exercise, 1000, 100);
  // The limit applies to the drawing as well as to the index: rounds count from 0, so 999 is the
  // last valid one and 1000 gives -1. Without it, two million rounds would each produce a shape.
  EXPECT_EQ(chart.shapes.size(), static_cast<size_t>(TSequence::kMaxLoops));
  EXPECT_EQ(TExerciseChart::overallLegIndex(*b.exercise, 0, 999, 0), 999);
  EXPECT_EQ(TExerciseChart::overallLegIndex(*b.exercise, 0, 1000, 0), -1);
}

TEST(ExerciseChartBars, LabelFontsByWidthAndNarrowLabels) {
  struct TCase {
    double width, xwidth;
    bool compressed;
    int size, offset;
  };
  // Each row is a label width, a screen width and the compressed flag, followed by the expected
  // font size and offset. On each screen the offset shrinks as labels widen; 22 and 23 at 1366, or
  // 19 and 20 at 1920, lie on either side of a step.
  const TCase cases[] = {{3, 1366, false, 3, 16},  {5, 1366, true, 12, 16}, {14, 1366, false, 7, 14},
                         {22, 1366, false, 9, 12}, {23, 1366, true, 20, 10}, {6, 1920, false, 8, 10},
                         {9, 1920, true, 20, 8},   {19, 1920, false, 14, 6}, {20, 1920, true, 28, 5}};
  for (const TCase& c : cases) {
    const auto font = TExerciseChart::labelFont(c.width, c.xwidth, c.compressed);
    EXPECT_EQ(font.size, c.size) << c.width << " " << c.xwidth;
    EXPECT_EQ(font.offset, c.offset) << c.width << " " << c.xwidth;
  }
  // A bar 20 px wide has a 12 px label: ".1" at x + 2.
  TWorkoutBuilder b;
  b.leg(20, 50);
  b.leg(980, 50);
  const auto chart = draw(*b.exercise, 1000, 100);
  EXPECT_EQ(chart.labels[0].text, ".1");
  EXPECT_DOUBLE_EQ(chart.labels[0].x, 2);
  // The 7 and 14 are the size and offset that the table above expects for a 14 px label, so the 12
  // px label here gets the same font. Its text drops the sequence number to fit.
  EXPECT_DOUBLE_EQ(chart.labels[0].y, 100 - 7 - 14);
}

TEST(ExerciseChartBars, RunningAbsolutePacesAreInvertedRatioRunsAreNot) {
  TWorkoutBuilder b;
  b.exercise->sportType = "RUN";
  // The scale equals the chart's 400 px height, so heights come out in the unit of the legs.
  b.exercise->maxLevelRatioDisplay = 400;
  b.leg(100, 300);  // 5:00 per km
  b.leg(100, 240);  // 4:00 per km, faster
  const auto inverted = draw(*b.exercise, 200, 400);
  // maxScale = Round(300 × 1.3) = 390.
  EXPECT_DOUBLE_EQ(inverted.shapes[0].height, 90);
  // A smaller number of seconds is a faster pace and must stand taller, so the value is taken off
  // the maximum: 390 - 240 = 150, against 390 - 300 = 90 for the slower leg.
  EXPECT_DOUBLE_EQ(inverted.shapes[1].height, 150);
  // The same workout is drawn again with only this flag changed; ratios already grow with effort
  // and keep their values as heights.
  b.exercise->ratioExercise = true;
  const auto plain = draw(*b.exercise, 200, 400);
  EXPECT_DOUBLE_EQ(plain.shapes[0].height, 300);
  EXPECT_DOUBLE_EQ(plain.shapes[1].height, 240);
}

TEST(ExerciseChartBars, WarmUpRoutesDrawPlainLegsLowAndRampsAtTheirHeights) {
  TWorkoutBuilder b;
  b.exercise->addWarmUpCoolDownToGPX = true;
  b.exercise->maxLevelRatioDisplay = 200;
  b.leg(100, 150);
  b.leg(100, 50, TLegLevel::M, 100);
  const auto chart = draw(*b.exercise, 200, 400);
  EXPECT_DOUBLE_EQ(chart.shapes[0].height, 20);  // 400 × 10 / 200
  // The ramp keeps the normal scale, 400 × 50 / 200 = 100 rising to 200. The plain leg beside it
  // would be 300 px tall by that rule.
  EXPECT_DOUBLE_EQ(chart.shapes[1].height, 100);
  EXPECT_DOUBLE_EQ(chart.shapes[1].heightEnd, 200);
}

TEST(ExerciseChartBars, NoScaleOrNoDurationDrawsNothingAndNeverNaN) {
  TWorkoutBuilder zeroScale;
  // Bar heights are divided by this scale, so a zero must end the drawing before any shape is
  // made.
  zeroScale.exercise->maxLevelRatioDisplay = 0;
  zeroScale.leg(600, 50);
  EXPECT_TRUE(draw(*zeroScale.exercise, 600, 200).shapes.empty());
  TWorkoutBuilder zeroDuration;
  // A total of 0 s leaves nothing to divide the width by, so neither bars nor grid lines can be
  // placed.
  zeroDuration.leg(0, 50);
  const auto chart = draw(*zeroDuration.exercise, 600, 200);
  EXPECT_TRUE(chart.shapes.empty());
  EXPECT_TRUE(chart.grid.empty());
  // A flat pace range has no vertical scale.
  TWorkoutBuilder flat;
  // Equal gradients give equal paces and thus a range of zero. The check asks only for finite
  // numbers, not for a particular picture.
  flat.route({0, 0, 0}, 10);
  TExerciseChartOptions pace;
  pace.gpxUsePace = true;
  const auto route = draw(*flat.exercise, 300, 100, pace);
  EXPECT_TRUE(finite(route));
  EXPECT_TRUE(TExerciseChart::draw(nullptr, 300, 100, {}).shapes.empty());
}

TEST(ExerciseChartRoute, ThinStepsMergeIntoAveragedPolygonsEndingAtTheRouteEnd) {
  TWorkoutBuilder b;
  std::vector<double> gradients;
  // 201 points make 200 steps, and the strongly alternating gradients give neighbouring steps
  // different colours, so that averaging shows in the result.
  for (int i = 0; i < 201; ++i) gradients.push_back(i % 2 == 0 ? 1.0 : 9.0);
  TSequence& seq = b.route(gradients, 1);  // 200 steps of 1 s
  const auto chart = draw(*b.exercise, 101, 100);  // each step 0.5 px
  ASSERT_FALSE(chart.shapes.empty());
  EXPECT_TRUE(finite(chart));
  double sum = 0;
  for (const auto& s : chart.shapes) {
    // Steps of half a pixel are collected until a polygon is at least one pixel wide; the small
    // tolerance allows for rounding in the added widths.
    EXPECT_GE(s.width, 1 - 1e-9);
    sum += s.width;
  }
  const auto& last = chart.shapes.back();
  // The steps cover only 200 × 0.5 = 100 px, so the last polygon must be stretched to the end at
  // 101. The sum of the widths below shows that no gap or overlap arises on the way.
  EXPECT_DOUBLE_EQ(last.x + last.width, 101);  // exactly the route's end x
  EXPECT_NEAR(sum, 101, 1e-9);
  // The first polygon merges steps 0 and 1: the mean of their colours.
  const quint32 c0 = (*seq.gpxList)[0]->getGradientColor();
  const quint32 c1 = (*seq.gpxList)[1]->getGradientColor();
  auto mean = [&](int shift) {
    return quint32(TIntegerUtils::roundEven((((c0 >> shift) & 0xFF) + ((c1 >> shift) & 0xFF)) / 2.0));
  };
  // Red, green and blue are averaged one by one and the result is made opaque. Averaging the
  // packed numbers instead would carry bits from one channel into the next.
  const quint32 want = 0xFF000000u | mean(16) << 16 | mean(8) << 8 | mean(0);
  EXPECT_EQ(chart.shapes[0].fill, want);
  EXPECT_EQ(chart.shapes[0].fill, chart.shapes[0].stroke);
  // If both steps had the same colour, the comparison with the mean would pass even without any
  // merging.
  EXPECT_NE(c0, c1);
  // The height margin: addDiff 10, scale diffHeight + 20.
  EXPECT_DOUBLE_EQ(seq.gpxList->addDiff, 10);
  // The lowest point, at height 0, still stands 10 parts above the base because of the margin, so
  // the profile never sinks to nothing there.
  EXPECT_DOUBLE_EQ(chart.shapes[0].height, (0 + 10) / (seq.gpxList->diffHeight + 20) * 86);
  EXPECT_EQ(chart.wattLeg, QString::fromUtf8("Ʌ 1%"));
  EXPECT_TRUE(chart.routeMode);
  EXPECT_TRUE(chart.separators.empty());
}

TEST(ExerciseChartRoute, SeparatorsTwoPixelsBeforeANextRoundOrANextRoute) {
  TWorkoutBuilder b;
  // Five points make four steps of 50 s, so a round lasts 200 s. Two rounds and the second route
  // fill 600 s.
  b.route({1, 2, 3, 4, 5}, 50, 2);  // 200 s per round
  b.route({1, 2, 3, 4, 5}, 50);     // another route follows
  const auto chart = draw(*b.exercise, 601, 100);
  ASSERT_EQ(chart.separators.size(), 2u);
  // One round is 601 × 200 / 600 = 200.33 px wide, which puts the separators at 198.33 and 398.67.
  // Nothing follows the third stretch, so it gets none.
  const double round = 601.0 * 200 / 600;
  EXPECT_DOUBLE_EQ(chart.separators[0].x, round - 2);
  EXPECT_DOUBLE_EQ(chart.separators[1].x, 2 * round - 2);
  EXPECT_DOUBLE_EQ(chart.separators[0].width, 2);
  EXPECT_DOUBLE_EQ(chart.separators[0].thickness, 2);
  EXPECT_EQ(chart.separators[0].colour, 0xFF000000u);
  // Each round's polygons end at its end x.
  int ends = 0;
  for (const auto& s : chart.shapes)
    if (std::abs(s.x + s.width - round) < 1e-9 || std::abs(s.x + s.width - 2 * round) < 1e-9 ||
        std::abs(s.x + s.width - 601) < 1e-9)
      ++ends;
  // Merging must not run across a round's end. One polygon stops at each of the three ends, where
  // a polygon spanning two rounds would lower the count.
  EXPECT_EQ(ends, 3);
}

TEST(ExerciseChartRoute, ALegBoundaryInsideARouteIsMarked) {
  TWorkoutBuilder b;
  TSequence& seq = b.route({1, 1, 1, 1, 1}, 50);  // one leg of 200 s
  // Halving the first leg before adding the second keeps the legs' total at the route's 200 s, so
  // the boundary falls inside the route.
  seq.legList.front()->duration = 100;
  b.leg(100, 50);  // the route's second leg
  const auto chart = draw(*b.exercise, 201, 100);
  ASSERT_EQ(chart.separators.size(), 1u);
  // After the third step (150 px drawn) the boundary at 100.5 px is marked
  // there, not at the polygon's end.
  EXPECT_DOUBLE_EQ(chart.separators[0].x, 100.5);
}

TEST(ExerciseChartClicks, KeysParseBackAndHitTheBarUnderThePoint) {
  int s = -1, l = -1, k = -1;
  EXPECT_TRUE(TExerciseChart::parseKey("RECT_0_1_2", s, l, k));
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(k, 2);
  // In turn: a number too few, a letter where a number belongs, another leading word and nothing
  // at all. The output numbers are not checked after a failure, so callers should go by the return
  // value.
  for (const char* bad : {"RECT_0_1", "RECT_a_1_2", "BAR_0_1_2", ""})
    EXPECT_FALSE(TExerciseChart::parseKey(bad, s, l, k)) << bad;
  TWorkoutBuilder b;
  b.leg(100, 50);
  b.leg(100, 100);
  const auto chart = draw(*b.exercise, 200, 100);
  // The test must stop on null here, since the next line reads the shape's key.
  ASSERT_NE(chart.hit(150, 99), nullptr);
  EXPECT_EQ(chart.hit(150, 99)->key, "RECT_0_0_1");
  EXPECT_EQ(chart.hit(50, 50)->key, "RECT_0_0_0");  // the top edge counts
  EXPECT_EQ(chart.hit(50, 49), nullptr);            // above the bar
}

TEST(ExerciseChartGear, OverlayGeometryWithTheEngagedGears) {
  // The list holds the engaged chainring, the number of chainrings, the engaged sprocket and the
  // number of sprockets. Engaged gears count from 1, so sprocket 5 is rear[4] and chainring 2 is
  // front[1].
  const auto o = TGearOverlay::layout({2, 2, 5, 11}, 1000, 200, false);
  ASSERT_TRUE(o);
  EXPECT_DOUBLE_EQ(o->height, 160);
  EXPECT_DOUBLE_EQ(o->width, 300);
  // The overlay is centred both ways: (200 - 160) / 2 = 20 and (1000 - 300) / 2 = 350.
  EXPECT_DOUBLE_EQ(o->y, 20);
  EXPECT_DOUBLE_EQ(o->x, 350);
  ASSERT_EQ(o->rear.size(), 11u);
  ASSERT_EQ(o->front.size(), 2u);
  // Eleven lines of 4 px take 44 px, and the rest is shared by the 12 spaces around and between
  // them, about 9.67 px each. The first line therefore starts one space from the top, and the next
  // follows gap + 4 lower.
  const double gap = (160.0 - 44) / 12;
  EXPECT_DOUBLE_EQ(o->rear[0].x, 30);
  EXPECT_DOUBLE_EQ(o->rear[0].length, 105);
  EXPECT_DOUBLE_EQ(o->rear[0].y, (160 - 10 * gap - 44) / 2);
  EXPECT_DOUBLE_EQ(o->rear[1].y - o->rear[0].y, gap + 4);
  EXPECT_DOUBLE_EQ(o->rear[10].length, 105 - 0.7 * 105);
  // The last sprocket loses 0.7 of 105 px, leaving 31.5. Moving its x by half the loss, to 66.75,
  // keeps it centred under the first.
  EXPECT_DOUBLE_EQ(o->rear[10].x, 30 + 0.7 * 105 / 2);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(o->rear[i].engaged, i == 4);
  EXPECT_DOUBLE_EQ(o->front[0].length, 0.6 * 105);
  EXPECT_DOUBLE_EQ(o->front[0].x, 270 - 0.7 * 105);
  EXPECT_DOUBLE_EQ(o->front[1].length, 0.6 * 105 + 0.4 * 105);
  EXPECT_TRUE(o->front[1].engaged);
  EXPECT_FALSE(o->front[0].engaged);
  // With the zoom box in the middle the overlay moves to the first quarter.
  EXPECT_DOUBLE_EQ(TGearOverlay::layout({1, 2, 1, 11}, 1000, 200, true)->x, 175);
  // One chainring: one line; short lists and empty groups give no overlay.
  const auto single = TGearOverlay::layout({1, 1, 3, 11}, 1000, 200, false);
  ASSERT_TRUE(single);
  ASSERT_EQ(single->front.size(), 1u);
  // Chainring lengths grow from 0.6 to 1.0 of 105 px across the group. With a single chainring
  // there is no span to divide by, so the result must be checked for NaN.
  EXPECT_TRUE(std::isfinite(single->front[0].x + single->front[0].length));
  EXPECT_FALSE(TGearOverlay::layout({1, 2, 3}, 1000, 200, false));
  // A count of zero chainrings is refused even though the list has its full four entries.
  EXPECT_FALSE(TGearOverlay::layout({1, 0, 3, 11}, 1000, 200, false));
}

TEST(ExerciseChartPicture, BarsBackgroundAndThePositionLineOnAFixedImage) {
  TWorkoutBuilder b;
  b.leg(300, 50, TLegLevel::S);
  b.leg(300, 100, TLegLevel::XXL);
  TExerciseProgress progress;
  TRideProgress ride;
  ride.exerciseDurationPlanned = 600;
  ride.exerciseDurationGonePlanned = 150;
  // The progress must be computed for the same 600 px as the picture. 150 of 600 s then puts the
  // line at x = 150, where the pixel below is read.
  progress.displayExerciseProgress(ride, 600);
  const QImage image = TExerciseChartView::render(b.exercise.get(), QSize(600, 200), {}, &progress);
  // The first leg fills only the lower half, so y = 20 is background and y = 180 is bar. The
  // second leg reaches the full height, and the same y = 20 lies inside it.
  EXPECT_EQ(image.pixel(100, 20), 0xFF272727u);                            // background
  EXPECT_EQ(image.pixel(100, 180), TLeg::getLegLevelColorX(1));            // first bar
  EXPECT_EQ(image.pixel(450, 20), TLeg::getLegLevelColorX(5));             // second bar
  EXPECT_EQ(image.pixel(150, 20), TExerciseProgress::kLineColourLow);      // the line at 25 %
  EXPECT_NE(image.pixel(160, 20), TExerciseProgress::kLineColourLow);
}

// The route view (gpxRect): a line per whole kilometre, the profile with
// the points narrower than a pixel merged, and the "Distance" label.
TEST(RouteProfile, KilometreLinesAndMergedSubPixelPoints) {
  struct TCase {
    double dist;
    size_t lines;
  };
  // The lines are spaced 580 / km apart: 2900 m gives 200 px and two lines, 999 m gives none, and
  // at exactly 3000 m the third line at the end still counts.
  for (const TCase& c : {TCase{2900, 2}, TCase{999, 0}, TCase{3000, 3}}) {
    TGPXList route;
    route.dist = c.dist;
    auto step = std::make_unique<TGPXData>();
    // A single step carries the whole length, because these cases test the kilometre lines and not
    // the profile.
    step->dist = c.dist;
    route.push_back(std::move(step));
    const auto chart = TExerciseChart::drawRouteProfile(route, 0, 581, 100, {});
    ASSERT_EQ(chart.grid.size(), c.lines) << c.dist;
    for (size_t n = 0; n < c.lines; ++n) {
      EXPECT_DOUBLE_EQ(chart.grid[n].x, 580 / (c.dist / 1000) * double(n + 1)) << c.dist;
      EXPECT_EQ(chart.grid[n].dash, n == 2 ? TChartDash::DashDotDot : TChartDash::Dot) << c.dist;
    }
    ASSERT_EQ(chart.labels.size(), 1u);
    EXPECT_EQ(chart.labels[0].text, "Distance");
  }

  // 1000 points of 1 m on a 101 px view (0.1 px each): shapes of a pixel,
  // coloured by the first point they hold, ending at the view's width.
  TGPXList route;
  route.dist = 1000;
  route.diffHeight = 100;
  route.addDiff = 10;
  for (int i = 0; i < 1000; ++i) {
    auto step = std::make_unique<TGPXData>();
    step->dist = 1;
    step->height = i / 10.0;
    // The gradient changes halfway, so the first and last shapes must differ in colour while the
    // points merged within each half share one.
    step->gradient = i < 500 ? 1 : 9;
    route.push_back(std::move(step));
  }
  const auto chart = TExerciseChart::drawRouteProfile(route, 0, 101, 120, {});
  ASSERT_GE(chart.shapes.size(), 99u);
  // The 1000 points cover 100 px, so there can be at most 100 shapes of a pixel; one fewer is
  // accepted because the last points may not fill a whole pixel.
  ASSERT_LE(chart.shapes.size(), 100u);
  double right = 0;
  for (const TChartShape& shape : chart.shapes) {
    EXPECT_GE(shape.width, 1 - 1e-9);
    // Each shape must begin where the one before ended, so merging leaves neither gaps nor
    // overlaps.
    EXPECT_NEAR(shape.x, right, 1e-9);
    right = shape.x + shape.width;
  }
  EXPECT_NEAR(right, 100, 1.0);
  EXPECT_EQ(chart.shapes.front().fill, route[0]->getGradientColor());
  EXPECT_EQ(chart.shapes.back().fill, route[999]->getGradientColor());
  EXPECT_NE(chart.shapes.front().fill, chart.shapes.back().fill);
  // Heights: (height + addDiff) / (2 × addDiff + range) of the view.
  EXPECT_DOUBLE_EQ(chart.shapes.front().height, 10.0 / 120 * 120);
  // A route that never reaches a pixel draws no shape.
  TGPXList tiny;
  // Five points of 1 m at 0.1 px each reach only 0.5 px. The leftover is dropped here, not
  // stretched to a full pixel.
  tiny.dist = 1000;
  for (int i = 0; i < 5; ++i) {
    auto step = std::make_unique<TGPXData>();
    step->dist = 1;
    tiny.push_back(std::move(step));
  }
  EXPECT_TRUE(TExerciseChart::drawRouteProfile(tiny, 0, 101, 120, {}).shapes.empty());
}
