// The stick receiver on libusb fails cleanly without a key or a stick (no
// machine that runs the tests has one); the simulated receiver behaves as the
// connector expects of a real one.
#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "platform/ant/ant_receiver_factory.h"
#include "platform/ant/ant_stick_receiver.h"
#include "platform/ant/libusb_ant_transport.h"
#include "platform/ant/deferred_ant_receiver.h"
#include "platform/ant/sim_ant_receiver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Made up for the tests; not the ANT+ network key.
const TAntNetworkKey kTestKey{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

// Runs the real libusb transport twice, with a key and without one. Either way a failed start has
// to leave the receiver usable: no reader thread, zero monitors, and 0 for a slot that does not
// exist.
TEST(LibusbAntTransport, WithoutStickOrKeyInitFailsAndNoThreadRuns) {
  for (const auto& key : {std::optional<TAntNetworkKey>(kTestKey), std::optional<TAntNetworkKey>()}) {
    TAntStickReceiver receiver(std::make_unique<TLibusbAntTransport>(), key);
    EXPECT_FALSE(receiver.initANTplus());
    EXPECT_FALSE(receiver.readerRunning());
    EXPECT_EQ(receiver.getHRMCount(), 0);
    EXPECT_EQ(receiver.getHRMID(0), 0);
    // Reset and close report false because nothing was started.
    EXPECT_FALSE(receiver.resetANTplus());
    EXPECT_FALSE(receiver.closeANTplus());
  }
}

// The memo switches and lines are shared by the whole process, so the test empties the memo first
// and turns both switches off again before it checks the text.
TEST(AntReceiverFactory, ReadsTheKeyFromConfigurationAndNeverLogsIt) {
  mlog::connectionsMemoActive = true;
  mlog::connectionsPageActive = true;
  mlog::takeConnectionsMemoLines();
  TConfigList config;
  EXPECT_FALSE(antNetworkKeyOf(config));
  // Seven pairs and a single digit make 15 digits, so the text is rejected and no key comes back.
  config.storeStringValue(kAntNetworkKeyConfig, "10 32 54 76 98 BA DC F");  // one digit short
  EXPECT_FALSE(antNetworkKeyOf(config));
  const QString lines = mlog::takeConnectionsMemoLines().join('\n');
  mlog::connectionsMemoActive = false;
  mlog::connectionsPageActive = false;
  EXPECT_TRUE(lines.contains("AntPlusNetworkKey is not 16 hexadecimal digits"));
  // This is a fragment of the rejected text; finding it would mean the log had echoed what was
  // entered.
  EXPECT_FALSE(lines.contains("54 76"));
  config.storeStringValue(kAntNetworkKeyConfig, "10 32 54 76 98 BA DC FE");
  EXPECT_EQ(antNetworkKeyOf(config), kTestKey);
  const auto receiver = createAntReceiver(config);
  ASSERT_TRUE(receiver);
  EXPECT_FALSE(receiver->initANTplus());  // no stick here
}

TEST(SimAntReceiver, NeedsKeyAndReadsNothingWhileStopped) {
  TSimAntReceiver noKey(std::nullopt);
  EXPECT_FALSE(noKey.initANTplus());

  TSimAntReceiver sim(kTestKey);
  const int slot = sim.addMonitor(4711);
  // A beat given before the start is kept: it is the 1 counted once the receiver runs.
  sim.beat(slot, 70);
  // Reading while stopped yields 0 and is tallied, which lets tests catch a caller that polls too
  // early.
  EXPECT_EQ(sim.getHRMCount(), 0);
  EXPECT_EQ(sim.readsWhileStopped(), 1);
  ASSERT_TRUE(sim.initANTplus());
  EXPECT_EQ(sim.getHRMCount(), 1);
  EXPECT_EQ(sim.getHRMID(slot), 4711);
  EXPECT_EQ(sim.getHRMBeatCount(slot), 1);
  EXPECT_EQ(sim.getHRMValue(slot), 70);
  // The beat count is a byte and wraps.
  for (int i = 0; i < 255; ++i) sim.beat(slot, 71);
  // One earlier beat plus 255 makes 256, which is 0 in a byte.
  EXPECT_EQ(sim.getHRMBeatCount(slot), 0);
  sim.setFailing(true);
  EXPECT_THROW(sim.getHRMCount(), std::runtime_error);
  sim.setFailing(false);
  EXPECT_TRUE(sim.closeANTplus());
  // Still the single early read: neither the reads while running nor the close added to the tally.
  EXPECT_EQ(sim.readsWhileStopped(), 1);
}

}  // namespace

TEST(DeferredAntReceiver, IsMadeAtItsFirstStartAndReadsNothingBefore) {
  int made = 0;
  // Borrowed pointer to the receiver the factory hands over; it is valid only after the first
  // start and while the deferred receiver keeps that object.
  TSimAntReceiver* inner = nullptr;
  TDeferredAntReceiver deferred([&] {
    ++made;
    auto sim = std::make_unique<TSimAntReceiver>(kTestKey);
    inner = sim.get();
    return sim;
  });
  EXPECT_EQ(deferred.getHRMCount(), 0);
  EXPECT_FALSE(deferred.resetANTplus());
  EXPECT_EQ(made, 0);
  ASSERT_TRUE(deferred.initANTplus());
  // A second start succeeds with the same inner receiver, so the factory count stays at 1.
  ASSERT_TRUE(deferred.initANTplus());
  EXPECT_EQ(made, 1);
  const int slot = inner->addMonitor(4711);
  inner->beat(slot, 99);
  EXPECT_EQ(deferred.getHRMCount(), 1);
  EXPECT_EQ(deferred.getHRMID(slot), 4711);
  EXPECT_EQ(deferred.getHRMValue(slot), 99);
  EXPECT_TRUE(deferred.closeANTplus());
}

TEST(SimAntReceiver, ALiveMonitorBeatsOnceASecondOfItsClock) {
  // The lambda holds this clock by reference, so advancing it moves the monitor without any
  // waiting.
  qint64 now = 1'000'000;
  TSimAntReceiver sim(kTestKey);
  const int slot = sim.addLiveMonitor(4711, 128, [&now] { return now; });
  ASSERT_TRUE(sim.initANTplus());
  EXPECT_EQ(sim.getHRMBeatCount(slot), 0);
  now += 2500;
  // 2500 ms holds two whole seconds, hence two beats; the remaining half second does not count
  // yet.
  EXPECT_EQ(sim.getHRMBeatCount(slot), 2);
  // The rate may vary from the given 128 up to 134.
  EXPECT_GE(sim.getHRMValue(slot), 128);
  EXPECT_LT(sim.getHRMValue(slot), 135);
}
