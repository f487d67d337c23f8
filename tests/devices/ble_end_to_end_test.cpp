// A simulated FTMS trainer and heart-rate belt connected through the layer,
// the manager, the device objects and the queue with its service thread:
// every notification reaches the device connections decoded, in the order
// the backend delivered it, while the trainer follows the queued commands.

#include "ble_fakes.h"
#include "ble_test_devices.h"
#include "device_test_basics.h"
#include "platform/ble/sim_peripherals.h"

#include <gtest/gtest.h>

namespace {


// Remembers the order in which the backend delivered notifications, then
// hands every event on to the manager.
class TArrivalOrder : public IBleListener {
public:
  explicit TArrivalOrder(IBleListener& next) : next_(next) {}
  QStringList order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }
  void onDeviceDiscovered(TBleDevice* d) override { next_.onDeviceDiscovered(d); }
  void onCharacteristicRead(TBleDevice* d, TBleCharacteristic* c, int s, const QByteArray& v) override {
    {
      std::lock_guard lock(mutex_);
      order_ << d->identifier() + " " + bleBracedUuid(c->uuid()) + " " + v.toHex();
    }
    next_.onCharacteristicRead(d, c, s, v);
  }
  void onCharacteristicWrite(TBleDevice* d, TBleCharacteristic* c, int s) override {
    next_.onCharacteristicWrite(d, c, s);
  }
  void onDescriptorRead(TBleDevice* d, TBleDescriptor* x, int s, const QByteArray& v) override {
    next_.onDescriptorRead(d, x, s, v);
  }
  void onDisconnected(TBleDevice* d) override { next_.onDisconnected(d); }
  void onServicesDiscovered(TBleDevice* d, const std::vector<TBleService*>& s) override {
    next_.onServicesDiscovered(d, s);
  }

private:
  IBleListener& next_;
  mutable std::mutex mutex_;
  QStringList order_;
};

quint16 le16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

// What the device connections make of a record: "HR 120", "BIKE 250 W 90 rpm 30.00 km/h",
// "CP 05 01" for a control-point answer.
QString decode(const TProcessed& p) {
  const QByteArray& v = p.value;
  if (p.uuid == bleBracedUuid(HR_MEASUREMENT_CHARACTERISTIC))
    return "HR " + QString::number((v[0] & 1) ? le16(v, 1) : quint8(v[1]));
  if (p.uuid == bleBracedUuid(INDOOR_BIKE_DATA_CHARACTERISTIC) && le16(v, 0) == 0x0044)
    return "BIKE " + QString::number(qint16(le16(v, 6))) + " W " + QString::number(le16(v, 4) / 2) + " rpm " +
           QString::number(le16(v, 2) / 100.0, 'f', 2) + " km/h";
  if (p.uuid == bleBracedUuid(POWER_WRITE_FTMS) && v.size() == 3 && quint8(v[0]) == 0x80)
    return "CP " + v.mid(1).toHex(' ');
  return "?";
}

TEST(BleEndToEnd, TrainerAndHeartRateBeltRideThroughTheQueue) {
  TLogCapture log;
  TManualBleClock clock;
  TSimBleBackend sim(clock);
  TFakeConnections connections;
  TFakeSendLogs sendLogs;
  TFakeLabels labels;
  TBluetoothLEService service(clock, {&connections, nullptr, &sendLogs});
  IDeviceStatusSink* window = labels.window();
  TMyBluetoothManager manager(&sim, &service, {&connections, &sendLogs, window, {}});
  TArrivalOrder arrivals(manager);
  sim.setListener(&arrivals);
  TMyBluetoothLE::clearDiscoveredServicesList();

  auto* bike = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xE2E000000001, "SIM Trainer"));
  auto* belt = sim.addPeripheral(std::make_unique<TSimHeartRateBelt>(0xE2E000000002, "SIM Belt"));
  belt->setHeartRate(131);

  // Bluetooth on, the worker runs, a scan for trainers and heart-rate belts.
  ASSERT_TRUE(sim.setEnabled(true));
  service.startWork();
  ASSERT_TRUE(sim.startScan(4000, {TRAINER_SERVICE_STANDARD, HR_SERVICE}));
  sim.tick();
  ASSERT_EQ(connections.newDevices(), (QStringList{"E2E000000001", "E2E000000002"}));

  // The connection thread's part: device objects set up and subscribed.
  TTestTrainer trainer(&manager, "E2E000000001", "lTrainer1Status", window);
  TTestSensor heart(&manager, "E2E000000002", "lBPM1Status", window, TProvider::STANDARD);
  manager.ports.writeResultDevices = [&] { return std::vector<TMyBluetoothLE*>{&trainer}; };
  ASSERT_TRUE(trainer.GetServiceAndCharacteristics());
  ASSERT_TRUE(heart.GetServiceAndCharacteristics());
  ASSERT_TRUE(trainer.finishedInitialisation);
  ASSERT_TRUE(heart.finishedInitialisation);
  EXPECT_EQ(labels.text("lBPM1Status"), "connected");

  // While the worker waits for a write result, the world goes on.
  clock.setSleepHook([&](int) { sim.tick(); });
  trainer.command(QByteArray::fromHex("00"));      // request control
  trainer.command(QByteArray::fromHex("05FA00"));  // 250 W
  // The second command waits for the first one's write result.
  ASSERT_TRUE(TMainThread::waitFor([&] { return trainer.writes == 2; }, kLongWait));
  for (int ms = 0; ms < 20000; ms += 250) {
    clock.advance(250);
    sim.tick();
  }
  ASSERT_TRUE(TMainThread::waitFor([&] { return service.list().count() == 0; }, kLongWait));
  clock.setSleepHook({});
  service.stop();

  // Everything the backend delivered reached the device connections, in order.
  QStringList processed;
  QStringList decoded;
  for (const TProcessed& p : connections.processed()) {
    processed << p.identifier + " " + p.uuid + " " + p.value.toHex();
    decoded << decode(p);
  }
  EXPECT_EQ(processed, arrivals.order());
  EXPECT_FALSE(decoded.contains("?")) << decoded.join(" | ").toStdString();
  // One record a second from each over 20 s (21 when the write wait's own
  // tick started the first second).
  EXPECT_GE(decoded.count("HR 131"), 20);
  EXPECT_EQ(decoded.filter("BIKE").size(), decoded.count("HR 131"));
  EXPECT_EQ(decoded.filter("HR").size(), decoded.count("HR 131"));
  EXPECT_EQ(decoded.filter("CP").join(","), "CP 00 01,CP 05 01");
  // The trainer followed the target: the last record is close to 250 W.
  const QString lastBike = decoded.filter("BIKE").last();
  EXPECT_TRUE(lastBike.startsWith("BIKE 24") || lastBike.startsWith("BIKE 25")) << lastBike.toStdString();
  EXPECT_TRUE(lastBike.endsWith(" W 90 rpm 30.00 km/h"));
  EXPECT_EQ(bike->controlPointLog(), (QList<QByteArray>{QByteArray::fromHex("00"), QByteArray::fromHex("05FA00")}));
  EXPECT_EQ(trainer.writes.load(), 2);
  EXPECT_FALSE(log.has("ignore next write possible")) << "the write results came in time";
  EXPECT_EQ(sendLogs.trail().filter("WriteResult E2E000000001").size(), 2);
}

}  // namespace
