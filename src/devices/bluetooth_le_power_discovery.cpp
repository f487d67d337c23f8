// Power-device discovery: Cycling Power or FTMS, the data record of the
// machine kind, a second cadence source, sensor location, maker, battery and
// the trainer dialects the same device offers.

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_power.h"
#include "devices/driver_discovery.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/string_utils.h"

namespace {
using ble_log::b2s;
using ble_log::log;
}  // namespace

// Clears what the previous connection found out. useFitnessMachine and hasCPRPM are left alone on
// purpose of use: later steps read them as settings when the services alone do not decide.
void TBluetoothLEPower::resetForConnection() {
  nextWritePossible_ = true;
  rpmFlag_ = -1;
  halfPowerValue = -1;
  for (std::atomic<bool>* f : {&hasTrainerServiceStandard, &hasTrainerServiceTacx, &hasTrainerServiceWahoo,
                               &hasTrainerServiceCycleOps, &hasTrainerServiceBKool, &hasPowerServiceCP,
                               &hasPowerServiceFTMS, &useFitnessMachineForRPM, &useCSPForRPM, &isRower, &isSwim,
                               &isRun, &hasBPM})
    *f = false;
  // With -1 the first crank event of the new connection is not measured against the last one of
  // the old connection.
  lastRPMTime_ = -1;
  lastRPMCrank_ = 0;
  for (std::atomic<TDateTime>* f : {&nextLogwatt, &nextLogRPM, &nextLogBPM, &nextLogSpeed, &nextLogClimb, &lastRPMDataTime})
    *f = 0;
  speedFix = -1.0;
}

// Overwrites FMeasurementGattCharact even when nothing is found, leaving it null. A chain of
// probes therefore has to stop at the first hit, or a later miss would erase it.
bool TBluetoothLEPower::probe(TBleService* s, const QUuid& uuid, const QString& text) {
  FMeasurementGattCharact = s->characteristic(uuid);
  if (FMeasurementGattCharact) log(text);
  return FMeasurementGattCharact != nullptr;
}

// sportType sets the order in which the data records are tried, not the result. The machine kinds
// that fail are followed by the others, so a device set up under the wrong sport still finds its
// data; isRun and isRower follow the record actually found.
void TBluetoothLEPower::chooseFtmsData(TBleService* s) {
  const QString type = sportType.toLower();
  auto treadmill = [&] {
    if (!probe(s, TREADMILL_DATA_CHARACTERISTIC, "isTreadmill")) return false;
    isRun = true;
    return true;
  };
  auto rower = [&] {
    if (!probe(s, ROWER_DATA_CHARACTERISTIC, "isRower")) return false;
    isRower = true;
    return true;
  };
  auto bike = [&] { return probe(s, INDOOR_BIKE_DATA_CHARACTERISTIC, "isBike"); };
  if (type == "run") {
    log("Power-Service (FTMS) found² (" + sportType + ")");
    // Short-circuiting ends the chain at the first match: treadmill, then rower, then bike.
    if (!treadmill() && !rower()) bike();
  } else if (type == "rower" || type == "kayak" || type == "swim" || type == "ski") {
    log("Power-Service (FTMS) found³ (" + sportType + ")");
    if (rower()) {
      FMeasurementGattCharactWrite = s->characteristic(POWER_WRITE_FTMS);
      if (FMeasurementGattCharactWrite) {
        log("Trainer-Service/Characteristic found² (" + bleBracedUuid(ROWER_DATA_CHARACTERISTIC) + ")");
        log("Write Characteristic found (send init)");
        // The control and start commands are queued here just when no trainer is configured. The
        // write characteristic has been stored before, since writeValue drops bytes without one.
        if (noTrainerConfigured) initFTMSRower();
      } else {
        log("Write Characteristic not found");
      }
    } else if (!treadmill()) {
      bike();
    }
  } else {
    log("Power-Service (FTMS) found (" + sportType + ")");
    if (bike()) {
      if (noTrainerConfigured) initFTMSRower();
    } else if (!rower()) {
      treadmill();
    }
  }
  // Comes after the whole choice because the probes keep changing FMeasurementGattCharact until
  // one matches.
  EnableMonitorize(true);
  TDriverDiscovery::requestSensorLocation(*this, s);
}

void TBluetoothLEPower::chooseCyclingPower(TBleService* s) {
  log("Power-Service (CP) found (" + QString::number(hasCPRPM) + ")");
  FMeasurementGattCharact = s->characteristic(PW_MEASUREMENT_CHARACTERISTIC);
  // With hasCPRPM at 1 the cadence stays with the Cycling Power record and no second source is
  // looked up. Otherwise FTMS goes before the cycling speed and cadence service. The presence of
  // the service decides the branch, so a device with FTMS but no Indoor Bike Data does not go on
  // to the other service.
  if (hasCPRPM == 1) {
    log("Use RPM from CP");
  } else if (TBleService* ftms = bleDevice->service(POWER_SERVICE_FTMS)) {
    FMeasurementGattCharact2nd = ftms->characteristic(INDOOR_BIKE_DATA_CHARACTERISTIC);
    useFitnessMachineForRPM = FMeasurementGattCharact2nd != nullptr;
    log(useFitnessMachineForRPM ? "Use FTMS Protocol for RPM" : "Can´t find FTMS for RPM");
  } else if (TBleService* csc = bleDevice->service(RPM_SERVICE)) {
    FMeasurementGattCharact2nd = csc->characteristic(RPM_MEASUREMENT_CHARACTERISTIC);
    useCSPForRPM = FMeasurementGattCharact2nd != nullptr;
    log(useCSPForRPM ? "Use Cycling Speed Protocol for RPM" : "Can´t find Cycling Speed Protocol for RPM");
  }
  EnableMonitorize(true);
  TDriverDiscovery::requestSensorLocation(*this, s);
  // The Wahoo characteristic lives inside the Cycling Power service, so it is looked up here.
  // findTrainerDialects runs later and depends on this flag.
  if (s->characteristic(POWER_WRITE_WAHOO_WRITE)) {
    log("Trainer-Service(Wahoo) found");
    hasTrainerServiceWahoo = true;
  }
}

void TBluetoothLEPower::findManufacturerAndBattery(bool ftmsPath) {
  if (const auto known = TDriverDiscovery::knownMaker(*this)) {
    // The FTMS path stores just the name. The other path goes through setManufacturer, which also
    // sets isBkool for the Cycling Power crank layout.
    if (ftmsPath) manufacturer.set(*known);
    else setManufacturer(*known);
  } else {
    TDriverDiscovery::requestMaker(*this);
  }
  TDriverDiscovery::requestBattery(*this, "Battery Service not found");
}

void TBluetoothLEPower::findTrainerDialects() {
  // The first match wins, so one dialect is left set. CycleOps and BKool outrank a Wahoo
  // characteristic found earlier and clear its flag; Wahoo in turn outranks the standard and Tacx
  // services.
  if (bleDevice->service(TRAINER_SERVICE_CYCLEOPS)) {
    log("Trainer-Service(CycleOps) found");
    hasTrainerServiceCycleOps = true;
    hasTrainerServiceWahoo = false;
    hasTrainerServiceBKool = false;
  } else if (bleDevice->service(TRAINER_SERVICE_BKOOL)) {
    log("Trainer-Service(BKool) found");
    hasTrainerServiceBKool = true;
    hasTrainerServiceCycleOps = false;
    hasTrainerServiceWahoo = false;
  } else if (hasTrainerServiceWahoo) {
    log("Trainer-Service(Wahoo) found");
  } else if (bleDevice->service(TRAINER_SERVICE_STANDARD)) {
    log("Trainer-Service found");
    hasTrainerServiceStandard = true;
  } else if (bleDevice->service(TRAINER_SERVICE_TACX)) {
    log("Trainer-Service(Tacx) found");
    hasTrainerServiceTacx = true;
  }
}

bool TBluetoothLEPower::GetServiceAndCharacteristics() {
  resetForConnection();
  // Copied first because the member is cleared below, while the log prefix still needs it. If
  // prepareServices fails, the member keeps its value for the next attempt.
  const bool skipped = skipDiscoverServices;
  if (!prepareServices("PW", "PW-Device", 1, skipped)) return false;
  hasPowerServiceCP = bleDevice->service(POWER_SERVICE_CP) != nullptr;
  hasPowerServiceFTMS = bleDevice->service(POWER_SERVICE_FTMS) != nullptr;
  const QString prefix = skipped ? "skipped " : "";
  // A device with exactly one of the two services settles the protocol. With both, or neither,
  // useFitnessMachine keeps its earlier value.
  if (hasPowerServiceFTMS && !hasPowerServiceCP) {
    useFitnessMachine = true;
    log(prefix + "discover Service: use FTMS for Power");
  } else if (hasPowerServiceCP && !hasPowerServiceFTMS) {
    useFitnessMachine = false;
    log(prefix + "discover Service: use CyclingPower for Power");
  } else {
    log(prefix + "discover Service (useFitnessMachine): " + b2s(useFitnessMachine));
  }
  skipDiscoverServices = false;
  log("PW-Device: " + getDeviceName());
  nextKeepAlive = nowDate() + 60000 / TDateTimeUtils::kMsecsPerDay;
  FMeasurementGattCharact = nullptr;
  FBatteryLevelGattCharact = nullptr;

  if (useFitnessMachine) {
    // A missing service is just logged. Maker and battery are still asked for and the result stays
    // true, so true does not prove that a power source was found.
    if (TBleService* s = bleDevice->service(POWER_SERVICE_FTMS)) chooseFtmsData(s);
    else log("Power-Service (FTMS) not found");
    findManufacturerAndBattery(true);
    return true;
  }
  if (TBleService* s = bleDevice->service(POWER_SERVICE_CP)) chooseCyclingPower(s);
  else log("Power-Service not found");
  findManufacturerAndBattery(false);
  findTrainerDialects();
  return true;
}
