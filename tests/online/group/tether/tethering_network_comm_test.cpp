// The network transports on 127.0.0.1 with ports the system chooses, so
// that tests running beside them on this machine never collide.
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_network_comm.h"
#include "online/group/tether/tethering_network_settings.h"
#include "online/group/tether/tethering_udp_comm.h"
#include "tether_test_support.h"

#include <QBuffer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <mutex>

using tethertest::waitUntil;

namespace {

// A TCP listener on a free port that records its connections and the bytes
// each one received.
class TRecordingServer {
public:
  // The handlers are set before StartServer, so the first connection already finds them in place.
  // A constructor has no return value, so the outcome goes into started and each test asserts it
  // before using the server.
  TRecordingServer() : server(TIPVersionPeer::IP_IPv4) {
    server.OnConnect = [this](TTetheringCustomComm* link) {
      std::lock_guard guard(lock);
      connects << static_cast<TTetheringNetworkComm*>(link)->RemoteConnectionString();
    };
    server.OnDisconnect = [this](TTetheringCustomComm* link) {
      std::lock_guard guard(lock);
      disconnects << static_cast<TTetheringNetworkComm*>(link)->RemoteConnectionString();
    };
    server.OnExecute = [this](TTetheringCustomComm* link) {
      // The read happens before the lock is taken, so a read that has to wait does not hold up a
      // test polling the counters.
      const QByteArray data = link->ReadData();
      std::lock_guard guard(lock);
      // TCP may deliver one write in several pieces, so the bytes are appended. The key is the
      // same string that OnConnect stored, which lets a test pass connection(i) to bytesFrom().
      received[static_cast<TTetheringNetworkComm*>(link)->RemoteConnectionString()] += data;
    };
    server.SetTarget("0");
    started = server.StartServer();
  }
  // The handlers record into the fields below: the server stops first.
  ~TRecordingServer() { server.StopServer(); }
  // Port 0 lets the system choose, so the real number has to come from ListeningPort() after the
  // start.
  QString target() const { return "127.0.0.1$" + QString::number(server.ListeningPort()); }
  int connectCount() {
    std::lock_guard guard(lock);
    return static_cast<int>(connects.size());
  }
  int disconnectCount() {
    std::lock_guard guard(lock);
    return static_cast<int>(disconnects.size());
  }
  // An unknown connection gives an empty array and adds no entry, so a test can poll this before
  // any byte has arrived.
  QByteArray bytesFrom(const QString& connection) {
    std::lock_guard guard(lock);
    return received.value(connection);
  }
  // Gives an empty string while fewer than i + 1 connections exist, where plain indexing would go
  // out of bounds during polling.
  QString connection(int i) {
    std::lock_guard guard(lock);
    return connects.value(i);
  }

  // Members are destroyed in reverse order, so the lists, the map and the mutex below go before
  // the server does. That is why the destructor has to stop it explicitly.
  TTetheringNetworkServerComm server;
  bool started = false;
  std::mutex lock;
  QStringList connects, disconnects;
  QMap<QString, QByteArray> received;
};

TEST(TetheringNetworkCommTest, ConnectReusesTheLinkToTheSameTargetAndMovesToAnother) {
  TRecordingServer a, b;
  ASSERT_TRUE(a.started && b.started);
  TTetheringNetworkComm link(nullptr, {}, TIPVersionPeer::IP_IPv4);
  ASSERT_TRUE(link.Connect(a.target()));
  ASSERT_TRUE(waitUntil([&] { return a.connectCount() == 1; }));
  ASSERT_TRUE(link.Connect(a.target()));
  link.WriteData("same link");
  // Both writes arrive on the one connection the first Connect opened.
  ASSERT_TRUE(waitUntil([&] { return a.bytesFrom(a.connection(0)) == "same link"; }));
  EXPECT_EQ(a.connectCount(), 1);

  ASSERT_TRUE(link.Connect(b.target()));
  EXPECT_EQ(link.Target, b.target());
  // Moving to another target has to close the old connection as well as open the new one. Each
  // listener notices its side in its own time, so both counts are polled together.
  ASSERT_TRUE(waitUntil([&] { return a.disconnectCount() == 1 && b.connectCount() == 1; }));
  link.WriteData("moved");
  ASSERT_TRUE(waitUntil([&] { return b.bytesFrom(b.connection(0)) == "moved"; }));
}

// The bad targets are, in order: no separator, a port that is not a number, an empty port, a port
// above 65535, and a port where nobody listens. Each must give false and leave the link
// unconnected.
TEST(TetheringNetworkCommTest, BadTargetsGiveFalse) {
  TRecordingServer server;
  ASSERT_TRUE(server.started);
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // The port number is read before close(), because a QTcpServer that is not listening reports
  // port 0.
  const QString refused = "127.0.0.1$" + QString::number(closed.serverPort());
  closed.close();
  const QString port = QString::number(server.server.ListeningPort());
  for (const QString& target : QStringList{"127.0.0.1", "127.0.0.1$abc", "127.0.0.1$",
                                           "127.0.0.1$99999", refused}) {
    SCOPED_TRACE(target.toStdString());
    TTetheringNetworkComm link(nullptr, {}, TIPVersionPeer::IP_IPv4);
    EXPECT_FALSE(link.Connect(target, 2000));
    EXPECT_FALSE(link.Connected());
  }
  // The same link connects once the target is right.
  TTetheringNetworkComm link(nullptr, {}, TIPVersionPeer::IP_IPv4);
  // Here the separator is wrong, # in place of $. The next line uses the same object, so a failed
  // Connect must leave nothing behind that blocks a later one.
  EXPECT_FALSE(link.Connect("127.0.0.1#" + port));
  EXPECT_TRUE(link.Connect("127.0.0.1$" + port));
}

// The handler reads with ReadData instead of ReadStream, so the length header stays visible in the
// collected bytes.
TEST(TetheringNetworkCommTest, StreamsAreFramedByABigEndianLength) {
  std::mutex lock;
  QByteArray raw;
  TTetheringNetworkServerComm server(TIPVersionPeer::IP_IPv4);
  server.OnExecute = [&](TTetheringCustomComm* link) {
    const QByteArray data = link->ReadData();
    std::lock_guard guard(lock);
    raw += data;
  };
  server.SetTarget("0");
  ASSERT_TRUE(server.StartServer());
  TTetheringNetworkComm link(nullptr, {}, TIPVersionPeer::IP_IPv4);
  ASSERT_TRUE(link.Connect("127.0.0.1$" + QString::number(server.ListeningPort())));

  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  // An empty stream is not skipped: it still sends its four-byte header with length 0.
  link.WriteStream(empty);
  QBuffer five;
  five.setData("hello");
  five.open(QIODevice::ReadOnly);
  five.seek(3);  // streams go from their start
  link.WriteStream(five);
  // Thirteen bytes in all: 4 for the empty stream, then 4 + 5 for "hello". A write that began at
  // the current position 3 would send length 2 and "lo" instead.
  const QByteArray expected = QByteArray::fromHex("00000000") + QByteArray::fromHex("00000005") + "hello";
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard guard(lock);
    // With >= a surplus byte also ends the wait, and the comparison below then shows the
    // difference instead of a timeout.
    return raw.size() >= expected.size();
  }));
  // Declared last, this guard is released before the link and the server are destroyed, so a
  // handler still running at that point can get the lock.
  std::lock_guard guard(lock);
  EXPECT_EQ(raw, expected);
}

TEST(TetheringNetworkCommTest, AStreamReadsBackThroughTheListener) {
  std::mutex lock;
  QByteArray got;
  TTetheringNetworkServerComm server(TIPVersionPeer::IP_IPv4);
  server.OnExecute = [&](TTetheringCustomComm* link) {
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    link->ReadStream(stream);
    std::lock_guard guard(lock);
    // ReadStream delivers one whole stream, so the result is assigned, not appended as with raw
    // reads.
    got = stream.data();
  };
  // The transform runs on what arrived: it reverses the bytes.
  server.OnAfterReceiveStream = [](TTetheringCustomComm*, QIODevice& in, QIODevice& out) {
    QByteArray bytes = in.readAll();
    std::reverse(bytes.begin(), bytes.end());
    out.write(bytes);
  };
  server.SetTarget("0");
  ASSERT_TRUE(server.StartServer());
  TTetheringNetworkComm link(nullptr, {}, TIPVersionPeer::IP_IPv4);
  ASSERT_TRUE(link.Connect("127.0.0.1$" + QString::number(server.ListeningPort())));
  QByteArray big(100000, 'x');
  // The single 'a' marks the front. After the reversal it must be the last of the 100000 bytes,
  // which shows both that the transform ran and that no part was reversed separately.
  big[0] = 'a';
  QBuffer stream(&big);
  stream.open(QIODevice::ReadOnly);
  link.WriteStream(stream);
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard guard(lock);
    return got.size() == big.size();
  }));
  std::lock_guard guard(lock);
  EXPECT_EQ(got.back(), 'a');
}

// A failed start must leave the listener inactive but reusable: once the first one releases the
// port, the same object starts with the target it already has.
TEST(TetheringNetworkCommTest, AListenerOnATakenPortDoesNotStart) {
  TTetheringNetworkServerComm first(TIPVersionPeer::IP_IPv4);
  first.SetTarget("0");
  ASSERT_TRUE(first.StartServer());
  TTetheringNetworkServerComm second(TIPVersionPeer::IP_IPv4);
  second.SetTarget(QString::number(first.ListeningPort()));
  EXPECT_FALSE(second.StartServer());
  EXPECT_FALSE(second.Active());
  first.StopServer();
  EXPECT_TRUE(second.StartServer());
}

TEST(TetheringNetworkCommTest, StoppingAListenerEndsItsConnections) {
  TRecordingServer server;
  ASSERT_TRUE(server.started);
  TTetheringNetworkComm link(nullptr, {}, TIPVersionPeer::IP_IPv4);
  ASSERT_TRUE(link.Connect(server.target()));
  ASSERT_TRUE(waitUntil([&] { return server.connectCount() == 1; }));
  server.server.StopServer();
  // This is checked without waiting, so StopServer must have run OnDisconnect before it returns.
  // The client learns of the close through its socket and is therefore polled. The recorder's
  // destructor calls StopServer once more, so a repeated stop has to be harmless.
  EXPECT_EQ(server.disconnectCount(), 1);
  EXPECT_TRUE(waitUntil([&] { return !link.Connected(); }));
}

// ---- UDP ------------------------------------------------------------------------

class TUdpTest : public ::testing::Test {
protected:
  // The subnet provider and the broadcast address are static settings shared by the whole process.
  // GoogleTest runs TearDown after a failed ASSERT too, so one test's fake subnets do not reach
  // the next.
  void TearDown() override { TTetheringNetworkSettings::Reset(); }
};

// A UDP listener on a free loopback port that records "sender|text".
class TUdpRecorder {
public:
  TUdpRecorder() {
    listener.OnUDPData = [this](const QString& connection, const QByteArray& data) {
      std::lock_guard guard(lock_);
      got_ << connection + "|" + QString::fromUtf8(data);
    };
    listener.SetTarget("0");
    started = listener.StartServer();
  }
  ~TUdpRecorder() { listener.StopServer(); }  // before the fields it records into
  // The result of the wait is ignored: on a timeout this returns an empty list and the caller's
  // comparison fails. The lock is taken anew for each poll, so the handler can add its entry in
  // between.
  QStringList waitForFirst() {
    waitUntil([this] {
      std::lock_guard guard(lock_);
      return !got_.isEmpty();
    });
    std::lock_guard guard(lock_);
    return got_;
  }

  TTetheringNetworkServerCommUDP listener{TIPVersionPeer::IP_IPv4, "127.0.0.1"};
  bool started = false;

private:
  std::mutex lock_;
  QStringList got_;
};

TEST_F(TUdpTest, AZeroLengthDatagramIsDropped) {
  TUdpRecorder recorder;
  ASSERT_TRUE(recorder.started);
  QUdpSocket sender;
  ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
  sender.writeDatagram(QByteArray(), QHostAddress::LocalHost, recorder.listener.UDPPort());
  // The second datagram shows that the listener has got past the first. Had the empty one been
  // passed on, the list would start with an entry that has nothing after the "|".
  sender.writeDatagram("x", QHostAddress::LocalHost, recorder.listener.UDPPort());
  EXPECT_EQ(recorder.waitForFirst(),
            QStringList({"127.0.0.1$" + QString::number(sender.localPort()) + "|x"}));
}

TEST_F(TUdpTest, UnicastReachesEveryPortOfTheRange) {
  TUdpRecorder recorder;
  ASSERT_TRUE(recorder.started);
  TTetheringNetworkServerCommUDP sender(TIPVersionPeer::IP_IPv4, "127.0.0.1");
  sender.SetTarget("0");
  ASSERT_TRUE(sender.StartServer());
  const int port = recorder.listener.UDPPort();
  // Ports without a listener around it do not make the send fail.
  sender.BroadcastData("TetheringDiscoverManagers|EMPTYTOKEN$1|1|1~", "127.0.0.1", port - 1, port + 1);
  // The expected sender port is the sending listener's own UDPPort(), so a broadcast must leave
  // through the socket it listens on; a receiver can then reply to that address.
  EXPECT_EQ(recorder.waitForFirst().value(0), "127.0.0.1$" + QString::number(sender.UDPPort()) +
                                                  "|TetheringDiscoverManagers|EMPTYTOKEN$1|1|1~");
}

struct TSend {
  QString from;
  QString to;
  int port;
  QString data;
};

TEST_F(TUdpTest, EachSubnetGetsItsOwnCopyOfABroadcast) {
  // The provider must be set before the listener is constructed, since the bindings are checked
  // right after construction.
  TTetheringNetworkSettings::SetIPv4SubnetProvider([] {
    return QList<TIPv4Subnet>{{"192.168.1.20", 0xC0A80100, 0xFFFFFF00, "192.168.1.255"},
                              {"10.1.2.3", 0x0A010000, 0xFFFF0000, "10.1.255.255"}};
  });
  TTetheringNetworkServerCommUDP udp(TIPVersionPeer::IP_IPv4, {});
  ASSERT_EQ(udp.Bindings().size(), 2);
  std::vector<TSend> sends;
  // The sender function takes the place of the real socket send, so the listener needs no start
  // and the addresses need not exist on this machine.
  udp.SetDatagramSender([&](const TTetheringNetworkServerCommUDP::TBinding& from, const QString& to,
                            quint16 port, const QByteArray& data) {
    sends.push_back({from.Address, to, port, QString::fromUtf8(data)});
  });
  // Two bindings times two ports make four sends, ordered by subnet and then by port. MULTIHOMED
  // in the connection field becomes the address of each binding, while the same word in the
  // parameters stays as it is.
  udp.BroadcastData("Cmd|MULTIHOMED$2020|1|MULTIHOMED$9~", {}, 2020, 2021);
  // This has to be an ASSERT: the loop below indexes expected by the number of sends, and a fifth
  // one would read past its end.
  ASSERT_EQ(sends.size(), 4u);
  const TSend expected[] = {
      {"192.168.1.20", "192.168.1.255", 2020, "Cmd|192.168.1.20$2020|1|MULTIHOMED$9~"},
      {"192.168.1.20", "192.168.1.255", 2021, "Cmd|192.168.1.20$2020|1|MULTIHOMED$9~"},
      {"10.1.2.3", "10.1.255.255", 2020, "Cmd|10.1.2.3$2020|1|MULTIHOMED$9~"},
      {"10.1.2.3", "10.1.255.255", 2021, "Cmd|10.1.2.3$2020|1|MULTIHOMED$9~"},
  };
  for (size_t i = 0; i < sends.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sends[i].from, expected[i].from);
    EXPECT_EQ(sends[i].to, expected[i].to);
    EXPECT_EQ(sends[i].port, expected[i].port);
    EXPECT_EQ(sends[i].data, expected[i].data);
  }
}

TEST_F(TUdpTest, OneSubnetBroadcastsOnAllAddresses) {
  TTetheringNetworkSettings::SetIPv4SubnetProvider(
      [] { return QList<TIPv4Subnet>{{"192.168.1.20", 0xC0A80100, 0xFFFFFF00, "192.168.1.255"}}; });
  TTetheringNetworkSettings::SetBroadcastAddress("255.255.255.255");
  TTetheringNetworkServerCommUDP udp(TIPVersionPeer::IP_IPv4, {});
  ASSERT_EQ(udp.Bindings().size(), 1);
  EXPECT_EQ(udp.Bindings()[0].Address, "0.0.0.0");
  EXPECT_EQ(udp.Bindings()[0].Broadcast, "255.255.255.255");
  // A bind address gives exactly one binding, whatever the subnets.
  TTetheringNetworkServerCommUDP bound(TIPVersionPeer::IP_IPv4, "127.0.0.1");
  ASSERT_EQ(bound.Bindings().size(), 1);
  EXPECT_EQ(bound.Bindings()[0].Address, "127.0.0.1");
}

// Failures are collected while the remaining ports are still tried, and they are raised only if
// nothing went out. Equal texts are reported once, in order of first appearance.
TEST_F(TUdpTest, ABroadcastFailsOnlyWhenNoSendWentOut) {
  struct TCase {
    const char* name;
    int failing;          // of 20 ports, the first ones fail
    bool differentTexts;  // each failure with its own text
    bool raises;
    QString message;
  };
  const TCase cases[] = {
      {"19 of 20 fail", 19, false, false, {}},
      {"all fail alike", 20, false, true, "Network unreachable"},
      {"all fail, two reasons", 20, true, true, "Network unreachable, Permission denied"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTetheringNetworkServerCommUDP udp(TIPVersionPeer::IP_IPv4, "127.0.0.1");
    int sent = 0;
    udp.SetDatagramSender([&](const TTetheringNetworkServerCommUDP::TBinding&, const QString&,
                              quint16 port, const QByteArray&) {
      // With failing = 19, ports 2020 to 2038 throw and 2039 goes out. With two reasons, even
      // ports are unreachable and odd ones denied, so 2020 puts "Network unreachable" first in the
      // message.
      if (port - 2020 < c.failing)
        throw ETetheringCommException(c.differentTexts && port % 2 ? "Permission denied"
                                                                  : "Network unreachable");
      ++sent;
    });
    // An empty host takes the broadcast path and a named host the unicast path; both must follow
    // the same rule.
    for (const QString& host : {QString(), QString("127.0.0.1")}) {
      try {
        udp.BroadcastData("x", host, 2020, 2039);
        EXPECT_FALSE(c.raises);
      } catch (const ETetheringCommException& e) {
        EXPECT_TRUE(c.raises);
        EXPECT_EQ(e.message(), c.message);
      }
    }
    // Both hosts add to one counter: 19 failures leave 2 * 1 = 2 sends, 20 leave none.
    EXPECT_EQ(sent, 2 * (20 - c.failing));
  }
}

TEST(TetheringMulticastTest, MulticastReachesItsOwnGroupListener) {
  std::mutex lock;
  QStringList got;
  TTetheringNetworkServerCommMulticast multicast(TIPVersionPeer::IP_IPv4);
  multicast.OnMulticastData = [&](const QString&, const QByteArray& data) {
    std::lock_guard guard(lock);
    got << QString::fromUtf8(data);
  };
  // The port is needed as a number for both the target and the send, so a temporary socket finds a
  // free one and is closed before the listener takes it.
  QUdpSocket probe;
  ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
  const QString port = QString::number(probe.localPort());
  probe.close();
  multicast.SetTarget(port);
  EXPECT_EQ(multicast.MulticastPort(), port.toUShort());
  // A machine without multicast support skips the test instead of failing it, both here and when
  // the group message does not come back within the wait.
  if (!multicast.StartServer()) GTEST_SKIP() << "no multicast route on this machine";
  multicast.MulticastData("hello group", {}, port.toInt(), port.toInt());
  if (!waitUntil([&] {
        std::lock_guard guard(lock);
        return !got.isEmpty();
      },
                 3000))
    GTEST_SKIP() << "multicast loopback not delivered on this machine";
  std::lock_guard guard(lock);
  EXPECT_EQ(got.value(0), "hello group");
}

}  // namespace
