#pragma once
// Pure decoders of the vendor sensors and remotes of a cadence slot: Moxy
// and Train.Red muscle oxygen, CORE body temperature, Shimano Di2 gear
// reports and D-Fly buttons, click remotes. Like the record decoders they
// read bytes and a small per-connection state, give a value or none, never
// read past a record, log nothing and take times as arguments.

#include "foundation/date_time.h"

#include <QByteArray>
#include <optional>

// Train.Red: muscle oxygen saturation in 0.01 % (a float of 0..100 %).
std::optional<int> decodeTrainRedMuscleOxygen(const QByteArray& data);
// Moxy: muscle oxygen saturation in 0.01 % (sent in 0.1 %).
std::optional<int> decodeMoxyMuscleOxygen(const QByteArray& data);

// CORE: core temperature in 0.01 °C (sent in °C or, with flag bit 3, in
// 0.01 °F; above 49.99 °C is no reading) and heat-strain index in tenths.
struct TCoreReading {
  std::optional<int> temperature;
  std::optional<int> heatStrain;
};
TCoreReading decodeCore(const QByteArray& data);

// Shimano Di2 gear report: positions and counts of front and rear
// derailleur and their pattern codes (0xFFFF: no pattern).
struct TShimanoGearReport {
  int front = 0, frontCount = 0, rear = 0, rearCount = 0;
  int frontPattern = 0, rearPattern = 0;
};
inline constexpr int kShimanoNoPattern = 65535;
struct TShimanoGearState {
  int lastFdPos = -1;
  int lastRdPos = -1;
};
// None for a record that is no gear report, and for unchanged positions
// unless ignoreLast.
std::optional<TShimanoGearReport> decodeShimanoGear(const QByteArray& data, TShimanoGearState& state,
                                                    bool ignoreLast);

// Button counters of D-Fly buttons and click remotes.
struct TButtonState {
  int lastTickLeft = 0;
  int lastTickRight = 0;
  TDateTime lastClick = 0;
};
// D-Fly: 1 left button, 2 right button; none without a press. A press of
// both in one record counts as the left one.
std::optional<int> decodeShimanoAction(const QByteArray& data, TButtonState& state);

// Click remotes: 1 down, 2 up, 0 no action.
inline constexpr int kClickDown = 1;
inline constexpr int kClickUp = 2;
inline constexpr int kLongClickSize = 11;
inline constexpr qint64 kClickDebounceMs = 300;
// The short form: a button code (1 up, 4 down), swapped when switchGear.
int decodeClickShortForm(const QByteArray& data, bool switchGear);
// The long form: two counters; a record within 300 ms of the last counted
// one is a bounce, whose counters are taken over so it never counts later.
struct TClickResult {
  int button = 0;
  bool bounce = false;
  qint64 sinceLastMs = 0;
};
TClickResult decodeClickLongForm(const QByteArray& data, TButtonState& state, TDateTime date);
