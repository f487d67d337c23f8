#pragma once
// The training as a trainer's keep-alive asks it, under the training's lock:
// the ride clock and the connection thread both keep trainers alive.

#include "devices/bluetooth_le_trainer.h"

class TTraining;

class TKeepAliveTraining : public IKeepAliveTraining {
public:
  explicit TKeepAliveTraining(const TTraining& training) : training(training) {}
  bool isStarted() const override;
  bool isPause() const override;
  bool isStopped() const override;

private:
  const TTraining& training;
};
