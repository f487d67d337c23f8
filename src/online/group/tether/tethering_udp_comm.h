#pragma once
// The datagram endpoints of the manager channel: the UDP listener, which
// also sends (to one host, or broadcast through every local IPv4 subnet),
// and the multicast sender and receiver. Their sockets live on a thread of
// their own; received datagrams are handed to OnUDPData / OnMulticastData
// on that thread, as "address$port" of the sender and the bytes.

#include "online/group/tether/tethering_comm.h"
#include "online/group/tether/tethering_io_thread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QUdpSocket;

using TNetworkCommUDPData =
    std::function<void(const QString& connectionString, const QByteArray& data)>;
using TNetworkCommUDPException =
    std::function<void(const QString& message, const QString& exceptionClass)>;

class TTetheringNetworkServerCommUDP : public TTetheringCustomServerComm {
public:
  // One place datagrams are sent from: the local address it stands for
  // ("0.0.0.0" for all addresses) and where its broadcasts go.
  struct TBinding {
    QString Address;
    QString Broadcast;
  };
  // Sends one datagram from a binding; raises ETetheringCommException with
  // the reason when the send fails. Tests put a recorder in its place.
  using TDatagramSender = std::function<void(const TBinding& from, const QString& host,
                                             quint16 port, const QByteArray& data)>;

  // With bindToAddress one binding on it; else one per local IPv4 subnet
  // when there are several, else one on all addresses.
  TTetheringNetworkServerCommUDP(TIPVersionPeer ipVersion, const QString& bindToAddress);
  ~TTetheringNetworkServerCommUDP() override;

  // Every binding listens on the port of value (decimal text).
  void SetTarget(const QString& value) override;
  // The port of the first binding (the system's choice for target "0").
  quint16 UDPPort() const;
  QList<TBinding> Bindings() const { return bindings_; }

  // Sends AData to every port from InitialPort to FinalPort of AHost, or,
  // with AHost empty, broadcasts it through every binding, "|MULTIHOMED$"
  // replaced by "|" + the binding's address + "$" in each copy. Raises only
  // when not a single send went out, with the collected reasons.
  void BroadcastData(const QByteArray& AData, const QString& AHost, int InitialPort,
                     int FinalPort);

  void SetDatagramSender(TDatagramSender sender) { sender_ = std::move(sender); }

  TNetworkCommUDPData OnUDPData;
  TNetworkCommUDPException OnUDPException;

protected:
  bool DoStartServer() override;
  void DoStopServer() override;

private:
  void DoUDPRead();  // socket thread
  void sendFromSocket(const TBinding& from, const QString& host, quint16 port,
                      const QByteArray& data);

  TIPVersionPeer ipVersion_;
  QString bindToAddress_;
  QList<TBinding> bindings_;
  quint16 port_ = 0;
  TDatagramSender sender_;
  std::unique_ptr<TTetheringIoThread> io_;
  QUdpSocket* socket_ = nullptr;  // lives on io_
};

class TTetheringNetworkServerCommMulticast : public TTetheringCustomServerComm {
public:
  explicit TTetheringNetworkServerCommMulticast(TIPVersionPeer ipVersion);
  ~TTetheringNetworkServerCommMulticast() override;

  // "239.192.2.204" (IPv4), "FF08:0:0:0:0:0:0:2CC" (IPv6).
  static QString DefaultGroup(TIPVersionPeer ipVersion);

  // The sender's port and the receiver's port.
  void SetTarget(const QString& value) override;
  quint16 MulticastPort() const { return port_; }
  // Sends AData to the group AHost (the default group when empty) on every
  // port from InitialPort to FinalPort; a failed send raises.
  void MulticastData(const QByteArray& AData, const QString& AHost, int InitialPort,
                     int FinalPort);

  TNetworkCommUDPData OnMulticastData;

protected:
  // False when a socket cannot be bound or the group not joined.
  bool DoStartServer() override;
  void DoStopServer() override;

private:
  void DoMulticastRead();  // socket thread
  void closeSockets();     // socket thread

  TIPVersionPeer ipVersion_;
  quint16 port_ = 0;
  QString group_;
  std::unique_ptr<TTetheringIoThread> io_;
  QUdpSocket* sender_ = nullptr;    // lives on io_
  QUdpSocket* receiver_ = nullptr;  // lives on io_
};
