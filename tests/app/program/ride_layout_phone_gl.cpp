// The ride screen through the real program's window in phone mode (the
// stored choice a start on a phone makes) while one rider rides a workout
// on the simulated trainer: compressed, normal and full screen, at three
// sizes and two zooms (see ride_layout_checks.h). Phone mode takes one
// rider only.

#include "ride_layout_checks.h"

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_layout_phone_window {

RIDE_WINDOW_SCREENS("ride_layout_phone");

namespace {

void rideInEveryViewOnThePhone(TSpindoraF& window) {
  ASSERT_NO_FATAL_FAILURE(rideAMinute(TWindowView{window}, true));
  ASSERT_NO_FATAL_FAILURE(ride_layout::checkEveryView(window));
}

TEST(RideLayout, ThePhoneViewHoldsItsLayoutWhileRiding) {
  ASSERT_NO_FATAL_FAILURE(offerCompressedView(true));
  EXPECT_EQ(runRideProgram(rideInEveryViewOnThePhone), 0);
}

}  // namespace

}  // namespace ride_layout_phone_window
