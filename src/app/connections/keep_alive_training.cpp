/*
 * Each query holds the training's mutex for its one read, so two answers in a row may come from
 * different moments.
 */
#include "app/connections/keep_alive_training.h"

#include "model/training/training.h"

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
