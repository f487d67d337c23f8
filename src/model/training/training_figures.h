#pragma once
// What recording a sensor value leaves for the ride display: numbers only
// (the display makes its texts from them).

#include <QtGlobal>

struct TTrainingFigures {
  // plain: numbers; share: numbers with their share of reference; pace:
  // m:ss per kilometre (a run's speed).
  enum class TKind { plain, share, pace };

  TTrainingFigures(int current = 0, int lap = 0) : curValueInt(current), lapValueInt(lap) {}

  int curValueInt = 0;  // the value (power: the mean of the current-power window)
  int lapValueInt = 0;  // the lap average
  // Without a current lap nothing was recorded: there is nothing to show.
  bool recorded = false;
  TKind kind = TKind::plain;
  int reference = 0;  // maximum heart rate or FTP, for share
  bool hasLap = false;  // the lap has values of this quantity
  qint64 totalSum = 0, totalCount = 0;  // the training's values of it
  int climb = -1;  // pace: the incline in percent
};
