#pragma once
// What the deferred-action worker's ride-time duties ask of the subsystems
// around the ride display: the ride engine, the trainers, the media center,
// the route map, uploads, the library, downloads, group riding and the ride
// screen. Each is a small port; TRecordingDutyPorts (below) records every
// call as a line for the tests and stands in for what is not built yet.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

class TTraining;

// The ride engine's part.
class IRideControlPort {
public:
  virtual ~IRideControlPort() = default;
  virtual bool rideRunning() const = 0;  // btPause enabled
  virtual bool rideActive() const = 0;   // running or paused (btStop enabled)
  virtual void pauseRide() = 0;          // btPauseClickX
  // The group session's host paused: the whole ride pauses, its clock too
  // (a member's own Pause leaves the session's clock running).
  virtual void pauseRideForGroup() = 0;  // btPauseClickX from "sgGroupSession"
  virtual void resumeRide() = 0;         // btPlayClickInner
  virtual void stopRide() = 0;           // btStopClickX
  virtual void riderPlayClick(int rider) = 0;  // btRider1PlayClick / btRider2PlayClick
  // timerStep: the ride clock advances by seconds.
  virtual void timerStep(double seconds, bool first, bool second, bool third) = 0;
  // Queues a route step for the Bluetooth service thread.
  virtual void addGpxCheck() = 0;
};

// Where the route rider stands, for the end-of-route test; none while no
// rider's route lists run.
struct TRouteEndState {
  double distanceInSeq = 0;   // the rider's distance in the sequence
  double lastListDistance = 0;  // distance of the last route value list
  double routeDistance = 0;     // the sequence route's distance
  double legDurationRest = 0;
};

// The ride's route position as the ride check and the route step read it.
struct TRouteRide {
  int curGpxData = -1;    // planned start second of the route sequence; -1 none
  int useOfGPXData = -1;  // -1 no route, 0 by time, 1 or 2 by that rider's distance
  bool inTimerStepDistanceChange = false;  // the clock step applied is a jump
  double exerciseDurationGonePlanned = 0;
  // The route follower has found the rider's point of a route followed by
  // distance (compareNextGpxSpeed set): the speeds are compared from then.
  bool compareSpeed = false;
  double curGpxKmh = -1;  // the recorded speed of that point
};

class IRouteRidePort {
public:
  virtual ~IRouteRidePort() = default;
  virtual std::optional<TRouteEndState> routeEndState() const = 0;
  virtual TRouteRide routeRide() const = 0;
  // The route follower's pending correction of the ride clock, taken; none:
  // nothing pending.
  virtual std::optional<double> takeNextTimeDiff() { return std::nullopt; }
};

// A trainer's slope ramp (tenths of a percent): the ride engine starts it
// when a slope jumps, the worker leads each trainer there step by step.
struct TResistanceRamp {
  bool active = false;      // startWithResistance
  double stepSeconds = 2;   // startWithResistanceFirstSeg
  int step = 20;            // startWithResistanceDiff: +20 climbing, -40 descending
  int sent[2] = {0, 0};     // nextResistance: the slope last sent
  int target[2] = {0, 0};   // curResistance: the slope to reach
  qint64 nextCheck = 0;     // nextResistanceCheck, epoch ms
};

class ITrainerPort {
public:
  virtual ~ITrainerPort() = default;
  virtual bool hasTrainer(int rider) const = 0;
  // setResistance with the slope in tenths of a percent.
  virtual void setResistance(int rider, int tenths) = 0;
  // The ramp lives with the ride engine: read, stepped, written back.
  virtual TResistanceRamp ramp() const = 0;
  virtual void setRamp(const TResistanceRamp& ramp) = 0;
};

// The route video of the second player.
class IMediaPort {
public:
  virtual ~IMediaPort() = default;
  virtual bool routeVideoPlaying() const = 0;  // displayVideo2
  virtual qint64 imageCurrentTime() const = 0;  // 100-ns units, speed applied
  virtual double imageCurrentPos() const = 0;   // seconds
  virtual void setImageCurrentTime(qint64 time) = 0;
  virtual void resetSpeedForImage() = 0;
  // The video's stretch factor: 1.5 plays slower, 0.75 faster.
  virtual void changeSpeedForImage(double factor) = 0;
  virtual double imageSpeed() const = 0;
  // The workout seconds the video starts after (curGpxData, or 0 for one
  // video that covers the routes before it).
  virtual double routeVideoOffset() const = 0;
  // The second playlist has played its last entry (endReached2).
  virtual bool endReached2() const = 0;
  // A jump of the ride clock: the second playlist's entry counts as started
  // that many seconds earlier (playDurationStart2), so it keeps its place.
  virtual void movePlayDurationStart2(double seconds) = 0;
};

class IMapPort {
public:
  virtual ~IMapPort() = default;
  virtual bool isMapVisible() const = 0;
  virtual QString stateFlags() const = 0;  // "false false ..." for the log
  virtual void captureScreenshot() = 0;
  virtual bool hasMarker(int rider) const = 0;
  virtual QString markerIcon(int rider) const = 0;
  virtual void placeMarker(int rider, const QString& icon, double lat, double lon) = 0;
  virtual void centreOn(double lat, double lon) = 0;
  virtual void setStreetViewHeading(double heading) = 0;
};

class IUploadPort {
public:
  virtual ~IUploadPort() = default;
  virtual void askForTrainingUpload(const std::shared_ptr<TTraining>& training,
                                    int uploadType) = 0;
};

class ILibraryPort {
public:
  virtual ~ILibraryPort() = default;
  virtual bool workoutOfTheDayIsExercise(int rider) const = 0;
  // Frees the rider's workout of the day (an imported one) and reads it
  // afresh (checkWorkoutOfTheDay).
  virtual void reloadWorkoutOfTheDay(int rider) = 0;
  virtual void openDownloadedExercise(const QString& filename) = 0;
};

class IDownloadPort {
public:
  virtual ~IDownloadPort() = default;
  virtual void displayDownloadList() = 0;
  // Filters the list by a content code; the rows left.
  virtual int filterByCode(const QString& code) = 0;
  virtual void explainContentTypes() = 0;
  virtual void resetDownloadCode() = 0;
  virtual bool eventRaceOpen() const = 0;
  // The riders are of different sports (an unknown code's hint).
  virtual bool differentSports() const = 0;
};

class IGroupPort {
public:
  virtual ~IGroupPort() = default;
  virtual void syncExercise() = 0;
  virtual void restartGroupSessionThread() = 0;
  virtual void displayRaceLanes() = 0;
};

// The ride screen and the shell.
class IRideScreenPort {
public:
  virtual ~IRideScreenPort() = default;
  virtual void hideGearRect() = 0;
  virtual void removeGearRect(bool force) = 0;
  virtual bool nextInfoVisible() const = 0;
  virtual void showNextInfo(const QStringList& lines, quint32 border) = 0;
  virtual void hideNextInfo() = 0;
  // When the tool timer hides the box (epoch ms).
  virtual void setNextInfoTTL(qint64 until) = 0;
  virtual void enablePanels(bool enable) = 0;
  virtual void setDescriptionStroke(quint32 colour) = 0;  // 0: none
  virtual void inform(const QString& text, bool error) = 0;
  virtual void askQuestion(const QString& text, int yes, int no) = 0;
  virtual void showStartPage() = 0;
};

// The ports the duties work through; a missing one skips its duties.
struct TRideDutyPorts {
  IRideControlPort* ride = nullptr;
  IRouteRidePort* route = nullptr;
  ITrainerPort* trainers = nullptr;
  IMediaPort* media = nullptr;
  IMapPort* map = nullptr;
  IUploadPort* uploads = nullptr;
  ILibraryPort* library = nullptr;
  IDownloadPort* downloads = nullptr;
  IGroupPort* group = nullptr;
  IRideScreenPort* screen = nullptr;
};
