// The manager over recording adapters: its lists and their merge rules,
// enabling, allowed adapters, pairing results, remote shutdown and
// notifications, and the discovery timer.
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_manager.h"
#include "tether_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>

using tethertest::TFakeProfile;
using tethertest::TTestAdapter;
using tethertest::waitUntil;

namespace {

TEST(TetheringManagerInfoTest, ConnectionListsMergeByPosition) {
  struct TMerge {
    QString oldList, newList, merged;
  };
  // EMPTYTOKEN marks a position without a connection. At each position a real new value wins,
  // otherwise the old one stays: in row two "c$3" replaces "a$1", while "b$2" remains because the
  // new list has nothing there. Lists of different lengths cannot be matched by position, so the
  // result is a single EMPTYTOKEN.
  const TMerge merges[] = {
      {"a$1|EMPTYTOKEN", "EMPTYTOKEN|b$2", "a$1|b$2"},
      {"a$1|b$2", "c$3|EMPTYTOKEN", "c$3|b$2"},
      {"a$1", "b$2|c$3", "EMPTYTOKEN"},  // lengths differ
      {"", "", ""},
      {"EMPTYTOKEN", "EMPTYTOKEN", "EMPTYTOKEN"},
  };
  for (const TMerge& m : merges) {
    SCOPED_TRACE((m.oldList + " + " + m.newList).toStdString());
    EXPECT_EQ(MergeArrayString(m.oldList, m.newList), m.merged);
  }
  struct TCreate {
    QString connection, adapters, type, result;
  };
  // The result has one position for each listed adapter, and the connection goes to the one whose
  // name equals the type. With "Network|Network" only the first takes it.
  const TCreate creates[] = {
      {"b$2", "Network|Bluetooth", "Bluetooth", "EMPTYTOKEN|b$2"},
      {"a$1", "Network|Bluetooth", "Network", "a$1|EMPTYTOKEN"},
      {"a$1", "Network", "Bluetooth", "EMPTYTOKEN"},  // type not listed: nothing set
      {"a$1", "Network|Network", "Network", "a$1|EMPTYTOKEN"},
  };
  for (const TCreate& c : creates) {
    SCOPED_TRACE((c.adapters + " " + c.type).toStdString());
    EXPECT_EQ(CreateArrayString(c.connection, c.adapters, c.type), c.result);
  }
}

TEST(TetheringManagerInfoTest, MergedRecordsKeepAllButTheirConnections) {
  // A made-up address that is only compared. It must never be dereferenced.
  TTetheringAdapter* const adapter = reinterpret_cast<TTetheringAdapter*>(0x10);
  const TTetheringManagerInfo first{"{A}", "Name", "Text", "a$1|EMPTYTOKEN", "Network|Bluetooth", 1, adapter};
  const TTetheringManagerInfo second{"{A}", "Other", "Other", "EMPTYTOKEN|b$2", "Network|Bluetooth", 0, nullptr};
  const TTetheringManagerInfo merged = MergeManagerInfo(first, second);
  // Everything but the connections comes from the first record, so the name, the text and the
  // adapter pointer of the second are dropped.
  TTetheringManagerInfo expected = first;
  expected.ConnectionString = "a$1|b$2";
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(GetAdapterConnection(merged, "Bluetooth"), "b$2");
  EXPECT_EQ(GetAdapterConnection(merged, "Network"), "a$1");
  // A type that is not listed gives an empty string, not EMPTYTOKEN.
  EXPECT_EQ(GetAdapterConnection(merged, "Network_V6"), "");
  TTetheringManagerInfo record = first;
  // "Bluetooth" is second in the adapter list, so the second connection is replaced and the first
  // is untouched.
  SetAdapterConnection(record, "c$3", "Bluetooth");
  EXPECT_EQ(record.ConnectionString, "a$1|c$3");
  // Both records carry {A}, and the index of the first match is returned. The next line shows that
  // letter case counts and that no match gives -1.
  EXPECT_EQ(IndexOfManager({second, first}, "{A}"), 0);
  EXPECT_EQ(IndexOfManager({second}, "{a}"), -1);
}

TEST(TetheringManagerTest, AllowedAdaptersReadBackJoinedByBars) {
  struct TCase {
    QString set, read;
  };
  // An empty setting reads back as "Network". Semicolons are accepted as separators but come back
  // as bars.
  const TCase cases[] = {{"", "Network"}, {"a;b", "a|b"}, {"a|b", "a|b"}, {"Bluetooth", "Bluetooth"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.set.toStdString());
    TTetheringManager manager;
    manager.SetAllowedAdapters(c.set);
    EXPECT_EQ(manager.AllowedAdapters(), c.read);
  }
}

TEST(TetheringManagerTest, AllowedAdaptersChangeOnlyWhileDisabled) {
  TTetheringManager manager;
  manager.SetAllowedAdapters("Test");
  // Nothing calls SetEnabled here: adding an adapter that can listen leaves the manager enabled,
  // which the next line makes sure of.
  manager.AddAdapter(std::make_unique<TTestAdapter>("Test"));
  ASSERT_TRUE(manager.Enabled());
  try {
    manager.SetAllowedAdapters("Network");
    FAIL() << "changed while enabled";
  } catch (const ETetheringException& e) {
    EXPECT_EQ(e.message(), "Cannot change AllowedAdapters, Manager already started.");
  }
  // The refused change must leave the present adapters in place.
  EXPECT_EQ(manager.Adapters().size(), 1);
  manager.SetEnabled(false);
  manager.SetAllowedAdapters("Network");
  // The adapters were made again from the registry.
  ASSERT_EQ(manager.Adapters().size(), 1);
  EXPECT_EQ(manager.Adapters()[0]->AdapterType(), "Network");
}

TEST(TetheringManagerTest, EnablingWithoutAListeningAdapterFails) {
  TTetheringManager manager;
  // Disabled first, so that the adapters and the profile are in place before the one attempt to
  // enable that is examined.
  manager.SetEnabled(false);
  manager.SetAllowedAdapters("One|Two");
  manager.AddAdapter(std::make_unique<TTestAdapter>("One", false));
  manager.AddAdapter(std::make_unique<TTestAdapter>("Two", false));
  TFakeProfile profile("{P}", "T", "G");
  manager.RegisterProfile(&profile);
  QList<TTetheringAdapter*> failed;
  manager.OnError = [&](TTetheringManager*, TTetheringAdapter* adapter, TTetheringError error) {
    // The errors are raised inside SetEnabled, which is why the list can be checked right after it
    // without a wait.
    EXPECT_EQ(error, TTetheringError::InitAdapterError);
    failed << adapter;
  };
  manager.SetEnabled(true);
  EXPECT_FALSE(manager.Enabled());
  // Each adapter that cannot listen is reported once, in the manager's own order.
  EXPECT_EQ(failed, manager.Adapters());
  EXPECT_EQ(profile.started.load(), 0);

  // One adapter that listens is enough; the profiles start communicating.
  manager.AddAdapter(std::make_unique<TTestAdapter>("Three", true));
  failed.clear();
  manager.SetEnabled(true);
  EXPECT_TRUE(manager.Enabled());
  // The two silent adapters are tried and reported again, but no longer keep the manager from
  // being enabled.
  EXPECT_EQ(failed.size(), 2);
  EXPECT_EQ(profile.started.load(), 1);
  manager.SetEnabled(false);
  EXPECT_EQ(profile.stopped.load(), 1);
  // The profile is declared after the manager and so is destroyed before it. Without this call the
  // manager would be left with a pointer to a dead profile.
  manager.UnRegisterProfile(&profile);
}

TEST(TetheringManagerTest, TheIdentifierIsANewGuidFixedByTheFirstAdapter) {
  TTetheringManager first("FMXManager");
  EXPECT_EQ(first.Text(), "FMXManager");
  // The identifier stays empty until an adapter is added, so code that needs it must add one
  // first.
  EXPECT_TRUE(first.Identifier().isEmpty());
  first.AddAdapter(std::make_unique<TTestAdapter>("A"));
  const QString id = first.Identifier();
  // The pattern asks for braces and upper-case digits. Identifiers are compared with letter case,
  // so the form matters.
  EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                  .match(id)
                  .hasMatch())
      << id.toStdString();
  first.AddAdapter(std::make_unique<TTestAdapter>("B"));
  EXPECT_EQ(first.Identifier(), id);
  TTetheringManager second;
  second.AddAdapter(std::make_unique<TTestAdapter>("A"));
  EXPECT_NE(second.Identifier(), id);
}

// The manager takes ownership of the storage, so saved points to a list in the test, where the
// written lines can still be seen. It has no initial value and must be set before the first save.
class TMemoryStorage : public TTetheringCustomStorage {
public:
  QString LoadManagerGUID() override { return "{STORED}"; }
  void SaveManagerGUID(const QString&) override {}
  void LoadRemoteManagersGUIDs(QStringList& lines) override { lines = {"{R}=abc"}; }
  void SaveRemoteManagersGUIDs(const QStringList& lines) override { *saved = lines; }
  QStringList* saved;
};

TEST(TetheringManagerTest, AStorageSuppliesIdentifierAndTrustStore) {
  TTetheringManager manager;
  // The list starts with a line in it, so that finding it empty later proves that a save took
  // place.
  QStringList saved{"nothing saved yet"};
  manager.OnRequestStorage = [&](TTetheringManager*, std::unique_ptr<TTetheringCustomStorage>& storage) {
    auto memory = std::make_unique<TMemoryStorage>();
    memory->saved = &saved;
    storage = std::move(memory);
  };
  // The first adapter makes the manager ask for its storage: the identifier and the trust store
  // are both there right afterwards.
  manager.AddAdapter(std::make_unique<TTestAdapter>("A"));
  EXPECT_EQ(manager.Identifier(), "{STORED}");
  EXPECT_EQ(manager.KnownManagers(), QStringList({"{R}=abc"}));
  // Forgetting {R} writes the shortened list to the storage at once, with no separate call to
  // save.
  manager.DoAuthErrorFromLocal("{R}");
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_TRUE(manager.KnownManagers().isEmpty());
}

TEST(TetheringManagerTest, TheTextFollowsTheNameUntilSet) {
  TTetheringManager manager("Old");
  manager.SetName("New");
  EXPECT_EQ(manager.Text(), "New");
  // Setting the text cuts its tie to the name, so the next SetName leaves it alone.
  manager.SetText("Spindora_TetheringManager");
  manager.SetName("Newer");
  EXPECT_EQ(manager.Text(), "Spindora_TetheringManager");
}

TEST(TetheringManagerTest, DiscoveryNeedsAnEnabledManager) {
  TTetheringManager manager;
  manager.AddAdapter(std::make_unique<TTestAdapter>("A"));
  manager.SetEnabled(false);
  try {
    manager.DiscoverManagers();
    FAIL() << "discovered while disabled";
  } catch (const ETetheringException& e) {
    // The message contains the identifier, which the manager has even though it is disabled,
    // because an adapter was added before.
    EXPECT_EQ(e.message(), "Manager " + manager.Identifier() + " is disabled");
  }
}

TEST(TetheringManagerTest, ASecondAnnouncementAddsItsConnection) {
  TTetheringManager manager;
  TTetheringAdapter* const adapter = reinterpret_cast<TTetheringAdapter*>(0x10);
  std::vector<TTetheringManagerInfo> events;
  manager.OnNewManager = [&](TTetheringManager*, const TTetheringManagerInfo& info) { events.push_back(info); };
  manager.DoNewManager({"{A}", "Name", "Text", "a$1|EMPTYTOKEN", "Network|Bluetooth", 1, adapter});
  // The same identifier with a connection for the other adapter type. The known record is
  // extended, not doubled, and its name and adapter pointer survive the null pointer given here.
  manager.DoNewManager({"{A}", "Other", "Other", "EMPTYTOKEN|b$2", "Network|Bluetooth", 0, nullptr});
  const TTetheringManagerInfoList managers = manager.RemoteManagers();
  ASSERT_EQ(managers.size(), 1);
  EXPECT_EQ(managers[0].ConnectionString, "a$1|b$2");
  EXPECT_EQ(managers[0].Adapter, adapter);
  EXPECT_EQ(managers[0].ManagerName, "Name");
  // Events reach the main thread queued.
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
  // The second event carries the merged record and not the announcement as it came in.
  EXPECT_EQ(events[1].ConnectionString, "a$1|b$2");
}

// A manager with one recording adapter, enabled.
struct TManagerRig {
  // The manager takes the adapter over, so the rig keeps a plain pointer for the tests. It is
  // valid only as long as the manager keeps that adapter.
  TManagerRig() {
    auto owned = std::make_unique<TTestAdapter>("Network");
    adapter = owned.get();
    manager.AddAdapter(std::move(owned));
    manager.SetEnabled(true);
  }
  TTetheringManagerInfo remote(const QString& id = "{REMOTE}") const {
    return {id, "Remote", "RemoteText", "10.0.0.9$2020", "Network", 1, adapter};
  }
  // Compares only the start of each text, so what follows the command does not matter, and counts
  // over all connections.
  int sentCount(const QString& command) const {
    int n = 0;
    for (const auto& [connection, text] : adapter->capture()->sent())
      if (text.startsWith(command)) ++n;
    return n;
  }
  TTetheringManager manager{"FMXManager"};
  TTestAdapter* adapter = nullptr;
};

TEST(TetheringManagerTest, PairingTwiceKeepsOnePairedEntry) {
  TManagerRig rig;
  int events = 0;
  rig.manager.OnPairedFromLocal = [&](TTetheringManager*, const TTetheringManagerInfo&) { ++events; };
  rig.adapter->capture()->WithNetworkInfo("10.0.0.9$2020", [](TNetworkInfo&) {});
  rig.manager.DoPairedFromLocal(rig.remote());
  rig.manager.DoPairedFromLocal(rig.remote());
  // The repeated pairing replaces or keeps the entry instead of adding one, yet it still raises
  // its own event, as the wait for two below shows.
  EXPECT_EQ(rig.manager.PairedManagers().size(), 1);
  // Each pairing asks for the paired manager's profiles, with 5000 ms.
  EXPECT_EQ(rig.sentCount("TetheringDiscoverProfiles"), 2);
  EXPECT_EQ(rig.adapter->capture()->EndProfilesTimeout("10.0.0.9$2020"), 5000);
  ASSERT_TRUE(waitUntil([&] { return events == 2; }));
  // Pairing with a paired manager does nothing.
  rig.manager.PairManager(rig.remote());
  EXPECT_EQ(rig.sentCount("TetheringRequestPair"), 0);
  // A manager with another identifier is not paired yet, even at the same address, so a request
  // does go out.
  rig.manager.PairManager(rig.remote("{OTHER}"));
  EXPECT_EQ(rig.sentCount("TetheringRequestPair"), 1);
}

// A profile that looks at the manager's lists while it is disconnected: a
// manager that still held a list's lock there would wait for itself.
class TCuriousProfile : public TFakeProfile {
public:
  TCuriousProfile(TTetheringManager& manager) : TFakeProfile("{LOCAL}", "T", "G"), manager_(manager) {}
  // Reads both lists before it records the call. Each call overwrites the counts, so the test sees
  // those of the last one.
  void Disconnect(const TTetheringProfileInfo& profile) override {
    pairedSeen = static_cast<int>(manager_.PairedManagers().size());
    profilesSeen = static_cast<int>(manager_.RemoteProfiles().size());
    TFakeProfile::Disconnect(profile);
  }
  // No list can have this size, so -1 left over would mean that Disconnect never ran.
  int pairedSeen = -1, profilesSeen = -1;

private:
  TTetheringManager& manager_;
};

TEST(TetheringManagerTest, ARemoteShutdownDisconnectsItsProfilesAfterReleasingTheLists) {
  TManagerRig rig;
  TCuriousProfile local(rig.manager);
  rig.manager.RegisterProfile(&local);
  QStringList shutdowns;
  rig.manager.OnRemoteManagerShutdown = [&](TTetheringManager*, const QString& id) { shutdowns << id; };
  rig.manager.DoNewManager(rig.remote());
  rig.manager.DoPairedFromLocal(rig.remote());
  TTetheringProfileInfo p1, p2, other;
  p1.ManagerIdentifier = p2.ManagerIdentifier = "{REMOTE}";
  p1.ProfileIdentifier = "{R1}";
  p2.ProfileIdentifier = "{R2}";
  other.ManagerIdentifier = "{ELSE}";
  other.ProfileIdentifier = "{E1}";
  // The foreign profile stands between the two that must go, so removing one must not make the
  // search skip or take its neighbour.
  const TTetheringProfileInfoList list{p1, other, p2};
  rig.manager.DoEndProfilesDiscovery(&list);

  rig.manager.DoRemoteManagerShutdown("{REMOTE}");
  // The profiles are disconnected from the end of the list to its start, hence {R2} before {R1}.
  EXPECT_EQ(local.disconnected, QStringList({"{R2}", "{R1}"}));
  // At the last disconnect the manager is already unpaired and only the foreign profile is left:
  // the lists are changed first and the profiles told afterwards.
  EXPECT_EQ(local.pairedSeen, 0);
  EXPECT_EQ(local.profilesSeen, 1);
  EXPECT_TRUE(rig.manager.PairedManagers().isEmpty());
  EXPECT_TRUE(rig.manager.RemoteManagers().isEmpty());
  EXPECT_EQ(rig.manager.RemoteProfiles(), TTetheringProfileInfoList({other}));
  ASSERT_TRUE(waitUntil([&] { return shutdowns == QStringList({"{REMOTE}"}); }));
  rig.manager.UnRegisterProfile(&local);
}

TEST(TetheringManagerTest, NotificationsReachTheirProfileOnly) {
  TTetheringManager manager;
  // Both have the same text and group, so only the identifier can decide who is notified.
  TFakeProfile a("{A}", "T", "G"), b("{B}", "T", "G");
  manager.RegisterProfile(&a);
  manager.RegisterProfile(&b);
  manager.DoRemoteNotification("{B}", "NOT_UPDRES", "data");
  manager.DoRemoteNotification("{b}", "NOT_UPDRES", "case counts");
  EXPECT_TRUE(a.notified.isEmpty());
  EXPECT_EQ(b.notified, QStringList({"NOT_UPDRES=data"}));
  manager.UnRegisterProfile(&a);
  manager.UnRegisterProfile(&b);
}

// An adapter whose notifications cannot be sent.
class TBrokenAdapter : public TTestAdapter {
public:
  TBrokenAdapter() : TTestAdapter("Network") {}
  // Fails in the call itself, with the error a lost connection raises; in everything else it
  // behaves like the test adapter.
  void SendNotification(const TTetheringManagerInfo&, const QString&, const QString&,
                        const QString&) override {
    throw ETetheringException("No available connections to 10.0.0.9$2020");
  }
};

TEST(TetheringManagerTest, AFailedNotificationUnpairsAtOnceWithoutAHandler) {
  TTetheringManager manager;
  auto owned = std::make_unique<TBrokenAdapter>();
  TTetheringAdapter* adapter = owned.get();
  manager.AddAdapter(std::move(owned));
  const TTetheringManagerInfo remote{"{REMOTE}", "R", "T", "10.0.0.9$2020", "Network", 1, adapter};
  manager.DoPairedFromLocal(remote);
  // A trust entry is stored so that the test can see it being forgotten together with the pairing.
  manager.StoreKnownManager("{REMOTE}", "token");
  TTetheringProfileInfo remoteProfile;
  remoteProfile.ManagerIdentifier = "{REMOTE}";
  remoteProfile.ProfileIdentifier = "{RP}";
  const TTetheringProfileInfoList list{remoteProfile};
  // Makes {RP} a known profile of the paired manager, as the notification below names both.
  manager.DoEndProfilesDiscovery(&list);
  TFakeProfile local("{LOCAL}", "T", "G");
  manager.RegisterProfile(&local);
  ASSERT_EQ(manager.PairedManagers().size(), 1);

  // The adapter's exception must not leave this call. With no OnCommError set, the manager is
  // unpaired and forgotten before the call returns, and the local profile is told.
  manager.SendNotification("{REMOTE}", "{RP}", "NOT_UPDRES", "x");
  EXPECT_TRUE(manager.PairedManagers().isEmpty());
  EXPECT_TRUE(manager.KnownManagers().isEmpty());
  EXPECT_EQ(local.removedManagers, QStringList({"{REMOTE}"}));
  manager.UnRegisterProfile(&local);
}

TEST(TetheringManagerTest, AFailedNotificationReachesTheHandlerOnTheMainThread) {
  TTetheringManager manager;
  auto owned = std::make_unique<TBrokenAdapter>();
  TTetheringAdapter* adapter = owned.get();
  manager.AddAdapter(std::move(owned));
  manager.DoPairedFromLocal({"{REMOTE}", "R", "T", "10.0.0.9$2020", "Network", 1, adapter});
  TTetheringProfileInfo remoteProfile;
  remoteProfile.ManagerIdentifier = "{REMOTE}";
  remoteProfile.ProfileIdentifier = "{RP}";
  const TTetheringProfileInfoList list{remoteProfile};
  manager.DoEndProfilesDiscovery(&list);
  std::vector<std::pair<QString, QString>> errors;
  // Having a handler changes the order: the pairing stays until the main thread has run the
  // handler, so the handler gets the records of the failed connection.
  manager.OnCommError = [&](TTetheringManager*, const TTetheringManagerInfo& m, const TTetheringProfileInfo& p) {
    errors.emplace_back(m.ManagerIdentifier, p.ProfileIdentifier);
  };
  manager.SendNotification("{REMOTE}", "{RP}", "NOT_UPDRES", "x");
  EXPECT_EQ(manager.PairedManagers().size(), 1);  // not before the main thread ran it
  ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], std::make_pair(QString("{REMOTE}"), QString("{RP}")));
  // Checked without another wait, so the unpairing has to be finished once the handler's turn on
  // the main thread is over.
  EXPECT_TRUE(manager.PairedManagers().isEmpty());
}

TEST(TetheringManagerTest, AProfilesResultDuringAnAutoConnectConnectsTheGroup) {
  TManagerRig rig;
  // The loner has the same text but no group, and an auto-connect joins profiles by group alone.
  TFakeProfile grouped("{L1}", "Text", "Group"), loner("{L2}", "Text", "");
  rig.manager.RegisterProfile(&grouped);
  rig.manager.RegisterProfile(&loner);
  int profileEvents = 0, autoConnectEnds = 0;
  rig.manager.OnEndProfilesDiscovery = [&](TTetheringManager*, const TTetheringProfileInfoList&) { ++profileEvents; };
  rig.manager.OnEndAutoConnect = [&](TTetheringManager*) { ++autoConnectEnds; };
  const TTetheringManagerInfoList found{rig.remote()};
  // Pairing is requested from each manager found, here one. The auto-connect stays open until that
  // manager's profiles arrive.
  rig.manager.DoEndAutoConnectDiscover(&found);
  EXPECT_TRUE(rig.manager.AutoConnectRunning());
  EXPECT_EQ(rig.sentCount("TetheringRequestPair"), 1);

  TTetheringProfileInfo match, miss;
  match.ManagerIdentifier = miss.ManagerIdentifier = "{REMOTE}";
  match.ProfileIdentifier = "{RM}";
  match.ProfileGroup = "Group";
  miss.ProfileIdentifier = "{RX}";
  miss.ProfileGroup = "Else";
  const TTetheringProfileInfoList profiles{match, miss};
  // Matching is done inside this call: {RM} shares "Group" with the first local profile and is
  // connected, {RX} shares it with none. As one manager was found, its result also ends the
  // auto-connect.
  rig.manager.DoEndProfilesDiscovery(&profiles);
  EXPECT_EQ(grouped.connected, QStringList({"{RM}"}));
  EXPECT_TRUE(loner.connected.isEmpty());
  EXPECT_FALSE(rig.manager.AutoConnectRunning());
  ASSERT_TRUE(waitUntil([&] { return autoConnectEnds == 1; }));
  // Profile results that belong to an auto-connect are not announced. This is checked only after
  // the end event has come through the queue.
  EXPECT_EQ(profileEvents, 0);
  rig.manager.UnRegisterProfile(&grouped);
  rig.manager.UnRegisterProfile(&loner);
}

TEST(TetheringManagerTest, ProfileFiltersMatchGroupsOrTexts) {
  TTetheringManager manager;
  // The third profile repeats the first one's text and group, and the second has no group. The
  // collected filters must drop both the duplicates and the empty group.
  TFakeProfile a("{A}", "TextA", "GroupA"), b("{B}", "TextB", ""), c("{C}", "TextA", "GroupA");
  for (TFakeProfile* p : {&a, &b, &c}) manager.RegisterProfile(p);
  const auto [groups, texts] = manager.CollectProfileFilters();
  EXPECT_EQ(groups, QStringList({"GroupA"}));
  EXPECT_EQ(texts, QStringList({"TextA", "TextB"}));
  EXPECT_TRUE(manager.MatchesProfileFilter({"GroupA"}, {}));
  EXPECT_TRUE(manager.MatchesProfileFilter({}, {"TextB"}));
  EXPECT_FALSE(manager.MatchesProfileFilter({"groupa"}, {"Other"}));
  // Empty entries match nothing, although the second profile's group is empty too. Otherwise each
  // profile without a group would match each other one.
  EXPECT_FALSE(manager.MatchesProfileFilter({""}, {""}));
  for (TFakeProfile* p : {&a, &b, &c}) manager.UnRegisterProfile(p);
}

// The profile is declared first and so outlives the manager, whose destructor has to tell it,
// once, that the manager is gone.
TEST(TetheringManagerTest, DestroyingTheManagerDetachesItsProfiles) {
  TFakeProfile profile("{A}", "T", "G");
  {
    TTetheringManager manager;
    manager.RegisterProfile(&profile);
  }
  EXPECT_EQ(profile.managerRemoved.load(), 1);
}

TEST(TetheringThreadTimerTest, ATimerCallsBackOnceUnlessCancelledOrFreed) {
  // The counters are atomic because the timers count on threads of their own, and they are
  // declared first so that they outlive the timers that refer to them.
  std::atomic<int> fired{0}, cancelled{0}, freed{0};
  TTetheringThreadTimer timer(20, [&] { ++fired; });
  // Long enough that the cancel and the free come before they are due, also
  // on a slow, loaded machine; the wait below lets them come due.
  TTetheringThreadTimer stopped(300, [&] { ++cancelled; });
  auto dropped = std::make_unique<TTetheringThreadTimer>(300, [&] { ++freed; });
  timer.Start();
  stopped.Start();
  dropped->Start();
  stopped.Cancel();
  // Freeing a started timer before it is due must also keep its callback from running.
  dropped.reset();
  EXPECT_TRUE(stopped.Cancelled());
  ASSERT_TRUE(waitUntil([&] { return fired.load() == 1; }));
  EXPECT_FALSE(timer.Running());
  // The condition is never true, so this waits the full 400 ms. That is past the 300 ms of the two
  // stopped timers and many times the 20 ms of the first, so a late or repeated call would show in
  // the counts.
  waitUntil([] { return false; }, 400);
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(cancelled.load(), 0);
  EXPECT_EQ(freed.load(), 0);
  // Never started: nothing runs, and freeing it does not wait.
  TTetheringThreadTimer idle(10, [&] { ++fired; });
  EXPECT_FALSE(idle.Running());
}

}  // namespace
