/*
 * Turns a rider's mode into the texts and hint numbers of the watt and quick buttons. captionMode
 * condenses the ride state into a few flags, the table functions map these flags to captions
 * without touching the state, and the two update functions write the results back. Several flags
 * can be set at once, so the order of the tests decides: a route wins over forced SIM, and that
 * over the sport and the unit.
 */
#include "app/ride/ride_captions.h"

#include "foundation/main_thread.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"

namespace {

constexpr int kDecreaseSlope = 7016, kIncreaseSlope = 7015, kIncreaseSpeed = 7511,
              kDecreaseResistance = 7014, kIncreaseResistance = 7013;

TWattButtonCaptions captions(const QString& step, const QString& unit, const QString& small,
                             int minusHint, int plusHint) {
  TWattButtonCaptions c;
  c.minus = "-" + step + unit;
  c.plus = "+" + step + unit;
  // The order is that of TWattImage: double up, up, down, double down. For step 10, small step 1
  // and watts this gives "+10 W", "+1 W", "-1 W", "-10 W".
  c.imageHints = {"+" + step + unit, "+" + small + unit, "-" + small + unit, "-" + step + unit};
  c.minusHint = minusHint;
  c.plusHint = plusHint;
  return c;
}

}  // namespace

TWattButtonCaptions wattButtonCaptions(const TCaptionMode& m) {
  if (m.route) return captions("10", " %", "1", kDecreaseSlope, kIncreaseSlope);
  if (m.forcedSim) return captions("3", "% Ʌ", "1", kDecreaseSlope, kIncreaseSlope);
  if (m.run && !m.inPercent) return captions("0.5", "km/h", "0.1", kIncreaseSpeed, kIncreaseSpeed);
  if (m.run) return captions("3", " %", "1", kIncreaseSpeed, kIncreaseSpeed);
  if (!m.inPercent) return captions("10", " W", "1", kDecreaseResistance, kIncreaseResistance);
  return captions("10", " %", "1", kDecreaseResistance, kIncreaseResistance);
}

std::array<QString, 8> quickButtonCaptions(const TCaptionMode& m) {
  // Percent is tested before running, so a runner who adjusts in percent gets these captions and
  // not the km/h ones below.
  if (m.route || (m.inPercent && !m.forcedSim))
    return {"-1 %", "+1 %", "-5 %", "+5 %", "-10 %", "+10 %", "-20 %", "+20 %"};
  if (m.forcedSim)
    return {"-1% Ʌ", "+1% Ʌ", "-2% Ʌ", "+2% Ʌ", "-3% Ʌ", "+3% Ʌ", "-5% Ʌ", "+5% Ʌ"};
  if (m.run)  // the first pair is asymmetric as the buttons have always been
    return {"-0.1km/h", "+0.5km/h", "-1.0km/h", "+1.0km/h",
            "-3.0km/h", "+3.0km/h", "-5.0km/h", "+5.0km/h"};
  return {"-1 W", "+1 W", "-10 W", "+10 W", "-25 W", "+25 W", "-50 W", "+50 W"};
}

std::array<int, 8> quickButtonHints(const TCaptionMode& m) {
  std::array<int, 8> hints{};
  const bool slope = m.route || m.forcedSim;
  for (size_t i = 0; i < hints.size(); ++i) {
    // The eight buttons alternate, minus at even and plus at odd positions, as in
    // quickButtonCaptions.
    const bool minus = i % 2 == 0;
    if (slope) hints[i] = minus ? kDecreaseSlope : kIncreaseSlope;
    else if (m.run) hints[i] = kIncreaseSpeed;
    else hints[i] = minus ? kDecreaseResistance : kIncreaseResistance;
  }
  return hints;
}

int stepFromCaption(const QString& caption) { return TStringUtils::getNumber(caption); }

TCaptionMode captionMode(const TRideState& state, int rider) {
  const TRideRider& r = state.riders[size_t(rider)];
  TCaptionMode m;
  m.route = state.useOfGPXData >= 0;
  m.forcedSim = r.forceSIMMode;
  m.run = state.runDisplay;
  m.inPercent = r.rider && !r.rider->wattAdjustMode;
  return m;
}

void updateWattButtons(TRideState& state) {
  updateQuickButtons(state);
  for (int r = 0; r < 2; ++r) state.wattButtons[size_t(r)] = wattButtonCaptions(captionMode(state, r));
}

void updateQuickButtons(TRideState& state) {
  // The call waits for the lambda to finish, which is why state can be captured by reference.
  TMainThread::synchronize([&state] {
    const TCaptionMode mode = captionMode(state, state.quickRider);
    state.quickButtons = quickButtonCaptions(mode);
    state.quickButtonHints = quickButtonHints(mode);
  });
}
