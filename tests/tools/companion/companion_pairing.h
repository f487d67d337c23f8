#pragma once
// The companion application's first steps, shared by the tools that stand in
// for it: the password from a stored configuration, a manager of its own on
// the host's manager-channel ports, the discovery and the pairing with the
// first manager that answers. Each step prints why it failed and gives the
// tool's exit code (0 success, 1 no partner, 2 bad set-up).

#include "foundation/config_list.h"
#include "foundation/main_thread.h"
#include "online/group/remote/remote_link_start.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_settings.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace companion {

inline void printLine(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

inline bool waitUntil(const std::function<bool()>& done, int ms) {
  return TMainThread::waitFor(done, std::chrono::milliseconds(ms));
}

// "RemotePassword" of the configuration file; never printed.
inline int readPassword(const char* tool, const QString& configPath, QString& password) {
  TConfigList config;
  try {
    config.read(configPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    return 2;
  }
  password = TRemoteLinkStart::storedPassword(config);
  if (password.isEmpty()) {
    std::fprintf(stderr, "%s: no RemotePassword in the configuration\n", tool);
    return 2;
  }
  return 0;
}

// The tool's manager listens on the same port range and talks to the host
// only. It is left disabled, so profiles can join it before it starts.
inline void prepareManager(TTetheringManager& manager, const QString& text, const QString& host,
                           int firstPort, int lastPort, const QString& password) {
  TTetheringNetworkSettings::SetManagerPorts(firstPort, lastPort);
  TTetheringNetworkSettings::SetBroadcastAddress(host);
  manager.SetEnabled(false);
  manager.SetText(text);
  manager.SetAllowedAdapters(QStringLiteral("Network"));
  manager.SetPassword(password);
  manager.CreateAdapters();
}

// Starts the manager, finds the host's managers and pairs with the first.
inline int pairWithFirst(const char* tool, TTetheringManager& manager, const QString& host, int waitMs,
                         TTetheringManagerInfo& remote) {
  manager.SetEnabled(true);
  if (!manager.Enabled()) {
    printLine(QString::fromLatin1(tool) + ": no manager-channel port free");
    return 2;
  }
  // The manager raises its events later than this function may return, so
  // what they write lives as long as the handlers do.
  enum class TOutcome { Waiting, Paired, Refused };
  struct TState {
    bool ended = false;
    TTetheringManagerInfoList found;
    TOutcome outcome = TOutcome::Waiting;
  };
  const auto state = std::make_shared<TState>();
  manager.OnEndManagersDiscovery = [state](TTetheringManager*, const TTetheringManagerInfoList& list) {
    state->found = list;
    state->ended = true;
  };
  manager.DiscoverManagers(waitMs, host);
  waitUntil([&] { return state->ended; }, waitMs + 5000);
  if (state->found.isEmpty()) {
    printLine(QString::fromLatin1(tool) + ": no manager answered");
    return 1;
  }
  remote = state->found.first();
  printLine("pairing with \"" + remote.ManagerText + "\" id " + remote.ManagerIdentifier + " at " +
            remote.ConnectionString);
  manager.OnPairedToRemote = [state](TTetheringManager*, const TTetheringManagerInfo&) {
    state->outcome = TOutcome::Paired;
  };
  manager.OnAuthErrorFromRemote = [state](TTetheringManager*, const QString&) {
    state->outcome = TOutcome::Refused;
  };
  manager.PairManager(remote);
  waitUntil([&] { return state->outcome != TOutcome::Waiting; }, 15000);
  const TOutcome outcome = state->outcome;
  if (outcome != TOutcome::Paired) {
    printLine(outcome == TOutcome::Refused ? "pairing refused" : "pairing: no answer");
    return 1;
  }
  return 0;
}

}  // namespace companion
