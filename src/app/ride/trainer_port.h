/*
 * Adapts one TBluetoothLETrainer to two interfaces, ITrainingTrainer and IRideKeepAlive, by
 * forwarding to the trainer it refers to. The port holds no values of its own: getters read the
 * trainer's fields at the moment of the call, and the two field setters write those same fields,
 * so other holders of the trainer see the change. deviceFacts stands apart from the class and
 * takes a plain device pointer, which may be null.
 */
#pragma once
// The rider's Bluetooth LE trainer as the ride session drives it: the
// session's trainer port over a TBluetoothLETrainer. The trainer's commands
// go through the Bluetooth queue and return at once.

#include "app/connections/keep_alive_training.h"
#include "app/ride/ride_ports.h"
#include "devices/bluetooth_le_trainer.h"
#include "model/ride/training_trainer_port.h"

// What the start reads of a connected device (none: nothing exists).
TRideDeviceFacts deviceFacts(const TMyBluetoothLE* device);

class TBluetoothLETrainerPort : public ITrainingTrainer, public IRideKeepAlive {
public:
  // Only a reference is kept, so the trainer must outlive the port.
  explicit TBluetoothLETrainerPort(TBluetoothLETrainer& trainer) : trainer(trainer) {}

  int currentWatt() const override { return trainer.currentWatt; }
  // Writes the field and nothing more, while setWatt below calls the trainer's own method.
  void setCurrentWatt(qint32 watt) override { trainer.currentWatt = watt; }
  int currentResistance() const override { return trainer.currentResistance; }
  qint32 levelResistance() const override { return trainer.levelResistance; }
  void setLevelResistance(qint32 level) override { trainer.levelResistance = level; }
  qint32 pmlWatt() const override { return trainer.pmlWatt; }
  bool inWattMode() const override { return trainer.inWattMode; }
  bool useLevelResistanceERG() const override { return trainer.useLevelResistanceERG; }
  bool finishedInitialisation() const override { return trainer.finishedInitialisation; }
  TDateTime lastKeepAlive() const override { return trainer.lastKeepAlive; }
  bool wahoo() const override { return trainer.provider == TProvider::WAHOO; }
  bool lastWasForceValue() const override { return trainer.lastWasForceValue; }
  void keepAlive(const TTraining& training, int watt, int resistance10, bool plusOne,
                 bool forceSIM) override;
  // Running means the kind of device here: the answer is the isTreadmill flag, not whether start()
  // was called.
  bool isRunning() const override { return trainer.isTreadmill; }

  void start() override { trainer.start(); }
  void pause() override { trainer.pause(); }
  void resume() override { trainer.resume(); }
  void stop() override { trainer.stop(); }
  void reset() override { trainer.reset(); }
  void setWatt(qint32 wattValue, bool setWritePossible, bool isPmlValue, bool isKeepAlive,
               bool isForceValue, bool isForceSimMode) override {
    trainer.setWatt(wattValue, setWritePossible, isPmlValue, isKeepAlive, isForceValue, isForceSimMode);
  }
  // The value is handed on unscaled, in the unit the trainer's setResistance takes.
  void setResistance(qint32 percent10, bool setWritePossible, bool isForceSimMode) override {
    trainer.setResistance(percent10, setWritePossible, isForceSimMode);
  }
  void addWatt(qint32 wattValue, bool forceSIMMode, bool recalcLevelResistance) override {
    trainer.addWatt(wattValue, forceSIMMode, recalcLevelResistance);
  }
  void addResistance(qint32 addValue, bool forceSIMMode) override {
    trainer.addResistance(addValue, forceSIMMode);
  }
  void calcLevelResistanceForWatt(qint32 watt) override { trainer.calcLevelResistanceForWatt(watt); }
  void renewWatt(qint32 value, bool isPmlValue) override { trainer.renewWatt(value, isPmlValue); }

private:
  TBluetoothLETrainer& trainer;
};
