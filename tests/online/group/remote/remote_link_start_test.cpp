// The remote link at start: the installation's password and the stored
// choice applied to a manager that listens on the test's own ports.
#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "online/group/remote/remote_link_start.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_settings.h"
#include "tether_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Checks how TRemoteLinkStart turns a stored configuration into the state of a tethering manager.
// The tests build a TConfigList in memory, and those for applyStoredState hand it over with a
// disabled manager from fmxManager. They then read the result from four places: the return value,
// the manager, the changed flag that asks for a save, and the texts posted.
std::unique_ptr<TTetheringManager> fmxManager() {
  auto manager = std::make_unique<TTetheringManager>("FMXManager");
  manager->SetText("Spindora_TetheringManager");
  manager->SetAllowedAdapters("Network");
  manager->SetEnabled(false);
  return manager;
}

class TRemoteLinkStartTest : public ::testing::Test {
protected:
  // The flag outlives the test, so it is put back whatever the last case left in it.
  void TearDown() override { mlog::remoteActive = false; }
  tethertest::TNetworkScope scope;
};

TEST_F(TRemoteLinkStartTest, ThePasswordIsMadeOnceAndStoredScrambled) {
  TConfigList config;
  bool changed = false;
  const QString password = TRemoteLinkStart::installationPassword(config, changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(password.size(), 10);
  const QString stored = config.getStringValue("RemotePassword", {}, false);
  EXPECT_FALSE(stored.isEmpty());
  EXPECT_FALSE(stored.contains(password));
  // Cleared so that the check below shows that reading an existing password asks for no save.
  changed = false;
  EXPECT_EQ(TRemoteLinkStart::installationPassword(config, changed), password);
  EXPECT_FALSE(changed);
  // Another installation gets another password.
  TConfigList other;
  EXPECT_NE(TRemoteLinkStart::installationPassword(other, changed), password);
  // A damaged entry is replaced rather than used.
  config.storeStringValue("RemotePassword", "zz");
  changed = false;
  EXPECT_NE(TRemoteLinkStart::installationPassword(config, changed), password);
  EXPECT_TRUE(changed);
}

TEST_F(TRemoteLinkStartTest, TheStoredChoiceDecidesWhetherTheManagerListens) {
  struct TCase {
    const char* name;
    QStringList settings;  // "key=value" entries
    bool phoneMode;
    bool adapters;
    bool on;
  };
  // Outside phone mode AllowRemote decides whether adapters are made and RemoteOn whether they
  // listen; without entries the link counts as allowed but off. In phone mode RemoteOn decides
  // both, so AllowRemote=false does not stop the fifth case.
  const TCase cases[] = {
      {"first start", {}, false, true, false},
      {"switched on", {"RemoteOn=true"}, false, true, true},
      {"not allowed", {"RemoteOn=true", "AllowRemote=false"}, false, false, false},
      {"allowed, off", {"AllowRemote=true", "RemoteOn=false"}, false, true, false},
      {"phone mode follows RemoteOn", {"RemoteOn=true", "AllowRemote=false"}, true, true, true},
      {"phone mode, off", {"AllowRemote=true"}, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TConfigList config;
    config.readFromString(c.settings.join('|'));
    auto manager = fmxManager();
    bool changed = false;
    QStringList posted;
    const bool on = TRemoteLinkStart::applyStoredState(
        config, *manager, {"2.3.48b", false, c.phoneMode}, changed,
        [&](const QString& text) { posted << text; });
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(manager->Enabled(), c.on);
    EXPECT_EQ(manager->Adapters().isEmpty(), !c.adapters);
    // The identifier comes with the adapters, not with listening: "allowed, off" has one although
    // the manager is disabled.
    EXPECT_EQ(manager->Identifier().isEmpty(), !c.adapters);
    EXPECT_EQ(mlog::remoteActive.load(), c.on);
    // The password is set even where the link is not allowed.
    EXPECT_EQ(manager->Password().size(), 10);
    EXPECT_TRUE(changed);  // the password was made
    EXPECT_TRUE(posted.isEmpty());
  }
}

TEST_F(TRemoteLinkStartTest, AManagerThatCannotListenTurnsTheLinkOff) {
  // Holds its port for the whole test. The manager's range is narrowed to that one port, so it has
  // no other to fall back on.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
  TTetheringNetworkSettings::SetManagerPorts(taken.serverPort(), taken.serverPort());
  TConfigList config;
  config.readFromString("RemoteOn=true");
  bool changed = false;
  // Makes the password beforehand, so that changed can become true below only through the
  // switched-off RemoteOn.
  TRemoteLinkStart::installationPassword(config, changed);
  changed = false;
  auto manager = fmxManager();
  QStringList posted;
  EXPECT_FALSE(TRemoteLinkStart::applyStoredState(config, *manager, {"2.3.48b", false, false}, changed,
                                                 [&](const QString& text) { posted << text; }));
  EXPECT_FALSE(manager->Enabled());
  // The default is true, so a missing entry would fail here: the false must really be stored.
  EXPECT_FALSE(config.getBooleanValue("RemoteOn", true));
  EXPECT_TRUE(changed);
  EXPECT_EQ(posted, QStringList({"Can´t activate Spindora-Connection to Remote-Control"}));
}

}  // namespace
