#pragma once
// TFitnessMachineSpeed: the speed samples of a power device object: a
// treadmill's from the belt speed of its Treadmill Data (with its
// inclination and heart rate), a rower's from the pace of its Rower Data,
// and a bike's from its power through the speed model (virtual speed).
//
// It keeps the sample clock and the rower's pace window for one
// TBluetoothLEPower, whose configuration (useFitnessMachine, isRower,
// speedFix, speedCalculator) and record readers it uses. The parsers run on
// the Bluetooth service thread one record at a time; the training record
// also moves the sample clock, which is therefore atomic.
//
// A returned sample belongs to the caller. No parser reads past a record.

#include "devices/bluetooth_le_power.h"
#include "model/speed/my_speed_calculator.h"
#include "foundation/date_time.h"

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

class TFitnessMachineSpeed {
public:
  explicit TFitnessMachineSpeed(TBluetoothLEPower& power) : power_(power) {}

  // Treadmill Data inclination in %, signed; none without the field.
  std::optional<double> climbForTreadmill(const QByteArray& data);
  // The same with -1 for "none", for callers that take one number.
  float getClimbForTreadmill(const QByteArray& data);
  // Heart rate of Treadmill Data, or -1.
  int getBPMForTreadmill(const QByteArray& data);
  std::unique_ptr<TMySpeed> getSpeedForTreadmill(TDateTime newDate, const QByteArray& data);
  std::unique_ptr<TMySpeed> getSpeedForRower(TDateTime newDate, const QByteArray& data);
  // Virtual speed of a bike from power P (W) and cadence.
  std::unique_ptr<TMySpeed> getSpeedForWattRPM(TDateTime newDate, int P, int rpm);

  // Time of the last sample; 0 = none yet (the next record starts the clock).
  std::atomic<TDateTime> lastSpeedTimeExt{0};

  // Rower state, readable for the display and tests.
  double lastDistanceSumRower = 0;  // total distance of the last record, m
  int lastDistanceRower10 = 0;      // m in the pace period or window
  qint64 lastMillisRower10 = 0;     // ms of the pace period or window

private:
  std::unique_ptr<TMySpeed> rowerSample(TDateTime newDate, const QByteArray& data, int flags);
  void addToWindow(int distance, int millis);
  void logError(const QString& prefix, const std::exception& e);
  bool logDue(std::atomic<TDateTime>& nextLog) const;

  TBluetoothLEPower& power_;
  // The window of the rower without pace: m and ms of each sample.
  std::deque<std::pair<int, int>> window_;
};
