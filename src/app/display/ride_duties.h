#pragma once
// The ride-time duties of the deferred-action worker: the resistance ramp
// (row 15), the gear overlay's end (21), the map screenshot (27),
// auto-pause and resume (28), the route map markers (29), the description
// badge's blinking (32), the ride check of a route ride (33), the route step
// and its end (34), the upload question (44), the reload of the workouts of
// the day (45), the group-session duties (51) and the results of a download
// (57). Each row tests its request, clears it and works through the ports;
// time is the worker's injected clock. Row 56 is the downloads page's: it
// asks downloadList here for the list and its content code.
//
// Main thread, except where a field says otherwise.

#include "app/display/ride_duty_ports.h"
#include "online/group/group_session_info.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class TRiderDisplayWorker;
class TTrainingUploadList;

// The speed and watt ratios of a route ride, appended by the notification
// processing on the Bluetooth service thread and taken here.
class TRouteRatioLists {
public:
  void add(double speedRatio, int wattRatio);
  void addSpeed(double speedRatio);
  // One sample: its watt (when it has one) and its speed ratio together.
  void add(std::optional<int> wattRatio, double speedRatio);
  struct TSnapshot {
    std::vector<double> speed;
    std::vector<int> watt;
  };
  int speedCount() const;
  // Reads both lists and empties them in one step.
  TSnapshot take();

private:
  mutable std::mutex lock;
  std::vector<double> speed;
  std::vector<int> watt;
};

// What the ride check concludes from one snapshot of the ratios.
struct TRideCheck {
  double ratio = 1.0;      // mean of the positive speed ratios
  bool stopped = false;    // the last three speed ratios are negative
  double wattAvg = 0;
  static TRideCheck of(const TRouteRatioLists::TSnapshot& lists);
  // The ratio that brings the video back in step over one check step: the
  // diff (s) spread over the step, within 0.75 and 1.25 of the ratio.
  static double correctedRatio(double ratio, double diff, double checkStep);
};

// One auto-pause chain: requested (enter), paused, asked to go on
// (continued). The flags live with the ride engine, which starts and clears
// them; the duties are the one place that applies them.
struct TAutoPauseFlags {
  std::atomic<bool>* pause = nullptr;
  std::atomic<bool>* enter = nullptr;
  std::atomic<bool>* continued = nullptr;
};
// The whole ride's chain (routes followed by distance), then rider 1's and
// rider 2's.
using TAutoPauseLinks = std::array<TAutoPauseFlags, 3>;

// One speed sample of a rider as the notification processing hands it over
// (addGPXSpeedRatio), read on the Bluetooth service thread.
struct TSpeedSample {
  int wattValue = -1;      // -1: no watt value, movement is judged by the speed
  double kmh = 0;          // the sample's speed
  bool trainingStarted = false;
  double riderKmh = 0;     // the training's last speed; 0 or less: none
};

struct TRideDutyState {
  // Row 15's ramp is the ride engine's (ITrainerPort::ramp).
  // Row 21.
  std::atomic<bool> doHideGearRect{false};
  // Row 27.
  bool doShareScreenshot = false;
  qint64 doShareScreenshotEarliest = 0;
  // Row 28: the chains served until the ride engine's are linked
  // (linkAutoPause).
  std::atomic<bool> autoPause{false}, autoPauseEnter{false}, autoPauseContinued{false};
  std::atomic<bool> autoPause1{false}, autoPauseEnter1{false}, autoPauseContinued1{false};
  std::atomic<bool> autoPause2{false}, autoPauseEnter2{false}, autoPauseContinued2{false};
  // Row 29.
  std::atomic<bool> curGPXChanged{false}, curGPX2Changed{false};
  double curGpxLat = 0, curGpxLon = 0, curGpx2Lat = 0, curGpx2Lon = 0, curGpxHeading = 0;
  QString gpxDir, gpxDir2;
  bool centerBike = false;
  bool googleMap = false;
  QString sportType;
  QString contentHost;
  // Row 32.
  bool blinkExerciseDescription = false;
  qint64 blinkExerciseDescriptionUntil = 0;
  bool blinkOn = false;
  // Row 33. compareNextGpxSpeed: when the speeds were last compared (the
  // route follower decides when the comparing starts, TRouteRide).
  qint64 compareNextGpxSpeed = 0;
  // What the samples of the Bluetooth thread need of the route, copied from
  // the ride on each run of the worker.
  std::atomic<bool> speedCompare{false};
  std::atomic<double> curGpxKmh{-1};
  qint64 nextVideoSpeedChange = 0;
  double nextVideoCheckStep = 20;
  qint64 nextAutoPauseCheck = 0;
  double curVideoDiff = 0;
  bool useDynamicVideoSpeed = false;
  qint64 startImageMediaTimeX = 0;  // 100-ns units
  double exerciseMediaStart = 0;
  TRouteRatioLists ratios;
  // Row 34 (the route position is the ride's, IRouteRidePort::routeRide).
  bool nextTimeDiffSet = false;
  double nextTimeDiff = 0;
  // Rows 44, 45.
  bool finishStoreTrainings = false;
  std::atomic<bool> startUploadTraining{false};  // cleared by the upload answers
  bool doReloadWorkoutOfTheDay = false;
  qint64 reloadWorkoutOfTheDayTime = 0;
  // Row 51: the group session, written by the session worker.
  TGroupSessionInfo gs;
  qint64 nextGroupSessionInfo = 0;
  int askForStop = 0;
  // The download list (row 56, the downloads page's) and row 57.
  bool showDownloadList = false;
  QString showDownloadCode;
  QString downloadSPTXFilename;
  bool hasDownloadErrors = false;
  // A finished workout download is offered for opening until "Today never".
  bool askForOpenDownload = true;
  // The offer stands on the question panel: asked once, not again on every
  // run (each asking replaced the one shown, and one posted just before the
  // answer came back after it). A dropped offer is asked again.
  bool downloadOfferShown = false;
  bool inEventDownloadFiles = false;
};


class TRideDuties {
public:
  static constexpr quint32 kAutoPauseBorder = 0xFFDF2D8E;
  static constexpr quint32 kBlinkColour = 0xFFA95DE4;
  static constexpr qint64 kAutoPauseInfoMs = 6000;
  static constexpr qint64 kReloadDelayMs = 30000;
  // The route counts as ridden this close to its distance.
  static constexpr double kRouteEndMargin = 0.0005;

  TRideDuties(TRiderDisplayWorker& worker, TRideDutyPorts ports, TTrainingUploadList& uploads);

  TRideDutyState state;
  // Row 29 first asks for the riders' route positions (the ride engine's
  // follower and the map fill the state's marker fields); none: the
  // fields stay as they are.
  std::function<void(TRideDutyState&)> routeMarkers;

  // Registers rows 15, 21, 27, 28, 29, 32, 33, 34, 44, 45, 51 and 57.
  void registerRows();
  // Whether a row waits for a time or a state of its own (a screenshot, the
  // blinking badge, a reload, an upload question, a group session, a
  // download's results, the gear box that hides after its time, a
  // resistance ramp, also in a pause): the worker's clock keeps running for
  // it.
  bool waitsForTime() const;
  // The subsystems' ports once they are there (the rows keep running).
  void setPorts(const TRideDutyPorts& value) { ports = value; }
  // The ride engine's auto-pause flags replace the duties' own (state);
  // an empty link goes back to them.
  void linkAutoPause(const std::optional<TAutoPauseLinks>& links);

  // Any thread: a rider's speed sample during a ride. Movement ends an
  // auto-pause request or asks a paused ride to go on; while the route is
  // compared the sample's watt and speed ratio join the ride check's lists.
  void addGPXSpeedRatio(const TSpeedSample& sample);

  void resistanceRamp();      // 15
  void gearRect();            // 21
  void mapScreenshot();       // 27
  void autoPauseStep();       // 28
  void mapMarkers();          // 29
  void blinkDescription();    // 32
  void rideCheck();           // 33
  void routeStep();           // 34
  void uploadQuestion();      // 44
  void reloadWorkoutsOfTheDay();  // 45
  void groupSession();        // 51
  // The download list shown, filtered to the content code (row 56 of the
  // downloads page calls it).
  void downloadList();
  bool downloadResults();     // 57: true ends the run

  // The icon of a rider's route marker.
  QString markerIcon(int rider, const QString& direction) const;

private:
  qint64 runTime() const;
  qint64 now() const;
  bool rampRider(int rider, TResistanceRamp& ramp);
  TRouteRide routeRide() const;
  void jumpRideClock(double seconds);
  void showAutoPauseInfo();
  void updateMarker(int rider);
  // Seeks or re-speeds the route video; the jump or no-jump text.
  QString applyVideoCheck(double t, double& diff, double& ratio);
  void logRideCheck(const TRouteRide& route, double ratio, double diff, double t,
                    const QString& ward) const;
  // autoPauseStep's steps for one chain (0 both riders, 1 and 2 a rider).
  bool autoPauseEnterStep(int chain);
  bool autoPauseContinueStep(int chain);
  TAutoPauseLinks ownAutoPause();

  TRiderDisplayWorker& worker;
  TRideDutyPorts ports;
  TTrainingUploadList& uploadList;
  TAutoPauseLinks autoPause;
};
