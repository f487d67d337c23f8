// The Bluetooth manager: switching Bluetooth on from the main thread and
// from workers, scans and their cancelling, the filter of found devices,
// write results, descriptor and service logging, and the search counters.

#include "ble_fakes.h"
#include "ble_test_devices.h"
#include "devices/ble_uuids.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "platform/ble/sim_peripherals.h"

#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A backend whose adapter and scans the test controls.
class TScriptedBackend : public TBleBackend {
public:
  QString backendName() const override { return "scripted"; }
  // Throws when stateFails is set, so a test can play an adapter whose state cannot be read;
  // otherwise it reports whatever state the test last stored.
  TBleAdapterState adapterState() override {
    if (stateFails) throw TBleError("adapter state unreadable");
    return state;
  }
  bool isEnabled() override { return enabled; }
  // Counts each call, also those that switch off. Switching off takes effect at once; switching on
  // works only once enableCalls exceeds refusedEnables. With refusedEnables = 2, calls 1 and 2
  // leave enabled false and call 3 sets it. The count runs on across calls, so a test that reuses
  // the backend has to zero enableCalls first.
  bool setEnabled(bool on) override {
    ++enableCalls;
    if (!on || enableCalls > refusedEnables) enabled = on;
    return enabled;
  }
  // Records the request before answering, so a scan that is refused through scanStarts still shows
  // up in scans.
  bool startScan(int timeoutMs, const QList<QUuid>& filter) override {
    scans.push_back({timeoutMs, filter});
    return scanStarts;
  }
  void cancelScan() override { ++cancels; }
  void refreshCache() override { ++refreshes; }
  TBleDevice* device(const QString&) override { return nullptr; }
  bool subscribe(TBleDevice*, TBleCharacteristic*) override { return true; }
  bool unsubscribe(TBleDevice*, TBleCharacteristic*) override { return true; }
  bool read(TBleDevice*, TBleCharacteristic*) override { return true; }
  bool write(TBleDevice*, TBleCharacteristic*, const QByteArray&, bool) override { return true; }

  TBleAdapterState state = TBleAdapterState::on;
  bool stateFails = false;
  // Atomic, since tests drive the manager from worker threads as well as from the main thread; the
  // same holds for enableCalls and cancels.
  std::atomic<bool> enabled{false};
  int refusedEnables = 0;  // setEnabled(true) calls that leave it off
  std::atomic<int> enableCalls{0};
  bool scanStarts = true;
  // One entry per startScan call, in call order: the time-out in ms and the service filter. An
  // empty filter stands for a scan for everything.
  std::vector<std::pair<int, QList<QUuid>>> scans;
  std::atomic<int> cancels{0};
  int refreshes = 0;
};

// A device as a scan reports it.
class TAdvertisingDevice : public TBleDevice {
public:
  TAdvertisingDevice(QString id, QString name, QList<QUuid> advertised)
      : id_(std::move(id)), name_(std::move(name)), advertised_(std::move(advertised)) {}
  QString identifier() const override { return id_; }
  QString deviceName() const override { return name_; }
  QList<QUuid> advertisedServices() const override { return advertised_; }
  // From here on the stubs only satisfy the interface. This device never counts as connected and
  // has no service list, so tests can use it for discovery alone.
  bool connect() override { return true; }
  bool disconnect() override { return true; }
  bool isConnected() const override { return false; }
  bool isPaired() const override { return false; }
  bool discoverServices() override { return true; }
  bool hasServiceList() const override { return false; }
  std::vector<TBleService*> services() const override { return {}; }

private:
  QString id_, name_;
  QList<QUuid> advertised_;
};

// The list takes ownership of the new device; the returned pointer is the one the list hands back
// and must not be deleted by the caller.
TDevice* addDeviceTo(TDeviceList& list, TDeviceType type, const QString& id) {
  return list.add(std::make_unique<TDevice>(type, id, QString()));
}

// Turns epoch milliseconds into the TDateTime form the manager keeps its planned scan end in, so
// expected and actual times go through one conversion and can be compared exactly.
TDateTime atMs(qint64 ms) { return TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms)); }

// Lets a worker that waits for the main thread spin on the manual clock
// without burning its time-out before the main thread had a chance.
void yieldOnSleep(TManualBleClock& clock) {
  // A sleep on the manual clock takes no real time, so a waiting worker could use up its whole
  // time-out before the main thread is scheduled. Yielding in each sleep gives the other thread a
  // chance to run.
  clock.setSleepHook([](int) { std::this_thread::yield(); });
}

// Shared set-up: a manager on the scripted backend, with fakes for all it reports to and a manual
// clock in place of real time. Members are built in the order they are declared and destroyed in
// reverse, so the manager goes before the backend, service, device list and fakes it points to.
// Keep it declared after them.
class ManagerTest : public ::testing::Test {
protected:
  ManagerTest() : service(clock, {&connections, nullptr, &sendLogs}) {
    manager.services.clock = &clock;
    manager.services.deviceList = &devices;
    // Texts meant for the user end up in errors, apart from the log, so a test can check both
    // channels on their own.
    manager.services.showError = [this](const QString& text) { errors << text; };
    manager.init();
  }
  // Runs body on a worker while the main thread serves hand-overs (or, with
  // serve false, stays away until the worker is done).
  void onWorker(const std::function<void()>& body, bool serve = true) {
    // Waiting through TWorkerThread lets queued hand-overs run on this thread while the body is
    // busy. The 60 seconds are real time and only stop a hung test. A failed ASSERT here leaves
    // this helper but not the calling test, which goes on with its next line.
    if (serve) {
      TWorkerThread worker(body);
      ASSERT_TRUE(worker.waitFor(std::chrono::seconds(60)));
    } else {
      // A plain join blocks the main thread, so whatever the body queues for it stays in the
      // queue. The body must therefore end by itself, either by running into its time-out or by
      // needing no hand-over at all.
      std::thread worker(body);
      worker.join();
    }
  }

  TLogCapture log;
  TManualBleClock clock;
  TScriptedBackend backend;
  TFakeConnections connections;
  TFakeSendLogs sendLogs;
  TFakeLabels labels;
  TBluetoothLEService service;
  TDeviceList devices;
  TMyBluetoothManager manager{&backend, &service, {&connections, &sendLogs, labels.window(), {}}};
  QStringList errors;
};

// ---------------------------------------------------------------- enableLE

TEST_F(ManagerTest, EnableOnTheMainThread) {
  // Each row gives the adapter's situation and the exact log expected. In the last row two
  // attempts are refused and the third works, which gives three "Try to enable" lines before the
  // success line.
  struct Case {
    TBleAdapterState state;
    bool enabledBefore;
    int refusedEnables;
    bool result;
    QStringList lines;
  } cases[] = {
      {TBleAdapterState::noAdapter, false, 0, false, {"No OS-BLE-Manager found"}},
      {TBleAdapterState::off, false, 0, false, {"You have to enabled Bluetooth first in OS!"}},
      {TBleAdapterState::on, true, 0, true, {"bluetoothLEService started work (direct)"}},
      {TBleAdapterState::on, false, 2, true,
       {"Try to enable BluetoothLE (direct)", "Try to enable BluetoothLE (direct)", "Try to enable BluetoothLE (direct)",
        "enabled BluetoothLE (direct)", "bluetoothLEService started work (direct)"}},
  };
  // One manager serves all rows, so the log and the backend are set afresh each time. The service
  // is not reset: the third row starts it, and the fourth still logs the start line.
  for (const Case& c : cases) {
    log.clear();
    backend.state = c.state;
    backend.enabled = c.enabledBefore;
    // refusedEnables is compared with the running total of calls, so calls left over from an
    // earlier row would eat into the refusals of this one.
    backend.enableCalls = 0;
    backend.refusedEnables = c.refusedEnables;
    EXPECT_EQ(manager.enableLE(), c.result);
    EXPECT_EQ(log.lines(), c.lines);
  }
  EXPECT_TRUE(service.started());
  EXPECT_EQ(labels.text("lConnectionsStatus"), "enabled BluetoothLE");
}

// With 1000 refusals and only 5 attempts allowed, the manager gives up after the fifth call,
// returns false and leaves the service unstarted.
TEST_F(ManagerTest, AnAdapterThatNeverComesOnGivesUpAndLeavesTheWorker) {
  backend.refusedEnables = 1000;
  manager.enableAttempts = 5;
  EXPECT_FALSE(manager.enableLE());
  EXPECT_EQ(backend.enableCalls, 5);
  EXPECT_EQ(log.count("Try to enable BluetoothLE (direct)"), 5);
  EXPECT_TRUE(log.has("Could not enable BluetoothLE (direct)"));
  EXPECT_FALSE(service.started());
}

// A failing state query is not treated as a missing adapter. The error is logged with its place
// and shown to the user, then enabling goes on; here the first setEnabled call succeeds, so the
// result is true.
TEST_F(ManagerTest, AnUnreadableAdapterStateIsShownAndEnablingStillTried) {
  backend.stateFails = true;
  EXPECT_TRUE(manager.enableLE());
  EXPECT_TRUE(log.has("TMyBluetoothManager.enableLE (connectionState-check): adapter state unreadable"));
  EXPECT_EQ(errors, QStringList{"Your device seems not to support Bluetooth: adapter state unreadable"});
}

TEST_F(ManagerTest, EnableFromAWorkerReturnsAfterTheMainThreadActed) {
  yieldOnSleep(clock);
  // The worker's waiting moves the manual clock without real time passing, so the time-out must be
  // huge to outlast the main thread's reaction. At 100 ms a step, 2,000,000,000 ms allow 20
  // million steps, and the value still fits a 32-bit int.
  manager.crossThreadTimeoutMs = 2'000'000'000;
  bool result = false;
  onWorker([&] { result = manager.enableLE(); });
  EXPECT_TRUE(result);
  EXPECT_TRUE(backend.enabled);
  EXPECT_TRUE(service.started());
  // Lines from the hand-over path lack the "(direct)" that marks calls made on the main thread
  // itself. The "Prepare" line comes from the worker before the main thread acts.
  EXPECT_EQ(log.lines(), QStringList({"Prepare enableBLE", "Try to enable BluetoothLE", "enabled BluetoothLE",
                                      "bluetoothLEService started work"}));
}

TEST_F(ManagerTest, EnableFromAWorkerTimesOutWhenTheMainThreadDoesNotAct) {
  manager.crossThreadTimeoutMs = 1000;
  // Starts as true, so that the false checked below can only come from enableLE().
  bool result = true;
  onWorker([&] { result = manager.enableLE(); }, false);
  EXPECT_FALSE(result);
  // The time-out of 1000 ms is waited out in steps of 100 ms, hence 10 sleeps on the manual clock
  // and no real delay.
  EXPECT_EQ(clock.sleepCount(), 10) << "100-ms steps of the manager's clock";
  EXPECT_TRUE(log.has("The main thread did not answer within 1000 ms (Prepare enableBLE)"));
  // The request still runs when the main thread comes to it.
  TMainThread::checkSynchronize();
  EXPECT_TRUE(backend.enabled);
}

TEST(ManagerLifetime, ALateHandOverDoesNotTouchAFreedManager) {
  TManualBleClock clock;
  TScriptedBackend backend;
  // No service, no ports and no init(): the request never gets to act on this manager, so the
  // backend and a clock are enough. The backend is declared first and outlives the manager, which
  // lets the test look at it after the manager is gone.
  auto manager = std::make_unique<TMyBluetoothManager>(&backend, nullptr, TBleManagerPorts{});
  manager->services.clock = &clock;
  manager->crossThreadTimeoutMs = 500;
  std::thread worker([&] { manager->enableLE(); });
  // Nobody serves the queue during this join, so enableLE() runs into its 500 ms time-out and
  // leaves its request queued. After the join the worker no longer uses the manager, and only that
  // request still refers to it.
  worker.join();
  manager.reset();
  TMainThread::checkSynchronize();
  // The request was run by checkSynchronize() after the manager was freed and must have done
  // nothing; had it still acted, the backend would now be enabled.
  EXPECT_FALSE(backend.enabled);
}

// The manager is freed while the backend's thread is inside one of its event
// handlers (here the write result, held in the slot look-up until the main
// thread lets it go). The destruction must wait for the event to end; the
// event must not find a freed manager when it goes on.
TEST(ManagerLifetime, DestructionWaitsForAnEventInDelivery) {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TFakeSendLogs sendLogs;
  TBluetoothLEService service{clock, {}};
  auto* trainer = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xA5, "Trainer"));
  // The trainer must be found, connected and have its services discovered before its control point
  // can be looked up and written to. All this is requested before the manager exists.
  sim.setEnabled(true);
  sim.startScan(4000, {});
  trainer->connect();
  trainer->discoverServices();
  TBleCharacteristic* cp = trainer->findCharacteristic(TRAINER_SERVICE_STANDARD, POWER_WRITE_FTMS);
  ASSERT_NE(cp, nullptr);

  // Two flags under one mutex: entered tells the main thread that the handler is running, released
  // tells the handler that it may finish.
  struct TLatch {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
  };
  // Shared by the port function, the queued release and the test body, so the latch lives until
  // the last of them lets go, whatever order they end in.
  auto latch = std::make_shared<TLatch>();
  TBleManagerPorts ports;
  ports.sendLogs = &sendLogs;
  ports.writeResultDevices = [latch] {
    // The handler's own copy: the function object lives in the manager.
    const std::shared_ptr<TLatch> l = latch;
    std::unique_lock lock(l->mutex);
    l->entered = true;
    l->changed.notify_all();
    // The wait gives up the mutex, so the main thread can take it to set released. As entered is
    // set under this same lock, the release cannot slip in between the flag and the wait. The
    // predicate also covers spurious wake-ups.
    l->changed.wait(lock, [&] { return l->released; });
    // No slot devices: this test is about the lifetime only, so there is no write to confirm.
    return std::vector<TMyBluetoothLE*>{};
  };
  auto manager = std::make_unique<TMyBluetoothManager>(&sim, &service, ports);
  sim.tick();  // the scan result
  sim.write(trainer, cp, QByteArray::fromHex("00"), true);
  std::thread backendThread([&] { sim.tick(); });  // delivers the write result
  {
    std::unique_lock lock(latch->mutex);
    // The manager may be destroyed only once the handler is known to be inside the look-up.
    // Without this wait the destruction could be over before the event began, and the test would
    // prove nothing.
    latch->changed.wait(lock, [&] { return latch->entered; });
  }
  // The main thread lets the event go on at its next hand-over: while the
  // destruction waits for the event, or right after it when it does not.
  TMainThread::queue([latch] {
    std::lock_guard lock(latch->mutex);
    latch->released = true;
    latch->changed.notify_all();
  });
  // The release is already queued for the main thread, which is now busy in the destructor. The
  // destructor has to serve hand-overs while it waits for the event; if it merely blocked, the
  // handler would never be let go.
  manager.reset();
  // Runs the release if the destruction returned without serving the queue. Otherwise the backend
  // thread would stay in the handler and the join below would hang.
  TMainThread::checkSynchronize();
  backendThread.join();
  EXPECT_TRUE(latch->released);
}

// ------------------------------------------------------------------- scans

TEST_F(ManagerTest, ScansOnTheMainThread) {
  // The discover-all search passes an empty filter and plans no end; a search for one service
  // passes just that service as filter and plans one.
  struct Case {
    QUuid uuid;
    QList<QUuid> filter;
    bool plansEnd;
    QStringList lines;
  } cases[] = {
      {DISCOVER_ALL_UUID, {}, false,
       {"(Re)start BLE-Discovery (All)", "Start Discovery with Device-List direct (mainThread (1/emptySearch)",
        "Started Discovery without Device-List direct"}},
      {HR_SERVICE, {HR_SERVICE}, true,
       {"(Re)start BLE-Discovery (0000180D-0000-1000-8000-00805F9B34FB)",
        "Start Discovery with Device-List direct (mainThread (1/not emptySearch)",
        "Started Discovery with Device-List direct"}},
  };
  // Deliberately not a whole number of seconds: the backend gets the 2600 ms unchanged, while the
  // planned end is reckoned as 3 s, which is the 3000 used below.
  manager.discoveryMs = 2600;
  for (const Case& c : cases) {
    log.clear();
    backend.scans.clear();
    // The next lines put the manager into a used state, with a manual cancel and an old skip
    // entry, so the checks after startDiscovery() show that it clears them itself.
    manager.discoveryRuns = false;
    manager.doDiscoverBLEEnd = 0;
    manager.cancelledManual = true;
    manager.skipInfo.append("old");
    manager.startDiscovery(c.uuid);
    EXPECT_EQ(log.lines(), c.lines);
    ASSERT_EQ(backend.scans.size(), 1u);
    EXPECT_EQ(backend.scans[0], std::make_pair(2600, c.filter));
    EXPECT_TRUE(manager.discoveryRuns);
    EXPECT_EQ(manager.discoverAll, c.uuid.isNull());
    EXPECT_FALSE(manager.cancelledManual);
    EXPECT_EQ(manager.skipInfo.count(), 0);
    // 0 means that no end is planned. The direct path does not move the manual clock, so the time
    // read here is the one startDiscovery() saw.
    EXPECT_EQ(manager.doDiscoverBLEEnd.load(), c.plansEnd ? atMs(clock.nowMs() + 3000) : 0.0)
        << "the end is planned in whole seconds";
  }
  log.clear();
  // The last row left a scan running, so this call reaches the backend. It also clears the running
  // state, which is why the second cancel only logs and the count of cancels stays at 1.
  manager.cancelDiscovery(true);
  EXPECT_EQ(log.lines(), QStringList({"Cancel Discovery direct", "Cancelled Discovery direct"}));
  EXPECT_EQ(backend.cancels, 1);
  EXPECT_TRUE(manager.cancelledManual);
  manager.cancelDiscovery(false);
  EXPECT_TRUE(log.has("Cancelled Discovery not necessary (direct)"));
  EXPECT_EQ(backend.cancels, 1);
}

// When the backend refuses the scan, discoveryRuns must stay false; a later cancel relies on it to
// tell that there is nothing to stop and does not call the backend.
TEST_F(ManagerTest, AScanThatDoesNotStartLeavesNothingToCancel) {
  backend.scanStarts = false;
  manager.startDiscovery(HR_SERVICE);
  EXPECT_TRUE(log.has("Bluetooth-Issue with discoverDevices: the scan did not start"));
  EXPECT_FALSE(manager.discoveryRuns);
  manager.cancelDiscovery(false);
  EXPECT_TRUE(log.has("Cancelled Discovery not necessary (direct)"));
  EXPECT_EQ(backend.cancels, 0);
}

TEST_F(ManagerTest, ScanAndCancelFromAWorkerRunOnTheMainThread) {
  yieldOnSleep(clock);
  manager.crossThreadTimeoutMs = 2'000'000'000;
  manager.discoveryMs = 2600;
  // Taken before the worker starts, as the lower bound for the planned end. The clock moves by an
  // unknown number of steps while the worker waits, so only a range can be checked, from before +
  // 3000 to now + 3000.
  const qint64 before = clock.nowMs();
  onWorker([&] { manager.startDiscovery(TRAINER_SERVICE_TACX); });
  EXPECT_EQ(log.lines(), QStringList({"(Re)start BLE-Discovery (6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E)",
                                      "Start Discovery with Device-List direct (ownThread (1/not emptySearch)",
                                      "Prepare start discovery", "Started Discovery with Device-List"}));
  ASSERT_EQ(backend.scans.size(), 1u);
  EXPECT_EQ(backend.scans[0], std::make_pair(2600, QList<QUuid>{TRAINER_SERVICE_TACX}));
  EXPECT_TRUE(manager.discoveryRuns);
  // The worker's waiting moves the manual clock while the main thread acts.
  EXPECT_GE(manager.doDiscoverBLEEnd.load(), atMs(before + 3000));
  EXPECT_LE(manager.doDiscoverBLEEnd.load(), atMs(clock.nowMs() + 3000));

  log.clear();
  // The first scan was never cancelled, so this start is made while discoveryRuns is still true;
  // it must reach the backend all the same, this time without a filter.
  onWorker([&] { manager.startDiscovery(DISCOVER_ALL_UUID); });
  EXPECT_TRUE(log.has("Start Discovery with Device-List direct (ownThread (1/emptySearch)"));
  EXPECT_TRUE(log.has("Started Discovery without Device-List"));
  EXPECT_EQ(backend.scans.back().second, QList<QUuid>{});

  log.clear();
  onWorker([&] { manager.cancelDiscovery(true); });
  EXPECT_EQ(log.lines(), QStringList({"Prepare cancelled discovery", "Cancel Discovery", "Cancelled Discovery"}));
  EXPECT_EQ(backend.cancels, 1);
  log.clear();
  // The scan is already cancelled, so the worker can decide by itself and needs no hand-over. With
  // the main thread blocked in the join, a needless request would add a "Prepare" line to the log.
  onWorker([&] { manager.cancelDiscovery(false); }, false);
  EXPECT_EQ(log.lines(), QStringList{"Cancelled Discovery not necessary"});
}

TEST_F(ManagerTest, DisableAndRefresh) {
  manager.disableLE();
  EXPECT_TRUE(log.lines().isEmpty()) << "nothing to switch off";
  backend.enabled = true;
  // The list of discovered services belongs to the class and not to one device. Switching
  // Bluetooth off has to empty it, or services found earlier would still count as known.
  TMyBluetoothLE::addDiscoveredServices("AA");
  manager.disableLE();
  EXPECT_FALSE(backend.enabled);
  EXPECT_TRUE(log.has("disable BluetoothLE"));
  EXPECT_FALSE(TMyBluetoothLE::discoveredServicesContains("AA"));
  manager.refreshCache();
  EXPECT_EQ(backend.refreshes, 1);
}

// ----------------------------------------------------------- found devices

TEST_F(ManagerTest, DiscoveryOfAllDevicesMapsTheTrainerKinds) {
  // Each service with the trainer index expected for it. The standard and the Wahoo service share
  // index 0, and -1 marks a service that belongs to no trainer kind.
  const std::pair<QUuid, int> cases[] = {
      {TRAINER_SERVICE_STANDARD, 0}, {TRAINER_SERVICE_WAHOO, 0}, {TRAINER_SERVICE_TACX, 1},
      {TRAINER_SERVICE_CYCLEOPS, 2}, {TRAINER_SERVICE_BKOOL, 3},  {HR_SERVICE, -1},
  };
  for (const auto& [uuid, index] : cases) manager.bluetoothLEDeviceTypeList.append(uuid);
  // The discover-all entry in the wanted list must not match by itself: D9 advertises nothing and
  // is still skipped.
  manager.bluetoothLEDeviceTypeList.append(DISCOVER_ALL_UUID);
  manager.discoverAll = true;
  // The manager is given raw pointers and can return them through discoveredDevice(), so the
  // devices must keep their addresses while the vector grows and stay alive through both rounds.
  std::vector<std::unique_ptr<TAdvertisingDevice>> found;
  int n = 0;
  for (const auto& [uuid, index] : cases)
    found.push_back(std::make_unique<TAdvertisingDevice>("D" + QString::number(++n), "Dev", QList<QUuid>{uuid}));
  found.push_back(std::make_unique<TAdvertisingDevice>("D9", "Nothing", QList<QUuid>{}));
  for (const auto& d : found) manager.onDeviceDiscovered(d.get());
  for (const auto& d : found) EXPECT_EQ(manager.discoveredDevice(d->identifier()) != nullptr, d->identifier() != "D9");
  EXPECT_EQ(connections.newDevices(), QStringList({"D1", "D2", "D3", "D4", "D5", "D6"}));
  EXPECT_TRUE(log.has("Discover all founds (skip) D9 Nothing"));
  EXPECT_TRUE(log.has("Discover all founds D3 Dev"));
  // processNewDevice sees the index; the fake keeps only identifiers, so
  // check the index through a second device that advertises two services.
  struct TIndexConnections : TFakeConnections {
    std::vector<int> indices;
    void processNewDevice(const QString& id, const QString& name, int index) override {
      indices.push_back(index);
      TFakeConnections::processNewDevice(id, name, index);
    }
  } indexed;
  manager.ports.connections = &indexed;
  // Without this the devices would count as already seen in this step and be skipped, and the
  // second round would hand on nothing.
  manager.bleDiscoveredListStep.clear();
  for (const auto& d : found) manager.onDeviceDiscovered(d.get());
  std::vector<int> expected;
  for (const auto& [uuid, index] : cases) expected.push_back(index);
  EXPECT_EQ(indexed.indices, expected);
  // The first wanted UUID in the list order decides.
  TAdvertisingDevice both("DB", "Both", {HR_SERVICE, TRAINER_SERVICE_TACX});
  manager.onDeviceDiscovered(&both);
  // The device names the heart rate service first, which alone would give -1, but the Tacx service
  // stands earlier in the wanted list, so the index is 1.
  EXPECT_EQ(indexed.indices.back(), 1);
}

TEST_F(ManagerTest, DiscoveryOfAllDevicesWithoutWantedServicesSkipsEveryDevice) {
  manager.discoverAll = true;
  // The name ends in two control characters; the log line expected below shows them removed.
  TAdvertisingDevice hr("H1", "Belt\x01\n", {HR_SERVICE});
  manager.onDeviceDiscovered(&hr);
  EXPECT_TRUE(connections.newDevices().isEmpty());
  EXPECT_EQ(log.lines(), QStringList{"Discover all founds (skip) H1 Belt"}) << "device names are cleaned";
}

TEST_F(ManagerTest, ADeviceReportedOnSeveralThreadsAtOnceIsHandedOnOnce) {
  TAdvertisingDevice belt("B1", "Belt", {HR_SERVICE});
  std::vector<std::thread> threads;
  // The look-up and the entry in the list of seen devices must act as one step across threads. Of
  // the eight reports one is processed and seven are duplicates, and those seven share a single
  // "Skip" line.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { manager.onDeviceDiscovered(&belt); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(connections.newDevices(), QStringList{"B1"});
  EXPECT_EQ(log.count("Process discovered device B1"), 1);
  EXPECT_EQ(log.count("Skip B1"), 1);
}

TEST_F(ManagerTest, FilterOfFoundDevices) {
  // The brand stands in the stored identifier, ahead of the address in brackets; the filter has to
  // find the device by the bare address a scan reports.
  addDeviceTo(devices, TDeviceType::TRAINER, "Zwift Hub (AA0000000001)");
  addDeviceTo(devices, TDeviceType::RPM, "AA0000000002");
  manager.manufacturerList.insert("AA0000000003", "Elite");
  manager.manufacturerList.insert("AA0000000004", "Wahoo Fitness");
  manager.manufacturerList.insert("AA0000000005", "BKOOL");
  // A search for the click, by flag or by first wanted service, drops a known Zwift Hub. A Wahoo
  // trainer search drops devices with another known maker: Elite goes, while Wahoo Fitness, BKOOL
  // and an unknown maker pass. The fifth row shows that the maker check is not applied while the
  // click flag is set.
  struct Case {
    bool searchZwiftClick;
    QUuid firstUuid;
    bool searchWahooTrainer;
    QString id;
    bool passes;
    QString logLine;
  } cases[] = {
      {true, {}, false, "AA0000000001", false, "Skip AA0000000001 as it´s a Zwift Hub device."},
      {false, ZWIFT_CLICK_SERVICE, false, "AA0000000001", false, "Skip AA0000000001 as it´s a Zwift Hub device."},
      {true, {}, false, "AA0000000002", true, ""},
      {false, HR_SERVICE, false, "AA0000000001", true, ""},
      {true, {}, true, "AA0000000003", true, ""},
      {false, {}, true, "AA0000000003", false, "Skip AA0000000003 as it´s a Elite device."},
      {false, {}, true, "AA0000000004", true, ""},
      {false, {}, true, "AA0000000005", true, ""},
      {false, {}, true, "AA0000000006", true, ""},
      {false, {}, false, "AA0000000003", true, ""},
  };
  for (const Case& c : cases) {
    log.clear();
    manager.searchZwiftClick = c.searchZwiftClick;
    manager.searchWahooTrainer = c.searchWahooTrainer;
    // The filter looks at the first wanted service, so the list is rebuilt for each row; a null
    // UUID in the row leaves it empty.
    manager.bluetoothLEDeviceTypeList.clear();
    if (!c.firstUuid.isNull()) manager.bluetoothLEDeviceTypeList.append(c.firstUuid);
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(manager.proceedSearch(c.id), c.passes);
    EXPECT_EQ(log.lines(), c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
  }
  // The last row left the click flag off and the wanted list empty, so only the maker check is at
  // work. A device it rejects must neither be handed on nor be entered in the list of discovered
  // devices.
  manager.searchWahooTrainer = true;
  TAdvertisingDevice elite("AA0000000003", "Direto", {});
  manager.onDeviceDiscovered(&elite);
  EXPECT_TRUE(connections.newDevices().isEmpty());
  EXPECT_FALSE(manager.bleDiscoveredListAllContainsKey("AA0000000003"));
}

TEST_F(ManagerTest, ASimulatedScanHandsOnWantedDevicesOnceAndListsThemInTheLog) {
  TSimBleBackend sim(clock);
  TMyBluetoothManager simManager(&sim, &service, {&connections, &sendLogs, labels.window(), {}});
  simManager.services.clock = &clock;
  simManager.init();
  sim.addDefaultPeripherals();
  auto* belt = sim.addPeripheral(std::make_unique<TSimHeartRateBelt>(0xC0FFEE000005, "Second Belt"));
  // This belt is reported twice in one scan: two "Discover all founds" lines, but one "Process"
  // line and one "Skip" line. The power meter and the cadence sensor drop out earlier, as their
  // services are not wanted.
  belt->faults.duplicateAdvertisements = true;
  ASSERT_TRUE(simManager.enableLE());
  simManager.bluetoothLEDeviceTypeList.append(TRAINER_SERVICE_STANDARD);
  simManager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  simManager.startDiscovery(DISCOVER_ALL_UUID);
  sim.tick();
  EXPECT_EQ(connections.newDevices(), QStringList({"C0FFEE000001", "C0FFEE000003", "C0FFEE000005"}));
  EXPECT_EQ(log.starting("Discover all founds"),
            QStringList({"Discover all founds C0FFEE000001 SIM Smart Trainer",
                         "Discover all founds (skip) C0FFEE000002 SIM Power Meter",
                         "Discover all founds C0FFEE000003 SIM Heart Rate",
                         "Discover all founds (skip) C0FFEE000004 SIM Speed Cadence",
                         "Discover all founds C0FFEE000005 Second Belt",
                         "Discover all founds C0FFEE000005 Second Belt"}));
  EXPECT_EQ(log.starting("Process discovered device "),
            QStringList({"Process discovered device C0FFEE000001", "Process discovered device C0FFEE000003",
                         "Process discovered device C0FFEE000005"}));
  EXPECT_EQ(log.count("Skip C0FFEE000005"), 1);
  EXPECT_EQ(simManager.skippedInThisSearch.toList(), QStringList{"C0FFEE000005"});
  EXPECT_EQ(simManager.discoveredIdentifiers(), QStringList({"C0FFEE000001", "C0FFEE000003", "C0FFEE000005"}));

  // A second scan of the same step reports the duplicate again, once.
  simManager.startDiscovery(DISCOVER_ALL_UUID);
  sim.tick();
  EXPECT_EQ(connections.newDevices().size(), 3);
  // The new scan empties the list of skipped devices, so the belt is logged once more although it
  // is again reported twice: the count goes from 1 to 2, not to 3.
  EXPECT_EQ(log.count("Skip C0FFEE000005"), 2);
  // The devices seen in this step are kept across scans, so now all three wanted ones are repeats.
  // The two unwanted devices are turned away before this check and do not count.
  EXPECT_EQ(simManager.skippedInThisSearch.count(), 3);
}

// A device whose advertisement lacks the searched service and whose scan
// response brings it: the scan's update hands it on, once, on QtBluetooth's
// rules (every device seen sends updates).
TEST_F(ManagerTest, AServiceSeenInAScanUpdateHandsTheDeviceOnOnce) {
  TSimBleBackend sim(clock);
  sim.setStrict(true);
  TMyBluetoothManager simManager(&sim, &service, {&connections, &sendLogs, labels.window(), {}});
  simManager.services.clock = &clock;
  simManager.init();
  sim.addDefaultPeripherals();
  auto* belt = sim.addPeripheral(std::make_unique<TSimHeartRateBelt>(0xC0FFEE000005, "Late Belt"));
  belt->faults.lateServices = true;
  ASSERT_TRUE(simManager.enableLE());
  simManager.startDiscovery(HR_SERVICE);
  sim.tick();
  // The late belt has been seen but does not yet show the searched service, so only the default
  // belt is handed on after the first tick.
  EXPECT_EQ(connections.newDevices(), QStringList{"C0FFEE000003"});
  // Further ticks bring the scan updates, for devices already handed on as well. Those updates
  // must not count as repeated reports, hence no "Skip" line and an empty skip list below.
  for (int i = 0; i < 3; ++i) sim.tick();
  EXPECT_EQ(connections.newDevices(), QStringList({"C0FFEE000003", "C0FFEE000005"}));
  EXPECT_TRUE(log.starting("Skip").isEmpty()) << "no device offered twice";
  EXPECT_EQ(simManager.skippedInThisSearch.count(), 0);
}

// ------------------------------------------------- write results and logs

// A manager on the simulator, with two FTMS trainers a scan has found.
class ManagerSlotsTest : public ManagerTest {
protected:
  // The list of discovered services is shared by the whole class, so it is emptied to keep entries
  // of earlier tests out. The single tick delivers the scan result, after which both trainers can
  // be looked up as 0000000000A1 and 0000000000A2.
  ManagerSlotsTest() {
    TMyBluetoothLE::clearDiscoveredServicesList();
    a = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xA1, "Trainer A"));
    b = sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xA2, "Trainer B"));
    sim.setEnabled(true);
    sim.startScan(4000, {});
    sim.tick();
  }

  TSimBleBackend sim{clock};
  // A second manager beside the one of the base fixture, which stays on the scripted backend. Both
  // use the same service, connections and logs, so tests here must call simManager to reach the
  // simulated trainers.
  TMyBluetoothManager simManager{&sim, &service, {&connections, &sendLogs, labels.window(), {}}};
  // The simulator owns both trainers; these pointers are valid as long as sim lives.
  TSimFtmsTrainer* a = nullptr;
  TSimFtmsTrainer* b = nullptr;
};

// A power device writing through the queue.
class TTestPower : public TTestTrainer {
public:
  using TTestTrainer::TTestTrainer;
  TWriterKind writerKind() const override { return TWriterKind::power; }
};

TEST_F(ManagerSlotsTest, WriteResultsConfirmOnlyTheFourSlots) {
  TTestTrainer trainer(&simManager, "0000000000A1", "l1", labels.window());
  TTestPower power2(&simManager, "0000000000A2", "l2", labels.window());
  ASSERT_TRUE(trainer.GetServiceAndCharacteristics());
  ASSERT_TRUE(power2.GetServiceAndCharacteristics());
  // This text appears in the trail of the trainer's write result. power2 has none set, which
  // explains the two spaces before "Res" in its lines.
  trainer.setLastWriteStr("[0] 5");
  TBleCharacteristic* cp = a->findCharacteristic(TRAINER_SERVICE_STANDARD, POWER_WRITE_FTMS);
  // A result frees the next write of the device that sent it, if that device is among the slots.
  // The second row shows that this also holds for a refused write with status 3, so one failure
  // does not block those that follow.
  struct Case {
    std::vector<TMyBluetoothLE*> slotDevices;
    TBleDevice* sender;
    int status;
    bool trainerFree, powerFree;
    QString trail;
  } cases[] = {
      {{&trainer, nullptr, nullptr, nullptr}, a, 0, true, false,
       "WriteResult 0000000000A1-{00002AD9-0000-1000-8000-00805F9B34FB} [0] 5 Res 0"},
      {{nullptr, nullptr, nullptr, &power2}, b, 3, false, true,
       "WriteResult 0000000000A2-{00002AD9-0000-1000-8000-00805F9B34FB}  Res 3"},
      // A device in a power II slot is not among the four: its write stays unconfirmed.
      {{&trainer, nullptr, nullptr, nullptr}, b, 0, false, false,
       "WriteResult 0000000000A2-{00002AD9-0000-1000-8000-00805F9B34FB}  Res 0"},
  };
  for (const Case& c : cases) {
    trainer.nextWritePossible() = false;
    power2.nextWritePossible() = false;
    simManager.ports.writeResultDevices = [&c] { return c.slotDevices; };
    // The characteristic is A's in each row; the identifier in the trail and the device that is
    // freed follow from the sender alone.
    simManager.onCharacteristicWrite(c.sender, cp, c.status);
    EXPECT_EQ(trainer.nextWritePossible().load(), c.trainerFree);
    EXPECT_EQ(power2.nextWritePossible().load(), c.powerFree);
    EXPECT_EQ(sendLogs.trail().back(), c.trail);
  }
  // Only the refused write is told in the connections log.
  EXPECT_EQ(log.starting("Write to "),
            QStringList{"Write to 0000000000A2-{00002AD9-0000-1000-8000-00805F9B34FB} failed: status 3"});
  // An exception from the send log must not leave the handler; it is caught there and only noted
  // in the log.
  sendLogs.throwOnEntry = true;
  simManager.onCharacteristicWrite(a, cp, 0);
  EXPECT_TRUE(log.has("performanceInfo not set (5)"));
}

TEST_F(ManagerSlotsTest, DisconnectDropsTheQueuedNotificationsOfThatDeviceOnly) {
  // Three queued notifications, two from A and one from B, interleaved. Disconnecting A must
  // remove exactly its two, wherever they stand, and leave B's in the queue.
  service.readValue(a, "0000000000A1", QUuid(), "", 0, "1", true);
  service.readValue(b, "0000000000A2", QUuid(), "", 0, "2", true);
  service.readValue(a, "0000000000A1", QUuid(), "", 0, "3", true);
  simManager.onDisconnected(a);
  EXPECT_TRUE(log.has("Disconnect 0000000000A1"));
  EXPECT_TRUE(log.has("Delete from Queue: 2"));
  EXPECT_EQ(service.list().count(), 1);
  simManager.onDisconnected(a);
  EXPECT_TRUE(log.has("nothing to delete from Queue"));
  // Each disconnect is passed on to the connections, also the second one, which found nothing left
  // to delete.
  EXPECT_EQ(connections.lastCon().size(), 2u);

  // A manager without a service has no queue to clear; it must say so in the log and not use the
  // null pointer.
  TMyBluetoothManager noQueue(&sim, nullptr, {&connections, &sendLogs, labels.window(), {}});
  noQueue.onDisconnected(b);
  EXPECT_TRUE(log.has("Queue not existing"));
}

TEST_F(ManagerTest, DescriptorValuesAreLoggedUnlessDebugHidesThemOffTheConnectionsPage) {
  TBleDescriptor descriptor(bleShortUuid(0x2902), "Client Characteristic Configuration");
  // A value is hidden only when both hold: a debug level above 0 and the connections page not
  // shown. A status other than 0 logs an error in place of the value.
  struct Case {
    int debugLevel;
    bool pageShown;
    int status;
    QStringList lines;
  } cases[] = {
      {0, false, 0, {"Client Characteristic Configuration Value: 0A 1B"}},
      {1, true, 0, {"Client Characteristic Configuration Value: 0A 1B"}},
      {1, false, 0, {}},
      {0, false, 2, {"Error reading Characteristic Client Characteristic Configuration: 2"}},
  };
  // Both settings are global and would leak into later tests, so they are put back at the end. The
  // loop uses only EXPECT checks, as a failed ASSERT would return before that.
  const int oldLevel = mlog::debugLevel;
  const bool oldPage = mlog::connectionsPageActive;
  for (const Case& c : cases) {
    log.clear();
    mlog::debugLevel = c.debugLevel;
    mlog::connectionsPageActive = c.pageShown;
    // The handler works without a device, since the log line is built from the descriptor, the
    // status and the bytes.
    manager.onDescriptorRead(nullptr, &descriptor, c.status, QByteArray::fromHex("0A1B"));
    EXPECT_EQ(log.lines(), c.lines);
  }
  mlog::debugLevel = oldLevel;
  mlog::connectionsPageActive = oldPage;
}

TEST_F(ManagerSlotsTest, DiscoveredServicesAreLoggedOnAThreadOfTheirOwn) {
  ASSERT_TRUE(a->connect());
  ASSERT_TRUE(a->discoverServices());
  const std::vector<TBleService*> services = a->services();
  ASSERT_FALSE(services.empty());
  // Drops whatever connecting and discovering may have logged, as the number of lines is checked
  // below.
  log.clear();
  simManager.onServicesDiscovered(a, services);
  // The lines are written on another thread, so the log may be read only after this wait; without
  // it the count could come up short.
  simManager.waitForServiceLogs();
  const QStringList lines = log.lines();
  // One head line with the number of services, then one line for each service.
  ASSERT_EQ(lines.size(), int(services.size()) + 1);
  EXPECT_EQ(lines[0], "Discovered BLE-Service for device Trainer A [0000000000A1]: " + QString::number(services.size()));
  EXPECT_EQ(lines[1], "  " + TMyBluetoothLE::getServiceName(services[0]));

  log.clear();
  simManager.logMoreInfos = true;
  simManager.onServicesDiscovered(a, services);
  simManager.waitForServiceLogs();
  int characteristics = 0;
  for (const TBleService* s : services) characteristics += int(s->characteristics().size());
  EXPECT_EQ(log.lines().size(), int(services.size()) + characteristics + 1);
  // Characteristics are indented by four spaces and services by two, so this prefix picks out the
  // characteristics alone.
  EXPECT_EQ(log.starting("    ").size(), characteristics);

  log.clear();
  // Two edge cases: a device without services gets a head line of its own wording, and a null
  // device is accepted.
  simManager.onServicesDiscovered(a, {});
  simManager.onServicesDiscovered(nullptr, services);
  simManager.waitForServiceLogs();
  EXPECT_TRUE(log.has("Discovered no BLE-Service for device Trainer A [0000000000A1]"));
  EXPECT_TRUE(log.has("Discovered BLE-Service"));
}

TEST_F(ManagerTest, IdentifierTextsForTheSlotLabels) {
  addDeviceTo(devices, TDeviceType::POWER, "0000000000A2");
  TAdvertisingDevice a("0000000000A1", "A", {});
  // The text comes back only if the list holds a device of the asked type with that address. A2 is
  // stored as a power device, so the same text asked for as a trainer gives an empty string.
  EXPECT_EQ(manager.getDeviceIDText(TDeviceType::POWER, "Power (0000000000A2)"), "Power (0000000000A2)");
  EXPECT_EQ(manager.getDeviceIDText(TDeviceType::TRAINER, "Power (0000000000A2)"), "");
  EXPECT_EQ(TMyBluetoothManager::getIdentifierFor(&a), "0000000000A1");
  // A null device is reported by an exception and not by an empty identifier, so callers that may
  // hold null have to check or catch.
  EXPECT_THROW(TMyBluetoothManager::getIdentifierFor(nullptr), TBleError);
}

}  // namespace
