// Power, cadence, balance and heart rate from Cycling Power, CSC, Indoor
// Bike Data and Rower Data records.

#include "devices/bluetooth_le_power.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/driver_clock.h"
#include "devices/ftms_records.h"
#include "devices/my_bluetooth_manager.h"
#include "devices/trainer_commands.h"
#include "foundation/string_utils.h"
#include "foundation/integer_utils.h"

#include <cmath>

namespace {
constexpr int kMaxWatt = 10000;
constexpr int kMaxCadence = 300;  // Cycling Power and CSC
constexpr int kMaxHeartRate = 250;
constexpr int kRepeats = 4;
constexpr qint64 kCadenceHoldMs = 3000;

using B = TFtmsRecords::TBikeField;
using R = TFtmsRecords::TRowerField;
using P = TFtmsRecords::TPowerField;

QString n(qint64 value) { return QString::number(value); }
QString hexOf(const QByteArray& data) { return TStringUtils::BytesToString(data); }
void log(const QString& text) { TBleLog::connectionsInfo(text); }
bool flagSet(int flags, int bit) { return (flags >> bit) & 1; }
}  // namespace

TDateTime TBluetoothLEPower::nowDate() const {
  return TDriverClock::dateOf(TDriverClock::clock(bleManager ? bleManager->bluetoothLEService : nullptr).nowMs());
}

bool TBluetoothLEPower::logDue(std::atomic<TDateTime>& nextLog) {
  return TDriverClock::logDue(nextLog, nowDate(), logDetails);
}

// -------------------------------------------------------------------- power

int TBluetoothLEPower::getTotalDistanceForRower(const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  const auto pos = flags ? TFtmsRecords::rowerPos(*flags, R::totalDistance) : std::nullopt;
  const int value = pos ? TBleBytes::u24(data, *pos).value_or(-1) : -1;
  if (logDetails) log("TotalDistanceForRower: " + n(value));
  return value;
}

int TBluetoothLEPower::getInstaneousPaceForRower(const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  const auto pos = flags ? TFtmsRecords::rowerPos(*flags, R::instantaneousPace) : std::nullopt;
  const int value = pos ? TBleBytes::u16(data, *pos).value_or(-1) : -1;
  if (logDetails) log("InstaneousPaceForRower: " + n(value));
  return value;
}

bool TBluetoothLEPower::rowerStandstill(TDateTime dataTime, const QByteArray& data, std::atomic<int>& lastDistance,
                                        std::atomic<TDateTime>& lastTime, const QString& what) {
  const int d = getTotalDistanceForRower(data);
  const int pace = getInstaneousPaceForRower(data);
  const qint64 ms = TDriverClock::msBetween(lastTime, dataTime);
  // Longer than one metre takes at that pace, plus 500 ms.
  if (d > 0 && pace > 0 && d == lastDistance && ms > pace / 500.0 * 1000 + 500) {
    log(what + " 0 as no last distance movement since " + n(ms) + "ms/" + n(lastDistance) + "m: " + hexOf(data));
    return true;
  }
  lastDistance = d;
  lastTime = dataTime;
  return false;
}

int TBluetoothLEPower::watt(int pos, const QByteArray& data, int pacePos, const QString& kind) {
  // The diagnostic text is built only when a line is due.
  const bool due = logDue(nextLogwatt);
  auto text = [&] {
    return kind + " with flag " + n(pos) + "/" + n(pacePos) + "/" + n(data.size()) + " " + hexOf(data);
  };
  if (pacePos >= 0 && TBleBytes::u16(data, pacePos) == 0xFFFF) {
    log(due ? text() + "/FF FF-overwrite" : QStringLiteral("getWatt: -1"));
    return -1;
  }
  const auto w = TBleBytes::u16(data, pos);
  if (!w) return -2;
  if (due) log(text() + "/" + n(*w));
  if (*w > kMaxWatt) {
    log("ResetWatt to -1: " + n(*w) + " " + n(quint8(data[pos])) + " " + n(quint8(data[pos + 1])));
    return -1;
  }
  return *w;
}

int TBluetoothLEPower::getWatt(TDateTime dataTime, const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  if (!useFitnessMachine) {
    const auto w = TBleBytes::u16(data, 2);
    if (!w) return -2;
    if (*w > kMaxWatt) {
      log("ResetWatt to -1: " + n(*w) + "/" + n(quint8(data[2])) + " " + n(quint8(data[3])));
      return -1;
    }
    if (logDetails) log("getWatt(CP): " + n(*w) + "/" + n(data.size()) + " " + hexOf(data));
    return *w;
  }
  if (isRower) {
    if (rowerStandstill(dataTime, data, lastDistancePowerCheck, lastDistancePowerCheckTime, "getWatt-Rower")) return 0;
    const auto r = flags ? TFtmsRecords::rowerPos(*flags, R::instantaneousPower) : std::nullopt;
    if (!r) {
      if (logDetails) log("getWatt-Rower not set " + hexOf(data));
      return -2;
    }
    const int q = TFtmsRecords::rowerPos(*flags, R::instantaneousPace).value_or(-1);
    return watt(*r, data, q, "getWatt-Rower");
  }
  const auto r = flags ? TFtmsRecords::indoorBikePos(*flags, B::instantaneousPower) : std::nullopt;
  if (!r) {
    if (logDetails) log("getWatt-Bike not set " + hexOf(data));
    return -2;
  }
  return watt(*r, data, -1, "getWatt-Bike");
}

// ------------------------------------------------------------------ balance

int TBluetoothLEPower::getBalance(const QByteArray& data) {
  if (useFitnessMachine) return -1;
  const auto flags = TFtmsRecords::flags16(data);
  const auto pos = flags ? TFtmsRecords::cyclingPowerPos(*flags, P::pedalPowerBalance) : std::nullopt;
  const int b = pos ? TBleBytes::u8(data, *pos).value_or(-1) : -1;
  if (logDetails) log("getBalance-Bike " + n(data.size()) + " " + hexOf(data) + "/" + n(b));
  // One-leg decision on the first record after discovery: a pedal meter
  // without a balance field reports one leg's power.
  const int previous = halfPowerValue;
  if (previous >= 0) return b;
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
  if (index < 0 || index > 16) return name;
  if ((index == 7 || index == 8) && halfPowerValue == -1) {
    halfPowerValue = -2;
    log("HalfPowerValue? " + n(index) + " " + name);
  } else {
    log("No HalfPowerValue " + n(index) + "/" + n(halfPowerValue) + " " + name);
  }
  return name;
}

// ------------------------------------------------------------------ cadence

int TBluetoothLEPower::repeatedCrankEvent(bool decayByTime, TDateTime dataTime) {
  // A crank that stops sends its last event again: repeat the cadence a few
  // times (and, for Cycling Power, for up to 3 s), then report 0.
  const bool hold = lastResultRPMCount < kRepeats ||
                    (decayByTime && TDriverClock::msBetween(lastRPMDataTime, dataTime) < kCadenceHoldMs);
  if (hold) {
    ++lastResultRPMCount;
    return lastResultRPM;
  }
  lastResultRPM = 0;
  return 0;
}

int TBluetoothLEPower::cyclingPowerRPM(TDateTime dataTime, const QByteArray& data) {
  const auto flags = TFtmsRecords::flags16(data);
  const auto timePos = flags ? TFtmsRecords::cyclingPowerPos(*flags, P::crankEventTime) : std::nullopt;
  if (!timePos) {
    if (logDetails) log("getRPM(CP) no " + hexOf(data));
    return -2;
  }
  if (!flagSet(*flags, 0)) TBleLog::connectionsDebug("Init-RPM-Flag: no pedal power balance");
  if (!flagSet(*flags, 2)) TBleLog::connectionsDebug("Init-RPM-Flag: no accumulated torque");
  if (!flagSet(*flags, 4)) TBleLog::connectionsDebug("Init-RPM-Flag: no wheel revolution data");
  rpmFlag_ = *timePos;
  TBleLog::connectionsDebug("Init-RPM-Flag: " + n(rpmFlag_));
  const int timeAt = isBkool ? 8 : rpmFlag_.load();
  const int cranksAt = isBkool ? 4 : rpmFlag_.load() - 2;
  const auto time = TBleBytes::u16(data, timeAt), cranks = TBleBytes::u16(data, cranksAt);
  if (!time || !cranks) return -2;
  if (*time == lastRPMTime_) {
    const int result = repeatedCrankEvent(true, dataTime);
    if (logDetails)
      log("getRPM(CP) same " + n(rpmFlag_) + " " + n(*cranks) + " " + n(*time) + " " + n(lastRPMTime_) + " " +
          n(lastResultRPM) + " " + hexOf(data) + "/" + n(result));
    return result;
  }
  const int dc = (*cranks - lastRPMCrank_) & 0xFFFF;
  const int dt = (*time - lastRPMTime_) & 0xFFFF;
  int result = -1;
  // The first event has nothing to be measured against, whatever its time
  // (0 is a time like any other).
  if (lastRPMTime_ >= 0) result = TIntegerUtils::roundEven(dc * 1024.0 / dt * (isBkool ? 2.4 : 60));
  if (logDetails)
    log("getRPM(CP) with " + n(rpmFlag_) + " " + n(*cranks) + " " + n(*time) + " " + n(lastRPMTime_) + " " +
        n(lastRPMCrank_) + "/" + hexOf(data) + "/" + n(result));
  lastRPMCrank_ = *cranks;
  lastRPMTime_ = *time;
  lastRPMDataTime = dataTime;
  if (result > kMaxCadence) return -1;
  lastResultRPM = result;
  lastResultRPMCount = 0;
  return result;
}

int TBluetoothLEPower::getRPM(TDateTime dataTime, const QByteArray& data, bool forceCP) {
  if (forceCP || (!useFitnessMachine && !useFitnessMachineForRPM)) return cyclingPowerRPM(dataTime, data);
  const auto flags = TFtmsRecords::flags16(data);
  if (isRower) {
    if (rowerStandstill(dataTime, data, lastDistanceRPMCheck, lastDistanceRPMCheckTime, "getRPM-Rower")) return 0;
    const auto rate = flags ? TFtmsRecords::rowerPos(*flags, R::strokeRate) : std::nullopt;
    const auto value = rate ? TBleBytes::u8(data, *rate) : std::nullopt;
    if (!value) return -2;
    const int p = TFtmsRecords::rowerPos(*flags, R::instantaneousPace).value_or(-1);
    if (p >= 0 && TBleBytes::u16(data, p) == 0xFFFF) return -1;
    const int result = TIntegerUtils::roundEven(*value / 2.0);  // 0.5 strokes per minute
    if (logDue(nextLogRPM))
      log("getRPM-Rower with flag 2/" + n(p) + "/" + n(data.size()) + " " + hexOf(data) + "/" + n(result));
    return result;
  }
  const auto o = flags ? TFtmsRecords::indoorBikePos(*flags, B::instantaneousCadence) : std::nullopt;
  const auto value = o ? TBleBytes::u16(data, *o) : std::nullopt;
  if (!value) {
    if (logDetails) log("getRPM-Bike not set " + hexOf(data));
    return -2;
  }
  const int result = TIntegerUtils::roundEven(*value / 2.0);  // 0.5 rpm
  if (logDue(nextLogRPM))
    log("getRPM-Bike with flag " + n(*o) + "/" + n(data.size()) + " " + hexOf(data) + "/" + n(result));
  return result > kMaxWatt ? -1 : result;
}

int TBluetoothLEPower::getRPMForCSP(const QByteArray& data) {
  const auto flags = TBleBytes::u8(data, 0);
  const auto pos = flags ? TFtmsRecords::cscCrankPos(*flags) : std::nullopt;
  const auto cranks = pos ? TBleBytes::u16(data, *pos) : std::nullopt;
  const auto time = pos ? TBleBytes::u16(data, *pos + 2) : std::nullopt;
  if (!cranks || !time) {
    if (logDetails) log("getRPM not set (1) " + hexOf(data));
    return -2;
  }
  rpmFlag_ = *pos + 2;
  if (*time == lastRPMTime_) {
    const int result = repeatedCrankEvent(false, 0);
    if (logDue(nextLogRPM))
      log("getRPMCSP with flag (3) " + n(rpmFlag_) + "/" + n(data.size()) + "/" + n(result) + " " + hexOf(data));
    return result;
  }
  const int dc = (*cranks - lastRPMCrank_) & 0xFFFF;
  const int dt = (*time - lastRPMTime_) & 0xFFFF;
  // The first record has nothing to be measured against: no value, no spike.
  int result = lastRPMTime_ >= 0 ? TIntegerUtils::roundEven(dc * 1024.0 / dt * 60) : -1;
  if (result > kMaxCadence) result = -1;
  lastRPMCrank_ = *cranks;
  lastRPMTime_ = *time;
  if (logDue(nextLogRPM))
    log("getRPMCSP with flag " + n(rpmFlag_) + "/" + n(data.size()) + " " + n(dc) + "/" + n(dt) + "/" + n(result) +
        " " + hexOf(data));
  if (result < 0) return -1;
  lastResultRPM = result;
  lastResultRPMCount = 0;
  return result;
}

// --------------------------------------------------------------- heart rate

int TBluetoothLEPower::getBPM(const QByteArray& data) {
  if (!useFitnessMachine) return -2;
  const auto flags = TFtmsRecords::flags16(data);
  const QString kind = isRower ? "getBPM-Rower" : "getBPM-Bike";
  std::optional<int> p;
  if (flags) p = isRower ? TFtmsRecords::rowerPos(*flags, R::heartRate) : TFtmsRecords::indoorBikePos(*flags, B::heartRate);
  const auto value = p ? TBleBytes::u8(data, *p) : std::nullopt;
  if (!value) {
    if (logDue(nextLogBPM)) log(kind + " not set " + hexOf(data) + "/-2");
    return -2;
  }
  if (logDue(nextLogBPM)) log(kind + " with flag " + n(*p) + "/" + n(data.size()) + " " + hexOf(data));
  if (*value > kMaxHeartRate) return -1;
  hasBPM = true;
  return *value;
}

// --------------------------------------------------------- maker and writes

void TBluetoothLEPower::setManufacturer(const QString& name) {
  manufacturer.set(name);
  isBkool = name.toLower().contains("bkool");
  log("Power-Manufacturer: " + name);
}

void TBluetoothLEPower::queueWrite(const QByteArray& bytes, bool setWritePossible) {
  if (bleManager && bleManager->bluetoothLEService)
    bleManager->bluetoothLEService->writeValue(bytes, setWritePossible, this);
}

bool TBluetoothLEPower::initFTMSRower() {
  log("Init FTMS-Bike/Rower");
  queueWrite(TBleBytes::bytes({TTrainerCommands::ftmsRequestControl}), true);
  queueWrite(TBleBytes::bytes({TTrainerCommands::ftmsStartResume}), true);
  return true;
}

bool TBluetoothLEPower::keepAlive() {
  log("Keep-Alive FTMS-Bike/Rower");
  const TDateTime now = nowDate();
  lastKeepAlive = now;
  nextKeepAlive = now + 60000 / TDateTimeUtils::kMsecsPerDay;
  queueWrite(TTrainerCommands::ftmsPause(), true);
  queueWrite(TBleBytes::bytes({TTrainerCommands::ftmsStartResume}), true);
  return true;
}

void TBluetoothLEPower::writeValue(const QByteArray& bytes) {
  TBleCharacteristic* c = FMeasurementGattCharactWrite;
  if (!c) return;
  log("Write Power-Init: " + getValueString(bytes));
  try {
    if (bleManager && bleManager->ble) bleManager->ble->write(bleDevice, c, bytes, c->has(bpWrite));
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QStringLiteral("WriteError a: ") + e.what());
  }
}
