#include "app/ride/trainer_port.h"

#include "model/training/training.h"

TRideDeviceFacts deviceFacts(const TMyBluetoothLE* device) {
  TRideDeviceFacts f;
  if (!device) return f;
  f.exists = true;
  f.initialised = device->finishedInitialisation;
  f.identifier = device->getIdentifier();
  return f;
}

void TBluetoothLETrainerPort::keepAlive(const TTraining& training, int watt, int resistance10,
                                        bool plusOne, bool forceSIM) {
  const TKeepAliveTraining state(training);
  trainer.keepAlive(&state, watt, resistance10, plusOne, forceSIM);
}

bool TKeepAliveTraining::isStarted() const {
  TTrainingGuard guard(training.mutex());
  return training.isStarted;
}

bool TKeepAliveTraining::isPause() const {
  TTrainingGuard guard(training.mutex());
  return training.isPause;
}

bool TKeepAliveTraining::isStopped() const {
  TTrainingGuard guard(training.mutex());
  return training.isStopped;
}
