#pragma once
// The rider's smart trainer as the ride session drives it: start, pause,
// resume and stop, power and slope targets, power matching. The device
// layer implements it with an adapter; the session only holds the port.

#include <QtGlobal>

class ITrainingTrainer {
public:
  virtual ~ITrainingTrainer() = default;

  // State the trainer's own code keeps; the session reads and sometimes
  // writes it (pause keeps the target for the resume).
  virtual qint32 currentWatt() const = 0;  // the power target last set
  virtual void setCurrentWatt(qint32 watt) = 0;
  virtual qint32 currentResistance() const = 0;  // slope in tenths of a percent
  virtual qint32 levelResistance() const = 0;    // 0..255 for level-driven trainers
  virtual void setLevelResistance(qint32 level) = 0;
  virtual qint32 pmlWatt() const = 0;  // the value sent while power matching corrects it
  virtual bool inWattMode() const = 0;
  virtual bool useLevelResistanceERG() const = 0;
  virtual bool finishedInitialisation() const = 0;
  // A treadmill (the target power is its pace).
  virtual bool isRunning() const = 0;

  virtual void start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  virtual void reset() = 0;
  virtual void setWatt(qint32 wattValue, bool setWritePossible, bool isPmlValue, bool isKeepAlive,
                       bool isForceValue, bool isForceSimMode) = 0;
  virtual void setResistance(qint32 percent10, bool setWritePossible, bool isForceSimMode) = 0;
  virtual void addWatt(qint32 wattValue, bool forceSIMMode, bool recalcLevelResistance) = 0;
  virtual void addResistance(qint32 addValue, bool forceSIMMode) = 0;
  virtual void calcLevelResistanceForWatt(qint32 watt) = 0;
  virtual void renewWatt(qint32 value, bool isPmlValue) = 0;
};
