#pragma once
// The TCP transport: a link (TTetheringNetworkComm), either a client that
// connects to "host$port" or one connection accepted by the listener
// (TTetheringNetworkServerComm), which runs each accepted connection's
// events on a thread of its own.
//
// Reads are unframed, as the peers expect: a read returns what has arrived
// (waiting up to about 2 s for something). Streams are framed by their
// length, a 32-bit signed integer in network byte order.

#include "online/group/tether/tethering_comm.h"
#include "online/group/tether/tethering_socket_stream.h"

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

class TTetheringNetworkComm : public TTetheringCustomComm {
public:
  // A client link (no stream yet) or, with stream, an accepted connection
  // whose peer is remoteConnectionString.
  TTetheringNetworkComm(TTetheringTcpStream* stream, const QString& remoteConnectionString,
                        TIPVersionPeer ipVersion);
  ~TTetheringNetworkComm() override;

  // Peer address + "$" + peer port on accepted links; the target on clients.
  QString RemoteConnectionString() const { return remoteConnectionString_; }
  // The byte stream of the connection (none before a client connected).
  TTetheringTcpStream* Stream() const { return stream_; }

  // Default time-out of a connect, in ms.
  static constexpr int kDefaultConnectTimeout = 5000;
  // How long a read waits for the first byte.
  static constexpr int kReadWaitMs = 2000;
  // How long a stream read waits for the rest of its bytes.
  static constexpr int kStreamWaitMs = 30000;

protected:
  bool DoConnect(const QString& target, int timeout) override;
  void DoDisconnect() override;
  bool GetConnected() override;
  QByteArray DoReadData() override;
  void DoWriteData(const QByteArray& data) override;
  void DoReadStream(QIODevice& stream) override;
  void DoWriteStream(QIODevice& stream) override;

private:
  // The client's socket thread and stream, made by the first DoConnect.
  std::unique_ptr<TTetheringIoThread> clientIo_;
  std::unique_ptr<TTetheringTcpStream> client_;
  QString clientHost_;
  quint16 clientPort_ = 0;
  TTetheringTcpStream* stream_ = nullptr;  // not owned
  QString remoteConnectionString_;
};

class TTetheringNetworkServerComm : public TTetheringCustomServerComm {
public:
  explicit TTetheringNetworkServerComm(TIPVersionPeer ipVersion);
  ~TTetheringNetworkServerComm() override;

  void SetTarget(const QString& value) override;
  // The port it listens on (the system's choice for target "0").
  quint16 ListeningPort() const;
  // The link of an accepted connection, made on first sight with the
  // listener's transforms. Links stay until the listener is destroyed.
  TTetheringNetworkComm* GetComm(QTcpSocket* connection);

protected:
  bool DoStartServer() override;
  void DoStopServer() override;

private:
  struct TConnection {
    std::unique_ptr<TTetheringTcpStream> stream;
    std::unique_ptr<TTetheringNetworkComm> link;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  };
  void accept();  // socket thread
  void serve(TTetheringCustomComm* link, TTetheringTcpStream* stream);
  void stopConnections();

  TIPVersionPeer ipVersion_;
  quint16 port_ = 0;
  std::unique_ptr<TTetheringIoThread> io_;
  QTcpServer* server_ = nullptr;  // lives on io_
  std::atomic<bool> stopping_{false};
  std::mutex contextsLock_;
  std::map<QTcpSocket*, TConnection> contexts_;
};
