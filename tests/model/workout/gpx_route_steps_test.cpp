// Grouping route points into steps of a fixed riding time.

#include "route_fixtures.h"
#include "workout_fixtures.h"

#include <gtest/gtest.h>

// Pins how getGPXList turns timed route points into steps. A step gathers points until it has
// lasted at least the first argument's seconds, the next one starts at the point that closed it,
// and an end marker without distance or time finishes the list. The second argument is the
// duration of the legs: a shorter route has the missing seconds shared among its steps, a longer
// one is left alone. The small routes let each expected number be worked out from the times,
// heights and metres given.
TEST(RouteSteps, StepsCloseAtTheFirstPointPastTheStepDuration) {
  struct Case {
    int points;
    double every;
    std::vector<double> secs;  // the end marker last
    int segmentsPerStep;
  };
  // Points 5 s apart reach 15 s exactly after three segments. Points 4 s apart stand at only 12 s
  // by then, so a fourth segment is taken and the step lasts 16 s.
  for (const Case& c : {Case{13, 5, {15, 15, 15, 15, 0}, 3}, Case{17, 4, {16, 16, 16, 16, 0}, 4}}) {
    SCOPED_TRACE(c.every);
    const TGPXRawList raw = evenRoute(c.points, c.every, 20);
    const auto list = raw.getGPXList(15, 0);
    ASSERT_EQ(list->size(), c.secs.size());
    for (std::size_t i = 0; i < c.secs.size(); ++i) EXPECT_DOUBLE_EQ((*list)[i]->sec, c.secs[i]) << i;
    // Every step but the marker covers its points' distance.
    EXPECT_NEAR((*list)[0]->dist, raw[1]->dist * c.segmentsPerStep, 1e-6);
    EXPECT_NEAR(list->dist, raw[1]->dist * (c.points - 1), 1e-6);
    EXPECT_DOUBLE_EQ(list->duration, (c.points - 1) * c.every);
    const TGPXData& marker = *list->back();
    EXPECT_EQ(marker.dist, 0);
    EXPECT_EQ(marker.horzDist, 0);
    EXPECT_DOUBLE_EQ(marker.lon, raw.back()->lon);
  }
}

TEST(RouteSteps, LongFirstSegmentIsOneStepAndTheNextStartsAtItsEnd) {
  const TGPXRawList raw = rawRoute({{0, 100, 0}, {40, 104, 200}, {45, 104, 220}, {50, 104, 240}, {65, 104, 300}});
  const auto list = raw.getGPXList(15, 0);
  ASSERT_GE(list->size(), 2u);
  const TGPXData& first = *(*list)[0];
  EXPECT_DOUBLE_EQ(first.sec, 40);
  EXPECT_NEAR(first.dist, raw[1]->dist, 1e-9);
  EXPECT_NEAR(first.vertDist, 4, 1e-9);
  // The climb of 4 m is set against the horizontal distance, not against dist.
  EXPECT_DOUBLE_EQ(first.gradient, gradientOf(4, raw[1]->horzDist));
  EXPECT_DOUBLE_EQ((*list)[1]->lon, raw[1]->lon);
}

TEST(RouteSteps, SlowShortStepIsAPauseOfOneStepDuration) {
  TLogCapture log;
  // 35 s for 8 m, then riding on.
  const TGPXRawList raw = rawRoute({{0, 100, 0}, {5, 100, 4}, {35, 100, 8}, {50, 100, 200}, {65, 100, 400}});
  // The point at 5 s is too early to close the step, so it runs on to 35 s. Its time is then
  // replaced by 15 s, while its 8 m stay.
  const auto list = raw.getGPXList(15, 0);
  EXPECT_DOUBLE_EQ((*list)[0]->sec, 15);
  EXPECT_NEAR((*list)[0]->dist, 8, 0.01);
  EXPECT_TRUE(log.contains("Should be pause: "));
  // The same stop covering 30 m is slow riding, not a pause.
  const TGPXRawList moving = rawRoute({{0, 100, 0}, {5, 100, 15}, {35, 100, 30}, {50, 100, 200}});
  EXPECT_DOUBLE_EQ(moving.getGPXList(15, 0)->front()->sec, 35);
}

TEST(RouteSteps, FillingUpMakesTheStepsAddUpToTheLegsDuration) {
  struct Case {
    double lastSecond;
    int legs;
  };
  // The 60 segments give 60 steps to share the rest: 930 leaves 30 s, fewer than one each, 961
  // leaves 61 s, one too many for an even share, 900.4 leaves a fraction, and 900 leaves nothing.
  for (const Case& c : {Case{900, 1000}, Case{900, 930}, Case{900, 961}, Case{900.4, 1000}, Case{900, 900},
                        Case{900, 3000}}) {
    SCOPED_TRACE(c.legs);
    std::vector<TRoutePoint> points;
    for (int i = 0; i < 60; ++i) points.push_back({i * 15.0, 100, i * 100.0});
    points.push_back({c.lastSecond, 100, 6000});
    const auto list = rawRoute(points).getGPXList(15, c.legs);
    ASSERT_EQ(list->size(), 61u);
    EXPECT_DOUBLE_EQ(list->duration, c.legs);
    EXPECT_NEAR(stepSum(*list), c.legs, 1e-9);
    EXPECT_EQ(list->back()->sec, 0);  // the end marker keeps none
  }
}

TEST(RouteSteps, FewMissingSecondsAreSpreadEvenly) {
  std::vector<TRoutePoint> points;
  for (int i = 0; i <= 60; ++i) points.push_back({i * 15.0, 100, i * 100.0});
  const auto list = rawRoute(points).getGPXList(15, 930);
  // 30 s are missing for 60 steps, so every second step gets one, beginning with the first: 30 *
  // 16 + 30 * 15 = 930.
  for (int i = 0; i < 60; ++i) EXPECT_DOUBLE_EQ((*list)[i]->sec, i % 2 == 0 ? 16 : 15) << i;
}

TEST(RouteSteps, LongerRouteThanTheLegsIsNotCut) {
  const auto list = evenRoute(13, 5, 20).getGPXList(15, 30);
  EXPECT_DOUBLE_EQ(list->duration, 60);
}

TEST(RouteSteps, OnePointAndNoPoints) {
  const TGPXRawList one = rawRoute({{0, 250, 0}});
  const auto alone = one.getGPXList(15, 0);
  ASSERT_EQ(alone->size(), 1u);
  EXPECT_EQ(alone->duration, 0);
  EXPECT_EQ(alone->front()->height, 0);
  // With legs the lone entry carries their whole duration.
  const auto filled = one.getGPXList(15, 120);
  ASSERT_EQ(filled->size(), 1u);
  EXPECT_DOUBLE_EQ(filled->duration, 120);
  EXPECT_DOUBLE_EQ(stepSum(*filled), 120);

  // With no entry to carry them, the 120 s are not added to the duration either.
  const auto none = TGPXRawList().getGPXList(15, 120);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(none->dist, 0);
  EXPECT_EQ(none->duration, 0);
  EXPECT_EQ(none->hmAsc, 0);
}

TEST(RouteSteps, StepHeightsAreRelativeToTheLowestStep) {
  const TGPXRawList raw = rawRoute({{0, 120, 0}, {10, 110, 50}, {20, 100, 100}, {30, 115, 150}, {40, 130, 200}});
  const auto list = raw.getGPXList(5, 0);
  double lowest = 1e9;
  for (const auto& step : *list) lowest = std::min(lowest, step->height);
  EXPECT_EQ(lowest, 0);
  EXPECT_DOUBLE_EQ(list->minHeight, 100);
  // The highest point is the last one, 130 - 100 = 30, so it has to count although no riding
  // follows it.
  EXPECT_DOUBLE_EQ(list->diffHeight, 30);
  EXPECT_DOUBLE_EQ(list->front()->height, 20);
  EXPECT_DOUBLE_EQ(list->hmAsc, 30);
  EXPECT_DOUBLE_EQ(list->hmDesc, 20);
}

TEST(RouteSteps, SlowShortStepKeepsThePreviousGradient) {
  struct Case {
    double slowEnd;  // metres where the slow step ends
    double gradient;
  };
  // The slow step climbs 2 m: over 20 m (below the 25 m limit of 15 s
  // steps) its 10 % is measuring noise; over 40 m its 5 % stays.
  for (const Case& c : {Case{120, 2.0}, Case{140, 5.0}}) {
    SCOPED_TRACE(c.slowEnd);
    const TGPXRawList raw = rawRoute({{0, 100, 0}, {5, 100.5, 30}, {10, 101, 60}, {15, 102, 100},
                                      {20, 102.5, 105}, {50, 104, c.slowEnd}, {65, 104, 300}});
    // The first step climbs 2 m in 100 m, the 2 % that the 20 m step takes over. Both slow steps
    // keep their 35 s, so 20 m is already too far for a pause.
    const auto list = raw.getGPXList(15, 0);
    ASSERT_GE(list->size(), 3u);
    EXPECT_DOUBLE_EQ((*list)[0]->gradient, 2.0);
    EXPECT_DOUBLE_EQ((*list)[1]->sec, 35);
    EXPECT_DOUBLE_EQ((*list)[1]->gradient, c.gradient);
  }
}
