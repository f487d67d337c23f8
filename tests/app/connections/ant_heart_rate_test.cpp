// ANT+ heart rate on a simulated stick and the manual clock: new monitors at
// the end of a search period, the readings in the grid and the slot's status,
// silence after 31 s, the receiver reset at most once a minute, and a stick
// that cannot be opened.

#include "reconnect_rig.h"

#include <gtest/gtest.h>

namespace {

struct TAntRig : TReconnectRig {
  TAntPlusConnector& connector() { return *controller->antConnector(); }
  // One beat of the monitor in slot, read by one poll round.
  void beat(int slot, quint8 bpm) {
    antReceiver.beat(slot, bpm);
    connector().pollRound();
  }
  TRiderGridCell heartRate(int rider) { return (rider == 1 ? grid1 : grid2).get(TRiderGrid::heartRate, TRiderGrid::current); }
  // Rider's slot stores the monitor; the receiver is started and matches it.
  int stored(int rider, quint16 number) {
    const int slot = antReceiver.addMonitor(number);
    store(rider, TSlotKind::bpm, "ANT+ " + QString::number(number));
    reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
    connector().pollRound();
    return slot;
  }
};

}  // namespace

TEST(AntHeartRate, ANewMonitorIsStoredBesideAKnownLongerNumberAndGoesToTheSearchingSlot) {
  auto rigOwner = std::make_unique<TAntRig>();
  TAntRig& rig = *rigOwner;
  rig.known(TDeviceType::HEARTBEAT, "ANT+ 123");
  rig.antReceiver.addMonitor(123);
  rig.antReceiver.addMonitor(12);
  rig.boxes.addNewElement("cbConnectionsRider1");
  rig.reconnect().enableReconnectRemoveButtons();
  // The heart-rate slot's search for ANT+ (the selector's choice 11).
  rig.reconnect().modalResultGiven = 11;
  rig.reconnect().btConnectionsBPM1ReconnectClick("btConnectionsBPM1Reconnect");
  ASSERT_TRUE(rig.state().antPlusSearchActivated);
  ASSERT_TRUE(rig.connector().isRunning());
  rig.connector().pollRound();
  rig.endPeriod();
  EXPECT_TRUE(rig.logged("ANT+ 123 known yet"));
  {
    auto lock = rig.devices.lock();
    EXPECT_EQ(rig.devices.getDeviceCount(TDeviceType::HEARTBEAT), 2);
    const TDevice* d = rig.devices.getDevice(TDeviceType::HEARTBEAT, "ANT+ 12", true);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isAntPlus);
  }
  EXPECT_EQ(rig.text("lConnectionsBPM1"), "ANT+ 12");
  EXPECT_EQ(rig.connector().hrmRider1ID(), "ANT+ 12");
  // The slot's button ended the search; the slot now names a device.
  EXPECT_FALSE(rig.state().antPlusSearchActivated);
  EXPECT_EQ(rig.core().buttons.tag("btConnectionsBPM1Reconnect"), "Reconnect");
}

TEST(AntHeartRate, ReadingsShowTheHeartRateAndItsShareOfTheMaximum) {
  struct Row {
    int maxBPM;
    const char* text;
  };
  for (const Row row : {Row{190, "142-75٪"}, Row{0, "142"}, Row{-1, "142"}}) {
    SCOPED_TRACE(row.maxBPM);
    auto rigOwner = std::make_unique<TAntRig>();
    TAntRig& rig = *rigOwner;
    rig.controller->sensors().rider(2).maxBPM = row.maxBPM;
    const int slot = rig.stored(2, 4711);
    EXPECT_TRUE(rig.connector().searchHRM2());
    rig.beat(slot, 142);
    rig.ant().processANTHRM();
    EXPECT_EQ(rig.heartRate(2).textX, QString::fromUtf8(row.text));
    EXPECT_EQ(rig.heartRate(2).value, 142);
    // The first reading ends the search and shows "connected".
    EXPECT_FALSE(rig.connector().searchHRM2());
    EXPECT_EQ(rig.status(2, TSlotKind::bpm), "connected");
    EXPECT_TRUE(rig.logged("Found ANT+ HRM2"));
    // The same beat again (-2) changes nothing.
    rig.grid2.set(TRiderGrid::heartRate, TRiderGrid::current, TRiderGridCell("x", TRiderGrid::kWhite));
    rig.connector().pollRound();
    rig.ant().processANTHRM();
    EXPECT_EQ(rig.heartRate(2).textX, "x");
  }
}

TEST(AntHeartRate, ASilentMonitorTurnsDisconnectedAfter31SecondsAndResetsAtMostOnceAMinute) {
  auto rigOwner = std::make_unique<TAntRig>();
  TAntRig& rig = *rigOwner;
  const int slot = rig.stored(1, 4711);
  rig.beat(slot, 130);
  rig.ant().processANTHRM();
  ASSERT_EQ(rig.status(1, TSlotKind::bpm), "connected");
  const int resets = rig.antReceiver.resetCount();
  rig.clock.advance(30000);
  rig.connector().pollRound();
  rig.ant().processANTHRM();
  EXPECT_EQ(rig.heartRate(1).textX, "130");
  EXPECT_EQ(rig.status(1, TSlotKind::bpm), "connected");
  rig.clock.advance(1000);
  rig.ant().processANTHRM();
  EXPECT_EQ(rig.heartRate(1).textX, "?");
  EXPECT_EQ(rig.heartRate(1).color, qint64(TRiderGrid::kLightGray));
  EXPECT_EQ(rig.status(1, TSlotKind::bpm), "disconnected");
  // The receiver started 31 s ago: no reset yet; then one, and none again
  // within the next minute.
  EXPECT_EQ(rig.antReceiver.resetCount(), resets);
  rig.clock.advance(30000);
  rig.ant().processANTHRM();
  EXPECT_EQ(rig.antReceiver.resetCount(), resets + 1);
  EXPECT_TRUE(rig.logged("Last HRM-Info " + QDateTime::fromMSecsSinceEpoch(rig.clock.nowMs() - 61000).toString("hh:mm:ss") +
                         " -> startOrResetAntPlus (1b)"));
  rig.clock.advance(59000);
  rig.ant().processANTHRM();
  EXPECT_EQ(rig.antReceiver.resetCount(), resets + 1);
  // A beat after the reset: "connected" again.
  rig.clock.advance(2000);
  rig.connector().pollRound();
  rig.beat(slot, 128);
  rig.ant().processANTHRM();
  EXPECT_EQ(rig.status(1, TSlotKind::bpm), "connected");
  EXPECT_EQ(rig.heartRate(1).textX, "128");
}

TEST(AntHeartRate, AStickThatCannotBeOpenedIsReported) {
  auto rigOwner = std::make_unique<TAntRig>();
  TAntRig& rig = *rigOwner;
  rig.antReceiver.setFailing(true);
  rig.store(1, TSlotKind::bpm, "ANT+ 4711");
  rig.store(2, TSlotKind::bpm, "ANT+ 815", false);
  rig.ant().startOrResetAntPlus();
  EXPECT_FALSE(rig.connector().isRunning());
  EXPECT_EQ(rig.text("lConnectionsStatus"),
            "Connection to ANT+ not successful. Is the ANT+ USB-stick installed?");
  const auto status = rig.labels.pending("lConnectionsBPM1Status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "Check USB ANT+ Stick");
  EXPECT_EQ(status->color, 0xFFA95DE4u);
  // An unticked slot is left alone.
  EXPECT_FALSE(rig.labels.pending("lConnectionsBPM2Status"));
}
