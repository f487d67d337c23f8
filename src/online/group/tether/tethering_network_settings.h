#pragma once
// What the network transports take from the host: the manager channel's port
// range, where a broadcast on "all addresses" goes, and the host's IPv4
// subnets. The program keeps the defaults; tests move the ports and the
// broadcasts onto their own loopback ports and fake the subnet table, so
// that they neither reach nor disturb anything else on the machine.

#include <QList>
#include <QString>

#include <functional>

// One IPv4 subnet of the host: its local address, network number and mask,
// and the subnet's broadcast address.
struct TIPv4Subnet {
  QString Address;
  quint32 Subnet = 0;
  quint32 Mask = 0;
  QString Broadcast;
};

class TTetheringNetworkSettings {
public:
  TTetheringNetworkSettings() = delete;

  // The manager channel: UDP and TCP on the first free port of this range,
  // datagrams to every port of it. 2020 to 2039.
  static int FirstManagerPort();
  static int LastManagerPort();
  static void SetManagerPorts(int first, int last);

  // The first profile TCP port (2040); the profile servers try it and the
  // ports after it.
  static int FirstProfilePort();
  static void SetFirstProfilePort(int port);

  // Destination of a broadcast on all addresses: "255.255.255.255".
  static QString BroadcastAddress();
  static void SetBroadcastAddress(const QString& address);

  // The host's IPv4 subnets: interfaces that are up, not loopback and can
  // broadcast, in the system's order.
  static QList<TIPv4Subnet> IPv4Subnets();
  // Replaces the system's table (empty function: the system's again).
  static void SetIPv4SubnetProvider(std::function<QList<TIPv4Subnet>()> provider);

  // All of the above back to the program's values.
  static void Reset();
};
