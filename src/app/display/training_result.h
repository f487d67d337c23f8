#pragma once
// The texts of a recorded value as the ride display shows them: the value,
// the lap average and the training's average, made from the figures the
// training returns (TTraining::addBPM, addWatt, ...).

#include "model/training/training_figures.h"

#include <QString>

struct TTrainingResult {
  TTrainingResult(int current = 0, int lap = 0) : curValueInt(current), lapValueInt(lap) {}
  // "152-80٪" with a reference, "152" without, "5:00 Ʌ2%" for a run.
  TTrainingResult(const TTrainingFigures& figures);  // NOLINT: the texts of the figures

  int curValueInt = 0;
  int lapValueInt = 0;
  QString curValue;    // empty when not set
  QString lapValue;
  QString totalValue;
};
