#pragma once
// The end of a ride, three ways: the rider presses Stop (after more than
// 10 s of riding he is asked whether to stop or only pause), the ride
// clock reaches the workout's end (finishExercise), or the program shuts
// down or a race ends (storeRunningTrainings). Stop and finish stop the
// riders' trainings, give the buttons back, write the group-session rows
// and hand the trainings to the training history's save panel; shutdown
// and race end write the training files directly. Main thread only.

#include "app/ride/ride_pause.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_start.h"
#include "app/shell/answer_router.h"

#include <QDateTime>

#include <functional>

class TRideStop {
public:
  struct TPorts {
    TRideState& state;
    TRideSettings& settings;
    TToolTimerState& timer;
    TRidePosts& posts;
    IRideView& view;
    IRideDevices& devices;
    IRideGroup& group;
    IRideMedia& media;
    IRideHistory& history;
    TRideStart& start;
    TRidePause& pause;
    std::function<qint64()> nowMs;  // epoch ms
    std::function<void(bool keepAwake)> changeIdleMode;
    // "Stop (never ask again)": "AskForStop" 2, the settings box unticked,
    // the configuration saved.
    std::function<void()> neverAskForStop;
    // The remembered route ride ("GPXWorkout" …) when one is; forgetting it
    // clears the keys and saves the configuration.
    std::function<bool()> rememberedGpxWorkout;
    std::function<void()> forgetGpxWorkout;
    // The start picture ("StartPicture", resolved); empty: the program's own.
    std::function<QString()> startPicture;
    // A free training is kept as a workout or dropped for a fresh one.
    std::function<void()> stopFreeTraining = {};
  };
  explicit TRideStop(TPorts ports) : p(std::move(ports)) {}

  void btStopClick(const TControlId& sender) { btStopClickX(sender); }
  void btStopClickX(const TControlId& sender);
  // The workout's end, called by the ride clock.
  void finishExercise();
  // Stops (stopFirst) and stores the running trainings as files (store);
  // a training of 10,000 ms or less, or any with store false, only loses
  // its journal. raceFinished: also a stopped training, which is then shown.
  void storeRunningTrainings(bool store, bool stopFirst, bool raceFinished);

  // A rider's training runs (started, not stopped).
  bool trainingRunning() const;
  // A rider's training of 10,000 ms or less exists.
  bool shortTrainingExists() const;

  // The answers to question 100 (stop or only pause).
  void registerAnswers(TAnswerRouter& router);

  // The training file of a rider stored directly: the folder, the rider's
  // and the workout's names made file-safe, the minute of now, "-" between
  // them ("Anna-20240305_0709-Sweet_Spot-Training.sptt"); a name whose
  // training, TCX or FIT file exists gets "_2", "_3" …
  static QString trainingFileName(const QString& folder, const QString& riderName,
                                  const QString& workout, const QDateTime& now);
  static constexpr qint64 kLongEnoughMs = 10000;

private:
  bool eventRace() const { return p.group.eventRace(); }
  void withdrawGroupReadiness();
  void cancelReconnectAll();
  void stopRunningRide(const TControlId& sender);
  void stopTrainings();
  void showStartPicture(int& step);
  void groupStopRows(double groupDuration);
  void finishGroupRows(double hostDuration, double memberDuration);
  void storeTraining(int rider, bool raceFinished);

  TPorts p;
};
