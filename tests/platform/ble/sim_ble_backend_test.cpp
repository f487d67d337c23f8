// The simulated backend: scans, GATT tables, subscriptions, the FTMS
// control point, the peripheral models and the injected faults. Events are
// recorded by a listener and only move when the test ticks the clock.

#include "platform/ble/sim_ble_backend.h"
#include "platform/ble/sim_peripherals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// The listener callbacks flattened into one ordered list, so that tests can check the order
// between kinds as well as the counts. Callbacks that record four values leave status at 0.
struct TRecordedEvent {
  QString kind;
  QString device;
  QUuid charact;
  QByteArray value;
  int status = 0;
};

// Notifications, indications and answers to a read all arrive through onCharacteristicRead, so
// "read" covers the three of them. Tests tell them apart by the characteristic and by what they
// subscribed to.
class TRecorder : public IBleListener {
public:
  std::vector<TRecordedEvent> events;
  void onDeviceDiscovered(TBleDevice* d) override { events.push_back({"found", d->identifier(), {}, {}}); }
  // The status of a read is dropped here, so a test that needs it has to extend the record.
  void onCharacteristicRead(TBleDevice* d, TBleCharacteristic* c, int, const QByteArray& v) override {
    events.push_back({"read", d->identifier(), c->uuid(), v});
  }
  void onCharacteristicWrite(TBleDevice* d, TBleCharacteristic* c, int status) override {
    events.push_back({"write", d->identifier(), c->uuid(), {}, status});
  }
  void onDescriptorRead(TBleDevice*, TBleDescriptor*, int, const QByteArray&) override {}
  void onDisconnected(TBleDevice* d) override { events.push_back({"disconnected", d->identifier(), {}, {}}); }
  void onServicesDiscovered(TBleDevice*, const std::vector<TBleService*>&) override {}

  // The payloads of one characteristic from all devices together, in the order of arrival. A test
  // with two belts could not tell their records apart here.
  std::vector<QByteArray> values(const QUuid& charact) const {
    std::vector<QByteArray> r;
    for (const auto& e : events)
      if (e.kind == "read" && e.charact == charact) r.push_back(e.value);
    return r;
  }
  int count(const QString& kind) const {
    return int(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.kind == kind; }));
  }
};

const QUuid kIndoorBike = bleShortUuid(0x2AD2);
const QUuid kControlPoint = bleShortUuid(0x2AD9);
const QUuid kHeartRate = bleShortUuid(0x2A37);

// Reads a little-endian 16-bit field: the bytes FA 00 give 0x00FA = 250. The casts to quint8 keep
// a byte of 0x80 or more from being sign-extended into the high half. The caller makes sure that
// at + 1 lies inside b.
quint16 u16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

class SimBackendTest : public ::testing::Test {
protected:
  // The trainer is added before the belt, and the scan tests expect the devices in that order. The
  // backend takes ownership of both; trainer and belt are plain pointers into it.
  SimBackendTest() : sim(clock) {
    sim.setListener(&recorder);
    trainer = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0x0000AABBCCDD, "Trainer"));
    belt = sim.addPeripheral(std::make_unique<TSimHeartRateBelt>(0x112233445566, "Belt"));
    sim.setEnabled(true);
  }
  // Connects, discovers and subscribes charact of p.
  void ready(TSimPeripheral* p, const QUuid& service, const QUuid& charact) {
    // The order matters: the characteristic can only be looked up once the services are
    // discovered. An ASSERT that fails here leaves this helper only, and the calling test runs on.
    ASSERT_TRUE(p->connect());
    ASSERT_TRUE(p->discoverServices());
    ASSERT_TRUE(sim.subscribe(p, p->findCharacteristic(service, charact)));
  }
  // Moves the clock before each tick, so the first tick sees the time one step on. runFor(2000)
  // makes 8 ticks of 250 ms; a length that is no multiple of the step is rounded up, so 1000 ms in
  // steps of 300 would run 1200 ms.
  void runFor(int ms, int step = 250) {
    for (int t = 0; t < ms; t += step) {
      clock.advance(step);
      sim.tick();
    }
  }
  QByteArray command(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int x : bytes) b.append(char(x));
    return b;
  }
  void writeControl(const QByteArray& value, bool withResponse = true) {
    // Looks the characteristic up afresh on each call, so the trainer must be connected and
    // discovered. Success only means that the write was accepted; its answer and any indication
    // come as events on a later tick.
    ASSERT_TRUE(sim.write(trainer, trainer->findCharacteristic(bleShortUuid(0x1826), kControlPoint), value,
                          withResponse));
  }

  // Declared before sim because members are constructed in this order and sim is handed the clock.
  // Time stands still unless a test moves it or, in strict mode, the backend spends a time-out on
  // it.
  TManualBleClock clock;
  TSimBleBackend sim;
  TRecorder recorder;
  TSimFtmsTrainer* trainer = nullptr;
  TSimHeartRateBelt* belt = nullptr;
};

TEST(BleIdentifier, TwelveUpperCaseHexDigitsWithLeadingZeros) {
  // 0xAABBCCDD has only eight hex digits and is padded on the left to twelve. Devices are looked
  // up by this exact text.
  EXPECT_EQ(bleIdentifierFromAddress(0x0000AABBCCDD), "0000AABBCCDD");
  EXPECT_EQ(bleIdentifierFromAddress(0xC0FFEE000001), "C0FFEE000001");
  EXPECT_EQ(bleIdentifierFromAddress(0x1), "000000000001");
  EXPECT_EQ(bleBracedUuid(bleShortUuid(0x2A37)), "{00002A37-0000-1000-8000-00805F9B34FB}");
}

TEST_F(SimBackendTest, ScanReportsOnlyDevicesAdvertisingAFilteredServiceOnTheNextTick) {
  struct Row {
    QList<QUuid> filter;
    QStringList expected;
  };
  // An empty filter lets both devices through, and with several services in the filter one match
  // is enough. The last service is advertised by neither device.
  const std::vector<Row> rows = {
      {{}, {"0000AABBCCDD", "112233445566"}},
      {{bleShortUuid(0x180D)}, {"112233445566"}},
      {{bleShortUuid(0x1826), bleShortUuid(0x180D)}, {"0000AABBCCDD", "112233445566"}},
      {{bleShortUuid(0x1816)}, {}},
  };
  for (const Row& row : rows) {
    // Events pile up over the whole test, so each row starts from an empty list.
    recorder.events.clear();
    ASSERT_TRUE(sim.startScan(4000, row.filter));
    EXPECT_TRUE(recorder.events.empty()) << "results arrive asynchronously";
    sim.tick();
    QStringList found;
    for (const auto& e : recorder.events) found << e.device;
    EXPECT_EQ(found, row.expected);
  }
  // The lookup returns the very object that addPeripheral handed out, not a copy.
  EXPECT_EQ(sim.device("112233445566"), belt);
}

TEST_F(SimBackendTest, DuplicateAdvertisementsAreReportedTwice) {
  belt->faults.duplicateAdvertisements = true;
  // One scan and one tick give both reports, so in this mode a listener has to cope with hearing
  // of the same device twice.
  sim.startScan(4000, {bleShortUuid(0x180D)});
  sim.tick();
  EXPECT_EQ(recorder.count("found"), 2);
}

TEST_F(SimBackendTest, AdapterOffOrLayerDisabledRefusesScansAndLinks) {
  // Losing the adapter also switches the layer off, and the adapter's return does not switch it on
  // again: setEnabled(true) has to be called once more before a scan is accepted.
  sim.setAdapterState(TBleAdapterState::off);
  EXPECT_FALSE(sim.isEnabled());
  EXPECT_FALSE(sim.setEnabled(true));
  EXPECT_FALSE(sim.startScan(4000, {}));
  EXPECT_FALSE(belt->connect());
  sim.setAdapterState(TBleAdapterState::on);
  EXPECT_FALSE(sim.startScan(4000, {})) << "still switched off";
  EXPECT_TRUE(sim.setEnabled(true));
  EXPECT_TRUE(sim.startScan(4000, {}));
}

TEST_F(SimBackendTest, NotificationsFlowOnlyWhileSubscribedOncePerSecond) {
  ASSERT_TRUE(belt->connect());
  belt->discoverServices();
  // Connected and discovered but not subscribed: three seconds of ticks must deliver nothing.
  runFor(3000);
  EXPECT_TRUE(recorder.values(kHeartRate).empty());
  ASSERT_TRUE(sim.subscribe(belt, belt->findCharacteristic(bleShortUuid(0x180D), kHeartRate)));
  // Set before the clock moves, so that the first record already carries 142.
  belt->setHeartRate(142);
  runFor(3000);
  const auto values = recorder.values(kHeartRate);
  ASSERT_EQ(values.size(), 3u);
  // A flags byte of 0 followed by the rate in a single byte.
  EXPECT_EQ(values[0], command({0x00, 142}));
  ASSERT_TRUE(sim.unsubscribe(belt, belt->findCharacteristic(bleShortUuid(0x180D), kHeartRate)));
  runFor(3000);
  // The count covers the whole test, so still 3 means that nothing came after the unsubscribe.
  EXPECT_EQ(recorder.values(kHeartRate).size(), 3u);
}

TEST_F(SimBackendTest, SubscriptionFaultsAndMisuse) {
  ASSERT_TRUE(belt->connect());
  belt->discoverServices();
  TBleCharacteristic* hr = belt->findCharacteristic(bleShortUuid(0x180D), kHeartRate);
  TBleCharacteristic* location = belt->findCharacteristic(bleShortUuid(0x180D), bleShortUuid(0x2A38));
  // Misuse on a live link is answered with false; without a link the same call throws, as the end
  // of this test shows. Strict mode differs there and returns false.
  EXPECT_FALSE(sim.subscribe(belt, location)) << "no notify property";
  belt->faults.refuseSubscribe = true;
  EXPECT_FALSE(sim.subscribe(belt, hr));
  belt->disconnect();
  EXPECT_THROW(sim.subscribe(belt, hr), TBleError);
  EXPECT_THROW(belt->discoverServices(), TBleError);
}

TEST_F(SimBackendTest, TooFewServicesForTheFirstRounds) {
  trainer->faults.tooFewServicesRounds = 2;
  ASSERT_TRUE(trainer->connect());
  // Outside strict mode a connect does not discover anything; the list exists only after
  // discoverServices.
  EXPECT_FALSE(trainer->hasServiceList());
  std::vector<size_t> counts;
  for (int i = 0; i < 3; ++i) {
    trainer->discoverServices();
    counts.push_back(trainer->services().size());
  }
  // The fault cuts the first two rounds down to one service each, and the third round shows the
  // full table of three.
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 3}));
  trainer->faults.noServices = true;
  trainer->discoverServices();
  // A discovery that found nothing still counts as done: there is a list, and it is empty. That
  // differs from the state right after the connect, when there was no list.
  EXPECT_TRUE(trainer->hasServiceList());
  EXPECT_TRUE(trainer->services().empty());
}

TEST_F(SimBackendTest, ControlPointAnswersEveryCommandWithItsResult) {
  ready(trainer, bleShortUuid(0x1826), kControlPoint);
  struct Row {
    QByteArray command;
    quint8 result;
  };
  // The rows run in order on one trainer and build on each other: the first power target is
  // refused with 0x05 because control was not requested yet, and the same bytes succeed after the
  // 0x00 command. Values are little-endian: FA 00 is 250 W, and 2C 01 is 300 hundredths, so 3.00
  // %.
  const std::vector<Row> rows = {
      {command({0x05, 0xFA, 0x00}), 0x05},                    // no control yet
      {command({0x00}), 0x01},                                // request control
      {command({0x05, 0xFA, 0x00}), 0x01},                    // 250 W
      {command({0x05, 0xFA}), 0x03},                          // parameter cut short
      {command({0x11, 0x00, 0x00, 0x2C, 0x01, 0x28, 0x33}), 0x01},  // 3.00 %
      {command({0x07}), 0x01},
      {command({0x42}), 0x02},                                // unknown op code
  };
  for (const Row& row : rows) {
    recorder.events.clear();
    writeControl(row.command);
    sim.tick();
    // Only the control point is subscribed, so no bike record can slip in between the two events.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].kind, "write") << "the write response comes first";
    // An indication is 0x80, the op code it answers, then the result: the accepted 250 W target
    // gives 80 05 01.
    EXPECT_EQ(recorder.events[1].value, command({0x80, quint8(row.command[0]), row.result}))
        << row.command.toHex().toStdString();
  }
  EXPECT_TRUE(trainer->controlGranted());
  // The commands after the grade, 0x07 and the unknown 0x42, leave the mode and the grade as they
  // were.
  EXPECT_EQ(trainer->mode(), TSimFtmsTrainer::TMode::sim);
  EXPECT_DOUBLE_EQ(trainer->gradePercent(), 3.0);
  // The log holds every command that reached the control point, the refused ones included: seven
  // rows, seven entries.
  EXPECT_EQ(trainer->controlPointLog().size(), int(rows.size()));
}

TEST_F(SimBackendTest, WritesWithoutResponseOrWithTheFaultAreNotConfirmed) {
  ready(trainer, bleShortUuid(0x1826), kControlPoint);
  writeControl(command({0x00}), false);
  sim.tick();
  EXPECT_EQ(recorder.count("write"), 0);
  trainer->faults.noWriteResponse = true;
  writeControl(command({0x07}), true);
  sim.tick();
  EXPECT_EQ(recorder.count("write"), 0);
  // One indication for each of the two writes: the missing write response holds back only the
  // confirmation, not the command.
  EXPECT_EQ(recorder.values(kControlPoint).size(), 2u) << "the indications still come";
}

TEST_F(SimBackendTest, ErgPowerFollowsTheTargetInTheIndoorBikeRecord) {
  // Only the bike record is subscribed, so the control point's answers do not show up among the
  // events. The commands take effect all the same.
  ready(trainer, bleShortUuid(0x1826), kIndoorBike);
  writeControl(command({0x00}));
  writeControl(command({0x05, 0xFA, 0x00}));
  runFor(20000);
  const auto records = recorder.values(kIndoorBike);
  // 20 seconds at one record per second; the bound of 19 leaves room for one record at the edge.
  ASSERT_GE(records.size(), 19u);
  const QByteArray& first = records.front();
  const QByteArray& last = records.back();
  // Four fields of two bytes each: flags, speed in 0.01 km/h, cadence in half revolutions per
  // minute and power in watts. The flags 0x0044 have bit 2 set for the cadence and bit 6 for the
  // power.
  ASSERT_EQ(last.size(), 8);
  EXPECT_EQ(u16(last, 0), 0x0044);
  EXPECT_EQ(u16(last, 2), 3000) << "30 km/h at 90 rpm";
  EXPECT_EQ(u16(last, 4), 180) << "cadence in half rpm";
  // The power climbs towards the target instead of jumping to it, so the first record is still
  // well below 250. It is read as signed, as the field is defined.
  EXPECT_LT(qint16(u16(first, 6)), 200);
  EXPECT_NEAR(qint16(u16(last, 6)), 250, 3);
  // A 0 W target (the connect's hold) leaves the rider's own pedalling.
  writeControl(command({0x05, 0x00, 0x00}));
  // Long enough for the power to settle at its new level before the last record is compared.
  runFor(20000);
  EXPECT_NEAR(qint16(u16(recorder.values(kIndoorBike).back(), 6)), 100, 3);
  trainer->setCadence(0);
  runFor(20000);
  EXPECT_NEAR(qint16(u16(recorder.values(kIndoorBike).back(), 6)), 0, 3) << "no pedalling, no power";
}

TEST_F(SimBackendTest, ScriptReplacesTheModelAndKeepsItsTimes) {
  ready(belt, bleShortUuid(0x180D), kHeartRate);
  const qint64 t0 = clock.nowMs();
  // Script times are absolute clock times, hence the offsets from t0.
  belt->scriptNotifications(kHeartRate, {{t0 + 500, command({0, 100})},
                                         {t0 + 600, command({0, 101})},
                                         {t0 + 2000, command({0, 102})}});
  // One tick at t0 + 600 finds two entries due and delivers both, in the order of the script.
  clock.advance(600);
  sim.tick();
  EXPECT_EQ(recorder.values(kHeartRate), (std::vector<QByteArray>{command({0, 100}), command({0, 101})}));
  runFor(3000);
  // The clock has moved on to t0 + 3600, which brings the entry of t0 + 2000 and nothing else.
  // Were the belt's own model still running, its records would raise the count.
  EXPECT_EQ(recorder.values(kHeartRate).size(), 3u);
}

TEST_F(SimBackendTest, DisconnectDuringTheRideIsReportedOnceAndStopsNotifications) {
  ready(belt, bleShortUuid(0x180D), kHeartRate);
  // Falls between the third record at 2.25 s and a fourth at 3.25 s. The ticks go on until 6 s to
  // show that the drop is not reported again and that nothing is sent after it.
  belt->faults.disconnectAtMs = clock.nowMs() + 2500;
  runFor(6000);
  EXPECT_EQ(recorder.count("disconnected"), 1);
  EXPECT_FALSE(belt->isConnected());
  EXPECT_EQ(recorder.values(kHeartRate).size(), 3u) << "at 0.25, 1.25 and 2.25 s";
  EXPECT_FALSE(belt->isSubscribed(kHeartRate));
}

TEST_F(SimBackendTest, AScenarioDropsADeviceAndKeepsItOutOfReachUntilItComesBack) {
  const qint64 origin = clock.nowMs();
  // Times are seconds after origin, and a device is given by its identifier or its name. The lines
  // that cannot be used are returned: an unknown device, a return at 3 s that lies before the drop
  // at 4 s, and a line without times. The # line is skipped silently and the good line still takes
  // effect.
  const QStringList refused = sim.applyScenario("# the belt\n"
                                                "drop 112233445566 at 2 back 5\n"
                                                "drop Nobody at 1 back 2\n"
                                                "drop Trainer at 4 back 3\n"
                                                "drop Trainer soon",
                                                origin);
  EXPECT_EQ(refused, (QStringList{"drop Nobody at 1 back 2", "drop Trainer at 4 back 3", "drop Trainer soon"}));
  ready(belt, bleShortUuid(0x180D), kHeartRate);
  // Eight ticks of 250 ms end exactly at second 2, when the drop is due.
  runFor(2000);
  EXPECT_EQ(recorder.count("disconnected"), 1);
  // Out of reach: no link, and scans do not see it; the trainer still is.
  EXPECT_FALSE(belt->connect());
  recorder.events.clear();
  ASSERT_TRUE(sim.startScan(1000, {}));
  sim.tick();
  EXPECT_EQ(recorder.count("found"), 1);
  // Brings the clock to second 5, the time of the belt's return.
  runFor(3000);
  EXPECT_TRUE(belt->connect());
  ASSERT_TRUE(sim.startScan(1000, {}));
  sim.tick();
  // One report from the scan without the belt plus two from this one; the events were not cleared
  // in between.
  EXPECT_EQ(recorder.count("found"), 3);
}

TEST_F(SimBackendTest, ReadAnswersArriveAsReadEventsOnTheNextTick) {
  ASSERT_TRUE(trainer->connect());
  trainer->discoverServices();
  TBleCharacteristic* range = trainer->findCharacteristic(bleShortUuid(0x1826), bleShortUuid(0x2AD8));
  // True only says that the request was accepted; the value follows as an event.
  ASSERT_TRUE(sim.read(trainer, range));
  EXPECT_EQ(recorder.count("read"), 0);
  sim.tick();
  ASSERT_EQ(recorder.values(bleShortUuid(0x2AD8)).size(), 1u);
  // Three little-endian fields: lowest power 0, highest 0x07D0 = 2000, step 1.
  EXPECT_EQ(recorder.values(bleShortUuid(0x2AD8))[0], command({0, 0, 0xD0, 0x07, 1, 0}));
  EXPECT_FALSE(sim.read(trainer, trainer->findCharacteristic(bleShortUuid(0x1826), kIndoorBike)))
      << "not readable";
}

// What a discovery finds again keeps its objects, so that what drivers hold
// from an earlier discovery stays valid; what changed gets new objects, and
// what is gone stays alive unlisted.
TEST(BleGattTable, ARediscoveryHandsOutTheObjectsFoundBefore) {
  const QUuid hr = bleShortUuid(0x180D), battery = bleShortUuid(0x180F);
  const QUuid measurement = bleShortUuid(0x2A37), level = bleShortUuid(0x2A19), cccd = bleShortUuid(0x2902);
  TBleGattTable table;
  table.beginDiscovery();
  TBleService* s1 = table.addService(hr, "HR");
  TBleCharacteristic* c1 = table.addCharacteristic(s1, measurement, bpNotify, {});
  TBleDescriptor* d1 = table.addDescriptor(c1, cccd, {});
  TBleService* b1 = table.addService(battery, {});
  TBleCharacteristic* l1 = table.addCharacteristic(b1, level, bpRead, {});

  table.beginDiscovery();  // the same table, the battery's properties changed
  TBleService* s2 = table.addService(hr, "HR");
  TBleCharacteristic* c2 = table.addCharacteristic(s2, measurement, bpNotify, {});
  TBleDescriptor* d2 = table.addDescriptor(c2, cccd, {});
  TBleService* b2 = table.addService(battery, {});
  TBleCharacteristic* l2 = table.addCharacteristic(b2, level, bpRead | bpNotify, {});
  EXPECT_EQ(s2, s1);
  EXPECT_EQ(c2, c1);
  EXPECT_EQ(d2, d1);
  EXPECT_EQ(b2, b1);
  // Changed properties make it a different characteristic, so it gets a new object. The old one is
  // not altered under a driver that still holds it.
  EXPECT_NE(l2, l1);
  EXPECT_EQ(l1->uuid(), level);  // still alive
  // Only two characteristics were ever added to this service, so 2 means that the replaced one is
  // still listed beside the new one.
  EXPECT_EQ(b2->characteristics().size(), 2u);

  table.beginDiscovery();  // only the heart-rate service now, twice
  // Found again by its UUID although the name is empty this time.
  EXPECT_EQ(table.addService(hr, {}), s1);
  // An object is handed out once per discovery. The second service with the same UUID finds s1
  // already used and gets an object of its own.
  TBleService* second = table.addService(hr, {});
  EXPECT_NE(second, s1);
  // The list shows this round's services only; the battery service is missing from it, yet its
  // object can still be used.
  EXPECT_EQ(table.services(), (std::vector<TBleService*>{s1, second}));
  EXPECT_EQ(b1->uuid(), battery);
}

TEST_F(SimBackendTest, ARediscoveryKeepsTheCharacteristicsAndTheirNotifications) {
  // Shares its name with the fixture's belt but has another address, so it is a device of its own.
  TSimHeartRateBelt* strap = sim.addPeripheral(std::make_unique<TSimHeartRateBelt>(0xB7, "Belt"));
  sim.startScan(1000, {});
  strap->connect();
  strap->discoverServices();
  TBleCharacteristic* held = strap->findCharacteristic(bleShortUuid(0x180D), bleShortUuid(0x2A37));
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(sim.subscribe(strap, held));
  // Done while subscribed: the notifications must go on without a new subscribe, and the driver's
  // pointer must stay the right one for the later unsubscribe.
  strap->discoverServices();
  EXPECT_EQ(strap->findCharacteristic(bleShortUuid(0x180D), bleShortUuid(0x2A37)), held);
  clock.advance(1000);
  sim.tick();
  EXPECT_FALSE(recorder.values(bleShortUuid(0x2A37)).empty());
  EXPECT_FALSE(held->value().isEmpty());  // the central's object got the value
  EXPECT_TRUE(sim.unsubscribe(strap, held));
}

// ------------------------------------------------------------ scan reports

TEST(BleScanReports, ADeviceIsOfferedOncePerScanWithItsFirstReportPassingTheFilter) {
  const QUuid hr = bleShortUuid(0x180D), battery = bleShortUuid(0x180F), ftms = bleShortUuid(0x1826);
  struct Row {
    const char* name;
    QList<QUuid> filter;
    std::vector<QList<QUuid>> reports;  // of one device, in order
    std::vector<bool> offered;
    QList<QUuid> seen;
  };
  // The seen list gathers the services of all reports, each once and in the order of first
  // appearance: in the second row the battery came in the second report and the heart rate in the
  // third, so it reads battery, hr. An offer is made once, on the report that first passes the
  // filter, and later reports give false.
  const std::vector<Row> rows = {
      {"at once", {hr}, {{hr}, {hr}, {}}, {true, false, false}, {hr}},
      {"the service in an update", {hr}, {{}, {battery}, {hr, battery}, {hr}}, {false, false, true, false}, {battery, hr}},
      {"never the filtered service", {ftms}, {{hr}, {battery}}, {false, false}, {hr, battery}},
      {"one of two filtered services", {ftms, hr}, {{battery}, {hr}}, {false, true}, {battery, hr}},
      {"no filter: the first report", {}, {{}, {hr}}, {true, false}, {hr}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBleScanReports scan;
    scan.start(row.filter);
    std::vector<bool> offered;
    for (const QList<QUuid>& services : row.reports) offered.push_back(scan.report("A1", services));
    EXPECT_EQ(offered, row.offered);
    EXPECT_EQ(scan.services("A1"), row.seen);
  }
  // A new scan offers afresh and forgets what the last one saw.
  TBleScanReports scan;
  scan.start({hr});
  EXPECT_TRUE(scan.report("A1", {hr}));
  // What was offered is kept per device: B2 is judged on its own services, whatever A1 has shown.
  EXPECT_FALSE(scan.report("B2", {battery}));
  scan.start({hr});
  EXPECT_TRUE(scan.services("A1").isEmpty());
  EXPECT_TRUE(scan.report("A1", {hr}));
}

TEST_F(SimBackendTest, AServiceSeenOnlyInAScanUpdateStillOffersTheDeviceOnce) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "kind");
    sim.setStrict(strict);
    belt->faults.lateServices = true;
    recorder.events.clear();
    ASSERT_TRUE(sim.startScan(4000, {bleShortUuid(0x180D)}));
    sim.tick();
    EXPECT_EQ(recorder.count("found"), 0) << "the first report shows no service";
    // In the second pass this also shows that a new scan forgets the services learned in the one
    // before.
    EXPECT_TRUE(belt->advertisedServices().isEmpty());
    // No clock movement is needed: scan updates are delivered by ticks alone. Three ticks are more
    // than the update takes, so a second offer would show up as well.
    for (int i = 0; i < 3; ++i) sim.tick();
    ASSERT_EQ(recorder.count("found"), 1);
    EXPECT_EQ(recorder.events[0].device, "112233445566");
    EXPECT_EQ(belt->advertisedServices(), QList<QUuid>{bleShortUuid(0x180D)});
    EXPECT_EQ(sim.device("112233445566"), belt);
  }
}

// The strict mode: every device seen sends an update a tick later, which
// offers nothing new.
TEST_F(SimBackendTest, StrictScanUpdatesNeverOfferADeviceTwice) {
  sim.setStrict(true);
  ASSERT_TRUE(sim.startScan(4000, {}));
  for (int i = 0; i < 3; ++i) sim.tick();
  QStringList found;
  for (const auto& e : recorder.events) found << e.device;
  EXPECT_EQ(found, (QStringList{"0000AABBCCDD", "112233445566"}));
  ASSERT_TRUE(sim.startScan(4000, {}));
  for (int i = 0; i < 3; ++i) sim.tick();
  // The events of both scans are counted together: two devices, two scans.
  EXPECT_EQ(recorder.count("found"), 4) << "once more in the next scan";
}

TEST_F(SimBackendTest, ARefusedWriteIsAnsweredWithItsStatusAndChangesNothing) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "kind");
    sim.setStrict(strict);
    ready(trainer, bleShortUuid(0x1826), kControlPoint);
    trainer->faults.refuseWrites = true;
    recorder.events.clear();
    // Taken before the write, because the log keeps growing over both passes.
    const int logged = int(trainer->controlPointLog().size());
    // The write call itself still succeeds; the refusal arrives on the tick as a write event with
    // its status.
    writeControl(command({0x00}));
    sim.tick();
    ASSERT_EQ(recorder.events.size(), 1u) << "no indication follows";
    EXPECT_EQ(recorder.events[0].kind, "write");
    EXPECT_EQ(recorder.events[0].status, int(bleStatusWriteNotPermitted));
    EXPECT_EQ(trainer->controlPointLog().size(), logged);
    writeControl(command({0x00}), false);
    sim.tick();
    EXPECT_EQ(recorder.events.size(), 1u) << "a write without response has no answer";
    // Cleared so that the strict pass connects and subscribes without the fault.
    trainer->faults.refuseWrites = false;
  }
}

// A dropped link takes its GATT objects with it: requests on them fail at
// once, without an event, until a new link is made, which the connect
// discovers again as the real backend's does; the objects held from before
// then lead to the new link's services.
TEST_F(SimBackendTest, StrictTheObjectsOfADroppedLinkWorkAgainOnlyOnADiscoveredNewLink) {
  sim.setStrict(true);
  ready(belt, bleShortUuid(0x180D), kHeartRate);
  TBleCharacteristic* hr = belt->findCharacteristic(bleShortUuid(0x180D), kHeartRate);
  TBleCharacteristic* battery = belt->findCharacteristic(bleShortUuid(0x180F), bleShortUuid(0x2A19));
  // Due at the current time, so the next tick drops the link without the clock moving.
  belt->faults.disconnectAtMs = clock.nowMs();
  sim.tick();
  ASSERT_EQ(recorder.count("disconnected"), 1);
  recorder.events.clear();
  EXPECT_FALSE(sim.subscribe(belt, hr)) << "fails at once, no exception";
  EXPECT_FALSE(sim.unsubscribe(belt, hr));
  EXPECT_FALSE(sim.read(belt, battery));
  EXPECT_THROW(belt->discoverServices(), TBleError);
  // Gives a late answer to the failed requests the chance to turn up; none may.
  runFor(2000);
  EXPECT_TRUE(recorder.events.empty());

  ASSERT_TRUE(belt->connect());
  EXPECT_EQ(belt->links(), 2);
  // One discovery per link: the first was made by the connect in ready(), whose own
  // discoverServices call added none, and the second by this connect.
  EXPECT_EQ(belt->discoverRounds(), 2) << "the connect discovered the new link";
  EXPECT_EQ(belt->findCharacteristic(bleShortUuid(0x180D), kHeartRate), hr);
  ASSERT_TRUE(sim.subscribe(belt, hr));
  runFor(2000);
  EXPECT_EQ(recorder.values(kHeartRate).size(), 2u);
  EXPECT_TRUE(belt->discoverServices());
  EXPECT_EQ(belt->discoverRounds(), 2) << "a link is discovered once";

  // A new link whose discovery no longer shows the service: what was held
  // of it stays unusable.
  belt->faults.disconnectAtMs = clock.nowMs();
  sim.tick();
  // Set before the connect, because in strict mode the connect itself runs the discovery.
  belt->faults.noServices = true;
  ASSERT_TRUE(belt->connect());
  EXPECT_FALSE(sim.subscribe(belt, hr));
}

TEST_F(SimBackendTest, StrictADisconnectCompletesLaterAndTheClosingLinkIgnoresRequests) {
  sim.setStrict(true);
  ready(belt, bleShortUuid(0x180D), kHeartRate);
  ASSERT_TRUE(belt->disconnect());
  EXPECT_TRUE(belt->isConnected()) << "still closing";
  EXPECT_TRUE(belt->connect()) << "a closing link is left as it is";
  EXPECT_EQ(belt->links(), 1);
  const qint64 before = clock.nowMs();
  EXPECT_THROW(belt->discoverServices(), TBleError);
  // The wait is spent on the manual clock, so it costs no real time. It also outlasts the closing
  // of the link, which is why the link is down right afterwards.
  EXPECT_EQ(clock.nowMs() - before, sim.qtTimeoutMs) << "the backend waited for an answer in vain";
  EXPECT_FALSE(belt->isConnected()) << "closed meanwhile";
  sim.tick();
  EXPECT_EQ(recorder.count("disconnected"), 0) << "a close asked for is no drop";
  EXPECT_FALSE(belt->isSubscribed(kHeartRate));
  ASSERT_TRUE(belt->connect());
  EXPECT_EQ(belt->links(), 2);
  EXPECT_EQ(belt->discoverRounds(), 2);

  // Closed in time for the next request.
  ASSERT_TRUE(belt->disconnect());
  // No tick follows: whether the link has closed is judged by the clock when it is asked.
  clock.advance(TSimBleBackend::kCloseMs);
  EXPECT_FALSE(belt->isConnected());
  EXPECT_THROW(belt->discoverServices(), TBleError);
  EXPECT_EQ(recorder.count("disconnected"), 0);
}

TEST(SimRevolutions, CountAndLastEventTimeFollowTheCadence) {
  TSimRevolutions crank;
  // The first call only sets the starting time. A cadence covers the stretch up to the time given
  // with it: the 120 below applies from 2.5 s to 3.0 s and adds one revolution, where 60 would add
  // only half.
  crank.advance(60, 0);  // one revolution per second
  crank.advance(60, 2500);
  EXPECT_EQ(crank.count(), 2u);
  EXPECT_EQ(crank.lastEventTime(), 2048) << "2.000 s in 1/1024 s";
  crank.advance(120, 3000);  // 2.5 -> 3.5 revolutions; the third ended at 2.75 s
  EXPECT_EQ(crank.count(), 3u);
  EXPECT_EQ(crank.lastEventTime(), 2816);
}

// The ticking thread of the program's simulated devices, with a period far
// longer than any test: a tick comes only when it is asked for.
bool ticked(const TSimBleBackend& sim, long atLeast) {
  // A deadline in real time, as the thread runs in real time while the manual clock stands still.
  // It is reached only on failure; a passing test returns within a poll of the tick.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sim.ticksDone() < atLeast && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return sim.ticksDone() >= atLeast;
}

TEST_F(SimBackendTest, TickSoonHasTheTickingThreadStepToTheMovedClockAtOnce) {
  ASSERT_TRUE(belt->connect());
  belt->discoverServices();
  ASSERT_TRUE(sim.subscribe(belt, belt->findCharacteristic(bleShortUuid(0x180D), kHeartRate)));
  runFor(2000);
  const size_t sent = recorder.values(kHeartRate).size();
  ASSERT_GT(sent, 0u);
  // Read before the thread starts. Read afterwards, the count might already include the starting
  // tick, and the wait below would be for one that is an hour away.
  const long ticks = sim.ticksDone() + 1;
  // One hour, far beyond the 60 s deadline of ticked(), so a regular tick cannot pass for one that
  // was asked for.
  sim.startTicking(3600 * 1000);
  // The thread's first tick comes at its start; the clock has not moved.
  ASSERT_TRUE(ticked(sim, ticks));
  EXPECT_EQ(recorder.values(kHeartRate).size(), sent);
  for (int second = 1; second <= 3; ++second) {
    // The clock moves before the wake, or the thread could tick at the old time and find nothing
    // due.
    clock.advance(1000);
    sim.tickSoon();
    ASSERT_TRUE(ticked(sim, ticks + second)) << "no tick after the wake of second " << second;
    // The tick is done (its count follows its deliveries): one record for
    // each second the clock moved.
    EXPECT_EQ(recorder.values(kHeartRate).size(), sent + second);
  }
  // The thread delivers into recorder, which is declared after sim and so destroyed before it. It
  // has to be stopped while both still exist.
  sim.stopTicking();
}

// Idle, the program's ticking thread would wake the process ten times a
// second for nothing: it rests while no device is connected or closing and
// no event waits, and a connect or a scan has it tick again without a tick
// asked for. (The recorder is read only while the thread rests.)
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST_F(SimBackendTest, TheTickingThreadRestsWhileNothingNeedsItAndWakesForWork) {
  // A period of 1 ms: if the thread did not rest, it would tick on all the time.
  sim.startTicking(1);
  ASSERT_TRUE(eventually([&] { return sim.tickerResting(); })) << "ticks on with no device connected";

  // A scan's reports come on the thread's next tick, then it rests again.
  ASSERT_TRUE(sim.startScan(0, {}));
  // Resting is asked first, so the recorder is read only while the thread is idle. Resting alone
  // would not do, as the thread may not have woken for the scan yet.
  ASSERT_TRUE(eventually([&] { return sim.tickerResting() && recorder.count("found") >= 1; }));

  // A connected device needs the models stepped: it ticks every period.
  ready(belt, bleShortUuid(0x180D), kHeartRate);
  EXPECT_FALSE(sim.tickerResting());
  clock.advance(1000);
  // The count is taken while connected and no tick is asked for, so three more can only come from
  // the period.
  const long ticks = sim.ticksDone();
  EXPECT_TRUE(eventually([&] { return sim.ticksDone() >= ticks + 3; })) << "no tick while a device is connected";

  // Once the link is gone and nothing waits, it rests again.
  ASSERT_TRUE(belt->disconnect());
  ASSERT_TRUE(eventually([&] { return sim.tickerResting(); }));
  EXPECT_FALSE(recorder.values(kHeartRate).empty()) << "the belt sent nothing while connected";
  sim.stopTicking();
}

}  // namespace

// The system clock outlives the static objects: the simulated devices' tick
// thread may still read it while the process exits after them (Qt ends the
// process with exit() when the X server goes away). The exit handler below
// runs after the statics made later than it are destroyed.
TEST(BleClockDeathTest, TheSystemClockStillAnswersAfterTheStaticsAreDestroyed) {
  // This style runs the test program anew for the child instead of only forking, so the child does
  // not inherit a clock instance that an earlier test may have made before the exit handler is
  // registered.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit handlers and the destruction of statics run in reverse order, so the handler, registered
  // before this test's first use of the clock, runs after statics made later are gone. It ends the
  // process itself: 0 if the clock still gives a positive time, 3 if not. A code of 7 would mean
  // that the handler never decided the result.
  EXPECT_EXIT(
      {
        std::atexit([] { std::_Exit(TSystemBleClock::instance().nowMs() > 0 ? 0 : 3); });
        (void)TSystemBleClock::instance().nowMs();
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}
