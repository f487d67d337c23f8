#pragma once
// What the recording operations of a training return to the ride display.

#include <QString>

struct TTrainingResult {
  TTrainingResult(int current = 0, int lap = 0) : curValueInt(current), lapValueInt(lap) {}

  int curValueInt = 0;
  int lapValueInt = 0;
  QString curValue;    // empty when not set
  QString lapValue;
  QString totalValue;
};
