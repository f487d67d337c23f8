// The profile base: the registry of profile types, the choice of a
// connection to a remote profile, and the list of connected profiles.
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_profile.h"
#include "online/group/tether/tethering_protocol.h"
#include "tether_test_support.h"

#include <gtest/gtest.h>

using tethertest::TFakeProfile;

namespace {

// Gives the message of a tethering exception, or an empty string when nothing was thrown.
// Exceptions of other kinds pass through and fail the test.
QString errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ETetheringException& e) {
    return e.message();
  }
  return {};
}

TEST(TetheringProfilesTest, TheRegistryKeepsOneClassPerType) {
  // The factory ignores the manager, so the test can ask for instances with a null one.
  const TTetheringProfileFactory factory = [](TTetheringManager*) {
    return std::make_unique<TFakeProfile>("{X}", "x", "x");
  };
  EXPECT_EQ(errorOf([] { TTetheringProfiles::GetProfileProtocolAdapters("TEST-A"); }),
            "Profile \"TEST-A\" is not registered");
  EXPECT_EQ(errorOf([] { TTetheringProfiles::RegisterProfileProtocolAdapter("TEST-A", "TCP", "Network"); }),
            "Profile \"TEST-A\" is not registered");
  TTetheringProfiles::RegisterProfile(factory, "TEST-A");
  EXPECT_EQ(errorOf([&] { TTetheringProfiles::RegisterProfile(factory, "TEST-A"); }),
            "Profile \"TEST-A\" is already registered");
  EXPECT_EQ(errorOf([] { TTetheringProfiles::GetProfileProtocolAdapters("TEST-A"); }),
            "Profile \"TEST-A\" without registered protocol-adapters");
  // "TCP" with "Network" is registered twice and taken back once. One removal must be enough, so
  // only the Bluetooth pair is left.
  TTetheringProfiles::RegisterProfileProtocolAdapter("TEST-A", "TCP", "Network");
  TTetheringProfiles::RegisterProfileProtocolAdapter("TEST-A", "TCP", "Bluetooth");
  TTetheringProfiles::RegisterProfileProtocolAdapter("TEST-A", "TCP", "Network");
  TTetheringProfiles::UnRegisterProfileProtocolAdapter("TEST-A", "TCP", "Network");
  EXPECT_EQ(TTetheringProfiles::GetProfileProtocolAdapters("TEST-A"),
            (TTetheringProtocolAdapters{{"TCP", "Bluetooth"}}));
  EXPECT_NE(TTetheringProfiles::GetProfileInstance("TEST-A", nullptr), nullptr);
  // An unknown type gives null here, whereas GetProfileProtocolAdapters() throws for it.
  EXPECT_EQ(TTetheringProfiles::GetProfileInstance("TEST-B", nullptr), nullptr);
  // The registry is static and outlives the test, so the type has to be taken out again.
  TTetheringProfiles::UnRegisterProfile("TEST-A");
  EXPECT_EQ(TTetheringProfiles::GetProfileInstance("TEST-A", nullptr), nullptr);
}

// Everything but the identifier and the allowed connections is the same for each result, so two of
// them made with equal connections differ by identifier alone.
TTetheringProfileInfo remoteProfile(const QString& id, const TTetheringAllowedConnections& allowed) {
  TTetheringProfileInfo info;
  info.ManagerIdentifier = "{REMOTE-MANAGER}";
  info.ProfileIdentifier = id;
  info.ProfileText = "Spindora_TetheringAppProfileRemote";
  info.ProfileType = "APPLICATION";
  info.ProfileVersion = 1;
  info.AllowedConnections = allowed;
  return info;
}

// A profile implementing ("TCP", "Network") on a manager that allows
// "Network" only; nothing listens.
class TetheringProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager.SetEnabled(false);
    manager.SetAllowedAdapters("Network");
    profile.SetImplementedProtocolAdapters({{"TCP", "Network"}});
    profile.SetManager(&manager);
  }
  // The profile is detached while both objects still exist.
  void TearDown() override { profile.SetManager(nullptr); }
  // Declared before the profile, so it is destroyed after it.
  TTetheringManager manager{"FMXManager"};
  TFakeProfile profile{"{LOCAL}", "Spindora_TetheringAppProfile", "Spindora_TetheringAppProfile"};
};

TEST_F(TetheringProfileTest, AConnectionIsChosenFromTheAllowedAdapters) {
  const TTetheringAllowedConnection network{"TCP", "Network", "10.0.0.7$2040"};
  const TTetheringAllowedConnection bluetooth{"TCP", "Bluetooth", "AA:BB$guid"};
  struct TCase {
    const char* name;
    TTetheringAllowedConnections allowed;
    QString protocol, adapter;
    QString error;  // %1: the remote profile's identifier
  };
  // Protocol and adapter are given both or not at all; one alone is an error even when a usable
  // connection exists. With both empty, the first match the manager allows and the profile
  // implements is taken, so the Bluetooth entry is passed over though it stands first.
  const TCase cases[] = {
      {"none allowed", {}, "", "", "No available connections to %1"},
      {"protocol without adapter", {network}, "TCP", "", "You need to add a protocol and an adapter connecting to %1"},
      {"adapter without protocol", {network}, "", "Network", "You need to add a protocol and an adapter connecting to %1"},
      {"a pair it does not implement", {network}, "TCP", "Bluetooth", "No available connections to %1"},
      {"only a disallowed adapter", {bluetooth}, "", "", "No available connections to %1"},
      {"the allowed one of two", {bluetooth, network}, "", "", ""},
      {"asked for by name", {network}, "TCP", "Network", ""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets an identifier of its own, "{R1}", "{R2}" and so on. The profile remembers its
    // connections, and a shared identifier would return the one made by an earlier row.
    const TTetheringProfileInfo remote = remoteProfile("{R" + QString::number(++n) + "}", c.allowed);
    TTetheringConnection* made = nullptr;
    const QString error =
        errorOf([&] { made = profile.GetConnectionTo(remote, c.protocol, c.adapter, false); });
    EXPECT_EQ(error, c.error.isEmpty() ? QString() : c.error.arg(remote.ProfileIdentifier));
    if (!c.error.isEmpty()) {
      // A refused request must leave no half-made connection behind for later calls to find.
      EXPECT_EQ(profile.FindConnection(remote), nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->FConnectionString, "10.0.0.7$2040");
    ASSERT_NE(made->FProtocol, nullptr);
    EXPECT_TRUE(made->FProtocol->AsClient());
    // The second call finds it again, whatever it asks for.
    EXPECT_EQ(profile.GetConnectionTo(remote, "TCP", "", false), made);
    EXPECT_EQ(profile.GetProfileInfoOfConnection(made), remote);
  }
}

TEST_F(TetheringProfileTest, ConnectedProfilesKeepOneEntryPerRemoteProfile) {
  QStringList disconnected;
  profile.OnDisconnect = [&](TTetheringProfile*, const TTetheringProfileInfo& info) {
    disconnected << info.ProfileIdentifier;
  };
  const TTetheringProfileInfo a = remoteProfile("{A}", {});
  const TTetheringProfileInfo b = remoteProfile("{B}", {});
  // The same identifier with another version: the entry counts as the same profile although the
  // two infos are not equal.
  TTetheringProfileInfo newerA = a;
  newerA.ProfileVersion = 2;
  profile.AddConnectedProfile(a);
  profile.AddConnectedProfile(b);
  profile.AddConnectedProfile(newerA);
  // The newer info does not take the old place: the old entry goes and the new one is added at the
  // end, so B now comes first.
  EXPECT_EQ(profile.GetConnectedProfiles(), (TTetheringProfileInfoList{b, newerA}));

  // The qualified name calls the base version directly, past any override. "{C}" was never
  // connected, so there is neither an event nor a change to the list.
  profile.TTetheringProfile::Disconnect(remoteProfile("{C}", {}));
  EXPECT_TRUE(disconnected.isEmpty());
  EXPECT_EQ(profile.GetConnectedProfiles().size(), 2);
  profile.TTetheringProfile::Disconnect(b);
  EXPECT_EQ(disconnected, QStringList{"{B}"});
  EXPECT_EQ(profile.GetConnectedProfiles(), TTetheringProfileInfoList{newerA});
}

TEST_F(TetheringProfileTest, AFailedConnectReportsAndAbortsSilently) {
  const TTetheringProfileInfo remote =
      remoteProfile("{R}", {{"TCP", "Network", "127.0.0.1"}});  // no port: never tried
  // The failure arrives as ETetheringAbort, not as one of the error messages seen above.
  EXPECT_THROW(profile.GetConnectionTo(remote), ETetheringAbort);
  // The read of a connection that cannot open yields "Error".
  TTetheringConnection* made = profile.FindConnection(remote);
  // Unlike a refused choice, a failed connect keeps the connection object, so the caller can still
  // find it after the exception.
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(profile.ReceiveCommand(made).FCommand, "Error");
}

}  // namespace
