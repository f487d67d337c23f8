/*
 * Turns the raw records of bike sensors, rowers, treadmills and heart-rate belts into numbers, or
 * into none when a field is absent or out of range. For fields that can move, the flags at the
 * start of the record give a byte position first, and a read at that position, which may itself
 * give none, fetches the value. Crank, wheel and rower-motion decoding also compares the record
 * with earlier ones through a state struct that the caller passes in and the decoder updates. Such
 * records must therefore be fed in order of arrival, with a separate state for each connection and
 * check.
 */
#include "devices/record_decoders.h"

#include "devices/ble_bytes.h"
#include "devices/driver_clock.h"
#include "devices/ftms_records.h"
#include "foundation/integer_utils.h"

#include <array>

namespace {
using B = TFtmsRecords::TBikeField;
using R = TFtmsRecords::TRowerField;
using P = TFtmsRecords::TPowerField;
constexpr int kMinHeartRate = 20;
constexpr int kMaxHeartRate = 300;

// A record too short for its flags and a field the flags leave out both end as none. The position
// comes from the flags alone, so the read can still give none when the record is cut off.
std::optional<int> bikeU16(const QByteArray& data, B field) {
  const auto flags = TFtmsRecords::flags16(data);
  const auto pos = flags ? TFtmsRecords::indoorBikePos(*flags, field) : std::nullopt;
  return pos ? TBleBytes::u16(data, *pos) : std::nullopt;
}

std::optional<int> rowerPos(const QByteArray& data, R field) {
  const auto flags = TFtmsRecords::flags16(data);
  return flags ? TFtmsRecords::rowerPos(*flags, field) : std::nullopt;
}

// An absent or cut-off pace does not count as the marker, because none never equals kNoPace; power
// and stroke rate then stay usable.
bool rowerPaceSaysNoData(const QByteArray& data) {
  const auto pos = rowerPos(data, R::instantaneousPace);
  return pos && TBleBytes::u16(data, *pos) == TFtmsRecords::kNoPace;
}

// The limit itself still passes and none stays none, so a read can be wrapped without testing it
// first.
std::optional<int> atMost(std::optional<int> value, int limit) {
  if (value && *value > limit) return std::nullopt;
  return value;
}

std::optional<int> cyclingPowerCrankTimePos(const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  return flags ? TFtmsRecords::cyclingPowerPos(*flags, P::crankEventTime) : std::nullopt;
}

// The Cycling Power crank counters: revolutions and event time positions.
std::pair<int, int> cyclingPowerCrankPos(int timePos, bool bkool) {
  // The revolution counter takes the two bytes before the event time: a time at 7 means
  // revolutions at 5. With bkool the given position is ignored in favour of 4 and 8.
  return bkool ? std::pair{4, 8} : std::pair{timePos - 2, timePos};
}

std::optional<std::pair<int, int>> cscPowerCrankPos(const QByteArray& data) {
  const auto flags = TBleBytes::u8(data, 0);
  const auto pos = flags ? TFtmsRecords::cscCrankPos(*flags) : std::nullopt;
  if (!pos) return std::nullopt;
  return std::pair{*pos, *pos + 2};
}

std::optional<std::pair<int, int>> cscSensorCrankPos(const QByteArray& data) {
  // An empty record counts as flags 0 and so gives none. Wheel data, when present, puts 6 bytes (4
  // of revolutions, 2 of time) in front of the crank pair and moves it from 1 and 3 to 7 and 9.
  const int flags = TBleBytes::u8(data, 0).value_or(0);
  if (!(flags & 0x02)) return std::nullopt;
  const int timeAt = (flags & 0x01) ? 9 : 3;
  return std::pair{timeAt - 2, timeAt};
}

// The cadence decoders dereference both 16-bit reads without a test of their own, so this check
// has to come before them.
bool readable(const QByteArray& data, const std::optional<std::pair<int, int>>& pos) {
  return pos && TBleBytes::has(data, pos->first, 2) && TBleBytes::has(data, pos->second, 2);
}

std::optional<int> cadenceOf(int result) { return result >= 0 ? std::optional<int>(result) : std::nullopt; }

// The hold ends only when both limits are spent. With one record a second, four repeats keep the
// cadence and the fifth gives 0; with four a second and decayByTime, the time limit carries eleven
// repeats and the twelfth, at 3 s, gives 0.
int repeatedCrankEvent(TCrankState& state, bool decayByTime, TDateTime now) {
  const bool hold = state.lastResultRPMCount < kCrankRepeats ||
                    (decayByTime && TDriverClock::msBetween(state.lastRPMDataTime, now) < kCrankHoldMs);
  if (hold) {
    ++state.lastResultRPMCount;
    return state.lastResultRPM;
  }
  state.lastResultRPM = 0;
  return 0;
}

// Both counters are 16 bits wide and wrap, which the masks undo: from time 65000 to 488 is 1024
// ticks, one second, so 2 revolutions at perMinute 60 give 120 rpm. The caller must already have
// dealt with an equal time, as dt would be 0, and with a state that has no earlier event.
int crankCadence(int cranks, int time, const TCrankState& state, double perMinute) {
  const int dc = (cranks - state.lastRPMCrank) & 0xFFFF;
  const int dt = (time - state.lastRPMTime) & 0xFFFF;
  return TIntegerUtils::roundEven(dc * 1024.0 / dt * perMinute);
}
}  // namespace

// ------------------------------------------------- Cycling Power, FTMS

std::optional<int> decodeCyclingPowerWatt(const QByteArray& data) {
  // The field is read unsigned, so a negative power such as -5 W arrives as 65531, exceeds the
  // limit and gives none.
  return atMost(TBleBytes::u16(data, 2), kMaxRecordWatt);
}

std::optional<int> decodeCyclingPowerBalance(const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  const auto pos = flags ? TFtmsRecords::cyclingPowerPos(*flags, P::pedalPowerBalance) : std::nullopt;
  return pos ? TBleBytes::u8(data, *pos) : std::nullopt;
}

std::optional<int> decodeIndoorBikeWatt(const QByteArray& data) {
  return atMost(bikeU16(data, B::instantaneousPower), kMaxRecordWatt);
}

std::optional<int> decodeIndoorBikeCadence(const QByteArray& data) {
  const auto halfRpm = bikeU16(data, B::instantaneousCadence);
  if (!halfRpm) return std::nullopt;
  // The bound for watts serves for rpm as well: a raw 180 gives 90, while a raw 65535 halves to
  // far above 10000 and gives none.
  return atMost(TIntegerUtils::roundEven(*halfRpm / 2.0), kMaxRecordWatt);
}

std::optional<int> decodeIndoorBikeHeartRate(const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  const auto pos = flags ? TFtmsRecords::indoorBikePos(*flags, B::heartRate) : std::nullopt;
  return atMost(pos ? TBleBytes::u8(data, *pos) : std::nullopt, kMaxFtmsHeartRate);
}

std::optional<int> decodeRowerWatt(const QByteArray& data) {
  if (rowerPaceSaysNoData(data)) return std::nullopt;
  const auto pos = rowerPos(data, R::instantaneousPower);
  return atMost(pos ? TBleBytes::u16(data, *pos) : std::nullopt, kMaxRecordWatt);
}

std::optional<int> decodeRowerStrokeRate(const QByteArray& data) {
  const auto pos = rowerPos(data, R::strokeRate);
  const auto halfSpm = pos ? TBleBytes::u8(data, *pos) : std::nullopt;
  if (!halfSpm || rowerPaceSaysNoData(data)) return std::nullopt;
  return TIntegerUtils::roundEven(*halfSpm / 2.0);
}

std::optional<int> decodeRowerTotalDistance(const QByteArray& data) {
  const auto pos = rowerPos(data, R::totalDistance);
  return pos ? TBleBytes::u24(data, *pos) : std::nullopt;
}

std::optional<int> decodeRowerPace(const QByteArray& data) {
  const auto pos = rowerPos(data, R::instantaneousPace);
  return pos ? TBleBytes::u16(data, *pos) : std::nullopt;
}

std::optional<int> decodeRowerHeartRate(const QByteArray& data) {
  const auto pos = rowerPos(data, R::heartRate);
  return atMost(pos ? TBleBytes::u8(data, *pos) : std::nullopt, kMaxFtmsHeartRate);
}

std::optional<TFtmsRange> decodeFtmsRange(const QByteArray& data, bool isSigned, bool needIncrement) {
  const auto low = isSigned ? TBleBytes::s16(data, 0) : TBleBytes::u16(data, 0);
  const auto high = isSigned ? TBleBytes::s16(data, 2) : TBleBytes::u16(data, 2);
  const auto step = TBleBytes::u16(data, 4);
  // Four bytes are enough unless needIncrement is set; an increment that happens to be there is
  // handed over either way.
  if (!low || !high || (needIncrement && !step)) return std::nullopt;
  return TFtmsRange{*low, *high, step.value_or(0)};
}

// At a pace of 120 s per 500 m one metre takes 240 ms, so an unchanged distance counts as standing
// still after 740 ms. The gap runs from the last record that was not judged still, because
// returning true leaves the state alone; the answer then stays true until the distance changes or
// the pace grows slow enough. A missing distance or pace becomes -1, which never counts as still.
bool rowerStandsStill(const QByteArray& data, TDateTime dataTime, TRowerMotionState& state) {
  const int d = decodeRowerTotalDistance(data).value_or(-1);
  const int pace = decodeRowerPace(data).value_or(-1);
  const qint64 ms = TDriverClock::msBetween(state.lastTime, dataTime);
  // Longer than one metre takes at that pace, plus 500 ms.
  if (d > 0 && pace > 0 && d == state.lastDistance && ms > pace / 500.0 * 1000 + 500) return true;
  state.lastDistance = d;
  state.lastTime = dataTime;
  return false;
}

// ---------------------------------------------------------- treadmill

namespace {
// FTMS Treadmill Data after its 16-bit flags: flag bit, whether a set bit
// means present, size. Bit 0 set ("more data") means no instantaneous speed.
struct TTreadmillEntry {
  int bit;
  bool presentWhenSet;
  int size;
};
// The order must match TTreadmillField, since the field's value is compared with the index here. A
// wrong size would shift every later field.
constexpr std::array<TTreadmillEntry, 9> kTreadmill = {{{0, false, 2}, {1, true, 2}, {2, true, 3}, {3, true, 4},
                                                        {4, true, 4}, {5, true, 1}, {6, true, 1}, {7, true, 5},
                                                        {8, true, 1}}};
}  // namespace

// Adds up the sizes of the present fields ahead of the wanted one. With flags 0x000C speed is at
// 2, distance at 4 and inclination at 7; with 0x000D speed drops out, so distance is at 2 and
// inclination at 5. The record's length is not compared with the result.
std::optional<int> treadmillFieldPos(const QByteArray& data, TTreadmillField field) {
  const auto flags = TFtmsRecords::flags16(data);
  if (!flags) return std::nullopt;
  int pos = 2;
  for (int i = 0; i < int(kTreadmill.size()); ++i) {
    const auto& f = kTreadmill[size_t(i)];
    const bool present = (((*flags >> f.bit) & 1) != 0) == f.presentWhenSet;
    if (i == int(field)) return present ? std::optional<int>(pos) : std::nullopt;
    if (present) pos += f.size;
  }
  return std::nullopt;
}

std::optional<double> decodeTreadmillSpeed(const QByteArray& data) {
  const auto pos = treadmillFieldPos(data, TTreadmillField::speed);
  const auto hundredths = pos ? TBleBytes::u16(data, *pos) : std::nullopt;
  if (!hundredths) return std::nullopt;
  return *hundredths / 100.0;
}

std::optional<int> decodeTreadmillTotalDistance(const QByteArray& data) {
  const auto pos = treadmillFieldPos(data, TTreadmillField::distance);
  return pos ? TBleBytes::u24(data, *pos) : std::nullopt;
}

// Read as signed so that a downhill survives: a raw -15 is -1.5 %.
std::optional<double> decodeTreadmillInclination(const QByteArray& data) {
  const auto pos = treadmillFieldPos(data, TTreadmillField::inclination);
  const auto tenths = pos ? TBleBytes::s16(data, *pos) : std::nullopt;
  if (!tenths) return std::nullopt;
  return *tenths / 10.0;
}

std::optional<int> decodeTreadmillHeartRate(const QByteArray& data) {
  const auto pos = treadmillFieldPos(data, TTreadmillField::heartRate);
  return pos ? TBleBytes::u8(data, *pos) : std::nullopt;
}

// ------------------------------------------------------ crank events

bool hasCyclingPowerCrankData(const QByteArray& data, bool bkool) {
  // Even with bkool the flags must announce crank data, although the positions used then do not
  // depend on them.
  const auto timePos = cyclingPowerCrankTimePos(data);
  return timePos && readable(data, cyclingPowerCrankPos(*timePos, bkool));
}

std::optional<int> decodeCyclingPowerCadence(const QByteArray& data, TCrankState& state, TDateTime dataTime,
                                             bool bkool) {
  const auto timePos = cyclingPowerCrankTimePos(data);
  if (!timePos) return std::nullopt;
  state.rpmFlag = *timePos;
  const std::optional<std::pair<int, int>> pos = cyclingPowerCrankPos(*timePos, bkool);
  if (!readable(data, pos)) return std::nullopt;
  const int cranks = *TBleBytes::u16(data, pos->first), time = *TBleBytes::u16(data, pos->second);
  // Event times run from 0 to 65535, so the initial -1 never matches and a first record goes on to
  // become the base.
  if (time == state.lastRPMTime) return cadenceOf(repeatedCrankEvent(state, true, dataTime));
  // The first event has nothing to be measured against, whatever its time
  // (0 is a time like any other).
  const int result = state.lastRPMTime >= 0 ? crankCadence(cranks, time, state, bkool ? 2.4 : 60) : -1;
  // The base moves on even if the cadence is refused below, so that one glitch does not distort
  // the next difference as well.
  state.lastComputed = result;
  state.lastRPMCrank = cranks;
  state.lastRPMTime = time;
  state.lastRPMDataTime = dataTime;
  // Leaving here keeps lastResultRPM, so repeats of a refused event carry on with the last
  // accepted cadence. A first event passes this test and stores its -1, which makes its repeats
  // none until the hold ends and 0 after that.
  if (result > kMaxCrankCadence) return std::nullopt;
  state.lastResultRPM = result;
  state.lastResultRPMCount = 0;
  return cadenceOf(result);
}

bool hasCscCrankData(const QByteArray& data) { return readable(data, cscPowerCrankPos(data)); }

std::optional<int> decodeCscPowerCadence(const QByteArray& data, TCrankState& state) {
  const auto pos = cscPowerCrankPos(data);
  if (!readable(data, pos)) return std::nullopt;
  const int cranks = *TBleBytes::u16(data, pos->first), time = *TBleBytes::u16(data, pos->second);
  state.rpmFlag = pos->second;
  // This decoder keeps no arrival time: the repeat count alone ends the hold, and the 0 passed as
  // time is not used.
  if (time == state.lastRPMTime) return cadenceOf(repeatedCrankEvent(state, false, 0));
  // The first record has nothing to be measured against: no value, no spike.
  int result = state.lastRPMTime >= 0 ? crankCadence(cranks, time, state, 60) : -1;
  // Turned into -1 before lastComputed is stored, so here that field does not show the refused
  // figure, as it does in the other two cadence decoders.
  if (result > kMaxCrankCadence) result = -1;
  state.lastComputed = result;
  state.lastRPMCrank = cranks;
  state.lastRPMTime = time;
  // The counters above are already the new base, but lastResultRPM keeps its old value, so repeats
  // of a first event give the initial 0 rather than none.
  if (result < 0) return std::nullopt;
  state.lastResultRPM = result;
  state.lastResultRPMCount = 0;
  return result;
}

bool hasCscSensorCrankData(const QByteArray& data) { return readable(data, cscSensorCrankPos(data)); }

std::optional<int> decodeCscSensorCadence(const QByteArray& data, TCrankState& state, TDateTime now) {
  const auto pos = cscSensorCrankPos(data);
  if (!readable(data, pos)) return std::nullopt;
  const int cranks = *TBleBytes::u16(data, pos->first), time = *TBleBytes::u16(data, pos->second);
  state.rpmFlag = pos->second;
  // Seeding the state with the record itself makes the next test true, so the first record takes
  // the repeat path and answers 0 from a fresh state. It also uses up one of the held repeats.
  if (state.lastRPMTime == -1) {
    state.lastRPMTime = time;
    state.lastRPMCrank = cranks;
    state.lastRPMDataTime = now;
  }
  if (time == state.lastRPMTime) return cadenceOf(repeatedCrankEvent(state, true, now));
  const int result = crankCadence(cranks, time, state, 60);
  state.lastComputed = result;
  state.lastRPMCrank = cranks;
  state.lastRPMTime = time;
  state.lastRPMDataTime = now;
  // A glitch of the counters (many revolutions in a moment) is no cadence.
  if (result > kMaxCrankCadence) return std::nullopt;
  state.lastResultRPM = result;
  state.lastResultRPMCount = 0;
  return result;
}

// ------------------------------------------------------- wheel events

namespace {
TMySpeed sample(double distance, double kmh, int millis) {
  TMySpeed s;
  s.lastDistance = distance;
  s.curKmH = kmh;
  s.millis = millis;
  return s;
}
}  // namespace

std::optional<TMySpeed> decodeCscSpeed(const QByteArray& data, TWheelState& state, double wheel) {
  const int flags = TBleBytes::u8(data, 0).value_or(0);
  const auto r = TBleBytes::u16(data, 1), rHigh = TBleBytes::u16(data, 3), t = TBleBytes::u16(data, 5);
  if (!(flags & 0x01) || !r || !rHigh || !t) return std::nullopt;
  // The full unsigned 32-bit count does not fit an int, hence qint64.
  const qint64 revolutions = qint64(*r) | (qint64(*rHigh) << 16);
  if (state.wheelFlag == -1) state.wheelFlag = 5;
  if (state.lastWheelTime == -1) {
    state.lastWheelTime = *t;
    state.lastWheelRevolution = revolutions;
    return sample(0, 0, 0);
  }
  if (*t == state.lastWheelTime) {
    // The first repeat hands out the last speed without distance, further
    // repeats a standstill.
    auto repeated = state.lastResultSpeed;
    state.lastResultSpeed = sample(0, 0, 0);
    return repeated;
  }
  // Masked to 32 bits for a counter that wraps: from 0xFFFFFFFF to 1 is 2 revolutions. The time
  // below wraps every 64 s, so a longer gap between events comes out too short.
  const qint64 d = (revolutions - state.lastWheelRevolution) & 0xFFFFFFFFLL;
  const int e = (*t - state.lastWheelTime) & 0xFFFF;
  state.lastWheelRevolution = revolutions;
  state.lastWheelTime = *t;
  const double distance = double(d) * wheel;
  // With a 2.1 m wheel, 5 revolutions in 1024 ticks are 10.5 m in 1000 ms, or 37.8 km/h. The times
  // differ by at least one tick, which rounds to 1 ms, so the division never meets 0.
  const int millis = TIntegerUtils::roundEven(e / 1024.0 * 1000);
  const TMySpeed result = sample(distance, 3600000.0 / millis * distance / 1000, millis);
  // Distance and duration are zeroed because this sample already delivers them; a repeat would
  // otherwise count the same metres twice.
  state.lastResultSpeed = sample(0, result.curKmH, 0);
  return result;
}

// --------------------------------------------------------- heart rate

TBLEFlags decodeHeartRateFlags(quint8 data) {
  TBLEFlags flags;
  // Values 0 and 1 keep the default NonSupported. A flags byte of 0x16 gives contact 3, so
  // Detected, with RRInterval set and EnergyExpended clear.
  const int contact = (data >> 1) & 0x03;
  if (contact == 2) flags.SensorContactStatus = TSensorContactStatus::NonDetected;
  else if (contact == 3) flags.SensorContactStatus = TSensorContactStatus::Detected;
  flags.EnergyExpended = (data & 0x08) != 0;
  flags.RRInterval = (data & 0x10) != 0;
  return flags;
}

std::optional<int> heartRateField(const QByteArray& data) {
  const auto flagByte = TBleBytes::u8(data, 0);
  if (!flagByte) return std::nullopt;
  return heartRateIs16Bit(quint8(*flagByte)) ? TBleBytes::u16(data, 1) : TBleBytes::u8(data, 1);
}

std::optional<int> decodeHeartRate(const QByteArray& data) {
  const auto value = heartRateField(data);
  if (!value) return std::nullopt;
  // Indexing is valid here because heartRateField gives a value only when the flags byte exists.
  const quint8 flagByte = quint8(data[0]);
  // Only the 16-bit format trusts the contact bits; one byte is checked
  // against the lower bound instead.
  if (heartRateIs16Bit(flagByte)) {
    const bool noContact = decodeHeartRateFlags(flagByte).SensorContactStatus == TSensorContactStatus::NonDetected;
    if (*value > kMaxHeartRate || noContact) return std::nullopt;
    return value;
  }
  // One byte ends at 255, so only the lower bound can reject a value here; the 16-bit branch has
  // no lower bound and lets 0 through.
  if (*value < kMinHeartRate || *value > kMaxHeartRate) return std::nullopt;
  return value;
}
