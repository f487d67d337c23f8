// The network adapter with real sockets on the loopback: port search,
// announcement, discovery answers, the shutdown broadcast, and the
// tether-probe program against it. The manager channel is moved to a port
// range of the test's own and broadcasts stay on 127.0.0.1.
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_adapter.h"
#include "run_program.h"
#include "tether_test_support.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <mutex>

using tethertest::TNetworkScope;
using tethertest::waitUntil;

namespace {

std::unique_ptr<TTetheringManager> programManager() {
  auto manager = std::make_unique<TTetheringManager>("FMXManager");
  manager->SetText("Spindora_TetheringManager");
  manager->SetEnabled(false);
  manager->SetAllowedAdapters("Network");
  manager->CreateAdapters();
  return manager;
}

QString ownConnection(const TTetheringManager& manager) {
  return manager.Adapters().value(0)->AdapterConnectionString();
}

// A peer on the loopback: a UDP socket on one port of the range that hears
// the broadcasts, and a TCP listener that collects the answers.
class TPeer {
public:
  explicit TPeer(int udpPort) : answers_(TIPVersionPeer::IP_IPv4) {
    bound = udp.bind(QHostAddress::AnyIPv4, static_cast<quint16>(udpPort));
    answers_.OnExecute = [this](TTetheringCustomComm* link) {
      const QString text = QString::fromUtf8(link->ReadData());
      std::lock_guard guard(lock_);
      received_ += text;
    };
    answers_.SetTarget("0");
    answers_.StartServer();
  }
  // The handler records into the fields below: the listener stops first.
  ~TPeer() { answers_.StopServer(); }
  QString tcpPort() const { return QString::number(answers_.ListeningPort()); }
  // The commands heard by UDP so far.
  QStringList heard() {
    while (udp.hasPendingDatagrams()) heard_ << QString::fromUtf8(udp.receiveDatagram().data());
    return heard_;
  }
  QStringList answers() {
    std::lock_guard guard(lock_);
    return SplitEscaped(received_, u'~');
  }
  void ask(int managerPort, const QStringList& params, int version = 1) {
    const QString text = ManagerCommandToText(FillManagerCommand(
        "TetheringDiscoverManagers", "EMPTYTOKEN$" + tcpPort(), version, params));
    udp.writeDatagram(text.toUtf8(), QHostAddress::LocalHost, static_cast<quint16>(managerPort));
  }

  QUdpSocket udp;
  bool bound = false;

private:
  TTetheringNetworkServerComm answers_;
  std::mutex lock_;
  QString received_;
  QStringList heard_;
};

int portOf(const QString& connection) { return connection.section(u'$', 1).toInt(); }

TEST(TetheringNetworkAdapterTest, AnEnabledManagerAnnouncesItselfAndAnswersDiscovery) {
  TNetworkScope scope;
  TPeer peer(scope.last());
  ASSERT_TRUE(peer.bound);
  auto manager = programManager();
  manager->SetEnabled(true);
  ASSERT_TRUE(manager->Enabled());
  const int port = portOf(ownConnection(*manager));
  EXPECT_GE(port, scope.first());
  EXPECT_LT(port, scope.last());
  const QString id = manager->Identifier();

  // The manager hears its own announcement on the loopback and learns its
  // address from it, without answering itself.
  const QString own = "127.0.0.1$" + QString::number(port);
  ASSERT_TRUE(waitUntil([&] { return ownConnection(*manager) == own; }));
  ASSERT_TRUE(waitUntil([&] { return !peer.heard().isEmpty(); }));
  EXPECT_EQ(peer.heard()[0], "TetheringNewManager|EMPTYTOKEN$" + QString::number(port) + "|1|" + id +
                                 "|FMXManager|Spindora_TetheringManager|" + QString::number(port) + "~");

  // A filter that names nothing of ours gets no answer while unpaired; the
  // answers keep their order, so the next one is the first to arrive.
  peer.ask(port, {peer.tcpPort(), "EMPTYTOKEN", "EMPTYTOKEN"});
  peer.ask(port, {peer.tcpPort()});
  peer.ask(port, {}, 0);
  ASSERT_TRUE(waitUntil([&] { return peer.answers().size() == 2; }));
  EXPECT_EQ(peer.answers()[0], "TetheringServerDiscovered|" + own + "|1|" + id +
                                   "|FMXManager|Spindora_TetheringManager|Network");
  EXPECT_EQ(peer.answers()[1], "TetheringServerDiscovered|" + own + "|0|" + id +
                                   "|FMXManager|Spindora_TetheringManager");

  manager->SetEnabled(false);
  ASSERT_TRUE(waitUntil([&] { return peer.heard().size() == 2; }));
  EXPECT_EQ(peer.heard()[1], "TetheringShutdown|" + own + "|1|" + id + "~");
  // The port is free again.
  QTcpServer after;
  EXPECT_TRUE(after.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)));
}

TEST(TetheringNetworkAdapterTest, ASecondManagerTakesTheNextFreePort) {
  TNetworkScope scope;
  auto first = programManager();
  first->SetEnabled(true);
  ASSERT_TRUE(first->Enabled());
  TPeer peer(scope.last());
  ASSERT_TRUE(peer.bound);
  auto second = programManager();
  second->SetEnabled(true);
  ASSERT_TRUE(second->Enabled());
  const int port = portOf(ownConnection(*second));
  EXPECT_GT(port, portOf(ownConnection(*first)));
  // It announces itself on its own port, not knowing its address yet.
  ASSERT_TRUE(waitUntil([&] { return !peer.heard().isEmpty(); }));
  EXPECT_TRUE(peer.heard()[0].startsWith("TetheringNewManager|EMPTYTOKEN$" + QString::number(port) + "|"));
  EXPECT_NE(first->Identifier(), second->Identifier());
}

TEST(TetheringNetworkAdapterTest, NoFreePortLeavesTheManagerDisabled) {
  TNetworkScope scope;
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
  TTetheringNetworkSettings::SetManagerPorts(taken.serverPort(), taken.serverPort());
  auto manager = programManager();
  int errors = 0;
  manager->OnError = [&](TTetheringManager*, TTetheringAdapter*, TTetheringError) { ++errors; };
  manager->SetEnabled(true);
  EXPECT_FALSE(manager->Enabled());
  EXPECT_EQ(errors, 1);
}

TEST(TetheringNetworkAdapterTest, DatagramsAreQueuedWithTheirReplyAddress) {
  TTetheringNetworkAdapterV4_UDP adapter;
  adapter.SetAdapterConnectionString("10.0.0.5$2020");
  // Not started: what a datagram queues stays in the queue.
  TTetheringNetworkManagerCommunicationThread_UDP thread(&adapter, TIPVersionPeer::IP_IPv4, {});
  struct TCase {
    QString name;
    QString from;
    QByteArray data;
    QStringList queued;
  };
  const TCase cases[] = {
      {"reply to the sender's host on the port it names", "10.0.0.7$51000",
       "A|EMPTYTOKEN$2021|1|p\\|q~~B|x|1~",  // the second has no port: no reply address
       {"10.0.0.7$2021|A\\|EMPTYTOKEN$2021\\|1\\|p\\\\|q"}},
      {"our own words heard back", "10.0.0.5$40000", "C|EMPTYTOKEN$2020|1~", {}},
      {"an unreadable piece ends the datagram", "10.0.0.7$1", "Bad~D|h$1|1~", {}},
      {"not UTF-8", "10.0.0.7$1", "D|h$1|1|\xff~", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    thread.DoOnReceiveData(c.from, c.data);
    QStringList queued;
    while (thread.CommandQueue().Count() > 0) queued << thread.CommandQueue().Dequeue();
    EXPECT_EQ(queued, c.queued);
  }
  // The loop splits an entry back into reply address and command.
  thread.DoOnReceiveData("10.0.0.7$51000", "A|EMPTYTOKEN$2021|1|p\\|q~");
  const QStringList entry = SplitEscaped(thread.CommandQueue().Dequeue(), u'|');
  ASSERT_EQ(entry.size(), 2);
  EXPECT_EQ(entry[0], "10.0.0.7$2021");
  EXPECT_EQ(ParseManagerCommand(entry[1]).Params, QStringList({"p|q"}));
}

TEST(TetheringNetworkAdapterTest, ConnectionsCombineHostAndPort) {
  EXPECT_EQ(CombineConnection("10.0.0.7$51000", "EMPTYTOKEN$2021"), "10.0.0.7$2021");
  EXPECT_EQ(CombineConnection("10.0.0.7", "a$1"), "10.0.0.7$1");
  TTetheringNetworkAdapterV4_UDP adapter;
  EXPECT_EQ(adapter.AdapterType(), "Network");
  EXPECT_EQ(adapter.GetDefaultTimeout(), 2900);
  EXPECT_EQ(adapter.MaxConnections(), 71);
  EXPECT_EQ(adapter.GetTargetConnection(1, 5), "2041");
  struct TAddress {
    QString text;
    bool ip, subnet;
  };
  const TAddress addresses[] = {{"192.168.1.0", true, true},   {"192.168.1.7", true, false},
                                {"192.168.1.300", false, false}, {"printer.local", false, false},
                                {"1.2.3", false, false}};
  for (const TAddress& a : addresses) {
    SCOPED_TRACE(a.text.toStdString());
    EXPECT_EQ(adapter.IsIPAddress(a.text), a.ip);
    if (a.ip) {
      EXPECT_EQ(adapter.IsSubnetAddress(a.text), a.subnet);
    }
  }
}

TEST(TetheringNetworkAdapterTest, TheProbeFindsTheManager) {
  TNetworkScope scope;
  auto manager = programManager();
  manager->SetEnabled(true);
  ASSERT_TRUE(manager->Enabled());
  const QString port = QString::number(portOf(ownConnection(*manager)));
  // A plain fork: see run_program.h.
  const TRun probe = run(TETHER_PROBE_PATH, {"--host", "127.0.0.1", "--ports",
                                             QString::number(scope.first()) + "-" + QString::number(scope.last()),
                                             "--wait", "1500"});
  const QString output = probe.out;
  EXPECT_EQ(probe.exitCode, 0) << output.toStdString();
  EXPECT_TRUE(output.contains("manager \"Spindora_TetheringManager\" name FMXManager id " +
                              manager->Identifier() + " port " + port))
      << output.toStdString();
}

}  // namespace
