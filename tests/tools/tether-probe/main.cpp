// tether-probe [--host H] [--ports FIRST-LAST] [--wait MS]
//              [--pair --config FILE [--link PORT]]
//
// Sends "TetheringDiscoverManagers" to every manager-channel port of a host
// (127.0.0.1 and 2020-2039 unless told otherwise), listens on a TCP port of
// its own for the answers, and prints each answer as it arrives, then one
// line per manager: its text, name, identifier and the port it listens on.
// Exit code 0 when at least one manager answered.
//
// With --pair it goes on as the companion application does, with a manager
// of its own: it pairs with the first manager found, using the password
// stored as "RemotePassword" in the configuration FILE (never printed), and
// with --link opens an authenticated TCP profile link to PORT of the host.
// Exit code 0 when the pairing (and the link) succeeded.

#include "companion/companion_pairing.h"
#include "online/group/tether/tethering_network_comm.h"
#include "online/group/tether/tethering_protocol.h"
#include "online/group/tether/tethering_texts.h"
#include "online/group/tether/tethering_udp_comm.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

struct TOptions {
  QString host = QStringLiteral("127.0.0.1");
  int firstPort = 2020;
  int lastPort = 2039;
  int waitMs = 3000;
  bool pair = false;
  QString config;
  int linkPort = 0;
};

bool parse(const QStringList& args, TOptions& options) {
  for (int i = 1; i < args.size(); ++i) {
    const QString value = args.value(i + 1);
    if (args[i] == "--host") {
      options.host = value;
    } else if (args[i] == "--ports") {
      options.firstPort = value.section(u'-', 0, 0).toInt();
      options.lastPort = value.section(u'-', 1, 1).toInt();
    } else if (args[i] == "--wait") {
      options.waitMs = value.toInt();
    } else if (args[i] == "--pair") {
      options.pair = true;
      continue;
    } else if (args[i] == "--config") {
      options.config = value;
    } else if (args[i] == "--link") {
      options.linkPort = value.toInt();
    } else {
      return false;
    }
    ++i;
  }
  return !options.host.isEmpty() && options.firstPort > 0 && options.lastPort >= options.firstPort &&
         (!options.pair || !options.config.isEmpty());
}

void print(const QString& line) { companion::printLine(line); }

// Pairs as the companion does; see the head of this file.
int pairWithFirstManager(const TOptions& options) {
  QString password;
  if (const int failed = companion::readPassword("tether-probe", options.config, password)) return failed;
  TTetheringManager manager(QStringLiteral("ProbeManager"));
  companion::prepareManager(manager, QStringLiteral("tether-probe"), options.host, options.firstPort,
                            options.lastPort, password);
  TTetheringManagerInfo remote;
  if (const int failed = companion::pairWithFirst("tether-probe", manager, options.host, options.waitMs, remote))
    return failed;
  print("paired");
  if (options.linkPort <= 0) return 0;
  std::unique_ptr<TTetheringProtocol> link = TTetheringProtocols::GetProtocolInstance(
      nullptr, QStringLiteral("TCP"), manager.Adapters().value(0), true);
  const QString target = options.host + "$" + QString::number(options.linkPort);
  const bool linked = link && link->Connect(TTetheringConnection(target, QStringLiteral("TCP")), 5000);
  print(linked ? "link ok " + target : "link refused " + target);
  link.reset();
  return linked ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  TOptions options;
  if (!parse(app.arguments(), options)) {
    std::fprintf(stderr,
                 "usage: tether-probe [--host H] [--ports FIRST-LAST] [--wait MS] "
                 "[--pair --config FILE [--link PORT]]\n");
    return 2;
  }
  if (options.pair) return pairWithFirstManager(options);

  // The answers come over TCP to the port named in the request.
  std::mutex lock;
  QString buffer;
  QStringList answers;
  TTetheringNetworkServerComm answers_server(TIPVersionPeer::IP_IPv4);
  answers_server.OnExecute = [&](TTetheringCustomComm* link) {
    const QString text = QString::fromUtf8(link->ReadData());
    std::lock_guard guard(lock);
    buffer += text;
    // Complete commands end in an unescaped "~".
    while (true) {
      qsizetype end = -1;
      for (qsizetype i = 0; i < buffer.size(); ++i)
        if (buffer[i] == u'~' && (i == 0 || buffer[i - 1] != u'\\')) {
          end = i;
          break;
        }
      if (end < 0) break;
      answers << buffer.left(end);
      buffer.remove(0, end + 1);
    }
  };
  answers_server.SetTarget("0");
  if (!answers_server.StartServer()) {
    std::fprintf(stderr, "tether-probe: no TCP port for the answers\n");
    return 2;
  }
  const QString port = QString::number(answers_server.ListeningPort());

  TTetheringNetworkServerCommUDP udp(TIPVersionPeer::IP_IPv4, {});
  const QString request = ManagerCommandToText(FillManagerCommand(
      QStringLiteral("TetheringDiscoverManagers"), kTetheringEmptyToken + "$" + port, 1, {port}));
  print("tether-probe: " + request + " to " + options.host + " ports " +
        QString::number(options.firstPort) + "-" + QString::number(options.lastPort));
  try {
    udp.BroadcastData(request.toUtf8(), options.host, options.firstPort, options.lastPort);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tether-probe: %s\n", e.what());
    return 2;
  }

  // Every manager on the host may answer: all of them get the whole wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(options.waitMs));
  QStringList seen;
  {
    std::lock_guard guard(lock);
    seen = answers;
  }
  int managers = 0;
  for (const QString& answer : seen) {
    print(answer);
    const TTetheringManagerCommand command = ParseManagerCommand(answer);
    if (!command.ValidCommand || command.CommandText != QStringLiteral("TetheringServerDiscovered") ||
        ParamCount(command) < 3)
      continue;
    ++managers;
    print("manager \"" + command.Params[2] + "\" name " + command.Params[1] + " id " +
          command.Params[0] + " port " + command.ConnectionString.section(u'$', 1));
  }
  if (managers == 0) print("tether-probe: no manager answered");
  return managers > 0 ? 0 : 1;
}
