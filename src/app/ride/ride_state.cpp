/*
 * Plain copying and resetting of ride fields: neither method takes a lock, moves a clock or sends
 * anything to a trainer.
 */
#include "app/ride/ride_state.h"

// The caller owns the copy, so later clock steps leave it as it was; before a leg is chosen its
// position numbers are -1.
std::unique_ptr<TWorkoutInfo> TRideState::getWorkoutInfo() const {
  auto info = std::make_unique<TWorkoutInfo>();
  info->curLegNr = curLegNr;
  info->curSeqNr = curSeqNr;
  info->curLoopNr = curLoopNr;
  info->nextLegNr = nextLegNr;
  info->nextSeqNr = nextSeqNr;
  info->nextLoopNr = nextLoopNr;
  info->legDurationGone = legDurationGone;
  info->legDurationGoneReal = legDurationGoneReal;
  info->legDurationRest = legDurationRest;
  info->legDuration = legDuration;
  info->exerciseDurationGonePlanned = exerciseDurationGonePlanned;
  info->exerciseDurationReal = exerciseDurationReal;
  info->exerciseDurationGoneReal = exerciseDurationGoneReal;
  info->exerciseDurationRest = exerciseDurationRest;
  return info;
}

void TRideState::resetForceSIMMode() {
  for (TRideRider& r : riders) r.forceSIMMode = false;
  // Set apart from the riders' flags, so both must be cleared together or a button would stay
  // shown for a mode already left.
  buttons.ergSimShown = {false, false};
}
