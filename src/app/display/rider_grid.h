#pragma once
// The model of a rider's values on the ride screen: four columns (power or
// pace, cadence, heart rate, speed) of four cells (current, target, lap,
// total), which quantities the rider's devices deliver, the headers, the
// gauge's scale top and the pedal balance. Sensor processing writes it on
// the Bluetooth service thread, the training refreshes its speed cells when
// it folds the distance ridden, and the ride display paints it on the main
// thread; the change flags hand over what must be repainted.
//
// Cells and texts are guarded by the grid's mutex (read them through the
// copying getters); flags and numbers are atomics.

#include "app/display/training_result.h"
#include "model/training/training_ports.h"

#include <QString>

#include <array>
#include <atomic>
#include <mutex>

struct TRiderGridCell {
  static constexpr qint64 kNoColor = -1;

  TRiderGridCell() = default;
  // The value is the text read as a whole number, else -1.
  TRiderGridCell(const QString& text, qint64 color);

  QString textX;               // the text shown; "normal-alternative" forms
  int value = -1;              // a number; -1 when the cell holds none
  qint64 color = kNoColor;     // ARGB, or kNoColor
  int value2 = 0;              // the running display's target pace
};

struct TRiderGridColumn {
  std::array<TRiderGridCell, 4> cells;
};

class TRiderGrid : public ITrainingSpeedCells {
public:
  enum TColumn { power = 0, cadence = 1, heartRate = 2, speed = 3 };
  enum TRow { current = 0, target = 1, lap = 2, total = 3 };

  // Colours of a share of the target and of the gauge view.
  static constexpr quint32 kGaugeColor = 0xFF9C23C2;
  static constexpr quint32 kWhite = 0xFFFFFFFF;
  static constexpr quint32 kLightGray = 0xFFD3D3D3;
  // The colour of p percent of the target.
  static quint32 percentColor(int percent);

  // Copies and writes of one cell (any thread).
  TRiderGridCell get(TColumn column, TRow row) const;
  void set(TColumn column, TRow row, const TRiderGridCell& cell);
  // Direct access for the owner's thread while nothing else writes (tests).
  TRiderGridCell& cell(TColumn column, TRow row) { return columns[column].cells[row]; }

  // Stores one quantity's recorded value (only while the rider is shown):
  // current and lap cells with their share-of-target colours, the total.
  // paused: the training is paused (no current colour); withColours: the
  // table or the group-session table is shown (else the gauge colour);
  // runDistance: in the running display the target cell shows this
  // distance instead of the lap.
  struct TValueOptions {
    bool paused = false;
    bool tableColours = false;
    bool lapTableColours = false;
    bool runDisplay = false;
    QString runDistance;
  };
  void setRiderGridValues(const TTrainingResult& result, TColumn column, int targetValue,
                          int lapTargetValue, const TValueOptions& options);

  // Empties the sixteen cells and marks every row and the header.
  void clearCells();
  void markAll();

  // Writes the lap and total cells of the speed column (texts only) and
  // marks both rows for repainting.
  void showSpeed(const TTrainingSpeedUpdate& update) override;

  // km/h with one decimal, or for a rower the pace per 500 m (a swimming
  // machine per 100 m) as m:ss; empty without distance or duration.
  static QString speedCellText(const TTrainingSpeedFigures& figures, bool rower, bool swim,
                               QChar decimalSeparator);

  QString wattHeader() const;
  QString wattInfo() const;
  QString speedHeader() const;
  QString riderHeader() const;
  void setHeaders(const QString& riderHeader, const QString& wattHeader,
                  const QString& speedHeader);
  void setWattInfo(const QString& wattInfo);
  // The riding rider's name (empty: none). The gauge names a rider header
  // that is a mode ("ERG", "SIM", "BPM") with it: "ERG - Anna".
  QString riderName() const;
  void setRiderName(const QString& name);
  QString gaugeName() const;

  std::atomic<bool> visible{true};
  std::atomic<bool> hasWatt{false}, hasRPM{false}, hasBPM{false}, hasSpeed{false},
      hasCoreOrSmo2{false}, hasBalance{false};
  std::atomic<bool> tableVisible{false};
  std::atomic<bool> altTextVisible{false};
  std::atomic<quint32> wattHeaderFontColor{0xFF000000};
  std::atomic<int> maxValue{0};
  std::atomic<int> balanceValue{-1};
  std::atomic<bool> hasRow0Changes{false}, hasRow1Changes{false}, hasRow2Changes{false},
      hasRow3Changes{false}, hasHeaderChanges{false}, hasSpecialChanges{false};
  // The gauge's labels are to be bound anew (the quantities changed); the
  // painter does it on the main thread.
  std::atomic<bool> rearrangeWanted{false};

private:
  mutable std::mutex mutex_;
  std::array<TRiderGridColumn, 4> columns;
  QString wattHeader_ = QStringLiteral("Watt");
  QString wattInfo_;
  QString speedHeader_ = QStringLiteral("km/h");
  QString riderHeader_;
  QString riderName_;
};
