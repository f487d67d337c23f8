/*
 * Bridges an event-driven Qt socket to callers that block on other threads. Socket signals are
 * handled on the I/O thread, which appends to buffer_ or changes connected_ and failed_ under
 * mutex_ and then wakes changed_; readers wait on that condition and take bytes out. Work on the
 * socket itself goes the other way, through io_.run. At every unlock received_ - taken_ equals
 * buffer_.size(), so code that fills or empties the buffer has to move the matching counter too.
 */
#include "online/group/tether/tethering_socket_stream.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include <chrono>

using namespace std::chrono;

bool TTetheringSocketStream::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

qsizetype TTetheringSocketStream::Available() const {
  std::lock_guard lock(mutex_);
  return buffer_.size();
}

bool TTetheringSocketStream::WaitForMore(qsizetype than, int ms) const {
  std::unique_lock lock(mutex_);
  // A lost connection ends the wait early, but the result is judged by the buffer alone: with 5
  // bytes left after a disconnect, WaitForMore(0, ms) still returns true at once.
  changed_.wait_for(lock, milliseconds(ms),
                    [&] { return buffer_.size() > than || !connected_; });
  return buffer_.size() > than;
}

qint64 TTetheringSocketStream::Taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

bool TTetheringSocketStream::WaitForReceived(qint64 beyond, int ms) const {
  std::unique_lock lock(mutex_);
  // received_ only grows, so a reader emptying the buffer meanwhile cannot hide an arrival. After
  // 10 bytes, 4 more make it 14 and a wait beyond 10 succeeds even if those 4 were already read.
  changed_.wait_for(lock, milliseconds(ms), [&] { return received_ > beyond || !connected_; });
  return received_ > beyond;
}

QByteArray TTetheringSocketStream::Read(qsizetype maxBytes) {
  std::lock_guard lock(mutex_);
  if (maxBytes < 0 || maxBytes >= buffer_.size()) {
    QByteArray all;
    all.swap(buffer_);
    taken_ += all.size();
    return all;
  }
  QByteArray part = buffer_.left(maxBytes);
  buffer_.remove(0, maxBytes);
  taken_ += part.size();
  return part;
}

bool TTetheringSocketStream::ReadExactly(qsizetype n, QByteArray& out, int timeoutMs) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, milliseconds(timeoutMs),
                    [&] { return buffer_.size() >= n || !connected_; });
  // On a shortfall the partial bytes stay buffered for a later read, and `out` is left as it was.
  if (buffer_.size() < n) return false;
  out = buffer_.left(n);
  buffer_.remove(0, n);
  taken_ += n;
  return true;
}

bool TTetheringSocketStream::Write(const QByteArray& data) {
  bool written = false;
  // mutex_ must not be held here: the lambda calls Connected(), which locks it, and the mutex is
  // not recursive. True means the socket accepted all the bytes, not that the peer has them.
  io_.run([&] {
    QIODevice* target = device();
    if (target == nullptr || !Connected()) return;
    // The pointer form copies into the socket's buffer: the QByteArray form
    // would share the caller's bytes with this thread until they are sent.
    written = target->write(data.constData(), data.size()) == data.size();
  });
  return written;
}

void TTetheringSocketStream::Close() {
  // The socket is closed before the lock is taken, because its disconnected signal runs
  // onDisconnected on the I/O thread, which needs the same mutex.
  io_.run([this] { closeSocket(); });
  std::lock_guard lock(mutex_);
  // Set here as well, since a socket with unsent bytes reports its disconnect only later; waiting
  // readers are released now.
  connected_ = false;
  changed_.notify_all();
}

QString TTetheringSocketStream::ErrorString() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void TTetheringSocketStream::onReadyRead(QIODevice* device) {
  const QByteArray data = device->readAll();
  if (data.isEmpty()) return;
  std::lock_guard lock(mutex_);
  // Copied, not shared: appending to an empty buffer would share the block
  // with `data`. The reader then drops its count inside Qt's library, which
  // ThreadSanitizer cannot see, and this thread's free reads as a race.
  buffer_.append(data.constData(), data.size());
  received_ += data.size();
  changed_.notify_all();
}

void TTetheringSocketStream::onConnected() {
  std::lock_guard lock(mutex_);
  connected_ = true;
  changed_.notify_all();
}

void TTetheringSocketStream::onDisconnected() {
  std::lock_guard lock(mutex_);
  connected_ = false;
  changed_.notify_all();
}

void TTetheringSocketStream::onError(const QString& text) {
  std::lock_guard lock(mutex_);
  failed_ = true;
  error_ = text;
  changed_.notify_all();
}

void TTetheringSocketStream::resetState() {
  std::lock_guard lock(mutex_);
  connected_ = false;
  failed_ = false;
  error_.clear();
  // Dropped bytes count as taken, which keeps the counters in step with the emptied buffer; the
  // totals run on across connections.
  taken_ += buffer_.size();
  buffer_.clear();
}

bool TTetheringSocketStream::waitConnected(int timeoutMs) {
  std::unique_lock lock(mutex_);
  // Without failed_ a refused connection would sit out the whole time-out.
  changed_.wait_for(lock, milliseconds(timeoutMs), [&] { return connected_ || failed_; });
  return connected_;
}

// ---- TCP --------------------------------------------------------------------------

TTetheringTcpStream::TTetheringTcpStream(TTetheringIoThread& io) : TTetheringSocketStream(io) {
  io_.run([this] {
    socket_ = new QTcpSocket(io_.context());
    // Peers are on the local network: no proxy is ever asked for.
    socket_->setProxy(QNetworkProxy::NoProxy);
    attach();
  });
}

TTetheringTcpStream::TTetheringTcpStream(TTetheringIoThread& io, QTcpSocket* accepted)
    : TTetheringSocketStream(io), socket_(accepted) {
  peerAddress_ = accepted->peerAddress().toString();
  peerPort_ = accepted->peerPort();
  // An accepted socket emitted its connected signal before attach(), so its state and peer are
  // read directly.
  connected_ = accepted->state() == QAbstractSocket::ConnectedState;
  attach();
  onReadyRead(socket_);  // what arrived before the stream existed
}

TTetheringTcpStream::~TTetheringTcpStream() {
  QTcpSocket* socket = socket_;
  // The slots capture `this`, so the socket is deleted, on its own thread, while the mutex and
  // buffer still exist.
  io_.run([socket] { delete socket; });
}

void TTetheringTcpStream::attach() {
  // Socket thread only; the stream outlives its socket's connections.
  QObject::connect(socket_, &QTcpSocket::readyRead, [this] { onReadyRead(socket_); });
  QObject::connect(socket_, &QTcpSocket::connected, [this] {
    {
      // Stored before onConnected() so that a caller woken by the connection finds the peer filled
      // in; the inner scope frees the mutex that onConnected() locks again.
      std::lock_guard lock(mutex_);
      peerAddress_ = socket_->peerAddress().toString();
      peerPort_ = socket_->peerPort();
    }
    onConnected();
  });
  QObject::connect(socket_, &QTcpSocket::disconnected, [this] { onDisconnected(); });
  QObject::connect(socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
    onError(socket_->errorString());
    // A failed connection attempt emits no disconnected signal, so the state is set here;
    // repeating it is harmless.
    if (socket_->state() != QAbstractSocket::ConnectedState) onDisconnected();
  });
}

bool TTetheringTcpStream::ConnectTo(const QString& host, quint16 port, int timeoutMs) {
  // Has to precede the new attempt, or failed_ from an earlier one would end waitConnected at
  // once.
  resetState();
  io_.run([&] {
    socket_->abort();
    socket_->connectToHost(host, port);
  });
  if (waitConnected(timeoutMs)) return true;
  // Drops an attempt that is still pending, so it cannot succeed after the caller was told it
  // failed.
  io_.run([this] { socket_->abort(); });
  return false;
}

QString TTetheringTcpStream::PeerAddress() const {
  std::lock_guard lock(mutex_);
  return peerAddress_;
}

quint16 TTetheringTcpStream::PeerPort() const {
  std::lock_guard lock(mutex_);
  return peerPort_;
}

void TTetheringTcpStream::closeSocket() {
  // What was written still goes out before the connection closes.
  if (socket_->state() == QAbstractSocket::ConnectedState) {
    socket_->flush();
    socket_->disconnectFromHost();
  } else {
    socket_->abort();
  }
}

QIODevice* TTetheringTcpStream::device() const { return socket_; }
