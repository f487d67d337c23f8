// The chart between the rider panels and the progress area.
#include "app/display/ride_panel_positions.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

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
