/*
 * Joins the exercise panel, the ride, the sensor path and the tool timer through callbacks around
 * one link object. Requests from the panel's side run through the hooks into the ride's pause,
 * start, stop, clock and route parts, while the ride calls the link as its screen. The constructor
 * installs the callbacks and the destructor takes them out again. They capture references, so the
 * panel, ride, dispatcher and timer must outlive the wiring.
 */
#include "app/program/ride_display_wiring.h"

#include "app/connections/connections_controller.h"
#include "app/display/exercise_panel.h"
#include "app/ride/view/ride_program.h"
#include "app/ride/route_follower.h"
#include "app/shell/tool_timer.h"

#include <QAction>
#include <QWidget>

namespace {

TRideDisplayHooks hooksFor(TRideProgram& ride, TToolTimerState& timer, std::function<qint64()> nowMs) {
  TRideDisplayHooks hooks;
  hooks.pauseRide = [&ride] { ride.pause().btPauseClickX("btPause"); };
  hooks.pauseRideForGroup = [&ride] { ride.pause().btPauseClickX("sgGroupSession"); };
  hooks.resumeRide = [&ride] { ride.rideStart().btPlayClickInner("btPlay"); };
  hooks.stopRide = [&ride] { ride.stop().btStopClickX("btStop"); };
  // The duties count riders 1 and 2.
  hooks.riderPlayClick = [&ride](int rider) { ride.pause().btRiderPlayClick(rider - 1); };
  // The seconds come first here but last in the clock's call: (1.0, true, false, false) becomes
  // timerStep(true, false, false, 1.0). Bool and double convert silently, so a mixed-up order
  // would still compile.
  hooks.timerStep = [&ride](double seconds, bool manual, bool jump, bool lapGPX) {
    ride.clock().timerStep(manual, jump, lapGPX, seconds);
  };
  hooks.addGpxCheck = [&ride] { ride.route().addGpxCheck(); };
  hooks.takeNextTimeDiff = [&ride] { return ride.route().takeNextTimeDiff(); };
  hooks.groupGuest = [&timer] { return timer.gs.isGroupSession && !timer.gs.isGroupSessionHost; };
  hooks.routeSpeed = [&ride](TRouteRide& route) {
    // One snapshot feeds both fields, so the flag and the speed belong to the same route state.
    const TRouteState followed = ride.route().snapshot();
    route.compareSpeed = followed.compareNextGpxSpeed > 0;
    route.curGpxKmh = followed.curGpxKmh;
  };
  hooks.nowMs = std::move(nowMs);
  return hooks;
}

}  // namespace

TRideDisplayWiring::TRideDisplayWiring(TExercisePanel& panel, TRideProgram& ride,
                                       TToolTimerDispatcher& dispatcher, TToolTimerState& timer,
                                       std::function<qint64()> nowMs, TEnabledLookup controls)
    : panel(panel), ride(ride), dispatcher(dispatcher),
      link_(ride.state(), ride.devices(), panel.display(), hooksFor(ride, timer, std::move(nowMs))) {
  link_.disableDuringTraining().setLookup(std::move(controls));
  panel.attachRide(link_, link_, link_, link_);
  panel.duties().linkAutoPause(link_.autoPauseFlags());
  // The sensor path's speed samples reach the duties' auto-pause and ride check.
  if (TConnectionsController* connections = ride.connections()) {
    TRideDuties& duties = panel.duties();
    connections->processor().ride.addGPXSpeedRatio = [&duties](const TMySpeed* speed,
                                                               TTraining* training, int watt) {
      // A notification that yields no sample ends here, so the duties get only complete ones.
      if (const auto sample = TRideDisplayLink::speedSample(speed, training, watt))
        duties.addGPXSpeedRatio(*sample);
    };
  }
  ride.setScreen(&link_);
  // Captures this, so the wiring must stay at its address; copying is deleted for that reason.
  ride.beforeLegTargets = [this] { link_.closeLegLaps(); };
  TExerciseDisplay& display = panel.display();
  ride.moveDistanceLine = [&display](double share) { display.applyDistanceLineGPXPos(share); };
  display.setNextInfoUntil([&timer](qint64 until) { timer.showNextInfoTTL = until; });
  // The tool timer's next-info hooks have this one owner: it hides the box
  // when its time is up and sizes it once more after a re-layout.
  dispatcher.setNextInfo({[&display] { return display.nextInfoVisible(); },
                          [&display] { display.hideNextInfo(); },
                          [&display] { display.resizeNextInfo(); }});
}

TEnabledLookup TRideDisplayWiring::windowControls(QWidget& window) {
  return [&window](const TControlId& id) -> QObject* {
    // Widgets are searched first and win over an action of the same name; an id found in neither
    // gives null. The lookup keeps a reference to the window and must not be called after it is
    // gone.
    if (QWidget* control = window.findChild<QWidget*>(id)) return control;
    return window.findChild<QAction*>(id);
  };
}

// The body runs before link_ is destroyed, so the ride and the panel drop their pointers to it
// while it still exists.
TRideDisplayWiring::~TRideDisplayWiring() {
  if (TConnectionsController* connections = ride.connections())
    connections->processor().ride.addGPXSpeedRatio = {};
  panel.duties().linkAutoPause(std::nullopt);
  dispatcher.setNextInfo({});
  panel.display().setNextInfoUntil({});
  ride.beforeLegTargets = nullptr;
  ride.moveDistanceLine = nullptr;
  ride.setScreen(nullptr);
  panel.detachRide();
}
