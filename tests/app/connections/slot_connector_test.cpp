// Found devices connected to their slots on the simulated backend: the
// order the slots are offered in, both riders' slots, the trainer's and the
// power meter's cross-connects, a failing connect, the re-send after a
// trainer reconnect, one thread at a time and the bounded wait; the
// keep-alive of trainers without a target, a Wahoo trainer's shared link,
// the heart rate from a trainer's FTMS data, the rider's weight on the
// trainer and the wrong-device hints.

#include "connect_rig.h"
#include "devices/bluetooth_le_rpm.h"
#include "ride_session_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Connects simulated peripherals through TConnectRig: a test adds a device, names its identifier
// in the slots that want it, runs a connect and then checks slots, labels, check boxes, saves or
// log lines. Tests that look at trainer commands also start the service thread and wait for its
// queue to empty before they read controlPointLog. Where a slot's object is dereferenced the read
// lock is held. lineIndex returns the first log line with the given start, or -1, which the order
// test uses to make a missing line fail.
int lineIndex(const QStringList& lines, const QString& start) {
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(start)) return i;
  return -1;
}

}  // namespace

TEST(SlotConnector, TheSlotsAreOfferedInTheirOrderRiderOneFirst) {
  TLogCapture log;
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD10000000001, "Bike"));
  const QString id = bike->identifier();
  // The wishes are entered rider by rider, while the expected log runs kind by kind with rider 1
  // before rider 2. The order checked below can therefore not come from the order of these calls.
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::trainer,
                           TSlotKind::power})
      rig.wants(rider, kind, id);
  rig.connect(id, "Bike [" + id + "]");
  const QStringList lines = log.lines();
  const char* order[] = {"new BPM1 Device",     "new BPM2 Device",     "new RPM1 Device",
                         "new RPM2 Device",     "new RPM1II Device",   "new RPM2II Device",
                         "new Trainer1 Device", "new Trainer2 Device"};
  // Starting at -1 makes a missing first line fail, as -1 is not greater than -1. After that each
  // line has to come strictly later than the one before it.
  int last = -1;
  for (const char* start : order) {
    SCOPED_TRACE(start);
    const int at = lineIndex(lines, start);
    ASSERT_GT(at, last);
    last = at;
  }
  // Both riders' trainers are in their slots.
  EXPECT_TRUE(rig.filled(1, TSlotKind::trainer));
  EXPECT_TRUE(rig.filled(2, TSlotKind::trainer));
  EXPECT_FALSE(rig.searchState->processNewDeviceRunning);
}

TEST(SlotConnector, OnlyTickedSlotsTakeADeviceUnlessItIsAFirstContact) {
  TConnectRig rig;
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xD20000000001, "Belt"));
  const QString id = belt->identifier();
  rig.wants(1, TSlotKind::bpm, id);
  rig.wants(2, TSlotKind::bpm, id);
  // Both riders name the same belt, but rider 2's box is unticked, so a matching name alone does
  // not fill a slot.
  rig.checkBoxes.addNewElementUnchecked("cbConnectionsRider2");
  rig.connect(id, "Belt [" + id + "]");
  EXPECT_TRUE(rig.filled(1, TSlotKind::bpm));
  EXPECT_FALSE(rig.filled(2, TSlotKind::bpm));
  EXPECT_EQ(rig.saves, 0);  // a stored device is counted, not saved
  // A device the user chose goes in regardless and is saved.
  rig.connect(id, "Belt [" + id + "]", true);
  EXPECT_TRUE(rig.filled(2, TSlotKind::bpm));
  // Counted from 0: the run without first contact added nothing, this one adds two saves, and both
  // riders' slots name the belt.
  EXPECT_EQ(rig.saves, 2);
  EXPECT_TRUE(rig.checkBoxes.getCurrentState(TDeviceSlots::controls(2, TSlotKind::bpm).checkBox));
}

TEST(SlotConnector, ATrainerThatReadsPowerFillsTheEmptyPowerSlot) {
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD30000000001, "Bike"));
  const QString id = bike->identifier();
  // Only the trainer slot names the bike. The power slot has no name yet, which leaves it free for
  // the trainer; tests that want it left alone write "other" into its name label.
  rig.wants(1, TSlotKind::trainer, id);
  rig.connect(id, "Bike [" + id + "]");
  ASSERT_TRUE(rig.filled(1, TSlotKind::trainer));
  EXPECT_TRUE(rig.filled(1, TSlotKind::power));
  // Read from the trainer's own link.
  EXPECT_TRUE(rig.deviceSlots.slot(1, TSlotKind::power).servedByTrainer);
  EXPECT_EQ(rig.labels.getCurrentText(TDeviceSlots::controls(1, TSlotKind::power).statusLabel),
            "connected to " + id);
  EXPECT_TRUE(rig.checkBoxes.getCurrentState(TDeviceSlots::controls(1, TSlotKind::power).checkBox));
  EXPECT_NE(rig.deviceList.getDevice(TDeviceType::POWER, id, true), nullptr);
  EXPECT_FALSE(rig.filled(2, TSlotKind::power));
}

TEST(SlotConnector, APowerMeterWithATrainerServiceFillsTheEmptyTrainerSlot) {
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimVendorTrainer>(0xD40000000001, "Kickr",
                                                          TSimVendorTrainer::TDialect::wahoo));
  const QString id = bike->identifier();
  // The reverse of the trainer case: only the power slot names the device, so a filled trainer
  // slot, its ticked box and the TRAINER entry in the device list all come from the connect
  // itself.
  rig.wants(1, TSlotKind::power, id);
  rig.connect(id, "Kickr [" + id + "]");
  EXPECT_TRUE(rig.filled(1, TSlotKind::power));
  ASSERT_TRUE(rig.filled(1, TSlotKind::trainer));
  EXPECT_TRUE(rig.checkBoxes.getCurrentState(TDeviceSlots::controls(1, TSlotKind::trainer).checkBox));
  const TDevice* known = rig.deviceList.getDevice(TDeviceType::TRAINER, id, true);
  ASSERT_NE(known, nullptr);
  EXPECT_TRUE(known->hasTrainerServiceWahoo);
  // The known trainer's service decides the dialect.
  const auto lock = rig.deviceSlots.readLock();
  EXPECT_EQ(rig.deviceSlots.device(1, TSlotKind::trainer)->provider, TProvider::WAHOO);
}

// A device chosen in Search New is handed over while the connection
// thread still works on the one before (the trainer's services take a
// while): its first contact is kept for the next run, so it is connected
// to the slot it was chosen for, whose box is not ticked yet.
// A device the rider chose (Search New) connects: once its connect has
// saved the connections, the rider's set-up icon is asked for. A trainer
// that serves the power slot asks for its rider on each slot it fills; a
// belt and a device that does not connect ask for nothing.
TEST(SlotConnector, AConnectedTrainerOrPowerMeterAsksForTheRidersSetUpIconAfterItsSave) {
  TConnectRig rig;
  std::vector<std::pair<int, int>> asked;  // rider, saves made before
  // Storing the save count at the moment of the call turns the order into a number: a request made
  // before the save would carry savesBefore instead of savesBefore + 1.
  rig.connector.hooks.setupDetails = [&](int rider) { asked.emplace_back(rider, rig.saves); };
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xDA0000000001, "Belt"));
  // Just the name label is written and no box is ticked; the first-contact flag of the connect
  // lets the belt in.
  rig.labels.addNewElement(TDeviceSlots::controls(2, TSlotKind::bpm).nameLabel, belt->identifier());
  rig.connect(belt->identifier(), "Belt", true);
  ASSERT_TRUE(rig.filled(2, TSlotKind::bpm));
  EXPECT_TRUE(asked.empty());
  // No peripheral with this identifier is added to the rig, so the connect fails although the slot
  // is a trainer's and the contact is a first one.
  rig.labels.addNewElement(TDeviceSlots::controls(2, TSlotKind::trainer).nameLabel, "DA000000FFFF");
  rig.connect("DA000000FFFF", "Ghost", true);
  EXPECT_TRUE(asked.empty());
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xDA0000000002, "Bike"));
  const QString id = bike->identifier();
  rig.labels.addNewElement(TDeviceSlots::controls(2, TSlotKind::trainer).nameLabel, id);
  // Taken only now because the belt's first contact may already have raised the count.
  const int savesBefore = rig.saves;
  rig.connect(id, "Bike [" + id + "]", true);
  ASSERT_TRUE(rig.filled(2, TSlotKind::trainer));
  ASSERT_FALSE(asked.empty());
  // Only the first request has its save count checked. Further requests may follow for the power
  // slot after more saves, so the loop below checks just their rider.
  EXPECT_EQ(asked.front(), std::make_pair(2, savesBefore + 1));
  for (const auto& [rider, saves] : asked) EXPECT_EQ(rider, 2);
}

TEST(SlotConnector, AHandOverDuringARunKeepsItsFirstContact) {
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD80000000001, "Bike"));
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xD80000000002, "Belt"));
  const QString beltId = belt->identifier();
  rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::trainer).nameLabel, bike->identifier());
  rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::bpm).nameLabel, beltId);
  bool handedOver = false;
  rig.connector.hooks.handOverDone = [&] {
    // exchange returns the old value: false on the first call, which hands the belt over, and true
    // on later ones, which return. Without it a later run would queue the belt again.
    if (std::exchange(handedOver, true)) return;
    rig.connector.handOver(beltId, "Belt [" + beltId + "]", true);
  };
  rig.connect(bike->identifier(), "Bike [" + bike->identifier() + "]", true);
  ASSERT_TRUE(rig.filled(1, TSlotKind::trainer));
  ASSERT_TRUE(rig.connector.addNewDevice);  // waiting for the next run
  // The second run is started by hand and works on its own thread, so the slot is read only after
  // the running flag has fallen. The belt's box was never ticked; a filled slot shows that the
  // first-contact flag outlived the first run.
  ASSERT_TRUE(rig.connector.processBLEInitialisation());
  ASSERT_TRUE(TMainThread::waitFor([&] { return !rig.connector.inProcessBLEInitialisation; },
                                   std::chrono::seconds(60)));
  EXPECT_TRUE(rig.filled(1, TSlotKind::bpm));
}

TEST(SlotConnector, AFailingConnectClearsOnlyItsOwnSlot) {
  TLogCapture log;
  TConnectRig rig;
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xD50000000001, "Belt"));
  rig.wants(1, TSlotKind::bpm, belt->identifier());
  rig.connect(belt->identifier(), "Belt");
  ASSERT_TRUE(rig.filled(1, TSlotKind::bpm));
  // A device the backend never found: its slot is emptied, the belt stays.
  rig.wants(1, TSlotKind::rpm, "D5000000FFFF");
  rig.connect("D5000000FFFF", "Ghost");
  EXPECT_FALSE(rig.filled(1, TSlotKind::rpm));
  EXPECT_TRUE(rig.filled(1, TSlotKind::bpm));
  EXPECT_EQ(rig.labels.getCurrentText(TDeviceSlots::controls(1, TSlotKind::rpm).statusLabel), "Can´t connect");
  EXPECT_FALSE(log.starting("Can´t connect to (10) Ghost: ").isEmpty());
  // A failed run has to lower both flags as well. If the first stayed up, processBLEInitialisation
  // would refuse every later start; if the second did, waitForProcessNewDevice would use up its
  // full ten seconds.
  EXPECT_FALSE(rig.connector.inProcessBLEInitialisation);
  EXPECT_FALSE(rig.searchState->processNewDeviceRunning);
}

TEST(SlotConnector, OneConnectionThreadAtATime) {
  TConnectRig rig;
  // Work has to be waiting here, as processBLEInitialisation also returns false when there is
  // nothing to do. With a device handed over, the refusal can only come from the running flag.
  rig.connector.handOver("D60000000001", "Bike", false);
  rig.connector.inProcessBLEInitialisation = true;  // a run is going on
  EXPECT_FALSE(rig.connector.processBLEInitialisation());
  EXPECT_TRUE(rig.connector.addNewDevice);  // left for the next start
  rig.connector.inProcessBLEInitialisation = false;
}

TEST(SlotConnector, TheWaitForAFoundDeviceEndsAfterTenSeconds) {
  TLogCapture log;
  TConnectRig rig;
  // No run exists that could lower this flag, so the wait can only end at its own limit.
  rig.searchState->processNewDeviceRunning = true;
  const qint64 start = rig.clock.nowMs();
  rig.connector.waitForProcessNewDevice("btConnectionsClearAllClick");
  // The wait itself moves the rig's clock, since the test never advances it: ten log lines over
  // 10000 ms make one step per second.
  EXPECT_EQ(rig.clock.nowMs() - start, 10000);
  EXPECT_EQ(log.count("Wait with btConnectionsClearAllClick until processNewDevice has stopped"), 10);
  // Without a running connect it returns at once.
  rig.searchState->processNewDeviceRunning = false;
  rig.connector.waitForProcessNewDevice("btConnectionsClearAllClick");
  // Still 10000 ms since the start, so the second call added no step at all.
  EXPECT_EQ(rig.clock.nowMs() - start, 10000);
}

TEST(SlotConnector, TheTrainerGetsTheRidesTargetAgainAfterAReconnect) {
  struct Case {
    const char* what;
    bool running, forceSim;
    QByteArray last;  // the last control point command
  };
  // Takes ints because the commands contain zero bytes, at which a plain C string would end, and
  // values above 127: 180 becomes the byte 0xB4. The watts follow the 0x05 with the low byte
  // first, so 180 W is 05 B4 00.
  const auto bytes = [](std::initializer_list<int> b) {
    QByteArray r;
    for (int v : b) r += char(v);
    return r;
  };
  const Case cases[] = {
      {"idle: 0 W", false, false, bytes({0x05, 0, 0})},
      {"running: the lap's target", true, false, bytes({0x05, 180, 0})},
      // Wind 0, grade 0.00 %, the rolling and wind resistance of the bike.
      {"running, forced SIM: a flat grade", true, true, bytes({0x11, 0, 0, 0, 0, 0x28, 0x34})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TConnectRig rig;
    // Commands are only queued by the run; without the service thread nothing would reach the
    // bike's log.
    rig.service.startWork();
    TRideFixture ride;
    // The ride is started before the connect, because the run looks at its state when it chooses
    // the target to send.
    if (c.running) ride.session->start(0, false);
    rig.connector.hooks.training = [&](int rider) { return rider == 1 ? ride.training : nullptr; };
    // The hook gives 180 W in all three cases. The idle case must still send 0 W and the forced
    // SIM case a grade, so the ride's state and the mode come before the lap's target.
    rig.connector.hooks.lapTargetWatt = [](int) { return 180; };
    rig.connector.hooks.forceSimMode = [&](int) { return c.forceSim; };
    QList<std::pair<double, double>> grades;
    rig.connector.hooks.setSpeedCalculatorGrade = [&](double height, double grade) { grades << std::pair{height, grade}; };
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD70000000001, "Bike"));
    const QString id = bike->identifier();
    rig.wants(1, TSlotKind::trainer, id);
    // A name in the power slot keeps the trainer from filling it as well, so the trainer slot
    // alone is under test.
    rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel, "other");
    rig.connect(id, "Bike [" + id + "]");
    // Every command was queued by the run; the log is read once they are sent
    // and the service thread is gone.
    ASSERT_TRUE(TMainThread::waitFor([&] { return rig.service.list().count() == 0; }, std::chrono::seconds(30)));
    rig.service.stop();
    const QList<QByteArray> sent = bike->controlPointLog();
    // Asking for control, the start and the target make three commands; stopping here on fewer
    // also protects the indexing below.
    ASSERT_GE(sent.size(), 3);
    EXPECT_TRUE(sent.contains(c.last));
    // Control is asked first, then the trainer starts.
    EXPECT_EQ(quint8(sent[0][0]), 0x00);
    EXPECT_EQ(quint8(sent[1][0]), 0x07);
    // The speed models start on the flat at sea level again.
    EXPECT_EQ(grades, (QList<std::pair<double, double>>{{0.0, 0.0}}));
    if (c.forceSim) {
      EXPECT_TRUE(ride.training->forceSimMode);
      EXPECT_EQ(rig.grid1.wattInfo(), QString("Ʌ 0%"));
      EXPECT_EQ(rig.grid1.riderHeader(), "SIM");
    }
  }
}

TEST(SlotConnector, ATrainerWithoutATargetIsKeptAliveOnceAMinuteByTheThreadAlone) {
  TConnectRig rig;
  rig.service.startWork();
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD80000000001, "Bike"));
  const QString id = bike->identifier();
  rig.wants(1, TSlotKind::trainer, id);
  rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel, "other");
  rig.connect(id, "Bike [" + id + "]");
  // Waits for the queue to empty first, or commands still waiting would be missing from the count.
  // It uses EXPECT because ASSERT returns without a value and does not compile in a lambda that
  // returns one.
  const auto sentCount = [&] {
    EXPECT_TRUE(TMainThread::waitFor([&] { return rig.service.list().count() == 0; }, std::chrono::seconds(30)));
    return bike->controlPointLog().size();
  };
  // The re-send left it at 0 W: the run's end started its keep-alive clock.
  const qsizetype afterConnect = sentCount();
  EXPECT_FALSE(rig.connector.keepAliveDue());
  // With no device handed over and no keep-alive due there is no work, so no run starts and the
  // result is false.
  EXPECT_FALSE(rig.connector.processBLEInitialisation());
  // One millisecond more than a minute on the rig's clock, so no real time passes.
  rig.clock.advance(60001);
  ASSERT_TRUE(rig.connector.keepAliveDue());
  // A run for the keep-alive alone repeats the 0 W target once.
  ASSERT_TRUE(rig.connector.processBLEInitialisation());
  ASSERT_TRUE(TMainThread::waitFor([&] { return !rig.connector.inProcessBLEInitialisation; }, std::chrono::seconds(30)));
  const qsizetype afterKeepAlive = sentCount();
  // Exactly one more command: the keep-alive run repeats the target only and does not ask for
  // control or start the trainer again.
  ASSERT_EQ(afterKeepAlive, afterConnect + 1);
  // The length is given because the command holds zero bytes; without it the array would end after
  // 0x05 and the comparison would fail.
  EXPECT_EQ(bike->controlPointLog().last(), QByteArray("\x05\x00\x00", 3));
  EXPECT_FALSE(rig.connector.keepAliveDue());
  // A trainer with a target is the ride clock's to keep alive.
  {
    // The lock keeps the trainer in its slot while its target is changed, and the block releases
    // it before the connector is called again.
    const auto lock = rig.deviceSlots.readLock();
    rig.deviceSlots.deviceAs<TBluetoothLETrainer>(1, TSlotKind::trainer)->currentWatt = 150;
  }
  rig.clock.advance(60001);
  EXPECT_FALSE(rig.connector.keepAliveDue());
  EXPECT_FALSE(rig.connector.processBLEInitialisation());
  // More than another minute has passed and the count is unchanged, so a target of 150 W takes the
  // trainer out of this keep-alive altogether.
  EXPECT_EQ(sentCount(), afterKeepAlive);
  rig.service.stop();
}

TEST(SlotConnector, TheRowOfTheDisplayWorkerStartsTheKeepAliveRun) {
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD80000000002, "Bike"));
  const QString id = bike->identifier();
  rig.wants(1, TSlotKind::trainer, id);
  rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel, "other");
  rig.connect(id, "Bike [" + id + "]");
  TSlotWorkerRows rows(rig.deviceSlots, rig.labels, rig.checkBoxes, rig.requests);
  // Set before the rows are registered and the worker runs, as the keep-alive row starts its run
  // through this connector.
  rows.connector = &rig.connector;
  TRiderDisplayWorker worker{[&] { return rig.clock.nowMs(); }};
  rows.registerRows(worker);
  rig.clock.advance(60001);
  // One pass of the worker is enough to start the run, which then goes on in its own thread.
  worker.riderDisplayTimer();
  ASSERT_TRUE(TMainThread::waitFor([&] { return !rig.connector.inProcessBLEInitialisation; }, std::chrono::seconds(30)));
  // This is the real check. The wait above would also end at once if no run had started, but the
  // keep-alive would then still be due.
  EXPECT_FALSE(rig.connector.keepAliveDue());
}

TEST(SlotConnector, AWahooTrainerAndItsPowerMeterShareOneLink) {
  struct Case {
    const char* what;
    bool wahoo;
  };
  for (const Case& c : {Case{"Wahoo: the power object rides on the trainer's link", true},
                        Case{"FTMS: a connection of its own, to a device no longer found", false}}) {
    SCOPED_TRACE(c.what);
    TConnectRig rig;
    std::unique_ptr<TSimPeripheral> peripheral;
    if (c.wahoo)
      peripheral = std::make_unique<TSimVendorTrainer>(0xD90000000001, "Kickr", TSimVendorTrainer::TDialect::wahoo);
    else
      peripheral = std::make_unique<TSimFtmsTrainer>(0xD90000000001, "Bike");
    const QString id = rig.add(std::move(peripheral))->identifier();
    // Only the Wahoo case enters the trainer as a known device beforehand; its flag makes the
    // connect choose the WAHOO provider, while the FTMS bike ends up with STANDARD. The lock ends
    // with this block, before the connect.
    if (c.wahoo) {
      auto lock = rig.deviceList.lock();
      rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::TRAINER, "Kickr [" + id + "]", id))
          ->hasTrainerServiceWahoo = true;
    }
    const TSlotControls power = TDeviceSlots::controls(1, TSlotKind::power);
    rig.wants(1, TSlotKind::trainer, id);
    // Keeps the power slot empty during the first connect, so its object can only come from the
    // second one.
    rig.labels.addNewElement(power.nameLabel, "other");
    rig.connect(id, "Kickr [" + id + "]");
    // Later the power slot wants the device, which the scans lost meanwhile.
    rig.manager->init();
    // Unticking the trainer leaves the power slot as the only one to connect in the second run;
    // the trainer's object from the first run stays and is compared below.
    rig.checkBoxes.addNewElementUnchecked(TDeviceSlots::controls(1, TSlotKind::trainer).checkBox);
    rig.wants(1, TSlotKind::power, id);
    rig.connect(id, "Kickr [" + id + "]");
    const auto lock = rig.deviceSlots.readLock();
    const TMyBluetoothLE* trainer = rig.deviceSlots.device(1, TSlotKind::trainer);
    const TMyBluetoothLE* meter = rig.deviceSlots.device(1, TSlotKind::power);
    ASSERT_NE(trainer, nullptr);
    EXPECT_EQ(trainer->provider, c.wahoo ? TProvider::WAHOO : TProvider::STANDARD);
    // With the found devices gone a connection of its own cannot be made, so the FTMS slot stays
    // empty. The Wahoo power object needs none, because it uses the link the trainer already has.
    EXPECT_EQ(meter != nullptr, c.wahoo);
    if (meter) {
      EXPECT_TRUE(meter->isSameDevice(trainer));
      EXPECT_TRUE(meter->finishedInitialisation);
      // Unlike an FTMS trainer that fills an empty power slot, here the slot holds a power object
      // of its own, so it is not marked as served by the trainer.
      EXPECT_FALSE(rig.deviceSlots.slot(1, TSlotKind::power).servedByTrainer);
    }
  }
}

TEST(SlotConnector, ATrainerDeliversTheHeartRateOnlyWhenItsBeltIsReadOverFtms) {
  struct Case {
    const char* what;
    bool beltOverFtms;
    QString bpmLabel;
    bool powerIsTheFtmsTrainer;
    bool trainerBpm;
  };
  const QString id = "DA0000000001";
  // Three things must hold together: the belt's entry is read over FTMS, its label is the
  // trainer's identifier, and the power entry is not read over FTMS. The first case meets all
  // three; each of the others breaks exactly one, the last with a label ending in 99 instead of
  // 01.
  const Case cases[] = {
      {"the belt is the trainer's FTMS heart rate", true, id, false, true},
      {"the trainer is also read as FTMS power meter", true, id, true, false},
      {"a belt of its own", false, id, false, false},
      {"another device's heart rate", true, "DA0000000099", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TConnectRig rig;
    rig.add(std::make_unique<TSimFtmsTrainer>(0xDA0000000001, "Bike"));
    {
      auto lock = rig.deviceList.lock();
      rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::TRAINER, "Bike [" + id + "]", id))
          ->hasTrainerServiceStandard = true;
      rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::HEARTBEAT, c.bpmLabel, c.bpmLabel))
          ->useFitnessMachine = c.beltOverFtms;
      // The power entry exists in every case and only its flag changes, so the flag and the name
      // label below make the difference, not a missing entry.
      rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::POWER, id, id))->useFitnessMachine =
          c.powerIsTheFtmsTrainer;
    }
    rig.wants(1, TSlotKind::trainer, id);
    rig.wants(1, TSlotKind::bpm, c.bpmLabel);
    if (c.powerIsTheFtmsTrainer)
      rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel, id);
    rig.connect(id, "Bike [" + id + "]");
    const auto lock = rig.deviceSlots.readLock();
    auto* trainer = rig.deviceSlots.deviceAs<TBluetoothLETrainer>(1, TSlotKind::trainer);
    ASSERT_NE(trainer, nullptr);
    EXPECT_EQ(trainer->useFTMSBPM.load(), c.trainerBpm);
  }
}

TEST(SlotConnector, ATrainerRidesWithItsRidersWeightFromItsSetUpOn) {
  TConnectRig rig;
  rig.service.startWork();
  // Both riders are set before any trainer exists, so the connector has to keep the values until
  // the set-up. They differ in weight and sport, so a mix-up of the riders would show.
  rig.connector.setTrainerRider(1, {825, "Run"});
  rig.connector.setTrainerRider(2, {640, "Road"});
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xDB0000000001, "Bike"));
  const QString id = bike->identifier();
  rig.wants(1, TSlotKind::trainer, id);
  rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel, "other");
  rig.connect(id, "Bike [" + id + "]");
  // Looks the trainer up anew on each call instead of keeping a pointer; the caller must hold the
  // read lock while using the result.
  const auto trainer = [&rig] { return rig.deviceSlots.deviceAs<TBluetoothLETrainer>(1, TSlotKind::trainer); };
  {
    const auto lock = rig.deviceSlots.readLock();
    ASSERT_NE(trainer(), nullptr);
    EXPECT_EQ(trainer()->riderWeight.load(), 825);
    EXPECT_EQ(trainer()->sportType, "Run");
  }
  // A weight saved later reaches the trainer at once; the other rider's
  // does not.
  rig.connector.setTrainerRider(1, {790, "Run"});
  rig.connector.setTrainerRider(2, {700, "Road"});
  {
    const auto lock = rig.deviceSlots.readLock();
    EXPECT_EQ(trainer()->riderWeight.load(), 790);
  }
  // Lets the queued commands go out before the service thread is stopped and the rig is torn down.
  ASSERT_TRUE(TMainThread::waitFor([&] { return rig.service.list().count() == 0; }, std::chrono::seconds(30)));
  rig.service.stop();
}

TEST(SlotConnector, ABeltReadOverFtmsGetsNoObjectAndAnEmptyStatus) {
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xDB0000000001, "Bike"));
  const QString id = bike->identifier();
  {
    auto lock = rig.deviceList.lock();
    rig.deviceList.add(std::make_unique<TDevice>(TDeviceType::HEARTBEAT, id, id))->useFitnessMachine = true;
  }
  const TSlotControls bpm = TDeviceSlots::controls(1, TSlotKind::bpm);
  rig.wants(1, TSlotKind::bpm, id);
  // Gives the label a text first. A label that was never written also reads as empty, so without
  // this the last check would pass even if the connect left the status alone.
  rig.labels.addNewElement(bpm.statusLabel, "not connected");
  rig.connect(id, "Bike [" + id + "]");
  EXPECT_FALSE(rig.filled(1, TSlotKind::bpm));
  EXPECT_EQ(rig.labels.getCurrentText(bpm.statusLabel), "");
}

TEST(SlotConnector, TheWrongDeviceHintNamesTheDeviceAndRepeatsAWahooSearch) {
  struct Case {
    const char* what;
    bool finished, cancelled, wahoo;
    QString hint;
    bool repeat;
  };
  // The finished and cancelled cases have the Wahoo flag set on purpose: either state alone must
  // silence the hint and the repeated search, even where an unfinished Wahoo trainer would cause
  // both.
  const Case cases[] = {
      {"unfinished", false, false, false,
       "Please remove this device from power supply for a short time, plug it and try it again: Sensor "
       "[DC0000000001]",
       false},
      {"unfinished, found as a Wahoo trainer", false, false, true,
       "I recognized the wrong ble-device as Wahoo-Trainer (Sensor [DC0000000001]). Please process searching.", true},
      {"finished", true, false, true, "", false},
      {"cancelled by hand", false, true, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TConnectRig rig;
    QStringList progress;
    rig.connector.hooks.addConnectionsProgress = [&](int, const QString& text) { progress << text; };
    auto* sensor = rig.add(std::make_unique<TSimCscSensor>(0xDC0000000001, "Sensor"));
    // Built directly and never put into a slot, since the hint only needs the object and its
    // state. It is declared after the rig and so destroyed before the manager it points to.
    TBluetoothLERPM device(rig.manager.get(), sensor->identifier(), QString(), nullptr, TProvider::STANDARD);
    device.finishedInitialisation = c.finished;
    rig.manager->cancelledManual = c.cancelled;
    EXPECT_EQ(rig.connector.getWrongDeviceHint(device, c.wahoo), c.hint);
    EXPECT_EQ(rig.searchState->repeatSearchWahooTrainer.load(), c.repeat);
    // Only the hint that asks for a new search also goes to the progress display; the advice to
    // unplug the device is just returned.
    EXPECT_EQ(progress, c.repeat ? QStringList{c.hint} : QStringList{});
  }
}
