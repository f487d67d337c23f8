/*
 * Fills the connect-first hooks with lambdas that read and steer the ride, and empties them again
 * on destruction. The hooks and the start field refer to the ride's own state, so the ride must
 * outlive this object.
 */
#include "app/ride/view/ride_connect_first.h"

#include "app/connections/connections_controller.h"
#include "app/ride/view/ride_program.h"
#include "foundation/mlog.h"

TRideConnectFirst::TRideConnectFirst(TConnectionsController& connections, TRideProgram& ride)
    : connections_(connections) {
  TConnectFirst* first = connections.connectFirst();
  if (!first) return;
  TRideState& state = ride.state();
  first->setStartField(&state.startAfterReconnectAll);
  TConnectFirstHooks& h = first->hooks;
  h.runDisplay = [&state] { return state.runDisplay; };
  h.workoutHasRouteParts = [&state] { return state.exercise && state.exercise->containsGPXParts(); };
  h.holdPlay = [&ride, &state] {
    // The state changes before the view paints it, so later paints from the state also keep Play
    // disabled.
    state.buttons.playEnabled = false;
    ride.view().renderButtons(state.buttons);
  };
  h.startRide = [&ride] { ride.rideStart().btPlayClickInner("btPlay"); };
}

TRideConnectFirst::~TRideConnectFirst() {
  if (TConnectFirst* first = connections_.connectFirst()) {
    first->setStartField(nullptr);
    first->hooks.runDisplay = {};
    first->hooks.workoutHasRouteParts = {};
    first->hooks.holdPlay = {};
    first->hooks.startRide = {};
  }
}
