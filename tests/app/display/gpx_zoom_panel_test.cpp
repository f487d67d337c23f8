#include "app/display/gpx_zoom_panel.h"
#include "ui/geometry_adapter.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The profile box on a chart that the ride panel's layout moves and
// resizes: the box is placed by the position line's rule, one fifth of the
// chart wide.
class GpxZoomPanelLayout : public ::testing::Test {
protected:
  QWidget panel;
  TGeometryStore store;
  TGeometryAdapter widgets{store};
  double lineX = 0;  // the position line's x on the chart
  std::unique_ptr<TGpxZoomPanel> zoom;

  void SetUp() override {
    panel.resize(1600, 300);
    store.setRect("rExercise", {300, 2, 1000, 120});
    TGpxZoomPanel::TSource source;
    source.steps = [] { return nullptr; };
    source.maxStepDur = [] { return 20; };
    source.windowWidth = [] { return 1600.0; };
    source.boxX = [this](double x, double width) { return lineX < width / 3 ? x + width / 2 : x; };
    zoom = std::make_unique<TGpxZoomPanel>(store, widgets, &panel, std::move(source));
  }

  void chartAt(float x, float width) {
    store.setX("rExercise", x);
    store.setWidth("rExercise", width);
  }
};

TEST_F(GpxZoomPanelLayout, TheBoxFollowsTheChartWhenThePanelIsLaidOutAgain) {
  struct Case {
    const char* what;
    double line;
    float chartX, chartWidth;
    float boxX, boxWidth;
  } cases[] = {
      {"narrower, line early: middle of the chart", 10, 120, 560, 400, 112},
      {"narrower, line late: the chart's left edge", 400, 120, 560, 120, 112},
      {"moved only, same width", 10, 40, 1000, 540, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chartAt(300, 1000);
    lineX = c.line;
    zoom->routeSequenceStarted(0, true);
    ASSERT_EQ(store.width("rGPXZoom"), 200);
    chartAt(c.chartX, c.chartWidth);
    zoom->layOut();
    EXPECT_EQ(store.x("rGPXZoom"), c.boxX);
    EXPECT_EQ(store.width("rGPXZoom"), c.boxWidth);
    // Inside the chart, whatever the window did.
    EXPECT_LE(store.x("rGPXZoom") + store.width("rGPXZoom"), c.chartX + c.chartWidth);
    zoom->hideAll();
  }
}

// A route read before the ride starts offers the profile behind its
// button (beside the description badge); a running ride shows the profile
// itself. Once one of them shows, a later route sequence keeps the rider's
// choice.
TEST_F(GpxZoomPanelLayout, ARouteBeforeTheRideShowsTheButtonARunningRideTheProfile) {
  struct Case {
    const char* what;
    bool running;
    bool boxShown, buttonShown;
  } cases[] = {
      {"loaded, not riding: the button", false, false, true},
      {"riding: the profile", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zoom->hideAll();
    zoom->routeSequenceStarted(0, c.running);
    EXPECT_EQ(store.visible("rGPXZoom"), c.boxShown);
    EXPECT_EQ(store.visible("rGPXZoomBT"), c.buttonShown);
  }
  // The rider closed the profile; the next route sequence of the running
  // ride leaves it closed.
  zoom->rGPXZoomClick();
  zoom->routeSequenceStarted(1, true);
  EXPECT_FALSE(store.visible("rGPXZoom"));
  EXPECT_TRUE(store.visible("rGPXZoomBT"));
  EXPECT_EQ(zoom->drawnFrom(), 1);
}

TEST_F(GpxZoomPanelLayout, WithoutARouteTheBoxStaysHiddenWhereItIs) {
  store.setRect("rGPXZoom", {7, 2, 50, 60});
  chartAt(120, 560);
  zoom->layOut();
  EXPECT_FALSE(store.visible("rGPXZoom"));
  EXPECT_EQ(store.x("rGPXZoom"), 7);
  EXPECT_EQ(store.width("rGPXZoom"), 50);
}

}  // namespace
