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
  // A pointer to member lets one constant table serve every object: chooseService applies it to
  // its own instance to set the matching flag.
  std::atomic<bool> TBluetoothLERPM::*flag;  // null: standard sensor
  const char* foundLine;
  const QUuid* measurement;
  const char* measurementLine;
  // Null when the service has no second characteristic; chooseService then leaves the second slot
  // as it is.
  const QUuid* second;
  const char* secondLine;
};

// The order is a priority, because chooseService stops at the first service the device offers. A
// device with both the RPM service and a vendor service is treated as a standard sensor.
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
  // Positions outside the text count as no letter or digit, so a number at the very start or end
  // can stand alone.
  auto alnum = [&](int k) {
    if (k < 0 || k >= s.size()) return false;
    const QChar c = s[k];
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  for (int k = i; k < i + 4; ++k)
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return false;
  // In "700x25C 2105" the 2105 qualifies, while in "12105" neither 1210 nor 2105 does, as each
  // touches another digit.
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
  // The lock keeps a parser or status query from seeing state that is half old and half new while
  // discovery resets it.
  std::lock_guard lock(mutex_);
  crank_.rpmFlag = -1;
  // -1 marks that no crank event has been seen, which getRPM uses to recognise the first record.
  crank_.lastRPMTime = -1;
  crank_.lastRPMCrank = 0;
  wheelState_ = TWheelState{};
  gear_ = TShimanoGearState{};
  buttons_.lastClick = nowDate();
  // Drops a wheel size that setWheel took from a text during an earlier connection.
  wheel = setupWheel;
}

bool TBluetoothLERPM::chooseService() {
  for (const TSlotService& kind : kSlotServices) {
    TBleService* s = bleDevice->service(*kind.service);
    if (!s) continue;
    // Standard sensors have no flag, so isVendorSensor stays false for them.
    if (kind.flag) this->*kind.flag = true;
    // Just these two kinds have their button ticks set, each with its own start value. The lock is
    // taken for this block alone, because the discovery calls below do not touch the guarded
    // state.
    if (kind.flag == &TBluetoothLERPM::isShimanoSensor || kind.flag == &TBluetoothLERPM::isZwiftClickSensor) {
      std::lock_guard lock(mutex_);
      buttons_.lastTickLeft = buttons_.lastTickRight = kind.flag == &TBluetoothLERPM::isShimanoSensor ? kShimanoIdleTicks : 0;
    }
    Sensor::log(kind.foundLine);
    FMeasurementGattCharact = s->characteristic(*kind.measurement);
    // The service alone decides the match. If its characteristic is missing, the line is not
    // logged, but the search still ends here with true.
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
  // Cleared before the search, so that a device without a fitting service does not keep
  // characteristics from the previous connection.
  FMeasurementGattCharact = nullptr;
  FMeasurementGattCharact2nd = nullptr;
  FBatteryLevelGattCharact = nullptr;
  // Must come before chooseService, which sets at most one flag and clears none.
  isCoreSensor = isShimanoSensor = isZwiftClickSensor = isTrainRedSensor = isMoxySensor = false;
  // Finding no service is logged but does not fail the discovery; maker and battery are still
  // requested.
  if (!chooseService()) Sensor::log("RPM-Service not found");
  if (const auto known = TDriverDiscovery::knownMaker(*this)) manufacturer.set(*known);
  else TDriverDiscovery::requestMaker(*this);
  TDriverDiscovery::requestBattery(*this, "Battery Service not found");
  return true;
}

void TBluetoothLERPM::setWheel(const QString& str) {
  // Vendor sensors keep their current wheel value, so this has to be called after discovery has
  // set the flags.
  if (isVendorSensor()) return;
  // Set first, so a text without a fitting number, or one under four characters, ends with the
  // default instead of an older size.
  wheel = defaultWheel;
  for (int i = 0; i + 4 <= str.size(); ++i) {
    if (!standaloneNumberAt(str, i)) continue;
    // The number is taken as millimetres and stored in metres: 2105 becomes 2.105. The first match
    // in the text wins.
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
  // Becomes true once a crank event time above 0 has been stored since discovery; the reset value
  // -1 and a time of exactly 0 both count as no.
  return crank_.lastRPMTime > 0;
}

bool TBluetoothLERPM::isSpeedDevice() const {
  std::lock_guard lock(mutex_);
  return wheelState_.lastWheelTime > 0;
}

// ------------------------------------------------------------------- cadence

int TBluetoothLERPM::getRPM(const QByteArray& data) {
  // Held for the whole call, because the decoder reads and changes crank_ while isRPMDevice may
  // ask for it from elsewhere.
  std::lock_guard lock(mutex_);
  if (!hasCscSensorCrankData(data)) {
    if (logDetails) Sensor::log("getRPM not set (1) " + Sensor::hex(data));
    return -2;
  }
  // The decoder overwrites crank_, so the old event is copied first for the comparison and the
  // differences below.
  const TCrankState before = crank_;
  const auto result = decodeCscSensorCadence(data, crank_, nowDate());
  // Either the event time did not change or this is the first event since discovery. In both cases
  // there is no interval between two events to log.
  const bool repeated = crank_.lastRPMTime == before.lastRPMTime || before.lastRPMTime == -1;
  if (repeated) {
    if (logDue(nextLogRPM))
      Sensor::log("getRPM with flag (3) " + Sensor::n(crank_.rpmFlag) + "/" + Sensor::n(data.size()) + " " +
                  Sensor::n(result.value_or(-1)) + " " + Sensor::hex(data));
    return result.value_or(-1);
  }
  if (logDue(nextLogRPM)) {
    // The counters are 16 bits wide, and the mask keeps differences right when they wrap. A time
    // going from 65000 to 488 gives 1024 ticks, which is one second in CSC units; one revolution
    // in that time is 60 per minute.
    const int d = (crank_.lastRPMCrank - before.lastRPMCrank) & 0xFFFF;
    const int e = (crank_.lastRPMTime - before.lastRPMTime) & 0xFFFF;
    Sensor::log("getRPM with flag " + Sensor::n(crank_.rpmFlag) + "/" + Sensor::n(data.size()) + " " + Sensor::n(d) +
                "/" + Sensor::n(e) + "/" + Sensor::n(crank_.lastComputed) + " " + Sensor::hex(data));
  }
  return result.value_or(-1);
}

// --------------------------------------------------------------------- speed

std::unique_ptr<TMySpeed> TBluetoothLERPM::getSpeed(const QByteArray& data) {
  std::lock_guard lock(mutex_);
  const TWheelState before = wheelState_;
  // The decoder moves wheelState_ on to this record and uses the wheel size in metres to get from
  // revolutions to distance. Without a sample the caller gets a null pointer; otherwise it owns
  // the returned speed.
  const auto sample = decodeCscSpeed(data, wheelState_, wheel);
  if (!sample) return nullptr;
  auto result = std::make_unique<TMySpeed>(*sample);
  // The first event after discovery has no earlier one to compare with, and a repeated time brings
  // nothing new, so neither is logged.
  const bool newEvent = before.lastWheelTime != -1 && wheelState_.lastWheelTime != before.lastWheelTime;
  // newEvent is tested first, so logDue is not even asked for repeated records.
  if (newEvent && logDue(nextLogSpeed))
    TBleLog::info("getSpeed " + Sensor::n(wheelState_.lastWheelRevolution) + " " +
                  Sensor::n(wheelState_.lastWheelRevolution) + " " + Sensor::n(wheelState_.lastWheelTime) + " " +
                  Sensor::n(wheelState_.lastWheelTime) + " " + QString::number(result->lastDistance) + " " +
                  Sensor::n(result->millis) + " " + QString::number(result->curKmH));
  return result;
}
