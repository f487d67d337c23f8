// The driver paths that run for every notification or ride-clock tick: the
// power and cadence parsers and the record decoders beneath them, a
// notification from the backend's event to its decoded values, the
// keep-alive test while nothing is due, and speed for a power (also run for
// every point of a route).

#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/my_bluetooth_manager.h"
#include "model/speed/my_speed_calculator.h"
#include "devices/record_decoders.h"

#include <benchmark/benchmark.h>

namespace {
QByteArray bytes(const char* hex) { return QByteArray::fromHex(QByteArray(hex)); }

TBluetoothLEPower& power(bool ftms) {
  static TBluetoothLEPower cp(nullptr, "CP", nullptr, QString(), nullptr, TProvider::STANDARD);
  static TBluetoothLEPower fm(nullptr, "FM", nullptr, QString(), nullptr, TProvider::STANDARD);
  fm.useFitnessMachine = true;
  return ftms ? fm : cp;
}

// Cycling Power records with balance and crank data, one crank turn a second.
struct TCrankRecord {
  QByteArray record = bytes("2100C800640000000004");
  quint16 time = 1024;
  const QByteArray& next() {
    time = quint16(time + 1024);
    record[7] = char(time & 0xFF);  // crank event time
    record[8] = char(time >> 8);
    ++record[5];  // crank revolutions
    return record;
  }
};
}  // namespace

static void BM_IndoorBikeDataPowerCadenceHeartRate(benchmark::State& state) {
  TBluetoothLEPower& p = power(true);
  const QByteArray record = bytes("4402B80BB400FA008C");
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.getWatt(0, record));
    benchmark::DoNotOptimize(p.getRPM(0, record, false));
    benchmark::DoNotOptimize(p.getBPM(record));
  }
}
BENCHMARK(BM_IndoorBikeDataPowerCadenceHeartRate);

static void BM_CyclingPowerWattBalanceCadence(benchmark::State& state) {
  TBluetoothLEPower& p = power(false);
  TCrankRecord r;
  for (auto _ : state) {
    const QByteArray& record = r.next();
    benchmark::DoNotOptimize(p.getWatt(0, record));
    benchmark::DoNotOptimize(p.getBalance(record));
    benchmark::DoNotOptimize(p.getRPM(0, record, false));
  }
}
BENCHMARK(BM_CyclingPowerWattBalanceCadence);

static void BM_IndoorBikeDataDecoders(benchmark::State& state) {
  const QByteArray record = bytes("4402B80BB400FA008C");
  for (auto _ : state) {
    benchmark::DoNotOptimize(decodeIndoorBikeWatt(record));
    benchmark::DoNotOptimize(decodeIndoorBikeCadence(record));
    benchmark::DoNotOptimize(decodeIndoorBikeHeartRate(record));
  }
}
BENCHMARK(BM_IndoorBikeDataDecoders);

static void BM_CyclingPowerDecoders(benchmark::State& state) {
  TCrankRecord r;
  TCrankState crank;
  TDateTime at = 46000;
  for (auto _ : state) {
    const QByteArray& record = r.next();
    at += 1.0 / 86400;
    benchmark::DoNotOptimize(decodeCyclingPowerWatt(record));
    benchmark::DoNotOptimize(decodeCyclingPowerBalance(record));
    benchmark::DoNotOptimize(decodeCyclingPowerCadence(record, crank, at, false));
  }
}
BENCHMARK(BM_CyclingPowerDecoders);

static void BM_KeepAliveWhileNothingIsDue(benchmark::State& state) {
  TBluetoothLETrainer t(nullptr, "T", nullptr, QString(), nullptr, TProvider::STANDARD);
  t.finishedInitialisation = true;
  t.setWatt(200, true, false, false, false, false);
  for (auto _ : state) t.keepAlive(nullptr, 200, -990, false, false);
}
BENCHMARK(BM_KeepAliveWhileNothingIsDue);

static void BM_SpeedForPower(benchmark::State& state) {
  TMySpeedCalculator c;
  c.setRider(780, 1820, true, false, false, 250);
  c.setGradeHeight(3.5, 400);
  int p = 0;
  for (auto _ : state) benchmark::DoNotOptimize(c.getSpeedForWattRPM(p++ % 600, 90));
}
BENCHMARK(BM_SpeedForPower);

// ------------------------------------------------ notification to value

namespace {
// The device connections' part of the path: the Indoor Bike Data record of
// the rider's power device decoded to power and cadence, by the driver's
// parse methods or by the record decoders alone.
class TDecodingConnections : public IBleDeviceConnections {
public:
  explicit TDecodingConnections(bool throughDriver) : throughDriver_(throughDriver) {}
  void processBLECharacteristicRead(const TBleNotification& n) override {
    const TDateTime date = n.date();
    const QByteArray& value = n.bytes;
    benchmark::DoNotOptimize(date);
    if (throughDriver_) {
      benchmark::DoNotOptimize(power(true).getWatt(date, value));
      benchmark::DoNotOptimize(power(true).getRPM(date, value, false));
    } else {
      benchmark::DoNotOptimize(decodeIndoorBikeWatt(value));
      benchmark::DoNotOptimize(decodeIndoorBikeCadence(value));
    }
  }
  void processNewDevice(const QString&, const QString&, int) override {}
  void checkLastCon(int, TBleDevice*) override {}

private:
  bool throughDriver_;
};

void notificationToValue(benchmark::State& state, bool throughDriver) {
  TDecodingConnections connections(throughDriver);
  TBluetoothLEService service(TSystemBleClock::instance(), {&connections, nullptr, nullptr});
  TMyBluetoothManager manager(nullptr, &service, {});
  TBleCharacteristic charact(QUuid("{00002AD2-0000-1000-8000-00805F9B34FB}"), "INDOOR_BIKE_DATA", bpNotify);
  const QByteArray record = bytes("4402B80BB400FA008C");
  for (auto _ : state) {
    manager.onCharacteristicRead(nullptr, &charact, 0, record);
    service.drain();
  }
}
}  // namespace

// The backend's characteristic-changed event through the manager, the
// queue and the service thread's drain to the decoded power and cadence.
static void BM_NotificationToDecodedValue(benchmark::State& state) { notificationToValue(state, true); }
BENCHMARK(BM_NotificationToDecodedValue);

static void BM_NotificationToDecoderValue(benchmark::State& state) { notificationToValue(state, false); }
BENCHMARK(BM_NotificationToDecoderValue);
