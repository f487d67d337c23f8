// The adapter base over a recording communication thread: what it sends to
// start an exchange, its discovery timer, the profile list it answers with,
// and the registries.
#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"
#include "tether_test_support.h"

#include <gtest/gtest.h>

#include <thread>

using tethertest::TCaptureThread;
using tethertest::TFakeProfile;
using tethertest::TTestAdapter;
using tethertest::waitUntil;

namespace {

// A manager with one recording adapter of the given type, enabled.
struct TRig {
  // The adapter moves into the manager, so its address is kept first for the tests to reach it.
  // Enabling comes last, when the adapter is already in place.
  explicit TRig(const QString& type = "Network") {
    auto owned = std::make_unique<TTestAdapter>(type);
    adapter = owned.get();
    manager.SetAllowedAdapters(type);
    manager.AddAdapter(std::move(owned));
    manager.SetEnabled(true);
  }
  TTetheringManager manager{"FMXManager"};
  TTestAdapter* adapter = nullptr;
};

// Identity and names are fixed; the tests vary just the adapter type, the connection string in the
// form host$port, and the version the remote side speaks.
TTetheringManagerInfo remoteOn(const QString& type, const QString& connection, int version) {
  TTetheringManagerInfo remote;
  remote.ManagerIdentifier = "{REMOTE}";
  remote.ManagerName = "RemoteManager";
  remote.ManagerText = "Spindora_Remote";
  remote.ManagerAdapters = type;
  remote.ConnectionString = connection;
  remote.Version = version;
  return remote;
}

TEST(TetheringAdapterTest, ASecondDiscoveryCancelsTheFirst) {
  TRig rig;
  std::vector<TTetheringManagerInfoList> ends;
  rig.manager.OnEndManagersDiscovery = [&](TTetheringManager*, const TTetheringManagerInfoList& list) {
    ends.push_back(list);
  };
  // The first discovery gets the longer time-out, 300 ms against 100 ms, so its end would still be
  // due after the second one's has been reported.
  rig.adapter->StartManagersDiscovery(300, QStringList{"first"}, {}, {});
  // This manager is found during the first discovery and must not turn up in the list that the
  // second one reports.
  rig.adapter->AddRemoteManager("{A}", "A", 1, "Network", "10.0.0.1$2020", "TextA");
  rig.adapter->StartManagersDiscovery(100, QStringList{"second"}, {}, {});
  ASSERT_TRUE(waitUntil([&] { return !ends.empty(); }));
  // Past the first discovery's time-out: its end never comes.
  tethertest::waitUntil([] { return false; }, 400);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].isEmpty());  // the list started again with the second
  // Both discoveries were carried out, though just one of them reported an end.
  EXPECT_TRUE(waitUntil([&] { return rig.adapter->discoveries().size() == 2; }));
}

TEST(TetheringAdapterTest, ACancelledDiscoveryReportsNoEnd) {
  TRig rig;
  int ends = 0;
  rig.manager.OnEndManagersDiscovery = [&](TTetheringManager*, const TTetheringManagerInfoList&) { ++ends; };
  // The cancel follows at once; the discovery's time-out is long enough
  // that a loaded machine cannot let it run out first.
  rig.adapter->StartManagersDiscovery(1000, QStringList{}, {}, {});
  rig.manager.CancelDiscoverManagers();
  // The condition is never true, so this serves the main thread for the full 1500 ms, well past
  // the 1000 ms after which an end would have been reported.
  tethertest::waitUntil([] { return false; }, 1500);
  EXPECT_EQ(ends, 0);
}

TEST(TetheringAdapterTest, TargetsJoinedBySemicolonAreAllDiscovered) {
  TRig rig;
  std::vector<TTetheringManagerInfoList> ends;
  rig.manager.OnEndManagersDiscovery = [&](TTetheringManager*, const TTetheringManagerInfoList& list) {
    ends.push_back(list);
  };
  // The time-out has to leave room for both answers added by hand below, since the end hands over
  // what was collected until then.
  rig.manager.DiscoverManagers(1000, QString("192.168.1.7;printer.local"));
  ASSERT_TRUE(waitUntil([&] { return !rig.adapter->discoveries().empty(); }));
  EXPECT_EQ(rig.adapter->discoveries()[0], QStringList({"192.168.1.7", "printer.local"}));
  // Two answers for one manager merge; the end hands them to the manager.
  rig.adapter->AddRemoteManager("{A}", "A", 1, "Network|Bluetooth", "10.0.0.1$2020", "TextA");
  rig.adapter->AddRemoteManager("{A}", "A", 1, "Network|Bluetooth", "10.0.0.1$2021", "TextA");
  ASSERT_TRUE(waitUntil([&] { return !ends.empty(); }));
  ASSERT_EQ(ends[0].size(), 1);
  // The connection string has one place for each adapter in "Network|Bluetooth". The later answer
  // replaces the Network place, so port 2021 wins over 2020, and the Bluetooth place stays an
  // empty token.
  EXPECT_EQ(ends[0][0].ConnectionString, "10.0.0.1$2021|EMPTYTOKEN");
  EXPECT_EQ(rig.manager.RemoteManagers().size(), 1);
}

TEST(TetheringAdapterTest, BluetoothProfileDiscoveriesWaitLonger) {
  struct TCase {
    QString type;
    int asked;
    int waited;
  };
  // Bluetooth asked for 5000 waits 10000, but asked for 6000 it waits 6000, so 10000 is no lower
  // limit for Bluetooth. Network keeps its 5000.
  const TCase cases[] = {{"Bluetooth", 5000, 10000}, {"Bluetooth", 6000, 6000}, {"Network", 5000, 5000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.type + " " + QString::number(c.asked)).toStdString());
    TRig rig(c.type);
    const TTetheringManagerInfo remote = remoteOn(c.type, "peer$1", 1);
    rig.adapter->capture()->WithNetworkInfo("peer$1", [](TNetworkInfo&) {});
    rig.adapter->StartProfilesDiscovery(remote, c.asked);
    EXPECT_EQ(rig.adapter->capture()->EndProfilesTimeout("peer$1"), c.waited);
    EXPECT_TRUE(rig.adapter->capture()->IsEndProfilesTimerRunning("peer$1"));
    // The request is looked for right after the call, without waiting: it has to be sent before
    // StartProfilesDiscovery returns.
    ASSERT_EQ(rig.adapter->capture()->sent().size(), 1u);
    EXPECT_EQ(rig.adapter->capture()->sent()[0].second, "TetheringDiscoverProfiles|EMPTYTOKEN|1~");
    // Cancelling must stop the timer of this connection, or the end of a discovery nobody waits
    // for would still come.
    rig.adapter->CancelProfilesDiscovery(remote);
    EXPECT_FALSE(rig.adapter->capture()->IsEndProfilesTimerRunning("peer$1"));
  }
}

TEST(TetheringAdapterTest, APairRequestCarriesTheAdaptersFromVersionOne) {
  struct TCase {
    int version;
    int params;
  };
  // A remote manager of version 0 gets four parameters; from version 1 on the list of adapters
  // follows as a fifth.
  for (const TCase c : {TCase{0, 4}, TCase{1, 5}, TCase{2, 5}}) {
    SCOPED_TRACE(c.version);
    TRig rig;
    rig.adapter->PairManager(remoteOn("Network", "10.0.0.9$2020", c.version), 1234);
    const auto sent = rig.adapter->capture()->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "10.0.0.9$2020");
    // A sent text closes each command with a tilde, so it is split there, with escapes respected,
    // and the first piece is parsed.
    const TTetheringManagerCommand request =
        ParseManagerCommand(SplitEscaped(sent[0].second, u'~').value(0));
    EXPECT_EQ(request.CommandText, "TetheringRequestPair");
    // The request is written in the remote manager's version, not in the local one.
    EXPECT_EQ(request.Version, c.version);
    // Stops the test here on a wrong count, because the parameters are read by index below.
    ASSERT_EQ(ParamCount(request), c.params);
    EXPECT_EQ(request.Params[0], rig.manager.Identifier());
    EXPECT_EQ(request.Params[1], "FMXManager");
    EXPECT_EQ(request.Params[3], "10.0.0.9$2020");
    if (c.params == 5) {
      EXPECT_EQ(request.Params[4], "Network");
    }
    // The pairing state is kept under the connection string the request went to, and it already
    // waits for the response when PairManager returns.
    EXPECT_EQ(rig.adapter->capture()->PairingStateOf("10.0.0.9$2020"), TPairingState::WaitingPairResponse);
    // The time-out held for the call only.
    EXPECT_EQ(rig.adapter->capture()->ReconnectTimeout(), -1);
  }
}

TEST(TetheringAdapterTest, NothingIsSentWhileTheManagerIsDisabled) {
  TRig rig;
  rig.manager.SetEnabled(false);
  // The thread is gone with the listener: pairing is silently nothing.
  rig.adapter->PairManager(remoteOn("Network", "10.0.0.9$2020", 1));
  // With no thread there is no capture() to ask for sent commands, so the missing thread itself is
  // what gets checked.
  EXPECT_EQ(rig.adapter->CommThread(), nullptr);
}

// A listening protocol that tells where it is reached.
class TFakeProtocol : public TTetheringProtocol {
public:
  using TTetheringProtocol::TTetheringProtocol;
  QString ProtocolType() const override { return "TCP"; }
  bool IsConnected() override { return false; }
  void StopCommunication() override {}
  void StartCommunication() override { ++started; }
  bool Connect(const TTetheringConnection&, int) override { return false; }
  void Disconnect() override {}
  QString GetConnectionString(const QString& managerConnectionString) override {
    return managerConnectionString.section(u'$', 0, 0) + "$2040";
  }
  // Counts the starts, so that the registry test can tell that a new protocol was started exactly
  // once.
  int started = 0;

protected:
  void DoSendData(const QByteArray&) override {}
  QByteArray DoReceiveData() override { return {}; }
  bool DoReceiveStream(QIODevice&) override { return false; }
  bool DoSendStream(QIODevice&) override { return false; }
};

TEST(TetheringAdapterTest, OnlyVisibleProfilesAreListed) {
  TRig rig;
  rig.adapter->SetAdapterConnectionString("192.168.1.20$2020");
  TFakeProfile visible("{P1}", "Spindora_TetheringAppProfile", "Spindora_TetheringAppProfile");
  TFakeProfile hidden("{P2}", "Hidden", "Hidden", false);
  TFakeProtocol protocol(rig.adapter, false);
  visible.protocols = {&protocol};
  rig.manager.RegisterProfile(&visible);
  rig.manager.RegisterProfile(&hidden);
  // One line for each visible profile: manager, profile, text, group, type and version, then its
  // protocols as type, adapter and connection string, each closed by a semicolon. The port is the
  // protocol's 2040 and not the manager's 2020.
  EXPECT_EQ(rig.adapter->GetProfilesText(),
            rig.manager.Identifier() +
                "|{P1}|Spindora_TetheringAppProfile|Spindora_TetheringAppProfile|APPLICATION|1|"
                "TCP,Network,192.168.1.20$2040;\n");
  // The manager was given the addresses of two local profiles that are destroyed before the rig
  // is, so they have to be taken out first.
  rig.manager.UnRegisterProfile(&visible);
  rig.manager.UnRegisterProfile(&hidden);
}

TEST(TetheringAdapterTest, TheOwnConnectionStringIgnoresEmptyTokens) {
  TTestAdapter adapter("Network");
  EXPECT_EQ(adapter.AdapterConnectionString(), "EMPTYTOKEN");
  // Only a bare empty token is ignored; one followed by a port counts as a value and is kept
  // through the two calls after it.
  adapter.SetAdapterConnectionString("EMPTYTOKEN$2021");
  adapter.SetAdapterConnectionString("");
  adapter.SetAdapterConnectionString("EMPTYTOKEN");
  EXPECT_EQ(adapter.AdapterConnectionString(), "EMPTYTOKEN$2021");
  // The remote string behaves differently: the first value set stays, and a second one does not
  // replace it.
  adapter.SetRemoteAdapterConnectionString("a$1");
  adapter.SetRemoteAdapterConnectionString("b$2");
  EXPECT_EQ(adapter.RemoteAdapterConnectionString(), "a$1");
}

TEST(TetheringRegistryTest, AnAdapterTypeKeepsItsFirstRegistration) {
  // Both factories use the same type name but build adapters that report different types, which
  // shows whose factory was kept. The second registration is dropped without an exception, unlike
  // that of a protocol.
  TTetheringAdapters::RegisterAdapter([] { return std::make_unique<TTestAdapter>("first"); }, "Radio-test");
  TTetheringAdapters::RegisterAdapter([] { return std::make_unique<TTestAdapter>("second"); }, "Radio-test");
  const auto adapter = TTetheringAdapters::GetAdapterInstance("Radio-test");
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->AdapterType(), "first");
  EXPECT_TRUE(TTetheringAdapters::RegisteredAdapters().contains("Network"));  // the layer's own
  EXPECT_TRUE(TTetheringAdapters::RegisteredAdapters().contains("Bluetooth"));
  // The registry is shared by the whole program, so the test's type must not stay behind for other
  // tests.
  TTetheringAdapters::UnRegisterAdapter("Radio-test");
  EXPECT_EQ(TTetheringAdapters::GetAdapterInstance("Radio-test"), nullptr);
  EXPECT_EQ(TTetheringAdapters::GetAdapterInstance("Unknown"), nullptr);
}

TEST(TetheringRegistryTest, AProtocolTypeCannotBeRegisteredTwice) {
  const auto factory = [](TTetheringAdapter* adapter, bool asClient) {
    return std::make_unique<TFakeProtocol>(adapter, asClient);
  };
  TTetheringProtocols::RegisterProtocol(factory, "TCP-test");
  EXPECT_THROW(TTetheringProtocols::RegisterProtocol(factory, "TCP-test"), ETetheringException);
  TRig rig;  // a listening adapter: the new protocol starts at once
  // Declared before the protocol made from it, as the rig is, so that both outlive the protocol
  // that refers to them.
  TFakeProfile profile("{P}", "T", "G");
  const auto protocol = TTetheringProtocols::GetProtocolInstance(&profile, "TCP-test", rig.adapter, false);
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->Profile(), &profile);
  // The cast holds because the registered factory makes nothing but TFakeProtocol.
  EXPECT_EQ(static_cast<TFakeProtocol*>(protocol.get())->started, 1);
  EXPECT_EQ(TTetheringProtocols::GetProtocolInstance(&profile, "Nope", rig.adapter, false), nullptr);
  TTetheringProtocols::UnRegisterProtocol("TCP-test");
  EXPECT_EQ(TTetheringProtocols::GetProtocolInstance(&profile, "TCP-test", rig.adapter, false), nullptr);
}

TEST(TetheringConnectionTest, ACloneHasNoProtocol) {
  TTetheringConnection connection("10.0.0.2$2040", "TCP");
  // The connection owns its protocol alone, so a clone takes over the address and the type but
  // starts without a protocol.
  connection.FProtocol = std::make_unique<TFakeProtocol>(nullptr, true);
  const auto clone = connection.Clone();
  EXPECT_EQ(clone->FConnectionString, "10.0.0.2$2040");
  EXPECT_EQ(clone->FProtocolType, "TCP");
  EXPECT_EQ(clone->FProtocol, nullptr);
}

}  // namespace
