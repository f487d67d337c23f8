#pragma once
// The model of a rider's value table on the ride screen: four columns (power
// or pace, cadence, heart rate, speed) of four cells (current, target, lap,
// total). The ride display paints it; the training refreshes its speed cells
// (lap and total) whenever it folds the distance ridden.

#include "model/training/training_ports.h"

#include <QString>

#include <array>
#include <atomic>

struct TRiderGridCell {
  QString textX;   // the text shown
  int value = -1;  // a number; -1 when the cell holds none
};

struct TRiderGridColumn {
  std::array<TRiderGridCell, 4> cells;
};

class TRiderGrid : public ITrainingSpeedCells {
public:
  enum TColumn { power = 0, cadence = 1, heartRate = 2, speed = 3 };
  enum TRow { current = 0, target = 1, lap = 2, total = 3 };

  std::array<TRiderGridColumn, 4> columns;
  std::atomic<bool> hasRow2Changes{false};  // the lap row must be repainted
  std::atomic<bool> hasRow3Changes{false};  // the total row must be repainted

  TRiderGridCell& cell(TColumn column, TRow row) { return columns[column].cells[row]; }

  // Writes the lap and total cells of the speed column (texts only) and
  // marks both rows for repainting.
  void showSpeed(const TTrainingSpeedUpdate& update) override;

  // km/h with one decimal, or for a rower the pace per 500 m (a swimming
  // machine per 100 m) as m:ss; empty without distance or duration.
  static QString speedCellText(const TTrainingSpeedFigures& figures, bool rower, bool swim,
                               QChar decimalSeparator);
};
