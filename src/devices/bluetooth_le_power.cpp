// Power, cadence, balance and heart rate from Cycling Power, CSC, Indoor
// Bike Data and Rower Data records.

#include "devices/bluetooth_le_power.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/driver_clock.h"
#include "devices/ftms_records.h"
#include "devices/my_bluetooth_manager.h"
#include "devices/record_decoders.h"
#include "devices/trainer_commands.h"
#include "foundation/string_utils.h"
#include "foundation/integer_utils.h"

#include <cmath>

namespace {
using B = TFtmsRecords::TBikeField;
using R = TFtmsRecords::TRowerField;
using P = TFtmsRecords::TPowerField;

QString n(qint64 value) { return QString::number(value); }
QString hexOf(const QByteArray& data) { return TStringUtils::BytesToString(data); }
using ble_log::log;
bool flagSet(int flags, int bit) { return (flags >> bit) & 1; }
}  // namespace

// Without a manager the clock is asked with a null service, so the parsers can be called before a
// manager is set.
TDateTime TBluetoothLEPower::nowDate() const {
  return TDriverClock::dateOf(TDriverClock::clock(bleManager ? bleManager->bluetoothLEService : nullptr).nowMs());
}

// The caller passes the nextLog field for its kind of value, so power, cadence and heart rate
// lines are timed independently of one another.
bool TBluetoothLEPower::logDue(std::atomic<TDateTime>& nextLog) {
  return TDriverClock::logDue(nextLog, nowDate(), logDetails);
}

// -------------------------------------------------------------------- power

int TBluetoothLEPower::getTotalDistanceForRower(const QByteArray& data) {
  // An empty decode becomes -1 here, whether the distance is missing or unusable; the -2 used by
  // other parsers does not occur.
  const int value = decodeRowerTotalDistance(data).value_or(-1);
  if (logDetails) log("TotalDistanceForRower: " + n(value));
  return value;
}

int TBluetoothLEPower::getInstaneousPaceForRower(const QByteArray& data) {
  const int value = decodeRowerPace(data).value_or(-1);
  if (logDetails) log("InstaneousPaceForRower: " + n(value));
  return value;
}

// Copies the caller's last distance and time into a plain state, lets rowerStandsStill compare and
// update it, then stores both back. Power and cadence pass separate pairs, so a record checked for
// one does not count as progress or standstill for the other.
bool TBluetoothLEPower::rowerStandstill(TDateTime dataTime, const QByteArray& data, std::atomic<int>& lastDistance,
                                        std::atomic<TDateTime>& lastTime, const QString& what) {
  // Both calls are made just for the log lines they write; their results are dropped.
  if (logDetails) {
    getTotalDistanceForRower(data);
    getInstaneousPaceForRower(data);
  }
  TRowerMotionState state{lastDistance, lastTime};
  const bool still = rowerStandsStill(data, dataTime, state);
  // The line is built before the write-back below, so lastTime and lastDistance still show the
  // values from before this record.
  if (still)
    log(what + " 0 as no last distance movement since " + n(TDriverClock::msBetween(lastTime, dataTime)) + "ms/" +
        n(lastDistance) + "m: " + hexOf(data));
  lastDistance = state.lastDistance;
  lastTime = state.lastTime;
  return still;
}

// Turns an already decoded power into the callers' codes and writes the log line. The result is -1
// when the pace reads FF FF, -2 when the record ends before the two power bytes, -1 when the
// decoder refused the value, and otherwise the decoded power. The order matters: the pace is
// judged first, so a rower without pace data gives -1 whatever its power field holds.
int TBluetoothLEPower::watt(int pos, const QByteArray& data, int pacePos, const QString& kind,
                            std::optional<int> decoded) {
  // The diagnostic text is built only when a line is due.
  const bool due = logDue(nextLogwatt);
  auto text = [&] {
    return kind + " with flag " + n(pos) + "/" + n(pacePos) + "/" + n(data.size()) + " " + hexOf(data);
  };
  // Bikes pass -1 as pacePos, which skips this test. A pace field cut off by a short record does
  // not equal 0xFFFF, so the decision falls to the power field below.
  if (pacePos >= 0 && TBleBytes::u16(data, pacePos) == 0xFFFF) {
    log(due ? text() + "/FF FF-overwrite" : QStringLiteral("getWatt: -1"));
    return -1;
  }
  const auto w = TBleBytes::u16(data, pos);
  if (!w) return -2;
  if (due) log(text() + "/" + n(*w));
  // The two single bytes can be indexed directly because the 16-bit read at pos has just
  // succeeded.
  if (!decoded) {
    log("ResetWatt to -1: " + n(*w) + " " + n(quint8(data[pos])) + " " + n(quint8(data[pos + 1])));
    return -1;
  }
  return *decoded;
}

// Takes one of three routes: Cycling Power, rower, or indoor bike. useFitnessMachine and isRower,
// both set during discovery, pick the route, so discovery has to finish before records are parsed.
int TBluetoothLEPower::getWatt(TDateTime dataTime, const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  if (!useFitnessMachine) {
    const auto decoded = decodeCyclingPowerWatt(data);
    // The raw power sits behind the two flag bytes. Reading it separately tells a record under
    // four bytes, which gives -2, from one whose power the decoder refused, which gives -1.
    const auto w = TBleBytes::u16(data, 2);
    if (!w) return -2;
    if (!decoded) {
      log("ResetWatt to -1: " + n(*w) + "/" + n(quint8(data[2])) + " " + n(quint8(data[3])));
      return -1;
    }
    if (logDetails) log("getWatt(CP): " + n(*decoded) + "/" + n(data.size()) + " " + hexOf(data));
    return *decoded;
  }
  if (isRower) {
    // Standstill is tested before the power field is looked up, so a machine whose distance no
    // longer moves gives 0 even if the record still carries a power or has none at all.
    if (rowerStandstill(dataTime, data, lastDistancePowerCheck, lastDistancePowerCheckTime, "getWatt-Rower")) return 0;
    const auto r = flags ? TFtmsRecords::rowerPos(*flags, R::instantaneousPower) : std::nullopt;
    if (!r) {
      if (logDetails) log("getWatt-Rower not set " + hexOf(data));
      return -2;
    }
    // A record without a pace field yields -1 here, which makes watt skip its pace test.
    const int q = TFtmsRecords::rowerPos(*flags, R::instantaneousPace).value_or(-1);
    return watt(*r, data, q, "getWatt-Rower", decodeRowerWatt(data));
  }
  const auto decoded = decodeIndoorBikeWatt(data);
  // The usual record: a usable power and no line due.
  if (decoded && !TDriverClock::logPending(nextLogwatt, nowDate(), logDetails)) return *decoded;
  // Reached when the decode failed or a log line is due. The field position is looked up again to
  // tell a missing power, -2, from an unusable one, -1; if the decode did succeed, watt still
  // returns that value.
  const auto r = flags ? TFtmsRecords::indoorBikePos(*flags, B::instantaneousPower) : std::nullopt;
  if (!r) {
    if (logDetails) log("getWatt-Bike not set " + hexOf(data));
    return -2;
  }
  return watt(*r, data, -1, "getWatt-Bike", decoded);
}

// ------------------------------------------------------------------ balance

int TBluetoothLEPower::getBalance(const QByteArray& data) {
  // FTMS records leave before the one-leg decision, so halfPowerValue keeps its value on that
  // path.
  if (useFitnessMachine) return -1;
  const int b = decodeCyclingPowerBalance(data).value_or(-1);
  if (logDetails) log("getBalance-Bike " + n(data.size()) + " " + hexOf(data) + "/" + n(b));
  // One-leg decision on the first record after discovery: a pedal meter
  // without a balance field reports one leg's power.
  const int previous = halfPowerValue;
  // halfPowerValue is -1 after discovery, -2 once getSensorLocation has seen index 7 or 8, and
  // then 0 for full or 1 for half power. A value of 0 or more is final until the next discovery.
  if (previous >= 0) return b;
  // With location 7 the value is -2; a first record without balance gives b = -1 and settles on 1,
  // while a balance of 50 settles on 0. If the first record comes before the location, the value
  // is still -1 and becomes 0, and a location arriving later no longer changes it.
  if (previous == -2 && b == -1) {
    halfPowerValue = 1;
    log("HalfPowerValue send for " + getIdentifier() + " (-2/-1) " + hexOf(data));
  } else {
    halfPowerValue = 0;
    log("FullPowerValue send for " + getIdentifier() + " (" + n(previous) + "/" + n(b) + ") " + hexOf(data));
  }
  return b;
}

QString TBluetoothLEPower::getSensorLocation(int index) {
  const QString name = sensorLocationName(TLocationTable::power, index);
  // An index outside 0 to 16 still gets whatever name the table gives, but has no part in the
  // one-leg decision.
  if (index < 0 || index > 16) return name;
  // Just the undecided state -1 may move to -2. This keeps a repeated or late location value from
  // reopening a decision that getBalance has already made.
  if ((index == 7 || index == 8) && halfPowerValue == -1) {
    halfPowerValue = -2;
    log("HalfPowerValue? " + n(index) + " " + name);
  } else {
    log("No HalfPowerValue " + n(index) + "/" + n(halfPowerValue) + " " + name);
  }
  return name;
}

// ------------------------------------------------------------------ cadence

TCrankState TBluetoothLEPower::crankState() const {
  // The decoders work on a plain struct, so the atomics are copied out here and put back with
  // setCrankState after decoding. The pair is not one atomic step and relies on records being
  // parsed one at a time. lastComputed has no field of its own: it lasts for one record and serves
  // the log line.
  TCrankState s;
  s.rpmFlag = rpmFlag_;
  s.lastRPMCrank = lastRPMCrank_;
  s.lastRPMTime = lastRPMTime_;
  s.lastResultRPM = lastResultRPM;
  s.lastResultRPMCount = lastResultRPMCount;
  s.lastRPMDataTime = lastRPMDataTime;
  return s;
}

void TBluetoothLEPower::setCrankState(const TCrankState& s) {
  // One record at a time writes them (the service thread); readers take
  // each value on its own, so no order between them is needed.
  constexpr auto relaxed = std::memory_order_relaxed;
  rpmFlag_.store(s.rpmFlag, relaxed);
  lastRPMCrank_.store(s.lastRPMCrank, relaxed);
  lastRPMTime_.store(s.lastRPMTime, relaxed);
  lastResultRPM.store(s.lastResultRPM, relaxed);
  lastResultRPMCount.store(s.lastResultRPMCount, relaxed);
  lastRPMDataTime.store(s.lastRPMDataTime, relaxed);
}

int TBluetoothLEPower::cyclingPowerRPM(TDateTime dataTime, const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  // The position of the crank event time depends on which optional fields the flags announce, so
  // it is worked out for each record. No position means no crank data, hence -2.
  const auto timePos = flags ? TFtmsRecords::cyclingPowerPos(*flags, P::crankEventTime) : std::nullopt;
  if (!timePos) {
    if (logDetails) log("getRPM(CP) no " + hexOf(data));
    return -2;
  }
  if (!flagSet(*flags, 0)) TBleLog::connectionsDebug("Init-RPM-Flag: no pedal power balance");
  if (!flagSet(*flags, 2)) TBleLog::connectionsDebug("Init-RPM-Flag: no accumulated torque");
  if (!flagSet(*flags, 4)) TBleLog::connectionsDebug("Init-RPM-Flag: no wheel revolution data");
  TBleLog::connectionsDebug("Init-RPM-Flag: " + n(*timePos));
  TCrankState s = crankState();
  // The state before decoding is kept because the log below compares the old event time and crank
  // count with the new ones.
  const TCrankState before = s;
  const auto result = decodeCyclingPowerCadence(data, s, dataTime, isBkool);
  // Stored even when no cadence came out, since the decoder may have taken over a new crank event
  // that the next record is measured against.
  setCrankState(s);
  // Separates the two failures: no crank data in the record gives -2, while crank data without a
  // usable cadence falls through to -1 at the end.
  if (!result && !hasCyclingPowerCrankData(data, isBkool)) return -2;
  if (logDetails) {
    // A Bkool record has its time at byte 8 and its count at byte 4. Otherwise the count lies two
    // bytes before the time: with rpmFlag 6, the time is read at 6 and the count at 4. The reads
    // below are not tested again and rely on the check above having turned away records without
    // these fields.
    const int timeAt = isBkool ? 8 : s.rpmFlag, cranksAt = isBkool ? 4 : s.rpmFlag - 2;
    const int time = *TBleBytes::u16(data, timeAt), cranks = *TBleBytes::u16(data, cranksAt);
    if (time == before.lastRPMTime)
      log("getRPM(CP) same " + n(s.rpmFlag) + " " + n(cranks) + " " + n(time) + " " + n(s.lastRPMTime) + " " +
          n(s.lastResultRPM) + " " + hexOf(data) + "/" + n(result.value_or(-1)));
    else
      log("getRPM(CP) with " + n(s.rpmFlag) + " " + n(cranks) + " " + n(time) + " " + n(before.lastRPMTime) + " " +
          n(before.lastRPMCrank) + "/" + hexOf(data) + "/" + n(s.lastComputed));
  }
  return result.value_or(-1);
}

int TBluetoothLEPower::getRPM(TDateTime dataTime, const QByteArray& data, bool forceCP) {
  // Cycling Power is used when the caller forces it or when neither power nor cadence comes from
  // FTMS. A device can therefore give power through Cycling Power and cadence through Indoor Bike
  // Data.
  if (forceCP || (!useFitnessMachine && !useFitnessMachineForRPM)) return cyclingPowerRPM(dataTime, data);
  const auto flags = TFtmsRecords::flags16(data);
  if (isRower) {
    if (rowerStandstill(dataTime, data, lastDistanceRPMCheck, lastDistanceRPMCheckTime, "getRPM-Rower")) return 0;
    const auto rate = flags ? TFtmsRecords::rowerPos(*flags, R::strokeRate) : std::nullopt;
    // The presence of the stroke rate byte is settled first, so an empty decode after this point
    // means the value is unusable and gives -1, not -2.
    if (!rate || !TBleBytes::has(data, *rate, 1)) return -2;
    const auto result = decodeRowerStrokeRate(data);
    if (!result) return -1;  // the pace says "no data"
    if (logDue(nextLogRPM)) {
      const int p = TFtmsRecords::rowerPos(*flags, R::instantaneousPace).value_or(-1);
      log("getRPM-Rower with flag 2/" + n(p) + "/" + n(data.size()) + " " + hexOf(data) + "/" + n(*result));
    }
    return *result;
  }
  const auto result = decodeIndoorBikeCadence(data);
  // The short way out for a usable cadence with no log line due. The code below finds the field
  // again for the log text and for the choice between -2 and -1.
  if (result && !TDriverClock::logPending(nextLogRPM, nowDate(), logDetails)) return *result;
  const auto o = flags ? TFtmsRecords::indoorBikePos(*flags, B::instantaneousCadence) : std::nullopt;
  if (!o || !TBleBytes::has(data, *o, 2)) {
    if (logDetails) log("getRPM-Bike not set " + hexOf(data));
    return -2;
  }
  // The field counts half revolutions per minute, so a raw 180 is logged as 90.
  if (logDue(nextLogRPM))
    log("getRPM-Bike with flag " + n(*o) + "/" + n(data.size()) + " " + hexOf(data) + "/" +
        n(TIntegerUtils::roundEven(*TBleBytes::u16(data, *o) / 2.0)));
  return result.value_or(-1);
}

int TBluetoothLEPower::getRPMForCSP(const QByteArray& data) {
  if (!hasCscCrankData(data)) {
    if (logDetails) log("getRPM not set (1) " + hexOf(data));
    return -2;
  }
  // This is the same stored state that the Cycling Power cadence uses, so discovery's reset covers
  // both sources.
  TCrankState s = crankState();
  const TCrankState before = s;
  const auto result = decodeCscPowerCadence(data, s);
  setCrankState(s);
  // An unchanged event time means no new crank event was taken over, so there is no interval to
  // log; the decoder's answer for the repeated record is passed on.
  if (s.lastRPMTime == before.lastRPMTime) {
    if (logDue(nextLogRPM))
      log("getRPMCSP with flag (3) " + n(s.rpmFlag) + "/" + n(data.size()) + "/" + n(result.value_or(-1)) + " " +
          hexOf(data));
    return result.value_or(-1);
  }
  if (logDue(nextLogRPM)) {
    // Count and time are 16-bit counters that wrap. The mask keeps the difference right across the
    // wrap: from 65530 to 4 it gives 10 instead of -65526.
    const int dc = (s.lastRPMCrank - before.lastRPMCrank) & 0xFFFF;
    const int dt = (s.lastRPMTime - before.lastRPMTime) & 0xFFFF;
    log("getRPMCSP with flag " + n(s.rpmFlag) + "/" + n(data.size()) + " " + n(dc) + "/" + n(dt) + "/" +
        n(s.lastComputed) + " " + hexOf(data));
  }
  return result.value_or(-1);
}

// --------------------------------------------------------------- heart rate

int TBluetoothLEPower::getBPM(const QByteArray& data) {
  if (!useFitnessMachine) return -2;
  const auto flags = TFtmsRecords::flags16(data);
  const QString kind = isRower ? QStringLiteral("getBPM-Rower") : QStringLiteral("getBPM-Bike");
  std::optional<int> p;
  if (flags) p = isRower ? TFtmsRecords::rowerPos(*flags, R::heartRate) : TFtmsRecords::indoorBikePos(*flags, B::heartRate);
  // Checks that the byte is really there as well as announced by the flags, so a failed decode
  // further down can be reported as -1.
  if (!p || !TBleBytes::has(data, *p, 1)) {
    if (logDue(nextLogBPM)) log(kind + " not set " + hexOf(data) + "/-2");
    return -2;
  }
  if (logDue(nextLogBPM)) log(kind + " with flag " + n(*p) + "/" + n(data.size()) + " " + hexOf(data));
  const auto value = isRower ? decodeRowerHeartRate(data) : decodeIndoorBikeHeartRate(data);
  if (!value) return -1;
  // Set after the first usable value, not when the field merely exists; discovery clears it for
  // the next connection.
  hasBPM = true;
  return *value;
}

// --------------------------------------------------------- maker and writes

void TBluetoothLEPower::setManufacturer(const QString& name) {
  manufacturer.set(name);
  // isBkool selects the other crank layout in cadence decoding, so the name has to arrive before
  // those records can be read correctly. Case does not matter, and the word may stand anywhere in
  // the name.
  isBkool = name.toLower().contains("bkool");
  log("Power-Manufacturer: " + name);
}

// Hands the bytes to the Bluetooth service with this object as the writer; writeValue below does
// the sending. Without a manager or service the bytes are dropped silently.
void TBluetoothLEPower::queueWrite(const QByteArray& bytes, bool setWritePossible) {
  if (bleManager && bleManager->bluetoothLEService)
    bleManager->bluetoothLEService->writeValue(bytes, setWritePossible, this);
}

bool TBluetoothLEPower::initFTMSRower() {
  log("Init FTMS-Bike/Rower");
  // Control has to be requested before the start command, because an FTMS machine refuses commands
  // from a client that does not hold control. The result true means both writes were handed over,
  // not that the machine accepted them.
  queueWrite(TBleBytes::bytes({TTrainerCommands::ftmsRequestControl}), true);
  queueWrite(TBleBytes::bytes({TTrainerCommands::ftmsStartResume}), true);
  return true;
}

bool TBluetoothLEPower::keepAlive() {
  log("Keep-Alive FTMS-Bike/Rower");
  const TDateTime now = nowDate();
  lastKeepAlive = now;
  // TDateTime counts days, so the 60000 ms are divided by the milliseconds of a day to give one
  // minute.
  nextKeepAlive = now + 60000 / TDateTimeUtils::kMsecsPerDay;
  // The pause must be queued before the start/resume; the other way round the machine would be
  // left paused.
  queueWrite(TTrainerCommands::ftmsPause(), true);
  queueWrite(TBleBytes::bytes({TTrainerCommands::ftmsStartResume}), true);
  return true;
}

void TBluetoothLEPower::writeValue(const QByteArray& bytes) {
  TBleCharacteristic* c = FMeasurementGattCharactWrite;
  // Without a write characteristic the bytes are dropped and nothing is logged.
  if (!c) return;
  log("Write Power-Init: " + getValueString(bytes));
  // A failed write is logged here and not passed on, so the caller cannot tell it from a
  // successful one.
  try {
    if (bleManager && bleManager->ble) bleManager->ble->write(bleDevice, c, bytes, c->has(bpWrite));
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QStringLiteral("WriteError a: ") + e.what());
  }
}
