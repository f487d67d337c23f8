#pragma once
// Following a route: where each rider stands on the route of the sequence
// being ridden, the markers of the rider and of the recorded pace (the
// ghost), the current route point, the correction that keeps the workout's
// planned clock with a rider followed by distance, and the route's gradient
// sent as slope to each rider's trainer, a steep first slope led in steps.
// Beside it the clock's route companions: the riders' route distance after
// a jump (changeElapsedDistanceForward), the end of a route that is not
// ridden yet (isNotGpxEnd), and the riders' route recordings (a GPS track
// part per route sequence).
//
// Threads: setCurrentGPXStep runs on the Bluetooth service thread, one queued
// route step at a time. The main thread hands it a snapshot of the clock
// (publish, at every route step it queues) under the ride state's routeMutex;
// the step holds that lock while it works and writes its results there,
// where the main thread and the display read them. Lock order: routeMutex,
// then a training's lock, then the device slots; texts go through the
// pending labels, trainer commands through the write queue. Everything
// else runs on the main thread.

#include "app/ride/ride_ports.h"
#include "app/ride/ride_route_port.h"
#include "app/ride/ride_state.h"
#include "app/ride/route_index.h"
#include "devices/ble_ports.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

// Slope in tenths of a percent for a route gradient (%) at the rider's route
// difficulty gpxRatio (%): climbs scale with the ratio, descents inversely;
// below 1 the route is flat.
int routeSlope(double gradient, int gpxRatio);
// The time difference to the recording (s; positive: slower): "+12s", "-3s".
QString routeTimeDiffText(int diff);

// A marker on the map: position and the arrow's image.
struct TRouteMarker {
  double lat = 0, lon = 0;
  QString dir;  // "R.png", "L.png" or empty
  bool changed = false;
};

// The route power cell of a rider as the follower writes it.
struct TRouteGridText {
  QString target;    // the power target cell
  QString wattInfo;  // the route difficulty, or empty
  bool hasTarget = false;  // the cell is written (not on a distance display)
  bool changed = false;
};

// The follower's results (under TRideState::routeMutex).
struct TRouteState {
  int curGPXZoomIndex = -1;
  double curGpxZoomIndexDistance = 0;  // start of the point: m, or route s in time mode
  double curDistance = 0;              // middle of the current point, m
  double curGpxGradient = -1000.0;     // the first point always counts as a change
  double curGpxHeight = 0;             // m above sea level
  double curGpxKmh = -1.0;
  double curGpxHeading = 0;
  TRouteMarker rider, ghost;
  double nextTimeDiff = 0;
  bool nextTimeDiffSet = false;
  TDateTime compareNextGpxSpeed = 0;
  bool doRecreateGPXZoom = false;
  // The share of the route ridden (0..1) where the position line goes.
  double newDistanceLineGPXPos = 0;
  bool distanceLinePosSet = false;
  TDateTime nextDistanceLineCheck = 0;
  bool useOfGPXDataShowDiff = false;
  double seqDurationStart = 0;
  bool skipSetCurrentGPXStep = false;
  std::array<TRouteGridText, 2> grid;
};

class TRouteFollower : public IRouteStepper, public IRideClockRoute {
public:
  struct TPorts {
    TRideState& state;
    IRideDevices& devices;
    std::function<qint64()> nowMs;  // epoch ms
    // Queues a route step for the Bluetooth service thread.
    std::function<void()> queueStep = {};
    // A control's text, from any thread (the pending labels).
    std::function<void(const QString& control, const QString& text)> postLabel = {};
    // The power devices' speed models get height (m) and grade (%); any thread.
    std::function<void(double height, double grade)> setSpeedCalculatorGrade = {};
    // The ride clock's step (manual, jump, lapGPX, seconds).
    std::function<void(bool manual, bool jump, bool lapGPX, double step)> timerStep = {};
    std::function<void()> clearNextLegInfo = {};
    std::function<void(int rider)> displayRiderGrid = {};
    // The route view's position line at a share of the route.
    std::function<void(double share)> moveDistanceLine = {};
  };
  explicit TRouteFollower(TPorts ports) : p(std::move(ports)) {}

  // ---- main thread -------------------------------------------------------------------------
  // Hands the clock to the follower and queues a route step (the display
  // worker's row 34, the targets of a route leg).
  void addGpxCheck();
  // The clock as the next route step reads it.
  void publish();
  // No ride any more: queued steps do nothing, the sequence is let go.
  void clear();
  // The route power cells the follower wrote reach the riders' grids.
  void applyToRide();
  // The pending clock correction of a rider followed by distance, taken.
  std::optional<double> takeNextTimeDiff();
  TRouteState snapshot() const;
  // The current sequence's route is laid out for the steps' searches.
  bool routeLaidOut() const;
  // The riders' map markers (rider, then ghost); their changed flags are
  // cleared, so each move reaches the map once.
  std::array<TRouteMarker, 2> takeMarkers();
  // The route recording of a rider's new training when the route follows
  // his distance; false when he records none.
  bool initRouteRecording(int rider);
  // A new leg: at the first leg of a route sequence the riders' recordings
  // close a lap and open a new part.
  void routeLegStarted();
  // The time difference label is wanted (the duration label's click).
  void setShowDiff(bool show);

  // Moves the riders' route distance to the place the clock jumped to.
  void changeElapsedDistanceForward(double seconds);

  // ---- IRideClockRoute ---------------------------------------------------------------------
  void sequenceStarted(bool route) override;
  void jumped(double seconds) override;
  void manualStepLap() override;
  void leavingRouteSequence() override;
  void stepEnded() override;
  bool isNotGpxEnd(double rest) override;
  void applyDistanceLineGPXPos() override;

  // ---- IRouteStepper: the Bluetooth service thread ---------------------------------------
  void setCurrentGPXStep(TDateTime beginTime) override;

private:
  // What the step reads of the ride, copied on the main thread.
  struct TClock {
    bool running = false;
    const TSequence* curSeq = nullptr;
    int useOfGPXData = -1;
    bool distanceDisplay = false;
    bool distanceLineDisplay = false;
    bool skip = false;  // skipSetCurrentGPXStep when it was queued
    double exerciseDurationGoneReal = 0, exerciseDurationGonePlanned = 0;
    int curGpxData = -1;
    double curGpxData2 = -1, curGpxDiff = -1, curGpxDiff2 = 0;
    double legDurationGone = 0;
    std::array<std::shared_ptr<TTraining>, 2> trainings;
  };
  void markers(const TClock& c, double routeSec, double followed);
  void currentPoint(const TClock& c, double routeSec, double plannedInSeq, double followed,
                    TDateTime now);
  void gradientChange(const TClock& c, const TGPXData& point, TDateTime now);
  void slopeForRider(const TClock& c, int rider, int slope, TDateTime now);
  void distanceLine(const TClock& c, double plannedInSeq, double followed, TDateTime now);
  const TRouteIndex& indexOf(const TSequence& sequence);
  // The route position line and the distance display of a route sequence.
  void initGPXDistanceLine();
  // The followed rider's training (modes 1 and 2), else null.
  TTraining* followedTraining() const;
  void startPart(TRideRider& rider, const TSequence& sequence, qint64 firstTimeInMillis);

  TPorts p;
  TRouteState route_;
  TClock clock_;
  std::unique_ptr<TRouteIndex> index_;
};
