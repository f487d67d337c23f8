/*
 * A test sets the fixture's ms and calls the session, which reads the time through the training's
 * clock and acts on the fake trainer. The test then compares the trainer's command texts and state
 * fields. The clock and the session refer to other parts of the fixture, so it has to stay where
 * it was built.
 */
#pragma once
// Pieces of the run-control, target and journal tests: a trainer that
// records its commands, a clock the test moves by hand and a ride session
// over a training wired to both.

#include "../training/training_test_support.h"
#include "model/ride/ride_session.h"
#include "model/ride/training_trainer_port.h"
#include "model/training/crash_journal.h"

#include <QStringList>

#include <memory>

// A trainer that keeps its state like the device does and logs each command.
class FakeTrainer : public ITrainingTrainer {
public:
  qint32 watt = 0, resistance = 0, level = 0, pml = 0;
  bool wattMode = true, levelERG = false, initialised = true, treadmill = false;
  // Tests compare these texts literally and in order, so a change of wording or spacing below
  // breaks them.
  QStringList commands;

  qint32 currentWatt() const override { return watt; }
  void setCurrentWatt(qint32 value) override { watt = value; }
  qint32 currentResistance() const override { return resistance; }
  qint32 levelResistance() const override { return level; }
  // Leaves no command behind, so a test has to look at the level itself.
  void setLevelResistance(qint32 value) override { level = value; }
  qint32 pmlWatt() const override { return pml; }
  bool inWattMode() const override { return wattMode; }
  bool useLevelResistanceERG() const override { return levelERG; }
  bool finishedInitialisation() const override { return initialised; }
  bool isRunning() const override { return treadmill; }

  void start() override { commands << "start"; }
  void pause() override { commands << "pause"; }
  void resume() override { commands << "resume"; }
  void stop() override { commands << "stop"; }
  void reset() override { commands << "reset"; }
  // Of the flags only forceSim shows in the log, as in "setWatt 150 sim".
  void setWatt(qint32 value, bool, bool, bool, bool, bool forceSim) override {
    watt = value;
    commands << QString("setWatt %1%2").arg(value).arg(forceSim ? " sim" : "");
  }
  void setResistance(qint32 percent10, bool, bool forceSim) override {
    resistance = percent10;
    commands << QString("setResistance %1%2").arg(percent10).arg(forceSim ? " sim" : "");
  }
  // Logs the step and not the sum: -5 at 220 W logs "addWatt -5" and leaves 215.
  void addWatt(qint32 value, bool, bool) override {
    watt += value;
    commands << QString("addWatt %1").arg(value);
  }
  void addResistance(qint32 value, bool) override {
    resistance += value;
    commands << QString("addResistance %1").arg(value);
  }
  void calcLevelResistanceForWatt(qint32 value) override {
    commands << QString("calcLevel %1").arg(value);
  }
  // Only logs the request; watt and pml keep the values the test gave them.
  void renewWatt(qint32 value, bool isPml) override {
    commands << QString("renewWatt %1%2").arg(value).arg(isPml ? " pml" : "");
  }
};

// A ride session whose clock reads `ms` milliseconds after rideStart().
struct TRideFixture {
  qint64 ms = 0;
  FakeTrainer trainer;
  std::shared_ptr<TTraining> training;
  // Declared last and so destroyed first, while the training and the trainer it was given still
  // exist.
  std::unique_ptr<TRideSession> session;

  explicit TRideFixture(bool withTrainer = true) {
    training = std::make_shared<TTraining>("r1", "Rider", "", "", "", "", "Free ride", 190, 250,
                                           750, 1800, nullptr, true, nullptr);
    training->clock = [this] { return at(ms); };
    session = std::make_unique<TRideSession>(*training, withTrainer ? &trainer : nullptr);
  }
  // Looked up anew on each call, so after a lap change it gives the new lap, while a reference
  // taken earlier still means the old one.
  TLap& lap() const { return *training->currentLap; }
  TTrainingValueList& entries() const { return *training->currentLap->trainingValueList; }
};

// The rest of the leg is fixed just below zero whatever gonePlanned says; a test that needs
// another rest must set it on the result.
inline std::unique_ptr<TWorkoutInfo> positionAt(double gonePlanned, int leg = 1) {
  auto info = std::make_unique<TWorkoutInfo>();
  info->curLegNr = leg;
  info->curSeqNr = 0;
  info->curLoopNr = 0;
  info->nextLegNr = leg + 1;
  info->nextSeqNr = 0;
  info->nextLoopNr = 0;
  info->exerciseDurationGonePlanned = gonePlanned;
  info->legDurationRest = -0.2;
  return info;
}
