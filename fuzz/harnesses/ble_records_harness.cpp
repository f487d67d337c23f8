// Every Bluetooth LE record decoder, fed a sequence of notifications on the
// drivers' injected clock, as the notification processing hands them over.
//
// Input: a configuration byte (sensor kind and power-device flags), a
// sport byte, then records of <decoder> <clock step in 25 ms> <length>
// <bytes>. Decoded values must stay in their ranges.
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/fitness_machine_speed.h"
#include "fuzz_harness.h"
#include "sensor_test_rig.h"

#include <memory>

namespace {

TSensorRig& rig() {
  static TSensorRig* made = new TSensorRig;  // one simulated Bluetooth world per process
  return *made;
}

struct TDrivers {
  std::unique_ptr<TBluetoothLEHeartbeat> heart = rig().bare<TBluetoothLEHeartbeat>();
  std::unique_ptr<TBluetoothLERPM> rpm = rig().bare<TBluetoothLERPM>();
  std::unique_ptr<TBluetoothLEPower> power = rig().bare<TBluetoothLEPower>();
  std::unique_ptr<TBluetoothLETrainer> trainer = rig().bare<TBluetoothLETrainer>();
  std::unique_ptr<TFitnessMachineSpeed> machine = std::make_unique<TFitnessMachineSpeed>(*power);

  void configure(quint8 flags, quint8 sport) {
    static const char* const kSports[] = {"Road", "Run", "Rowing", "Swim", "MTB", "Triathlon"};
    power->sportType = trainer->sportType = kSports[sport % 6];
    power->useFitnessMachine = flags & 0x01;
    power->isRower = flags & 0x02;
    power->useCSPForRPM = flags & 0x04;
    rpm->isShimanoSensor = flags & 0x08;
    rpm->isZwiftClickSensor = flags & 0x10;
    rpm->isMoxySensor = flags & 0x20;
    rpm->isCoreSensor = flags & 0x40;
    rpm->isTrainRedSensor = flags & 0x80;
  }
};

void cadence(int value, const char* decoder) {
  // -1: no value, -2: no crank data
  if (value < -2) fuzzFinding(QString("%1 gave a cadence of %2 rpm").arg(decoder).arg(value));
}

void decode(TDrivers& d, quint8 op, const QByteArray& record) {
  const TDateTime now = rig().now();
  switch (op % 12) {
    case 0:
      if (d.heart->getHeartRate(record) < -1) fuzzFinding("a negative heart rate");
      break;
    case 1:  // Indoor Bike Data
      d.power->getWatt(now, record);
      cadence(d.power->getRPM(now, record, false), "Indoor Bike Data");
      d.power->getBPM(record);
      break;
    case 2:  // Cycling Power Measurement
      d.power->getWatt(now, record);
      cadence(d.power->getRPM(now, record, true), "Cycling Power Measurement");
      d.power->getBalance(record);
      break;
    case 3:  // CSC Measurement
      cadence(d.rpm->getRPM(record), "CSC Measurement (cadence sensor)");
      d.rpm->getSpeed(record);
      cadence(d.power->getRPMForCSP(record), "CSC Measurement (power device)");
      break;
    case 4:  // Treadmill Data
      d.machine->climbForTreadmill(record);
      d.machine->getBPMForTreadmill(record);
      d.machine->getSpeedForTreadmill(now, record);
      break;
    case 5:  // Rower Data
      d.machine->getSpeedForRower(now, record);
      d.power->getTotalDistanceForRower(record);
      d.power->getInstaneousPaceForRower(record);
      break;
    case 6:  // Di2 gears and D-Fly buttons
      d.rpm->getShimanoGear(record, !record.isEmpty() && (record[0] & 1));
      d.rpm->getShimanoAction(record);
      break;
    case 7:
      d.rpm->getZwiftClick(now, record);
      break;
    case 8:
      d.rpm->getMuscleOxygen(record);
      break;
    case 9:
      d.rpm->getCore(record);
      break;
    case 10:  // range characteristics read at set-up
      d.trainer->readPowerRange(record);
      d.trainer->readSpeedRange(record);
      d.trainer->readResistanceRange(record);
      d.trainer->readInclinationRange(record);
      d.trainer->getBPM(record);
      break;
    default: {
      const int index = record.isEmpty() ? -1 : qint8(record[0]);
      d.heart->getSensorLocation(index);
      d.rpm->getSensorLocation(index);
      d.power->getSensorLocation(index);
      d.trainer->getSensorLocation(index);
    }
  }
}

}  // namespace

SPINDORA_FUZZ_HARNESS(ble_records) {
  TFuzzBytes bytes(input);
  rig().clock.set(1'700'000'000'000);
  TDrivers drivers;
  const quint8 flags = bytes.byte();
  drivers.configure(flags, bytes.byte());
  for (int records = 0; !bytes.atEnd() && records < 256; ++records) {
    const quint8 op = bytes.byte();
    rig().clock.advance(qint64(bytes.byte()) * 25);
    decode(drivers, op, bytes.take(bytes.byte()));
  }
}
