// The stick receiver's side of the ANT message protocol against a scripted
// stick: joining the network, searching channel by channel with the known
// monitors excluded, heart-rate pages into slots, duplicates, reopening,
// reset, close and an unplugged stick.
#include "platform/ant/ant_stick_receiver.h"

#include "fake_ant_stick.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Made up for the tests; not the ANT+ network key.
const TAntNetworkKey kStickKey{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

// "id:data" in hexadecimal, e.g. "4b:00" for opening channel 0.
QStringList texts(const std::vector<TAntMessage>& messages) {
  QStringList result;
  for (const TAntMessage& m : messages)
    result << QString("%1:%2").arg(m.id, 2, 16, QChar('0')).arg(QString::fromLatin1(m.data.toHex()));
  return result;
}

// The messages that set up a searching (or, with a device number, a
// tracking) heart-rate channel.
QStringList channelSetup(int channel, const char* idBytes = "0000") {
  const QString ch = QString("%1").arg(channel, 2, 16, QChar('0'));
  return {"42:" + ch + "0000",         "51:" + ch + idBytes + "7800", "43:" + ch + "861f",
          "45:" + ch + "39",           "44:" + ch + "ff"};
}

QByteArray hrData(int channel, int beatCount, int heartRate) {
  QByteArray data(9, '\0');
  data[0] = char(channel);
  data[7] = char(beatCount);
  data[8] = char(heartRate);
  return data;
}

class AntStickReceiverTest : public testing::Test {
protected:
  AntStickReceiverTest() {
    auto transport = std::make_unique<TFakeAntStick>();
    stick = transport.get();
    receiver = std::make_unique<TAntStickReceiver>(std::move(transport), kStickKey);
  }
  void start() {
    ASSERT_TRUE(receiver->initANTplus());
    ASSERT_TRUE(stick->settle());
    stick->takeWritten();
  }
  // The stick hears monitor deviceNumber on a channel and reports it.
  void find(int channel, quint16 deviceNumber) {
    stick->hear(channel, deviceNumber);
    stick->push(TAntIds::broadcastData, hrData(channel, 0, 0));
    ASSERT_TRUE(stick->settle());
  }

  TFakeAntStick* stick = nullptr;
  std::unique_ptr<TAntStickReceiver> receiver;
};

TEST_F(AntStickReceiverTest, InitJoinsTheNetworkAndOpensOneSearch) {
  ASSERT_TRUE(receiver->initANTplus());
  EXPECT_TRUE(receiver->readerRunning());
  ASSERT_TRUE(stick->settle());
  EXPECT_EQ(texts(stick->takeWritten()),
            QStringList({"4a:00", "46:001032547698badcfe"}) + channelSetup(0) + QStringList{"4b:00"});
  EXPECT_EQ(receiver->getHRMCount(), 0);
  EXPECT_TRUE(receiver->initANTplus());  // started already: nothing again
  EXPECT_TRUE(stick->takeWritten().empty());
}

TEST(AntStickReceiverStart, FailuresLeaveNoThreadAndTheStickClosed) {
  struct Case {
    const char* name;
    bool withKey, present, acceptsKey;
    int opened;
  };
  const Case cases[] = {
      {"no key", false, true, true, 0},
      {"no stick", true, false, true, 1},
      {"key refused", true, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto transport = std::make_unique<TFakeAntStick>();
    TFakeAntStick* stick = transport.get();
    stick->present = c.present;
    stick->acceptsKey = c.acceptsKey;
    TAntStickReceiver receiver(std::move(transport),
                               c.withKey ? std::optional(kStickKey) : std::nullopt);
    EXPECT_FALSE(receiver.initANTplus());
    EXPECT_FALSE(receiver.readerRunning());
    EXPECT_FALSE(stick->isOpen());
    EXPECT_EQ(stick->opened(), c.opened);
    EXPECT_FALSE(receiver.resetANTplus());
  }
}

TEST_F(AntStickReceiverTest, FoundMonitorsGetSlotsAndTheNextSearchExcludesThem) {
  start();
  find(0, 4711);
  EXPECT_EQ(texts(stick->takeWritten()),
            QStringList{"4d:0051"} + channelSetup(1) +
                QStringList({"59:0167127800" "00", "5a:010101", "4b:01"}));
  ASSERT_EQ(receiver->getHRMCount(), 1);
  EXPECT_EQ(receiver->getHRMID(0), 4711);

  stick->push(TAntIds::broadcastData, hrData(0, 5, 72));
  ASSERT_TRUE(stick->settle());
  EXPECT_EQ(receiver->getHRMBeatCount(0), 5);
  EXPECT_EQ(receiver->getHRMValue(0), 72);
  EXPECT_TRUE(stick->takeWritten().empty());  // a known channel asks nothing

  find(1, 5000);
  EXPECT_EQ(texts(stick->takeWritten()),
            QStringList{"4d:0151"} + channelSetup(2) +
                QStringList({"59:0267127800" "00", "59:0288137800" "01", "5a:020201", "4b:02"}));
  EXPECT_EQ(receiver->getHRMCount(), 2);
  EXPECT_EQ(receiver->getHRMID(1), 5000);
  EXPECT_EQ(receiver->getHRMID(2), 0);  // no such slot
}

TEST_F(AntStickReceiverTest, AMonitorFoundTwiceIsSearchedAgain) {
  start();
  find(0, 4711);
  stick->takeWritten();
  find(1, 4711);
  EXPECT_EQ(texts(stick->takeWritten()), QStringList({"4d:0151", "4c:01"}));
  EXPECT_EQ(receiver->getHRMCount(), 1);
  // The stick confirms the close: the channel searches again, 4711 excluded.
  stick->push(TAntIds::channelEvent, QByteArray::fromHex("010107"));
  ASSERT_TRUE(stick->settle());
  EXPECT_EQ(texts(stick->takeWritten()),
            QStringList{"41:01"} + channelSetup(1) +
                QStringList({"59:0167127800" "00", "5a:010101", "4b:01"}));
}

TEST_F(AntStickReceiverTest, AClosedTrackingChannelReopensForItsMonitor) {
  start();
  find(0, 4711);
  stick->takeWritten();
  stick->push(TAntIds::channelEvent, QByteArray::fromHex("000107"));
  ASSERT_TRUE(stick->settle());
  EXPECT_EQ(texts(stick->takeWritten()),
            QStringList{"41:00"} + channelSetup(0, "6712") + QStringList{"4b:00"});
  stick->push(TAntIds::broadcastData, hrData(0, 9, 80));
  ASSERT_TRUE(stick->settle());
  EXPECT_EQ(receiver->getHRMCount(), 1);
  EXPECT_EQ(receiver->getHRMID(0), 4711);
  EXPECT_EQ(receiver->getHRMValue(0), 80);
}

TEST_F(AntStickReceiverTest, ResetForgetsTheMonitorsAndSearchesAgain) {
  start();
  find(0, 4711);
  stick->takeWritten();
  ASSERT_TRUE(receiver->resetANTplus());
  EXPECT_EQ(receiver->getHRMCount(), 0);
  ASSERT_TRUE(stick->settle());
  // After the stick's startup message: the key again and a new search.
  EXPECT_EQ(texts(stick->takeWritten()),
            QStringList({"4a:00", "46:001032547698badcfe"}) + channelSetup(0) + QStringList{"4b:00"});
  find(0, 6000);
  EXPECT_EQ(receiver->getHRMID(0), 6000);
}

TEST_F(AntStickReceiverTest, GarbledBytesAndStrayMessagesChangeNothing) {
  start();
  find(0, 4711);
  stick->push(TAntIds::broadcastData, hrData(0, 3, 99));
  ASSERT_TRUE(stick->settle());
  stick->takeWritten();
  stick->push(TAntIds::broadcastData, QByteArray::fromHex("00"));     // no page
  stick->push(TAntIds::broadcastData, hrData(9, 4, 150));             // no such channel
  stick->push(TAntIds::channelId, QByteArray::fromHex("0022117801"));  // unasked id
  stick->push(TAntIds::channelEvent, QByteArray::fromHex("0001"));    // too short
  ASSERT_TRUE(stick->settle());
  EXPECT_EQ(receiver->getHRMCount(), 1);
  EXPECT_EQ(receiver->getHRMID(0), 4711);
  EXPECT_EQ(receiver->getHRMBeatCount(0), 3);
  EXPECT_EQ(receiver->getHRMValue(0), 99);
  EXPECT_TRUE(stick->takeWritten().empty());
}

TEST_F(AntStickReceiverTest, CloseAndUnpluggedStick) {
  start();
  find(0, 4711);
  stick->takeWritten();
  stick->unplug();
  // The reader ends; the last values stay until the receiver is closed.
  EXPECT_EQ(receiver->getHRMID(0), 4711);
  EXPECT_TRUE(receiver->closeANTplus());
  EXPECT_FALSE(receiver->readerRunning());
  EXPECT_FALSE(stick->isOpen());
  EXPECT_EQ(receiver->getHRMCount(), 0);
  EXPECT_FALSE(receiver->closeANTplus());  // closed already
}

TEST_F(AntStickReceiverTest, CloseStopsTheReaderBeforeTheStickCloses) {
  start();
  EXPECT_TRUE(receiver->closeANTplus());
  EXPECT_FALSE(receiver->readerRunning());
  EXPECT_EQ(texts(stick->takeWritten()), QStringList{"4a:00"});  // reset closes all channels
  EXPECT_FALSE(stick->isOpen());
  // A new start joins again.
  ASSERT_TRUE(receiver->initANTplus());
  EXPECT_TRUE(receiver->readerRunning());
  EXPECT_EQ(stick->opened(), 2);
}

}  // namespace
