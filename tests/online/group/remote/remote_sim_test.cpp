// The companion's whole way over tethering against a manager and
// application profile set up as the program sets them up: remote-sim
// pairs with the installation's password, connects its profile, the
// program's profile connects back, the command lines arrive as strings and
// a status line goes back with the description "UI".
#include "event_waits.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "online/group/remote/remote_app_profile.h"
#include "online/group/remote/remote_link_start.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_settings.h"
#include "run_program.h"
#include "tether_test_support.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int remoteSimFreePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

TEST(RemoteSimTest, TheCompanionConnectsSendsCommandsAndHearsTheStatus) {
  tethertest::TNetworkScope scope;
  const int programProfilePort = remoteSimFreePort();
  const int simProfilePort = remoteSimFreePort();
  ASSERT_TRUE(programProfilePort > 0 && simProfilePort > 0);
  TTetheringNetworkSettings::SetFirstProfilePort(programProfilePort);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  TConfigList config;
  config.storeBooleanValue("RemoteOn", true);
  bool changed = false;
  TTetheringManager manager("FMXManager");
  manager.SetEnabled(false);
  manager.SetText("Spindora_TetheringManager");
  manager.SetAllowedAdapters("Network");
  std::mutex lock;
  QStringList commands;
  QList<TTetheringProfileInfo> connected;
  const auto prepare = [&](TTetheringAppProfile& made) {
    made.OnResourceReceived = [&](TTetheringAppProfile*, const TRemoteResource& resource) {
      std::lock_guard guard(lock);
      commands << resource.Value.AsString();
    };
    made.OnAfterConnectProfile = [&](TTetheringProfile*, const TTetheringProfileInfo& info) {
      std::lock_guard guard(lock);
      connected << info;
    };
  };
  std::unique_ptr<TTetheringAppProfile> profile;
  ASSERT_TRUE(TRemoteLinkStart::applyStoredState(config, manager, {"test", false, false}, changed, {},
                                                 &profile, prepare));
  ASSERT_NE(profile, nullptr);
  const QString file = dir.path() + "/Spindora.sptc";
  config.saveAs(file, nullptr, nullptr, TAppFormats::myFormatSettings());

  // A plain fork (see run_program.h) on a thread of its own.
  std::atomic<bool> finished{false};
  TRun result;
  std::thread sim([&] {
    result = run(REMOTE_SIM_PATH,
                 {"--ports", QString::number(scope.first()) + "-" + QString::number(scope.last()),
                  "--profile-port", QString::number(simProfilePort), "--wait", "1500", "--listen", "6000",
                  "--config", file, "ACTION|WATT|1|10", "ACTION|PLAY|PAUSE"});
    finished = true;
  });
  // The program's side: once the companion's profile is connected back, a
  // status line to it.
  bool statusSent = false;
  QDeadlineTimer deadline(60000);
  while (!finished && !deadline.hasExpired()) {
    TMainThread::checkSynchronize();
    sptest::serveEventsOrRest();
    TTetheringProfileInfo target;
    {
      std::lock_guard guard(lock);
      if (!connected.isEmpty() && commands.size() == 2) target = connected.first();
    }
    if (!statusSent && !target.ProfileIdentifier.isEmpty()) {
      statusSent = profile->SendString(target, remoteprofile::kStatusDescription, "V3|English|true|");
    }
  }
  sim.join();
  const QString out = result.out;
  EXPECT_EQ(result.exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("profile connected")) << out.toStdString();
  EXPECT_TRUE(statusSent);
  EXPECT_TRUE(out.contains("received V3|English|true|")) << out.toStdString();
  {
    std::lock_guard guard(lock);
    EXPECT_EQ(commands, (QStringList{"ACTION|WATT|1|10", "ACTION|PLAY|PAUSE"}));
    ASSERT_FALSE(connected.isEmpty());
    EXPECT_TRUE(remoteprofile::isRemoteApp(connected.first()));
  }
  EXPECT_FALSE(out.contains(TRemoteLinkStart::storedPassword(config)));
  profile.reset();
  manager.SetEnabled(false);
}

}  // namespace
