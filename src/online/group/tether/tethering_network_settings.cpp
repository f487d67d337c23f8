/*
 * Holds the process-wide network settings: port ranges, broadcast address and the source of the
 * IPv4 subnet table. The ports are separate atomics, while the address and the provider share one
 * state object behind a mutex. Subnet queries go to an installed provider or, without one, to the
 * system's interfaces.
 */
#include "online/group/tether/tethering_network_settings.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <atomic>
#include <mutex>

namespace {

constexpr int kFirstManagerPort = 2020;
constexpr int kLastManagerPort = 2039;

std::atomic<int> gFirstPort{kFirstManagerPort};
std::atomic<int> gLastPort{kLastManagerPort};
constexpr int kFirstProfilePort = 2040;
std::atomic<int> gFirstProfilePort{kFirstProfilePort};

struct TState {
  std::mutex lock;
  QString broadcast = QStringLiteral("255.255.255.255");
  std::function<QList<TIPv4Subnet>()> provider;
};

TState& state() {
  // Built on first use, which C++ makes thread-safe, so it does not depend on the order of static
  // initialisation.
  static TState s;
  return s;
}

QList<TIPv4Subnet> systemSubnets() {
  QList<TIPv4Subnet> subnets;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    const auto flags = iface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack) ||
        !flags.testFlag(QNetworkInterface::CanBroadcast))
      continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      TIPv4Subnet subnet;
      subnet.Address = entry.ip().toString();
      subnet.Mask = entry.netmask().toIPv4Address();
      // With a 24-bit mask, a host ending in .77 gives a network number ending in .0.
      subnet.Subnet = entry.ip().toIPv4Address() & subnet.Mask;
      // An entry without a broadcast address gets the general one, so the field is not left empty.
      subnet.Broadcast = entry.broadcast().isNull() ? QStringLiteral("255.255.255.255")
                                                    : entry.broadcast().toString();
      subnets << subnet;
    }
  }
  return subnets;
}

}  // namespace

int TTetheringNetworkSettings::FirstManagerPort() { return gFirstPort.load(); }
int TTetheringNetworkSettings::LastManagerPort() { return gLastPort.load(); }

void TTetheringNetworkSettings::SetManagerPorts(int first, int last) {
  gFirstPort = first;
  gLastPort = last;
}

int TTetheringNetworkSettings::FirstProfilePort() { return gFirstProfilePort.load(); }
void TTetheringNetworkSettings::SetFirstProfilePort(int port) { gFirstProfilePort = port; }

QString TTetheringNetworkSettings::BroadcastAddress() {
  std::lock_guard guard(state().lock);
  return state().broadcast;
}

void TTetheringNetworkSettings::SetBroadcastAddress(const QString& address) {
  std::lock_guard guard(state().lock);
  state().broadcast = address;
}

QList<TIPv4Subnet> TTetheringNetworkSettings::IPv4Subnets() {
  std::function<QList<TIPv4Subnet>()> provider;
  {
    std::lock_guard guard(state().lock);
    // Copied under the lock and called after its release: a provider may then use these settings
    // itself without deadlock.
    provider = state().provider;
  }
  return provider ? provider() : systemSubnets();
}

void TTetheringNetworkSettings::SetIPv4SubnetProvider(
    std::function<QList<TIPv4Subnet>()> provider) {
  std::lock_guard guard(state().lock);
  state().provider = std::move(provider);
}

void TTetheringNetworkSettings::Reset() {
  // Each setter that needs the lock takes it itself, so Reset must not hold it.
  SetManagerPorts(kFirstManagerPort, kLastManagerPort);
  SetFirstProfilePort(kFirstProfilePort);
  SetBroadcastAddress(QStringLiteral("255.255.255.255"));
  SetIPv4SubnetProvider({});
}
