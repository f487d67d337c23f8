// Found devices connected to their slots on the simulated backend: the
// order the slots are offered in, both riders' slots, the trainer's and the
// power meter's cross-connects, a failing connect, the re-send after a
// trainer reconnect, one thread at a time and the bounded wait.

#include "connect_rig.h"
#include "ride_session_support.h"

#include <gtest/gtest.h>

namespace {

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
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::trainer,
                           TSlotKind::power})
      rig.wants(rider, kind, id);
  rig.connect(id, "Bike [" + id + "]");
  const QStringList lines = log.lines();
  const char* order[] = {"new BPM1 Device",     "new BPM2 Device",     "new RPM1 Device",
                         "new RPM2 Device",     "new RPM1II Device",   "new RPM2II Device",
                         "new Trainer1 Device", "new Trainer2 Device"};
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
  rig.checkBoxes.addNewElementUnchecked("cbConnectionsRider2");
  rig.connect(id, "Belt [" + id + "]");
  EXPECT_TRUE(rig.filled(1, TSlotKind::bpm));
  EXPECT_FALSE(rig.filled(2, TSlotKind::bpm));
  EXPECT_EQ(rig.saves, 0);  // a stored device is counted, not saved
  // A device the user chose goes in regardless and is saved.
  rig.connect(id, "Belt [" + id + "]", true);
  EXPECT_TRUE(rig.filled(2, TSlotKind::bpm));
  EXPECT_EQ(rig.saves, 2);
  EXPECT_TRUE(rig.checkBoxes.getCurrentState(TDeviceSlots::controls(2, TSlotKind::bpm).checkBox));
}

TEST(SlotConnector, ATrainerThatReadsPowerFillsTheEmptyPowerSlot) {
  TConnectRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD30000000001, "Bike"));
  const QString id = bike->identifier();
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
  EXPECT_FALSE(rig.connector.inProcessBLEInitialisation);
  EXPECT_FALSE(rig.searchState->processNewDeviceRunning);
}

TEST(SlotConnector, OneConnectionThreadAtATime) {
  TConnectRig rig;
  rig.connector.handOver("D60000000001", "Bike", false);
  rig.connector.inProcessBLEInitialisation = true;  // a run is going on
  EXPECT_FALSE(rig.connector.processBLEInitialisation());
  EXPECT_TRUE(rig.connector.addNewDevice);  // left for the next start
  rig.connector.inProcessBLEInitialisation = false;
}

TEST(SlotConnector, TheWaitForAFoundDeviceEndsAfterTenSeconds) {
  TLogCapture log;
  TConnectRig rig;
  rig.searchState->processNewDeviceRunning = true;
  const qint64 start = rig.clock.nowMs();
  rig.connector.waitForProcessNewDevice("btConnectionsClearAllClick");
  EXPECT_EQ(rig.clock.nowMs() - start, 10000);
  EXPECT_EQ(log.count("Wait with btConnectionsClearAllClick until processNewDevice has stopped"), 10);
  // Without a running connect it returns at once.
  rig.searchState->processNewDeviceRunning = false;
  rig.connector.waitForProcessNewDevice("btConnectionsClearAllClick");
  EXPECT_EQ(rig.clock.nowMs() - start, 10000);
}

TEST(SlotConnector, TheTrainerGetsTheRidesTargetAgainAfterAReconnect) {
  struct Case {
    const char* what;
    bool running, forceSim;
    QByteArray last;  // the last control point command
  };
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
    rig.service.startWork();
    TRideFixture ride;
    if (c.running) ride.session->start(0, false);
    rig.connector.hooks.training = [&](int rider) { return rider == 1 ? ride.training : nullptr; };
    rig.connector.hooks.lapTargetWatt = [](int) { return 180; };
    rig.connector.hooks.forceSimMode = [&](int) { return c.forceSim; };
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xD70000000001, "Bike"));
    const QString id = bike->identifier();
    rig.wants(1, TSlotKind::trainer, id);
    rig.labels.addNewElement(TDeviceSlots::controls(1, TSlotKind::power).nameLabel, "other");
    rig.connect(id, "Bike [" + id + "]");
    // Every command was queued by the run; the log is read once they are sent
    // and the service thread is gone.
    ASSERT_TRUE(TMainThread::waitFor([&] { return rig.service.list().count() == 0; }, std::chrono::seconds(30)));
    rig.service.stop();
    const QList<QByteArray> sent = bike->controlPointLog();
    ASSERT_GE(sent.size(), 3);
    EXPECT_TRUE(sent.contains(c.last));
    // Control is asked first, then the trainer starts.
    EXPECT_EQ(quint8(sent[0][0]), 0x00);
    EXPECT_EQ(quint8(sent[1][0]), 0x07);
    if (c.forceSim) {
      EXPECT_TRUE(ride.training->forceSimMode);
      EXPECT_EQ(rig.grid1.wattInfo(), QString("Ʌ 0%"));
      EXPECT_EQ(rig.grid1.riderHeader(), "SIM");
    }
  }
}
