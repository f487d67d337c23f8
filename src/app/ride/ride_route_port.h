#pragma once
// What the ride clock asks of the route follower while it steps: the start
// of a sequence, jumps, the manual steps that close a route recording, the
// end of a route that is not ridden yet and the route position line. Main
// thread only.

class IRideClockRoute {
public:
  virtual ~IRideClockRoute() = default;
  // A sequence begins (initCurSeq); route: it follows a route.
  virtual void sequenceStarted(bool route) = 0;
  // The clock jumps by seconds; called before the clocks move.
  virtual void jumped(double seconds) = 0;
  // A manual step that closes a running route recording with a lap.
  virtual void manualStepLap() = 0;
  // The ride leaves a route sequence followed by distance: the route step
  // queued by the new leg's targets is left out.
  virtual void leavingRouteSequence() = 0;
  // The clock's step is over.
  virtual void stepEnded() = 0;
  // The sequence (rest: the leg's rest) or the workout (its rest) ends by
  // time: true when the route is not ridden yet, and the clock was stepped
  // back; the caller returns at once.
  virtual bool isNotGpxEnd(double rest) = 0;
  // The tick moves the route position line to its pending place.
  virtual void applyDistanceLineGPXPos() = 0;
};
