// The ride screen through the real program's window while two riders ride
// the free training side by side, rider 1 on the simulated trainer, rider 2
// on the power meter: compressed, normal and full screen, at three sizes
// and two zooms (see ride_layout_checks.h).

#include "ride_layout_checks.h"

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_layout_two_window {

RIDE_WINDOW_SCREENS("ride_layout_two");

namespace {

void rideTwoInEveryView(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(secondRider(view));
  // The free training, whose quick row lies under the chart.
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view, "Free Training"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("rRider2")->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 60));
  ASSERT_NO_FATAL_FAILURE(ride_layout::checkEveryView(window));
}

TEST(RideLayout, TwoRidersKeepTheRideScreensLayoutInEveryViewWhileRiding) {
  ASSERT_NO_FATAL_FAILURE(offerCompressedView());
  EXPECT_EQ(runRideProgram(rideTwoInEveryView), 0);
}

}  // namespace

}  // namespace ride_layout_two_window
