/*
 * Gathers the facts a ride start needs of a device and passes a training to the trainer's
 * keep-alive.
 */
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
  // The trainer gets the address of a local that ends with this call.
  trainer.keepAlive(&state, watt, resistance10, plusOne, forceSIM);
}
