/*
 * Tests the zoomed gradient profile along the path a caller takes: resize picks the bar count and
 * chart width from the step length and the window, then draw turns the route steps from a given
 * index into bars, colours and labels. The two share curGPXZoomCount, which some tests set
 * directly to do without resize. Label text and font size come from static functions and are
 * checked alone.
 */
#include "media/gpx_zoom_profile.h"

#include "foundation/format_settings.h"
#include "model/workout/gpx_list.h"

#include <gtest/gtest.h>

namespace {

TGPXList zoomSteps(std::initializer_list<double> gradients) {
  TGPXList list;
  for (double g : gradients) {
    auto step = std::make_unique<TGPXData>();
    step->gradient = g;
    // The list owns its steps, so each is moved in; fields other than the gradient keep their
    // defaults.
    list.push_back(std::move(step));
  }
  return list;
}

TEST(GpxZoomProfile, BarCountAndWidthByStepLengthAndWindow) {
  // Lengths 1, 4 and 5 fall in the short class, with 5, 6 or 8 bars at windows of 1100, 1300 and
  // 1500. Length 15 falls in the long class, with 3, 4 or 5.
  const struct {
    int maxStep;
    double window;
    int bars;
    double width;  // for a chart 900 wide
  } cases[] = {
      {4, 1300, 6, 250},    // 900 / 3.6
      {15, 1100, 3, 180},   // 900 / 5
      {5, 1100, 5, 250},    {1, 1500, 8, 250}, {15, 1300, 4, 180},
      {15, 1500, 5, 180},   {-1, 1100, 3, 180},  // no route steps: the long class
      {0, 1100, 3, 180},
  };
  for (const auto& c : cases) {
    TGpxZoomProfile profile;
    const auto width = profile.resize(true, c.maxStep, 900, c.window);
    ASSERT_TRUE(width) << c.maxStep;
    EXPECT_EQ(profile.curGPXZoomCount, c.bars) << c.maxStep << " " << c.window;
    EXPECT_DOUBLE_EQ(*width, c.width) << c.maxStep << " " << c.window;
  }
  // Short steps on a wide chart: bars of at most 60 px get the room of a fifth.
  TGpxZoomProfile wide;
  EXPECT_DOUBLE_EQ(*wide.resize(true, 2, 2000, 1100), 400);
}

TEST(GpxZoomProfile, ASecondResizeWithoutClassChangeRedrawsNothing) {
  TGpxZoomProfile profile;
  EXPECT_TRUE(profile.resize(false, 4, 900, 1300));
  // An empty result means nothing to redraw: 4 and 3 share the short class, although the window
  // shrinks. Length 15 changes the class, and a first argument of true gives a width even without
  // a change.
  EXPECT_FALSE(profile.resize(false, 3, 900, 1100));
  EXPECT_TRUE(profile.resize(false, 15, 900, 1100));
  EXPECT_TRUE(profile.resize(true, 15, 900, 1100));
}

TEST(GpxZoomProfile, BarsStandOnTheBottomScaledToTheStepsShown) {
  TGpxZoomProfile profile;
  profile.curGPXZoomCount = 3;
  const TGPXList steps = zoomSteps({0, 1, 2, 5, -3});
  // Starting at index 1 with three bars leaves out 0 and -3, so neither affects the scale.
  const TGpxZoomDrawing d = profile.draw(&steps, 1, 300, 120, TFormatSettings{});
  ASSERT_EQ(d.bars.size(), 3u);
  EXPECT_DOUBLE_EQ(d.barWidth, 100);
  // Gradients 1, 2, 5: the lowest bar is the label's height, the highest the box.
  EXPECT_DOUBLE_EQ(d.bars[0].height, 20);
  EXPECT_DOUBLE_EQ(d.bars[2].height, 120);
  // Gradient 2 lies a quarter of the way from 1 to 5, so it gets a quarter of the 100 px above the
  // lowest bar: 45.
  EXPECT_DOUBLE_EQ(d.bars[1].height, 20 + 100.0 / 4);
  for (const TGpxZoomBar& bar : d.bars) EXPECT_DOUBLE_EQ(bar.top + bar.height, 120);
  EXPECT_EQ(d.bars[2].left, 200);
  EXPECT_EQ(d.bars[0].fill, 0xAFC92AA0u);
  EXPECT_EQ(d.bars[2].fill, 0xAFEB7057u);
  EXPECT_EQ(d.lineColour, 0xFFFED702u);
}

TEST(GpxZoomProfile, NearlyEqualGradientsGiveEqualBars) {
  TGpxZoomProfile profile;
  profile.curGPXZoomCount = 2;
  // A spread of 0.05 is too small to scale, so both bars stay at the label's height.
  const TGPXList steps = zoomSteps({2.0, 2.05});
  const TGpxZoomDrawing d = profile.draw(&steps, 0, 200, 100, TFormatSettings{});
  EXPECT_DOUBLE_EQ(d.bars[0].height, 20);
  EXPECT_DOUBLE_EQ(d.bars[1].height, 20);
}

TEST(GpxZoomProfile, Labels) {
  TFormatSettings comma;
  comma.decimalSeparator = ',';
  // 9.99 becomes a whole 10, while -9.99 keeps its two decimals. 10.5 gives 10 and not 11.
  const struct {
    double g;
    const char* label;
  } cases[] = {{12.4, "12"}, {-12.6, "-13"}, {9.5, "9,5"}, {9.99, "10"}, {-9.99, "-9,99"},
               {0, "0"}, {-2.5, "-2,5"}, {10.5, "10"}};
  for (const auto& c : cases) EXPECT_EQ(TGpxZoomProfile::gradientLabel(c.g, comma), c.label) << c.g;
}

TEST(GpxZoomProfile, PastTheEndAndWithoutStepsBarsAreEmpty) {
  TGpxZoomProfile profile;
  const TGPXList steps = zoomSteps({1, 2});
  // The cast is needed because a bare nullptr beside a pointer gives the braced list no common
  // type.
  for (const TGPXList* list : {&steps, static_cast<const TGPXList*>(nullptr)}) {
    const TGpxZoomDrawing d = profile.draw(list, 7, 500, 80, TFormatSettings{});
    ASSERT_EQ(d.bars.size(), 5u);
    for (const TGpxZoomBar& bar : d.bars) {
      EXPECT_EQ(bar.height, 0);
      EXPECT_EQ(bar.top, 80);
      EXPECT_TRUE(bar.label.isEmpty());
      EXPECT_EQ(bar.fill, 0xFFFFFFFFu);
    }
    EXPECT_FALSE(d.lineColour);
  }
  // The last step shown first: one bar, the rest empty.
  const TGpxZoomDrawing tail = profile.draw(&steps, 1, 500, 80, TFormatSettings{});
  EXPECT_EQ(tail.bars[0].label, "2");
  EXPECT_TRUE(tail.bars[1].label.isEmpty());
}

TEST(GpxZoomProfile, FontSizeByLabelWidth) {
  // Limits belong to the larger size: 15.9 gives 6 and 16 gives 7.
  const struct {
    double width;
    int size;
  } cases[] = {{15.9, 6}, {16, 7}, {19, 8}, {23, 10}, {27, 11}, {31, 12}, {39, 13}, {47, 14}, {48, 15}};
  for (const auto& c : cases) EXPECT_EQ(TGpxZoomProfile::fontSizeFor(c.width), c.size) << c.width;
}

}  // namespace
