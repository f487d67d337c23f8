#pragma once
// The network adapter ("Network": IPv4, UDP broadcast and unicast) and its
// communication thread. The thread listens on the manager channel (UDP and
// TCP on the first free port of 2020 to 2039), announces its manager, queues
// every datagram's commands, and writes the replies over TCP to the peer
// (one cached client per peer).
//
// Connection strings are "host$port"; the host is "EMPTYTOKEN" while the
// adapter does not know its own address yet, "MULTIHOMED" where it depends
// on the receiver's subnet.

#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_comm_thread.h"
#include "online/group/tether/tethering_network_comm.h"
#include "online/group/tether/tethering_network_settings.h"
#include "online/group/tether/tethering_udp_comm.h"

#include <map>
#include <memory>
#include <mutex>

// Registers the network adapter types with the adapter registry (done
// before the registry's first use).
void RegisterNetworkAdapters();

// "A$x" + "B$y" -> "A$y": the peer's address with the port it listens on.
QString CombineConnection(const QString& a, const QString& b);

class TTetheringNetworkManagerCommunicationThread : public TTetheringManagerCommunicationThread {
public:
  TTetheringNetworkManagerCommunicationThread(TTetheringAdapter* adapter, TIPVersionPeer ipVersion,
                                              const QString& bindToAddress);
  ~TTetheringNetworkManagerCommunicationThread() override;

  bool IsListening() override;
  QString TranslateConnectionString(const QString& connection) override { return connection; }
  void ProcessResponse(const QString& command, QString& connection, QString& response) override;

  // Listens on target (the port as decimal text): TCP, then the datagrams.
  virtual bool StartListening(const QString& target);
  virtual void StopListening();
  // data to every manager-channel port of host, or broadcast (host empty).
  virtual void SendBroadcast(const QString& data, const QString& host) = 0;
  // One received datagram from connection ("address$port").
  void DoOnReceiveData(const QString& connection, const QByteArray& data);
  // Reads one accepted manager-channel TCP connection until its buffer ends
  // in "~", then queues each command with the peer's connection string.
  void DoTCPExecute(TTetheringCustomComm* comm);

  // A TCP buffer is dropped when it grows past this without ending in "~",
  // or after this many empty reads in a row.
  static constexpr qsizetype kMaxTcpBuffer = 64 * 1024;
  static constexpr int kMaxEmptyReads = 5000;

  // The port it listens on, as decimal text.
  QString Target() const;
  QList<TIPv4Subnet> SubnetTable() const { return subnetTable_; }

protected:
  void Execute() override;
  void DoSendCommand(const QString& connection, const QString& data) override;
  void setTarget(const QString& target);

  TIPVersionPeer ipVersion_;
  std::unique_ptr<TTetheringNetworkServerComm> serverComm_;

private:
  void announce();
  void commandLoop();
  // The datagram server failed in a way a restart on the same port mends.
  static bool needsListenerRestart(const QString& message);
  // Learns the own address from the own announcement heard back; the
  // command's connection string takes the learnt value.
  void learnOwnAddress(const QString& source, TTetheringManagerCommand& cmd);
  // "TetheringNewManager" and "TetheringShutdown" in state; false: the base
  // state machine answers.
  bool processNetworkCommand(const TTetheringManagerCommand& cmd, const QString& connection,
                             TPairingState state);
  // Whether a shutdown naming identifier may come from connection: only from
  // an address recorded for that manager.
  bool shutdownFromRecordedAddress(const QString& identifier, const QString& connection) const;
  TTetheringNetworkComm* GetClientConnection(const QString& connection);  // under clientLock_

  mutable std::mutex targetLock_;
  QString target_;
  QList<TIPv4Subnet> subnetTable_;
  std::mutex clientLock_;
  QString lastConnection_;
  TTetheringNetworkComm* clientComm_ = nullptr;
  std::map<QString, std::unique_ptr<TTetheringNetworkComm>> clientConnections_;
};

class TTetheringNetworkManagerCommunicationThread_UDP
    : public TTetheringNetworkManagerCommunicationThread {
public:
  TTetheringNetworkManagerCommunicationThread_UDP(TTetheringAdapter* adapter,
                                                  TIPVersionPeer ipVersion,
                                                  const QString& bindToAddress);
  ~TTetheringNetworkManagerCommunicationThread_UDP() override;

  bool IsListening() override;
  bool StartListening(const QString& target) override;
  void StopListening() override;
  void SendBroadcast(const QString& data, const QString& host) override;
  TTetheringNetworkServerCommUDP& ServerCommUDP() { return *serverCommUDP_; }

private:
  std::unique_ptr<TTetheringNetworkServerCommUDP> serverCommUDP_;
};

class TTetheringNetworkManagerCommunicationThread_Multicast
    : public TTetheringNetworkManagerCommunicationThread {
public:
  TTetheringNetworkManagerCommunicationThread_Multicast(TTetheringAdapter* adapter,
                                                        TIPVersionPeer ipVersion,
                                                        const QString& bindToAddress);
  ~TTetheringNetworkManagerCommunicationThread_Multicast() override;

  bool IsListening() override;
  bool StartListening(const QString& target) override;
  void StopListening() override;
  // To the multicast group (host empty) or the group host names.
  void SendBroadcast(const QString& data, const QString& host) override;

private:
  std::unique_ptr<TTetheringNetworkServerCommMulticast> serverCommMulticast_;
};

class TTetheringNetworkAdapterCommon : public TTetheringAdapter {
public:
  explicit TTetheringNetworkAdapterCommon(TIPVersionPeer ipVersion);
  ~TTetheringNetworkAdapterCommon() override;

  int GetDefaultTimeout() const override { return 2900; }
  int MaxConnections() const override { return 71; }
  // Profile TCP servers: 2040 + port.
  QString GetTargetConnection(int port, int offset) const override;
  std::unique_ptr<TTetheringCustomComm> GetClientPeer(const QString& protocolId) override;
  std::unique_ptr<TTetheringCustomServerComm> GetServerPeer(const QString& protocolId) override;
  // Broadcasts "TetheringShutdown".
  void NotifyShutdown() override;

  // The command's text to target (empty: broadcast) through the thread.
  void BroadcastCommand(const QString& target, const TTetheringManagerCommand& command);
  // Four dot-separated numbers of 0 to 255.
  virtual bool IsIPAddress(const QString& target) const;
  // The last part is the number 0.
  virtual bool IsSubnetAddress(const QString& target) const;
  // Hosts 1 to 254 of the /24 network.
  virtual void BroadcastToSubnet(const QString& target, const TTetheringManagerCommand& command);

protected:
  void DoManagersDiscovery(int timeout, const QStringList& targets,
                           const QStringList& profileGroups,
                           const QStringList& profileTexts) override;
  void DoStopListening() override;
  TIPVersionPeer ipVersion_;

private:
  std::shared_ptr<TTetheringNetworkManagerCommunicationThread> networkThread() const;
};

class TTetheringNetworkAdapterV4_UDP : public TTetheringNetworkAdapterCommon {
public:
  TTetheringNetworkAdapterV4_UDP();
  ~TTetheringNetworkAdapterV4_UDP() override;
  QString AdapterType() const override { return QStringLiteral("Network"); }

protected:
  std::unique_ptr<TTetheringManagerCommunicationThread> CreateCommThread(
      const QString& bindAddress) override;
};

// The multicast adapters: the same manager channel over a multicast group.
class TTetheringNetworkAdapterMulticast : public TTetheringNetworkAdapterCommon {
public:
  explicit TTetheringNetworkAdapterMulticast(TIPVersionPeer ipVersion);
  ~TTetheringNetworkAdapterMulticast() override;

protected:
  std::unique_ptr<TTetheringManagerCommunicationThread> CreateCommThread(
      const QString& bindAddress) override;
};

class TTetheringNetworkAdapterMulticast_V4 : public TTetheringNetworkAdapterMulticast {
public:
  TTetheringNetworkAdapterMulticast_V4() : TTetheringNetworkAdapterMulticast(TIPVersionPeer::IP_IPv4) {}
  QString AdapterType() const override { return QStringLiteral("Network_V4"); }
};

class TTetheringNetworkAdapterMulticast_V6 : public TTetheringNetworkAdapterMulticast {
public:
  TTetheringNetworkAdapterMulticast_V6() : TTetheringNetworkAdapterMulticast(TIPVersionPeer::IP_IPv6) {}
  QString AdapterType() const override { return QStringLiteral("Network_V6"); }
  // An IPv6 address holds ":"; subnets are not swept.
  bool IsIPAddress(const QString& target) const override { return target.contains(u':'); }
  bool IsSubnetAddress(const QString&) const override { return false; }
  void BroadcastToSubnet(const QString&, const TTetheringManagerCommand&) override {}
};
