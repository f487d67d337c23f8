// The ride panel's own placing rules on the geometry store: the chart's
// start and width for none, one and two riders, the width it takes on every
// placing but the switch to full screen, the compressed view, the reconnect panel under the
// chart (and beside the group-session grid in the race scene), rider 2's
// place with and without rider 1, and the count of visible riders.

#include "app/display/ride_panel_positions.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

namespace {

// The design of the ride panel: rider 1's table 270 wide at x 2, the
// progress area 200 wide, rider 2's gauge 270 wide.
struct TPositionsRig {
  TGeometryStore store;
  TRidePanelPositions positions{store};

  TPositionsRig() {
    store.setRect("pRider1", {2, 10, 270, 300});
    store.setRect("rRider1", {2, 10, 270, 300});
    store.setRect("pRider2", {0, 10, 270, 300});
    store.setRect("rRider2", {0, 10, 270, 300});
    store.setRect("rProgress", {0, 10, 200, 300});
    store.setRect("rExercise", {0, 10, 400, 300});
    store.setRect("rGPXZoom", {0, 0, 80, 40});
    store.setRect("pExercise", {0, 0, 1860, 320});
    store.setVisible("pRider1", false);
    store.setVisible("pRider2", false);
  }
};

}  // namespace

TEST(RidePanelPositions, TheChartTakesTheRoomTheRidersLeave) {
  struct Row {
    int riders;
    float start, width;
  };
  // 1920 - 60 - reserved - 200 - 2 - 16, reserved 2 x 270 + 2, 270 + 1, 0.
  for (const Row& row : {Row{2, 275, 1100}, Row{1, 275, 1371}, Row{0, 3, 1642}}) {
    SCOPED_TRACE(row.riders);
    TPositionsRig rig;
    rig.positions.positionExerciseChart(row.riders, 1920, 60, false, false);
    EXPECT_FLOAT_EQ(rig.store.x("rExercise"), row.start);
    EXPECT_FLOAT_EQ(rig.store.width("rExercise"), row.width);
    EXPECT_FLOAT_EQ(rig.store.width("rGPXZoom"), row.width / 5);
    EXPECT_FLOAT_EQ(rig.store.x("rExerciseDescription"), row.start);
    // The reconnect panel lies under the chart.
    EXPECT_FLOAT_EQ(rig.store.x("pReconnectSome"), row.start);
    EXPECT_FLOAT_EQ(rig.store.width("pReconnectSome"), row.width);
  }
}

TEST(RidePanelPositions, TheCompressedViewLeavesTheChartWhereItIs) {
  TPositionsRig rig;
  rig.store.setX("rExercise", 40);
  rig.positions.positionExerciseChart(2, 1920, 60, true, false);
  EXPECT_FLOAT_EQ(rig.store.x("rExercise"), 40);
  EXPECT_FLOAT_EQ(rig.store.width("rExercise"), 400);
  EXPECT_FLOAT_EQ(rig.positions.rExerciseWidthOld, 0);
  EXPECT_FLOAT_EQ(rig.store.x("rExerciseDescription"), 40);
  EXPECT_FLOAT_EQ(rig.store.x("pReconnectSome"), 40);
}

TEST(RidePanelPositions, InTheRaceSceneTheReconnectPanelStartsBesideTheGroupGrid) {
  TPositionsRig rig;
  rig.store.setRect("sgGroupSession", {275, 0, 300, 200});
  rig.positions.positionExerciseChart(2, 1920, 60, false, true);
  EXPECT_FLOAT_EQ(rig.store.x("pReconnectSome"), 575);
  EXPECT_FLOAT_EQ(rig.store.width("pReconnectSome"), 1100 - 300);
}

TEST(RidePanelPositions, RiderTwoStandsBesideTheChartOrInRiderOnesPlace) {
  struct Row {
    const char* what;
    bool riderOne, compressed;
    float x, diffX;  // rider 2's panels, the dividing line (-1: not moved)
  };
  const Row rows[] = {
      // Beside the chart (275 + 1100 + 2), the line beside rider 2's gauge.
      {"both riders", true, false, 1377, 1377 + 270 + 2},
      {"rider 2 only", false, false, 2, 2 + 270 + 2},
      // Compressed: at the panel's right edge less rider 1's width.
      {"both riders compressed", true, true, 1860 - 270, -1},
      {"rider 2 only compressed", false, true, 2, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TPositionsRig rig;
    rig.store.setVisible("rRider1", row.riderOne);
    rig.store.setX("lRider2Diff", -1);
    rig.positions.positionExerciseChart(row.riderOne ? 2 : 1, 1920, 60, false, false);
    rig.positions.positionRider2Panel(row.compressed);
    EXPECT_FLOAT_EQ(rig.store.x("pRider2"), row.x);
    EXPECT_FLOAT_EQ(rig.store.x("rRider2"), row.x);
    EXPECT_FLOAT_EQ(rig.store.x("lRider2Diff"), row.diffX);
  }
}

TEST(RidePanelPositions, EachRiderWithEitherViewShownCountsOnce) {
  TPositionsRig rig;
  EXPECT_EQ(rig.positions.getVisibleRiderCount(), 2);  // both gauges
  rig.store.setVisible("pRider1", true);
  EXPECT_EQ(rig.positions.getVisibleRiderCount(), 2);
  rig.store.setVisible("rRider2", false);
  EXPECT_EQ(rig.positions.getVisibleRiderCount(), 1);
  rig.store.setVisible("pRider1", false);
  rig.store.setVisible("rRider1", false);
  EXPECT_EQ(rig.positions.getVisibleRiderCount(), 0);
  rig.store.setVisible("pRider2", true);
  EXPECT_EQ(rig.positions.getVisibleRiderCount(), 1);
}

namespace {

class TRidePanelPositionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    store.setRect("pRider1", {0, 2, 270, 180});
    store.setVisible("pRider1", true);
    store.setWidth("rProgress", 342);
  }
  // What the chart leaves for itself with one rider: the window less the
  // folded menu, the rider panel, the progress area and the gaps.
  static float oneRiderWidth(float xwidth) { return xwidth - 61 - (270 + 1) - 342 - 16; }

  TGeometryStore store;
  TRidePanelPositions positions{store};
};

TEST_F(TRidePanelPositionsTest, TheChartFollowsEveryNewWidthOutsideTheFullScreenSwitch) {
  // A window a few pixels wider or narrower than at the last placing: the
  // chart takes the new room, so it neither runs into the progress area
  // nor leaves a gap before it.
  for (float xwidth : {1366.0f, 1600.0f, 1620.0f, 1597.0f, 1366.0f, 1380.0f}) {
    SCOPED_TRACE(xwidth);
    positions.positionExerciseChart(1, xwidth, 61, false, false);
    EXPECT_FLOAT_EQ(store.width("rExercise"), oneRiderWidth(xwidth));
    EXPECT_FLOAT_EQ(store.x("rExercise"), 273);
  }
}

TEST_F(TRidePanelPositionsTest, DuringTheFullScreenSwitchTheChartKeepsAWidthCloseToTheOldOne) {
  positions.positionExerciseChart(1, 1600, 61, false, false);
  positions.rExerciseWidthOld = oneRiderWidth(1600);
  positions.positionExerciseChart(1, 1620, 61, false, false);
  EXPECT_FLOAT_EQ(store.width("rExercise"), oneRiderWidth(1600));
  positions.positionExerciseChart(1, 1700, 61, false, false);
  EXPECT_FLOAT_EQ(store.width("rExercise"), oneRiderWidth(1700));
}

}  // namespace
