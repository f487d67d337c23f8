#pragma once
// Connecting the wanted devices before a ride starts. The listing names
// every device the active riders want (ticked slots that remember one)
// that is not ready yet; the start check asks "Should I connect first the
// following device(s)?" with it (question 1), and Yes holds Play back, runs
// Reconnect All (or takes over a running pre-search) and lets the end of
// that run start the ride: finishConnectionsReconnect moves
// startAfterReconnectAll from 1 to 2 and the worker's row 47 starts the
// ride. A treadmill in the running display is first asked to be started
// (question 110). The same listing without a question tells the pre-search
// whether it is worth starting.
//
// Main thread only.

#include "app/connections/reconnect_core.h"

#include <QString>
#include <QStringList>

#include <functional>

class TAnswerRouter;
class TRiderDisplayWorker;

// The ride's and the race event's side; empty members answer "no" or do
// nothing.
struct TConnectFirstHooks {
  // The running display (a treadmill run) is on.
  std::function<bool()> runDisplay;
  std::function<bool()> phoneMode;
  // The loaded workout follows a route.
  std::function<bool()> workoutHasRouteParts;
  // The race event's code (empty: no race event), whether this station
  // organises it and whether its role has a lane in the next run.
  std::function<QString()> eventRaceCode;
  std::function<bool()> eventOrganizer;
  std::function<bool()> eventLaneActive;
  // Play (btPlay, rPlay) disabled while the start waits.
  std::function<void()> holdPlay;
  // btPlayClickInner with btPlay.
  std::function<void()> startRide;
  // The Training tab is the active tab, and its click.
  std::function<bool()> trainingsTabActive;
  std::function<void()> tiTrainingsClick;
};

class TConnectFirst {
public:
  explicit TConnectFirst(TReconnectCore& core);

  // The wanted devices that are not ready as "TYPE name" entries, each
  // device once; a Shimano shifter adds an empty line and its hint.
  // trainerConfigured: a ticked trainer slot remembers a device.
  QStringList listDevicesToConnectFirst(bool onlyCheck, bool* trainerConfigured = nullptr) const;
  // True when something is to be connected first (or the treadmill
  // information was posted); with onlyCheck false the question is posted.
  bool checkDevicesToConnectFirst(bool onlyCheck);
  // Holds the start back and connects everything wanted.
  void connectAllDevicesFirst();
  // The end of a connect run: a waiting start may go (1 -> 2).
  void connectRunFinished();

  // The answers of questions 1 and 110; row 47 starts the waiting ride.
  void registerAnswers(TAnswerRouter& router);
  void registerRows(TRiderDisplayWorker& worker);
  // Row 47.
  void startWaitingRide();

  // The ride's startAfterReconnectAll (0 none, 1 waiting for the connect
  // run, 2 the run ended); setStartField points it at the ride's field
  // (null: a field of its own).
  int* startAfterReconnectAll = &ownStartAfter_;
  void setStartField(int* field) { startAfterReconnectAll = field ? field : &ownStartAfter_; }
  TConnectFirstHooks hooks;

private:
  QString treadmillText() const;

  TReconnectCore& c_;
  int ownStartAfter_ = 0;
};
