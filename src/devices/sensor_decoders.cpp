/*
 * Decodes muscle oxygen, core temperature, gear reports and button presses from the fixed byte
 * layouts of several sensors and remotes. The oxygen and temperature decoders depend on the
 * current record alone. Gear and button decoding compares it with the last positions or counters
 * in the caller's state, so that a repeated record is not reported as a new change.
 */
#include "devices/sensor_decoders.h"

#include "devices/ble_bytes.h"
#include "devices/driver_clock.h"
#include "foundation/integer_utils.h"

#include <cmath>

namespace {
constexpr int kMaxCoreTemperature = 4999;  // 0.01 °C
constexpr double kMaxSmO2Percent = 100;
constexpr int kGearReportSize = 17;

}  // namespace

std::optional<int> decodeTrainRedMuscleOxygen(const QByteArray& data) {
  // A saturation that is no number or outside 0..100 % is no reading.
  const auto v = TBleBytes::float32(data, 0);
  // NaN makes both range comparisons false, so it needs the separate isfinite test.
  if (!v || !std::isfinite(*v) || *v < 0 || *v > kMaxSmO2Percent) return std::nullopt;
  return TIntegerUtils::roundEven(*v * 100.0);
}

std::optional<int> decodeMoxyMuscleOxygen(const QByteArray& data) {
  const auto tenths = TBleBytes::u16(data, 2);
  if (!tenths) return std::nullopt;
  return *tenths * 10;
}

TCoreReading decodeCore(const QByteArray& data) {
  TCoreReading r;
  const int flags = TBleBytes::u8(data, 0).value_or(0);
  // With bit 3 set, a raw 9860 (98.60 °F) becomes 6660 / 1.8 = 3700, or 37.00 °C. A temperature
  // above the limit is left out while heat strain is still read.
  if (const auto raw = TBleBytes::u16(data, 1)) {
    // Bit 3: hundredths of a degree Fahrenheit.
    const int t = (flags & 0x08) ? TIntegerUtils::roundEven((*raw - 3200) / 1.8) : *raw;
    if (t <= kMaxCoreTemperature) r.temperature = t;
  }
  if (flags & 0x20) r.heatStrain = TBleBytes::u8(data, 9);
  return r;
}

std::optional<TShimanoGearReport> decodeShimanoGear(const QByteArray& data, TShimanoGearState& state,
                                                    bool ignoreLast) {
  // The size check covers the last pattern at bytes 15 and 16, so the reads below can be
  // dereferenced.
  if (data.size() < kGearReportSize || data[0] != 0) return std::nullopt;
  TShimanoGearReport g;
  g.front = quint8(data[3]);
  g.frontCount = quint8(data[4]);
  g.rear = quint8(data[5]);
  g.rearCount = quint8(data[6]);
  g.frontPattern = *TBleBytes::u16(data, 13);
  g.rearPattern = *TBleBytes::u16(data, 15);
  // Only positions are compared; a change in counts or patterns alone gives none.
  if (!ignoreLast && g.front == state.lastFdPos && g.rear == state.lastRdPos) return std::nullopt;
  state.lastFdPos = g.front;
  state.lastRdPos = g.rear;
  return g;
}

std::optional<int> decodeShimanoAction(const QByteArray& data, TButtonState& state) {
  if (data.size() < 3) return std::nullopt;
  const int left = quint8(data[1]), right = quint8(data[2]);
  // Testing for inequality keeps a counter that wraps from 255 to 0 a press.
  const int result = left != state.lastTickLeft ? 1 : right != state.lastTickRight ? 2 : -1;
  state.lastTickLeft = left;
  state.lastTickRight = right;
  if (result < 0) return std::nullopt;
  return result;
}

int decodeClickShortForm(const QByteArray& data, bool switchGear) {
  const int code = data.isEmpty() ? -1 : quint8(data[0]);
  if (code == 1) return switchGear ? kClickDown : kClickUp;
  if (code == 4) return switchGear ? kClickUp : kClickDown;
  return 0;
}

TClickResult decodeClickLongForm(const QByteArray& data, TButtonState& state, TDateTime date) {
  TClickResult r;
  if (data.size() < kLongClickSize) return r;
  const int up = quint8(data[8]), down = quint8(data[9]);
  r.sinceLastMs = TDriverClock::msBetween(state.lastClick, date);
  if (r.sinceLastMs <= kClickDebounceMs) {
    state.lastTickLeft = up;
    state.lastTickRight = down;
    r.bounce = true;
    return r;
  }
  // Each record that gets past the window restarts it, even with unchanged counters; a bounce does
  // not.
  state.lastClick = date;
  if (up != state.lastTickLeft) r.button = kClickUp;
  else if (down != state.lastTickRight) r.button = kClickDown;
  // Both counters are taken over, so if both changed, up is reported and down is not made up for
  // later.
  if (r.button) {
    state.lastTickLeft = up;
    state.lastTickRight = down;
  }
  return r;
}
