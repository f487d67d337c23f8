// The "TCP" profile protocol on 127.0.0.1: link authentication against the
// trust store, the profile port search, and incoming frames answered over
// the link that brought them.
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_comm.h"
#include "online/group/tether/tethering_tcp_protocol.h"
#include "tether_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <utility>

using tethertest::TFakeProfile;
using tethertest::TNetworkScope;
using tethertest::waitUntil;

namespace {

// A profile port of the test's own, with the next one free as well.
int freeProfilePorts(QTcpServer& holder) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    holder.close();
    if (!holder.listen(QHostAddress::AnyIPv4, 0)) continue;
    QTcpServer next;
    if (next.listen(QHostAddress::AnyIPv4, static_cast<quint16>(holder.serverPort() + 1)))
      return holder.serverPort();
  }
  return 0;
}

// An enabled manager with the network adapter, named and with a password.
std::unique_ptr<TTetheringManager> listeningManager(const QString& name, const QString& password) {
  auto manager = std::make_unique<TTetheringManager>(name);
  manager->SetEnabled(false);
  manager->SetAllowedAdapters("Network");
  manager->SetPassword(password);
  manager->CreateAdapters();
  manager->SetEnabled(true);
  return manager;
}

class TetheringTcpProtocolTest : public ::testing::Test {
protected:
  void SetUp() override {
    held = freeProfilePorts(taken);
    ASSERT_NE(held, 0);
    // The first profile port is taken: the server moves on to the next.
    TTetheringNetworkSettings::SetFirstProfilePort(held);
  }
  // The listening side with its profile's protocol, then a client.
  void start(const QString& serverPassword, const QString& clientPassword) {
    server = listeningManager("Server", serverPassword);
    client = listeningManager("Client", clientPassword);
    ASSERT_TRUE(server->Enabled());
    ASSERT_TRUE(client->Enabled());
    listening = TTetheringProtocols::GetProtocolInstance(&profile, "TCP", server->Adapters()[0], false);
    ASSERT_NE(listening, nullptr);
    outgoing = TTetheringProtocols::GetProtocolInstance(nullptr, "TCP", client->Adapters()[0], true);
    ASSERT_NE(outgoing, nullptr);
  }
  TTetheringTCPProtocol& tcp() { return static_cast<TTetheringTCPProtocol&>(*listening); }
  bool connect(const QString& target) {
    return outgoing->Connect(TTetheringConnection(target, "TCP"), 3000);
  }
  QString serverTarget() { return "127.0.0.1$" + tcp().ActiveTarget(); }

  TNetworkScope scope;
  QTcpServer taken;
  int held = 0;
  TFakeProfile profile{"{P1}", "Spindora_TetheringAppProfile", "Spindora_TetheringAppProfile"};
  std::unique_ptr<TTetheringManager> server;
  std::unique_ptr<TTetheringManager> client;
  // Before the managers: a protocol uses its adapter until it goes.
  std::unique_ptr<TTetheringProtocol> outgoing;
  std::unique_ptr<TTetheringProtocol> listening;

  void TearDown() override {
    outgoing.reset();
    listening.reset();
    client.reset();
    server.reset();
  }
};

TEST_F(TetheringTcpProtocolTest, TheServerTakesTheNextPortAndAdvertisesIt) {
  start("", "");
  EXPECT_EQ(tcp().ActiveTarget(), QString::number(held + 1));
  EXPECT_EQ(tcp().GetConnectionString("10.0.0.2$2020"), "10.0.0.2$" + QString::number(held + 1));
  EXPECT_EQ(tcp().GetConnectionString("nohost"), "$" + QString::number(held + 1));
}

TEST_F(TetheringTcpProtocolTest, LinksAreAuthenticatedWithTheTrustStore) {
  struct TCase {
    const char* name;
    QString serverPassword;
    bool serverTrustsClient;
    bool clientTrustsServer;
    bool linked;
  };
  const TCase cases[] = {
      {"no password: Ok at once", "", false, false, true},
      {"both hold the digest", "Secret1234", true, true, true},
      {"unknown client with some digest", "Secret1234", false, true, false},
      {"empty digest", "Secret1234", true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.serverPassword, c.serverPassword);
    // After pairing both sides hold the digest of (password + token).
    if (c.serverTrustsClient) server->StoreKnownManager(client->Identifier(), "Tok3n");
    if (c.clientTrustsServer) client->StoreKnownManager(server->Identifier(), "Tok3n");
    EXPECT_EQ(connect(serverTarget()), c.linked);
    EXPECT_EQ(outgoing->IsConnected(), c.linked);
    TearDown();
  }
}

TEST_F(TetheringTcpProtocolTest, ATargetWithoutHostOrPortIsNotTried) {
  start("", "");
  for (const QString& target : {QString("127.0.0.1"), "$" + tcp().ActiveTarget(), QString()}) {
    SCOPED_TRACE(target.toStdString());
    EXPECT_FALSE(connect(target));
    EXPECT_FALSE(outgoing->IsConnected());
  }
}

// An accepted link that hands out one prepared frame.
class TOneFrameLink : public TTetheringNetworkComm {
public:
  explicit TOneFrameLink(QByteArray frame)
      : TTetheringNetworkComm(nullptr, "10.0.0.7$51000", TIPVersionPeer::IP_IPv4),
        frame_(std::move(frame)) {}
  QStringList written;

protected:
  QByteArray DoReadData() override { return std::exchange(frame_, {}); }
  void DoWriteData(const QByteArray& data) override { written << QString::fromUtf8(data); }
  bool GetConnected() override { return true; }

private:
  QByteArray frame_;
};

TEST_F(TetheringTcpProtocolTest, FramesReachTheProfileAndAnswersGoBackOverTheirLink) {
  start("", "");
  profile.echo = true;
  TOneFrameLink empty{QByteArray()};
  tcp().HandleIncomingData(&empty);
  TOneFrameLink frame{"hello"};
  tcp().HandleIncomingData(&frame);
  {
    std::lock_guard guard(profile.lock);
    EXPECT_EQ(profile.frames, QStringList{"hello"});
  }
  EXPECT_TRUE(empty.written.isEmpty());
  EXPECT_EQ(frame.written, QStringList{"re:hello"});

  // The same over a real link.
  ASSERT_TRUE(connect(serverTarget()));
  outgoing->SendData(QString("ping"));
  EXPECT_EQ(outgoing->ReceiveStringData(), "re:ping");
}

}  // namespace
