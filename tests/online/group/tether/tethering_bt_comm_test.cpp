// The Bluetooth transport over the socket-pair double: frames, stream
// blocks, the shared listener's redirect handshake.
#include "online/group/tether/tethering_bt_comm.h"
#include "online/group/tether/tethering_bt_sim_radio.h"
#include "online/group/tether/tethering_exceptions.h"
#include "tether_test_support.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <mutex>

using tethertest::waitUntil;

namespace {

// Makes the four-byte length that starts a frame, low byte first on any host: le(3) gives 03 00 00
// 00.
QByteArray le(qint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian<qint32>(value, bytes.data());
  return bytes;
}

// Members are destroyed in reverse order, so both sockets and the link go before the radio that
// made them.
class TBtTest : public ::testing::Test {
protected:
  void SetUp() override { TBtRadio::SetCurrent(&radio); }
  // The shared listener is static and outlasts the server objects of a test, so it is released
  // here, while its radio is still the current one. This runs after every test of the fixture,
  // also after those that started no server.
  void TearDown() override {
    TTetheringBTServerComm::ReleaseShared();
    TBtRadio::SetCurrent(nullptr);
  }
  // A client link straight to a plain (non-tethering) service, and the
  // server's end of it.
  void connectPlain() {
    const QUuid service = QUuid::createUuid();
    server = radio.CreateServerSocket("plain", service, false);
    // Connect and Accept follow each other on one thread, so Connect has to succeed before anybody
    // accepts.
    ASSERT_TRUE(link.Connect("SimBtDevice$" + service.toString()));
    accepted = server->Accept(1000);
    ASSERT_NE(accepted, nullptr);
  }

  TSimBtRadio radio;
  TTetheringBTComm link{nullptr, false};
  std::unique_ptr<TBtServerSocket> server;
  std::unique_ptr<TBtSocket> accepted;
};

TEST_F(TBtTest, FramesWithoutALengthReadAsEmpty) {
  connectPlain();
  // Length 0, then a negative length (its rest is dropped with it).
  accepted->Send(le(0));
  EXPECT_EQ(link.ReadData(), QByteArray());
  accepted->Send(le(-5) + "junk");
  EXPECT_EQ(link.ReadData(), QByteArray());
  // A good frame after the bad one shows that the link is in step again. Had "junk" stayed in the
  // buffer, its four bytes would be taken for the next length.
  accepted->Send(le(3) + "abc");
  EXPECT_EQ(link.ReadData(), "abc");
}

TEST_F(TBtTest, TwoFramesInOneReceiveAreTwoReads) {
  connectPlain();
  // One send carries 4 + 3 + 4 + 5 = 16 bytes. The first read uses seven of them, and the other
  // nine must be kept for the second.
  accepted->Send(le(3) + "one" + le(5) + "three");
  EXPECT_EQ(link.ReadData(), "one");
  EXPECT_EQ(link.ReadData(), "three");
}

TEST_F(TBtTest, AFrameInPiecesIsJoined) {
  connectPlain();
  // The cuts fall inside the length and inside the text: two bytes, then the other two with "ab",
  // then "cdef". The writer needs its own thread because ReadData waits on this one until the
  // frame is whole.
  std::thread writer([&] {
    accepted->Send(le(6).left(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    accepted->Send(le(6).mid(2) + "ab");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    accepted->Send("cdef");
  });
  EXPECT_EQ(link.ReadData(), "abcdef");
  // A std::thread destroyed while still joinable ends the program, so it is joined before the test
  // returns.
  writer.join();
}

TEST_F(TBtTest, WritesAreOneFrame) {
  connectPlain();
  link.WriteData("hello");
  // A receive may bring only part of the frame, so pieces are gathered until the 4 length bytes
  // and 5 text bytes are there.
  QByteArray got;
  while (got.size() < 9) got += accepted->Receive(1000);
  EXPECT_EQ(got, le(5) + "hello");
}

TEST_F(TBtTest, StreamsGoInBlocksOf8192) {
  struct TCase {
    int size;
    std::vector<int> blocks;
  };
  // The length takes the first four bytes of the first block. 100 bytes therefore go as 104, 8188
  // fill one block exactly, and 20000 make 20004 = 8192 + 8192 + 3620. An empty stream still sends
  // its length.
  const TCase cases[] = {
      {100, {104}},
      {8188, {8192, 0}},  // an exact fit ends with an empty block
      {20000, {8192, 8192, 3620}},
      {0, {4}},
  };
  connectPlain();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.size);
    // The radio collects send sizes across cases, so the list is emptied before each one.
    radio.ClearClientSends();
    QByteArray content(c.size, 'x');
    QBuffer stream(&content);
    stream.open(QIODevice::ReadOnly);
    // Nothing is received until the whole stream is written, all on this thread, so the double has
    // to hold up to 20004 bytes.
    link.WriteStream(stream);
    EXPECT_EQ(radio.ClientSends(), c.blocks);
    QByteArray got;
    while (got.size() < 4 + c.size) got += accepted->Receive(1000);
    EXPECT_EQ(got, le(c.size) + content);
  }
}

TEST_F(TBtTest, TargetsNameADeviceAndAService) {
  const QUuid service = QUuid::createUuid();
  // Kept open to the end of the test, because the last two connects need a service to reach.
  // Nobody accepts them; Connect succeeds without that.
  const auto plain = radio.CreateServerSocket("plain", service, false);
  // The three targets fail for different reasons: no "$" and service, a device that is not there,
  // and a service the device does not have.
  for (const QString& target : {QString("SimBtDevice"), "Nobody$" + service.toString(),
                                "SimBtDevice$" + QUuid::createUuid().toString()}) {
    SCOPED_TRACE(target.toStdString());
    TTetheringBTComm client(nullptr, false);
    EXPECT_FALSE(client.Connect(target));
  }
  // The device by address or name, any letter case.
  TTetheringBTComm byAddress(nullptr, false);
  EXPECT_TRUE(byAddress.Connect("00:1a:7d:da:71:13$" + service.toString()));
  TTetheringBTComm byName(nullptr, false);
  EXPECT_TRUE(byName.Connect("simbtdevice$" + service.toString()));
}

TEST_F(TBtTest, AClosedLinkRaisesNoAvailableConnections) {
  connectPlain();
  accepted->Close();
  accepted.reset();
  server->Close();  // a reconnect finds nobody either
  try {
    link.ReadData();
    FAIL() << "read from a closed link";
  } catch (const ETetheringCommException& e) {
    // Only the start is compared, because the service after "$" is a new GUID in each run.
    EXPECT_TRUE(e.message().startsWith("No available connections to SimBtDevice$"));
  }
}

TEST(TetheringBtGuidTest, TheFamilyIgnoresData1AndData3) {
  EXPECT_TRUE(IsTetheringBTListenerGUID(kTetheringBTBaseGUID));
  QUuid guid = kTetheringBTBaseGUID;
  guid.data1 = 0x12345678;
  guid.data3 = 0xBEEF;
  EXPECT_TRUE(IsTetheringBTListenerGUID(guid));
  // These three belong to the family but are not the listener, whose Data2 is 0x62AA.
  for (quint16 data2 : {0x62BB, 0x62CC, 0x62DD}) {
    guid.data2 = data2;
    EXPECT_TRUE(IsTetheringBTGUID(guid));
    EXPECT_FALSE(IsTetheringBTListenerGUID(guid));
  }
  guid.data2 = 0x62FF;
  EXPECT_FALSE(IsTetheringBTGUID(guid));
  // Data2 is set back to a family value, so that only the changed last byte of Data4 can cause the
  // refusal below.
  guid.data2 = 0x62BB;
  guid.data4[7] ^= 1;
  EXPECT_FALSE(IsTetheringBTGUID(guid));
  // The text has upper-case digits, unlike QUuid::toString, which writes lower-case ones.
  EXPECT_EQ(TetheringGUIDText(kTetheringBTBaseGUID), "{00000000-62AA-0000-BBBF-BF3E3BBB1374}");
}

// Only Data1 and Data3 are random. Servers of one kind thus differ from each other, while Data2
// and Data4 still place them in the family.
QUuid familyGuid(quint16 data2) {
  QUuid guid = QUuid::createUuid();
  QUuid base = kTetheringBTBaseGUID;
  base.data1 = guid.data1;
  base.data3 = guid.data3;
  base.data2 = data2;
  return base;
}

TEST_F(TBtTest, AClientIsRedirectedToAPrivateServiceOfItsServer) {
  // The lock and the list are declared before the server, so they outlive the callbacks that use
  // them.
  std::mutex lock;
  QStringList events;
  TTetheringBTServerComm echo;
  echo.OnConnect = [&](TTetheringCustomComm*) {
    std::lock_guard guard(lock);
    events << "connect";
  };
  echo.OnExecute = [&](TTetheringCustomComm* connection) {
    const QByteArray data = connection->ReadData();
    // A frame without a length reads as empty, and such a read gets no answer.
    if (!data.isEmpty()) connection->WriteData("echo:" + data);
  };
  echo.OnDisconnect = [&](TTetheringCustomComm*) {
    std::lock_guard guard(lock);
    events << "disconnect";
  };
  const QUuid target = familyGuid(0x62BB);
  echo.SetTarget(TetheringGUIDText(target));
  ASSERT_TRUE(echo.StartServer());
  EXPECT_TRUE(radio.ServerNames().contains("BTServer_" + TetheringGUIDText(TTetheringBTServerComm::ListenerGUID())));

  TTetheringBTComm client(nullptr, false);
  ASSERT_TRUE(client.Connect("SimBtDevice$" + TetheringGUIDText(target)));
  client.WriteData("ping");
  EXPECT_EQ(client.ReadData(), "echo:ping");
  const QStringList names = radio.ServerNames();
  EXPECT_TRUE(names.last().startsWith("Redirected_{"));
  // "Redirected_" has 11 characters, so mid(11) leaves the GUID with its braces. Its Data2 of
  // 0x62FF lies outside the family, which sets the private service apart from the servers and the
  // listener.
  EXPECT_EQ(QUuid::fromString(names.last().mid(11)).data2, 0x62FF);
  client.Disconnect();
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard guard(lock);
    return events == QStringList({"connect", "disconnect"});
  }));
}

TEST_F(TBtTest, TheListenerItselfListsItsServers) {
  TTetheringBTServerComm first, second;
  const QUuid a = familyGuid(0x62BB), b = familyGuid(0x62CC);
  first.SetTarget(TetheringGUIDText(a));
  second.SetTarget(TetheringGUIDText(b));
  ASSERT_TRUE(first.StartServer());
  ASSERT_TRUE(second.StartServer());
  TTetheringBTComm client(nullptr, false);
  ASSERT_TRUE(client.Connect("SimBtDevice$" + TetheringGUIDText(TTetheringBTServerComm::ListenerGUID())));
  // A client that asks for the listener's own GUID gets one frame with the targets in the order
  // they were started, each followed by "$".
  EXPECT_EQ(client.ReadData(), (TetheringGUIDText(a) + "$" + TetheringGUIDText(b) + "$").toUtf8());
  // A stopped server is no longer offered.
  second.StopServer();
  TTetheringBTComm again(nullptr, false);
  ASSERT_TRUE(again.Connect("SimBtDevice$" + TetheringGUIDText(TTetheringBTServerComm::ListenerGUID())));
  EXPECT_EQ(again.ReadData(), (TetheringGUIDText(a) + "$").toUtf8());
}

TEST_F(TBtTest, AnUnknownServerIsNotFoundAndNotAskedAgain) {
  TTetheringBTServerComm known;
  known.SetTarget(TetheringGUIDText(familyGuid(0x62BB)));
  ASSERT_TRUE(known.StartServer());
  const QUuid listener = TTetheringBTServerComm::ListenerGUID();
  TTetheringBTComm client(nullptr, false);
  EXPECT_FALSE(client.Connect("SimBtDevice$" + TetheringGUIDText(familyGuid(0x62DD))));
  // The listener answered that it has no such server, and that answer is final. Retries are for a
  // listener that cannot be reached, as in the next test.
  EXPECT_EQ(radio.ConnectAttempts(listener), 1);
}

TEST_F(TBtTest, AListenerServiceDifferingInData1AndData3StillCounts) {
  // A device that lists a listener service nobody serves: three attempts,
  // then no link.
  QUuid stranger = kTetheringBTBaseGUID;
  stranger.data1 = 0xCAFE;
  stranger.data3 = 0x1234;
  radio.AddService(stranger);
  TTetheringBTComm client(nullptr, false);
  EXPECT_FALSE(client.Connect("SimBtDevice$" + TetheringGUIDText(familyGuid(0x62BB))));
  EXPECT_EQ(radio.ConnectAttempts(stranger), 3);
}

// The fixture's radio has an adapter, so this test sets its own and cleans up by hand in the order
// TearDown uses.
TEST(TetheringBtRadioTest, WithoutAnAdapterNothingConnects) {
  TSimBtRadio none("00:00:00:00:00:01", "Off", false);
  TBtRadio::SetCurrent(&none);
  TTetheringBTServerComm server;
  server.SetTarget(TetheringGUIDText(familyGuid(0x62BB)));
  EXPECT_FALSE(server.StartServer());
  TTetheringBTComm client(nullptr, false);
  EXPECT_FALSE(client.Connect("Off$" + TetheringGUIDText(familyGuid(0x62BB))));
  TTetheringBTServerComm::ReleaseShared();
  TBtRadio::SetCurrent(nullptr);
}

}  // namespace
