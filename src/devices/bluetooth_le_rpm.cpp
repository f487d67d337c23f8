// Discovery of the cadence-slot devices, and cadence and speed from CSC
// Measurement records (bit 0 wheel data, bit 1 crank data, little-endian).

#include "devices/bluetooth_le_rpm.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/driver_clock.h"
#include "devices/driver_discovery.h"
#include "devices/my_bluetooth_manager.h"
#include "devices/sensor_support.h"

#include <cmath>

namespace {
using Sensor = TSensorSupport;
constexpr int kMaxCadence = 300;
constexpr int kRepeats = 4;
constexpr qint64 kCadenceHoldMs = 3000;
constexpr int kShimanoIdleTicks = 240;


// One service a cadence slot accepts, in the order discovery tries them.
struct TSlotService {
  const QUuid* service;
  std::atomic<bool> TBluetoothLERPM::*flag;  // null: standard sensor
  const char* foundLine;
  const QUuid* measurement;
  const char* measurementLine;
  const QUuid* second;
  const char* secondLine;
};

const TSlotService kSlotServices[] = {
    {&RPM_SERVICE, nullptr, "RPM-Service found", &RPM_MEASUREMENT_CHARACTERISTIC, "RPM-Characteristic found",
     nullptr, nullptr},
    {&MOXY_SERVICE, &TBluetoothLERPM::isMoxySensor, "Moxy-Service found", &MOXY_CHARACTERISTIC,
     "Moxy-Characteristic found", nullptr, nullptr},
    {&TRAIN_RED_SERVICE, &TBluetoothLERPM::isTrainRedSensor, "Train.Red-Service found", &TRAIN_RED_CHARACTERISTIC,
     "Train.Red-Characteristic found", nullptr, nullptr},
    {&CORE_SERVICE, &TBluetoothLERPM::isCoreSensor, "Core-Service found", &CORE_MEASUREMENT_CHARACTERISTIC,
     "Core-Characteristic found", nullptr, nullptr},
    {&SHIMANO_SERVICE, &TBluetoothLERPM::isShimanoSensor, "Shimano-Service found", &SHIMANO_GEAR_CHARACTERISTIC,
     "Shimano-Di2-Gear found", &SHIMANO_DFLY_CHARACTERISTIC, "Shimano-Di2-DFly found"},
    {&ZWIFT_CLICK_SERVICE, &TBluetoothLERPM::isZwiftClickSensor, "ZwiftClick-Service found",
     &ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC, "ZwiftClick-Characteristic found", nullptr, nullptr},
};

// A four-digit number not touching another letter or digit.
bool standaloneNumberAt(const QString& s, int i) {
  auto alnum = [&](int k) {
    if (k < 0 || k >= s.size()) return false;
    const QChar c = s[k];
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  for (int k = i; k < i + 4; ++k)
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return false;
  return !alnum(i - 1) && !alnum(i + 4);
}
}  // namespace

TDateTime TBluetoothLERPM::nowDate() const {
  return TDriverClock::dateOf(TDriverClock::clock(bleManager ? bleManager->bluetoothLEService : nullptr).nowMs());
}

bool TBluetoothLERPM::logDue(std::atomic<TDateTime>& nextLog) const {
  return TDriverClock::logDue(nextLog, nowDate(), logDetails);
}

bool TBluetoothLERPM::isVendorSensor() const {
  return isCoreSensor || isShimanoSensor || isZwiftClickSensor || isTrainRedSensor || isMoxySensor;
}

// ----------------------------------------------------------------- discovery

void TBluetoothLERPM::resetEventState() {
  std::lock_guard lock(mutex_);
  rpmFlag = -1;
  lastRPMTime = -1;
  lastRPMCrank = 0;
  wheelFlag = -1;
  lastWheelTime = -1;
  lastWheelRevolution = 0;
  lastFdPos = -1;
  lastRdPos = -1;
  lastResultSpeed.reset();
  lastClick = nowDate();
  wheel = setupWheel;
}

bool TBluetoothLERPM::chooseService() {
  for (const TSlotService& kind : kSlotServices) {
    TBleService* s = bleDevice->service(*kind.service);
    if (!s) continue;
    if (kind.flag) this->*kind.flag = true;
    if (kind.flag == &TBluetoothLERPM::isShimanoSensor || kind.flag == &TBluetoothLERPM::isZwiftClickSensor) {
      std::lock_guard lock(mutex_);
      lastTickLeft = lastTickRight = kind.flag == &TBluetoothLERPM::isShimanoSensor ? kShimanoIdleTicks : 0;
    }
    Sensor::log(kind.foundLine);
    FMeasurementGattCharact = s->characteristic(*kind.measurement);
    if (FMeasurementGattCharact) Sensor::log(kind.measurementLine);
    if (kind.second) {
      FMeasurementGattCharact2nd = s->characteristic(*kind.second);
      if (FMeasurementGattCharact2nd) Sensor::log(kind.secondLine);
    }
    EnableMonitorize(true);
    TDriverDiscovery::requestSensorLocation(*this, s);
    return true;
  }
  return false;
}

bool TBluetoothLERPM::GetServiceAndCharacteristics() {
  resetEventState();
  const QString kinds = QStringLiteral("RPM/Core/Shimano/ZwiftClick/Train.Red");
  // A cadence slot's device is always discovered on its own, never skipped.
  if (!prepareServices(kinds, "RPM-Device", 1, false)) return false;
  Sensor::log(kinds + "-Device: " + getDeviceName());
  FMeasurementGattCharact = nullptr;
  FMeasurementGattCharact2nd = nullptr;
  FBatteryLevelGattCharact = nullptr;
  isCoreSensor = isShimanoSensor = isZwiftClickSensor = isTrainRedSensor = isMoxySensor = false;
  if (!chooseService()) Sensor::log("RPM-Service not found");
  if (const auto known = TDriverDiscovery::knownMaker(*this)) manufacturer.set(*known);
  else TDriverDiscovery::requestMaker(*this);
  TDriverDiscovery::requestBattery(*this, "Battery Service not found");
  return true;
}

void TBluetoothLERPM::setWheel(const QString& str) {
  if (isVendorSensor()) return;
  wheel = defaultWheel;
  for (int i = 0; i + 4 <= str.size(); ++i) {
    if (!standaloneNumberAt(str, i)) continue;
    wheel = str.mid(i, 4).toInt() / 1000.0;
    Sensor::log("set Wheel: " + QString::number(wheel.load()));
    return;
  }
}

QString TBluetoothLERPM::getSensorLocation(int index) const {
  return sensorLocationName(TLocationTable::rpm, index);
}

bool TBluetoothLERPM::isRPMDevice() const {
  std::lock_guard lock(mutex_);
  return lastRPMTime > 0;
}

bool TBluetoothLERPM::isSpeedDevice() const {
  std::lock_guard lock(mutex_);
  return lastWheelTime > 0;
}

// ------------------------------------------------------------------- cadence

int TBluetoothLERPM::repeatedCrankEvent() {
  // A stopped crank keeps sending its last event: the cadence is held for a
  // few records and 3 s, then falls to 0 instead of freezing.
  const bool hold =
      lastResultRPMCount < kRepeats || TDriverClock::msBetween(lastRPMDataTime, nowDate()) < kCadenceHoldMs;
  if (hold) {
    ++lastResultRPMCount;
    return lastResultRPM;
  }
  lastResultRPM = 0;
  return 0;
}

int TBluetoothLERPM::getRPM(const QByteArray& data) {
  std::lock_guard lock(mutex_);
  const int flags = TBleBytes::u8(data, 0).value_or(0);
  const int timeAt = (flags & 0x01) ? 9 : 3;
  const auto t = TBleBytes::u16(data, timeAt);
  const auto c = TBleBytes::u16(data, timeAt - 2);
  if (!(flags & 0x02) || !t || !c) {
    if (logDetails) Sensor::log("getRPM not set (1) " + Sensor::hex(data));
    return -2;
  }
  rpmFlag = timeAt;
  if (lastRPMTime == -1) {
    lastRPMTime = *t;
    lastRPMCrank = *c;
    lastRPMDataTime = nowDate();
  }
  if (*t == lastRPMTime) {
    const int result = repeatedCrankEvent();
    if (logDue(nextLogRPM))
      Sensor::log("getRPM with flag (3) " + Sensor::n(rpmFlag) + "/" + Sensor::n(data.size()) + " " + Sensor::n(result) + " " + Sensor::hex(data));
    return result;
  }
  const int d = (*c - lastRPMCrank) & 0xFFFF;
  const int e = (*t - lastRPMTime) & 0xFFFF;
  lastRPMCrank = *c;
  lastRPMTime = *t;
  lastRPMDataTime = nowDate();
  int result = TIntegerUtils::roundEven(d * 1024.0 / e * 60);
  if (logDue(nextLogRPM))
    Sensor::log("getRPM with flag " + Sensor::n(rpmFlag) + "/" + Sensor::n(data.size()) + " " + Sensor::n(d) + "/" + Sensor::n(e) + "/" + Sensor::n(result) + " " +
        Sensor::hex(data));
  // A glitch of the counters (many revolutions in a moment) is no cadence.
  if (result > kMaxCadence) return -1;
  lastResultRPM = result;
  lastResultRPMCount = 0;
  return result;
}

// --------------------------------------------------------------------- speed

std::unique_ptr<TMySpeed> TBluetoothLERPM::getSpeed(const QByteArray& data) {
  std::lock_guard lock(mutex_);
  const int flags = TBleBytes::u8(data, 0).value_or(0);
  const auto r = TBleBytes::u16(data, 1), rHigh = TBleBytes::u16(data, 3), t = TBleBytes::u16(data, 5);
  if (!(flags & 0x01) || !r || !rHigh || !t) return nullptr;
  const qint64 revolutions = qint64(*r) | (qint64(*rHigh) << 16);
  if (wheelFlag == -1) wheelFlag = 5;
  if (lastWheelTime == -1) {
    lastWheelTime = *t;
    lastWheelRevolution = revolutions;
    return Sensor::newSample(0, 0, 0);
  }
  if (*t == lastWheelTime) {
    // The first repeat hands out the last speed without distance, further
    // repeats a standstill.
    auto repeated = std::move(lastResultSpeed);
    lastResultSpeed = Sensor::newSample(0, 0, 0);
    return repeated;
  }
  const qint64 d = (revolutions - lastWheelRevolution) & 0xFFFFFFFFLL;
  const int e = (*t - lastWheelTime) & 0xFFFF;
  lastWheelRevolution = revolutions;
  lastWheelTime = *t;
  const double distance = double(d) * wheel;
  const int millis = TIntegerUtils::roundEven(e / 1024.0 * 1000);
  auto result = Sensor::newSample(distance, 3600000.0 / millis * distance / 1000, millis);
  lastResultSpeed = Sensor::newSample(0, result->curKmH, 0);
  if (logDue(nextLogSpeed))
    TBleLog::info("getSpeed " + Sensor::n(revolutions) + " " + Sensor::n(lastWheelRevolution) + " " + Sensor::n(*t) + " " + Sensor::n(lastWheelTime) +
                  " " + QString::number(distance) + " " + Sensor::n(millis) + " " + QString::number(result->curKmH));
  return result;
}
