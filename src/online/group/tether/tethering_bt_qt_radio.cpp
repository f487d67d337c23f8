// The system's Bluetooth radio: BlueZ through QtBluetooth, its sockets on a
// thread of their own like the TCP transport's.

#include "foundation/mlog.h"
#include "online/group/tether/tethering_bt_radio.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_socket_stream.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothServer>
#include <QBluetoothServiceInfo>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

constexpr int kConnectTimeoutMs = 10000;
// LastPairedDevices() waits up to three times this, 15000 ms, for the search to end.
constexpr int kDeviceDiscoveryMs = 5000;

// The socket lives on io's thread, so work on it goes through io_.run, while callers on other
// threads wait on the state that the signal handlers report to the base class.
class TBtStream : public TTetheringSocketStream {
public:
  // An unconnected client socket, or an accepted one (made on io's thread).
  TBtStream(TTetheringIoThread& io, QBluetoothSocket* accepted) : TTetheringSocketStream(io) {
    // This branch touches the socket directly, without run, which is why an accepted stream has to
    // be made on io's thread.
    if (accepted != nullptr) {
      socket_ = accepted;
      // The socket connected before attach() hooked its signals, so no connected signal will come
      // to set this.
      connected_ = accepted->state() == QBluetoothSocket::SocketState::ConnectedState;
      attach();
      // Bytes may have arrived before readyRead was hooked; without this call they would wait
      // unnoticed until more came.
      onReadyRead(socket_);
    } else {
      io_.run([this] {
        socket_ = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, io_.context());
        attach();
      });
    }
  }
  ~TBtStream() override {
    QBluetoothSocket* socket = socket_;
    // Deleted on the thread the socket lives on. This happens in the destructor's body, while the
    // base part still exists for handlers that fire during the deletion.
    io_.run([socket] { delete socket; });
  }

  bool ConnectTo(const QBluetoothAddress& address, const QBluetoothUuid& service, bool secure) {
    // Reset before the attempt starts, so that it cannot wipe out what the attempt's own signals
    // report.
    resetState();
    io_.run([&] {
      socket_->setPreferredSecurityFlags(secure ? QBluetooth::Security::Secure
                                                : QBluetooth::Security::NoSecurity);
      socket_->connectToService(address, service);
    });
    if (waitConnected(kConnectTimeoutMs)) return true;
    // Ends the attempt, so that a late connection does not come up after the caller was told
    // false.
    io_.run([this] { socket_->abort(); });
    return false;
  }

protected:
  void closeSocket() override { socket_->disconnectFromService(); }
  QIODevice* device() const override { return socket_; }

private:
  // The handlers have no context object, so they run directly on the thread that emits, which is
  // io's. They must be hooked before connectToService, or an early signal would be lost.
  void attach() {
    QObject::connect(socket_, &QBluetoothSocket::readyRead, [this] { onReadyRead(socket_); });
    QObject::connect(socket_, &QBluetoothSocket::connected, [this] { onConnected(); });
    QObject::connect(socket_, &QBluetoothSocket::disconnected, [this] { onDisconnected(); });
    QObject::connect(socket_, &QBluetoothSocket::errorOccurred, [this](QBluetoothSocket::SocketError) {
      onError(socket_->errorString());
      // A failed attempt may bring no disconnected signal, so the end is reported here, after the
      // text is stored. An error on a link that is still connected leaves it up.
      if (socket_->state() != QBluetoothSocket::SocketState::ConnectedState) onDisconnected();
    });
  }
  QBluetoothSocket* socket_ = nullptr;
};

class TQtBtSocket : public TBtSocket {
public:
  TQtBtSocket(std::shared_ptr<TTetheringIoThread> io, const QBluetoothAddress& address,
              const QUuid& service, bool secure)
      : io_(std::move(io)), stream_(std::make_unique<TBtStream>(*io_, nullptr)),
        address_(address), service_(service), secure_(secure) {}
  // Must be called on io's thread, since the stream attaches to the accepted socket directly;
  // Accept() does so.
  TQtBtSocket(std::shared_ptr<TTetheringIoThread> io, QBluetoothSocket* accepted)
      : io_(std::move(io)), stream_(std::make_unique<TBtStream>(*io_, accepted)) {}
  ~TQtBtSocket() override { stream_.reset(); }

  bool Connect() override {
    if (stream_->Connected()) return true;
    return stream_->ConnectTo(address_, QBluetoothUuid(service_), secure_);
  }
  void Send(const QByteArray& data) override {
    if (!stream_->Write(data)) throw ETetheringCommException(stream_->ErrorString());
  }
  QByteArray Receive(int waitMs) override {
    // Data is asked for before the connection is checked, so bytes at hand are delivered before a
    // closed link raises. An empty result means the time ran out on a live link.
    if (stream_->WaitForData(waitMs)) return stream_->Read();
    if (!stream_->Connected()) throw ETetheringCommException(QStringLiteral("Connection closed"));
    return {};
  }
  void Close() override { stream_->Close(); }
  bool Connected() const override { return stream_->Connected(); }

private:
  // Declared before stream_, because the constructors build the stream from *io_ after the
  // parameter has been moved from. The stream also needs the thread to delete its socket, so it
  // has to go first.
  std::shared_ptr<TTetheringIoThread> io_;
  std::unique_ptr<TBtStream> stream_;
  QBluetoothAddress address_;
  QUuid service_;
  bool secure_ = false;
};

// Connections arrive on io's thread and are queued in pending_; Accept() takes them on the
// caller's thread. lock_ guards pending_ and closed_, and is never held across io_->run.
class TQtBtServerSocket : public TBtServerSocket {
public:
  explicit TQtBtServerSocket(std::shared_ptr<TTetheringIoThread> io) : io_(std::move(io)) {}
  ~TQtBtServerSocket() override {
    // Closing first wakes a waiting Accept() and stops the listening. server_ is still null if
    // Listen() never ran, and deleting null does nothing.
    Close();
    QBluetoothServer* server = server_;
    io_->run([server] { delete server; });
  }

  bool Listen(const QString& name, const QUuid& service, bool secure) {
    bool ok = false;
    io_->run([&] {
      server_ = new QBluetoothServer(QBluetoothServiceInfo::RfcommProtocol, io_->context());
      server_->setSecurityFlags(secure ? QBluetooth::Security::Secure : QBluetooth::Security::NoSecurity);
      QObject::connect(server_, &QBluetoothServer::newConnection, [this] {
        // One signal can stand for several connections, so the queue is drained until it returns
        // null.
        while (QBluetoothSocket* socket = server_->nextPendingConnection()) {
          std::lock_guard guard(lock_);
          pending_.push_back(socket);
        }
        arrived_.notify_all();
      });
      ok = server_->listen(QBluetoothUuid(service), name).isValid();
    });
    return ok;
  }

  std::unique_ptr<TBtSocket> Accept(int waitMs) override {
    QBluetoothSocket* socket = nullptr;
    {
      std::unique_lock lock(lock_);
      arrived_.wait_for(lock, std::chrono::milliseconds(waitMs),
                        [&] { return !pending_.empty() || closed_; });
      // The queue decides, not closed_: a connection that arrived before Close() is still handed
      // out. Null means the time ran out or the server closed with nothing queued.
      if (pending_.empty()) return nullptr;
      socket = pending_.front();
      pending_.pop_front();
    }
    std::unique_ptr<TBtSocket> result;
    // Run after lock_ is released: the newConnection handler takes that lock on io's thread, so
    // waiting for the thread while holding it could block both for good.
    io_->run([&] { result = std::make_unique<TQtBtSocket>(io_, socket); });
    return result;
  }

  void Close() override {
    {
      std::lock_guard guard(lock_);
      // Makes a second call harmless, such as the destructor's after an explicit Close().
      if (closed_) return;
      closed_ = true;
    }
    arrived_.notify_all();
    io_->run([this] {
      if (server_ != nullptr) server_->close();
    });
  }

private:
  std::shared_ptr<TTetheringIoThread> io_;
  QBluetoothServer* server_ = nullptr;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<QBluetoothSocket*> pending_;
  bool closed_ = false;
};

class TQtBtRadio : public TBtRadio {
public:
  TQtBtRadio() : io_(std::make_shared<TTetheringIoThread>(QStringLiteral("TetheringBluetooth"))) {}

  bool HasAdapter() override {
    bool present = false;
    io_->run([&] { present = !QBluetoothLocalDevice::allDevices().isEmpty(); });
    if (!present) mlog::remoteInfo("Bluetooth: no Bluetooth adapter");
    return present;
  }

  bool PoweredOn() override {
    bool on = false;
    io_->run([&] {
      QBluetoothLocalDevice local;
      on = local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    });
    return on;
  }

  QString LocalAddress() override {
    QString address;
    io_->run([&] {
      QBluetoothLocalDevice local;
      if (local.isValid()) address = local.address().toString();
    });
    return address;
  }

  // Starts a search on io's thread and waits here for its end. It must not be called on that
  // thread, since the wait would hold up the signals that finish the search.
  QList<TBtPairedDevice> LastPairedDevices() override {
    if (!HasAdapter()) return {};
    // BlueZ reports the devices it knows first; only paired ones count.
    struct TResult {
      std::mutex lock;
      std::condition_variable done;
      bool finished = false;
      QList<TBtPairedDevice> devices;
    };
    // Shared with the handlers, because the wait below can give up while the search is still
    // running and finish() then writes to the result later.
    auto result = std::make_shared<TResult>();
    io_->run([this, result] {
      auto* agent = new QBluetoothDeviceDiscoveryAgent(io_->context());
      agent->setLowEnergyDiscoveryTimeout(kDeviceDiscoveryMs);
      const auto finish = [agent, result] {
        QBluetoothLocalDevice local;
        std::lock_guard guard(result->lock);
        // The check also keeps the devices from being listed twice.
        if (result->finished) return;  // an error and the end both report
        for (const QBluetoothDeviceInfo& info : agent->discoveredDevices()) {
          if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired) continue;
          TBtPairedDevice device{info.address().toString(), info.name(), {}};
          for (const QBluetoothUuid& uuid : info.serviceUuids()) device.Services << uuid;
          result->devices << device;
        }
        result->finished = true;
        result->done.notify_all();
        // Deletion is put off because this runs inside one of the agent's own signals.
        agent->deleteLater();
      };
      QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, finish);
      QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, finish);
      agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    });
    std::unique_lock lock(result->lock);
    // The devices and the finished flag are set under one lock, so a timeout gives an empty list
    // and never a partial one.
    result->done.wait_for(lock, std::chrono::milliseconds(kDeviceDiscoveryMs * 3),
                          [&] { return result->finished; });
    return result->devices;
  }

  std::unique_ptr<TBtSocket> CreateClientSocket(const TBtPairedDevice& device, const QUuid& service,
                                                bool secure) override {
    return std::make_unique<TQtBtSocket>(io_, QBluetoothAddress(device.Address), service, secure);
  }

  std::unique_ptr<TBtServerSocket> CreateServerSocket(const QString& name, const QUuid& service,
                                                      bool secure) override {
    if (!HasAdapter()) return nullptr;
    auto server = std::make_unique<TQtBtServerSocket>(io_);
    // On failure the local server goes out of scope, and its destructor closes and deletes the Qt
    // server.
    if (!server->Listen(name, service, secure)) return nullptr;
    return server;
  }

private:
  std::shared_ptr<TTetheringIoThread> io_;
};

}  // namespace

std::unique_ptr<TBtRadio> CreateQtBtRadio() { return std::make_unique<TQtBtRadio>(); }
