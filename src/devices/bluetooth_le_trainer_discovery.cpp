// Trainer service discovery, the FTMS range records, the heart rate of
// Indoor Bike Data, the sensor location and the maker.

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/driver_clock.h"
#include "devices/driver_discovery.h"
#include "devices/ftms_records.h"
#include "devices/record_decoders.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/string_utils.h"

#include <QLocale>
#include <array>
#include <optional>

namespace {
using ble_log::num;
using ble_log::log;
}  // namespace

// The provider alone decides, so any change of provider has to come before this lookup.
QUuid TBluetoothLETrainer::getTrainerServiceUUID() const {
  switch (provider) {
    case TProvider::TACX: return TRAINER_SERVICE_TACX;
    case TProvider::WAHOO: return TRAINER_SERVICE_WAHOO;
    case TProvider::CYCLEOPS: return TRAINER_SERVICE_CYCLEOPS;
    case TProvider::BKOOL: return TRAINER_SERVICE_BKOOL;
    case TProvider::STANDARD: break;
  }
  return TRAINER_SERVICE_STANDARD;
}

QUuid TBluetoothLETrainer::getPowerWriteUUID(bool write) const {
  switch (provider) {
    // TACX has separate characteristics for reading and writing. The other dialects use one for
    // both, so the flag makes no difference to them.
    case TProvider::TACX: return write ? POWER_WRITE_TACX_WRITE : POWER_WRITE_TACX_READ;
    case TProvider::WAHOO: return POWER_WRITE_WAHOO_WRITE;
    case TProvider::CYCLEOPS: return POWER_WRITE_CYCLEOPS_WRITE;
    case TProvider::BKOOL: return POWER_WRITE_BKOOL_WRITE;
    case TProvider::STANDARD: break;
  }
  return POWER_WRITE_FTMS;
}

// Clears what an earlier connection learned, so that old ranges or flags cannot steer the new one.
// Settings such as riderWeight, useFTMSBPM and maxSlope survive, and so does inWattMode.
void TBluetoothLETrainer::resetForConnection() {
  // A write left unconfirmed when the link dropped would otherwise make the next waitForWrite()
  // run into its timeout.
  nextWritePossible_ = true;
  // The gear list itself stays stored, but it is not applied while this flag is false.
  virtShift = false;
  virtGear = 11;
  for (std::atomic<int>* f : {&minWatt, &maxWatt, &minWattLevel, &maxWattLevel, &wattSteps, &currentWatt,
                              &pmlWatt, &minResistance, &maxResistance})
    *f = -1;
  // keepAlive() reads this value as no grade set.
  currentResistance = -990;
  treadmillFix = -1.0;
  nextLogBPM = 0;
  for (std::atomic<bool>* f : {&targetWattSupported, &isTreadmill, &noWriteServiceFound, &hasPowerReadService,
                               &hasPowerReadServiceFTMS, &isXplova, &useLevelResistanceERG, &useLevelResistanceSIM})
    *f = false;
}

void TBluetoothLETrainer::requestRead(TBleService* s, const QUuid& uuid, const QString& name) {
  TBleCharacteristic* c = s ? s->characteristic(uuid) : nullptr;
  // A missing characteristic is no error: the range is not requested and its fields keep the -1
  // from the reset.
  if (!c) {
    log(name + " not found");
    return;
  }
  TDriverDiscovery::requestRead(*this, c);
  log(name + " found");
}

void TBluetoothLETrainer::requestRangeReads(TBleService* s) {
  const bool bikeType = sportType.toLower() != "run";
  const bool bikeData = s->characteristic(INDOOR_BIKE_DATA_CHARACTERISTIC) || s->characteristic(ROWER_DATA_CHARACTERISTIC);
  // A device that offers both kinds of data counts as a bike unless the sport is "run". One with
  // treadmill data alone is a treadmill for any sport, and a "run" device without treadmill data
  // is handled as a bike. An empty sportType counts as a bike too.
  if (!(bikeType && bikeData) && s->characteristic(TREADMILL_DATA_CHARACTERISTIC)) {
    log("isTreadmill");
    // For the STANDARD provider this flag changes what the control methods send: setWatt() then
    // takes a pace and setResistance() an inclination.
    isTreadmill = true;
    requestRead(s, SPEED_RANGE_CHARACTERISTIC, "FSpeedRangeGattCharact");
    requestRead(s, INCLINATION_RANGE_CHARACTERISTIC, "FInclinationRangeGattCharact");
    return;
  }
  log("isBike/Rower/Kayak/Swim/Ski/...");
  // readPowerRange() puts this record into minWatt and maxWatt, from which levelBounds() scales
  // the resistance levels.
  requestRead(s, POWER_RANGE_CHARACTERISTIC, "FPowerRangeGattCharact");
  requestRead(s, INCLINATION_RANGE_CHARACTERISTIC, "FInclinationRangeGattCharact");
  requestRead(s, RESISTANCE_RANGE_CHARACTERISTIC, "FResistanceRangeGattCharact");
}

// Picks the characteristics for reading and writing and may replace both the service and the
// provider on the way. The two must change together, because the UUIDs and the command dialect
// follow the provider. s must not be null on entry.
void TBluetoothLETrainer::findTrainerService(TBleService*& s) {
  bool subscribe = true;
  if (bleManager && bleManager->overwriteDeviceType && provider == TProvider::STANDARD &&
      bleDevice->service(TRAINER_SERVICE_TACX)) {
    log("Overwrite FTMS with TACX-Service");
    provider = TProvider::TACX;
    s = bleDevice->service(TRAINER_SERVICE_TACX);
  }
  // Looked up after the possible change to TACX above, so an overridden FTMS trainer can be an
  // Xplova as well. Without the service the init characteristic becomes null and init() sends no
  // frame.
  TBleService* xplova = provider == TProvider::TACX ? bleDevice->service(XPLOVA_SERVICE) : nullptr;
  FMeasurementGattCharactWriteInit = xplova ? xplova->characteristic(POWER_WRITE_XPLOVA_ADDON_WRITE) : nullptr;
  if (xplova) {
    isXplova = true;
    log("Found Xplova-Service");
  }
  FMeasurementGattCharact = s->characteristic(getPowerWriteUUID(false));
  if (TBleCharacteristic* c = FMeasurementGattCharact) {
    log("Trainer-Service/Characteristic found (" + bleBracedUuid(c->uuid()) + ")");
    // A TACX trainer answers on one characteristic and takes commands on another; elsewhere the
    // one just found serves both ways.
    FMeasurementGattCharactWrite = provider == TProvider::TACX ? s->characteristic(POWER_WRITE_TACX_WRITE) : c;
    log("Write Characteristic found");
  } else if (s->uuid() == TRAINER_SERVICE_WAHOO && bleDevice->service(TRAINER_SERVICE_STANDARD)) {
    log("Wahoo-Trainer-Characteristic not found (" + getServiceName(s) + " " +
        bleBracedUuid(getPowerWriteUUID(false)) + "), try switch to FTMS");
    // From here on s is the FTMS service, even if its control characteristic is missing too, so
    // the heart rate and range lookups below search there. The provider changes only once that
    // characteristic is found.
    s = bleDevice->service(TRAINER_SERVICE_STANDARD);
    FMeasurementGattCharact = s->characteristic(POWER_WRITE_FTMS);
    if (TBleCharacteristic* c = FMeasurementGattCharact) {
      log("Trainer-Service/Characteristic found² (" + bleBracedUuid(c->uuid()) + ")");
      FMeasurementGattCharactWrite = c;
      log("Write Characteristic found");
      // The commands must be FTMS ones too, or the trainer ignores them.
      provider = TProvider::STANDARD;
    } else {
      subscribe = false;
      noWriteServiceFound = true;
      log("Trainer-Service/Characteristic not found² " + getServiceName(s) + " " + bleBracedUuid(POWER_WRITE_FTMS));
    }
  } else {
    // Without the characteristic there is nothing to subscribe to or write to, but the sensor
    // location and the ranges are still requested.
    subscribe = false;
    noWriteServiceFound = true;
    log("Trainer-Service/Characteristic not found " + getServiceName(s) + " " +
        bleBracedUuid(getPowerWriteUUID(false)));
  }
  if (useFTMSBPM) {
    // This has to follow the choice of service above, as the data is looked up in the service
    // finally used.
    FMeasurementGattCharact2nd = s->characteristic(INDOOR_BIKE_DATA_CHARACTERISTIC);
    log(FMeasurementGattCharact2nd ? "Found Indoor Bike Data for Heartrate" : "Can´t find Indoor Bike Data for Heartrate");
  }
  // Comes after the choice of all characteristics, including the second one for the heart rate.
  if (subscribe) EnableMonitorize(true);
  TDriverDiscovery::requestSensorLocation(*this, s);
  requestRangeReads(s);
}

bool TBluetoothLETrainer::GetServiceAndCharacteristics() {
  // Runs before the services are prepared, so even a failed attempt leaves no values of the
  // previous connection behind.
  resetForConnection();
  // The only way to get false. A device without a trainer service is logged and still returns
  // true, so callers cannot take true as proof that it can be controlled.
  if (!prepareServices("Trainer", "Trainer Device", 2, skipDiscoverServices)) return false;
  // The skip holds for one successful pass; the next one discovers the services again unless the
  // flag is set anew.
  skipDiscoverServices = false;
  log("Trainer Device: " + getDeviceName());
  // Pointers from an earlier pass are dropped first, so a characteristic that is not found now
  // stays null and write() ignores it.
  FMeasurementGattCharact = nullptr;
  FMeasurementGattCharactWrite = nullptr;
  FBatteryLevelGattCharact = nullptr;

  // Must come before the lookup below, which asks for the service of the current provider.
  if (provider == TProvider::WAHOO && bleDevice->service(TRAINER_SERVICE_BKOOL)) provider = TProvider::BKOOL;
  TBleService* s = bleDevice->service(getTrainerServiceUUID());
  if (s) findTrainerService(s);
  else log("Trainer-Service not found");

  // A maker that is already known is set at once and saves the read.
  if (const auto known = TDriverDiscovery::knownMaker(*this)) setManufacturer(*known);
  else TDriverDiscovery::requestMaker(*this);
  TDriverDiscovery::requestBattery(*this, "Battery-Service not found");
  // The two power services are noted whether or not a trainer service was found.
  if (bleDevice->service(POWER_SERVICE_CP)) {
    log("Power-Service (CP) found");
    hasPowerReadService = true;
  }
  if (bleDevice->service(POWER_SERVICE_FTMS)) {
    log("Power-Service (FTMS) found");
    hasPowerReadServiceFTMS = true;
  }
  return true;
}

// ------------------------------------------------------------------ readers

namespace {
// The minimum, maximum and (when needed) increment of a range record, the
// first two signed or not; none for a short record, which is logged.
std::optional<std::array<int, 3>> rangeOf(const QByteArray& data, bool isSigned, bool needStep,
                                          const QString& reader) {
  const auto range = decodeFtmsRange(data, isSigned, needStep);
  if (!range) {
    TBleLog::info(reader + ": too short " + TStringUtils::BytesToString(data));
    return std::nullopt;
  }
  return std::array<int, 3>{range->minimum, range->maximum, range->increment};
}

QString logRange(const QString& reader, const QString& text) {
  TBleLog::info(reader + ": " + text);
  return text;
}
}  // namespace

QString TBluetoothLETrainer::readPowerRange(const QByteArray& data) {
  const auto r = rangeOf(data, true, true, "readPowerRange");
  // A short record returns an empty text and leaves the fields as they were.
  if (!r) return {};
  // The power limits are signed 16-bit values in watts. The bytes 00 00 20 03 01 00 give 0, 800
  // and 1, shown as "0-800 Watt [1]".
  minWatt = (*r)[0];
  maxWatt = (*r)[1];
  wattSteps = (*r)[2];
  return logRange("readPowerRange",
                  QString::number((*r)[0]) + "-" + QString::number((*r)[1]) + " Watt [" + QString::number((*r)[2]) + "]");
}

QString TBluetoothLETrainer::readSpeedRange(const QByteArray& data) {
  // Speeds are unsigned, in 0.01 km/h, so 2000 is shown as 20. The range goes into the text alone
  // and no field keeps it.
  const auto r = rangeOf(data, false, true, "readSpeedRange");
  if (!r) return {};
  return logRange("readSpeedRange",
                  num((*r)[0] / 100.0) + "-" + num((*r)[1] / 100.0) + " kmh [" + num((*r)[2] / 100.0) + "]");
}

QString TBluetoothLETrainer::readResistanceRange(const QByteArray& data) {
  const auto r = rangeOf(data, true, false, "readResistanceRange");
  if (!r) return {};
  // The fields keep the raw tenths; the division by 10 is for the text.
  minResistance = (*r)[0];
  maxResistance = (*r)[1];
  return logRange("readResistanceRange", num((*r)[0] / 10.0) + "-" + num((*r)[1] / 10.0) + "l");
}

QString TBluetoothLETrainer::readInclinationRange(const QByteArray& data) {
  // Signed, because the lower limit can be a descent: -100 stands for -10 percent. The record does
  // not touch maxSlope.
  const auto r = rangeOf(data, true, false, "readInclinationRange");
  if (!r) return {};
  return logRange("readInclinationRange", num((*r)[0] / 10.0) + "-" + num((*r)[1] / 10.0) + "%");
}

int TBluetoothLETrainer::getBPM(const QByteArray& data) {
  using F = TFtmsRecords::TBikeField;
  const auto flags = TFtmsRecords::flags16(data);
  // The place of the heart rate depends on which fields the flags announce before it. With flags
  // 0x0200 it follows two flag bytes and two speed bytes, at offset 4, so the record needs at
  // least 5 bytes.
  const auto p = flags ? TFtmsRecords::indoorBikePos(*flags, F::heartRate) : std::nullopt;
  // Asked once for both outcomes, so found and missing heart rates share one log interval.
  const bool due = TDriverClock::logDue(nextLogBPM, nowDate(), logDetails);
  if (!p || !TBleBytes::has(data, *p, 1)) {
    if (due) log("getBPM-Bike (Trainer) not set " + TStringUtils::BytesToString(data) + "/-2");
    // -2 means that the record carries no heart rate or ends before it, while -1 below means that
    // the field is there but the decoder gave no value.
    return -2;
  }
  if (due)
    log("getBPM-Bike (Trainer) with flag " + QString::number(*p) + "/" + QString::number(data.size()) + " " +
        TStringUtils::BytesToString(data));
  return decodeIndoorBikeHeartRate(data).value_or(-1);
}

QString TBluetoothLETrainer::getSensorLocation(int index) const {
  return sensorLocationName(TLocationTable::trainer, index);
}

void TBluetoothLETrainer::setManufacturer(const QString& name) {
  manufacturer.set(name);
  log("Trainer-Manufacturer: " + name);
}
