// What the network communication thread takes in besides datagrams: whole
// commands read from a manager-channel TCP connection, shutdowns that name
// a manager, and the discovery's targets and its log line.
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_adapter.h"
#include "online/group/tether/tethering_protocol.h"
#include "tether_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

using tethertest::TNetworkScope;
using tethertest::waitUntil;

namespace {

// The remote-link log of a test, read back line by line.
class TRemoteLogScope {
public:
  // Member initialisers run before this body, so dir_ already names an existing directory when the
  // log file is opened in it.
  TRemoteLogScope() {
    mlog::init(TAppFormats::myFormatSettings(), dir_.path() + "/intake.log", "1010", false);
    mlog::remoteActive = true;
    // The returned lines are dropped on purpose: what an earlier test left waiting must not
    // satisfy contains().
    mlog::takeRemoteMemoLines();
  }
  // This body runs before the members are destroyed, so the directory still exists while mlog lets
  // go of its file.
  ~TRemoteLogScope() {
    mlog::remoteActive = false;
    mlog::prepareFree();
  }
  bool contains(const QString& text) {
    // Fetched lines are kept in lines_, so a line taken by one call is still found by the next. A
    // test may therefore ask for its texts in any order, whatever order they were logged in.
    lines_ << mlog::takeRemoteMemoLines();
    return std::any_of(lines_.cbegin(), lines_.cend(),
                       [&](const QString& line) { return line.contains(text); });
  }

private:
  QTemporaryDir dir_;
  QStringList lines_;
};

// An accepted connection whose reads hand out prepared chunks, then nothing.
class TChunkedLink : public TTetheringNetworkComm {
public:
  TChunkedLink(std::deque<QByteArray> chunks, bool connected)
      : TTetheringNetworkComm(nullptr, "10.0.0.7$51000", TIPVersionPeer::IP_IPv4),
        chunks_(std::move(chunks)),
        connected_(connected) {}
  // Counts the reads made after the prepared chunks ran out, which is how the test sees how long
  // the thread was patient.
  int emptyReads = 0;

protected:
  // An empty result means "nothing came". Whether that is a pause or the end of the connection is
  // told by GetConnected() alone.
  QByteArray DoReadData() override {
    if (chunks_.empty()) {
      ++emptyReads;
      return {};
    }
    QByteArray chunk = chunks_.front();
    chunks_.pop_front();
    return chunk;
  }
  // The answer never changes during a test. A link built with true does not end by itself, so
  // DoTCPExecute() has to stop on a limit of its own.
  bool GetConnected() override { return connected_; }

private:
  std::deque<QByteArray> chunks_;
  bool connected_;
};

// Empties the queue as well as listing it, so entries of one case cannot show up in the next,
// which uses the same thread object.
QStringList drain(TCommandQueue& queue) {
  QStringList entries;
  while (queue.Count() > 0) entries << queue.Dequeue();
  return entries;
}

TEST(TetheringNetworkIntakeTest, TcpCommandsAreQueuedOnlyWhenComplete) {
  TRemoteLogScope log;
  TTetheringNetworkAdapterV4_UDP adapter;
  // Not started: what the connection queues stays in the queue.
  TTetheringNetworkManagerCommunicationThread_UDP thread(&adapter, TIPVersionPeer::IP_IPv4, {});
  struct TCase {
    const char* name;
    std::deque<QByteArray> chunks;
    bool connected;
    QStringList queued;
    QString logged;
  };
  // 70 * 1024 is 71680 bytes, fed below as 30000 and then 41680.
  const QByteArray big(70 * 1024, 'x');
  const TCase cases[] = {
      {"two commands in three chunks", {"A|EMPTYTOKEN$2021|1|p", "~B|10.0.0.7$", "2022|1~"}, true,
       {"10.0.0.7$51000|A\\|EMPTYTOKEN$2021\\|1\\|p", "10.0.0.7$51000|B\\|10.0.0.7$2022\\|1"}, ""},
      {"70 KiB without an end", {big.left(30000), big.mid(30000), "A|h$1|1~"}, true, {},
       "without command end dropped"},
      {"the peer goes before the end", {"A|h$1|1"}, false, {}, "unfinished command"},
      {"not UTF-8", {"A|h$1|\xff~"}, true, {}, "is not UTF-8"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TChunkedLink link(c.chunks, c.connected);
    thread.DoTCPExecute(&link);
    EXPECT_EQ(drain(thread.CommandQueue()), c.queued);
    // The log is shared by all rows, which works because each expected text differs from the
    // others. The first row expects no particular line.
    if (!c.logged.isEmpty()) {
      EXPECT_TRUE(log.contains(c.logged));
    }
  }
  // A connection that stays open but never finishes its command is given
  // up after the limit of empty reads.
  TChunkedLink stalled({"A|h$1|1"}, true);
  thread.DoTCPExecute(&stalled);
  EXPECT_TRUE(drain(thread.CommandQueue()).isEmpty());
  // As many as kMaxEmptyReads empty reads are put up with; the one after them ends the connection,
  // hence the added 1.
  EXPECT_EQ(stalled.emptyReads,
            TTetheringNetworkManagerCommunicationThread::kMaxEmptyReads + 1);
}

// Builds the command as ProcessResponse() takes it, which is without the closing "~" that chop()
// removes. The connection inside the text, "EMPTYTOKEN$2020", names no host, so the sender can be
// judged only by the connection passed beside the text.
QString shutdownOf(const QString& identifier) {
  QString text = ManagerCommandToText(
      FillManagerCommand("TetheringShutdown", "EMPTYTOKEN$2020", 1, {identifier}));
  text.chop(1);
  return text;
}

TEST(TetheringNetworkIntakeTest, AShutdownCountsOnlyFromThatManagersAddress) {
  TRemoteLogScope log;
  TTetheringManager manager("FMXManager");
  manager.SetEnabled(false);
  manager.SetAllowedAdapters("Network");
  manager.CreateAdapters();
  TTetheringAdapter* adapter = manager.Adapters().value(0);
  ASSERT_NE(adapter, nullptr);
  TTetheringNetworkManagerCommunicationThread_UDP thread(adapter, TIPVersionPeer::IP_IPv4, {});
  // Atomic because the event may be raised on another thread than the one that reads the count.
  std::atomic<int> shutdowns{0};
  manager.OnRemoteManagerShutdown = [&](TTetheringManager*, const QString&) { ++shutdowns; };
  // Ties the identifier to an address. The shutdown names only "{PEER}", so this entry is what its
  // sender is compared with.
  thread.SetManagerId("10.0.0.7$2020", "{PEER}");
  thread.SetState("10.0.0.7$2020", TPairingState::Paired);

  QString connection = "10.0.0.66$40000";
  QString response;
  thread.ProcessResponse(shutdownOf("{PEER}"), connection, response);
  EXPECT_TRUE(log.contains("TetheringShutdown of {PEER} from 10.0.0.66 ignored"));
  EXPECT_EQ(thread.PairingStateOf("10.0.0.7$2020"), TPairingState::Paired);

  // Port 40000 is not the 2020 of the known connection, and the shutdown still counts: only the
  // host part is compared.
  connection = "10.0.0.7$40000";
  thread.ProcessResponse(shutdownOf("{PEER}"), connection, response);
  EXPECT_TRUE(response.isEmpty());
  EXPECT_EQ(thread.PairingStateOf("10.0.0.7$2020"), TPairingState::Waiting);
  EXPECT_TRUE(waitUntil([&] { return shutdowns.load() == 1; }));
}

// A network thread whose addressed sends are recorded instead of sent; a
// send to a host name that does not resolve fails as a socket would.
class TRecordingNetworkThread : public TTetheringNetworkManagerCommunicationThread_UDP {
public:
  using TTetheringNetworkManagerCommunicationThread_UDP::TTetheringNetworkManagerCommunicationThread_UDP;
  // Three ways out: an empty host goes on to the real implementation, a literal address is
  // recorded, and anything else throws.
  void SendBroadcast(const QString& data, const QString& host) override {
    if (host.isEmpty()) {
      TTetheringNetworkManagerCommunicationThread_UDP::SendBroadcast(data, host);
      return;
    }
    if (!QHostAddress(host).isNull()) {
      std::lock_guard guard(lock);
      sent.emplace_back(host, data);
      return;
    }
    throw ETetheringCommException("Host not found: " + host);
  }
  // Guards sent, which the test reads while the discovery may still be adding to it.
  std::mutex lock;
  std::vector<std::pair<QString, QString>> sent;
};

class TRecordingNetworkAdapter : public TTetheringNetworkAdapterV4_UDP {
public:
  // The cast holds because CreateCommThread() below makes no other type. The pointer is borrowed
  // and is null when there is no thread.
  TRecordingNetworkThread* recorder() const {
    return static_cast<TRecordingNetworkThread*>(CommThread().get());
  }

protected:
  std::unique_ptr<TTetheringManagerCommunicationThread> CreateCommThread(const QString& bind) override {
    return std::make_unique<TRecordingNetworkThread>(this, TIPVersionPeer::IP_IPv4, bind);
  }
};

TEST(TetheringNetworkIntakeTest, ADiscoverySweepsASubnetAndSurvivesAnUnknownName) {
  TNetworkScope scope;
  TRemoteLogScope log;
  TTetheringManager manager("FMXManager");
  manager.SetEnabled(false);
  manager.SetAllowedAdapters("Network");
  auto owned = std::make_unique<TRecordingNetworkAdapter>();
  // Taken before the move: afterwards the manager owns the adapter, and this pointer is good only
  // while the manager keeps it.
  TRecordingNetworkAdapter* adapter = owned.get();
  manager.AddAdapter(std::move(owned));
  manager.SetEnabled(true);
  ASSERT_TRUE(manager.Enabled());
  ASSERT_NE(adapter->recorder(), nullptr);
  // Returns a copy made under the lock, so the test can look through it while further sends
  // arrive.
  const auto sent = [&] {
    std::lock_guard guard(adapter->recorder()->lock);
    return adapter->recorder()->sent;
  };

  adapter->StartManagersDiscovery(60000, {"192.168.1.300", "192.168.1.0", "10.1.2.3"}, {}, {});
  ASSERT_TRUE(waitUntil([&] { return sent().size() == 255; }));
  const auto targets = sent();
  EXPECT_EQ(targets.front().first, "192.168.1.1");
  EXPECT_EQ(targets[253].first, "192.168.1.254");
  EXPECT_EQ(targets.back().first, "10.1.2.3");
  for (const auto& [host, data] : targets) {
    EXPECT_NE(host, "192.168.1.0");
    EXPECT_NE(host, "192.168.1.255");
  }
  // Without profile filters the discovery carries the own port alone.
  const TTetheringManagerCommand discovery =
      ParseManagerCommand(SplitEscaped(targets.front().second, u'~').value(0));
  EXPECT_EQ(discovery.CommandText, "TetheringDiscoverManagers");
  EXPECT_EQ(discovery.Params, QStringList{adapter->recorder()->Target()});
  // The mark in "Won´t" is an acute accent, not an apostrophe; typed differently, the text would
  // not be found.
  EXPECT_TRUE(log.contains("Won´t activate IP-Address-Patch in TTetheringNetworkAdapterCommon"));
  // The exception thrown by SendBroadcast() ends up as this line. The bad name stands first in the
  // list, so the sends counted above show that the rest was still tried.
  EXPECT_TRUE(log.contains("DoManagersDiscovery 192.168.1.300: Host not found"));

  // With a group filter only, the text filter is "EMPTYTOKEN".
  adapter->StartManagersDiscovery(60000, {"10.1.2.4"}, {"Spindora_TetheringAppProfile"}, {});
  // The 255 earlier sends are still in the record, so one new target makes 256 and the new text is
  // the last one.
  ASSERT_TRUE(waitUntil([&] { return sent().size() == 256; }));
  const TTetheringManagerCommand filtered =
      ParseManagerCommand(SplitEscaped(sent().back().second, u'~').value(0));
  EXPECT_EQ(filtered.Params, (QStringList{adapter->recorder()->Target(),
                                          "Spindora_TetheringAppProfile", "EMPTYTOKEN"}));
  manager.SetEnabled(false);
}

}  // namespace

namespace {

TEST(TetheringNetworkIntakeTest, TheMulticastAdaptersAreRegisteredWithTheirAddressRules) {
  const QStringList registered = TTetheringAdapters::RegisteredAdapters();
  EXPECT_LT(registered.indexOf("Network"), registered.indexOf("Network_V4"));
  EXPECT_LT(registered.indexOf("Network_V4"), registered.indexOf("Network_V6"));
  const auto v4 = TTetheringAdapters::GetAdapterInstance("Network_V4");
  const auto v6 = TTetheringAdapters::GetAdapterInstance("Network_V6");
  ASSERT_NE(v4, nullptr);
  ASSERT_NE(v6, nullptr);
  EXPECT_EQ(v4->AdapterType(), "Network_V4");
  EXPECT_EQ(v6->AdapterType(), "Network_V6");
  auto& ipv6 = static_cast<TTetheringNetworkAdapterCommon&>(*v6);
  EXPECT_TRUE(ipv6.IsIPAddress("fe80::1"));
  EXPECT_FALSE(ipv6.IsIPAddress("192.168.1.0"));
  // A final 0 marks a subnet to sweep for IPv4 only; the IPv6 adapter takes the same ending as an
  // ordinary address.
  EXPECT_FALSE(ipv6.IsSubnetAddress("fe80::0"));
  auto& ipv4 = static_cast<TTetheringNetworkAdapterCommon&>(*v4);
  EXPECT_TRUE(ipv4.IsSubnetAddress("192.168.1.0"));
}

}  // namespace

namespace {

TEST(TetheringNetworkIntakeTest, TheOwnAddressIsLearntOnlyFromThisMachine) {
  struct TCase {
    const char* name;
    QString source;
    int subnets;
    QString learnt;  // the own connection string after
  };
  // In the first row the host comes from the source, but its port 40000 is not taken over: what
  // follows the "$" is the thread's own port text, empty here. With two subnets no single address
  // would do, so a marker takes its place. In the last row the source is not this machine and the
  // old string stays.
  const TCase cases[] = {
      {"heard on the loopback", "127.0.0.1$40000", 0, "127.0.0.1$"},
      {"on a host of two subnets", "127.0.0.1$40000", 2, "MULTIHOMED$"},
      {"our identifier from elsewhere", "203.0.113.9$40000", 0, "EMPTYTOKEN$2020"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTetheringNetworkSettings::SetIPv4SubnetProvider([n = c.subnets] {
      QList<TIPv4Subnet> subnets;
      for (int i = 0; i < n; ++i)
        subnets << TIPv4Subnet{QString("10.0.%1.2").arg(i), 0x0A000000u + (i << 8), 0xFFFFFF00u, {}};
      return subnets;
    });
    TTetheringManager manager("FMXManager");
    manager.SetEnabled(false);
    manager.SetAllowedAdapters("Network");
    manager.CreateAdapters();
    TTetheringAdapter* adapter = manager.Adapters().value(0);
    ASSERT_NE(adapter, nullptr);
    // A known starting value, so that the last row can tell "left alone" from "overwritten".
    adapter->SetAdapterConnectionString("EMPTYTOKEN$2020");
    // Not started: it listens nowhere and its port text is empty.
    TTetheringNetworkManagerCommunicationThread_UDP thread(adapter, TIPVersionPeer::IP_IPv4, {});
    // The announcement carries this manager's own identifier, as when it hears itself. That match
    // alone is not enough to learn from, as the last row shows.
    thread.DoOnReceiveData(c.source, ManagerCommandToText(FillManagerCommand(
                                          "TetheringNewManager", "EMPTYTOKEN$2020", 1,
                                          {manager.Identifier(), "FMXManager", "T", "2020"}))
                                          .toUtf8());
    EXPECT_EQ(adapter->AdapterConnectionString(), c.learnt);
    // The provider is set for the whole process and would otherwise answer in later tests too.
    TTetheringNetworkSettings::Reset();
  }
}

}  // namespace
