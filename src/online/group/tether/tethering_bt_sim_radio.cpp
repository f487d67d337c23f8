/*
 * Plays a Bluetooth radio within one process, with kernel socket pairs as links. A server socket
 * registers its service together with a shared TService state. A client's Connect() goes to
 * connectTo(), which finds that state, makes a pair, queues one end there and returns the other;
 * Accept() takes the queued end. The radio's lock_ guards its lists and counters and each
 * service's own lock guards its queue, and the two are not held together.
 */
#include "online/group/tether/tethering_bt_sim_radio.h"

#include "online/group/tether/tethering_exceptions.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One end of a socket pair.
class TSimBtSocket : public TBtSocket {
public:
  // fd < 0: a client not connected yet.
  TSimBtSocket(TSimBtRadio* radio, int fd, const QUuid& service, bool client)
      : radio_(radio), fd_(fd), service_(service), client_(client) {}
  ~TSimBtSocket() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Connect() override {
    // An accepted socket has its descriptor from the start and succeeds at once. A failed attempt
    // leaves -1, so a client can try again.
    if (fd_ >= 0) return true;
    fd_ = radio_->connectTo(service_);
    return fd_ >= 0;
  }

  void Send(const QByteArray& data) override {
    if (fd_ < 0 || shut_) throw ETetheringCommException(QStringLiteral("Socket not connected"));
    // Recorded once per call, before sending: a Send of 10000 bytes is one entry of 10000 even if
    // the kernel takes it in pieces. Accepted sockets record nothing.
    if (client_) radio_->recordSend(static_cast<int>(data.size()));
    qsizetype done = 0;
    while (done < data.size()) {
      // MSG_NOSIGNAL turns a closed peer into an error return; the default SIGPIPE would end the
      // process.
      const ssize_t n = ::send(fd_, data.constData() + done, static_cast<size_t>(data.size() - done),
                               MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw ETetheringCommException(QString::fromLocal8Bit(std::strerror(errno)));
      }
      done += n;
    }
  }

  QByteArray Receive(int waitMs) override {
    if (fd_ < 0 || shut_) throw ETetheringCommException(QStringLiteral("Socket not connected"));
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready == 0) return {};
    if (ready < 0) throw ETetheringCommException(QString::fromLocal8Bit(std::strerror(errno)));
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // 0 is the end of the stream and a negative value an error; either way Connected() is false
    // from here on.
    if (n <= 0) {
      peerClosed_ = true;
      throw ETetheringCommException(QStringLiteral("Connection closed"));
    }
    return QByteArray(buffer, n);
  }

  void Close() override {
    // Shut down only: a thread still waiting on the socket wakes up; the
    // descriptor goes with the object.
    if (fd_ >= 0 && !shut_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
    // Covers a client without a descriptor, for which the condition above stops before the
    // exchange.
    shut_ = true;
  }

  bool Connected() const override { return fd_ >= 0 && !shut_ && !peerClosed_; }

private:
  TSimBtRadio* radio_;
  int fd_;
  QUuid service_;
  bool client_;
  std::atomic<bool> shut_{false};
  std::atomic<bool> peerClosed_{false};
};

class TSimBtServerSocket : public TBtServerSocket {
public:
  TSimBtServerSocket(TSimBtRadio* radio, const QUuid& service,
                     std::shared_ptr<TSimBtRadio::TService> state)
      : radio_(radio), service_(service), state_(std::move(state)) {}
  ~TSimBtServerSocket() override { Close(); }

  std::unique_ptr<TBtSocket> Accept(int waitMs) override {
    std::unique_lock lock(state_->lock);
    state_->pending.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [&] { return !state_->sockets.empty() || state_->closed; });
    // Close() empties the queue, so a closed server gives null here just as a timeout does.
    if (state_->sockets.empty()) return nullptr;
    const int fd = state_->sockets.front();
    state_->sockets.pop_front();
    return std::make_unique<TSimBtSocket>(radio_, fd, service_, false);
  }

  void Close() override {
    {
      std::lock_guard guard(state_->lock);
      if (state_->closed) return;
      state_->closed = true;
      // These clients connected but were not accepted; closing the server's end lets them see the
      // connection end.
      for (int fd : state_->sockets) ::close(fd);
      state_->sockets.clear();
    }
    state_->pending.notify_all();
    // Called once the state's lock is free, because unregister() takes the radio's lock_. Until it
    // runs, connectTo() can still find the service and is turned away by closed.
    radio_->unregister(service_);
  }

private:
  TSimBtRadio* radio_;
  QUuid service_;
  std::shared_ptr<TSimBtRadio::TService> state_;
};

}  // namespace

TSimBtRadio::TSimBtRadio(const QString& address, const QString& name, bool hasAdapter)
    : address_(address), name_(name), hasAdapter_(hasAdapter) {}

TSimBtRadio::~TSimBtRadio() = default;

QList<TBtPairedDevice> TSimBtRadio::LastPairedDevices() {
  if (!hasAdapter_) return {};
  std::lock_guard guard(lock_);
  TBtPairedDevice device{address_, name_, extraServices_};
  for (const auto& [uuid, state] : services_) device.Services << uuid;
  return {device};
}

std::unique_ptr<TBtSocket> TSimBtRadio::CreateClientSocket(const TBtPairedDevice&,
                                                           const QUuid& service, bool) {
  if (!hasAdapter_) return nullptr;
  // -1 marks a client not connected yet, so an unknown service fails in Connect() and not here.
  return std::make_unique<TSimBtSocket>(this, -1, service, true);
}

std::unique_ptr<TBtServerSocket> TSimBtRadio::CreateServerSocket(const QString& name,
                                                                 const QUuid& service, bool) {
  if (!hasAdapter_) return nullptr;
  std::lock_guard guard(lock_);
  // One server per service: the GUID stays taken until Close() unregisters it.
  if (services_.count(service) > 0) return nullptr;
  auto state = std::make_shared<TService>();
  services_[service] = state;
  serverNames_ << name;
  return std::make_unique<TSimBtServerSocket>(this, service, state);
}

int TSimBtRadio::connectTo(const QUuid& service) {
  std::shared_ptr<TService> state;
  {
    std::lock_guard guard(lock_);
    // Counted before the lookup, so attempts on a service that is not registered count too.
    ++connectAttempts_[service];
    const auto it = services_.find(service);
    if (it == services_.end()) return -1;
    // The copied pointer keeps the state alive if the service is unregistered once lock_ is
    // released.
    state = it->second;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  {
    std::lock_guard guard(state->lock);
    if (state->closed) {
      ::close(ends[0]);
      ::close(ends[1]);
      return -1;
    }
    // The client counts as connected before Accept() runs; what it sends meanwhile waits in the
    // kernel's buffer.
    state->sockets.push_back(ends[1]);
  }
  state->pending.notify_all();
  return ends[0];
}

void TSimBtRadio::unregister(const QUuid& service) {
  std::lock_guard guard(lock_);
  services_.erase(service);
}

void TSimBtRadio::AddService(const QUuid& service) {
  std::lock_guard guard(lock_);
  extraServices_ << service;
}

void TSimBtRadio::recordSend(int bytes) {
  std::lock_guard guard(lock_);
  clientSends_.push_back(bytes);
}

std::vector<int> TSimBtRadio::ClientSends() const {
  std::lock_guard guard(lock_);
  return clientSends_;
}

void TSimBtRadio::ClearClientSends() {
  std::lock_guard guard(lock_);
  clientSends_.clear();
}

int TSimBtRadio::ConnectAttempts(const QUuid& service) const {
  std::lock_guard guard(lock_);
  const auto it = connectAttempts_.find(service);
  return it == connectAttempts_.end() ? 0 : it->second;
}

QStringList TSimBtRadio::ServerNames() const {
  std::lock_guard guard(lock_);
  // Names stay in order of registration, also after their servers close.
  return serverNames_;
}
