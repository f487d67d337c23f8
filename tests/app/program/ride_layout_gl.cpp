// The ride screen through the real program's window while one rider rides
// a workout on the simulated trainer: compressed, normal and full screen,
// at three sizes and two zooms (see ride_layout_checks.h).

#include "ride_layout_checks.h"

namespace {

void rideInEveryView(TSpindoraF& window) {
  ASSERT_NO_FATAL_FAILURE(rideAMinute(TWindowView{window}));
  ASSERT_NO_FATAL_FAILURE(ride_layout::checkEveryView(window));
}

TEST(RideLayout, TheRideScreenHoldsItsLayoutInEveryViewWhileRiding) {
  ASSERT_NO_FATAL_FAILURE(offerCompressedView());
  EXPECT_EQ(runRideProgram(rideInEveryView), 0);
}

}  // namespace

int main(int argc, char** argv) { return rideWindowMain(argc, argv, "ride_layout_one"); }
