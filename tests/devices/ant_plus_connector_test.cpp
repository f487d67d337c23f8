// The ANT+ heart-rate connector on the simulated receiver with a manual
// clock: per-rider heart rates, the 10-s and 60-s ageing, more monitors than
// slots, ID matching, switching riders, failures and the poll thread's stop.
#include "devices/ant_plus_connector.h"

#include "ble_fakes.h"
#include "devices/driver_clock.h"
#include "../platform/ant/fake_ant_stick.h"
#include "platform/ant/ant_stick_receiver.h"
#include "platform/ant/sim_ant_receiver.h"

#include <gtest/gtest.h>

namespace {

// Made up for the tests; not the ANT+ network key.
const TAntNetworkKey kTestKey{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

class AntPlusConnectorTest : public testing::Test {
protected:
  // Starts the receiver without the poll thread; tests poll by hand.
  void start() { ASSERT_TRUE(connector.initAntPlusConnector()); }
  void poll(qint64 afterMs = 1000) {
    clock.advance(afterMs);
    connector.pollRound();
  }

  TLogCapture log;
  TManualBleClock clock;
  TSimAntReceiver sim{kTestKey};
  TAntPlusConnector connector{sim, clock};
};

TEST_F(AntPlusConnectorTest, SimulatedBeltsGivePerRiderHeartRates) {
  const int belt1 = sim.addMonitor(31337);
  const int belt2 = sim.addMonitor(2002);
  connector.setHRMRider1ID("HRM 31337");
  connector.setHRMRider2ID("ANT+ 2002 (strap)");
  start();
  sim.beat(belt1, 120);
  sim.beat(belt2, 95);
  poll();
  EXPECT_EQ(connector.hrmRider1Index(), belt1);
  EXPECT_EQ(connector.hrmRider2Index(), belt2);
  EXPECT_TRUE(log.has("Matched"));
  EXPECT_EQ(connector.getHRMRider1(), 120);
  EXPECT_EQ(connector.getHRMRider2(), 95);
  EXPECT_EQ(connector.getHRMRiderLastBeat1(), TDriverClock::dateOf(clock.nowMs()));
  // Asked again before the next beat: no new value.
  EXPECT_EQ(connector.getHRMRider1(), -2);
  sim.beat(belt1, 122);
  poll();
  EXPECT_EQ(connector.getHRMRider1(), 122);
  EXPECT_EQ(connector.getHRMRider2(), -2);
}

TEST_F(AntPlusConnectorTest, ValueAgesToZeroAfterTenSecondsAndDisconnectsAfterSixty) {
  const int belt = sim.addMonitor(555);
  connector.setHRMRider1ID("555");
  start();
  sim.beat(belt, 140);
  poll();
  ASSERT_EQ(connector.getHRMRider1(), 140);
  // Seconds after the last beat at which the belt is polled again, with the
  // value and connected state expected then.
  struct Step {
    qint64 atSeconds;
    int value;
    bool connected;
  };
  const Step steps[] = {{9, 140, true}, {10, 140, true}, {11, 0, true},
                        {59, 0, true},  {60, 0, false},  {90, 0, false}};
  const qint64 beatMs = clock.nowMs();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.atSeconds);
    clock.set(beatMs + s.atSeconds * 1000 + 500);
    connector.pollRound();
    EXPECT_EQ(connector.hrmValue(belt), s.value);
    EXPECT_EQ(connector.isHRMRider1Connected(), s.connected);
    EXPECT_EQ(connector.getHRMRider1(), -2);  // still no new beat
  }
  sim.beat(belt, 130);
  poll();
  EXPECT_TRUE(connector.isHRMRider1Connected());
  EXPECT_EQ(connector.getHRMRider1(), 130);
}

TEST_F(AntPlusConnectorTest, ReadsAtMostEightOfMoreMonitors) {
  for (int i = 0; i < 10; ++i) sim.beat(sim.addMonitor(quint16(100 + i)), quint8(60 + i));
  connector.setHRMRider1ID("HRM 109");  // tenth monitor: beyond the slots read
  connector.setHRMRider2ID("HRM 107");  // eighth monitor: the last slot read
  start();
  poll();
  EXPECT_EQ(connector.hrmCount(), 10);
  for (int i = 0; i < TAntPlusConnector::kSlots; ++i) {
    EXPECT_EQ(connector.hrmID(i), 100 + i);
    EXPECT_EQ(connector.hrmValue(i), 60 + i);
  }
  EXPECT_EQ(connector.hrmRider1Index(), -1);
  EXPECT_EQ(connector.getHRMRider1(), -1);
  EXPECT_EQ(connector.hrmRider2Index(), 7);
  EXPECT_EQ(connector.getHRMRider2(), 67);
}

TEST(AntPlusConnectorMatching, DeviceNumberMatchesAsWholeNumber) {
  struct Case {
    const char* id;
    quint16 number;
    bool matches;
  };
  const Case cases[] = {
      {"12345", 12345, true},     {"12345", 123, false},   {"12345", 234, false},
      {"12345", 45, false},       {"HRM 123 (ANT+)", 123, true},
      {"HRM0123", 123, true},     // leading zeros are no different number
      {"HRM 1234-5", 5, true},    {"HRM 1234-5", 34, false},
      {"", 0, false},             {"belt", 1, false},      {"0", 0, true},
      {"65535", 65535, true},     {"165535", 65535, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + std::to_string(c.number));
    EXPECT_EQ(TAntPlusConnector::idMatchesDeviceNumber(QString::fromLatin1(c.id), c.number),
              c.matches);
  }
}

TEST_F(AntPlusConnectorTest, SettingRiderIdsMatchesKnownSlots) {
  // Before any poll no slot is known: the ID is kept for the poll thread.
  EXPECT_FALSE(connector.setHRMRider1ID("HRM 77"));
  EXPECT_TRUE(connector.hasHRMRiderID());
  const int other = sim.addMonitor(12);
  const int belt = sim.addMonitor(77);
  start();
  sim.beat(other, 60);
  sim.beat(belt, 61);
  poll();
  EXPECT_EQ(connector.hrmRider1Index(), belt);  // matched by the poll
  // Both riders may share a slot; a failed match keeps the ID.
  EXPECT_TRUE(connector.setHRMRider2ID("77"));
  EXPECT_EQ(connector.hrmRider2Index(), belt);
  EXPECT_FALSE(connector.setHRMRider2ID("HRM 1277"));
  EXPECT_EQ(connector.hrmRider2Index(), -1);
  EXPECT_TRUE(connector.hasHRMRider2ID());
  // Clearing one ID keeps the flag while the other rider has one.
  EXPECT_TRUE(connector.setHRMRider2ID(""));
  EXPECT_TRUE(connector.hasHRMRiderID());
  EXPECT_TRUE(connector.setHRMRider1ID(""));
  EXPECT_FALSE(connector.hasHRMRiderID());
  EXPECT_EQ(connector.getHRMRider1(), -1);
  EXPECT_EQ(connector.getHRMRiderLastBeat1(), 0);
}

TEST_F(AntPlusConnectorTest, SwitchDevicesSwapsEverythingPerRider) {
  const int belt1 = sim.addMonitor(1001);
  const int belt2 = sim.addMonitor(2002);
  connector.setHRMRider1ID("1001");
  connector.setHRMRider2ID("2002");
  start();
  sim.beat(belt1, 101);
  sim.beat(belt2, 102);
  poll();
  ASSERT_EQ(connector.getHRMRider1(), 101);  // rider 1 has seen this beat
  connector.setSearchHRM1(true);
  connector.switchDevices();
  EXPECT_EQ(connector.hrmRider1ID(), "2002");
  EXPECT_EQ(connector.hrmRider2ID(), "1001");
  EXPECT_EQ(connector.hrmRider1Index(), belt2);
  EXPECT_EQ(connector.hrmRider2Index(), belt1);
  EXPECT_FALSE(connector.searchHRM1());
  EXPECT_TRUE(connector.searchHRM2());
  // The last returned beat count moved with the rider.
  EXPECT_EQ(connector.getHRMRider2(), -2);
  EXPECT_EQ(connector.getHRMRider1(), 102);
}

TEST_F(AntPlusConnectorTest, ReceiverFaultsAreLoggedAndKeepTheValues) {
  const int belt = sim.addMonitor(42);
  connector.setHRMRider1ID("42");
  start();
  sim.beat(belt, 88);
  poll();
  sim.setFailing(true);
  poll();
  EXPECT_TRUE(log.has("startAntPlusThread: simulated receiver fault"));
  EXPECT_EQ(connector.rqCount(), 2);
  EXPECT_EQ(connector.hrmValue(belt), 88);
  EXPECT_FALSE(connector.resetAntPlusConnector());
  EXPECT_TRUE(log.has("resetANTplusError: simulated receiver fault"));
  EXPECT_EQ(connector.hrmRider1Index(), belt);  // a failed reset changes nothing
}

TEST_F(AntPlusConnectorTest, FailedStartStartsNoThreadAndIsRetried) {
  sim.setFailing(true);
  EXPECT_FALSE(connector.startOrResetAntPlus());
  EXPECT_TRUE(log.has("initAntPlus-Error: simulated receiver fault"));
  sim.setFailing(false);
  sim.setInitResult(false);
  EXPECT_FALSE(connector.startOrResetAntPlus());
  EXPECT_TRUE(log.has("initANTplus not successful"));
  EXPECT_FALSE(connector.isInitialised());
  EXPECT_FALSE(connector.isRunning());
  EXPECT_FALSE(connector.closeAntPlusConnector());  // nothing to close
  EXPECT_EQ(sim.closeCount(), 0);
  sim.setInitResult(true);
  EXPECT_TRUE(connector.startOrResetAntPlus());
  EXPECT_TRUE(connector.isRunning());
  EXPECT_EQ(sim.initCount(), 3);
  EXPECT_TRUE(connector.closeAntPlusConnector());
}

TEST(AntPlusConnectorStart, WithoutNetworkKeyTheConnectorStaysOff) {
  TManualBleClock clock;
  TSimAntReceiver sim(std::nullopt);
  TAntPlusConnector connector(sim, clock);
  EXPECT_FALSE(connector.startOrResetAntPlus());
  EXPECT_FALSE(connector.isRunning());
  EXPECT_FALSE(connector.isInitialised());
}

TEST_F(AntPlusConnectorTest, ResetClearsMatchesThatThePollMakesAgain) {
  const int belt = sim.addMonitor(3003);
  connector.setHRMRider1ID("3003");
  start();
  sim.beat(belt, 90);
  poll();
  ASSERT_EQ(connector.hrmRider1Index(), belt);
  const TDateTime started = connector.lastInit();
  clock.advance(5000);
  EXPECT_TRUE(connector.startOrResetAntPlus());  // already started: a reset
  EXPECT_EQ(sim.resetCount(), 1);
  EXPECT_EQ(sim.initCount(), 1);
  EXPECT_FALSE(connector.isRunning());  // a reset starts no thread
  EXPECT_GT(connector.lastInit(), started);
  EXPECT_EQ(connector.hrmRider1Index(), -1);
  poll();
  EXPECT_EQ(connector.hrmRider1Index(), belt);
}

TEST_F(AntPlusConnectorTest, PollThreadRunsAndIsJoinedBeforeTheReceiverCloses) {
  const int belt = sim.addMonitor(808);
  sim.beat(belt, 75);
  connector.setHRMRider1ID("HRM 808");
  ASSERT_TRUE(connector.startOrResetAntPlus());
  ASSERT_TRUE(connector.waitForRounds(1, 10000));
  EXPECT_EQ(connector.hrmRider1Index(), belt);
  EXPECT_EQ(connector.getHRMRider1(), 75);

  EXPECT_TRUE(connector.closeAntPlusConnector());
  EXPECT_TRUE(log.has("closeAntPlusConnector true"));
  EXPECT_FALSE(connector.isStopped());  // set by the ended thread, then cleared with the values
  EXPECT_FALSE(connector.isRunning());
  EXPECT_FALSE(connector.isInitialised());
  EXPECT_EQ(connector.hrmCount(), 0);
  EXPECT_EQ(connector.hrmRider1Index(), -1);
  EXPECT_EQ(connector.hrmRider1ID(), "HRM 808");  // IDs survive a close
  EXPECT_EQ(sim.readsWhileStopped(), 0);

  // A start after the close starts the receiver and the thread again.
  ASSERT_TRUE(connector.startOrResetAntPlus());
  EXPECT_EQ(sim.initCount(), 2);
  const int done = connector.rqCount();
  EXPECT_TRUE(connector.waitForRounds(done + 1, 10000));
  EXPECT_EQ(connector.hrmRider1Index(), belt);
}

TEST(AntPlusConnectorOnStick, BeltHeardByTheStickReachesItsRider) {
  auto transport = std::make_unique<TFakeAntStick>();
  TFakeAntStick* stick = transport.get();
  TAntStickReceiver receiver(std::move(transport), kTestKey);
  TManualBleClock clock;
  TAntPlusConnector connector(receiver, clock);
  connector.setHRMRider2ID("HRM 4711");
  ASSERT_TRUE(connector.initAntPlusConnector());
  // The stick hears the belt: its first page opens a slot, the next carries
  // a beat.
  stick->hear(0, 4711);
  const auto page = [](int beatCount, int heartRate) {
    QByteArray data(9, '\0');
    data[7] = char(beatCount);
    data[8] = char(heartRate);
    return data;
  };
  stick->push(TAntIds::broadcastData, page(0, 0));
  ASSERT_TRUE(stick->settle());
  stick->push(TAntIds::broadcastData, page(1, 77));
  ASSERT_TRUE(stick->settle());
  connector.pollRound();
  EXPECT_EQ(connector.getHRMRider2(), 77);
  EXPECT_EQ(connector.getHRMRider1(), -1);
  EXPECT_TRUE(connector.isHRMRider2Connected());
  EXPECT_TRUE(connector.closeAntPlusConnector());
  EXPECT_FALSE(stick->isOpen());
}

}  // namespace
