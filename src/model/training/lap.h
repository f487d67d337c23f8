#pragma once
// One lap of a training (or one leg of a workout's plan): sums and counts of
// the accepted values, the lap averages, the leg's targets and the entries.
// The training's lock guards its laps.

#include "model/training/training_value_list.h"

#include <QtGlobal>

#include <memory>
#include <vector>

class TLap {
public:
  // A lap that starts trainingDuration ms into the training; its entry list
  // shares out distance from lastDistanceCheck on.
  TLap(qint32 lastDistanceCheck, qint64 trainingDuration);

  qint64 started = -1;  // ms since the training's start; -1 = not set
  qint64 durationNetto = 0;
  qint64 durationBrutto = 0;
  // Sums; in a plan the planned value, the count then 1 (absolute), -1
  // (percentage of maximum heart rate or FTP) or 0 (not set).
  qint64 bpm = 0;
  qint64 watt = 0;
  qint64 wattEnd = 0;  // plan: end of a ramp leg; -1 = no ramp
  qint64 rpm = 0;
  qint64 bpmCount = 0, wattCount = 0, rpmCount = 0;
  qint64 balance = 0, balanceCount = 0, core = 0, coreCount = 0, coreHSI = 0, coreHSICount = 0;
  qint64 smo2 = 0, smo2Count = 0, climb = 0, climbCount = 0;
  qint64 speedDuration = 0;  // ms covered by interval speed readings
  double distance = 0;
  qint32 distanceTarget = -1;  // metres; -1 = none
  bool wattMode = false;       // a power (ERG) leg
  // Targets of the leg; targetResistance is a slope in percent (-99 = none).
  qint32 targetBPM = 0, targetWatt = 0, targetResistance = -99;
  qint32 targetWattRamp = 0, targetWattAverage = 0, targetRPM = 0;
  // Averages kept up to date with every accepted value.
  qint32 lapBPM = 0, lapWatt = 0, lapRPM = 0, lapBalance = 0, lapCore = 0, lapCoreHSI = 0,
         lapSmo2 = 0, lapClimb = 0;
  std::unique_ptr<TTrainingValueList> trainingValueList;

  // A copy with the values and entries but no start (started -1).
  std::unique_ptr<TLap> deepCopy() const;

  // Normalized power of the lap's samples in 30-s blocks, the first block
  // from the lap's start; 0 without power samples.
  double calcNP() const;
  // Energy in kcal. A run's power fields hold its pace (s/km), which the run
  // formula takes with the rider's weight (tenths of a kilogram; 75 kg when
  // not above 0).
  int getKCAL(bool isRun = false, int weight = 0) const;
  // Energy of netMs ridden at an average power, or run at an average pace.
  static int energyKcal(qint64 netMs, double average, bool isRun, int weight);
  // Net duration at the moment the distance target was reached, taking the
  // surplus distance back sample by sample from the end.
  qint64 recalcDurationForDistanceTarget() const;

  // Highest and lowest values of the lap's samples (pause and target entries
  // left out); -1 when the lap has no such value.
  int getMaxWatt() const;
  int getMaxBPM() const;
  int getMaxRPM() const;
  int getMaxCore() const;
  int getMinCore() const;
  int getMaxCoreHSI() const;
  int getMinCoreHSI() const;
  int getMaxSmo2() const;
  int getMinSmo2() const;
  int getMaxClimb() const;
  int getMinClimb() const;
  double getMaxSpeed() const;
};

using TLapList = std::vector<std::unique_ptr<TLap>>;

// Highest and lowest values over the entries of a list.
class TValueScan {
public:
  TValueScan() = delete;
  static constexpr int kMinStart = 9999;
  // An entry with values: neither a pause nor a target entry.
  static bool isMeasured(const TTrainingValue* value);
  // Highest field value of the measured entries, not below start.
  static int maxOf(const TTrainingValueList& list, qint32 TTrainingValue::*field, int start = 0);
  // Lowers result to the lowest field value of at least `from`; false when
  // no entry had one.
  static bool minOf(const TTrainingValueList& list, qint32 TTrainingValue::*field, int from,
                    int& result);
  // The lowest field value of at least `from`; -1 when there is none.
  static int minOf(const TTrainingValueList& list, qint32 TTrainingValue::*field, int from);
  // Highest distance / seconds since the start over entries with distance.
  static double maxSpeed(const TTrainingValueList& list, double start);
};

// Normalized power in 30-s blocks of samples: each block's mean to the
// fourth power, weighted by the block's length in 30 s.
class TNormalizedPower {
public:
  explicit TNormalizedPower(qint64 firstBlockStart = 0) : blockEnd_(firstBlockStart) {}
  // Takes a sample when it counts (no pause, no target, at least 1 W).
  void addSample(const TTrainingValue& value);
  // Counts a constant power for a duration (a planned leg).
  void addConstant(double watt, qint64 durationMs);
  // Counts a planned ramp in 3-s steps, grouped ten to a block.
  void addRamp(qint64 watt, qint64 wattEnd, qint64 durationMs);
  bool hasSamples() const { return counted_; }
  // Closes the open block and returns the rounded fourth root; 0 without weight.
  double result();

private:
  void close(double weight);
  double fourth_ = 0;
  double weight_ = 0;
  double blockSum_ = 0;
  double blockCount_ = 0;
  qint64 blockEnd_;
  qint64 lastEnd_ = 0;
  bool counted_ = false;
};
