#pragma once
// What the recording operations of a training return to the ride display.

#include <QString>

struct TTrainingResult {
  int curValueInt = 0;
  int lapValueInt = 0;
  QString curValue;    // empty when not set
  QString lapValue;
  QString totalValue;
};
