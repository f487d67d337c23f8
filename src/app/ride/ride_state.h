#pragma once
// The ride's state: where the ride stands in the loaded workout, its clocks,
// modes, the riders' trainings and the start's bookkeeping. Every ride
// controller reads and writes these fields under the names the window used;
// nothing reads a control's caption or visibility for them: the view renders
// the button fields below.
//
// The per-rider fields of the window (trainingRider1, trainingRider1Set,
// ftp1, ftp1s, ftp1m, maxBPM1, forceSIMMode1, lastWatt1, riderGrid1, …) are
// the members of riders[0] and riders[1], so one routine serves both riders.
//
// Threads: main thread only, except lastWatt, autoPauseForStart, the
// auto-pause requests and the route mode, which the sensor path reads or
// writes on the Bluetooth service thread (atomics).

#include "foundation/date_time.h"
#include "model/ride/ride_session.h"
#include "model/training/crash_journal.h"
#include "model/training/training.h"
#include "model/workout/exercise.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class TRider;

// The local date-time of an instant in ms since the epoch (the ride's clocks
// count instants; fields and logs hold date-times).
inline TDateTime rideDateTime(qint64 ms) {
  return TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms));
}

// What the ride buttons show; the view paints them from here.
struct TRideButtons {
  bool playEnabled = true;   // btPlay and rPlay
  bool playShown = true;     // rPlay
  bool pauseEnabled = false; // btPause and rPause
  bool pauseShown = false;   // rPause
  bool stopEnabled = false;  // btStop and rStop
  // The riders' own play/pause buttons; a rider paused by himself shows ">>".
  std::array<bool, 2> riderPlayEnabled{true, true};
  std::array<bool, 2> riderPlayShown{false, false};
  std::array<bool, 2> riderSelfPaused{false, false};
  // The riders' ERG/SIM buttons.
  std::array<bool, 2> ergSimShown{false, false};
  bool operator==(const TRideButtons&) const = default;
};

// A rider's watt buttons: captions and hints.
struct TWattButtonCaptions {
  QString minus, plus;                // btWattMinus1, btWattPlus1
  std::array<QString, 4> imageHints;  // double-up, up, down, double-down
  int minusHint = 0, plusHint = 0;    // text numbers of the minus and plus hints
  bool operator==(const TWattButtonCaptions&) const = default;
};

// The head of a rider's value grid as the target step writes it.
struct TRiderGridHead {
  QString riderHeader;  // "ERG", "SIM", "BPM" or the rider's name
  QString wattInfo;     // the rider's offset ("+10w", "110%", "Ʌ5.0%")
  bool hasHeaderChanges = false;
  bool hasRow1Changes = false;
  // The target row: power (or pace), cadence, heart rate, as text and value.
  std::array<QString, 3> targetText;
  std::array<int, 3> targetValue{-1, -1, -1};
  // The power (or pace) target the leg began with, and the one the lap's
  // value is measured against: the current target, or on a ramp the mean
  // of its start and its current step.
  int legStartValue = -1;
  int lapTargetValue = -1;
};

// One rider as the ride sees him: the profile, the reference powers used for
// targets and his training of this ride.
struct TRideRider {
  TRider* rider = nullptr;  // not owned; null when nobody rides here
  int ftp = -1;    // W; below 1 = not known, -1 = no rider
  int ftpS = -1;   // best 5-second power
  int ftpM = -1;   // best 1-minute power
  int maxBPM = 0;
  // Null when the rider does not ride; shared with the sensor path while it
  // records and with the training history when the ride is stored.
  std::shared_ptr<TTraining> training;
  std::unique_ptr<TRideSession> session;  // runs the training; with it
  bool trainingSet = false;  // the training belongs to the current ride
  // Auto-pause watches this rider (read by the sensor path).
  std::atomic<bool> autoPauseCheck{false};
  bool forceSIMMode = false;
  bool virtShift = false;
  double exerciseDoneStart = 0;
  double distanceAtStart = 0;
  TRiderGridHead grid;
};

class TRideState {
public:
  // ---- the workout and the position in it -------------------------------------------
  // The workout ridden: the library's current one, or the one the ride owns
  // (ownExercise) where no library lends it.
  TExercise* exercise = nullptr;
  void ownExercise(std::unique_ptr<TExercise> owned) {
    ownedExercise = std::move(owned);
    exercise = ownedExercise.get();
  }
  std::unique_ptr<TExercise> takeOwnedExercise() {
    if (exercise == ownedExercise.get()) exercise = nullptr;
    return std::move(ownedExercise);
  }
  int curSeqNr = -1, curLoopNr = -1, curLegNr = -1;
  int nextSeqNr = -1, nextLoopNr = -1, nextLegNr = -1;
  TSequence* curSeq = nullptr;
  TLeg* curLeg = nullptr;
  bool simpleExercise = false;
  bool distanceDisplay = false;
  bool noTextForExerciseTimer = false;
  bool gpxUsePace = false;

  // ---- clocks (seconds) ------------------------------------------------------------------
  double legDuration = 0, legDurationGone = 0, legDurationGoneReal = 0, legDurationRest = 0;
  double legDurationStart = 0;
  double exerciseDurationPlanned = 0, exerciseDurationGonePlanned = 0;
  double exerciseDurationReal = 0, exerciseDurationGoneReal = 0, exerciseDurationRest = 0;
  double exerciseDoneStart = 0;
  double diffLegGone = 0;

  // ---- distance legs ---------------------------------------------------------------------
  bool isTargetDistance = false;
  double legDistanceTarget = 0, legDistanceGone = 0, legDistanceRest = 0;

  // ---- clock control ---------------------------------------------------------------------
  TDateTime lastStepTimer = 0;
  bool inTimerStep = false;
  bool inTimerStepDistanceChange = false;  // the step being applied is a jump
  bool playedAlarm = false;
  bool alarmOn = false;
  TDateTime lastChangeWattForRamp = 0;
  bool doWriteCrashFile = false;
  TDateTime nextCrashFileWrite = 0;

  // ---- modes -----------------------------------------------------------------------------
  // -1 not chosen, 0 ERG, 1 Mixed, 2 SIM.
  int useLevelResistanceAlt = -1;
  // Route sequences: -1 not decided, 0 by time, 1 or 2 following rider 1's
  // or rider 2's distance. The tool timer reads its copy when the interval
  // is chosen.
  std::atomic<int> useOfGPXData{-1};
  // The route point being ridden; the route follower writes it on the
  // Bluetooth service thread.
  std::atomic<int> curGPXZoomIndex{-1};
  double curGpxZoomIndexDistance = 0;  // metres (or seconds) still to that point
  bool riderGridDisplayEnabled = false;
  bool startWithResistance = false;
  bool distanceLineDisplay = false;
  bool dynamicDurationDisplay = false;
  int curGpxData = -1;
  double curGpxData2 = -1.0;
  double curGpxDiff = -1.0;
  double curGpxDiff2 = 0;
  // The last slope sent on a route; -1000 has the next one sent whatever it is.
  double curGpxGradient = -1000.0;
  double finishedDistanceInSeq = 0;
  // The flat step: a slope change led in steps (tenths of a percent).
  std::array<int, 2> curResistance{0, 0};   // the slope each trainer is led to
  std::array<int, 2> nextResistance{0, 0};  // the slope last sent on the way
  int startWithResistanceDiff = 0;          // +20 climbing, -40 descending
  int startWithResistanceFirstSeg = 0;      // seconds between the steps
  TDateTime nextResistanceCheck = 0;
  // Guards what the route follower shares with the main thread: its own
  // results and the flat step's fields above.
  mutable std::recursive_mutex routeMutex;
  // A manual change in a free training waits for the display to extend it.
  std::atomic<bool> doRedisplaySimpleExercise{false};
  // Resume position of a crash recovery or group session (read only here).
  int skipCurSeqNr = 0;
  double skipDistance = 0;

  // ---- riders ----------------------------------------------------------------------------
  std::array<TRideRider, 2> riders;
  TRideRider& rider1() { return riders[0]; }
  TRideRider& rider2() { return riders[1]; }
  // Written by the sensor path on the Bluetooth service thread.
  std::array<std::atomic<int>, 2> lastWatt{};
  std::atomic<bool> autoPauseForStart{false};

  // ---- auto-pause ------------------------------------------------------------------------
  // The whole ride's (routes followed by distance) and each rider's: the
  // sensor path requests an entry or a continue, the ride applies it on
  // the main thread.
  std::atomic<bool> autoPause{false}, autoPauseEnter{false}, autoPauseContinued{false};
  std::array<std::atomic<bool>, 2> autoPauseRider{}, autoPauseEnterRider{},
      autoPauseContinuedRider{};
  // The earliest next entry check, one for both riders.
  std::atomic<TDateTime> nextAutoPauseCheck{0};

  // ---- time stamps -----------------------------------------------------------------------
  int trainingRefresh = 5000;  // ms
  TDateTime lastTrainingValueCombination = 0;
  TDateTime lastTrainingValueCombinationX = 0;
  std::array<TDateTime, 2> nextBPMERGCheck{};
  TDateTime nextCheckRunDisplay = 0;

  // ---- stop and storing ------------------------------------------------------------------
  // 0 ask before stopping, 1 stopping confirmed for this ride, 2 never ask.
  int askForStop = 0;
  // The sequence and route point a stop left in a route (-1: none); the
  // training history remembers them for the next ride.
  int storeCurSeqNr = -1, storeCurGPXZoom = -1;
  // A group member who stopped prepares the session again before the next start.
  bool redoPrepareGroupSession = false;
  // The chart's current done line runs.
  bool doneLine = false;

  // ---- the start's bookkeeping -----------------------------------------------------------
  bool checkedProfiles = false;
  bool trainingDevicesCheckYet = false;
  bool skipPlaylistCheck = false;
  bool checkPreRestart = false;
  int startAfterReconnectAll = 0;
  bool previewUsed = false;
  bool runDisplay = false;  // the active sport is "Run"
  QString sportType;        // the active sport

  // ---- what the view shows ---------------------------------------------------------------
  TRideButtons buttons;
  // Captions of the riders' watt buttons and of the quick buttons (the
  // manual changes read their steps back); the quick buttons act on
  // quickRider (rbQuick1Checked: 0, rbQuick2Checked: 1).
  std::array<TWattButtonCaptions, 2> wattButtons;
  std::array<QString, 8> quickButtons;
  std::array<int, 8> quickButtonHints{};
  int quickRider = 0;

  // A new snapshot of the position for laps, pause, resume and the journal.
  std::unique_ptr<TWorkoutInfo> getWorkoutInfo() const;
  // Both riders leave forced SIM mode; their ERG/SIM buttons hide.
  void resetForceSIMMode();
  // The training of rider (0 or 1) when it belongs to this ride, else null.
  TTraining* trainingOf(int rider) const {
    return riders[size_t(rider)].trainingSet ? riders[size_t(rider)].training.get() : nullptr;
  }
  int sequenceCount() const { return exercise ? int(exercise->sequenceList.size()) : 0; }

private:
  std::unique_ptr<TExercise> ownedExercise;
};
