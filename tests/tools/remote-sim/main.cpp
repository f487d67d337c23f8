// remote-sim [--host H] [--ports FIRST-LAST] [--profile-port P] [--wait MS]
//            --config FILE [--listen MS] [LINE...]
//
// Stands in for the companion application on the tethering layer: finds the
// manager on the host's manager-channel ports (127.0.0.1 and 2020-2039
// unless told otherwise), pairs with it using the password stored as
// "RemotePassword" in the configuration FILE (never printed), connects its
// application profile "Spindora_TetheringAppProfileRemote" to the program's
// "Spindora_TetheringAppProfile", waits for the program to connect back,
// sends each LINE as a string, and prints every status line it receives
// ("received V3|...") for --listen MS (default 3000).
// Exit code 0 when the profile connected and every line was taken.

#include "../../support/event_waits.h"
#include "companion/companion_pairing.h"
#include "foundation/main_thread.h"
#include "online/group/remote/remote_app_profile.h"
#include "online/group/tether/tethering_network_settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

struct TSimOptions {
  QString host = QStringLiteral("127.0.0.1");
  int firstPort = 2020;
  int lastPort = 2039;
  int profilePort = 0;
  int waitMs = 3000;
  int listenMs = 3000;
  QString config;
  QStringList lines;
};

bool parseSim(const QStringList& args, TSimOptions& o) {
  for (int i = 1; i < args.size(); ++i) {
    const QString value = args.value(i + 1);
    if (args[i] == "--host") o.host = value;
    else if (args[i] == "--ports") {
      o.firstPort = value.section(u'-', 0, 0).toInt();
      o.lastPort = value.section(u'-', 1, 1).toInt();
    } else if (args[i] == "--profile-port") o.profilePort = value.toInt();
    else if (args[i] == "--wait") o.waitMs = value.toInt();
    else if (args[i] == "--listen") o.listenMs = value.toInt();
    else if (args[i] == "--config") o.config = value;
    else if (args[i].startsWith("--")) return false;
    else {
      o.lines << args[i];
      continue;
    }
    ++i;
  }
  return !o.config.isEmpty() && o.firstPort > 0 && o.lastPort >= o.firstPort;
}

void simPrint(const QString& line) { companion::printLine(line); }

bool simWait(const std::function<bool()>& done, int ms) { return companion::waitUntil(done, ms); }

int runSim(const TSimOptions& o) {
  QString password;
  if (const int failed = companion::readPassword("remote-sim", o.config, password)) return failed;
  if (o.profilePort > 0) TTetheringNetworkSettings::SetFirstProfilePort(o.profilePort);
  TTetheringManager manager(QStringLiteral("RemoteSimManager"));
  companion::prepareManager(manager, QStringLiteral("remote-sim"), o.host, o.firstPort, o.lastPort, password);
  // The companion's own profile, known to its manager before the pairing.
  TTetheringAppProfile::RegisterType();
  TTetheringAppProfile profile(QStringLiteral("RemoteSimProfile"));
  profile.SetText(remoteprofile::kRemoteProfileText);
  profile.SetGroup(remoteprofile::kAppProfileText);
  profile.SetImplementedProtocolAdapters(
      TTetheringProfiles::GetProfileProtocolAdapters(QString::fromLatin1(TTetheringAppProfile::kType)));
  std::mutex lock;
  QStringList received;
  profile.OnResourceReceived = [&](TTetheringAppProfile*, const TRemoteResource& resource) {
    std::lock_guard guard(lock);
    received << resource.Value.AsString();
    simPrint("received " + resource.Value.AsString());
  };
  profile.SetManager(&manager);
  TTetheringManagerInfo remote;
  if (const int failed = companion::pairWithFirst("remote-sim", manager, o.host, o.waitMs, remote)) return failed;
  simPrint("paired with \"" + remote.ManagerText + "\"");
  // The program's application profile among the remote manager's profiles.
  TTetheringProfileInfo target;
  simWait([&] {
    for (const TTetheringProfileInfo& p : manager.RemoteProfiles())
      if (p.ProfileText == remoteprofile::kAppProfileText) {
        target = p;
        return true;
      }
    return false;
  }, o.waitMs + 5000);
  if (target.ProfileIdentifier.isEmpty()) {
    simPrint("remote-sim: no " + remoteprofile::kAppProfileText + " profile");
    return 1;
  }
  // The program learns of this profile by asking the paired manager for its
  // profiles, on its own time: until then it refuses the connection.
  QDeadlineTimer connectBy(o.waitMs + 10000);
  bool connected = profile.Connect(target);
  while (!connected && !connectBy.hasExpired()) {
    simWait([] { return false; }, 250);
    connected = profile.Connect(target);
  }
  if (!connected) {
    simPrint("profile connect refused");
    return 1;
  }
  simPrint("profile connected");
  // The program connects back before it takes commands.
  if (!simWait([&] { return !profile.ConnectedManagerProfileIds().empty(); }, o.waitMs + 10000)) {
    simPrint("remote-sim: the program did not connect back");
    return 1;
  }
  simPrint("connected back");
  int failed = 0;
  for (const QString& line : o.lines) {
    const bool taken = profile.SendString(target, QStringLiteral("CMD"), line);
    simPrint((taken ? "sent " : "refused ") + line);
    if (!taken) ++failed;
  }
  QDeadlineTimer listen(o.listenMs);
  while (!listen.hasExpired()) {
    TMainThread::checkSynchronize();
    sptest::serveEventsOrRest();
  }
  profile.Disconnect(target);
  profile.SetManager(nullptr);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  TSimOptions options;
  if (!parseSim(app.arguments(), options)) {
    std::fprintf(stderr,
                 "usage: remote-sim [--host H] [--ports FIRST-LAST] [--profile-port P] [--wait MS] "
                 "--config FILE [--listen MS] [LINE...]\n");
    return 2;
  }
  return runSim(options);
}
