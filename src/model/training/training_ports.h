#pragma once
// What the training record needs of the device layer, as small interfaces
// that the device objects (or adapters of them) implement.

#include "foundation/date_time.h"

#include <QString>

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
