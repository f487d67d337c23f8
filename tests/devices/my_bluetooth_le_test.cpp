// The device wrapper on simulated devices: construction, service discovery
// rounds, subscriptions, reconnects, disconnects and the manager's events.

#include "ble_fakes.h"
#include "ble_test_devices.h"
#include "device_test_basics.h"
#include "platform/ble/sim_peripherals.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <gtest/gtest.h>

namespace {

const QString kStatus = "lStatus";

// Each case runs on the simulated backend's kind rules and on its strict
// ones, which keep QtBluetooth's (the parameter).
class WrapperTest : public ::testing::TestWithParam<bool> {
protected:
  // Both scan results must be in before a test builds a wrapper, since a wrapper looks its device
  // up by identifier (0xA1 is found as 0000000000A1). The discovered-services list and the ignore
  // flag are static and outlive a test, so they are reset first.
  WrapperTest()
      : sim(clock),
        service(clock, {&connections, nullptr, &sendLogs}),
        manager(&sim, &service, {&connections, &sendLogs, window(), {}}) {
    TMyBluetoothLE::clearDiscoveredServicesList();
    TMyBluetoothLE::ignoreSubscribeResult = false;
    sim.setStrict(strict());
    trainer = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xA1, "Trainer"));
    belt = sim.addPeripheral(std::make_unique<TSimHeartRateBelt>(0xB2, "Belt"));
    sim.setEnabled(true);
    sim.startScan(4000, {});
    sim.tick();
  }
  // A test that sets the flag may end early on a failed assertion; resetting it here keeps it from
  // the tests outside this fixture.
  ~WrapperTest() override { TMyBluetoothLE::ignoreSubscribeResult = false; }

  bool strict() const { return GetParam(); }
  // Disconnects p and lets the close complete (later, by the strict rules).
  void closeLink(TSimPeripheral* p) {
    p->disconnect();
    clock.advance(TSimBleBackend::kCloseMs);
  }

  IDeviceStatusSink* window() { return labels.window(); }
  // Building a wrapper connects its device at once; discovery and subscription wait for
  // GetServiceAndCharacteristics(). An identifier that no scan has found throws TBleError.
  std::unique_ptr<TTestSensor> sensor(const QString& id = "0000000000B2") {
    return std::make_unique<TTestSensor>(&manager, id, kStatus, window(), TProvider::STANDARD);
  }
  std::unique_ptr<TTestTrainer> ftms() {
    return std::make_unique<TTestTrainer>(&manager, "0000000000A1", kStatus, window());
  }

  // Order matters: the simulator and the service refer to the clock, and the service and the
  // manager hold pointers to the fakes, so these are built before them and destroyed after them.
  // The trainer and belt pointers do not own anything; the simulator keeps the devices.
  TLogCapture log;
  TManualBleClock clock;
  TSimBleBackend sim;
  TFakeConnections connections;
  TFakeSendLogs sendLogs;
  TFakeLabels labels;
  TBluetoothLEService service;
  TMyBluetoothManager manager;
  TSimFtmsTrainer* trainer = nullptr;
  TSimHeartRateBelt* belt = nullptr;
};

TEST_P(WrapperTest, ConstructionConnectsTheDiscoveredDeviceAndShowsConnect) {
  EXPECT_EQ(connections.newDevices(), (QStringList{"0000000000A1", "0000000000B2"}));
  auto s = sensor();
  EXPECT_TRUE(belt->isConnected());
  EXPECT_TRUE(log.has("new BLEDevice 0000000000B2 connection-status: true"));
  EXPECT_EQ(labels.text(kStatus), "connect");
  EXPECT_EQ(labels.color(kStatus), TMyBluetoothLE::connectColor);
  // Connected is not ready: the flag waits for the services and the subscription.
  EXPECT_FALSE(s->finishedInitialisation);
  EXPECT_EQ(s->getIdentifier(), "0000000000B2");
}

TEST_P(WrapperTest, StatusWordsAreTranslated) {
  // The translator gets a text's number and its default; numbers it does not know fall back to the
  // default.
  IDeviceStatusSink* const german = labels.window([](int id, const QString& text) {
    return id == 1173 ? QString("verbinden") : id == 1174 ? QString("verbunden") : text;
  });
  TTestSensor s(&manager, "0000000000B2", kStatus, german, TProvider::STANDARD);
  EXPECT_EQ(labels.text(kStatus), "verbinden");
  ASSERT_TRUE(s.GetServiceAndCharacteristics());
  EXPECT_EQ(labels.text(kStatus), "verbunden");
  EXPECT_EQ(labels.color(kStatus), TMyBluetoothLE::connectedColor);
}

TEST_P(WrapperTest, AnUnknownIdentifierFailsAfterListingTheKnownOnes) {
  EXPECT_THROW(sensor("999999999999"), TBleError);
  EXPECT_TRUE(log.has("Can´t find the following device 999999999999 in 0000000000A1,0000000000B2,"));
}

TEST_P(WrapperTest, ServiceDiscoveryRoundsAndTheirLogLines) {
  // A round that finds fewer than minServices disconnects, waits for the link to close and
  // discovers again, four rounds at most. In the second row, two rounds find 1 service, each
  // followed by a disconnect line with its round in brackets, and round 3 finds all 3. After a
  // fourth short round the wrapper goes on with what it has.
  struct Row {
    const char* name;
    int tooFewRounds;
    bool noServices;
    bool startDisconnected;
    QStringList expected;
    bool setUp;
  };
  const QString d = "BLE-Device disconnect: bleServices.count=";
  const std::vector<Row> rows = {
      {"all at once", 0, false, false, {"Discover Trainer-Services", "Found 3 new services (true)"}, true},
      {"two short rounds", 2, false, false,
       {"Discover Trainer-Services", "Found 1 new services (true)", d + "1 but min 2 (1)",
        "Found 1 new services(2) (true)", d + "1 but min 2 (2)", "Found 3 new services(3) (true)"},
       true},
      {"too few after four rounds", 9, false, false,
       {"Discover Trainer-Services", "Found 1 new services (true)", d + "1 but min 2 (1)",
        "Found 1 new services(2) (true)", d + "1 but min 2 (2)", "Found 1 new services(3) (true)",
        d + "1 but min 2 (3)", "Found 1 new services(4) (true)"},
       true},
      {"discovery fails once", 0, false, true,
       {"Discover Trainer-Services", "Error while discover services: Device is not connected",
        "Found no services (false)", d + "0 but min 2 (1)", "Found 3 new services(2) (true)"},
       true},
  };
  // Each row gets a trainer of its own, as a device in the static list would not be discovered
  // again and a strict link answers with its first result.
  quint64 address = 0xC0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSimFtmsTrainer* t = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(++address, "Row trainer"));
    t->faults.tooFewServicesRounds = row.tooFewRounds;
    sim.startScan(4000, {});
    sim.tick();
    TTestSensor s(&manager, t->identifier(), kStatus, window(), TProvider::STANDARD);
    s.kind = "Trainer";
    s.minServices = 2;
    s.service = TRAINER_SERVICE_STANDARD;
    s.measurement = INDOOR_BIKE_DATA_CHARACTERISTIC;
    // Closing the link after construction makes the first round fail for want of a connection; the
    // retry connects again.
    if (row.startDisconnected) closeLink(t);
    log.clear();
    const qint64 before = clock.nowMs();
    EXPECT_EQ(s.GetServiceAndCharacteristics(), row.setUp);
    // Each round waits for its link to close: a discovery on a closing link
    // would cost a time-out.
    EXPECT_LT(clock.nowMs() - before, sim.qtTimeoutMs);
    QStringList discovery;
    for (const QString& l : log.lines())
      if (l.startsWith("Discover ") || l.startsWith("Found ") || l.startsWith("BLE-Device") || l.startsWith("Error"))
        discovery << l;
    EXPECT_EQ(discovery, row.expected);
    EXPECT_TRUE(s.finishedInitialisation) << "carries on with what it found";
    // Entries are a comma and the identifier, newest last; a device with too few services is
    // listed too.
    EXPECT_TRUE(TMyBluetoothLE::discoveredServicesList().endsWith("," + t->identifier()));
  }
}

TEST_P(WrapperTest, ADeviceWithoutServicesShowsErrorAndIsNotSetUp) {
  belt->faults.noServices = true;
  auto s = sensor();
  EXPECT_FALSE(s->GetServiceAndCharacteristics());
  // Finding nothing uses up the same four rounds as finding too little, but the device then stays
  // out of the static list.
  EXPECT_EQ(belt->discoverRounds(), 4);
  EXPECT_TRUE(log.has("Found 0 new services(4) (true)"));
  EXPECT_TRUE(log.has("No services found!"));
  EXPECT_EQ(labels.text(kStatus), "error");
  EXPECT_EQ(labels.color(kStatus), TMyBluetoothLE::errorColor);
  EXPECT_FALSE(TMyBluetoothLE::discoveredServicesContains("0000000000B2"));
}

TEST_P(WrapperTest, ServicesAreDiscoveredOncePerDeviceWhileBluetoothStaysOn) {
  auto first = sensor();
  ASSERT_TRUE(first->GetServiceAndCharacteristics());
  EXPECT_EQ(TMyBluetoothLE::discoveredServicesList(), ",0000000000B2");
  auto again = sensor();
  ASSERT_TRUE(again->GetServiceAndCharacteristics());
  // The second wrapper finds the device in the static list and sets itself up from the services
  // already there, without a round of its own.
  EXPECT_EQ(belt->discoverRounds(), 1);
  EXPECT_TRUE(again->finishedInitialisation);
  EXPECT_EQ(TMyBluetoothLE::discoveredServicesList(), ",0000000000B2") << "listed once";
  // Emptying the list stands for Bluetooth going off; the link itself stays up, which is why the
  // strict rules add no round.
  TMyBluetoothLE::clearDiscoveredServicesList();
  auto afterOff = sensor();
  afterOff->GetServiceAndCharacteristics();
  // The strict stack discovers a link once: the list it has stands.
  EXPECT_EQ(belt->discoverRounds(), strict() ? 1 : 2);
  EXPECT_TRUE(afterOff->finishedInitialisation);
}

TEST_P(WrapperTest, SubscriptionCases) {
  // The label holds three parts split by slashes, and only the first, the status word, is
  // replaced: connect/x/50 % becomes connected/x/50 %. With tacx set the subscription is skipped,
  // an empty label stays empty, and the wrapper counts as finished although the result is false.
  // Without a characteristic neither the label nor the flags change.
  struct Row {
    const char* name;
    bool refuse;
    bool ignoreResult;
    bool tacx;
    bool withCharacteristic;
    QString labelBefore;
    bool result;
    bool finished;
    bool firstRetry;
    QString labelAfter;
    QString logLine;
  };
  const std::vector<Row> rows = {
      {"granted", false, false, false, true, "connect/x/50 %", true, true, false, "connected/x/50 %",
       "enable monitorize 0000000000B2 (true)"},
      {"refused", true, false, false, true, "connect", false, false, true, "error",
       "enable monitorize 0000000000B2 (false)"},
      {"refused but overridden", true, true, false, true, "connect", true, true, false, "connected",
       "override subscribe response with true"},
      {"tacx skips", false, false, true, true, "connect//9 %", false, true, false, "connected//9 %",
       "enable monitorize 0000000000B2 (TACX-skip)"},
      {"tacx skips, empty label stays", false, false, true, true, "", false, true, false, "",
       "enable monitorize 0000000000B2 (TACX-skip)"},
      {"no characteristic", false, false, false, false, "connect", false, false, false, "connect",
       "Can´t enable monitorize 0000000000B2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    closeLink(belt);  // forget the last row's subscription
    auto s = sensor();
    belt->faults.refuseSubscribe = row.refuse;
    TMyBluetoothLE::ignoreSubscribeResult = row.ignoreResult;
    s->tacx = row.tacx;
    // Discovered on the device itself, because the wrapper's own GetServiceAndCharacteristics()
    // would also subscribe and so use up the case under test.
    belt->discoverServices();
    if (row.withCharacteristic)
      s->FMeasurementGattCharact = belt->findCharacteristic(HR_SERVICE, HR_MEASUREMENT_CHARACTERISTIC);
    labels.set(kStatus, row.labelBefore);
    log.clear();
    EXPECT_EQ(s->EnableMonitorize(true), row.result);
    EXPECT_EQ(s->finishedInitialisation.load(), row.finished);
    EXPECT_EQ(s->firstRetry.load(), row.firstRetry);
    EXPECT_EQ(labels.text(kStatus), row.labelAfter);
    EXPECT_TRUE(log.has(row.logLine)) << log.lines().join(" | ").toStdString();
    // An overridden refusal returns true although the device never accepted the subscription.
    EXPECT_EQ(belt->isSubscribed(HR_MEASUREMENT_CHARACTERISTIC), row.result && !row.refuse && !row.tacx);
  }
}

TEST_P(WrapperTest, DisablingUnsubscribesBothAndShowsDisconnected) {
  auto t = ftms();
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  // Setting up a trainer subscribes twice: to the bike data and to the control point, whose
  // answers come as indications.
  EXPECT_TRUE(trainer->isSubscribed(INDOOR_BIKE_DATA_CHARACTERISTIC));
  EXPECT_TRUE(trainer->isSubscribed(POWER_WRITE_FTMS));
  EXPECT_TRUE(log.has("enable monitorize(2nd) 0000000000A1 (true)"));
  EXPECT_EQ(t->EnableMonitorize(false), true);
  EXPECT_FALSE(trainer->isSubscribed(INDOOR_BIKE_DATA_CHARACTERISTIC));
  EXPECT_FALSE(trainer->isSubscribed(POWER_WRITE_FTMS));
  EXPECT_EQ(labels.text(kStatus), "disconnected");
  EXPECT_TRUE(log.has("disable monitorize 0000000000A1 (true)"));
  EXPECT_TRUE(log.has("disable monitorize(2nd) 0000000000A1 (true)"));
  EXPECT_TRUE(t->finishedInitialisation) << "unchanged by disabling";
}

TEST_P(WrapperTest, ARefusedSecondSubscriptionDoesNotChangeTheResult) {
  auto t = ftms();
  t->GetServiceAndCharacteristics();
  trainer->faults.refuseSubscribe = true;
  // With no first characteristic the result is false already, yet the second subscription is still
  // tried and logged.
  t->FMeasurementGattCharact = nullptr;
  log.clear();
  EXPECT_FALSE(t->EnableMonitorize(true));
  EXPECT_TRUE(log.has("enable monitorize(2nd) 0000000000A1 (false)"));
  t->FMeasurementGattCharact = trainer->findCharacteristic(TRAINER_SERVICE_STANDARD, INDOOR_BIKE_DATA_CHARACTERISTIC);
  trainer->faults.refuseSubscribe = false;
  t->FMeasurementGattCharact2nd = nullptr;
  EXPECT_FALSE(t->EnableMonitorize2nd(true));
}

// The driver's part of a reconnect: the link alone. Whether a slot is
// revived and its counting are the device connections' (their tests).
TEST_P(WrapperTest, ReconnectLinkPaths) {
  // A live link is kept and simply reported as reconnected. A dropped one is disconnected and
  // connected again, and its lost subscription is made anew; with the adapter off that fails
  // without waiting for a time-out and leaves the label and the counter alone.
  struct Row {
    const char* name;
    bool dropLink;
    bool adapterOff;
    bool result;
    QString status;
    QString lastLog;
  };
  const std::vector<Row> rows = {
      {"still subscribed", false, false, true, "reconnected", "reconnect HR1"},
      {"dropped link comes back", true, false, true, "reconnected", "reconnect HR1"},
      {"adapter off", true, true, false, "", "Can´t reconnect HR1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim.setAdapterState(TBleAdapterState::on);
    sim.setEnabled(true);
    auto s = sensor();
    ASSERT_TRUE(s->GetServiceAndCharacteristics());
    if (row.dropLink) {
      // The drop is due now but happens only at the next tick.
      belt->faults.disconnectAtMs = clock.nowMs();
      sim.tick();
    }
    if (row.adapterOff) sim.setAdapterState(TBleAdapterState::off);
    labels.set("lHR1Status", "");
    log.clear();
    const int before = s->reconnected;
    const qint64 startMs = clock.nowMs();
    EXPECT_EQ(s->reconnectLink("lHR1Status", "HR1"), row.result);
    EXPECT_LT(clock.nowMs() - startMs, sim.qtTimeoutMs) << "no wait for an answer that never comes";
    EXPECT_EQ(labels.text("lHR1Status"), row.status);
    EXPECT_EQ(s->reconnected - before, row.result ? 1 : 0);
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains(row.lastLog)) << lines.join(" | ").toStdString();
    EXPECT_TRUE(log.has("try to get connection to HR1 " + QString(row.dropLink ? "false" : "true")));
    EXPECT_EQ(log.has("device is not connected -> disconnet+connect again"), row.dropLink);
    if (row.dropLink && !row.adapterOff) {
      EXPECT_TRUE(log.has("try to monitor² HR1"));
      EXPECT_TRUE(belt->isSubscribed(HR_MEASUREMENT_CHARACTERISTIC));
    }
  }
}

// The ride engine's route step runs on the service thread and uses the
// trainer. A slot cleared meanwhile on the main thread disconnects the
// trainer and frees it: the disconnect must wait for the step in work (which
// here goes on only at the main thread's next hand-over).
TEST(WrapperLifetime, DisconnectWaitsForARouteStepUsingTheDevice) {
  // The flags are read and written under the mutex: entered when the step is running on the
  // service thread, released when the main thread lets it go on, done after its last use of the
  // trainer.
  struct TLatch {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, done = false;
  } latch;
  struct TRoute : IRouteStepper {
    TLatch* latch = nullptr;
    TTestTrainer* trainer = nullptr;  // as the ride engine holds it
    QString seen;
    void setCurrentGPXStep(TDateTime) override {
      std::unique_lock lock(latch->mutex);
      latch->entered = true;
      latch->changed.notify_all();
      latch->changed.wait(lock, [this] { return latch->released; });
      // Touches the trainer only after the release; had the disconnect not waited, the object
      // would be gone by now.
      seen = trainer->lastWriteStr();
      latch->done = true;
      latch->changed.notify_all();
    }
  } route;
  route.latch = &latch;
  TManualBleClock clock;
  TSimBleBackend sim(clock);
  TBluetoothLEService service(clock, {nullptr, &route, nullptr});
  TMyBluetoothManager manager(&sim, &service, {});
  sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xA7, "Trainer"));
  sim.setEnabled(true);
  sim.startScan(4000, {});
  sim.tick();
  auto trainer = std::make_unique<TTestTrainer>(&manager, "0000000000A7", kStatus, nullptr);
  trainer->setLastWriteStr("[0] 5");
  route.trainer = trainer.get();
  service.startWork();
  service.addGpxCheck();
  {
    // Without this wait the disconnect could come before the step has begun, and nothing would be
    // in work to wait for.
    std::unique_lock lock(latch.mutex);
    latch.changed.wait(lock, [&] { return latch.entered; });
  }
  // Only queued: it runs when the main thread next serves its queue. The disconnect must therefore
  // serve that queue while it waits, as a plain block would never let the step finish.
  TMainThread::queue([&latch] {
    std::lock_guard lock(latch.mutex);
    latch.released = true;
    latch.changed.notify_all();
  });
  trainer->disconnect("slot cleared");
  trainer.reset();
  // If the disconnect came back too early, the release would run here, after the trainer was
  // freed.
  TMainThread::checkSynchronize();
  {
    std::unique_lock lock(latch.mutex);
    latch.changed.wait(lock, [&] { return latch.done; });
  }
  // The thread is stopped while the route and the latch it uses still exist.
  service.stop();
  EXPECT_EQ(route.seen, "[0] 5");
}

// Drivers keep the characteristics of their device from its discovery for
// as long as they live. A later discovery of the same device (a second slot
// after a new search) must leave them valid: the power driver's
// unsubscription and its notifications still go through its objects.
TEST_P(WrapperTest, ARediscoveryKeepsTheCharacteristicsOtherDriversHold) {
  auto power = sensor("0000000000A1");
  power->kind = "PW";
  power->service = TRAINER_SERVICE_STANDARD;
  power->measurement = INDOOR_BIKE_DATA_CHARACTERISTIC;
  ASSERT_TRUE(power->GetServiceAndCharacteristics());
  // The raw pointer is kept across the second discovery and compared afterwards: the same object
  // must come back, not an equal one.
  TBleCharacteristic* held = power->FMeasurementGattCharact;
  ASSERT_NE(held, nullptr);
  TMyBluetoothLE::clearDiscoveredServicesList();  // a new search
  auto t = ftms();
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  // The strict stack answers a link's second discovery with its first.
  EXPECT_GE(trainer->discoverRounds(), strict() ? 1 : 2);
  EXPECT_EQ(t->FMeasurementGattCharact, held);
  // A second of simulated time makes the trainer notify; the drain then works the queue off on
  // this thread, since no worker was started.
  clock.advance(1000);
  sim.tick();
  service.drain();
  EXPECT_TRUE(connections.processedCount() > 0);
  EXPECT_TRUE(power->EnableMonitorize(false));
  EXPECT_FALSE(trainer->isSubscribed(INDOOR_BIKE_DATA_CHARACTERISTIC));
}

TEST_P(WrapperTest, DisconnectingOneOfTwoWrappersOfADeviceDropsItsQueuedWork) {
  auto t = ftms();
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  // A power wrapper on the same device, made with the second constructor.
  TTestSensor power(&manager, "0000000000A1", t.get(), "lPower", window(), TProvider::STANDARD);
  // The device is shared with the trainer's wrapper, so its services need no second discovery.
  EXPECT_TRUE(power.skipDiscoverServices);
  EXPECT_TRUE(power.isSameDevice(t.get()));
  // Of the five jobs queued below, the read from this trainer and its wrapper's two commands must
  // go. The belt's read stays, and so does the other writer's command: commands are matched by
  // their writer, as they carry no identifier (the second entry expected below ends blank).
  TFakeWriter otherTrainer(IBluetoothLETrainer::TWriterKind::trainer, bpWrite);
  service.readValue(trainer, "0000000000A1", QUuid(), "", 0, "1", true);
  t->command(QByteArray::fromHex("00"));
  service.readValue(belt, "0000000000B2", QUuid(), "", 0, "2", true);
  service.writeValue(QByteArray::fromHex("07"), true, &otherTrainer);
  t->command(QByteArray::fromHex("07"));
  log.clear();
  t->disconnect("replaced");
  EXPECT_EQ(log.lines(), (QStringList{"BLE-Device disconnect: replaced", "Check to remove from queue",
                                      "Checked to remove from queue"}));
  EXPECT_EQ(service.list().describe(), (QStringList{"1 0000000000B2", "0 "}));
  clock.advance(TSimBleBackend::kCloseMs);
  EXPECT_FALSE(trainer->isConnected());
  EXPECT_FALSE(power.isConnected()) << "one platform device for both";
}

TEST_P(WrapperTest, FreeingADeviceRightAfterDisconnectWhileTheWorkerWritesToIt) {
  auto t = ftms();
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> writing{false};
  // Runs on the worker in the middle of the write and holds it there until the promise is kept.
  t->onWrite = [&] {
    writing = true;
    released.wait();
  };
  service.startWork();
  t->command(QByteArray::fromHex("00"));
  t->command(QByteArray::fromHex("07"));
  // The first command must be in work and the second still queued before the owner starts to
  // disconnect.
  ASSERT_TRUE(TMainThread::waitFor([&] { return writing.load(); }, kLongWait));
  std::atomic<bool> freed{false};
  // Freed on a thread of its own, because disconnect() blocks until the write in work is over and
  // this thread has to release that write.
  std::thread owner([&, device = t.release()] {
    device->disconnect("slot cleared");
    delete device;  // the worker still finishes the write it started on this object
    freed = true;
  });
  // A count of 1 means that the disconnect has dropped the queued command and now waits for the
  // one in work, so the object must still exist.
  ASSERT_TRUE(TMainThread::waitFor([&] { return service.list().count() == 1; }, kLongWait));
  EXPECT_FALSE(freed.load());
  release.set_value();
  owner.join();
  EXPECT_TRUE(freed.load());
  service.stop();
  EXPECT_EQ(trainer->controlPointLog().size(), 1) << "only the command in work was written";
}

TEST_P(WrapperTest, BatteryLevelIsRequestedAndAnsweredThroughTheQueue) {
  auto s = sensor();
  s->GetServiceAndCharacteristics();
  labels.set(kStatus, "connected");
  s->readBatteryLevel();
  // The third part of the label shows the battery; question marks stand there until the answer
  // comes.
  EXPECT_EQ(labels.text(kStatus), "connected//?? %");
  // The tick lets the belt answer, the drain passes the answer on to the connections;
  // getBatteryLevel() then turns the byte 92 into text.
  sim.tick();
  service.drain();
  const auto answers = connections.processedOf("{00002A19-0000-1000-8000-00805F9B34FB}");
  ASSERT_EQ(answers.size(), 1u);
  const TProcessed p = answers[0];
  EXPECT_EQ(p.value, QByteArray(1, char(92)));
  EXPECT_EQ(s->getBatteryLevel(quint8(p.value[0])), "92");
}

TEST_P(WrapperTest, ManagerEventsFeedTheQueueConfirmWritesAndReportDrops) {
  auto t = ftms();
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  // Write results reach the wrappers this port lists; an empty slot may be among them as null.
  manager.ports.writeResultDevices = [&] { return std::vector<TMyBluetoothLE*>{nullptr, t.get()}; };
  t->command(QByteArray::fromHex("00"));
  // The drain sends the command, and the wrapper blocks the next write until the result of this
  // one arrives with the tick.
  service.drain();
  EXPECT_FALSE(t->nextWritePossible()) << "waits for the write result";
  sim.tick();  // write result and the control point's indication
  EXPECT_TRUE(t->nextWritePossible());
  EXPECT_EQ(sendLogs.trail(), QStringList{"WriteResult 0000000000A1-{00002AD9-0000-1000-8000-00805F9B34FB} [0] 0 Res 0"});
  // The tick only queued the indication; it takes another drain to reach the connections. 80 00 01
  // reads as a response (0x80) to request 0x00 with result 1, success.
  service.drain();
  const auto indications = connections.processedOf("{00002AD9-0000-1000-8000-00805F9B34FB}");
  ASSERT_EQ(indications.size(), 1u);
  const TProcessed p = indications[0];
  EXPECT_EQ(p.identifier, "0000000000A1");
  EXPECT_EQ(p.value, QByteArray::fromHex("800001"));
  EXPECT_EQ(p.status, 0);
  EXPECT_TRUE(p.success);

  // A dropped link removes queued reads by their sender, here two; unlike disconnect() on the
  // wrapper, it leaves the command in the queue.
  service.readValue(trainer, "0000000000A1", QUuid(), "", 0, "1", true);
  service.readValue(trainer, "0000000000A1", QUuid(), "", 0, "2", true);
  t->command(QByteArray::fromHex("07"));
  trainer->faults.disconnectAtMs = clock.nowMs();
  log.clear();
  sim.tick();
  EXPECT_TRUE(log.has("Disconnect 0000000000A1"));
  EXPECT_TRUE(log.has("Delete from Queue: 2"));
  EXPECT_EQ(service.list().count(), 1) << "the command stays: it has no sender";
  ASSERT_EQ(connections.lastCon().size(), 1u);
  EXPECT_EQ(connections.lastCon()[0], std::make_pair(-1, static_cast<TBleDevice*>(trainer)));
}

INSTANTIATE_TEST_SUITE_P(Rules, WrapperTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Strict" : "Kind"; });

// ------------------------------------------------------------- name helpers

TEST(BleNames, ValueAndPropertyTexts) {
  EXPECT_EQ(TMyBluetoothLE::getValueString({}), "");
  EXPECT_EQ(TMyBluetoothLE::getValueString(QByteArray::fromHex("0102")), "[0] 1 [1] 2");
  EXPECT_EQ(TMyBluetoothLE::getValueString(QByteArray::fromHex("FF")), "[0] 255");
  // The numbers are the positions of the set bits, lowest first, whatever order the flags are
  // given in.
  EXPECT_EQ(TMyBluetoothLE::getPropertiesString(bpNotify | bpRead), "2 4");
  EXPECT_EQ(TMyBluetoothLE::getPropertiesString(0), "");
  EXPECT_EQ(TMyBluetoothLE::getPropertiesString(0xFF), "0 1 2 3 4 5 6 7");
  EXPECT_EQ(TMyBluetoothLE::getCharacteristicString("Name", "{U}", {}), "Name {U}");
  // A value takes the place of the name and UUID; only without one are these shown.
  EXPECT_EQ(TMyBluetoothLE::getCharacteristicString("Name", "{U}", QByteArray::fromHex("0A")), "[0] 10");
  EXPECT_EQ(TMyBluetoothLE::getCharacteristicAsString("", "", "SimCycling"), "SimCycling");
  // Bytes become characters one to one: E9 alone gives U+00E9, although it would not be valid
  // UTF-8.
  EXPECT_EQ(TMyBluetoothLE::getCharacteristicAsString("", "", QByteArray::fromHex("E9")), QString(QChar(0xE9)));
}

TEST(BleNames, ServiceAndCharacteristicNames) {
  // The platform's own name wins; the built-in names step in only where it is empty. A
  // characteristic without either is UNKNOWN, while a service just ends after its UUID and a
  // space. Properties are listed in a fixed order, so Write and Indicate come out as Indicate
  // Write.
  struct Row {
    QUuid uuid;
    QString platformName;
    TBleProperties props;
    QString expected;
  };
  const std::vector<Row> characteristics = {
      {HR_MEASUREMENT_CHARACTERISTIC, "", bpNotify,
       "{00002A37-0000-1000-8000-00805F9B34FB} HR_MEASUREMENT_CHARACTERISTIC Notify"},
      {POWER_WRITE_FTMS, "", bpWrite | bpIndicate,
       "{00002AD9-0000-1000-8000-00805F9B34FB} POWER_WRITE/FITNESS_MACHINE_CONTROL_POINT Indicate Write"},
      {bleShortUuid(0x2ADA), "", bpNotify, "{00002ADA-0000-1000-8000-00805F9B34FB} FITNESS_MACHINE_STATUS Notify"},
      {bleShortUuid(0x2A37), "Heart Rate Measurement", bpNotify,
       "{00002A37-0000-1000-8000-00805F9B34FB} Heart Rate Measurement Notify"},
      {bleShortUuid(0x9999), "", bpRead | bpSignedWrite | bpBroadcast,
       "{00009999-0000-1000-8000-00805F9B34FB} UNKNOWN Broadcast Read SignedWrite"},
  };
  for (const Row& row : characteristics) {
    TBleCharacteristic c(row.uuid, row.platformName, row.props);
    EXPECT_EQ(TMyBluetoothLE::getCharacteristicName(&c), row.expected);
  }
  const std::vector<Row> services = {
      {TRAINER_SERVICE_STANDARD, "", 0, "{00001826-0000-1000-8000-00805F9B34FB} FITNESSMACHINE (FTMS)"},
      {ZWIFT_CLICK_SERVICE, "", 0,
       "{6E400001-B5A3-F393-E0A9-E50E24DCCA9E} XPLOVA-ADDON-CONTROL/OSYNCE MULTIREMOTE-CONTROL"},
      {QUuid("00000001-19CA-4651-86E5-FA29DCDD09D1"), "", 0, "{00000001-19CA-4651-86E5-FA29DCDD09D1} REMOTE-CLICK"},
      {HR_SERVICE, "", 0, "{0000180D-0000-1000-8000-00805F9B34FB} "},
      {HR_SERVICE, "Heart Rate", 0, "{0000180D-0000-1000-8000-00805F9B34FB} Heart Rate"},
  };
  for (const Row& row : services) {
    TBleService s(row.uuid, row.platformName);
    EXPECT_EQ(TMyBluetoothLE::getServiceName(&s), row.expected);
  }
}

TEST_P(WrapperTest, DeviceNamesWithAndWithoutManufacturer) {
  // The manufacturer goes in front of the name unless it repeats it, so that Belt from Belt stays
  // Belt.
  struct Row {
    QString manufacturer;
    QString expected;
  };
  const std::vector<Row> rows = {
      {"", "Belt [0000000000B2]"},
      {"Polar", "Polar Belt [0000000000B2]"},
      {"Belt", "Belt [0000000000B2]"},
      {"belt", "belt Belt [0000000000B2]"},  // the test is case-sensitive
  };
  auto s = sensor();
  for (const Row& row : rows) {
    s->manufacturer.set(row.manufacturer);
    EXPECT_EQ(s->getDeviceName(), row.expected);
  }
  EXPECT_EQ(TMyBluetoothLE::getDeviceNameX(belt), "Belt [0000000000B2]");
  EXPECT_EQ(TMyBluetoothLE::getDeviceNameX(nullptr), "BleDevice: noName");
}

TEST(BleNames, SensorLocations) {
  using T = TMyBluetoothLE::TLocationTable;
  // Each sensor kind has a table of its own, so one number can mean different places: 1 is Top of
  // shoe for power sensors but not for the body table. A number outside the table, -1 included,
  // comes back as Unknown with the number in brackets.
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::power, 5), "Left Crank");
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::rpm, 16), "Chain Ring");
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::trainer, 17), "Unknown (17)");
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::body, 6), "Foot");
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::body, 7), "Unknown (7)");
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::body, -1), "Unknown (-1)");
  // The translator is static and gets the number of each name; only 6020, position 1 of the body
  // table, is replaced.
  TMyBluetoothLE::setSensorLocationNames([](int id, const QString& text) {
    return id == 6020 ? QString("Brustgurt") : text;
  });
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::body, 1), "Brustgurt");
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(T::power, 1), "Top of shoe");
  // Put back to plain texts, since the static translator would carry over into later tests.
  TMyBluetoothLE::setSensorLocationNames([](int, const QString& text) { return text; });
}

}  // namespace
