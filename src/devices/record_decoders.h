#pragma once
// Pure decoders of the measurement records of cycling and fitness-machine
// devices: Cycling Power Measurement, CSC Measurement, FTMS Indoor Bike
// Data, Rower Data and Treadmill Data, and Heart Rate Measurement.
//
// Each decoder reads bytes (and, where a value depends on earlier records,
// a small state struct that one connection keeps) and gives a value or
// none. None means the record does not carry the value, or carries it in a
// form that is no reading (out of range, "no data" marker, a first event
// with nothing to measure it against). No decoder reads past a record, logs
// or looks at a clock: times come in as arguments.

#include "model/speed/my_speed_calculator.h"
#include "foundation/date_time.h"

#include <QByteArray>
#include <optional>

// ------------------------------------------------------------ limits

inline constexpr int kMaxRecordWatt = 10000;
inline constexpr int kMaxCrankCadence = 300;  // Cycling Power and CSC
inline constexpr int kMaxFtmsHeartRate = 250;

// ------------------------------------------------- Cycling Power, FTMS

// Cycling Power Measurement: instantaneous power (W).
std::optional<int> decodeCyclingPowerWatt(const QByteArray& data);
// Cycling Power Measurement: pedal power balance (raw byte).
std::optional<int> decodeCyclingPowerBalance(const QByteArray& data);
// Indoor Bike Data: instantaneous power (W), cadence (rpm, from 0.5 rpm),
// heart rate (bpm).
std::optional<int> decodeIndoorBikeWatt(const QByteArray& data);
std::optional<int> decodeIndoorBikeCadence(const QByteArray& data);
std::optional<int> decodeIndoorBikeHeartRate(const QByteArray& data);
// Rower Data: instantaneous power (W) and stroke rate (spm, from 0.5 spm),
// both none while the pace says "no data" (0xFFFF); total distance (m),
// instantaneous pace (s per 500 m), heart rate (bpm).
std::optional<int> decodeRowerWatt(const QByteArray& data);
std::optional<int> decodeRowerStrokeRate(const QByteArray& data);
std::optional<int> decodeRowerTotalDistance(const QByteArray& data);
std::optional<int> decodeRowerPace(const QByteArray& data);
std::optional<int> decodeRowerHeartRate(const QByteArray& data);
// Treadmill Data: belt speed (km/h), total distance (m), inclination (%,
// signed), heart rate (bpm).
std::optional<double> decodeTreadmillSpeed(const QByteArray& data);
std::optional<int> decodeTreadmillTotalDistance(const QByteArray& data);
std::optional<double> decodeTreadmillInclination(const QByteArray& data);
std::optional<int> decodeTreadmillHeartRate(const QByteArray& data);
// Byte position of a Treadmill Data field; none when absent.
enum class TTreadmillField { speed, averageSpeed, distance, inclination, elevation, pace, averagePace, energy, heartRate };
std::optional<int> treadmillFieldPos(const QByteArray& data, TTreadmillField field);

// FTMS Supported Power, Speed, Resistance Level and Inclination Range:
// minimum, maximum (signed for all but speed) and minimum increment, each
// 16 bits. None when shorter than the values asked for.
struct TFtmsRange {
  int minimum = 0;
  int maximum = 0;
  int increment = 0;  // 0 when not asked for and absent
};
std::optional<TFtmsRange> decodeFtmsRange(const QByteArray& data, bool isSigned, bool needIncrement);

// A rower that stands still keeps sending its last distance with a pace:
// the state of one such check (power and cadence keep one each).
struct TRowerMotionState {
  int lastDistance = 0;
  TDateTime lastTime = 0;
};
// True when the distance has not moved for longer than one metre takes at
// the record's pace (plus 500 ms); otherwise remembers distance and time.
bool rowerStandsStill(const QByteArray& data, TDateTime dataTime, TRowerMotionState& state);

// ------------------------------------------------------ crank events

// The crank events of one connection, Cycling Power or CSC.
struct TCrankState {
  int rpmFlag = -1;          // byte position of the last record's crank event time
  int lastRPMCrank = 0;      // cumulative revolutions of the last new event
  int lastRPMTime = -1;      // its event time (1/1024 s); -1: none yet
  int lastResultRPM = 0;     // the cadence last computed; -1 after a first event
  int lastResultRPMCount = 0;  // records in a row without a new event
  TDateTime lastRPMDataTime = 0;  // arrival of the last new event
  int lastComputed = 0;  // of the last new event, before the glitch check (for log lines)
};
// A crank that stops sends its last event again: the cadence is repeated
// for 4 records (and, where decayByTime, for up to 3 s), then 0.
inline constexpr int kCrankRepeats = 4;
inline constexpr qint64 kCrankHoldMs = 3000;

// Cadence (rpm) from a Cycling Power Measurement's crank data; a BKOOL
// trainer puts its counters at fixed places and counts in 1/2.4 minute.
// None without crank data, for the first event, and above 300 rpm.
std::optional<int> decodeCyclingPowerCadence(const QByteArray& data, TCrankState& state, TDateTime dataTime,
                                             bool bkool);
// True when the record carries Cycling Power crank data.
bool hasCyclingPowerCrankData(const QByteArray& data, bool bkool);
// Cadence from a CSC Measurement read by a power device: the first event
// and a glitch above 300 rpm give none; a repeated event repeats 4 times.
std::optional<int> decodeCscPowerCadence(const QByteArray& data, TCrankState& state);
bool hasCscCrankData(const QByteArray& data);
// Cadence of a CSC sensor in a cadence slot: the first event is the base
// (and answers like a repeated one); a glitch above 300 rpm gives none.
std::optional<int> decodeCscSensorCadence(const QByteArray& data, TCrankState& state, TDateTime now);
bool hasCscSensorCrankData(const QByteArray& data);

// ------------------------------------------------------- wheel events

struct TWheelState {
  int wheelFlag = -1;      // position of the wheel event time once known
  int lastWheelTime = -1;  // wheel event time (1/1024 s); -1: none yet
  qint64 lastWheelRevolution = 0;
  std::optional<TMySpeed> lastResultSpeed;  // handed out once on a repeated event
};
// Speed sample of one CSC Measurement with wheel data and a wheel of
// circumference wheel (m). The first event gives an empty sample; a
// repeated event gives the last speed once without distance, then
// standstill samples; none without wheel data (or after a repeat that had
// no speed to hand out).
std::optional<TMySpeed> decodeCscSpeed(const QByteArray& data, TWheelState& state, double wheel);

// --------------------------------------------------------- heart rate

// Skin contact as a Heart Rate Measurement reports it.
enum class TSensorContactStatus { NonSupported, NonDetected, Detected };

// The decoded flags byte of one Heart Rate Measurement.
struct TBLEFlags {
  TSensorContactStatus SensorContactStatus = TSensorContactStatus::NonSupported;
  bool EnergyExpended = false;
  bool RRInterval = false;
};
TBLEFlags decodeHeartRateFlags(quint8 flags);
inline bool heartRateIs16Bit(quint8 flags) { return (flags & 0x01) != 0; }
// The heart rate field as sent (8 or 16 bits as the flags say).
std::optional<int> heartRateField(const QByteArray& data);
// Heart rate (bpm) of a Heart Rate Measurement: 8-bit values count from 20
// to 300; 16-bit values up to 300 unless the contact bits say no contact.
std::optional<int> decodeHeartRate(const QByteArray& data);
