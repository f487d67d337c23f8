#pragma once
// Where the fields of the measurement records sit: FTMS Indoor Bike Data and
// Rower Data, Cycling Power Measurement and CSC Measurement. Each record
// starts with its flags and then carries the fields its flags announce, in a
// fixed order; the position of a field is found by walking that order.
// Positions are byte offsets from the start of the record; a field whose
// flag says it is absent has no position.

#include <QByteArray>
#include <optional>

class TFtmsRecords {
public:
  TFtmsRecords() = delete;

  enum class TBikeField {
    instantaneousSpeed, averageSpeed, instantaneousCadence, averageCadence, totalDistance,
    resistanceLevel, instantaneousPower, averagePower, expendedEnergy, heartRate
  };
  enum class TRowerField {
    strokeRate, strokeCount, averageStrokeRate, totalDistance, instantaneousPace, averagePace,
    instantaneousPower, averagePower, resistanceLevel, expendedEnergy, heartRate
  };
  enum class TPowerField { pedalPowerBalance, accumulatedTorque, wheelRevolutions, crankRevolutions, crankEventTime };

  // A rower's pace field with this value has no data.
  static constexpr int kNoPace = 0xFFFF;

  // The 16-bit flags of an FTMS or Cycling Power record; none when shorter.
  static std::optional<int> flags16(const QByteArray& data) {
    if (data.size() < 2) return std::nullopt;
    return int(quint8(data[0])) | (int(quint8(data[1])) << 8);
  }
  static std::optional<int> indoorBikePos(int flags, TBikeField field);
  static std::optional<int> rowerPos(int flags, TRowerField field);
  static std::optional<int> cyclingPowerPos(int flags, TPowerField field);
  // CSC Measurement (8-bit flags): crank revolutions and their event time.
  static std::optional<int> cscCrankPos(int flags);
};
