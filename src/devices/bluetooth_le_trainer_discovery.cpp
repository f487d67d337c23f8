// Trainer service discovery, the FTMS range records, the heart rate of
// Indoor Bike Data, the sensor location and the maker.

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/driver_clock.h"
#include "devices/ftms_records.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/string_utils.h"

#include <QLocale>

namespace {
QString num(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }
QString b2s(bool value) { return TStringUtils::BoolToStr(value); }
void log(const QString& text) { TBleLog::connectionsInfo(text); }
}  // namespace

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
    case TProvider::TACX: return write ? POWER_WRITE_TACX_WRITE : POWER_WRITE_TACX_READ;
    case TProvider::WAHOO: return POWER_WRITE_WAHOO_WRITE;
    case TProvider::CYCLEOPS: return POWER_WRITE_CYCLEOPS_WRITE;
    case TProvider::BKOOL: return POWER_WRITE_BKOOL_WRITE;
    case TProvider::STANDARD: break;
  }
  return POWER_WRITE_FTMS;
}

void TBluetoothLETrainer::resetForConnection() {
  nextWritePossible_ = true;
  virtShift = false;
  virtGear = 11;
  for (std::atomic<int>* f : {&minWatt, &maxWatt, &minWattLevel, &maxWattLevel, &wattSteps, &currentWatt,
                              &pmlWatt, &minResistance, &maxResistance})
    *f = -1;
  currentResistance = -990;
  treadmillFix = -1.0;
  nextLogBPM = 0;
  for (std::atomic<bool>* f : {&targetWattSupported, &isTreadmill, &noWriteServiceFound, &hasPowerReadService,
                               &hasPowerReadServiceFTMS, &isXplova, &useLevelResistanceERG, &useLevelResistanceSIM})
    *f = false;
}

void TBluetoothLETrainer::requestRead(TBleService* s, const QUuid& uuid, const QString& name) {
  TBleCharacteristic* c = s ? s->characteristic(uuid) : nullptr;
  if (!c) {
    log(name + " not found");
    return;
  }
  if (bleManager && bleManager->ble) bleManager->ble->read(bleDevice, c);
  log(name + " found");
}

void TBluetoothLETrainer::requestRangeReads(TBleService* s) {
  const bool bikeType = sportType.toLower() != "run";
  const bool bikeData = s->characteristic(INDOOR_BIKE_DATA_CHARACTERISTIC) || s->characteristic(ROWER_DATA_CHARACTERISTIC);
  if (!(bikeType && bikeData) && s->characteristic(TREADMILL_DATA_CHARACTERISTIC)) {
    log("isTreadmill");
    isTreadmill = true;
    requestRead(s, SPEED_RANGE_CHARACTERISTIC, "FSpeedRangeGattCharact");
    requestRead(s, INCLINATION_RANGE_CHARACTERISTIC, "FInclinationRangeGattCharact");
    return;
  }
  log("isBike/Rower/Kayak/Swim/Ski/...");
  requestRead(s, POWER_RANGE_CHARACTERISTIC, "FPowerRangeGattCharact");
  requestRead(s, INCLINATION_RANGE_CHARACTERISTIC, "FInclinationRangeGattCharact");
  requestRead(s, RESISTANCE_RANGE_CHARACTERISTIC, "FResistanceRangeGattCharact");
}

void TBluetoothLETrainer::findTrainerService(TBleService*& s) {
  bool subscribe = true;
  if (bleManager && bleManager->overwriteDeviceType && provider == TProvider::STANDARD &&
      bleDevice->service(TRAINER_SERVICE_TACX)) {
    log("Overwrite FTMS with TACX-Service");
    provider = TProvider::TACX;
    s = bleDevice->service(TRAINER_SERVICE_TACX);
  }
  TBleService* xplova = provider == TProvider::TACX ? bleDevice->service(XPLOVA_SERVICE) : nullptr;
  FMeasurementGattCharactWriteInit = xplova ? xplova->characteristic(POWER_WRITE_XPLOVA_ADDON_WRITE) : nullptr;
  if (xplova) {
    isXplova = true;
    log("Found Xplova-Service");
  }
  FMeasurementGattCharact = s->characteristic(getPowerWriteUUID(false));
  if (TBleCharacteristic* c = FMeasurementGattCharact) {
    log("Trainer-Service/Characteristic found (" + bleBracedUuid(c->uuid()) + ")");
    FMeasurementGattCharactWrite = provider == TProvider::TACX ? s->characteristic(POWER_WRITE_TACX_WRITE) : c;
    log("Write Characteristic found");
  } else if (s->uuid() == TRAINER_SERVICE_WAHOO && bleDevice->service(TRAINER_SERVICE_STANDARD)) {
    log("Wahoo-Trainer-Characteristic not found (" + getServiceName(s) + " " +
        bleBracedUuid(getPowerWriteUUID(false)) + "), try switch to FTMS");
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
    subscribe = false;
    noWriteServiceFound = true;
    log("Trainer-Service/Characteristic not found " + getServiceName(s) + " " +
        bleBracedUuid(getPowerWriteUUID(false)));
  }
  if (useFTMSBPM) {
    FMeasurementGattCharact2nd = s->characteristic(INDOOR_BIKE_DATA_CHARACTERISTIC);
    log(FMeasurementGattCharact2nd ? "Found Indoor Bike Data for Heartrate" : "Can´t find Indoor Bike Data for Heartrate");
  }
  if (subscribe) EnableMonitorize(true);
  if (TBleCharacteristic* loc = s->characteristic(SENSOR_LOCATION_CHARACTERISTIC)) {
    const bool requested = bleManager && bleManager->ble && bleManager->ble->read(bleDevice, loc);
    log("Request FSensorLocationGattCharact " + b2s(requested));
  } else {
    log("FSensorLocationGattCharact not found");
  }
  requestRangeReads(s);
}

bool TBluetoothLETrainer::GetServiceAndCharacteristics() {
  resetForConnection();
  if (!prepareServices("Trainer", 2, skipDiscoverServices)) return false;
  skipDiscoverServices = false;
  log("Trainer Device: " + getDeviceName());
  FMeasurementGattCharact = nullptr;
  FMeasurementGattCharactWrite = nullptr;
  FBatteryLevelGattCharact = nullptr;

  if (provider == TProvider::WAHOO && bleDevice->service(TRAINER_SERVICE_BKOOL)) provider = TProvider::BKOOL;
  TBleService* s = bleDevice->service(getTrainerServiceUUID());
  if (s) findTrainerService(s);
  else log("Trainer-Service not found");

  const QString id = getIdentifier();
  const auto known = bleManager ? bleManager->manufacturerList.value(id) : std::nullopt;
  if (known) {
    setManufacturer(*known);
  } else if (TBleService* info = bleDevice->service(DEVICE_INFO_SERVICE)) {
    log("INFO-Service found");
    if (TBleCharacteristic* m = info->characteristic(MANUFACTURER_CHARACTERISTIC))
      log("Request ManufacturerCharact " + b2s(bleManager && bleManager->ble && bleManager->ble->read(bleDevice, m)));
    else log("ManufacturerCharact not found");
  } else {
    log("INFO-Service not found");
  }

  if (TBleService* battery = bleDevice->service(BATTERY_SERVICE)) {
    log("Battery-Service found");
    FBatteryLevelGattCharact = battery->characteristic(BATTERY_LEVEL_CHARACTERISTIC);
    if (TBleCharacteristic* b = FBatteryLevelGattCharact)
      log("Request FBatteryLevelGattCharact " + b2s(bleManager && bleManager->ble && bleManager->ble->read(bleDevice, b)));
    else log("FBatteryLevelGattCharact not found");
  } else {
    log("Battery-Service not found");
  }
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

QString TBluetoothLETrainer::readPowerRange(const QByteArray& data) {
  const auto low = TBleBytes::s16(data, 0), high = TBleBytes::s16(data, 2), step = TBleBytes::u16(data, 4);
  if (!low || !high || !step) {
    TBleLog::info("readPowerRange: too short " + TStringUtils::BytesToString(data));
    return {};
  }
  minWatt = *low;
  maxWatt = *high;
  wattSteps = *step;
  const QString text = QString::number(*low) + "-" + QString::number(*high) + " Watt [" + QString::number(*step) + "]";
  TBleLog::info("readPowerRange: " + text);
  return text;
}

QString TBluetoothLETrainer::readSpeedRange(const QByteArray& data) {
  const auto low = TBleBytes::u16(data, 0), high = TBleBytes::u16(data, 2), step = TBleBytes::u16(data, 4);
  if (!low || !high || !step) {
    TBleLog::info("readSpeedRange: too short " + TStringUtils::BytesToString(data));
    return {};
  }
  const QString text = num(*low / 100.0) + "-" + num(*high / 100.0) + " kmh [" + num(*step / 100.0) + "]";
  TBleLog::info("readSpeedRange: " + text);
  return text;
}

QString TBluetoothLETrainer::readResistanceRange(const QByteArray& data) {
  const auto low = TBleBytes::s16(data, 0), high = TBleBytes::s16(data, 2);
  if (!low || !high) {
    TBleLog::info("readResistanceRange: too short " + TStringUtils::BytesToString(data));
    return {};
  }
  minResistance = *low;
  maxResistance = *high;
  const QString text = num(*low / 10.0) + "-" + num(*high / 10.0) + "l";
  TBleLog::info("readResistanceRange: " + text);
  return text;
}

QString TBluetoothLETrainer::readInclinationRange(const QByteArray& data) {
  const auto low = TBleBytes::s16(data, 0), high = TBleBytes::s16(data, 2);
  if (!low || !high) {
    TBleLog::info("readInclinationRange: too short " + TStringUtils::BytesToString(data));
    return {};
  }
  const QString text = num(*low / 10.0) + "-" + num(*high / 10.0) + "%";
  TBleLog::info("readInclinationRange: " + text);
  return text;
}

int TBluetoothLETrainer::getBPM(const QByteArray& data) {
  using F = TFtmsRecords::TBikeField;
  const auto flags = TFtmsRecords::flags16(data);
  const auto p = flags ? TFtmsRecords::indoorBikePos(*flags, F::heartRate) : std::nullopt;
  const auto value = p ? TBleBytes::u8(data, *p) : std::nullopt;
  const QString hex = TStringUtils::BytesToString(data);
  if (!value) {
    if (TDriverClock::logDue(nextLogBPM, nowDate(), logDetails)) log("getBPM-Bike (Trainer) not set " + hex + "/-2");
    return -2;
  }
  if (TDriverClock::logDue(nextLogBPM, nowDate(), logDetails))
    log("getBPM-Bike (Trainer) with flag " + QString::number(*p) + "/" + QString::number(data.size()) + " " + hex);
  return *value <= 250 ? *value : -1;
}

QString TBluetoothLETrainer::getSensorLocation(int index) const {
  return sensorLocationName(TLocationTable::trainer, index);
}

void TBluetoothLETrainer::setManufacturer(const QString& name) {
  manufacturer = name;
  log("Trainer-Manufacturer: " + name);
}
