// Switching the remote link: the choice saved, both carriers following it,
// the information posted, and a carrier that cannot start.
#include "foundation/mlog.h"
#include "online/group/remote/remote_link_switch.h"

#include <gtest/gtest.h>

namespace {

// Drives TRemoteLinkSwitch without a network or a configuration file. The fake hands out callbacks
// through ports(), and applyRemoteControlState works on the fake's flags and lists, which the
// tests then compare with the switch's own fields. The callbacks keep a pointer to the fake, so it
// must stay in place and outlive the switch; the tests declare it first for that reason. The last
// test is separate and checks only the text made by remoteIpInfo.
struct TRemoteFakeCarriers {
  bool manager = false;
  bool server = false;
  QString serverError;   // activating the server fails with this
  QString managerError;  // enabling the manager fails with this
  // Keeps each saved choice in order, so a test sees every save and not just the last value.
  std::vector<bool> stored;
  QStringList informations;

  TRemoteLinkSwitchPorts ports() {
    TRemoteLinkSwitchPorts p;
    p.managerEnabled = [this] { return manager; };
    p.setManagerEnabled = [this](bool on) {
      // Only switching on can fail, and then the flag keeps its old value. Switching off succeeds
      // even with an error set.
      if (on && !managerError.isEmpty()) return managerError;
      manager = on;
      return QString();
    };
    p.serverActive = [this] { return server; };
    p.setServerActive = [this](bool on) {
      if (on && !serverError.isEmpty()) return serverError;
      server = on;
      return QString();
    };
    p.storeRemoteOn = [this](bool on) { stored.push_back(on); };
    p.postInformation = [this](const QString& text) { informations << text; };
    p.localIp = [] { return QString("192.168.1.20"); };
    return p;
  }
};

class TRemoteLinkSwitchTest : public ::testing::Test {
protected:
  // The flag is global, and the fatal check in the button test can end that test while the link is
  // still on.
  void TearDown() override { mlog::remoteActive = false; }
};

TEST_F(TRemoteLinkSwitchTest, TheButtonSwitchesBothCarriersAndSavesTheChoice) {
  TRemoteFakeCarriers carriers;
  TRemoteLinkSwitch link(carriers.ports());
  // The button flips remoteOn: this press turns it from false to true, and the same call further
  // down turns it back.
  link.applyRemoteControlState(TRemoteSwitchSender::button);
  EXPECT_TRUE(link.remoteOn);
  EXPECT_TRUE(carriers.manager);
  EXPECT_TRUE(carriers.server);
  EXPECT_EQ(carriers.stored, std::vector<bool>{true});
  EXPECT_TRUE(mlog::remoteActive);
  EXPECT_EQ(link.buttonBitmap, "RemoteOn");
  EXPECT_EQ(link.ipLabel, "192.168.1.20");
  ASSERT_EQ(carriers.informations.size(), 1);
  EXPECT_TRUE(carriers.informations[0].startsWith("You can start now SpindoraRemote"));

  link.applyRemoteControlState(TRemoteSwitchSender::button);
  EXPECT_FALSE(link.remoteOn);
  EXPECT_FALSE(carriers.manager);
  EXPECT_FALSE(carriers.server);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(carriers.stored, (std::vector<bool>{true, false}));
  EXPECT_FALSE(mlog::remoteActive);
  EXPECT_EQ(link.buttonBitmap, "RemoteOff");
  ASSERT_EQ(carriers.informations.size(), 2);  // 2275 once for both carriers
  EXPECT_TRUE(carriers.informations[1].startsWith("You can´t control your Spindora-App"));
}

TEST_F(TRemoteLinkSwitchTest, StartUpAndTheAllowBoxPostNothing) {
  TRemoteFakeCarriers carriers;
  TRemoteLinkSwitch link(carriers.ports());
  link.remoteOn = true;  // stored on
  // With the sender none the switch carries out remoteOn as it stands instead of flipping it, and
  // saves nothing.
  link.applyRemoteControlState(TRemoteSwitchSender::none);
  EXPECT_TRUE(carriers.manager && carriers.server);
  EXPECT_TRUE(carriers.stored.empty());
  // Unticking "Allow Remote Control" while on switches off and saves.
  link.applyRemoteControlState(TRemoteSwitchSender::allowRemote);
  EXPECT_FALSE(link.remoteOn);
  EXPECT_FALSE(carriers.manager || carriers.server);
  EXPECT_EQ(carriers.stored, std::vector<bool>{false});
  EXPECT_TRUE(carriers.informations.isEmpty());
}

TEST_F(TRemoteLinkSwitchTest, ACarrierThatCannotStartTurnsTheLinkOff) {
  struct TCase {
    const char* name;
    QString managerError, serverError;
    bool managerAfter;
  };
  // A failing server leaves the manager enabled although remoteOn falls back to false. A failing
  // manager leaves neither carrier running.
  const TCase cases[] = {
      {"port taken", {}, "The address is already in use", true},
      {"manager cannot listen", "no adapter can listen", {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRemoteFakeCarriers carriers;
    carriers.managerError = c.managerError;
    carriers.serverError = c.serverError;
    TRemoteLinkSwitch link(carriers.ports());
    link.applyRemoteControlState(TRemoteSwitchSender::button);
    EXPECT_FALSE(link.remoteOn);
    // The press saves true and the failed start then saves false, so the last stored choice is
    // off.
    EXPECT_EQ(carriers.stored, (std::vector<bool>{true, false}));
    EXPECT_EQ(carriers.manager, c.managerAfter);
    EXPECT_FALSE(carriers.server);
    // The failure text is the only one posted; the usual texts for on and off are both left out.
    EXPECT_EQ(carriers.informations,
              QStringList{"Can´t activate Spindora-Connection to Remote-Control"});
    EXPECT_EQ(link.buttonBitmap, "RemoteOff");
  }
}

}  // namespace

namespace {

TEST(RemoteIpInfoTest, AdaptersAreListedWithTheirRemoteEnds) {
  EXPECT_EQ(remoteIpInfo({}), "IP-Info: ");
  EXPECT_EQ(remoteIpInfo({{"192.168.1.20$2020", ""}, {"10.0.0.5$2021$x", "10.0.0.9$2020"}}),
            "IP-Info: 192.168.1.20:2020,10.0.0.5:2021$x->10.0.0.9:2020");
}

}  // namespace
