#pragma once
// What the training record needs of the device layer, as small interfaces
// that the device objects (or adapters of them) implement.

#include "foundation/date_time.h"

#include <QChar>
#include <QString>

#include <optional>

// The rider's power sensor or fitness machine as the training reads it.
class ITrainingPowerDevice {
public:
  virtual ~ITrainingPowerDevice() = default;
  // Time of the device's last speed sample; 0 = none yet.
  virtual TDateTime lastSpeedTimeExt() const = 0;
  virtual void setLastSpeedTimeExt(TDateTime time) = 0;
  // The fitness machine sends rower data; isSwim marks a swimming machine.
  virtual bool isRower() const = 0;
  virtual bool isSwim() const = 0;
};

// The kinds of device a training names.
enum class TTrainingDeviceKind { heartbeat, power, rpm, trainer };

// The known-device list as the training's device line reads it.
class ITrainingDeviceList {
public:
  virtual ~ITrainingDeviceList() = default;
  virtual bool isEmpty() const = 0;
  // The description of the device of that kind and identifier; empty when
  // the device is unknown or has none.
  virtual QString getDeviceDescription(TTrainingDeviceKind kind, const QString& id) const = 0;
};

// The distance and durations that a speed or pace figure is made from.
struct TTrainingSpeedFigures {
  double distance = 0;  // m
  qint64 speedDuration = 0;  // ms with speed readings
  qint64 durationNetto = 0;  // ms without pauses
};

// What the training has after folding its pending distance: the current
// lap's and the whole ride's figures and how the machine wants them shown.
struct TTrainingSpeedUpdate {
  std::optional<TTrainingSpeedFigures> lap;  // none without a current lap
  TTrainingSpeedFigures total;
  bool rower = false;  // a pace per 500 m instead of a speed
  bool swim = false;   // a pace per 100 m
  QChar decimalSeparator = QLatin1Char('.');
};

// The rider's speed cells on the ride screen, refreshed after every fold of
// the pending distance (under the training's lock, on the thread that folds).
class ITrainingSpeedCells {
public:
  virtual ~ITrainingSpeedCells() = default;
  virtual void showSpeed(const TTrainingSpeedUpdate& update) = 0;
};
